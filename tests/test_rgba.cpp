// RGBA span operations: fill, blend of one colour, run over run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "libvek.h"

namespace {

using Pixel = std::vector<uint8_t>;

Pixel composite(Pixel dst, const Pixel &src) {
  vek_rgba_rgba_composite(dst.data(), src.data(), 1);
  return dst;
}

Pixel run_alpha(Pixel dst, uint8_t r, uint8_t g, uint8_t b, int alpha) {
  vek_rgba_run_alpha(dst.data(), r, g, b, alpha, 1);
  return dst;
}

TEST(Rgba, WorkedComposites) {
  EXPECT_EQ(composite({0, 0, 255, 255}, {255, 0, 0, 128}), (Pixel{128, 0, 127, 255}));
  EXPECT_EQ(composite({0, 0, 255, 128}, {255, 0, 0, 128}), (Pixel{170, 0, 85, 192}));
  EXPECT_EQ(composite({10, 20, 30, 100}, {200, 100, 50, 50}), (Pixel{83, 51, 38, 130}));
  // Transparent source: unchanged; opaque source or transparent
  // destination: the source pixel, colour bytes included.
  EXPECT_EQ(composite({1, 2, 3, 4}, {200, 100, 50, 0}), (Pixel{1, 2, 3, 4}));
  EXPECT_EQ(composite({1, 2, 3, 4}, {200, 100, 50, 255}), (Pixel{200, 100, 50, 255}));
  EXPECT_EQ(composite({1, 2, 3, 0}, {200, 100, 50, 7}), (Pixel{200, 100, 50, 7}));
}

TEST(Rgba, WorkedRunAlpha) {
  EXPECT_EQ(run_alpha({0, 0, 255, 255}, 255, 0, 0, 128), (Pixel{128, 0, 127, 255}));
  EXPECT_EQ(run_alpha({0, 0, 255, 100}, 255, 0, 0, 0), (Pixel{0, 0, 255, 100}));
  EXPECT_EQ(run_alpha({7, 8, 9, 100}, 255, 0, 0, 255), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(run_alpha({7, 8, 9, 0}, 255, 0, 0, 0), (Pixel{255, 0, 0, 0}));
  EXPECT_EQ(run_alpha({7, 8, 9, 0}, 1, 2, 3, 60), (Pixel{1, 2, 3, 60}));
  // Opacities outside 0..255 are clamped rather than dividing by zero.
  EXPECT_EQ(run_alpha({0, 0, 255, 1}, 255, 0, 0, -1), (Pixel{0, 0, 255, 1}));
  EXPECT_EQ(run_alpha({0, 0, 255, 1}, 255, 0, 0, 300), (Pixel{255, 0, 0, 255}));
}

TEST(Rgba, FillAndEmptyRuns) {
  Pixel buf(4 * 3 + 1, 9);
  vek_rgba_fill_run(buf.data(), 1, 2, 3, 3);
  EXPECT_EQ(buf, (Pixel{1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 9}));
  Pixel before = buf;
  vek_rgba_fill_run(buf.data(), 7, 7, 7, 0);
  vek_rgba_run_alpha(buf.data(), 7, 7, 7, 100, -2);
  vek_rgba_rgba_composite(buf.data(), before.data() + 4, 0);
  EXPECT_EQ(buf, before);
}

// Both blends against the over operator in floating point, on premultiplied
// colour: alpha sa + da (1 - sa), colour s sa + d da (1 - sa), each within
// one level.  (The straight colour of a faint result carries the rounding of
// its 8-bit alpha magnified by 255 / alpha, so it is the premultiplied value
// that the stored pixel can hold to one level.)
TEST(Rgba, AgreesWithFloatingPointOver) {
  std::mt19937 rng(1853);
  const int n = 20000;
  Pixel dst(4 * n), src(4 * n);
  for (auto &v : dst) v = static_cast<uint8_t>(rng());
  for (auto &v : src) v = static_cast<uint8_t>(rng());
  for (int i = 0; i < n; i += 7) dst[4 * i + 3] = i % 2 ? 255 : 0;
  for (int i = 3; i < n; i += 11) src[4 * i + 3] = i % 2 ? 255 : 0;
  Pixel comp = dst, blend = dst;
  vek_rgba_rgba_composite(comp.data(), src.data(), n);
  for (int i = 0; i < n; i++)
    vek_rgba_run_alpha(&blend[4 * i], src[4 * i], src[4 * i + 1], src[4 * i + 2], src[4 * i + 3], 1);
  for (int i = 0; i < n; i++) {
    const uint8_t *d = &dst[4 * i], *s = &src[4 * i];
    const double sa = s[3] / 255.0, da = d[3] / 255.0, a = sa + da * (1 - sa);
    for (const Pixel *out : {&comp, &blend}) {
      const uint8_t *o = &(*out)[4 * i];
      const char *what = out == &comp ? "composite" : "run_alpha";
      ASSERT_NEAR(o[3], a * 255, 1.0) << what << ", pixel " << i << " alpha";
      for (int c = 0; c < 3; c++)
        ASSERT_NEAR(o[c] * (o[3] / 255.0), s[c] * sa + d[c] * da * (1 - sa), 1.0)
            << what << ", pixel " << i << " channel " << c;
    }
  }
}

} // namespace
