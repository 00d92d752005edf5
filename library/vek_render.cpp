// The render object, its invocation, the shared clear and compositing
// callbacks and the solid image source.
//
// Invocation, in outline:
//   1. elect the driving mask source (strictly highest can_drive above 0,
//      earliest on ties);
//   2. allocate mask_row when some mask source does not drive;
//   3. negotiate with the image source: does it clear, does it write final
//      pixels, and if not, the depth and alpha layout of its image row;
//   4. build the row list: non-driving masks, clear, image, compositing;
//   5. run the rows (the driver does it, or one full-width run per row);
//   6. release every callback through done, the buffers and the object.
//
// Compositing is the over operator on premultiplied colour carried per
// channel on the 0..0xffff scale: result = src + dst * (1 - src_alpha), with
// a straight-alpha destination divided by its new alpha on the way out.  The
// exact integer recipe below is part of the interface: the optimised 8-bit
// callbacks give the bytes of vek_render_composite_8, and tests hold them to
// it.
#include "vek_render.h"

#include <climits>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_render_private.h"
#include "vek_rgb.h"

namespace {

int render_width(const VekRender *render) { return render->x1 - render->x0; }

// Samples are read and written through memcpy so that a 16-bit destination
// needs no particular alignment of its stride.
inline uint32_t load16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store16(uint8_t *p, uint32_t v) {
  uint16_t s = static_cast<uint16_t>(v);
  std::memcpy(p, &s, sizeof s);
}

inline uint32_t load_sample(const uint8_t *row, bool wide, size_t index) {
  return wide ? load16(row + 2 * index) : row[index];
}

inline void store_sample(uint8_t *row, bool wide, size_t index, uint32_t v) {
  if (wide)
    store16(row + 2 * index, v);
  else
    row[index] = static_cast<uint8_t>(v);
}

// The columns [from, to) of run i, cut to the rectangle (runs of a valid
// producer lie inside it already).
inline bool run_columns(const VekRender *render, int i, int *from, int *to) {
  int a = render->runs[i].x, b = render->runs[i + 1].x;
  if (a < render->x0) a = render->x0;
  if (b > render->x1) b = render->x1;
  *from = a;
  *to = b;
  return b > a;
}

// Calls f(from, to, alpha) for every run whose alpha exceeds skip_max, with
// its columns cut to the rectangle and its alpha as a 16.16 fraction.
template <typename F> inline void for_each_covered_run(VekRender *render, uint32_t skip_max, F f) {
  for (int i = 0; i + 1 < render->n_runs; i++) {
    uint32_t run_alpha = render->runs[i].alpha;
    int from, to;
    if (run_alpha <= skip_max || !run_columns(render, i, &from, &to)) continue;
    f(from, to, vek_render_alpha_frac(run_alpha));
  }
}

// ---- Clear callbacks --------------------------------------------------------

void vek_render_clear_render_rgb8(VekRenderCallback *, VekRender *render, uint8_t *dest, int) {
  const uint16_t *c = render->clear_pixel;
  vek_rgb_fill_run(dest, static_cast<uint8_t>(vek_render_r8(c[0])), static_cast<uint8_t>(vek_render_r8(c[1])),
                   static_cast<uint8_t>(vek_render_r8(c[2])), render_width(render));
}

void vek_render_clear_render_8(VekRenderCallback *, VekRender *render, uint8_t *dest, int) {
  int n = vek_render_pixel_samples(render->n_chan, render->dest_alpha);
  uint8_t pixel[VEK_RENDER_MAX_CHANNELS + 1];
  for (int i = 0; i < n; i++) pixel[i] = static_cast<uint8_t>(vek_render_r8(render->clear_pixel[i]));
  for (int x = 0, w = render_width(render); x < w; x++, dest += n) std::memcpy(dest, pixel, n);
}

void vek_render_clear_render_16(VekRenderCallback *, VekRender *render, uint8_t *dest, int) {
  size_t bytes = 2 * vek_render_pixel_samples(render->n_chan, render->dest_alpha);
  for (int x = 0, w = render_width(render); x < w; x++, dest += bytes) std::memcpy(dest, render->clear_pixel, bytes);
}

void vek_render_nop_done(VekRenderCallback *, VekRender *) {}

// ---- Compositing --------------------------------------------------------------

// The premultiplied colour d (0..0xffff) as the stored sample.  At depth 8
// it is d * 0xff / 0x10000, or d * 0xff / da for a straight destination with
// new alpha da (16.16), the division folded into scale = 0xff0000 / da.
inline uint32_t out8(uint32_t d, bool divide, uint32_t da) {
  const uint32_t scale = divide && da != 0 ? 0xff0000u / da : 0xff;
  return (d * scale + 0x8000) >> 16;
}

// At depth 16 the colour is already on the sample's scale: it is stored as
// it is, or as d * 0x10000 / da for a straight destination, through
// scale = 2^32 / da in 64 bits and saturated at 0xffff.  (A factor of 0xffff
// in place of 0x10000 would turn a full sample 0xffff into 0xfffe and so
// never copy an opaque image exactly.)
inline uint32_t out16(uint32_t d, bool divide, uint32_t da) {
  const uint64_t scale = divide && da != 0 ? (uint64_t{1} << 32) / da : 0x10000;
  const uint64_t v = (d * scale + 0x8000) >> 16;
  return v > 0xffff ? 0xffff : static_cast<uint32_t>(v);
}

// The general over operator for one destination depth (8 or 16) and one image
// depth (8, or 16 for every other value).  Runs whose alpha is at most
// skip_max are skipped: 0x80ff (no coverage at all) for the generic callback,
// 0xffff (coverage below one 8-bit level) for the 8-bit one.
template <bool DestWide, bool ImageWide> void composite_row(VekRender *render, uint8_t *dest, uint32_t skip_max) {
  const int n = render->n_chan;
  const VekAlphaType dest_alpha = render->dest_alpha, image_alpha = render->image_alpha;
  const size_t dest_k = vek_render_pixel_samples(n, dest_alpha), image_k = vek_render_pixel_samples(n, image_alpha);
  const uint8_t *mask = render->mask_row;
  const uint32_t full = DestWide ? 0xffff : 0xff;
  for_each_covered_run(render, skip_max, [&](int from, int to, uint32_t alpha_run) {
    for (int x = from; x < to; x++) {
      const size_t col = static_cast<size_t>(x - render->x0);
      uint8_t *dst = dest + col * dest_k * (DestWide ? 2 : 1);
      const uint8_t *img = render->image_row + col * image_k * (ImageWide ? 2 : 1);

      uint32_t alpha = alpha_run;
      if (mask != nullptr)
        alpha = DestWide ? vek_render_mul16(alpha, load16(mask + 2 * col)) : vek_render_mul8(alpha, mask[col]);

      uint32_t sa = alpha, f = alpha;
      if (image_alpha != VEK_ALPHA_NONE) {
        uint32_t ia = load_sample(img, ImageWide, n);
        sa = ImageWide ? vek_render_mul16(alpha, ia) : vek_render_mul8(alpha, ia);
        if (image_alpha == VEK_ALPHA_STRAIGHT) f = sa;
      }

      uint32_t da = 0x10000, g = 0x10000;
      if (dest_alpha != VEK_ALPHA_NONE) {
        uint32_t d = load_sample(dst, DestWide, n);
        da = DestWide ? vek_render_expand16(d) : vek_render_expand8(d);
        if (dest_alpha == VEK_ALPHA_STRAIGHT) g = da;
      }

      const bool divide = dest_alpha == VEK_ALPHA_STRAIGHT;
      if (dest_alpha != VEK_ALPHA_NONE) {
        if (sa < 0x10000)
          da = da + (((((0x10000 - da) * sa) >> 8) + 0x80) >> 8);
        else
          da = 0x10000;
      }

      for (int c = 0; c < n; c++) {
        uint32_t ic = load_sample(img, ImageWide, c), dc = load_sample(dst, DestWide, c);
        uint32_t s = ImageWide ? (ic * f + 0x8000) >> 16 : (ic * f * 257 + 0x8000) >> 16;
        uint32_t d = DestWide ? (dc * g + 0x8000) >> 16 : (dc * g * 257 + 0x8000) >> 16;
        uint32_t t = s + ((d * (0x10000 - sa) + 0x8000) >> 16);
        d = t - (t >> 16);
        store_sample(dst, DestWide, c, DestWide ? out16(d, divide, da) : out8(d, divide, da));
      }
      if (dest_alpha != VEK_ALPHA_NONE) store_sample(dst, DestWide, n, (da * full + 0x8000) >> 16);
    }
  });
}

void vek_render_composite(VekRenderCallback *, VekRender *render, uint8_t *dest, int) {
  // Depths other than 8 and 16 are not painted.
  if (render->depth != 8 && render->depth != 16) return;
  bool dest_wide = render->depth == 16, image_wide = render->image_depth != 8;
  if (dest_wide && image_wide)
    composite_row<true, true>(render, dest, 0x80ff);
  else if (dest_wide)
    composite_row<true, false>(render, dest, 0x80ff);
  else if (image_wide)
    composite_row<false, true>(render, dest, 0x80ff);
  else
    composite_row<false, false>(render, dest, 0x80ff);
}

void vek_render_composite_8(VekRenderCallback *, VekRender *render, uint8_t *dest, int) {
  composite_row<false, false>(render, dest, 0xffff);
}

// The destination half of the over operator for 8-bit RGBA with straight
// alpha, shared by the two optimised callbacks: blends premultiplied source
// colour s[0..2] with source alpha sa into the pixel dst.
inline void over_rgba8_straight(uint8_t *dst, const uint32_t *s, uint32_t sa) {
  uint32_t da = vek_render_expand8(dst[3]);
  const uint32_t g = da;
  if (sa < 0x10000)
    da = da + (((((0x10000 - da) * sa) >> 8) + 0x80) >> 8);
  else
    da = 0x10000;
  for (int c = 0; c < 3; c++) {
    uint32_t d = (dst[c] * g * 257 + 0x8000) >> 16;
    uint32_t t = s[c] + ((d * (0x10000 - sa) + 0x8000) >> 16);
    d = t - (t >> 16);
    dst[c] = static_cast<uint8_t>(out8(d, true, da));
  }
  dst[3] = static_cast<uint8_t>((da * 255 + 0x8000) >> 16);
}

// RGB image without alpha onto RGBA with straight alpha, no mask row.
void vek_render_composite_8_opt1(VekRenderCallback *, VekRender *render, uint8_t *dest, int) {
  for_each_covered_run(render, 0xffff, [&](int from, int to, uint32_t alpha) {
    const size_t col = static_cast<size_t>(from - render->x0);
    uint8_t *dst = dest + 4 * col;
    const uint8_t *img = render->image_row + 3 * col;
    if (alpha == 0x10000) {
      // Full coverage of an opaque image: the over operator yields the image.
      for (int x = from; x < to; x++, dst += 4, img += 3) {
        dst[0] = img[0];
        dst[1] = img[1];
        dst[2] = img[2];
        dst[3] = 255;
      }
      return;
    }
    for (int x = from; x < to; x++, dst += 4, img += 3) {
      uint32_t s[3];
      for (int c = 0; c < 3; c++) s[c] = (img[c] * alpha * 257 + 0x8000) >> 16;
      over_rgba8_straight(dst, s, alpha);
    }
  });
}

// RGBA image with premultiplied alpha onto RGBA with straight alpha, no mask.
void vek_render_composite_8_opt2(VekRenderCallback *, VekRender *render, uint8_t *dest, int) {
  for_each_covered_run(render, 0xffff, [&](int from, int to, uint32_t alpha) {
    const size_t col = static_cast<size_t>(from - render->x0);
    uint8_t *dst = dest + 4 * col;
    const uint8_t *img = render->image_row + 4 * col;
    for (int x = from; x < to; x++, dst += 4, img += 4) {
      uint32_t s[3], sa;
      if (alpha == 0x10000) {
        // M8(0x10000, a) is E8(a), and the colour product is exact.
        sa = vek_render_expand8(img[3]);
        for (int c = 0; c < 3; c++) s[c] = img[c] * 257u;
      } else {
        sa = vek_render_mul8(alpha, img[3]);
        for (int c = 0; c < 3; c++) s[c] = (img[c] * alpha * 257 + 0x8000) >> 16;
      }
      over_rgba8_straight(dst, s, sa);
    }
  });
}

const VekRenderCallback *vek_render_choose_clear_callback(VekRender *render) {
  if (render->depth == 8) {
    if (render->n_chan == 3 && render->dest_alpha == VEK_ALPHA_NONE) return &vek_render_clear_rgb8_obj;
    return &vek_render_clear_8_obj;
  }
  if (render->depth == 16) return &vek_render_clear_16_obj;
  vek_die("vek_render_choose_clear_callback: inconsistent render->depth = %d\n", render->depth);
}

const VekRenderCallback *vek_render_choose_compositing_callback(VekRender *render) {
  if (render->depth != 8 || render->image_depth != 8) return &vek_render_composite_obj;
  if (render->n_chan != 3 || render->mask_row != nullptr || render->dest_alpha != VEK_ALPHA_STRAIGHT)
    return &vek_render_composite_8_obj;
  switch (render->image_alpha) {
  case VEK_ALPHA_NONE:
    return &vek_render_composite_8_opt1_obj;
  case VEK_ALPHA_PREMULTIPLIED:
    return &vek_render_composite_8_opt2_obj;
  default:
    return &vek_render_composite_8_obj;
  }
}

// ---- Solid image source -------------------------------------------------------
//
// An opaque colour of n_chan samples.  On a cleared 8-bit RGB destination
// without a mask row it writes final pixels from a table of the 256 blends of
// the clear colour towards its colour, one lookup and one fill per run; every
// other render gets an image row of the destination's depth, filled once.

struct VekSolidSource {
  VekImageSource super;
  uint16_t color[VEK_RENDER_MAX_CHANNELS];
  uint32_t *blend_table; // 256 entries 0x00RRGGBB; fast path only
  int filled;            // image_row holds the colour already
};

void vek_render_image_solid_done(VekRenderCallback *self, VekRender *) {
  VekSolidSource *z = reinterpret_cast<VekSolidSource *>(self);
  std::free(z->blend_table);
  std::free(z);
}

void vek_render_image_solid_rgb8(VekRenderCallback *self, VekRender *render, uint8_t *, int) {
  VekSolidSource *z = reinterpret_cast<VekSolidSource *>(self);
  if (z->filled) return;
  vek_rgb_fill_run(render->image_row, static_cast<uint8_t>(vek_render_r8(z->color[0])),
                   static_cast<uint8_t>(vek_render_r8(z->color[1])), static_cast<uint8_t>(vek_render_r8(z->color[2])),
                   render_width(render));
  z->filled = 1;
}

// Any n_chan, samples of 8 bits (depth 8) or 16 bits (every other depth).
void vek_render_image_solid_any(VekRenderCallback *self, VekRender *render, uint8_t *, int) {
  VekSolidSource *z = reinterpret_cast<VekSolidSource *>(self);
  if (z->filled) return;
  const bool wide = render->image_depth != 8;
  const int n = render->n_chan;
  uint8_t *row = render->image_row;
  for (size_t x = 0, w = render_width(render); x < w; x++)
    for (int c = 0; c < n; c++) {
      uint32_t v = z->color[c];
      store_sample(row, wide, x * n + c, wide ? v : vek_render_r8(v));
    }
  z->filled = 1;
}

inline void put_rgb(uint8_t *p, uint32_t rgb) {
  p[0] = static_cast<uint8_t>(rgb >> 16);
  p[1] = static_cast<uint8_t>(rgb >> 8);
  p[2] = static_cast<uint8_t>(rgb);
}

inline void fill_rgb(uint8_t *dest, const VekRender *render, int from, int to, uint32_t rgb) {
  uint8_t *p = dest + 3 * static_cast<size_t>(from - render->x0);
  if (to - from == 1)
    put_rgb(p, rgb);
  else
    vek_rgb_fill_run(p, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
                     to - from);
}

inline int clamp_column(const VekRender *render, int x) {
  return x < render->x0 ? render->x0 : x > render->x1 ? render->x1 : x;
}

// The fast row: clears and paints in one pass, every pixel written once.
void vek_render_image_solid_rgb8_opaq(VekRenderCallback *self, VekRender *render, uint8_t *dest, int) {
  const uint32_t *table = reinterpret_cast<VekSolidSource *>(self)->blend_table;
  const int n_runs = render->n_runs;
  const VekCoverageRun *runs = render->runs;
  if (n_runs <= 0) {
    fill_rgb(dest, render, render->x0, render->x1, table[0]);
    return;
  }
  fill_rgb(dest, render, render->x0, clamp_column(render, runs[0].x), table[0]);
  for (int i = 0; i + 1 < n_runs; i++) {
    int from = clamp_column(render, runs[i].x), to = clamp_column(render, runs[i + 1].x);
    if (to > from) fill_rgb(dest, render, from, to, table[(runs[i].alpha >> 16) & 0xff]);
  }
  fill_rgb(dest, render, clamp_column(render, runs[n_runs - 1].x), render->x1, table[0]);
}

// Entry i blends the clear colour bg towards the colour fg by i / 255, per
// channel in 16.16 with step ~ (fg - bg) * 65536 / 255: (d + (d >> 8)) >> 8
// is d / 255 rounded for |d| below 2^24.  Entry 0 is bg, entry 255 is fg.
uint32_t *vek_render_image_solid_rgb8_opaq_init(const VekSolidSource *z, const VekRender *render) {
  uint32_t *table = vek_new<uint32_t>(256);
  for (int i = 0; i < 256; i++) table[i] = 0;
  for (int c = 0; c < 3; c++) {
    int fg = static_cast<int>(vek_render_r8(z->color[c]));
    int bg = static_cast<int>(vek_render_r8(render->clear_pixel[c]));
    int v = bg * 65536 + 0x8000;
    int d = (fg - bg) * 65536 + 0x80;
    int step = (d + (d >> 8)) >> 8;
    for (int i = 0; i < 256; i++, v += step) table[i] |= static_cast<uint32_t>(v >> 16) << (8 * (2 - c));
  }
  return table;
}

void vek_render_image_solid_negotiate(VekImageSource *self, VekRender *render, int *p_flags, int *p_depth,
                                      VekAlphaType *p_alpha) {
  VekSolidSource *z = reinterpret_cast<VekSolidSource *>(self);
  if (render->depth == 8 && render->n_chan == 3 && render->dest_alpha == VEK_ALPHA_NONE && render->clear_requested &&
      render->mask_row == nullptr) {
    // The fast path reads coverage from the runs alone, so a mask row (a
    // non-driving mask) sends the render down the general path.
    z->super.super.render = vek_render_image_solid_rgb8_opaq;
    z->blend_table = vek_render_image_solid_rgb8_opaq_init(z, render);
    *p_flags = VEK_IMAGE_SOURCE_CLEARS | VEK_IMAGE_SOURCE_COMPOSITES;
    return;
  }
  z->super.super.render =
      render->depth == 8 && render->n_chan == 3 ? vek_render_image_solid_rgb8 : vek_render_image_solid_any;
  *p_flags = 0;
  *p_depth = render->depth == 8 ? 8 : 16;
  *p_alpha = VEK_ALPHA_NONE;
}

} // namespace

