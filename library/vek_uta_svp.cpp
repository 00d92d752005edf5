// Microtile coverage of an SVP: its outline, as closed polylines of
// VEK_MOVETO and VEK_LINETO elements, covered like any polygon.
#include "vek_uta_svp.h"

#include <cstdlib>

#include "vek_uta_vpath.h"
#include "vek_vpath_svp.h"

VekUta *vek_uta_from_svp(const VekSvp *svp) {
  VekVpath *vpath = vek_vpath_from_svp(svp);
  VekUta *uta = vek_uta_from_vpath(vpath);
  std::free(vpath);
  return uta;
}
