/* Drawing an RGB image, transformed by an affine matrix, into a rectangle of
 * an 8-bit RGB buffer, with nearest-neighbour sampling.
 *
 * Conventions shared by every vek_rgb_*_affine function:
 *  - dst points to destination pixel (x0, y0), the first byte of the
 *    rectangle x0 <= x < x1, y0 <= y < y1; destination pixels are 3 bytes,
 *    rows dst_rowstride bytes apart;
 *  - src points to source pixel (0, 0) of a src_width x src_height image
 *    whose rows are src_rowstride bytes apart;
 *  - matrix maps source pixel coordinates to destination coordinates; each
 *    destination pixel whose centre maps (through the inverse) into source
 *    pixel (floor(sx), floor(sy)) takes that pixel, every other destination
 *    pixel is left as it is, and no byte outside the source image is read;
 *  - filter_level and alphagamma are accepted for the interface's sake and
 *    change nothing: sampling is nearest-neighbour, blending linear. */
#ifndef VEK_RGB_AFFINE_H
#define VEK_RGB_AFFINE_H

#include "vek_alphagamma.h"
#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Sampling quality requested by a caller; no value is interpreted. */
typedef enum VEK_ENUM_INT {
  VEK_FILTER_NEAREST = 0,
  VEK_FILTER_TILES = 1,
  VEK_FILTER_BILINEAR = 2,
  VEK_FILTER_HYPER = 3
} VekFilterLevel;

/* Narrows the half-open range [*p_x0, *p_x1) of destination row y to the
 * pixels whose centres map inside a src_width x src_height source; inverse
 * maps destination to source.  The range may come back empty
 * (*p_x1 <= *p_x0). */
VEK_API void vek_rgb_affine_run(int *p_x0, int *p_x1, int y, int src_width, int src_height, const double inverse[6]);

/* RGB source (3 bytes a pixel), copied. */
VEK_API void vek_rgb_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                            const unsigned char *src, int src_width, int src_height, int src_rowstride,
                            const double matrix[6], VekFilterLevel filter_level, const VekAlphaGamma *alphagamma);

VEK_END_DECLS

#endif
