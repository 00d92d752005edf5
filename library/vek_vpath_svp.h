/* Outline extraction: an SVP back into closed polylines. */
#ifndef VEK_VPATH_SVP_H
#define VEK_VPATH_SVP_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Chains the segments of svp end to end, each in its source direction, into
 * closed contours.  The result is freed with free(). */
VEK_API VekVpath *vek_vpath_from_svp(const VekSvp *svp);

VEK_END_DECLS

#endif
