/* Union of microtile arrays. */
#ifndef VEK_UTA_OPS_H
#define VEK_UTA_OPS_H

#include "vek_uta.h"

VEK_BEGIN_DECLS

/* A new array spanning both inputs whose every box encloses the boxes of
 * that tile in uta1 and uta2.  Neither input changes. */
VEK_API VekUta *vek_uta_union(const VekUta *uta1, const VekUta *uta2);

VEK_END_DECLS

#endif
