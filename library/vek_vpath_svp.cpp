// Outline extraction: the segments of an SVP chained back into contours.
//
// Records and their invariants:
//  - EndPoint: one per end of every segment with points, (seg_num, x, y) of
//    its first or last stored point, and whether the segment starts there in
//    source direction (its first stored point when dir != 0, its last when
//    dir == 0).  The 2 * n array is sorted once, by (y, then x) with a
//    tolerance of kPointTolerance, and never changes.
//  - visited[seg_num] is 1 once the segment has been emitted; each segment is
//    emitted exactly once.
//
// Algorithm:
//   sort the end points;
//   repeat until every segment is visited:
//     if a contour is open, take the first end point in sorted order that is
//       unvisited, equal (within tolerance) to the current point and the
//       start of its segment in source direction;
//     otherwise (or if there is none) start a contour at the first unvisited
//       end point in sorted order, the topmost then leftmost free end;
//     emit its segment whole in source direction (stored order for dir != 0,
//       reversed for dir == 0), from its first point in that direction; its
//       last point becomes current.
//
// A contour goes on only through a segment that leaves the current point:
// where contours touch at a vertex, a segment that runs into the vertex may
// sort before the one leaving it, and continuing through it would skip its
// whole length (it would be "emitted" from a point far away, joined to the
// contour by one stray LINETO).  On simple contours every vertex has one
// segment arriving (just emitted) and one leaving, so the choice is the one
// the plain first-equal rule makes.
//
// The choice "first in sorted order" fixes the output exactly.  Scanning the
// sorted array from the start for every step costs O(n^2); the indexed search
// below returns the very same end point from a hashed grid in expected O(1)
// per step (after the O(n log n) sort) and is used where its grid arithmetic
// is exact enough (see kIndexRange).  Both are kept: the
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
  bool starts; // the segment's first point in source direction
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

// The end points are sorted with vek_merge_sort: the tolerance comparison is
// not a total order (a chain of points each within 1e-6 of the next is
// "equal" link by link but not end to end), for which qsort is undefined; the
// merge sort stays inside its buffers whatever the comparison answers, and
// equal records keep their input order on every platform.
void sort_end_points(EndPoint *recs, int n) { vek_merge_sort(recs, static_cast<size_t>(n), vek_vpath_svp_compare); }

// Whether record r continues a contour at (x, y): its segment is unvisited
// and starts there.
bool continues_at(const EndPoint &r, const int *visited, double x, double y) {
  return r.starts && !visited[r.seg_num] && vek_vpath_svp_point_compare(x, y, r.x, r.y) == 0;
}

