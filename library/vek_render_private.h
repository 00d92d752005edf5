// Fixed-point conversions and mask-row helpers shared by the render modules.
//
// All arithmetic is unsigned 32-bit with logical shifts; every operand is
// widened to uint32_t before it is multiplied, so no product is computed in
// (signed) int.  Units:
//  - a run alpha is biased 8.16 coverage (0x8000 none, 0xff8000 full);
//  - a fraction is 16.16 (0x10000 is 1);
//  - samples are 8-bit (0..255) or 16-bit (0..0xffff).
#ifndef VEK_RENDER_PRIVATE_H
#define VEK_RENDER_PRIVATE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vek_render.h"

// A 16-bit sample reduced to 8 bits: v / 257 rounded to nearest, halves up.
constexpr uint32_t vek_render_r8(uint32_t v) { return (v - ((v + 0x80) >> 8) + 0x80) >> 8; }

// A run alpha as a 16.16 fraction; 0xff8000 gives 0x10000.
constexpr uint32_t vek_render_alpha_frac(uint32_t a) { return (a + (a >> 8) + (a >> 16) - 0x8000) >> 8; }

// A fraction times an 8-bit sample read as m / 255.
constexpr uint32_t vek_render_mul8(uint32_t alpha, uint32_t m) {
  uint32_t t = alpha * m + 0x80;
  return (t + (t >> 8) + (t >> 16)) >> 8;
}

// A fraction times a 16-bit sample read as m / 65535.
constexpr uint32_t vek_render_mul16(uint32_t alpha, uint32_t m) {
  uint32_t t = alpha * m + 0x8000;
  return ((t >> 8) + (t >> 24)) >> 8;
}

// An 8-bit / 16-bit alpha sample as a fraction; 255 / 0xffff give 0x10000.
constexpr uint32_t vek_render_expand8(uint32_t d) { return d * 257 + (d >> 7); }
constexpr uint32_t vek_render_expand16(uint32_t d) { return d + (d >> 15); }

// Samples per pixel of a row with n_chan colour samples and the alpha layout.
inline int vek_render_pixel_samples(int n_chan, VekAlphaType alpha) {
  return alpha == VEK_ALPHA_NONE ? n_chan : n_chan + 1;
}

// Bytes of one mask_row or image_row sample: a byte at depth 8, a 16-bit
// word at every other depth (only 8 and 16 are painted; other depths get
// the wider sample so that no writer can run past its row).
inline size_t vek_render_sample_bytes(int depth) { return depth == 8 ? 1 : 2; }

// Product of two 8-bit coverages (d * m / 255 rounded); 0 stays 0.
inline uint8_t vek_render_mask_mul8(uint32_t d, uint32_t m) {
  uint32_t t = d * m + 0x80;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// Product of two 16-bit coverages (d * m / 65535 rounded).
inline uint16_t vek_render_mask_mul16(uint32_t d, uint32_t m) {
  uint32_t t = d * m + 0x8000;
  return static_cast<uint16_t>((t + (t >> 16)) >> 16);
}

// Sets mask_row columns [from, to) (indices relative to the render's x0) to
// no coverage.
inline void vek_render_mask_zero(VekRender *render, int from, int to) {
  if (to <= from) return;
  size_t size = vek_render_sample_bytes(render->depth);
  std::memset(render->mask_row + static_cast<size_t>(from) * size, 0, static_cast<size_t>(to - from) * size);
}

#endif
