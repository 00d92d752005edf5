// Polyline to SVP.  One pass over the path: each maximal chain of edges whose
// (y, x) order keeps rising or keeps falling becomes one segment, stored with
// its points in rising order (falling chains are reversed and get dir 0).
// Consecutive segments of a subpath share their turning point.  Then one sort
// by vek_svp_seg_compare.
#include "vek_svp_vpath.h"

#include <cstdlib>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_svp.h"

namespace {

constexpr int kInitialSegs = 16;
// Points of the first work array; it doubles on demand.
constexpr size_t kInitialPoints = 64;
// Up to this many segments are sorted without an allocation.
constexpr size_t kLocalSort = 16;

// The segment being built and the SVP it goes into.  Points collect in one
// work array reused for every segment; a finished segment gets an array of
// exactly its points, in rising order, so that a path of many short
// segments allocates no more than it keeps.
struct Builder {
  VekSvp *svp = vek_svp_new(kInitialSegs);
  int n_segs_max = kInitialSegs;
  VekPoint *work = nullptr;
  size_t work_max = 0;
  bool open = false; // a subpath has started
  size_t n_points = 0;
  double x_min = 0, x_max = 0;
  int dir = 0; // 0 none yet, +1 down, -1 up

  ~Builder() { std::free(work); }

  void start(double x, double y) {
    if (!work) {
      work_max = kInitialPoints;
      work = vek_new<VekPoint>(work_max);
    }
    open = true;
    work[0].x = x;
    work[0].y = y;
    n_points = 1;
    x_min = x_max = x;
    dir = 0;
  }

  void append(double x, double y) {
    if (n_points == work_max) {
      work_max *= 2;
      work = vek_renew(work, work_max);
    }
    work[n_points].x = x;
    work[n_points].y = y;
    n_points++;
    if (x < x_min) x_min = x;
    if (x > x_max) x_max = x;
  }

  // The collected points as a new segment (a falling chain reversed).
  void finish() {
    VekPoint *points = vek_new<VekPoint>(n_points);
    if (dir == -1)
      for (size_t i = 0; i < n_points; i++) points[i] = work[n_points - 1 - i];
    else
      std::memcpy(points, work, n_points * sizeof *points);
    VekDRect bbox = {x_min, points[0].y, x_max, points[n_points - 1].y};
    vek_svp_add_segment(&svp, &n_segs_max, nullptr, static_cast<int>(n_points), dir == 1 ? 1 : 0, points, &bbox);
    n_points = 0;
  }
};

// A segment in the sort: its first point, and where it lies in the SVP.
struct SortKey {
  double y, x;
  int seg;
};

// Whether segment a goes before segment b, as vek_svp_seg_compare(a, b) < 0
// decides it: by first point (y, then x), then for a shared first point the
// first piece that heads further left.  The same comparisons in the same
// order, so NaNs and collinear first pieces (each smaller than the other)
// come out as they do there.
inline bool goes_before(const SortKey &a, const SortKey &b, const VekSvpSeg *segs) {
  if (a.y > b.y) return false;
  if (b.y > a.y) return true;
  if (a.x > b.x) return false;
  if (b.x > a.x) return true;
  const VekPoint *ap = segs[a.seg].points, *bp = segs[b.seg].points;
  double v = (ap[1].x - ap[0].x) * (bp[1].y - bp[0].y) - (ap[1].y - ap[0].y) * (bp[1].x - bp[0].x);
  return !(v > 0);
}

// Sorts the segments exactly as vek_merge_sort with vek_svp_seg_compare
// does (the same bottom-up merges and so the same comparisons, which fixes
// the order even where the comparison is not a strict order), but merges
// small keys with the first points at hand instead of whole records, and
// moves each record once at the end.
void sort_segments(VekSvp *svp) {
  const size_t n = static_cast<size_t>(svp->n_segs);
  if (n < 2) return;
  VekSvpSeg *segs = svp->segs;
  // A small shape's segments sort on the stack.
  SortKey local_keys[2 * kLocalSort];
  VekSvpSeg local_segs[kLocalSort];
  const bool local = n <= kLocalSort;
  SortKey *keys = local ? local_keys : vek_new<SortKey>(2 * n);
  for (size_t i = 0; i < n; i++) keys[i] = {segs[i].points[0].y, segs[i].points[0].x, static_cast<int>(i)};
  SortKey *src = keys, *dst = keys + n;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = goes_before(src[j], src[i], segs) ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    SortKey *t = src;
    src = dst;
    dst = t;
  }
  VekSvpSeg *sorted = local ? local_segs : vek_new<VekSvpSeg>(n);
  for (size_t i = 0; i < n; i++) sorted[i] = segs[src[i].seg];
  std::memcpy(segs, sorted, n * sizeof *segs);
  if (!local) {
    std::free(sorted);
    std::free(keys);
  }
}

} // namespace

VekSvp *vek_svp_from_vpath(const VekVpath *vpath) {
  Builder b;
  double x_prev = 0, y_prev = 0;
  for (int i = 0; vpath[i].code != VEK_END; i++) {
    double x = vpath[i].x, y = vpath[i].y;
    if (vpath[i].code == VEK_MOVETO || vpath[i].code == VEK_MOVETO_OPEN) {
      if (b.open && b.n_points > 1) b.finish();
      b.start(x, y);
    } else if (b.open) {
      // A horizontal move to the right counts as downwards; a move to the
      // left and a repeated point count as upwards.
      int dir = (y > y_prev || (y == y_prev && x > x_prev)) ? 1 : -1;
      if (b.dir != 0 && b.dir != dir) {
        b.finish();
        b.start(x_prev, y_prev);
      }
      b.append(x, y);
      b.dir = dir;
    } else {
      continue; // line elements before the first moveto add nothing
    }
    x_prev = x;
    y_prev = y;
  }
  if (b.open && b.n_points > 1) b.finish();
  // vek_svp_seg_compare never returns 0, so segments that start at one point
  // with collinear first pieces each compare below the other: a sort that
  // tolerates such a comparison is needed, and the order it gives them is
  // the merge sort's.
  sort_segments(b.svp);
  return b.svp;
}
