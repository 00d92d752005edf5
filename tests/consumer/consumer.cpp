// A C++ program built against an installed libvek through its C++ layer:
// it fills a triangle into a buffer and checks a pixel inside and outside.
#include <libvek.hpp>

#include <cstdio>
#include <vector>

int main() {
  std::vector<unsigned char> buf(100 * 100 * 3);
  const VekPoint tri[] = {{10, 10}, {40, 90}, {90, 30}};
  vek::Svp svp = vek::fill(vek::polygon(tri));
  if (!svp || !vek::draw_aa({buf.data(), 100, 100, 300, vek::Format::rgb8}, svp, 0x000000, 0xffffff)) return 1;
  unsigned inside = buf[(50 * 100 + 45) * 3], outside = buf[(90 * 100 + 90) * 3];
  if (inside != 0 || outside != 255) {
    std::fprintf(stderr, "unexpected pixels: inside %u, outside %u\n", inside, outside);
    return 1;
  }
  std::printf("libvek %s from C++: %zu segments\n", libvek_version, svp.segments().size());
  return 0;
}
