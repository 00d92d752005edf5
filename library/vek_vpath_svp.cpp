// Outline extraction: the segments of an SVP chained back into contours.
//
// Records and their invariants:
//  - EndPoint: one per end of every segment with points, (seg_num, x, y) of
//    its first or last stored point.  The 2 * n array is sorted once, by
//    (y, then x) with a tolerance of kPointTolerance, and never changes.
//  - visited[seg_num] is 1 once the segment has been emitted; each segment is
//    emitted exactly once.
//
// Algorithm:
//   sort the end points;
//   repeat until every segment is visited:
//     if a contour is open, take the first end point in sorted order that is
//       unvisited and equal (within tolerance) to the current point;
//     otherwise (or if there is none) start a contour at the first unvisited
//       end point in sorted order, the topmost then leftmost free end;
//     emit its segment in source direction (stored order for dir != 0,
//       reversed for dir == 0), from the segment's first point in that
//       direction, whichever end was chosen; its last point becomes current.
//
// The choice "first in sorted order" fixes the output exactly.  Scanning the
// sorted array from the start for every step costs O(n^2); the indexed search
// below returns the very same end point in about O(log n) and is used where
// its grid arithmetic is exact enough (see kIndexRange).  Both are kept: the
// scan is the reference the tests and benchmarks compare the index with.
#include "vek_vpath_svp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_vpath.h"
#include "vek_vpath_svp_private.h"

namespace {

// Two end points closer than this in both coordinates are the same point.
constexpr double kPointTolerance = 1e-6;
// Initial capacity of the output path.
constexpr int kInitialPath = 16;

struct EndPoint {
  int seg_num;
  double x, y;
};

} // namespace

// 1 if (x1, y1) comes after (x2, y2), -1 if before, 0 if they are the same
// point within the tolerance: by y first, then by x.
static int vek_vpath_svp_point_compare(double x1, double y1, double x2, double y2) {
  if (y1 - kPointTolerance > y2) return 1;
  if (y2 > y1 + kPointTolerance) return -1;
  if (x1 - kPointTolerance > x2) return 1;
  if (x2 > x1 + kPointTolerance) return -1;
  return 0;
}

// qsort-shaped comparison of two EndPoint records.
static int vek_vpath_svp_compare(const void *s1, const void *s2) {
  const EndPoint *e1 = static_cast<const EndPoint *>(s1);
  const EndPoint *e2 = static_cast<const EndPoint *>(s2);
  return vek_vpath_svp_point_compare(e1->x, e1->y, e2->x, e2->y);
}

