/* Conversion of polylines into sorted vector paths. */
#ifndef VEK_SVP_VPATH_H
#define VEK_SVP_VPATH_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Cuts every subpath of vpath into maximal runs that rise or fall in the
 * (y, then x) order and sorts them with vek_svp_seg_compare.  No closing edge
 * is added: a closed subpath must end on its first point.  Free the result
 * with vek_svp_free.
 *
 * The result keeps the plain signed sum of windings, and the renderers take
 * a region's winding number as its coverage, keeping the low 8 bits:
 *  - a subpath counter-clockwise on screen (y grows downwards) has winding
 *    +1 inside and renders full; a clockwise one has -1 and renders at
 *    1/255, practically invisible, with no message;
 *  - where parts overlap (a star drawn in one stroke, two shapes in one
 *    path) the windings add: 2 renders at 254/255, and pixels on the edge of
 *    such a region wrap to light seams.
 * vek_rgb_svp_alpha with an opaque colour is the exception: it paints every
 * winding other than 0 to 1 as full.
 *
 * For a path of unknown orientation, or one that crosses or overlaps
 * itself, draw the result with a rule renderer (vek_rgb_svp_aa_rule and
 * its siblings), or run it through vek_svp_intersector with a rewinding
 * writer for a winding rule (vek_svp_writer_rewind_new): that SVP has
 * winding 1 inside whatever the direction of the path. */
VEK_API VekSvp *vek_svp_from_vpath(const VekVpath *vpath);

VEK_END_DECLS

#endif
