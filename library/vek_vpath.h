/* Basic operations on polylines (VekVpath arrays ending with VEK_END).
 *
 * Closed and open subpaths.  VEK_MOVETO starts a closed subpath and
 * VEK_MOVETO_OPEN an open one.  Closedness is the caller's promise: no
 * function of the library adds a closing segment, so a closed subpath must
 * end with a VEK_LINETO back to its first point.  One that does not is
 * filled as if its last edge were missing: the winding numbers do not
 * balance and the fill runs from there to the right edge of the buffer,
 * with no message.  Stroking gives a closed subpath a join where it closes
 * and an open one a cap at each end; a closed subpath whose last point
 * misses its first by any amount is capped like an open one. */
#ifndef VEK_VPATH_H
#define VEK_VPATH_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Appends (code, x, y) to a growing path described by the array, its count
 * and its capacity.  Start empty with a null array and capacity 0; the
 * capacity then runs 1, 2, 4, 8, ... and doubles from any other start. */
VEK_API void vek_vpath_add_point(VekVpath **path_ref, int *count_ref, int *capacity_ref, VekPathCode code,
                                 double x, double y);
/* A closed 128-edge polygon approximating the circle, counter-clockwise on
 * screen (positive winding); 129 points, the last equal to the first. */
VEK_API VekVpath *vek_vpath_new_circle(double x, double y, double r);
/* A new path with every point mapped by matrix. */
VEK_API VekVpath *vek_vpath_affine_transform(const VekVpath *src, const double matrix[6]);
/* Bounding box of all points; (0, 0, 0, 0) for the empty path. */
VEK_API void vek_vpath_bbox_drect(const VekVpath *vpath, VekDRect *drect);
/* The bounding box snapped outwards to pixels. */
VEK_API void vek_vpath_bbox_irect(const VekVpath *vpath, VekIRect *irect);
/* A new path with every point moved by at most 0.001 in each coordinate,
 * closed subpaths kept exactly closed.  Draws two values of rand() per
 * element. */
VEK_API VekVpath *vek_vpath_perturb(const VekVpath *src);

VEK_END_DECLS

#endif
