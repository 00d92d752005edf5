/* Rectangle algebra for VekIRect (pixel areas) and VekDRect (user-space
 * boxes).  Rectangles are half-open and never normalised: an intersection of
 * disjoint rectangles comes back with x1 < x0 or y1 < y0 and is simply empty.
 * Every function reads each input field before writing the output field of
 * the same name, so dest may be one of the sources. */
#ifndef VEK_RECT_H
#define VEK_RECT_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

VEK_API void vek_irect_copy(VekIRect *dest, const VekIRect *src);
VEK_API void vek_irect_union(VekIRect *dest, const VekIRect *src1, const VekIRect *src2);
VEK_API void vek_irect_intersect(VekIRect *dest, const VekIRect *src1, const VekIRect *src2);
VEK_API int vek_irect_empty(const VekIRect *src);

VEK_API void vek_drect_copy(VekDRect *dest, const VekDRect *src);
VEK_API void vek_drect_union(VekDRect *dest, const VekDRect *src1, const VekDRect *src2);
VEK_API void vek_drect_intersect(VekDRect *dest, const VekDRect *src1, const VekDRect *src2);
VEK_API int vek_drect_empty(const VekDRect *src);

/* The bounding box of the four corners of src mapped by matrix. */
VEK_API void vek_drect_affine_transform(VekDRect *dst, const VekDRect *src, const double matrix[6]);
/* The smallest pixel rectangle containing src (floor / ceil).  Coordinates
 * beyond the int range, or not numbers, saturate instead of overflowing. */
VEK_API void vek_drect_to_irect(VekIRect *dst, const VekDRect *src);

VEK_END_DECLS

#endif
