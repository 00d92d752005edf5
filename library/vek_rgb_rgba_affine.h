/* Drawing an RGBA image (4 bytes a pixel, alpha last, not premultiplied),
 * transformed by an affine matrix, over an 8-bit RGB buffer.  The
 * conventions are those of vek_rgb_affine.h. */
#ifndef VEK_RGB_RGBA_AFFINE_H
#define VEK_RGB_RGBA_AFFINE_H

#include "vek_rgb_affine.h"

VEK_BEGIN_DECLS

/* Alpha 0 leaves the destination pixel, 255 copies R, G, B, any other alpha
 * blends each channel towards the source's with that weight. */
VEK_API void vek_rgb_rgba_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                                 const unsigned char *src, int src_width, int src_height, int src_rowstride,
                                 const double matrix[6], VekFilterLevel filter_level, const VekAlphaGamma *alphagamma);

VEK_END_DECLS

#endif
