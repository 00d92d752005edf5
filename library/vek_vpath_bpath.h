/* Flattening of cubic Bezier paths into polylines. */
#ifndef VEK_VPATH_BPATH_H
#define VEK_VPATH_BPATH_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Writes the points of the cubic (x0, y0) (x1, y1) (x2, y2) (x3, y3) at the
 * parameters k / 2^level, k = 1 .. 2^level, to p (which must hold 2^level
 * points) and returns the pointer just past the last.  The start point is not
 * written; the last point is exactly (x3, y3).  A level below 1 writes only
 * (x3, y3). */
VEK_API VekPoint *vek_bezier_to_vec(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                    double y3, VekPoint *p, int level);
/* A new polyline in which every VEK_CURVETO of bez is replaced by VEK_LINETO
 * elements whose control points lie within flatness of each piece's chord.
 * Other elements keep their code and end point; unknown codes are skipped.
 * Subdivision stops once the result holds 2^22 elements: the curves after
 * that point are drawn coarser, with a message through vek_warn.
 * Free the result with free(). */
VEK_API VekVpath *vek_bez_path_to_vec(const VekBpath *bez, double flatness);

VEK_END_DECLS

#endif
