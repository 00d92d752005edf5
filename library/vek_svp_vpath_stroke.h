/* Stroking: the outline of the area a pen of a given width covers when it
 * follows a polyline, with joins at interior vertices and caps at open ends.
 *
 * To draw a stroke, fill its raw outline under the non-zero rule; nothing
 * needs to resolve where the outline overlaps itself:
 *
 *   VekVpath *outline = vek_svp_vpath_stroke_raw(path, join, cap, width, miter_limit, flatness);
 *   VekSvp *svp = vek_svp_from_vpath(outline);
 *   vek_rgb_svp_aa_rule(svp, VEK_WIND_RULE_NONZERO, x0, y0, x1, y1, fg, bg, buf, rowstride, NULL);
 *   vek_svp_free(svp);
 *   free(outline);
 *
 * (or vek_rgb_svp_alpha_rule, vek_gray_svp_aa_rule, vek_render_svp_rule).
 * vek_svp_vpath_stroke runs the outline through the intersector and gives a
 * clean SVP without overlaps: the call to make when the stroke is to be an
 * SVP in its own right, for boolean operations (vek_svp_union ...), point
 * queries (vek_svp_point_wind), a microtile array, or drawing with the
 * plain renderers.  It costs a resolution of every crossing of the
 * outline, several times what the drawing costs. */
#ifndef VEK_SVP_VPATH_STROKE_H
#define VEK_SVP_VPATH_STROKE_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* The shape at interior vertices. */
typedef enum VEK_ENUM_INT { VEK_JOIN_MITER = 0, VEK_JOIN_ROUND = 1, VEK_JOIN_BEVEL = 2 } VekStrokeJoin;

/* The shape at the ends of open subpaths. */
typedef enum VEK_ENUM_INT { VEK_CAP_BUTT = 0, VEK_CAP_ROUND = 1, VEK_CAP_SQUARE = 2 } VekStrokeCap;

/* The raw outline of vpath stroked with the full pen width line_width: a new
 * path (free with free()) of closed subpaths only, which may overlap itself
 * and is meant to be filled with the non-zero rule.  A miter longer than
 * miter_limit times line_width becomes a bevel; round joins and caps deviate
 * from the true circle by at most flatness, down to a flatness of 1.2e-9
 * times the radius (65536 pieces per full turn, the most an arc gets).  A
 * flatness that is 0, negative or not a number, and a width that is negative
 * or not finite, give arcs of 1024 pieces per full turn. */
VEK_API VekVpath *vek_svp_vpath_stroke_raw(const VekVpath *vpath, VekStrokeJoin join, VekStrokeCap cap,
                                           double line_width, double miter_limit, double flatness);

/* The raw outline turned into a clean SVP without overlaps (non-zero rule);
 * free with vek_svp_free. */
VEK_API VekSvp *vek_svp_vpath_stroke(const VekVpath *vpath, VekStrokeJoin join, VekStrokeCap cap, double line_width,
                                     double miter_limit, double flatness);

VEK_END_DECLS

#endif
