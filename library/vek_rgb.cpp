// Filling and blending runs of RGB pixels.
//
// A fill of a gray colour (r == g == b) is one byte fill.  Any other colour
// repeats every 3 bytes, which no word size divides, so runs beyond a few
// pixels are copied from a pattern of 64 pixels (192 bytes, a whole number
// of 16- and 32-byte words).  A long run gets its first pixels from one
// unaligned copy, up to the first pixel that starts on a 32-byte boundary,
// then aligned blocks of the whole pattern (32-byte stores where the
// processor has them) and one copy for the remainder.  Short runs are
// written pixel by pixel.
#include "vek_rgb.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace {

// Runs up to this many pixels are written pixel by pixel: the set-up of a
// pattern costs more than it saves.
constexpr int kShortRun = 7;
// Pixels of the block pattern: 192 bytes, a multiple of lcm(3, 32) and
// three cache lines.
constexpr int kPatternPixels = 64;
constexpr size_t kPatternBytes = 3 * kPatternPixels;
// The block stores start at this alignment; reaching it takes at most
// kAlignPixels - 1 pixels, as 3 and 32 are coprime.
constexpr uintptr_t kBlockAlign = 32;
constexpr int kAlignPixels = 32;

// Copies the pattern to `blocks` consecutive places from buf on.
inline void fill_blocks_plain(uint8_t *buf, const uint8_t *pattern, int blocks) {
  for (; blocks > 0; blocks--, buf += kPatternBytes) std::memcpy(buf, pattern, kPatternBytes);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with 32-byte stores where the processor has them: the fill then
// runs close to the speed of a byte fill.
[[gnu::target("avx2")]] void fill_blocks_avx2(uint8_t *buf, const uint8_t *pattern, int blocks) {
  static_assert(kPatternBytes == 6 * sizeof(__m256i));
  const __m256i *p = reinterpret_cast<const __m256i *>(pattern);
  __m256i w0 = _mm256_loadu_si256(p), w1 = _mm256_loadu_si256(p + 1), w2 = _mm256_loadu_si256(p + 2);
  __m256i w3 = _mm256_loadu_si256(p + 3), w4 = _mm256_loadu_si256(p + 4), w5 = _mm256_loadu_si256(p + 5);
  for (; blocks > 0; blocks--, buf += kPatternBytes) {
    __m256i *d = reinterpret_cast<__m256i *>(buf);
    _mm256_storeu_si256(d, w0);
    _mm256_storeu_si256(d + 1, w1);
    _mm256_storeu_si256(d + 2, w2);
    _mm256_storeu_si256(d + 3, w3);
    _mm256_storeu_si256(d + 4, w4);
    _mm256_storeu_si256(d + 5, w5);
  }
}

void fill_blocks(uint8_t *buf, const uint8_t *pattern, int blocks) {
  if (__builtin_cpu_supports("avx2"))
    fill_blocks_avx2(buf, pattern, blocks);
  else
    fill_blocks_plain(buf, pattern, blocks);
}
#else
void fill_blocks(uint8_t *buf, const uint8_t *pattern, int blocks) { fill_blocks_plain(buf, pattern, blocks); }
#endif

inline void put_pixel(uint8_t *p, uint8_t r, uint8_t g, uint8_t b) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// kPatternPixels pixels (r, g, b): eight of them (three 8-byte words)
// written byte by byte, then repeated a word at a time.
void make_pattern(uint8_t *pattern, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t eight[24];
  for (int i = 0; i < 8; i++) put_pixel(eight + 3 * i, r, g, b);
  uint64_t w[3];
  std::memcpy(w, eight, sizeof w);
  for (size_t i = 0; i < kPatternBytes; i += sizeof w) std::memcpy(pattern + i, w, sizeof w);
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
  if (n <= kShortRun) {
    for (; n > 0; n--, buf += 3) put_pixel(buf, r, g, b);
    return;
  }
  alignas(kBlockAlign) uint8_t pattern[kPatternBytes];
  make_pattern(pattern, r, g, b);
  if (n < kPatternPixels + kAlignPixels) {
    if (n > kPatternPixels) {
      std::memcpy(buf, pattern, kPatternBytes);
      buf += kPatternBytes;
      n -= kPatternPixels;
    }
    std::memcpy(buf, pattern, static_cast<size_t>(n) * 3);
    return;
  }
  // The first kAlignPixels pixels in one unaligned copy; from the first of
  // them that starts on a block boundary on, aligned blocks.  3 * k is
  // -buf modulo 32, and 11 is the inverse of 3 modulo 32.
  std::memcpy(buf, pattern, 3 * kAlignPixels);
  int k = static_cast<int>(((kBlockAlign - (reinterpret_cast<uintptr_t>(buf) & (kBlockAlign - 1))) * 11) &
                           (kBlockAlign - 1));
  buf += 3 * k;
  n -= k;
  int blocks = n / kPatternPixels;
  fill_blocks(buf, pattern, blocks);
  buf += static_cast<size_t>(blocks) * kPatternBytes;
  n -= blocks * kPatternPixels;
  std::memcpy(buf, pattern, static_cast<size_t>(n) * 3);
}

void vek_rgb_run_alpha(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int alpha, int n) {
  for (int i = 0; i < n; i++, buf += 3) {
    buf[0] = blend(buf[0], r, alpha);
    buf[1] = blend(buf[1], g, alpha);
    buf[2] = blend(buf[2], b, alpha);
  }
}
