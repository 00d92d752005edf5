/* Microtile coverage of sorted vector paths. */
#ifndef VEK_UTA_SVP_H
#define VEK_UTA_SVP_H

#include "vek_uta.h"

VEK_BEGIN_DECLS

/* A new array covering the area of svp (through its outline), or null as
 * vek_uta_from_vpath gives it. */
VEK_API VekUta *vek_uta_from_svp(const VekSvp *svp);

VEK_END_DECLS

#endif
