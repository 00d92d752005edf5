// Hooks of the outline extraction for its tests and benchmarks; not exported.
#ifndef VEK_VPATH_SVP_PRIVATE_H
#define VEK_VPATH_SVP_PRIVATE_H

#include "vek_misc.h"

// vek_vpath_from_svp with the plain quadratic scan for the next end point
// instead of the grid index: the reference whose output the index must
// reproduce exactly.
VekVpath *vek_vpath_from_svp_scan(const VekSvp *svp);

#endif
