// Bounding rectangles of SVPs, read from the segments' stored bboxes (which
// enclose their points, so the union encloses the whole shape).
#include "vek_rect_svp.h"

#include <algorithm>

#include "vek_rect.h"

void vek_drect_svp(VekDRect *bbox, const VekSvp *svp) {
  if (svp->n_segs == 0) {
    *bbox = VekDRect{0, 0, 0, 0};
    return;
  }
  vek_drect_copy(bbox, &svp->segs[0].bbox);
  for (int i = 1; i < svp->n_segs; i++) {
    const VekDRect &b = svp->segs[i].bbox;
    bbox->x0 = std::min(bbox->x0, b.x0);
    bbox->y0 = std::min(bbox->y0, b.y0);
    bbox->x1 = std::max(bbox->x1, b.x1);
    bbox->y1 = std::max(bbox->y1, b.y1);
  }
}

void vek_drect_svp_union(VekDRect *bbox, const VekSvp *svp) {
  VekDRect local;
  vek_drect_svp(&local, svp);
  vek_drect_union(bbox, bbox, &local);
}
