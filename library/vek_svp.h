/* Sorted vector paths: appending segments, freeing, the segment order. */
#ifndef VEK_SVP_H
#define VEK_SVP_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Appends a segment to *svp_ref, doubling the block (and, when
 * point_capacities_ref is not null, the int array *point_capacities_ref)
 * when *seg_capacity_ref is reached (a capacity of 0 becomes 1).  The
 * SVP takes over `points`.  A null bbox is computed from the points (or left
 * unset when points is null too).  Returns the new segment's index. */
VEK_API int vek_svp_add_segment(VekSvp **svp_ref, int *seg_capacity_ref, int **point_capacities_ref, int n_points,
                                int dir, VekPoint *points, VekDRect *bbox);
/* Frees every segment's point array and then the block; NULL is accepted. */
VEK_API void vek_svp_free(VekSvp *svp);
/* qsort comparator of VekSvpSeg records: by first point y, then x, then the
 * direction of the first piece (further left first).  Never returns 0. */
VEK_API int vek_svp_seg_compare(const void *s1, const void *s2);

VEK_END_DECLS

#endif
