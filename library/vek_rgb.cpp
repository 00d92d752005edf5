// Filling and blending runs of RGB pixels.
//
// Runs of one or two pixels are written byte by byte.  A gray colour (r ==
// g == b) from kGrayFill pixels on is one byte fill.  Other runs up to
// kWordRun pixels (the interiors of small shapes) are written with 8-byte
// stores: a word of the colour depends only on its phase, the byte offset
// modulo 3 (the channel its first byte holds), so three words serve any
// offset, and a last word that ends at the run's end overlaps the one
// before it with the same bytes.  Where the processor has 32-byte stores,
// a longer run is written the same way from three 32-byte words of the
// colour: one unaligned word at the start, aligned words from the first
// 32-byte boundary on, and one unaligned word that ends at the run's end.
// Otherwise it is copied from a pattern of 64 pixels (192 bytes, a whole
// number of 16- and 32-byte words): one unaligned copy up to the first
// pixel that starts on a 32-byte boundary, then aligned blocks of the
// whole pattern and one copy for the remainder.
#include "vek_rgb.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace {

// Runs up to this many pixels are written pixel by pixel.
constexpr int kShortRun = 2;
// Runs up to this many pixels are written in 8-byte words (three of them
// at least: 3 * kShortRun + 3 >= 8 bytes).
constexpr int kWordRun = 32;
// Gray runs from this many pixels on are one byte fill, which takes fewer
// stores than the words.
constexpr int kGrayFill = 8;
// Pixels of the block pattern: 192 bytes, a multiple of lcm(3, 32) and
// three cache lines.
constexpr int kPatternPixels = 64;
constexpr size_t kPatternBytes = 3 * kPatternPixels;
// The block stores start at this alignment; reaching it takes at most
// kAlignPixels - 1 pixels, as 3 and 32 are coprime.
constexpr uintptr_t kBlockAlign = 32;
constexpr int kAlignPixels = 32;

// Copies the pattern to `blocks` consecutive places from buf on.
void fill_blocks(uint8_t *buf, const uint8_t *pattern, int blocks) {
  for (; blocks > 0; blocks--, buf += kPatternBytes) std::memcpy(buf, pattern, kPatternBytes);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr size_t kWordBytes = sizeof(__m256i);
// Runs of at least this many pixels (one word) take the word stores.
constexpr int kWordPixels = (kWordBytes + 2) / 3;
// Aligned words written per turn of the main loop: 192 bytes, a whole
// number of colour periods, so that the three phase words repeat.
constexpr size_t kWordsPerTurn = 6;

// pshufb indices of the word of phase k: byte t takes channel (k + t) % 3
// of a broadcast 0x00BBGGRR (pshufb selects within each 16-byte lane, and
// both lanes hold the same four copies).
struct PhaseIndex {
  alignas(kWordBytes) uint8_t index[3][kWordBytes];
};
constexpr PhaseIndex make_phase_index() {
  PhaseIndex p{};
  for (int k = 0; k < 3; k++)
    for (size_t t = 0; t < kWordBytes; t++) p.index[k][t] = static_cast<uint8_t>((k + t) % 3);
  return p;
}
constexpr PhaseIndex kPhaseIndex = make_phase_index();

// The word of bytes rgb[(phase + t) % 3], t = 0 .. 31.
[[gnu::target("avx2")]] inline __m256i phase_word(__m256i rgb, size_t phase) {
  return _mm256_shuffle_epi8(rgb, _mm256_load_si256(reinterpret_cast<const __m256i *>(kPhaseIndex.index[phase])));
}

// Fills bytes >= kWordBytes bytes (a whole number of pixels) with the
// colour.  The word stored at byte offset o of the run has phase o % 3.
[[gnu::target("avx2")]] void fill_words_avx2(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, size_t bytes) {
  const __m256i rgb = _mm256_set1_epi32(static_cast<int>(r | (g << 8) | (b << 16)));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf), phase_word(rgb, 0));
  // The first 32-byte boundary after buf: off is 1 .. 32, and the head
  // word covers everything before it.
  size_t off = kWordBytes - (reinterpret_cast<uintptr_t>(buf) & (kWordBytes - 1));
  // Consecutive words start 32 bytes apart, 2 phases further on (32 % 3).
  const size_t phase = off % 3;
  const __m256i w0 = phase_word(rgb, phase), w1 = phase_word(rgb, (phase + 2) % 3),
                w2 = phase_word(rgb, (phase + 1) % 3);
  for (; off + kWordsPerTurn * kWordBytes <= bytes; off += kWordsPerTurn * kWordBytes) {
    __m256i *d = reinterpret_cast<__m256i *>(buf + off);
    _mm256_store_si256(d, w0);
    _mm256_store_si256(d + 1, w1);
    _mm256_store_si256(d + 2, w2);
    _mm256_store_si256(d + 3, w0);
    _mm256_store_si256(d + 4, w1);
    _mm256_store_si256(d + 5, w2);
  }
  // Fewer than six whole words remain: those, then the tail word.
  const __m256i rest[kWordsPerTurn] = {w0, w1, w2, w0, w1, w2};
  for (size_t i = 0; off + kWordBytes <= bytes; i++, off += kWordBytes)
    _mm256_store_si256(reinterpret_cast<__m256i *>(buf + off), rest[i]);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + bytes - kWordBytes), phase_word(rgb, (bytes - kWordBytes) % 3));
}
#endif

