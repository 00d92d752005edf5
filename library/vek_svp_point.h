/* Point queries on sorted vector paths, for hit testing. */
#ifndef VEK_SVP_POINT_H
#define VEK_SVP_POINT_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* The winding number of svp at (x, y).  A segment counts for the rows from
 * its top y (included) to its bottom y (excluded); a point exactly on a
 * piece is not counted for that piece. */
VEK_API int vek_svp_point_wind(const VekSvp *svp, double x, double y);

/* The distance from (x, y) to the nearest piece of any segment of svp, or
 * 1e12 when svp has no piece at all.  A piece whose two points coincide
 * counts as that point. */
VEK_API double vek_svp_point_dist(const VekSvp *svp, double x, double y);

VEK_END_DECLS

#endif
