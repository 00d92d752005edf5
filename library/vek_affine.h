/* Affine matrices: six doubles m0..m5; a point (x, y) maps to
 * (m0*x + m2*y + m4, m1*x + m3*y + m5).  Angles are in degrees. */
#ifndef VEK_AFFINE_H
#define VEK_AFFINE_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* dst = src mapped by matrix; dst may be src. */
VEK_API void vek_affine_point(VekPoint *dst, const VekPoint *src, const double matrix[6]);
/* dst = inverse of src; dst must not be src.  A singular matrix gives
 * infinite or NaN elements. */
VEK_API void vek_affine_invert(double dst[6], const double src[6]);
/* dst = src with the sign bits of m0, m1, m4 flipped when horizontal is
 * non-zero and of m2, m3, m5 when vertical is non-zero. */
VEK_API void vek_affine_flip(double dst[6], const double src[6], int horizontal, int vertical);
/* Writes a PostScript-style text; str must hold at least 95 bytes. */
VEK_API void vek_affine_to_string(char *str, const double src[6]);
/* dst = src1 followed by src2; dst may be either source. */
VEK_API void vek_affine_multiply(double dst[6], const double src1[6], const double src2[6]);
VEK_API void vek_affine_identity(double dst[6]);
VEK_API void vek_affine_scale(double dst[6], double sx, double sy);
VEK_API void vek_affine_rotate(double dst[6], double theta);
VEK_API void vek_affine_shear(double dst[6], double theta);
VEK_API void vek_affine_translate(double dst[6], double tx, double ty);
/* Square root of the absolute determinant. */
VEK_API double vek_affine_expansion(const double src[6]);
/* 1 when the matrix maps axis-aligned rectangles to axis-aligned ones. */
VEK_API int vek_affine_rectilinear(const double src[6]);
/* 1 when all six elements differ by less than 1e-6. */
VEK_API int vek_affine_equal(const double matrix1[6], const double matrix2[6]);

VEK_END_DECLS

#endif
