/* The older two-pass resolution of self-intersections: uncrossing, then
 * rewinding under a winding rule.  The sweep-line intersector with the
 * rewinding writer (vek_svp_intersect.h) does both in one pass and also
 * resolves touches and overlaps; these two remain for callers of the older
 * road. */
#ifndef VEK_SVP_WIND_H
#define VEK_SVP_WIND_H

#include "vek_misc.h"
#include "vek_svp_intersect.h"

VEK_BEGIN_DECLS

/* Returns a new SVP with the edges of vp in which no two segments cross:
 * segments are cut where they cross their neighbours and restarted where
 * several meet in one point and leave it in another left-to-right order.
 * Every output segment keeps the dir of its input segment; no winding rule
 * is applied.  vp is only read; segments of fewer than two points, with a
 * non-finite coordinate or with falling y are ignored.  Degenerate colinear
 * situations are reported on the standard output and error streams.  Free
 * the result with vek_svp_free. */
VEK_API VekSvp *vek_svp_uncross(const VekSvp *vp);

/* Applies rule to an SVP without crossings (the output of vek_svp_uncross):
 * returns a new SVP holding copies of the segments that separate inside from
 * outside, each with dir 1 exactly when the inside lies to its right.  A rule
 * outside the enumeration keeps nothing.  Crossings in vp are not detected.
 * vp is only read; segments are ignored as by vek_svp_uncross.  Free the
 * result with vek_svp_free. */
VEK_API VekSvp *vek_svp_rewind_uncrossed(const VekSvp *vp, VekWindRule rule);

VEK_END_DECLS

#endif
