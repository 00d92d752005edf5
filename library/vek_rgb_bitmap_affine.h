/* Painting a one-bit image, transformed by an affine matrix, in one colour
 * with a constant opacity over an 8-bit RGB buffer.  Eight pixels a byte,
 * the most significant bit leftmost.  The conventions are those of
 * vek_rgb_affine.h. */
#ifndef VEK_RGB_BITMAP_AFFINE_H
#define VEK_RGB_BITMAP_AFFINE_H

#include <stdint.h>

#include "vek_rgb_affine.h"

VEK_BEGIN_DECLS

/* rgba is 0xRRGGBBAA.  Pixels whose bit is clear are left as they are; the
 * others take the colour with opacity AA (255 writes it exactly, 0 changes
 * nothing). */
VEK_API void vek_rgb_bitmap_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                                   const unsigned char *src, int src_width, int src_height, int src_rowstride,
                                   uint32_t rgba, const double matrix[6], VekFilterLevel filter_level,
                                   const VekAlphaGamma *alphagamma);

VEK_END_DECLS

#endif
