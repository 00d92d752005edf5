// One-bit source painted in one colour, with a constant opacity, over an RGB
// destination through an affine matrix.
//
// Source pixel (sx, sy) is bit 0x80 >> (sx & 7) of byte sx >> 3 of row sy.
// A translucent colour is blended with a 16-bit weight
//   A = a * 257 + (a >> 7),
// which maps the opacity byte a onto 0..65536 (0 stays 0, 255 becomes
// 65536, 128 becomes 32897), so that d + (((c - d) * A + 0x8000) >> 16)
// rounds the blend to nearest.
#include "vek_rgb_bitmap_affine.h"

#include "vek_rgb_affine_private.h"

namespace {

inline bool bit_set(const unsigned char *src, int src_rowstride, int sx, int sy) {
  return src[static_cast<ptrdiff_t>(sy) * src_rowstride + (sx >> 3)] & (0x80 >> (sx & 7));
}

// Opaque colour: every pixel whose bit is set takes rgb (0xRRGGBB).
void vek_rgb_bitmap_affine_opaque(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                                  const unsigned char *src, int src_width, int src_height, int src_rowstride,
                                  uint32_t rgb, const double matrix[6]) {
  const unsigned char r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  vek_rgb_affine_rows(dst, x0, y0, x1, y1, dst_rowstride, src_width, src_height, matrix,
                      [=](unsigned char *d, int sx, int sy) {
                        if (!bit_set(src, src_rowstride, sx, sy)) return;
                        d[0] = r;
                        d[1] = g;
                        d[2] = b;
                      });
}

} // namespace

void vek_rgb_bitmap_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                           const unsigned char *src, int src_width, int src_height, int src_rowstride, uint32_t rgba,
                           const double matrix[6], VekFilterLevel /* filter_level */,
                           const VekAlphaGamma * /* alphagamma */) {
  int alpha = rgba & 0xff;
  if (alpha == 255) {
    vek_rgb_bitmap_affine_opaque(dst, x0, y0, x1, y1, dst_rowstride, src, src_width, src_height, src_rowstride,
                                 rgba >> 8, matrix);
    return;
  }
  const int weight = alpha * 257 + (alpha >> 7);
  const int colour[3] = {static_cast<int>((rgba >> 24) & 0xff), static_cast<int>((rgba >> 16) & 0xff),
                         static_cast<int>((rgba >> 8) & 0xff)};
  vek_rgb_affine_rows(dst, x0, y0, x1, y1, dst_rowstride, src_width, src_height, matrix,
                      [&](unsigned char *d, int sx, int sy) {
                        if (!bit_set(src, src_rowstride, sx, sy)) return;
                        for (int i = 0; i < 3; i++)
                          d[i] = static_cast<unsigned char>(d[i] + (((colour[i] - d[i]) * weight + 0x8000) >> 16));
                      });
}
