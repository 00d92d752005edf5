// Rectangle algebra.  Union skips empty operands so that an empty rectangle's
// position never widens the result; intersection never tests for emptiness.
#include "vek_rect.h"

#include <algorithm>
#include <cmath>

#include "vek_misc_private.h"

namespace {

// The caller tests emptiness for its own rectangle type and passes the results by value, so they
// stay valid while dest is written over a source. When both operands are empty, dest becomes src2
// unchanged, not a zero rectangle.
template <typename Rect> void rect_union(Rect *dest, const Rect *src1, const Rect *src2, bool empty1, bool empty2) {
  if (empty1) {
    *dest = *src2;
  } else if (empty2) {
    *dest = *src1;
  } else {
    // std::min and std::max return their first argument when a comparison with NaN fails, so a NaN
    // in src1 persists while one in src2 is dropped.
    dest->x0 = std::min(src1->x0, src2->x0);
    dest->y0 = std::min(src1->y0, src2->y0);
    dest->x1 = std::max(src1->x1, src2->x1);
    dest->y1 = std::max(src1->y1, src2->y1);
  }
}

// Columns 0..4 and 6..9 give x0 = 6 and x1 = 4, which the empty tests recognise.
template <typename Rect> void rect_intersect(Rect *dest, const Rect *src1, const Rect *src2) {
  dest->x0 = std::max(src1->x0, src2->x0);
  dest->y0 = std::max(src1->y0, src2->y0);
  dest->x1 = std::min(src1->x1, src2->x1);
  dest->y1 = std::min(src1->y1, src2->y1);
}

} // namespace

void vek_irect_copy(VekIRect *dest, const VekIRect *src) { *dest = *src; }

void vek_irect_union(VekIRect *dest, const VekIRect *src1, const VekIRect *src2) {
  rect_union(dest, src1, src2, vek_irect_empty(src1), vek_irect_empty(src2));
}

void vek_irect_intersect(VekIRect *dest, const VekIRect *src1, const VekIRect *src2) {
  rect_intersect(dest, src1, src2);
}

int vek_irect_empty(const VekIRect *src) { return src->x1 <= src->x0 || src->y1 <= src->y0; }

void vek_drect_copy(VekDRect *dest, const VekDRect *src) { *dest = *src; }

void vek_drect_union(VekDRect *dest, const VekDRect *src1, const VekDRect *src2) {
  rect_union(dest, src1, src2, vek_drect_empty(src1), vek_drect_empty(src2));
}

void vek_drect_intersect(VekDRect *dest, const VekDRect *src1, const VekDRect *src2) {
  rect_intersect(dest, src1, src2);
}

// Ordered comparisons: a NaN coordinate does not make a rectangle empty.
int vek_drect_empty(const VekDRect *src) { return src->x0 >= src->x1 || src->y0 >= src->y1; }

// A quarter turn {0, 1, -1, 0, 0, 0} takes (1, 2, 3, 5) to (-5, 1, -2, 3). The result is ordered
// even when src is inverted, so an empty rectangle can become non-empty.
void vek_drect_affine_transform(VekDRect *dst, const VekDRect *src, const double matrix[6]) {
  const double xs[4] = {src->x0, src->x1, src->x0, src->x1};
  const double ys[4] = {src->y0, src->y0, src->y1, src->y1};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (int i = 0; i < 4; i++) {
    double x = matrix[0] * xs[i] + matrix[2] * ys[i] + matrix[4];
    double y = matrix[1] * xs[i] + matrix[3] * ys[i] + matrix[5];
    // The first corner seeds all four bounds; otherwise the initial zeros would stretch the box to
    // the origin.
    if (i == 0 || x < x0) x0 = x;
    if (i == 0 || x > x1) x1 = x;
    if (i == 0 || y < y0) y0 = y;
    if (i == 0 || y > y1) y1 = y;
  }
  dst->x0 = x0;
  dst->y0 = y0;
  dst->x1 = x1;
  dst->y1 = y1;
}

// For example, (0.2, -0.5, 3.1, 2) becomes (0, -1, 4, 2). A zero-width box at x = 1.5 becomes one
// pixel wide, 1..2.
void vek_drect_to_irect(VekIRect *dst, const VekDRect *src) {
  double x0 = src->x0, y0 = src->y0, x1 = src->x1, y1 = src->y1;
  dst->x0 = vek_floor_to_int(x0);
  dst->y0 = vek_floor_to_int(y0);
  dst->x1 = vek_ceil_to_int(x1);
  dst->y1 = vek_ceil_to_int(y1);
}