namespace {

// Stable bottom-up merge sort.  The tolerance comparison is not a total order
// (a chain of points each within 1e-6 of the next is "equal" link by link but
// not end to end), and qsort is only defined for a total order; a merge sort
// reads and writes inside its two buffers whatever the comparison answers, and
// its result is the same on every platform.  Equal records keep their input
// order.
void sort_end_points(EndPoint *recs, int n) {
  if (n < 2) return;
  EndPoint *tmp = vek_new<EndPoint>(static_cast<size_t>(n));
  EndPoint *src = recs, *dst = tmp;
  for (int width = 1; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      int mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      int i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = vek_vpath_svp_compare(&src[j], &src[i]) < 0 ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    std::swap(src, dst);
  }
  if (src != recs) std::memcpy(recs, src, static_cast<size_t>(n) * sizeof(EndPoint));
  std::free(tmp);
}

// Reference search: the first unvisited end point equal to (x, y), scanning
// the sorted records from the start; -1 if there is none.
int scan_equal(const EndPoint *recs, int n_recs, const int *visited, double x, double y) {
  for (int j = 0; j < n_recs; j++)
    if (!visited[recs[j].seg_num] && vek_vpath_svp_point_compare(x, y, recs[j].x, recs[j].y) == 0) return j;
  return -1;
}

// Indexed search.  Every end point goes into the square grid cell
// (floor(x / kCell), floor(y / kCell)).  Two points that compare equal differ
// by at most kPointTolerance (plus rounding) in each coordinate, far less than
// kCell, so their cells differ by at most one in each direction: the 3 x 3
// cells around the query point hold every candidate, and each candidate is
// confirmed with the exact comparison.  Among the confirmed unvisited ones the
// smallest sorted position wins, as in the scan.
//
// The cell numbers are exact integers only while |v / kCell| stays well below
// 2^53; kIndexRange keeps the quotient below 1e14, where the rounding of
// v / kCell and of v +- kPointTolerance moves a cell border by less than 0.01
// cell.  Outside that range, or with a non-finite end point (a NaN compares
// equal to everything), the scan is used instead.
constexpr double kCell = 1e-5;
constexpr double kIndexRange = 1e9;

struct GridEntry {
  int64_t cx, cy;
  int pos; // sorted position of the end point
};

bool grid_less(const GridEntry &a, const GridEntry &b) {
  if (a.cx != b.cx) return a.cx < b.cx;
  if (a.cy != b.cy) return a.cy < b.cy;
  return a.pos < b.pos;
}

int64_t cell_of(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }

bool indexable(const EndPoint *recs, int n_recs) {
  for (int j = 0; j < n_recs; j++)
    if (!(std::fabs(recs[j].x) <= kIndexRange && std::fabs(recs[j].y) <= kIndexRange)) return false;
  return true;
}

// The grid: entries sorted by (cx, cy, pos).
struct Grid {
  GridEntry *entries = nullptr;
  int n = 0;
};

Grid grid_build(const EndPoint *recs, int n_recs) {
  Grid g = {vek_new<GridEntry>(static_cast<size_t>(n_recs)), n_recs};
  for (int j = 0; j < n_recs; j++) g.entries[j] = {cell_of(recs[j].x), cell_of(recs[j].y), j};
  std::sort(g.entries, g.entries + n_recs, grid_less);
  return g;
}

// Same answer as scan_equal, from the 3 x 3 cells around (x, y).
int grid_find_equal(const Grid &g, const EndPoint *recs, const int *visited, double x, double y) {
  if (!(std::fabs(x) <= kIndexRange && std::fabs(y) <= kIndexRange)) return -1; // no end point can match
  int64_t cx = cell_of(x), cy = cell_of(y);
  int best = -1;
  for (int64_t ix = cx - 1; ix <= cx + 1; ix++) {
    // Cells (ix, cy - 1) .. (ix, cy + 1) are one run of the sorted entries.
    GridEntry key = {ix, cy - 1, -1};
    const GridEntry *end = g.entries + g.n;
    for (const GridEntry *e = std::lower_bound(static_cast<const GridEntry *>(g.entries), end, key, grid_less);
         e != end && e->cx == ix && e->cy <= cy + 1; e++) {
      if (best >= 0 && e->pos >= best) continue;
      const EndPoint &r = recs[e->pos];
      if (!visited[r.seg_num] && vek_vpath_svp_point_compare(x, y, r.x, r.y) == 0) best = e->pos;
    }
  }
  return best;
}

VekVpath *from_svp(const VekSvp *svp, bool allow_index) {
  int n_segs = svp->n_segs > 0 ? svp->n_segs : 0;
  EndPoint *recs = vek_new<EndPoint>(2 * static_cast<size_t>(n_segs));
  int *visited = vek_new<int>(static_cast<size_t>(n_segs));
  int n_recs = 0;
  for (int i = 0; i < n_segs; i++) {
    const VekSvpSeg &seg = svp->segs[i];
    // A segment without points has no end to chain and nothing to emit.
    visited[i] = seg.n_points < 1 || !seg.points;
    if (visited[i]) continue;
    recs[n_recs++] = {i, seg.points[0].x, seg.points[0].y};
    recs[n_recs++] = {i, seg.points[seg.n_points - 1].x, seg.points[seg.n_points - 1].y};
  }
  sort_end_points(recs, n_recs);

  bool indexed = allow_index && indexable(recs, n_recs);
  Grid grid = indexed ? grid_build(recs, n_recs) : Grid{};

  int n_out = 0, n_out_max = kInitialPath;
  VekVpath *out = vek_new<VekVpath>(kInitialPath);
  int first_free = 0; // no record before it has an unvisited segment
  double x = 0, y = 0;
  bool starting = true;
  for (;;) {
    int j = -1;
    if (!starting) {
      j = indexed ? grid_find_equal(grid, recs, visited, x, y) : scan_equal(recs, n_recs, visited, x, y);
      if (j < 0) starting = true;
    }
    if (starting) {
      while (first_free < n_recs && visited[recs[first_free].seg_num]) first_free++;
      if (first_free == n_recs) break;
      j = first_free;
    }
    int seg_num = recs[j].seg_num;
    const VekSvpSeg &seg = svp->segs[seg_num];
    int n = seg.n_points;
    for (int k = 0; k < n; k++) {
      const VekPoint &p = seg.points[seg.dir ? k : n - 1 - k];
      if (k == 0 && !starting) continue; // the current point already
      vek_vpath_add_point(&out, &n_out, &n_out_max, k == 0 ? VEK_MOVETO : VEK_LINETO, p.x, p.y);
      if (k == n - 1 && n > 1) {
        x = p.x;
        y = p.y;
      }
    }
    visited[seg_num] = 1;
    starting = false;
  }
  vek_vpath_add_point(&out, &n_out, &n_out_max, VEK_END, 0, 0);

  std::free(grid.entries);
  std::free(visited);
  std::free(recs);
  return out;
}

} // namespace

VekVpath *vek_vpath_from_svp(const VekSvp *svp) { return from_svp(svp, true); }

VekVpath *vek_vpath_from_svp_scan(const VekSvp *svp) { return from_svp(svp, false); }
