// vekdraw_compare A.png B.png: how far two renders of one picture differ.
//
// Prints "mean WORST": the mean absolute difference of the premultiplied
// RGBA samples over the whole image (so the colour of transparent pixels
// does not count), and the largest mean over any 16 x 16 window, both in
// 8-bit levels.  Images of different sizes exit with status 2, unreadable
// ones with 1.  The window means come from a summed-area table of the
// per-pixel differences, so every window position is visited once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_io.h"

namespace {

constexpr int kWindow = 16;

unsigned premultiplied(unsigned sample, unsigned alpha) { return (sample * alpha + 127) / 255; }

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vekdraw_compare A.png B.png\n");
    return 2;
  }
  vekdraw::RgbaImage a, b;
  std::string error;
  if (!vekdraw::png_read_file(argv[1], &a, &error) || !vekdraw::png_read_file(argv[2], &b, &error)) {
    std::fprintf(stderr, "vekdraw_compare: %s\n", error.c_str());
    return 1;
  }
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "vekdraw_compare: sizes differ: %d x %d and %d x %d\n", a.width, a.height, b.width, b.height);
    return 2;
  }
  const int w = a.width, h = a.height;
  // sums[(y) * (w + 1) + x]: total difference of the pixels above and left.
  std::vector<double> sums(static_cast<size_t>(w + 1) * (h + 1), 0.0);
  double total = 0;
  for (int y = 0; y < h; y++) {
    double row = 0;
    for (int x = 0; x < w; x++) {
      const uint8_t *p = &a.pixels[(static_cast<size_t>(y) * w + x) * 4];
      const uint8_t *q = &b.pixels[(static_cast<size_t>(y) * w + x) * 4];
      double d = std::abs(static_cast<int>(p[3]) - static_cast<int>(q[3]));
      for (int c = 0; c < 3; c++)
        d += std::abs(static_cast<int>(premultiplied(p[c], p[3])) - static_cast<int>(premultiplied(q[c], q[3])));
      d /= 4;
      row += d;
      total += d;
      sums[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = sums[static_cast<size_t>(y) * (w + 1) + x + 1] + row;
    }
  }
  const int ww = std::min(kWindow, w), wh = std::min(kWindow, h);
  double worst = 0;
  auto at = [&](int x, int y) { return sums[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y + wh <= h; y++)
    for (int x = 0; x + ww <= w; x++)
      worst = std::max(worst, at(x + ww, y + wh) - at(x, y + wh) - at(x + ww, y) + at(x, y));
  std::printf("%.3f %.3f\n", total / (static_cast<double>(w) * h), worst / (ww * wh));
  return 0;
}