inline void put_pixel(uint8_t *p, uint8_t r, uint8_t g, uint8_t b) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// The 8-byte word of the colour whose first byte has channel `phase`
// (0 red, 1 green, 2 blue).
inline uint64_t colour_word(uint8_t r, uint8_t g, uint8_t b, int phase) {
  const uint8_t ch[3] = {r, g, b};
  if constexpr (std::endian::native == std::endian::little) {
    // Three copies of the 3-byte triple, 24 bits apart, never carry.
    const uint64_t t = ch[phase] | ch[(phase + 1) % 3] << 8 | ch[(phase + 2) % 3] << 16;
    return t * (1 + (uint64_t{1} << 24) + (uint64_t{1} << 48));
  } else {
    uint8_t bytes[8];
    for (int i = 0; i < 8; i++) bytes[i] = ch[(phase + i) % 3];
    uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
  }
}

inline void store_word(uint8_t *p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

// Fills bytes (at least 8, a whole number of pixels) with the colour in
// 8-byte words.  Words 8 bytes apart advance the phase by 2 (8 % 3).
void fill_words(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, size_t bytes) {
  const uint64_t w[3] = {colour_word(r, g, b, 0), colour_word(r, g, b, 1), colour_word(r, g, b, 2)};
  size_t o = 0;
  for (; o + 24 <= bytes; o += 24) {
    store_word(buf + o, w[0]);
    store_word(buf + o + 8, w[2]);
    store_word(buf + o + 16, w[1]);
  }
  if (o + 8 <= bytes) {
    store_word(buf + o, w[0]);
    if (o + 16 <= bytes) store_word(buf + o + 8, w[2]);
  }
  if (bytes % 8) store_word(buf + bytes - 8, w[(bytes - 8) % 3]);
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
  if (n <= kShortRun) {
    for (; n > 0; n--, buf += 3) put_pixel(buf, r, g, b);
    return;
  }
  if (r == g && g == b && n >= kGrayFill) {
    std::memset(buf, r, static_cast<size_t>(n) * 3);
    return;
  }
  if (n <= kWordRun) {
    fill_words(buf, r, g, b, static_cast<size_t>(n) * 3);
    return;
  }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (n >= kWordPixels && __builtin_cpu_supports("avx2")) {
    fill_words_avx2(buf, r, g, b, static_cast<size_t>(n) * 3);
    return;
  }
#endif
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
