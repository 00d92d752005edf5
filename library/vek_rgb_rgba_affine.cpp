// RGBA source blended over an RGB destination through an affine matrix.
#include "vek_rgb_rgba_affine.h"

#include "vek_rgb_affine_private.h"

// Runs a callback through vek_rgb_affine_rows that skips, copies or blends each source pixel by
// its own alpha byte; the row loop passes only coordinates inside the source.
void vek_rgb_rgba_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                         const unsigned char *src, int src_width, int src_height, int src_rowstride,
                         const double matrix[6], VekFilterLevel /* filter_level */,
                         const VekAlphaGamma * /* alphagamma */) {
  vek_rgb_affine_rows(
      dst, x0, y0, x1, y1, dst_rowstride, src_width, src_height, matrix, [=](unsigned char *d, int sx, int sy) {
        // Widened before multiplying, as the byte offset of a large image can exceed an int.
        const unsigned char *s = src + static_cast<ptrdiff_t>(sy) * src_rowstride + static_cast<ptrdiff_t>(sx) * 4;
        int alpha = s[3];
        if (alpha == 0) return;
        if (alpha == 255) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
          return;
        }
        // From 200 towards 100 at alpha 64, t is -6400 and the channel becomes 200 - 25 = 175.
        for (int i = 0; i < 3; i++) d[i] = vek_affine_blend(d[i], s[i], alpha);
      });
}
