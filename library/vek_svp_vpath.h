/* Conversion of polylines into sorted vector paths. */
#ifndef VEK_SVP_VPATH_H
#define VEK_SVP_VPATH_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Cuts every subpath of vpath into maximal runs that rise or fall in the
 * (y, then x) order and sorts them with vek_svp_seg_compare.  No closing edge
 * is added.  Free the result with vek_svp_free. */
VEK_API VekSvp *vek_svp_from_vpath(const VekVpath *vpath);

VEK_END_DECLS

#endif
