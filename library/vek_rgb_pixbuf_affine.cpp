// A pixel buffer dispatched to the RGB or RGBA affine drawing function.
#include "vek_rgb_pixbuf_affine.h"

#include "vek_rgb_affine.h"
#include "vek_rgb_rgba_affine.h"

// Checks the layout of a pixel buffer, then passes its pixels, size and rowstride on to the RGBA
// or RGB drawing function; a refused buffer leaves dst untouched.
void vek_rgb_pixbuf_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                           const VekPixBuf *pixbuf, const double matrix[6], VekFilterLevel filter_level,
                           const VekAlphaGamma *alphagamma) {
  if (pixbuf->format != VEK_PIX_RGB) {
    vek_warn("vek_rgb_pixbuf_affine: need RGB format image\n");
    return;
  }
  // The source is stepped through at 4 or 3 bytes a pixel according to has_alpha alone, so a
  // channel count that disagrees, such as 3 with alpha, would misplace the reads.
  if (pixbuf->bits_per_sample != 8 || pixbuf->n_channels != (pixbuf->has_alpha ? 4 : 3)) {
    vek_warn("vek_rgb_pixbuf_affine: need 8-bit sample data\n");
    return;
  }
  if (pixbuf->has_alpha)
    vek_rgb_rgba_affine(dst, x0, y0, x1, y1, dst_rowstride, pixbuf->pixels, pixbuf->width, pixbuf->height,
                        pixbuf->rowstride, matrix, filter_level, alphagamma);
  else
    vek_rgb_affine(dst, x0, y0, x1, y1, dst_rowstride, pixbuf->pixels, pixbuf->width, pixbuf->height, pixbuf->rowstride,
                   matrix, filter_level, alphagamma);
}
