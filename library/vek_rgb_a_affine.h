/* Painting an alpha-only image (1 byte a pixel), transformed by an affine
 * matrix, in one colour over an 8-bit RGB buffer.  The conventions are
 * those of vek_rgb_affine.h. */
#ifndef VEK_RGB_A_AFFINE_H
#define VEK_RGB_A_AFFINE_H

#include <stdint.h>

#include "vek_rgb_affine.h"

VEK_BEGIN_DECLS

/* rgb is 0xRRGGBB.  Weight 0 leaves the destination pixel, 255 writes the
 * colour, any other weight blends each channel towards it. */
VEK_API void vek_rgb_a_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                              const unsigned char *src, int src_width, int src_height, int src_rowstride, uint32_t rgb,
                              const double matrix[6], VekFilterLevel filter_level, const VekAlphaGamma *alphagamma);

VEK_END_DECLS

#endif
