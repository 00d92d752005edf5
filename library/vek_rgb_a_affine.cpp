// Alpha-only source painted in one colour over an RGB destination through an
// affine matrix.
#include "vek_rgb_a_affine.h"

#include "vek_rgb_affine_private.h"

// Hands vek_rgb_affine_rows a callback that reads one weight byte per source pixel and mixes a
// fixed colour into the destination by it; the row loop does all clipping, so the callback indexes
// src unchecked.
void vek_rgb_a_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride, const unsigned char *src,
                      int src_width, int src_height, int src_rowstride, uint32_t rgb, const double matrix[6],
                      VekFilterLevel /* filter_level */, const VekAlphaGamma * /* alphagamma */) {
  // The masks drop the bits above the low 24: 0xff102030 gives 16, 32, 48.
  const int colour[3] = {static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                         static_cast<int>(rgb & 0xff)};
  vek_rgb_affine_rows(dst, x0, y0, x1, y1, dst_rowstride, src_width, src_height, matrix,
                      [&](unsigned char *d, int sx, int sy) {
                        int alpha = src[static_cast<ptrdiff_t>(sy) * src_rowstride + sx];
                        if (alpha == 0) return;
                        if (alpha == 255) {
                          for (int i = 0; i < 3; i++) d[i] = static_cast<unsigned char>(colour[i]);
                          return;
                        }
                        // With d = 100, colour 200 and alpha 128, t is 12800 and the channel
                        // becomes 100 + 50 = 150.
                        for (int i = 0; i < 3; i++) d[i] = vek_affine_blend(d[i], colour[i], alpha);
                      });
}
