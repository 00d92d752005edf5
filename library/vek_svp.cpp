// General operations on sorted vector paths.
#include "vek_svp.h"

#include <cstdlib>

#include "vek_misc_private.h"

int vek_svp_add_segment(VekSvp **svp_ref, int *seg_capacity_ref, int **point_capacities_ref, int n_points, int dir,
                        VekPoint *points, VekDRect *bbox) {
  VekSvp *svp = *svp_ref;
  int i = svp->n_segs++;
  if (i == *seg_capacity_ref) {
    // A zero capacity starts at 1, as an empty start does elsewhere; doubling
    // it would leave the block without room for the next segment.
    *seg_capacity_ref = i ? i * 2 : 1;
    svp = vek_svp_resize(svp, *seg_capacity_ref);
    *svp_ref = svp;
    if (point_capacities_ref)
      *point_capacities_ref = vek_renew(*point_capacities_ref, static_cast<size_t>(*seg_capacity_ref));
  }
  VekSvpSeg *seg = &svp->segs[i];
  seg->n_points = n_points;
  seg->dir = dir;
  seg->points = points;
  if (bbox) {
    seg->bbox = *bbox;
  } else if (points) {
    double x_min = points[0].x, x_max = points[0].x;
    for (int j = 1; j < n_points; j++) {
      if (points[j].x < x_min) x_min = points[j].x;
      if (points[j].x > x_max) x_max = points[j].x;
    }
    seg->bbox.x0 = x_min;
    seg->bbox.y0 = points[0].y;
    seg->bbox.x1 = x_max;
    seg->bbox.y1 = points[n_points - 1].y;
  }
  return i;
}

void vek_svp_free(VekSvp *svp) {
  if (!svp) return;
  for (int i = 0; i < svp->n_segs; i++) std::free(svp->segs[i].points);
  std::free(svp);
}

int vek_svp_seg_compare(const void *s1, const void *s2) {
  const VekSvpSeg *a = static_cast<const VekSvpSeg *>(s1);
  const VekSvpSeg *b = static_cast<const VekSvpSeg *>(s2);
  const VekPoint *ap = a->points, *bp = b->points;
  if (ap[0].y > bp[0].y) return 1;
  if (bp[0].y > ap[0].y) return -1;
  if (ap[0].x > bp[0].x) return 1;
  if (bp[0].x > ap[0].x) return -1;
  // Same start: the first piece that heads further left comes first.
  double v = (ap[1].x - ap[0].x) * (bp[1].y - bp[0].y) - (ap[1].y - ap[0].y) * (bp[1].x - bp[0].x);
  return v > 0 ? 1 : -1;
}
