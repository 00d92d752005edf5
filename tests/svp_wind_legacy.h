// The legacy uncrossing and rewinding as they were while both sweeps scanned
// their whole active list at every step (the next y, the segments moving to
// it, the segments leaving, the place of an entering segment).  Kept verbatim
// as the oracle that the library's functions must match bit for bit:
// segments, points, dirs, bounding boxes and the diagnostics written.
#ifndef VEK_TEST_SVP_WIND_LEGACY_H
#define VEK_TEST_SVP_WIND_LEGACY_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libvek.h"
#include "vek_misc_private.h"

namespace vek_test::legacy_wind {

namespace {

// A line value within this of 0 counts as "on the line".  Line values are not
// normalised (they scale with the piece's length), so this is an absolute
// tolerance on value units; it is the legacy code's and is kept for results
// that match it.
constexpr double kOnLineEpsilon = 1e-6;

// Starting capacities: output SVPs (segments), output segments of the
// uncrossing (points), and the crossing-point list of an active segment,
// which holds the current point plus usually at most one crossing.
constexpr int kInitialSegs = 16;
constexpr int kInitialOutPoints = 16;
constexpr int kInitialIps = 2;

// ---- Shared geometry ---------------------------------------------------------

// The line through A and B, unnormalised: a = A.y - B.y, b = B.x - A.x,
// c = -(A.x·a + A.y·b).  Its value a·P.x + b·P.y + c is 0 on the line; for
// A above B (a < 0) it is positive left of the line and negative right of it.
struct Line {
  double a, b, c;
};

Line line_through(VekPoint A, VekPoint B) {
  Line l;
  l.a = A.y - B.y;
  l.b = B.x - A.x;
  l.c = -(A.x * l.a + A.y * l.b);
  return l;
}

double line_value(const Line &l, VekPoint p) { return l.a * p.x + l.b * p.y + l.c; }

bool same_point(VekPoint p, VekPoint q) { return p.x == q.x && p.y == q.y; }

// 0 for values that count as "on the line", else v.
double trap_epsilon(double v) { return (v > -kOnLineEpsilon && v < kOnLineEpsilon) ? 0 : v; }

// 1 and the crossing point in *p when piece z0 z1 crosses piece z2 z3.
// Pieces sharing an end point never cross.  A value of exactly 0 counts as
// not positive: a piece ending exactly on the other's line is taken to lie on
// its negative side.  A crossing point that cannot be represented (nearly
// parallel pieces whose determinant vanishes or overflows) is no crossing:
// the sweep could never reach it.
int intersect_lines(VekPoint z0, VekPoint z1, VekPoint z2, VekPoint z3, VekPoint *p) {
  if (same_point(z0, z2) || same_point(z0, z3) || same_point(z1, z2) || same_point(z1, z3)) return 0;

  Line l01 = line_through(z0, z1);
  double d2 = line_value(l01, z2);
  double d3 = line_value(l01, z3);
  if ((d2 > 0) == (d3 > 0)) return 0;

  Line l23 = line_through(z2, z3);
  double d0 = line_value(l23, z0);
  double d1 = line_value(l23, z1);
  if ((d0 > 0) == (d1 > 0)) return 0;

  // Cramer's rule on a01·x + b01·y = -c01, a23·x + b23·y = -c23.
  double det = 1 / (l01.a * l23.b - l23.a * l01.b);
  VekPoint ip;
  ip.x = det * (l23.c * l01.b - l01.c * l23.b);
  ip.y = det * (l01.c * l23.a - l23.c * l01.a);
  if (!std::isfinite(ip.x) || !std::isfinite(ip.y)) return 0;
  // The crossing lies within the y range of both pieces.  Where they meet at
  // or next to an end of one of them, rounding can put the computed point
  // just below that end (where the sweep has moved on to the segment's next
  // piece) or just above both upper ends; the output would then run upwards.
  // The crossing is then taken at that lower end itself, or on the y of the
  // lower of the upper ends.
  VekPoint low01 = z0.y > z1.y ? z0 : z1, low23 = z2.y > z3.y ? z2 : z3;
  double top = std::max(std::min(z0.y, z1.y), std::min(z2.y, z3.y));
  if (ip.y > std::min(low01.y, low23.y))
    ip = low01.y <= low23.y ? low01 : low23;
  else if (ip.y < top)
    ip.y = top;
  *p = ip;
  return 1;
}

// Order of piece p0 p1 against piece p2 p3: -1 when p0 p1 lies left of it,
// 1 when right (meaningful for a non-horizontal p2 p3), 0 when the two lie on
// one line and overlap in x so that neither side can be told.
int x_order_2(VekPoint p0, VekPoint p1, VekPoint p2, VekPoint p3) {
  Line l = line_through(p2, p3);
  if (l.a > 0) { // make the value positive on the left for either direction
    l.a = -l.a;
    l.b = -l.b;
    l.c = -l.c;
  }
  double d0 = line_value(l, p0);
  if (d0 > kOnLineEpsilon) return -1;
  if (d0 < -kOnLineEpsilon) return 1;
  double d1 = line_value(l, p1);
  if (d1 > kOnLineEpsilon) return -1;
  if (d1 < -kOnLineEpsilon) return 1;

  // p0 and p1 both lie on the line through p2 p3: let the x ranges decide.
  if (p0.x == p1.x && p1.x == p2.x && p2.x == p3.x) {
    vek_dprint("x_order_2: colinear and horizontally aligned!\n");
    return 0;
  }
  if (p2.x >= p0.x && p2.x >= p1.x && p3.x >= p0.x && p3.x >= p1.x) return -1;
  if (p2.x <= p0.x && p2.x <= p1.x && p3.x <= p0.x && p3.x <= p1.x) return 1;
  std::fputs("x_order_2: colinear!\n", stderr);
  return 0;
}

// Consistency check of two pieces leaving one point: writes a message when
// one lies on the other's line (all values through trap_epsilon), else
// nothing.  The sign convention of the lines does not matter here.
void x_order(VekPoint z0, VekPoint z1, VekPoint z2, VekPoint z3) {
  bool horizontal01 = z0.y == z1.y;
  bool horizontal23 = z2.y == z3.y;
  if (horizontal01 && horizontal23) return;
  if (horizontal01) {
    Line l23 = line_through(z2, z3);
    double d0 = trap_epsilon(line_value(l23, z0));
    double d1 = trap_epsilon(line_value(l23, z1));
    if (d0 == 0 && d1 == 0) std::puts("case 1 degenerate");
    return;
  }
  if (horizontal23) {
    Line l01 = line_through(z0, z1);
    double d2 = trap_epsilon(line_value(l01, z2));
    double d3 = trap_epsilon(line_value(l01, z3));
    if (d2 == 0 && d3 == 0) std::puts("case 2 degenerate");
    return;
  }
  Line l01 = line_through(z0, z1);
  double d2 = trap_epsilon(line_value(l01, z2));
  double d3 = trap_epsilon(line_value(l01, z3));
  if (d2 == 0 && d3 == 0) {
    std::fputs("colinear!\n", stderr);
  } else if (d2 == 0 || d3 == 0 || (d2 > 0) == (d3 > 0)) {
    return; // z2 z3 touches or stays on one side of z0 z1's line
  }
  Line l23 = line_through(z2, z3);
  double d0 = trap_epsilon(line_value(l23, z0));
  double d1 = trap_epsilon(line_value(l23, z1));
  if (d0 == 0 && d1 == 0) std::fputs("colinear!\n", stderr);
}

// See the module comment: the facts the sweeps rely on.
bool usable_segment(const VekSvpSeg &seg) {
  if (seg.n_points < 2 || !seg.points) return false;
  for (int i = 0; i < seg.n_points; i++) {
    const VekPoint &p = seg.points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    if (i > 0 && p.y < seg.points[i - 1].y) return false;
  }
  return true;
}

// Index of the first usable input segment from k on, or n_segs.
int next_usable(const VekSvp *vp, int k) {
  while (k < vp->n_segs && !usable_segment(vp->segs[k])) k++;
  return k;
}

// Where an entering segment n goes in an active list: before the first
// active segment whose current input piece its first piece lies left of.
int entering_position(const VekSvp *vp, const int *active_segs, int n_active, const int *cursor, int n) {
  const VekPoint *np = vp->segs[n].points;
  for (int pos = 0; pos < n_active; pos++) {
    int a = active_segs[pos];
    const VekPoint *ap = vp->segs[a].points + cursor[a];
    if (x_order_2(np[0], np[1], ap[0], ap[1]) == -1) return pos;
  }
  return n_active;
}

// Inserts value at position pos of an array holding n ints (room for n + 1).
void insert_at(int *array, int n, int pos, int value) {
  std::memmove(array + pos + 1, array + pos, static_cast<size_t>(n - pos) * sizeof(int));
  array[pos] = value;
}

// ---- Uncrossing ----------------------------------------------------------------

// Work state of one vek_svp_uncross call.  Arrays of one entry per input
// segment, indexed by segment number, except active_segs (by position).
//   - finished(A): cursor[A] is A's last point index; then n_ips[A] is 1 (a
//     segment reaches its last input point only after all crossing points on
//     its last piece), so A has no next point.  A finished segment leaves at
//     the start of the next sweep step.
//   - out->segs[seg_map[A]] is the output segment A currently extends; its
//     last point is ips[A][0].  n_points_max[k] is the point capacity of
//     output segment k.
struct Uncross {
  const VekSvp *vp;
  int *active_segs;
  int n_active;
  int *cursor;
  int *seg_map;
  int *n_ips;
  int *n_ips_max;
  VekPoint **ips;
  VekSvp *out;
  int n_segs_max;
  int *n_points_max;
  long long crossings_left; // crossing points that may still be recorded
};

// Bounds of the uncrossing sweep.  Every pass of its loop moves at least one
// active segment to its next point (the one that set the sweep line) or
// enters a segment, so it makes at most (input points + crossing points
// recorded) passes.  Two straight pieces cross at most once, and the pieces
// of the sweep are parts of the input's P pieces, so P^2 crossing points
// cover every real crossing; more could only be the same crossings found
// again through rounding.  Past that budget none are recorded (the output
// may then cross itself), and the sweep ends whatever its comparisons say.
long long crossing_budget(const VekSvp *vp) {
  long long pieces = 0;
  for (int i = 0; i < vp->n_segs; i++) pieces += vp->segs[i].n_points > 1 ? vp->segs[i].n_points - 1 : 0;
  return pieces > (1LL << 31) ? 1LL << 62 : pieces * pieces;
}

bool finished(const Uncross &w, int seg) { return w.cursor[seg] == w.vp->segs[seg].n_points - 1; }

bool has_next_point(const Uncross &w, int seg) { return w.n_ips[seg] > 1 || !finished(w, seg); }

// Precondition: has_next_point(w, seg).
VekPoint next_point(const Uncross &w, int seg) {
  if (w.n_ips[seg] > 1) return w.ips[seg][1];
  return w.vp->segs[seg].points[w.cursor[seg] + 1];
}

// Records a crossing point on segment seg_i's current piece: after entry 0,
// by y, after the entries of equal y.
void insert_ip(Uncross &w, int seg_i, VekPoint ip) {
  int n = w.n_ips[seg_i]++;
  if (n == w.n_ips_max[seg_i]) {
    w.n_ips_max[seg_i] = w.n_ips_max[seg_i] ? 2 * w.n_ips_max[seg_i] : 1;
    w.ips[seg_i] = vek_renew(w.ips[seg_i], static_cast<size_t>(w.n_ips_max[seg_i]));
  }
  VekPoint *ips = w.ips[seg_i];
  // The same crossing computed from two pairs of (nearly) coincident pieces
  // can differ in the last bits of y; one may then lie above the point the
  // segment has already reached.  It is taken on the current point's y, so
  // that the output never runs upwards.
  if (ip.y < ips[0].y) ip.y = ips[0].y;
  int k = 1;
  while (k < n && ips[k].y <= ip.y) k++;
  std::memmove(ips + k + 1, ips + k, static_cast<size_t>(n - k) * sizeof(VekPoint));
  ips[k] = ip;
}

// Tests the current pieces of the active segments at positions i - 1 and i
// for a crossing and records it in both.  A finished segment (which may still
// sit in the list during the step in which it arrived) has no piece left and
// cannot cross.
void intersect_neighbors(Uncross &w, int i) {
  int l = w.active_segs[i - 1];
  int r = w.active_segs[i];
  if (!has_next_point(w, l) || !has_next_point(w, r) || w.crossings_left <= 0) return;
  VekPoint ip;
  if (intersect_lines(w.ips[l][0], next_point(w, l), w.ips[r][0], next_point(w, r), &ip)) {
    w.crossings_left--;
    insert_ip(w, l, ip);
    insert_ip(w, r, ip);
  }
}

// Appends p to the output segment of the active segment at position i.
// Before that, where a neighbour's output segment left the same point as this
// one, the two pieces are checked by x_order for colinear degeneracies.
void svp_add_point(Uncross &w, VekPoint p, int i) {
  VekSvpSeg *seg = &w.out->segs[w.seg_map[w.active_segs[i]]];
  VekPoint last = seg->points[seg->n_points - 1];
  for (int nb = i - 1; nb <= i + 1; nb += 2) {
    if (nb < 0 || nb >= w.n_active) continue;
    const VekSvpSeg &other = w.out->segs[w.seg_map[w.active_segs[nb]]];
    if (other.n_points >= 2 && same_point(other.points[other.n_points - 2], last))
      x_order(other.points[other.n_points - 2], other.points[other.n_points - 1], last, p);
  }

  int k = w.seg_map[w.active_segs[i]];
  if (seg->n_points == w.n_points_max[k]) {
    w.n_points_max[k] = w.n_points_max[k] ? 2 * w.n_points_max[k] : 1;
    seg->points = vek_renew(seg->points, static_cast<size_t>(w.n_points_max[k]));
  }
  seg->points[seg->n_points++] = p;
  if (p.x < seg->bbox.x0)
    seg->bbox.x0 = p.x;
  else if (p.x > seg->bbox.x1)
    seg->bbox.x1 = p.x;
  seg->bbox.y1 = p.y;
}

// Starts a new output segment for input segment seg at point p and makes it
// the one seg extends.
void start_output_segment(Uncross &w, int seg, VekPoint p) {
  VekPoint *points = vek_new<VekPoint>(kInitialOutPoints);
  points[0] = p;
  int k = vek_svp_add_segment(&w.out, &w.n_segs_max, &w.n_points_max, 1, w.vp->segs[seg].dir, points, nullptr);
  w.n_points_max[k] = kInitialOutPoints;
  w.seg_map[seg] = k;
}

// The active segments at positions start .. end - 1 all arrived at one point
// (start -1: no group).  Insertion-sorts them by the pieces they leave on;
// finished segments stay where they are and are not compared.  Every segment
// passed over or moved is restarted at the shared point (unless its output
// segment is that point alone), so that outputs never cross.  After any move
// the group's outer members have new neighbours to test.
void fix_crossing(Uncross &w, int start, int end) {
  if (start == -1) return;
  bool swapped = false;
  for (int i = start + 1; i < end; i++) {
    int a = w.active_segs[i];
    if (finished(w, a)) continue;
    VekPoint p0 = w.ips[a][0], p1 = next_point(w, a);
    int target = start;
    for (int j = i - 1; j >= start; j--) {
      int b = w.active_segs[j];
      if (finished(w, b)) continue;
      if (x_order_2(w.ips[b][0], next_point(w, b), p0, p1) == -1) {
        target = j + 1;
        break;
      }
    }
    if (target == i) continue;
    swapped = true;
    for (int j = i; j >= target; j--) {
      int g = w.active_segs[j];
      if (!finished(w, g) && w.out->segs[w.seg_map[g]].n_points > 1) start_output_segment(w, g, w.ips[g][0]);
    }
    std::memmove(w.active_segs + target + 1, w.active_segs + target, static_cast<size_t>(i - target) * sizeof(int));
    w.active_segs[target] = a;
  }
  if (swapped) {
    if (start > 0) intersect_neighbors(w, start);
    if (end < w.n_active) intersect_neighbors(w, end);
  }
}

// Removes the active segments that finished on sweep line y; where new
// neighbours meet across a gap, they are tested.
void uncross_leave(Uncross &w, double y) {
  auto leaving = [&](int seg) { return finished(w, seg) && w.vp->segs[seg].points[w.cursor[seg]].y == y; };
  int i = 0;
  while (i < w.n_active) {
    if (!leaving(w.active_segs[i])) {
      i++;
      continue;
    }
    int k = i;
    for (; k < w.n_active && leaving(w.active_segs[k]); k++) {
      std::free(w.ips[w.active_segs[k]]);
      w.ips[w.active_segs[k]] = nullptr;
    }
    std::memmove(w.active_segs + i, w.active_segs + k, static_cast<size_t>(w.n_active - k) * sizeof(int));
    w.n_active -= k - i;
    if (i > 0 && i < w.n_active) intersect_neighbors(w, i);
  }
}

// Makes input segment n active and starts its first output segment.
void uncross_enter(Uncross &w, int n) {
  const VekPoint *np = w.vp->segs[n].points;
  w.cursor[n] = 0;
  int pos = entering_position(w.vp, w.active_segs, w.n_active, w.cursor, n);
  w.ips[n] = vek_new<VekPoint>(kInitialIps);
  w.ips[n][0] = np[0];
  w.n_ips[n] = 1;
  w.n_ips_max[n] = kInitialIps;
  start_output_segment(w, n, np[0]);
  insert_at(w.active_segs, w.n_active, pos, n);
  w.n_active++;
  if (pos > 0) intersect_neighbors(w, pos);
  if (pos + 1 < w.n_active) intersect_neighbors(w, pos + 1);
}

// Moves every active segment whose next point lies on sweep line y to it,
// grouping those that arrive at one x for fix_crossing.
void uncross_advance(Uncross &w, double y) {
  int first_share = -1;
  double share_x = 0;
  for (int i = 0; i < w.n_active; i++) {
    int a = w.active_segs[i];
    VekPoint p = next_point(w, a);
    if (p.y != y) {
      fix_crossing(w, first_share, i);
      first_share = -1;
      continue;
    }
    svp_add_point(w, p, i);
    int n = --w.n_ips[a];
    std::memmove(w.ips[a], w.ips[a] + 1, static_cast<size_t>(n) * sizeof(VekPoint));
    if (n == 0) { // reached input point cursor + 1
      w.ips[a][0] = p;
      w.n_ips[a] = 1;
      w.cursor[a]++;
    }
    if (first_share == -1 || p.x != share_x) {
      fix_crossing(w, first_share, i);
      first_share = i;
      share_x = p.x;
    }
    if (!finished(w, a)) {
      if (i > 0) intersect_neighbors(w, i);
      if (i + 1 < w.n_active) intersect_neighbors(w, i + 1);
    }
  }
  fix_crossing(w, first_share, w.n_active);
}

// ---- Rewinding -------------------------------------------------------------------

// Whether a segment whose greater neighbouring winding number is w bounds the
// inside under rule, and whether its dir must be inverted so that dir 1 means
// "inside on the right".  The sides have numbers w - 1 and w; without
// inversion the right one is w for dir 1.
bool rule_keeps(int rule, int w, bool *invert) {
  *invert = false;
  switch (rule) {
  case VEK_WIND_RULE_NONZERO: // sides (-1, 0): inside left of the greater; (0, 1): right
    *invert = w == 0;
    return w == 0 || w == 1;
  case VEK_WIND_RULE_INTERSECT: // sides (1, 2)
    return w == 2;
  case VEK_WIND_RULE_ODDEVEN: // every segment separates odd from even
    *invert = (w & 1) == 0;
    return true;
  case VEK_WIND_RULE_POSITIVE: // sides (0, 1)
    return w == 1;
  default:
    return false;
  }
}

// Output segments are written as the sweep starts them, which is in order of
// their first point's y, and mostly of its x; not so where several start on
// one horizontal line out of left-to-right order (a run of horizontal pieces
// at one y, restarted at each other's ends).  A stable sort by (y, x) of the
// first point puts those right and leaves every ordered output as it is.
int first_point_order(const void *a, const void *b) {
  const VekPoint &p = static_cast<const VekSvpSeg *>(a)->points[0], &q = static_cast<const VekSvpSeg *>(b)->points[0];
  if (p.y != q.y) return p.y < q.y ? -1 : 1;
  if (p.x != q.x) return p.x < q.x ? -1 : 1;
  return 0;
}

void sort_by_first_point(VekSvp *svp) {
  vek_merge_sort(svp->segs, static_cast<size_t>(svp->n_segs), first_point_order);
}

} // namespace

inline VekSvp *uncross(const VekSvp *vp) {
  VekSvp *out = vek_svp_new(kInitialSegs);
  out->n_segs = 0;
  if (vp->n_segs <= 0) return out;
  int next = next_usable(vp, 0);
  if (next == vp->n_segs) return out;

  size_t n = static_cast<size_t>(vp->n_segs);
  Uncross w;
  w.vp = vp;
  w.active_segs = vek_new<int>(n);
  w.n_active = 0;
  w.cursor = vek_new<int>(n);
  w.seg_map = vek_new<int>(n);
  w.n_ips = vek_new<int>(n);
  w.n_ips_max = vek_new<int>(n);
  w.ips = vek_new<VekPoint *>(n);
  w.out = out;
  w.n_segs_max = kInitialSegs;
  w.n_points_max = vek_new<int>(kInitialSegs);
  w.crossings_left = crossing_budget(vp);

  double y = vp->segs[next].points[0].y;
  // At most (input points + crossing budget) passes: see crossing_budget.
  while (next < vp->n_segs || w.n_active > 0) {
    uncross_leave(w, y);
    while (next < vp->n_segs && vp->segs[next].points[0].y == y) {
      uncross_enter(w, next);
      next = next_usable(vp, next + 1);
    }

    if (w.n_active == 0) {
      if (next < vp->n_segs) y = vp->segs[next].points[0].y;
    } else {
      y = next_point(w, w.active_segs[0]).y;
      for (int i = 1; i < w.n_active; i++) {
        double next_y = next_point(w, w.active_segs[i]).y;
        if (next_y < y) y = next_y;
      }
      if (next < vp->n_segs && vp->segs[next].points[0].y < y) y = vp->segs[next].points[0].y;
    }

    uncross_advance(w, y);
  }

  std::free(w.active_segs);
  std::free(w.cursor);
  std::free(w.seg_map);
  std::free(w.n_ips);
  std::free(w.n_ips_max);
  std::free(w.ips);
  std::free(w.n_points_max);
  sort_by_first_point(w.out);
  return w.out;
}

inline VekSvp *rewind_uncrossed(const VekSvp *vp, VekWindRule rule) {
  VekSvp *out = vek_svp_new(kInitialSegs);
  out->n_segs = 0;
  int n_segs_max = kInitialSegs;
  if (vp->n_segs <= 0) return out;
  int next = next_usable(vp, 0);
  if (next == vp->n_segs) return out;

  size_t n = static_cast<size_t>(vp->n_segs);
  int *winding = vek_new<int>(n);
  int *active_segs = vek_new<int>(n);
  int *cursor = vek_new<int>(n);
  int n_active = 0;

  double y = vp->segs[next].points[0].y;
  // Every pass enters a segment or moves the cursor of the segment that set
  // the sweep line: at most (input points) passes.
  while (next < vp->n_segs || n_active > 0) {
    // Leaving: segments whose last point lies on the line.
    int kept = 0;
    for (int i = 0; i < n_active; i++) {
      const VekSvpSeg &seg = vp->segs[active_segs[i]];
      int c = cursor[active_segs[i]];
      if (!(c == seg.n_points - 1 && seg.points[c].y == y)) active_segs[kept++] = active_segs[i];
    }
    n_active = kept;

    // Entering: winding numbers from the left neighbour, keep or drop.
    while (next < vp->n_segs && vp->segs[next].points[0].y == y) {
      const VekSvpSeg &seg = vp->segs[next];
      cursor[next] = 0;
      int pos = entering_position(vp, active_segs, n_active, cursor, next);
      int left = 0;
      if (pos > 0) {
        int l = active_segs[pos - 1];
        left = vp->segs[l].dir ? winding[l] : winding[l] - 1;
      }
      int w = seg.dir ? left + 1 : left;
      winding[next] = w;
      bool invert;
      if (rule_keeps(rule, w, &invert)) {
        VekPoint *points = vek_new<VekPoint>(static_cast<size_t>(seg.n_points));
        std::memcpy(points, seg.points, static_cast<size_t>(seg.n_points) * sizeof(VekPoint));
        VekDRect bbox = seg.bbox;
        vek_svp_add_segment(&out, &n_segs_max, nullptr, seg.n_points, seg.dir ^ (invert ? 1 : 0), points, &bbox);
      }
      insert_at(active_segs, n_active, pos, next);
      n_active++;
      next = next_usable(vp, next + 1);
    }

    // Next sweep line.
    if (n_active == 0) {
      if (next < vp->n_segs) y = vp->segs[next].points[0].y;
    } else {
      y = vp->segs[active_segs[0]].points[cursor[active_segs[0]] + 1].y;
      for (int i = 1; i < n_active; i++) {
        int a = active_segs[i];
        double next_y = vp->segs[a].points[cursor[a] + 1].y;
        if (next_y < y) y = next_y;
      }
      if (next < vp->n_segs && vp->segs[next].points[0].y < y) y = vp->segs[next].points[0].y;
    }

    // Advancing: every cursor moves to the last point not below the line.
    for (int i = 0; i < n_active; i++) {
      int a = active_segs[i];
      const VekSvpSeg &seg = vp->segs[a];
      while (cursor[a] < seg.n_points - 1 && !(seg.points[cursor[a] + 1].y > y)) cursor[a]++;
    }
  }

  std::free(winding);
  std::free(active_segs);
  std::free(cursor);
  return out;
}

} // namespace vek_test::legacy_wind

#endif
