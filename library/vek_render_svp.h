/* The SVP mask source: the exact-area anti-aliased coverage of a sorted
 * vector path as the coverage of a render.  It bids 10 to drive the render
 * and then turns each scan line of the SVP into the render's run list; when
 * another source drives, it writes its coverage into mask_row instead. */
#ifndef VEK_RENDER_SVP_H
#define VEK_RENDER_SVP_H

#include "vek_misc.h"
#include "vek_render.h"
#include "vek_svp_intersect.h"

VEK_BEGIN_DECLS

/* Attaches the coverage of svp (pixel coordinates).  The SVP is not copied:
 * it must stay valid and unchanged until vek_render_invoke returns. */
VEK_API void vek_render_svp(VekRender *render, const VekSvp *svp);

/* Extension: the same source with each pixel's coverage mapped through a
 * winding rule (see vek_svp_render_aa_rule), driving and clipping alike, so
 * that a raw SVP fills under that rule without the intersector.  A rule
 * outside the four warns and attaches a source of no coverage. */
VEK_API void vek_render_svp_rule(VekRender *render, const VekSvp *svp, VekWindRule rule);

VEK_END_DECLS

#endif
