/* Boolean operations on shapes given as SVPs that cover their area with
 * winding number 1 (as every SVP of the rewinding writer, of stroking and of
 * these operations does).  Each returns a new SVP (free with vek_svp_free);
 * the inputs stay the caller's. */
#ifndef VEK_SVP_OPS_H
#define VEK_SVP_OPS_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Points in either shape. */
VEK_API VekSvp *vek_svp_union(const VekSvp *svp1, const VekSvp *svp2);
/* Points in both shapes. */
VEK_API VekSvp *vek_svp_intersect(const VekSvp *svp1, const VekSvp *svp2);
/* Points in exactly one of the shapes (exclusive-or). */
VEK_API VekSvp *vek_svp_diff(const VekSvp *svp1, const VekSvp *svp2);
/* Points in svp1 and not in svp2.  svp2 is reversed during the call (its dir
 * values negated) and restored before the return, every non-zero dir as 1;
 * nothing else may use svp2 meanwhile.  svp1 may be svp2. */
VEK_API VekSvp *vek_svp_minus(const VekSvp *svp1, VekSvp *svp2);

VEK_END_DECLS

#endif
