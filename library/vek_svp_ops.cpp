// Boolean operations.  Both inputs cover their area with winding number 1,
// so in the merge of their segments a point has winding number 0, 1 or 2 by
// the number of shapes that contain it; the intersector resolves the merge
// and a rewinding writer keeps the boundary of the region the rule selects:
//
//   union         w > 0    (VEK_WIND_RULE_POSITIVE)
//   intersection  w > 1    (VEK_WIND_RULE_INTERSECT)
//   exclusive-or  w odd    (VEK_WIND_RULE_ODDEVEN)
//   minus         w > 0 with the second shape reversed: it counts -1, so
//                 points in both have 0 and points in the second only -1.
#include "vek_svp_ops.h"

#include <cstdlib>

#include "vek_misc_private.h"
#include "vek_svp.h"
#include "vek_svp_intersect.h"

namespace {

// Whether seg has a piece.  The segment order compares the first two points
// of both segments, so a segment without a second point (which bounds
// nothing) must not reach it.
bool has_piece(const VekSvpSeg &seg) { return seg.n_points >= 2 && seg.points != nullptr; }

// The index of the first segment of svp from i on that has a piece.
int next_with_piece(const VekSvp *svp, int i) {
  while (i < svp->n_segs && !has_piece(svp->segs[i])) i++;
  return i;
}

// A new SVP block holding copies of the segment records of both inputs, in
// the order of vek_svp_seg_compare when both inputs are in it (ties go to
// svp1); segments without a piece are left out.  The copies share their
// point arrays with the inputs: the block is released with plain free(),
// never with vek_svp_free.
VekSvp *vek_svp_merge(const VekSvp *svp1, const VekSvp *svp2) {
  const int n1 = svp1->n_segs, n2 = svp2->n_segs;
  VekSvp *merged = vek_svp_new(n1 + n2);
  int i1 = next_with_piece(svp1, 0), i2 = next_with_piece(svp2, 0), n = 0;
  while (i1 < n1 || i2 < n2) {
    if (i1 < n1 && (i2 == n2 || vek_svp_seg_compare(&svp1->segs[i1], &svp2->segs[i2]) <= 0)) {
      merged->segs[n++] = svp1->segs[i1];
      i1 = next_with_piece(svp1, i1 + 1);
    } else {
      merged->segs[n++] = svp2->segs[i2];
      i2 = next_with_piece(svp2, i2 + 1);
    }
  }
  merged->n_segs = n;
  return merged;
}

VekSvp *merge_and_rewind(const VekSvp *svp1, const VekSvp *svp2, VekWindRule rule) {
  VekSvp *merged = vek_svp_merge(svp1, svp2);
  VekSvpWriter *writer = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(merged, writer);
  VekSvp *result = vek_svp_writer_rewind_reap(writer);
  std::free(merged);
  return result;
}

// Replaces every dir of svp by its logical negation (0 -> 1, other -> 0).
void negate_dirs(VekSvp *svp) {
  for (int i = 0; i < svp->n_segs; i++) svp->segs[i].dir = !svp->segs[i].dir;
}

} // namespace

VekSvp *vek_svp_union(const VekSvp *svp1, const VekSvp *svp2) {
  return merge_and_rewind(svp1, svp2, VEK_WIND_RULE_POSITIVE);
}

VekSvp *vek_svp_intersect(const VekSvp *svp1, const VekSvp *svp2) {
  return merge_and_rewind(svp1, svp2, VEK_WIND_RULE_INTERSECT);
}

VekSvp *vek_svp_diff(const VekSvp *svp1, const VekSvp *svp2) {
  return merge_and_rewind(svp1, svp2, VEK_WIND_RULE_ODDEVEN);
}

VekSvp *vek_svp_minus(const VekSvp *svp1, VekSvp *svp2) {
  negate_dirs(svp2);
  VekSvp *result = merge_and_rewind(svp1, svp2, VEK_WIND_RULE_POSITIVE);
  negate_dirs(svp2);
  return result;
}
