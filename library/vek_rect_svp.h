/* Bounding rectangles of sorted vector paths. */
#ifndef VEK_RECT_SVP_H
#define VEK_RECT_SVP_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Stores in bbox the union of the segments' bboxes; (0, 0, 0, 0) for an SVP
 * without segments.  Only the stored bboxes are read, never the points. */
VEK_API void vek_drect_svp(VekDRect *bbox, const VekSvp *svp);

/* Replaces bbox by its union with the SVP's bounding rectangle; an empty
 * rectangle on either side (x1 <= x0 or y1 <= y0) leaves the other. */
VEK_API void vek_drect_svp_union(VekDRect *bbox, const VekSvp *svp);

VEK_END_DECLS

#endif
