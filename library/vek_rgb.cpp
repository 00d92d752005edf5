// Filling and blending runs of RGB pixels.
//
// A fill of a gray colour (r == g == b) is one byte fill.  Any other colour
// repeats every 3 bytes, which no word size divides, so long runs are
// written from a pattern of 16 pixels (48 bytes, a whole number of 4-, 8-
// and 16-byte words) copied as a block; short runs and the remainders are
// written pixel by pixel.
#include "vek_rgb.h"

#include <cstdint>
#include <cstring>

namespace {

// Runs up to this many pixels are written pixel by pixel: the set-up of the
// block path costs more than it saves.
constexpr int kShortRun = 7;
// Pixels of the block pattern: lcm(3, 16) bytes.
constexpr int kPatternPixels = 16;

inline void put_pixel(uint8_t *p, uint8_t r, uint8_t g, uint8_t b) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// v + (((c - v) * alpha + 0x80) >> 8), the shift arithmetic; in 64 bits so
// that no alpha, however far outside 0 .. 256, overflows.
inline uint8_t blend(uint8_t v, uint8_t c, int alpha) {
  int64_t t = (static_cast<int64_t>(c) - v) * alpha + 0x80;
  return static_cast<uint8_t>(v + (t >> 8));
}

} // namespace

void vek_rgb_fill_run(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int n) {
  if (n <= 0) return;
  if (r == g && g == b) {
    std::memset(buf, r, static_cast<size_t>(n) * 3);
    return;
  }
  if (n > kShortRun) {
    // Align the write position to 4 bytes (at most 3 pixels), then blocks.
    while (reinterpret_cast<uintptr_t>(buf) & 3) {
      put_pixel(buf, r, g, b);
      buf += 3;
      n--;
    }
    uint8_t pattern[3 * kPatternPixels];
    for (int i = 0; i < kPatternPixels; i++) put_pixel(pattern + 3 * i, r, g, b);
    for (; n >= kPatternPixels; n -= kPatternPixels, buf += sizeof pattern) std::memcpy(buf, pattern, sizeof pattern);
    for (; n >= 4; n -= 4, buf += 12) std::memcpy(buf, pattern, 12);
  }
  for (; n > 0; n--, buf += 3) put_pixel(buf, r, g, b);
}

void vek_rgb_run_alpha(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int alpha, int n) {
  for (int i = 0; i < n; i++, buf += 3) {
    buf[0] = blend(buf[0], r, alpha);
    buf[1] = blend(buf[1], g, alpha);
    buf[2] = blend(buf[2], b, alpha);
  }
}
