/* Cubic Bezier paths: affine transform. */
#ifndef VEK_BPATH_H
#define VEK_BPATH_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* A new path with as many elements as src (terminator included): every end
 * point and the control points of VEK_CURVETO elements mapped by matrix;
 * other elements get zero control points.  Free the result with free(). */
VEK_API VekBpath *vek_bpath_affine_transform(const VekBpath *src, const double matrix[6]);

VEK_END_DECLS

#endif