// Reference search: the first record continuing at (x, y), scanning the
// sorted records from the start; -1 if there is none.
int scan_equal(const EndPoint *recs, int n_recs, const int *visited, double x, double y) {
  for (int j = 0; j < n_recs; j++)
    if (continues_at(recs[j], visited, x, y)) return j;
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
//
// Cells are found through an open-addressing hash table.  A cell lists its
// end points in ascending sorted position, so its first unvisited equal entry
// is its best; `head` skips the prefix whose segments are visited, which only
// grows, so a vertex where many segments meet costs no rescans.
constexpr double kCell = 1e-5;
constexpr double kIndexRange = 1e9;

int64_t cell_of(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }

bool indexable(const EndPoint *recs, int n_recs) {
  for (int j = 0; j < n_recs; j++)
    if (!(std::fabs(recs[j].x) <= kIndexRange && std::fabs(recs[j].y) <= kIndexRange)) return false;
  return true;
}

struct Cell {
  int64_t cx, cy;
  int start, end; // its end points: grid.pos[start .. end - 1]
  int head;       // pos[start .. head - 1] all belong to visited segments
};

struct Grid {
  Cell *cells = nullptr;
  int n_cells = 0;
  int *slots = nullptr; // hash table: cell index + 1, or 0 when free
  uint64_t mask = 0;
  int *pos = nullptr; // sorted positions, grouped by cell
};

uint64_t cell_hash(int64_t cx, int64_t cy) {
  uint64_t h = static_cast<uint64_t>(cx) * 0x9e3779b97f4a7c15u ^ static_cast<uint64_t>(cy) * 0xc2b2ae3d27d4eb4fu;
  return h ^ (h >> 29);
}

// The slot of cell (cx, cy): the one holding it, or the free one where it
// would go.  Bound: the table is at most half full, so the probe meets a free
// slot within its n_slots entries.
int *cell_slot(const Grid &g, int64_t cx, int64_t cy) {
  for (uint64_t i = cell_hash(cx, cy) & g.mask;; i = (i + 1) & g.mask) {
    int *slot = &g.slots[i];
    if (!*slot) return slot;
    const Cell &c = g.cells[*slot - 1];
    if (c.cx == cx && c.cy == cy) return slot;
  }
}

Grid grid_build(const EndPoint *recs, int n_recs) {
  Grid g;
  uint64_t n_slots = 2;
  while (n_slots < 2 * static_cast<uint64_t>(n_recs)) n_slots *= 2; // load at most 1/2
  g.mask = n_slots - 1;
  g.slots = vek_new<int>(n_slots);
  std::memset(g.slots, 0, n_slots * sizeof(int));
  g.cells = vek_new<Cell>(static_cast<size_t>(n_recs > 0 ? n_recs : 1));
  g.pos = vek_new<int>(static_cast<size_t>(n_recs > 0 ? n_recs : 1));
  int *cell_num = vek_new<int>(static_cast<size_t>(n_recs > 0 ? n_recs : 1));
  // Count the end points of every cell, then place them in ascending order.
  for (int j = 0; j < n_recs; j++) {
    int64_t cx = cell_of(recs[j].x), cy = cell_of(recs[j].y);
    int *slot = cell_slot(g, cx, cy);
    if (!*slot) {
      g.cells[g.n_cells] = {cx, cy, 0, 0, 0};
      *slot = ++g.n_cells;
    }
    cell_num[j] = *slot - 1;
    g.cells[*slot - 1].end++;
  }
  for (int c = 0, start = 0; c < g.n_cells; c++) {
    int count = g.cells[c].end;
    g.cells[c].start = g.cells[c].head = g.cells[c].end = start;
    start += count;
  }
  for (int j = 0; j < n_recs; j++) g.pos[g.cells[cell_num[j]].end++] = j;
  std::free(cell_num);
  return g;
}

void grid_free(Grid &g) {
  std::free(g.cells);
  std::free(g.slots);
  std::free(g.pos);
}

// Same answer as scan_equal, from the 3 x 3 cells around (x, y).
int grid_find_equal(Grid &g, const EndPoint *recs, const int *visited, double x, double y) {
  if (!(std::fabs(x) <= kIndexRange && std::fabs(y) <= kIndexRange)) return -1; // no end point can match
  int64_t cx = cell_of(x), cy = cell_of(y);
  int best = -1;
  for (int64_t ix = cx - 1; ix <= cx + 1; ix++)
    for (int64_t iy = cy - 1; iy <= cy + 1; iy++) {
      int slot = *cell_slot(g, ix, iy);
      if (!slot) continue;
      Cell &c = g.cells[slot - 1];
      while (c.head < c.end && visited[recs[g.pos[c.head]].seg_num]) c.head++;
      for (int k = c.head; k < c.end; k++) {
        int j = g.pos[k];
        if (best >= 0 && j >= best) break;
        if (continues_at(recs[j], visited, x, y)) {
          best = j;
          break;
        }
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
    recs[n_recs++] = {i, seg.points[0].x, seg.points[0].y, seg.dir != 0};
    recs[n_recs++] = {i, seg.points[seg.n_points - 1].x, seg.points[seg.n_points - 1].y, seg.dir == 0};
  }
  sort_end_points(recs, n_recs);

  bool indexed = allow_index && indexable(recs, n_recs);
  Grid grid = indexed ? grid_build(recs, n_recs) : Grid();

  int n_out = 0, n_out_max = kInitialPath;
  VekVpath *out = vek_new<VekVpath>(kInitialPath);
  int first_free = 0; // no record before it has an unvisited segment
  double x = 0, y = 0;
  bool starting = true;
  // Bound: every pass marks one more segment visited or ends the loop, so at
  // most n_segs + 1 passes.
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
      // The current point is the last point written: a lone point opening a
      // contour is one (a segment continuing from an older point would
      // otherwise be joined to it by a stray LINETO), a lone point that
      // continues one writes nothing and leaves it.
      x = p.x;
      y = p.y;
    }
    visited[seg_num] = 1;
    starting = false;
  }
  vek_vpath_add_point(&out, &n_out, &n_out_max, VEK_END, 0, 0);

  grid_free(grid);
  std::free(visited);
  std::free(recs);
  return out;
}

} // namespace

VekVpath *vek_vpath_from_svp(const VekSvp *svp) { return from_svp(svp, true); }

VekVpath *vek_vpath_from_svp_scan(const VekSvp *svp) { return from_svp(svp, false); }