extern "C" {

const VekRenderCallback vek_render_clear_rgb8_obj = {vek_render_clear_render_rgb8, vek_render_nop_done};
const VekRenderCallback vek_render_clear_8_obj = {vek_render_clear_render_8, vek_render_nop_done};
const VekRenderCallback vek_render_clear_16_obj = {vek_render_clear_render_16, vek_render_nop_done};
const VekRenderCallback vek_render_composite_obj = {vek_render_composite, vek_render_nop_done};
const VekRenderCallback vek_render_composite_8_obj = {vek_render_composite_8, vek_render_nop_done};
const VekRenderCallback vek_render_composite_8_opt1_obj = {vek_render_composite_8_opt1, vek_render_nop_done};
const VekRenderCallback vek_render_composite_8_opt2_obj = {vek_render_composite_8_opt2, vek_render_nop_done};

VekRender *vek_render_new(int x0, int y0, int x1, int y1, uint8_t *dest_buf, int dest_stride, int n_chan, int depth,
                          VekAlphaType dest_alpha, VekAlphaGamma *alpha_gamma) {
  if (n_chan > VEK_RENDER_MAX_CHANNELS) {
    vek_warn("vek_render_new: n_chan = %d, exceeds %d max\n", n_chan, VEK_RENDER_MAX_CHANNELS);
    return nullptr;
  }
  if (n_chan < 1) {
    vek_warn("vek_render_new: n_chan = %d, below %d min\n", n_chan, 1);
    return nullptr;
  }
  if (depth > VEK_RENDER_MAX_DEPTH) {
    vek_warn("vek_render_new: depth = %d, exceeds %d max\n", depth, VEK_RENDER_MAX_DEPTH);
    return nullptr;
  }
  if (x0 >= x1) {
    vek_warn("vek_render_new: x0 >= x1 (x0 = %d, x1 = %d)\n", x0, x1);
    return nullptr;
  }
  // Widths are ints throughout the pipeline; x1 - x0 must be one.
  if (static_cast<long long>(x1) - x0 > INT_MAX) {
    vek_warn("vek_render_new: x1 - x0 = %lld, exceeds %d max\n", static_cast<long long>(x1) - x0, INT_MAX);
    return nullptr;
  }
  VekRender *render = vek_new<VekRender>(1);
  std::memset(render, 0, sizeof *render);
  render->x0 = x0;
  render->y0 = y0;
  render->x1 = x1;
  render->y1 = y1;
  render->dest_buf = dest_buf;
  render->dest_stride = dest_stride;
  render->n_chan = n_chan;
  render->depth = depth;
  render->dest_alpha = dest_alpha;
  render->alpha_gamma = alpha_gamma;
  render->global_opacity = 0x10000;
  return render;
}

void vek_render_clear(VekRender *render, const uint16_t *clear_color) {
  int n = vek_render_pixel_samples(render->n_chan, render->dest_alpha);
  for (int i = 0; i < n; i++) render->clear_pixel[i] = clear_color[i];
  render->clear_requested = 1;
}

void vek_render_clear_rgb(VekRender *render, uint32_t clear_rgb) {
  if (render->n_chan != 3) {
    vek_warn("vek_render_clear_rgb: called on render with %d channels, only works with 3\n", render->n_chan);
    return;
  }
  render->clear_pixel[0] = static_cast<uint16_t>(((clear_rgb >> 16) & 0xff) * 257);
  render->clear_pixel[1] = static_cast<uint16_t>(((clear_rgb >> 8) & 0xff) * 257);
  render->clear_pixel[2] = static_cast<uint16_t>((clear_rgb & 0xff) * 257);
  render->clear_requested = 1;
}

void vek_render_mask_solid(VekRender *render, uint32_t opacity) {
  if (opacity == 0x10000) return;
  render->global_opacity = (render->global_opacity * opacity + 0x8000) >> 16;
}

void vek_render_add_mask_source(VekRender *render, VekMaskSource *mask_source) {
  int n = render->n_mask_sources;
  // Capacity is the next power of two: grow when the count is one.
  if (n == 0)
    render->mask_sources = vek_new<VekMaskSource *>(1);
  else if ((n & (n - 1)) == 0)
    render->mask_sources = vek_renew(render->mask_sources, static_cast<size_t>(n) * 2);
  render->mask_sources[n] = mask_source;
  render->n_mask_sources = n + 1;
}

void vek_render_add_image_source(VekRender *render, VekImageSource *image_source) {
  if (render->image_source != nullptr) {
    vek_warn("vek_render_add_image_source: image source already present.\n");
    // The refused source belongs to nobody else: release it.
    image_source->super.done(&image_source->super, render);
    return;
  }
  render->image_source = image_source;
}

void vek_render_invoke_callbacks(VekRender *render, uint8_t *dest, int y) {
  VekRenderCallback **list = render->row_callbacks;
  for (int i = 0, n = render->n_row_callbacks; i < n; i++) list[i]->render(list[i], render, dest, y);
}

void vek_render_free(VekRender *render) {
  if (render == nullptr) return;
  // Nothing but the sources and their list has been allocated before invoke.
  for (int i = 0; i < render->n_mask_sources; i++)
    render->mask_sources[i]->super.done(&render->mask_sources[i]->super, render);
  if (render->image_source != nullptr) render->image_source->super.done(&render->image_source->super, render);
  std::free(render->mask_sources);
  std::free(render);
}

void vek_render_invoke(VekRender *render) {
  if (render == nullptr) {
    vek_warn("vek_render_invoke: called with render == NULL\n");
    return;
  }
  if (render->image_source == nullptr) {
    vek_warn("vek_render_invoke: no image source given\n");
    return;
  }
  const size_t width = static_cast<size_t>(render_width(render));
  render->runs = vek_new<VekCoverageRun>(width + 1);

  VekMaskSource *driver = nullptr;
  int best = 0;
  for (int i = 0; i < render->n_mask_sources; i++) {
    VekMaskSource *m = render->mask_sources[i];
    int score = m->can_drive(m, render);
    if (score > best) {
      best = score;
      driver = m;
    }
  }
  if (render->n_mask_sources > 1 || (render->n_mask_sources == 1 && driver == nullptr))
    render->mask_row = vek_new<uint8_t>(width * vek_render_sample_bytes(render->depth));

  int flags = 0, image_depth = 8;
  VekAlphaType image_alpha = VEK_ALPHA_NONE;
  VekImageSource *image = render->image_source;
  image->negotiate(image, render, &flags, &image_depth, &image_alpha);

  VekRenderCallback **list = vek_new<VekRenderCallback *>(static_cast<size_t>(render->n_mask_sources) + 3);
  int n = 0, first = 1;
  for (int i = 0; i < render->n_mask_sources; i++) {
    VekMaskSource *m = render->mask_sources[i];
    if (m == driver) continue;
    m->prepare(m, render, first);
    first = 0;
    list[n++] = &m->super;
  }
  if (render->clear_requested && !(flags & VEK_IMAGE_SOURCE_CLEARS))
    list[n++] = const_cast<VekRenderCallback *>(vek_render_choose_clear_callback(render));
  list[n++] = &image->super;
  if (!(flags & VEK_IMAGE_SOURCE_COMPOSITES)) {
    render->image_depth = image_depth;
    render->image_alpha = image_alpha;
    // Sized by the sample width the readers use (see vek_render_sample_bytes).
    size_t pixel = vek_render_pixel_samples(render->n_chan, image_alpha) * vek_render_sample_bytes(image_depth);
    render->image_row = vek_new<uint8_t>(width * pixel);
    list[n++] = const_cast<VekRenderCallback *>(vek_render_choose_compositing_callback(render));
  }
  render->row_callbacks = list;
  render->n_row_callbacks = n;

  if (render->want_spans) render->span_edges = vek_new<int>(width + 1);

  if (driver != nullptr) {
    driver->invoke_driver(driver, render);
  } else {
    render->n_runs = 2;
    render->runs[0].x = render->x0;
    render->runs[0].alpha = render->global_opacity * 255 + 0x8000;
    render->runs[1].x = render->x1;
    render->runs[1].alpha = 0x8000;
    if (render->want_spans) {
      render->n_span_edges = 2;
      render->span_edges[0] = render->x0;
      render->span_edges[1] = render->x1;
    }
    for (int y = render->y0; y < render->y1; y++) {
      ptrdiff_t row = static_cast<ptrdiff_t>(static_cast<long long>(y) - render->y0) * render->dest_stride;
      vek_render_invoke_callbacks(render, render->dest_buf + row, y);
    }
  }

  std::free(render->mask_sources);
  for (int i = 0; i < n; i++) list[i]->done(list[i], render);
  std::free(render->mask_row);
  std::free(render->image_row);
  std::free(render->runs);
  std::free(render->span_edges);
  std::free(list);
  std::free(render);
}

void vek_render_image_solid(VekRender *render, const uint16_t *color) {
  VekSolidSource *z = vek_new<VekSolidSource>(1);
  std::memset(z, 0, sizeof *z);
  z->super.super.render = nullptr;
  z->super.super.done = vek_render_image_solid_done;
  z->super.negotiate = vek_render_image_solid_negotiate;
  for (int i = 0; i < render->n_chan && i < VEK_RENDER_MAX_CHANNELS; i++) z->color[i] = color[i];
  z->blend_table = nullptr;
  z->filled = 0;
  vek_render_add_image_source(render, &z->super);
}

} // extern "C"
