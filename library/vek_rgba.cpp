// Straight-alpha RGBA runs.
//
// The over operator of colour s with alpha sa onto pixel (d, da), in 8-bit
// integers:
//   t = (255 - sa) * (255 - da) + 0x80
//   a = 255 - ((t + (t >> 8)) >> 8)          the new alpha, sa + da - sa*da/255
//   c = (sa * 65536 + a / 2) / a              the source's share of the colour
//   d = d + (((s - d) * c + 0x8000) >> 16)    per channel, arithmetic shift
// a >= sa, so a is at least 1 whenever sa is; callers route sa = da = 0 away
// from the division.
#include "vek_rgba.h"

#include <cstring>

namespace {

inline void rgba_over(uint8_t *d, int r, int g, int b, int sa) {
  int t = (255 - sa) * (255 - d[3]) + 0x80;
  int a = 255 - ((t + (t >> 8)) >> 8);
  int c = (sa * 65536 + (a >> 1)) / a;
  d[0] = static_cast<uint8_t>(d[0] + (((r - d[0]) * c + 0x8000) >> 16));
  d[1] = static_cast<uint8_t>(d[1] + (((g - d[1]) * c + 0x8000) >> 16));
  d[2] = static_cast<uint8_t>(d[2] + (((b - d[2]) * c + 0x8000) >> 16));
  d[3] = static_cast<uint8_t>(a);
}

} // namespace

extern "C" {

void vek_rgba_fill_run(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int n) {
  for (int i = 0; i < n; i++, buf += 4) {
    buf[0] = r;
    buf[1] = g;
    buf[2] = b;
    buf[3] = 255;
  }
}

void vek_rgba_run_alpha(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int alpha, int n) {
  // An opacity outside 0..255 could drive the new alpha to 0 and divide by it.
  if (alpha < 0) alpha = 0;
  if (alpha > 255) alpha = 255;
  for (int i = 0; i < n; i++, buf += 4) {
    if (buf[3] == 0) {
      buf[0] = r;
      buf[1] = g;
      buf[2] = b;
      buf[3] = static_cast<uint8_t>(alpha);
    } else {
      rgba_over(buf, r, g, b, alpha);
    }
  }
}

void vek_rgba_rgba_composite(uint8_t *dst, const uint8_t *src, int n) {
  for (int i = 0; i < n; i++, dst += 4, src += 4) {
    int sa = src[3];
    if (sa == 0) continue;
    if (sa == 255 || dst[3] == 0)
      std::memcpy(dst, src, 4);
    else
      rgba_over(dst, src[0], src[1], src[2], sa);
  }
}

} // extern "C"
