// Legacy uncrossing and rewinding of sorted vector paths.
//
// Input records (both functions): an SVP ordered by the y of each segment's
// first point.  A segment takes part only when it is *usable*: at least two
// points, every coordinate finite, y never falling from one point to the
// next.  Any other segment is passed over as if it were absent, because the
// sweeps below rely on those three facts to make progress and to stay inside
// the point arrays (a NaN y is never reached by the sweep line; a falling y
// can leave a segment behind the line with no next point).
//
// vek_svp_uncross: one sweep from top to bottom over the input.
//
//   - The active list holds the segments that the sweep line crosses, left to
//     right.  Each active segment A has a current point ips[A][0] (where the
//     sweep has got to on it), further crossing points ips[A][1..] ordered by
//     y on its current input piece, and a cursor: the index of the first
//     point of that piece.  Its next point is ips[A][1] when there is one,
//     otherwise input point cursor[A] + 1.
//   - Whenever two segments become neighbours in the list, or one of them
//     moves on to a new piece, their current pieces are tested for a
//     crossing; a crossing point is recorded in both segments' ips.
//   - The sweep line steps to the smallest y among the next points (or the
//     start of the next input segment).  Every segment whose next point lies
//     on the line moves there and appends it to its output segment.
//   - Segments that moved to one and the same point form a group.  Leaving
//     that point, their left-to-right order may differ from the order in
//     which they arrived (two segments crossing in an X):
//
//              L   R                  output:  L-piece  R-piece
//               \ /                            (0,0)-(5,5), (10,0)-(5,5)
//                X   <- shared point          then restarted at (5,5):
//               / \                            R: (5,5)-(0,10)
//              R   L                           L: (5,5)-(10,10)
//
//     fix_crossing sorts the group by the pieces they leave on, and every
//     segment whose position changes is restarted as a new output segment at
//     the shared point, so that no output segment crosses another.
//
// vek_svp_rewind_uncrossed: a second, simpler sweep.  Without crossings the
// order of the active list never changes, so a segment's winding numbers are
// fixed when it enters: the left one is read off its left neighbour.  The
// rule then keeps or drops each input segment whole and picks its dir.
//
// Cost.  Both sweeps decide exactly as a scan of the whole active list at
// every step would (as this code first did): the same
// segments move, in the same order, the same order tests are asked in the
// same order, so output and messages are the same.  They touch only what
// a step concerns:
//
//   - the active list is a treap by position (ActiveList): inserting,
//     removing, finding a segment's position or the segment at a position
//     is O(log n);
//   - a heap of the active segments keyed by the y of their next point gives
//     the next sweep line and the segments that move to it;
//   - the segments that leave are the ones that reached their last point in
//     the step before;
//   - an entering segment's place is the first active segment that x_order_2
//     puts it left of.  A bound kept with each active segment (a line right
//     of its piece) says where entering first points lie clearly right of
//     the piece: x_order_2 then returns 1 at its first test, silently.  The
//     treap's subtree maxima of these bounds let the search pass over such
//     segments in O(log n) and ask only the others, from the left.
//
// A step then costs O(log n) per segment it moves or that enters or leaves,
// and per active segment an entering one is asked about: the one that takes
// it, those whose pieces pass within the tolerance of its first point or
// lie on the sweep line (a horizontal piece has no bound: x_order_2 may put
// any entering segment left of it), and those a subtree's combined bound
// cannot clear where pieces of very different slopes sit side by side.
// The bounds hold while the segments start in y order (an SVP's order); for
// input out of that order every active segment is asked, as by the scan.
// The sorting of a group at a shared point is the scan's insertion sort,
// quadratic in the group's size.
#include "vek_svp_wind.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_svp.h"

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

// Whether the usable segments start at non-decreasing y, as an SVP's do.
// Only then does every segment enter at a y no sweep line before it has
// passed, which the bounds of the active list rely on (see ActiveList).
// *y0 and *y1 are the first and last entry y.
bool entries_in_order(const VekSvp *vp, double *y0, double *y1) {
  double last = -INFINITY;
  *y0 = *y1 = 0;
  bool first = true;
  // At most n_segs passes.
  for (int k = next_usable(vp, 0); k < vp->n_segs; k = next_usable(vp, k + 1)) {
    if (vp->segs[k].points[0].y < last) return false;
    last = vp->segs[k].points[0].y;
    if (first) *y0 = last;
    first = false;
  }
  *y1 = last;
  return true;
}

// ---- Active list -------------------------------------------------------------

// The active segments of a sweep, left to right: a treap whose nodes are
// segment numbers, ordered by position (a node's position is the number of
// nodes before it, kept through subtree sizes), with random priorities.
// Insertion and removal at a position, the position of a segment and the
// segment at a position all take O(log n) expected.
//
// Each node also holds a bound, clear[s]: a line x = clear_x(y) in the
// plane, given by its x at the first and the last entry y of the input (y0
// and y1 below; every segment enters between them).  An entering segment
// whose first point lies on or right of that line lies right of s's current
// input piece by more than the on-line tolerance, so that x_order_2 of it
// against that piece returns 1 at its first test and writes nothing (+inf
// where nothing is known).  It holds for first points whose y lies between
// the y the bound was made for and the piece's lower end.  Entering segments
// start at the sweep line, which has not passed them (they enter in order),
// and the sweep line never passes an active piece's lower end; so a bound
// made when a piece becomes current, or later at an entering segment's y,
// holds for every segment that enters while that piece is current.  The
// line is the piece's own line moved right by the tolerance where that can
// be proved, else an upright line right of the piece.
//
// max_clear holds the largest ends of the bounds in a subtree; the line
// through them lies right of every bound in it between y0 and y1 (a line's x
// there is a weighted mean of its two ends).  The search for an entering
// segment's place passes over whole subtrees whose line its first point lies
// right of, and asks x_order_2 only about the others, in the order of the
// list, exactly as a scan from the left would.
struct Bound {
  double x0, x1; // x at y0 and at y1
};

struct ActiveNode {
  int left, right, parent, size;
  unsigned priority;
  Bound clear, max_clear;
};

struct ActiveList {
  ActiveNode *node; // by segment number
  int root;
  int count;
  unsigned seed;   // xorshift state of the priorities
  bool use_bounds; // entries_in_order: the bounds hold
  double y0, y1;   // first and last entry y
};

constexpr Bound kNoBound = {INFINITY, INFINITY};

// Rounding of the bound's x at y as computed by bound_x, relative to the
// magnitude of its ends: a few units in the last place, generously.
constexpr double kBoundRounding = 0x1p-48;

// A bound's x at y (y0 <= y <= y1), computed; within
// bound_x_rounding(b) of the exact value.
double bound_x(const ActiveList &l, Bound b, double y) {
  if (!(l.y1 > l.y0)) return b.x0;
  return b.x0 + (b.x1 - b.x0) * ((y - l.y0) / (l.y1 - l.y0));
}

double bound_x_rounding(Bound b) { return (std::fabs(b.x0) + std::fabs(b.x1)) * kBoundRounding + DBL_MIN; }

// Whether point (x, y) lies on or right of bound b (by its exact line).
bool bound_clears(const ActiveList &l, Bound b, double x, double y) {
  return x >= bound_x(l, b, y) + bound_x_rounding(b);
}

void active_init(ActiveList &l, size_t n, bool use_bounds, double y0, double y1) {
  l.node = vek_new<ActiveNode>(n);
  l.root = -1;
  l.count = 0;
  l.seed = 2463534242u;
  l.use_bounds = use_bounds;
  l.y0 = y0;
  l.y1 = y1;
}

void active_free(ActiveList &l) { std::free(l.node); }

int subtree_size(const ActiveList &l, int t) { return t < 0 ? 0 : l.node[t].size; }

// Recomputes t's size and max_clear from its children and makes them point
// back to it.
void pull(ActiveList &l, int t) {
  l.node[t].size = 1 + subtree_size(l, l.node[t].left) + subtree_size(l, l.node[t].right);
  Bound m = l.node[t].clear;
  for (int c : {l.node[t].left, l.node[t].right}) {
    if (c < 0) continue;
    l.node[c].parent = t;
    m.x0 = std::max(m.x0, l.node[c].max_clear.x0);
    m.x1 = std::max(m.x1, l.node[c].max_clear.x1);
  }
  l.node[t].max_clear = m;
}

// Splits treap t into its first k nodes (*a) and the rest (*b).  Recursion
// depth: the treap's height.
void split(ActiveList &l, int t, int k, int *a, int *b) {
  if (t < 0) {
    *a = *b = -1;
    return;
  }
  int left_size = subtree_size(l, l.node[t].left);
  if (k <= left_size) {
    split(l, l.node[t].left, k, a, &l.node[t].left);
    pull(l, t);
    *b = t;
  } else {
    split(l, l.node[t].right, k - left_size - 1, &l.node[t].right, b);
    pull(l, t);
    *a = t;
  }
  if (*a >= 0) l.node[*a].parent = -1;
  if (*b >= 0) l.node[*b].parent = -1;
}

// The treap of a's nodes followed by b's.  Recursion depth: the sum of the
// two heights.
int merge(ActiveList &l, int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  if (l.node[a].priority > l.node[b].priority) {
    l.node[a].right = merge(l, l.node[a].right, b);
    pull(l, a);
    return a;
  }
  l.node[b].left = merge(l, a, l.node[b].left);
  pull(l, b);
  return b;
}

// Inserts seg at position pos with bound clear.
void active_insert(ActiveList &l, int pos, int seg, Bound clear) {
  l.seed ^= l.seed << 13;
  l.seed ^= l.seed >> 17;
  l.seed ^= l.seed << 5;
  l.node[seg].priority = l.seed;
  l.node[seg].left = l.node[seg].right = l.node[seg].parent = -1;
  l.node[seg].clear = clear;
  pull(l, seg);
  int a, b;
  split(l, l.root, pos, &a, &b);
  l.root = merge(l, merge(l, a, seg), b);
  l.node[l.root].parent = -1;
  l.count++;
}

// Position of active segment seg.  Loop bound: the treap's height.
int active_rank(const ActiveList &l, int seg) {
  int r = subtree_size(l, l.node[seg].left);
  for (int t = seg; l.node[t].parent >= 0; t = l.node[t].parent)
    if (l.node[l.node[t].parent].right == t) r += subtree_size(l, l.node[l.node[t].parent].left) + 1;
  return r;
}

// The segment at position pos (0 <= pos < count).  Loop bound: the height.
int active_at(const ActiveList &l, int pos) {
  int t = l.root;
  for (;;) {
    int left_size = subtree_size(l, l.node[t].left);
    if (pos == left_size) return t;
    if (pos < left_size) {
      t = l.node[t].left;
    } else {
      pos -= left_size + 1;
      t = l.node[t].right;
    }
  }
}

void active_erase(ActiveList &l, int seg) {
  int a, b, c;
  split(l, l.root, active_rank(l, seg), &a, &b);
  split(l, b, 1, &b, &c);
  l.root = merge(l, a, c);
  if (l.root >= 0) l.node[l.root].parent = -1;
  l.count--;
}

// Sets seg's bound and the subtree maxima above it.  Loop bound: the height.
void active_set_clear(ActiveList &l, int seg, Bound clear) {
  l.node[seg].clear = clear;
  for (int t = seg; t >= 0; t = l.node[t].parent) pull(l, t);
}

// ---- Next point heap -----------------------------------------------------------

// A binary min-heap of active segments keyed by the y of their next point,
// with each segment's place in it (-1 when absent), so that a key can change
// in O(log n).
struct NextYHeap {
  int *heap;
  int *place;
  double *key;
  int n;
};

void heap_init(NextYHeap &h, size_t n) {
  h.heap = vek_new<int>(n);
  h.place = vek_new<int>(n);
  h.key = vek_new<double>(n);
  h.n = 0;
  for (size_t i = 0; i < n; i++) h.place[i] = -1;
}

void heap_free(NextYHeap &h) {
  std::free(h.heap);
  std::free(h.place);
  std::free(h.key);
}

void heap_put(NextYHeap &h, int k, int seg) {
  h.heap[k] = seg;
  h.place[seg] = k;
}

// Moves the entry at k up or down to its place.  Loop bounds: the height.
void heap_fix(NextYHeap &h, int k) {
  int seg = h.heap[k];
  while (k > 0 && h.key[h.heap[(k - 1) / 2]] > h.key[seg]) {
    heap_put(h, k, h.heap[(k - 1) / 2]);
    k = (k - 1) / 2;
  }
  for (;;) {
    int c = 2 * k + 1;
    if (c >= h.n) break;
    if (c + 1 < h.n && h.key[h.heap[c + 1]] < h.key[h.heap[c]]) c++;
    if (!(h.key[h.heap[c]] < h.key[seg])) break;
    heap_put(h, k, h.heap[c]);
    k = c;
  }
  heap_put(h, k, seg);
}

void heap_set(NextYHeap &h, int seg, double key) {
  h.key[seg] = key;
  if (h.place[seg] < 0) heap_put(h, h.n++, seg);
  heap_fix(h, h.place[seg]);
}

void heap_remove(NextYHeap &h, int seg) {
  int k = h.place[seg];
  if (k < 0) return;
  h.place[seg] = -1;
  if (k == --h.n) return;
  heap_put(h, k, h.heap[h.n]);
  heap_fix(h, k);
}

// Writes the segments whose key is at most y to out; returns their number.
// Visits only those and their children: O(result) steps.
int heap_at_most(const NextYHeap &h, double y, int *out, int *stack) {
  int n_out = 0, n_stack = 0;
  if (h.n > 0) stack[n_stack++] = 0;
  while (n_stack > 0) {
    int k = stack[--n_stack];
    if (!(h.key[h.heap[k]] <= y)) continue;
    out[n_out++] = h.heap[k];
    if (2 * k + 1 < h.n) stack[n_stack++] = 2 * k + 1;
    if (2 * k + 2 < h.n) stack[n_stack++] = 2 * k + 2;
  }
  return n_out;
}

// The sweep line after y: the smallest next point y of the active segments
// (all unfinished: those that finished have just left), lowered to the
// first y of the next input segment when that is smaller; with no active
// segment that first y, and y itself when no input segment is left.
double next_sweep_line(const NextYHeap &h, int n_active, const VekSvp *vp, int next, double y) {
  if (n_active > 0) {
    y = h.key[h.heap[0]];
    if (next < vp->n_segs && vp->segs[next].points[0].y < y) y = vp->segs[next].points[0].y;
  } else if (next < vp->n_segs) {
    y = vp->segs[next].points[0].y;
  }
  return y;
}

// ---- Entering ------------------------------------------------------------------

// Tries a bound is widened before giving up, and the widening's start: the
// line values carry rounding errors of a few units in the last place of
// their terms, which this margin on x covers after one or two tries.
constexpr int kClearTries = 8;
constexpr double kClearSlack = 0x1p-40;

// Whether bound b proves x_order_2's first test against the line l of a
// piece (l.a < 0) for first points at y from y_top to y_bot (both between
// the first and the last entry y, so that bound_x interpolates): the computed
// line_value below -kOnLineEpsilon at every point (x, y) on or right of b's
// exact line.  The exact line value a·x + b·y + c (a, b, c as computed) is
// linear, so along b's line it is largest at an end, and it falls as x
// grows faster than the rounding of the computed value (at most 3 units in
// the last place of |a·x| + |b·y| + |c|) can grow.  So it is enough that at
// both ends, taken a little left of b's line (by bound_x's rounding), the
// computed value lies below -kOnLineEpsilon by twice that rounding (once
// for the end, once for any point between).
bool bound_proves(const ActiveList &al, const Line &l, Bound b, double y_top, double y_bot) {
  double xs[2], ys[2] = {y_top, y_bot};
  for (int k = 0; k < 2; k++) xs[k] = bound_x(al, b, ys[k]) - bound_x_rounding(b);
  double size = -l.a * std::max(std::fabs(xs[0]), std::fabs(xs[1])) +
                std::fabs(l.b) * std::max(std::fabs(y_top), std::fabs(y_bot)) + std::fabs(l.c);
  double rounding = size * 0x1p-50; // above 2 · 3 units of 2^-53
  if (!std::isfinite(rounding)) return false;
  for (int k = 0; k < 2; k++)
    if (!(line_value(l, {xs[k], ys[k]}) < -kOnLineEpsilon - rounding)) return false;
  return true;
}

// A bound for ActiveList::clear of piece q0 q1 for first points at y from
// y_top to q1.y (of which only those between the first and the last entry
// y matter); kNoBound for a horizontal piece or when none is proved.  First
// the piece's own line moved right by the tolerance (so that entering points
// beside a long slanted piece are cleared as tightly as beside an upright
// one), then an upright line right of the piece's x over that range; each
// widened a few times before giving up.
Bound clear_bound(const ActiveList &al, VekPoint q0, VekPoint q1, double y_top) {
  Line l = line_through(q0, q1);
  double ya = std::max(y_top, al.y0), yb = std::min(q1.y, al.y1);
  if (!(l.a < 0) || !(ya <= yb)) return kNoBound;
  auto x_at = [&](double y) { return q0.x + (q1.x - q0.x) * ((y - q0.y) / (q1.y - q0.y)); };
  double tolerance = kOnLineEpsilon / -l.a;
  double x_max = std::max(x_at(ya), x_at(yb));
  Bound candidates[2] = {{x_at(al.y0), x_at(al.y1)}, {x_max, x_max}};
  // The line itself only where it strays right of the upright bound by no
  // more than the piece's own width from y_top down at either end: else it
  // would widen the combined bounds of the subtrees above it more than it
  // narrows its own.
  double width = std::fabs(x_at(y_top) - q1.x);
  bool own_line = std::max(candidates[0].x0, candidates[0].x1) - x_max <= width;
  for (int c = own_line ? 0 : 1; c < 2; c++) {
    Bound b = candidates[c];
    double slack = (std::fabs(b.x0) + std::fabs(b.x1)) * kClearSlack + tolerance;
    b.x0 += tolerance;
    b.x1 += tolerance;
    for (int k = 0; k < kClearTries; k++) {
      if (bound_proves(al, l, b, ya, yb)) return b;
      b.x0 += slack;
      b.x1 += slack;
      slack *= 16;
    }
  }
  return kNoBound;
}

// Makes seg's bound the one for its current piece (points cursor and
// cursor + 1) from sweep line y down, when bounds are in use and seg has
// such a piece.
void bound_current_piece(ActiveList &l, const VekSvp *vp, const int *cursor, int seg, double y) {
  if (!l.use_bounds) return;
  const VekSvpSeg &s = vp->segs[seg];
  Bound b =
      cursor[seg] + 1 < s.n_points ? clear_bound(l, s.points[cursor[seg]], s.points[cursor[seg] + 1], y) : kNoBound;
  active_set_clear(l, seg, b);
}

// The search behind entering_position over subtree t, whose first node is
// at position base: the walk of a scan from the left that passes over the
// subtrees whose combined bound clears n's first point and the nodes whose
// own bound does.  Returns the position that takes n, or -1.  Recursion
// depth: the height.
int ask_from_left(ActiveList &l, int t, int base, const VekSvp *vp, const int *cursor, const VekPoint *np) {
  if (t < 0 || bound_clears(l, l.node[t].max_clear, np[0].x, np[0].y)) return -1;
  int found = ask_from_left(l, l.node[t].left, base, vp, cursor, np);
  if (found >= 0) return found;
  int pos = base + subtree_size(l, l.node[t].left);
  if (!bound_clears(l, l.node[t].clear, np[0].x, np[0].y)) {
    const VekPoint *ap = vp->segs[t].points + cursor[t];
    if (x_order_2(np[0], np[1], ap[0], ap[1]) == -1) return pos;
    if (l.use_bounds) { // remade at n's y, which only narrows it
      Bound b = clear_bound(l, ap[0], ap[1], np[0].y), old = l.node[t].clear;
      if (b.x0 <= old.x0 && b.x1 <= old.x1 && (b.x0 < old.x0 || b.x1 < old.x1)) active_set_clear(l, t, b);
    }
  }
  return ask_from_left(l, l.node[t].right, pos + 1, vp, cursor, np);
}

// Where an entering segment n goes in an active list: before the first
// active segment whose current input piece its first piece lies left of, as
// found by x_order_2 asked of each active segment from the left (with its
// messages).  Segments whose bound clears n's first point are not asked:
// x_order_2 would return 1 for them without a message.
int entering_position(ActiveList &l, const VekSvp *vp, const int *cursor, int n) {
  int pos = ask_from_left(l, l.root, 0, vp, cursor, vp->segs[n].points);
  return pos >= 0 ? pos : l.count;
}

// ---- Uncrossing ----------------------------------------------------------------

// Work state of one vek_svp_uncross call.  Arrays of one entry per input
// segment, indexed by segment number.
//   - active: the active segments left to right; heap: the unfinished ones
//     by the y of their next point.
//   - finished(A): cursor[A] is A's last point index; then n_ips[A] is 1 (a
//     segment reaches its last input point only after all crossing points on
//     its last piece), so A has no next point.  A finished segment leaves at
//     the start of the next sweep step; leaving[0 .. n_leaving - 1] are the
//     segments that finished in the last one.
//   - out->segs[seg_map[A]] is the output segment A currently extends; its
//     last point is ips[A][0].  n_points_max[k] is the point capacity of
//     output segment k.
//   - scratch, scratch2, group: room for one entry per input segment, for
//     the positions of the segments a step moves or removes and the
//     members of a group.
struct Uncross {
  const VekSvp *vp;
  ActiveList active;
  NextYHeap heap;
  int *cursor;
  int *seg_map;
  int *n_ips;
  int *n_ips_max;
  VekPoint **ips;
  int *leaving;
  int n_leaving;
  int *scratch;
  int *scratch2;
  int *group;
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

// Brings seg's entry in the next point heap up to date.
void update_next_y(Uncross &w, int seg) {
  if (has_next_point(w, seg))
    heap_set(w.heap, seg, next_point(w, seg).y);
  else
    heap_remove(w.heap, seg);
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
  int l = active_at(w.active, i - 1);
  int r = active_at(w.active, i);
  if (!has_next_point(w, l) || !has_next_point(w, r) || w.crossings_left <= 0) return;
  VekPoint ip;
  if (intersect_lines(w.ips[l][0], next_point(w, l), w.ips[r][0], next_point(w, r), &ip)) {
    w.crossings_left--;
    insert_ip(w, l, ip);
    insert_ip(w, r, ip);
    update_next_y(w, l);
    update_next_y(w, r);
  }
}

// Appends p to the output segment of the active segment at position i.
// Before that, where a neighbour's output segment left the same point as this
// one, the two pieces are checked by x_order for colinear degeneracies.
void svp_add_point(Uncross &w, VekPoint p, int i) {
  VekSvpSeg *seg = &w.out->segs[w.seg_map[active_at(w.active, i)]];
  VekPoint last = seg->points[seg->n_points - 1];
  for (int nb = i - 1; nb <= i + 1; nb += 2) {
    if (nb < 0 || nb >= w.active.count) continue;
    const VekSvpSeg &other = w.out->segs[w.seg_map[active_at(w.active, nb)]];
    if (other.n_points >= 2 && same_point(other.points[other.n_points - 2], last))
      x_order(other.points[other.n_points - 2], other.points[other.n_points - 1], last, p);
  }

  int k = w.seg_map[active_at(w.active, i)];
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
// the group's outer members have new neighbours to test.  The group is
// sorted in w.group (g[j] the segment at position start + j), each move made
// in the active list too.
void fix_crossing(Uncross &w, int start, int end) {
  if (start == -1 || end - start < 2) return;
  int *g = w.group;
  int n = end - start;
  for (int j = 0; j < n; j++) g[j] = active_at(w.active, start + j);
  bool swapped = false;
  for (int i = 1; i < n; i++) {
    int a = g[i];
    if (finished(w, a)) continue;
    VekPoint p0 = w.ips[a][0], p1 = next_point(w, a);
    int target = 0;
    for (int j = i - 1; j >= 0; j--) {
      int b = g[j];
      if (finished(w, b)) continue;
      if (x_order_2(w.ips[b][0], next_point(w, b), p0, p1) == -1) {
        target = j + 1;
        break;
      }
    }
    if (target == i) continue;
    swapped = true;
    for (int j = i; j >= target; j--) {
      int s = g[j];
      if (!finished(w, s) && w.out->segs[w.seg_map[s]].n_points > 1) start_output_segment(w, s, w.ips[s][0]);
    }
    std::memmove(g + target + 1, g + target, static_cast<size_t>(i - target) * sizeof(int));
    g[target] = a;
    Bound clear = w.active.node[a].clear;
    active_erase(w.active, a);
    active_insert(w.active, start + target, a, clear);
  }
  if (swapped) {
    if (start > 0) intersect_neighbors(w, start);
    if (end < w.active.count) intersect_neighbors(w, end);
  }
}

// Removes the active segments that finished in the last step (they arrived at
// their last point on its sweep line), in runs of neighbours from the left;
// where new neighbours meet across a run's gap, they are tested.
void uncross_leave(Uncross &w) {
  int *pos = w.scratch;
  for (int k = 0; k < w.n_leaving; k++) pos[k] = active_rank(w.active, w.leaving[k]);
  std::sort(pos, pos + w.n_leaving);
  int removed = 0;
  // At most n_leaving passes, each removing a run of one or more.
  for (int k = 0; k < w.n_leaving;) {
    int m = k + 1;
    while (m < w.n_leaving && pos[m] == pos[m - 1] + 1) m++;
    int i = pos[k] - removed;
    for (int j = k; j < m; j++) {
      int seg = active_at(w.active, i);
      std::free(w.ips[seg]);
      w.ips[seg] = nullptr;
      active_erase(w.active, seg);
    }
    removed += m - k;
    if (i > 0 && i < w.active.count) intersect_neighbors(w, i);
    k = m;
  }
  w.n_leaving = 0;
}

// Makes input segment n active and starts its first output segment.
void uncross_enter(Uncross &w, int n) {
  const VekPoint *np = w.vp->segs[n].points;
  w.cursor[n] = 0;
  int pos = entering_position(w.active, w.vp, w.cursor, n);
  w.ips[n] = vek_new<VekPoint>(kInitialIps);
  w.ips[n][0] = np[0];
  w.n_ips[n] = 1;
  w.n_ips_max[n] = kInitialIps;
  start_output_segment(w, n, np[0]);
  active_insert(w.active, pos, n, kNoBound);
  bound_current_piece(w.active, w.vp, w.cursor, n, np[0].y);
  update_next_y(w, n);
  if (pos > 0) intersect_neighbors(w, pos);
  if (pos + 1 < w.active.count) intersect_neighbors(w, pos + 1);
}

// Moves every active segment whose next point lies on sweep line y to it,
// grouping neighbours that arrive at one x for fix_crossing.
//
// The segments are visited from the left as a scan of the whole list would
// visit them, deciding on each when it is reached: a segment moves if its
// next point lies on y at that moment.  Only the segments whose next point
// lay on y at the start (from the heap) can, and the right neighbour of one
// that moved: its crossing test may have given that neighbour a crossing
// point on y.  Every other position is one where such a scan finds nothing
// to do except close the open group; that is done at the first of them,
// run_end, the position after the last segment moved.  A step changes no
// position to the right of the one visited (fix_crossing reorders only
// positions up to it), so the positions found at the start stay valid.
void uncross_advance(Uncross &w, double y) {
  int *movers = w.scratch;
  int n_movers = heap_at_most(w.heap, y, movers, w.scratch2);
  for (int k = 0; k < n_movers; k++) movers[k] = active_rank(w.active, movers[k]);
  std::sort(movers, movers + n_movers);

  int first_share = -1;
  double share_x = 0;
  int run_end = -1;
  int k = 0, neighbour = -1;
  // At most 2 n_movers passes: every pass takes a position from movers, or
  // the neighbour found by the pass before, which took one from movers.
  while (k < n_movers || neighbour >= 0) {
    int i;
    if (neighbour >= 0) {
      i = neighbour;
      neighbour = -1;
      if (k < n_movers && movers[k] == i) k++;
    } else {
      i = movers[k++];
    }
    if (first_share != -1 && i != run_end) { // run_end holds no moving segment
      fix_crossing(w, first_share, run_end);
      first_share = -1;
    }
    int a = active_at(w.active, i);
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
      bound_current_piece(w.active, w.vp, w.cursor, a, y);
    }
    update_next_y(w, a);
    if (finished(w, a)) w.leaving[w.n_leaving++] = a;
    if (first_share == -1 || p.x != share_x) {
      fix_crossing(w, first_share, i);
      first_share = i;
      share_x = p.x;
    }
    if (!finished(w, a)) {
      if (i > 0) intersect_neighbors(w, i);
      if (i + 1 < w.active.count) intersect_neighbors(w, i + 1);
    }
    run_end = i + 1;
    if (i + 1 < w.active.count) {
      int b = active_at(w.active, i + 1);
      if (has_next_point(w, b) && next_point(w, b).y == y) neighbour = i + 1;
    }
  }
  fix_crossing(w, first_share, run_end);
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

// Work state of one vek_svp_rewind_uncrossed call, arrays indexed by
// segment number: the active list, the heap of the unfinished active
// segments keyed by the y of their next input point (cursor + 1), and the
// segments that reached their last point in the last step.
struct Rewind {
  ActiveList active;
  NextYHeap heap;
  int *winding;
  int *cursor;
  int *leaving;
  int n_leaving;
  int *movers;
  int *stack;
};

} // namespace

VekSvp *vek_svp_uncross(const VekSvp *vp) {
  VekSvp *out = vek_svp_new(kInitialSegs);
  out->n_segs = 0;
  if (vp->n_segs <= 0) return out;
  int next = next_usable(vp, 0);
  if (next == vp->n_segs) return out;

  size_t n = static_cast<size_t>(vp->n_segs);
  Uncross w;
  w.vp = vp;
  double y0, y1;
  bool in_order = entries_in_order(vp, &y0, &y1);
  active_init(w.active, n, in_order, y0, y1);
  heap_init(w.heap, n);
  w.cursor = vek_new<int>(n);
  w.seg_map = vek_new<int>(n);
  w.n_ips = vek_new<int>(n);
  w.n_ips_max = vek_new<int>(n);
  w.ips = vek_new<VekPoint *>(n);
  w.leaving = vek_new<int>(n);
  w.n_leaving = 0;
  w.scratch = vek_new<int>(n);
  w.scratch2 = vek_new<int>(n);
  w.group = vek_new<int>(n);
  w.out = out;
  w.n_segs_max = kInitialSegs;
  w.n_points_max = vek_new<int>(kInitialSegs);
  w.crossings_left = crossing_budget(vp);

  double y = vp->segs[next].points[0].y;
  // At most (input points + crossing budget) passes: see crossing_budget.
  while (next < vp->n_segs || w.active.count > 0) {
    uncross_leave(w);
    while (next < vp->n_segs && vp->segs[next].points[0].y == y) {
      uncross_enter(w, next);
      next = next_usable(vp, next + 1);
    }

    y = next_sweep_line(w.heap, w.active.count, vp, next, y);

    uncross_advance(w, y);
  }

  active_free(w.active);
  heap_free(w.heap);
  std::free(w.cursor);
  std::free(w.seg_map);
  std::free(w.n_ips);
  std::free(w.n_ips_max);
  std::free(w.ips);
  std::free(w.leaving);
  std::free(w.scratch);
  std::free(w.scratch2);
  std::free(w.group);
  std::free(w.n_points_max);
  sort_by_first_point(w.out);
  return w.out;
}

VekSvp *vek_svp_rewind_uncrossed(const VekSvp *vp, VekWindRule rule) {
  VekSvp *out = vek_svp_new(kInitialSegs);
  out->n_segs = 0;
  int n_segs_max = kInitialSegs;
  if (vp->n_segs <= 0) return out;
  int next = next_usable(vp, 0);
  if (next == vp->n_segs) return out;

  size_t n = static_cast<size_t>(vp->n_segs);
  Rewind w;
  double y0, y1;
  bool in_order = entries_in_order(vp, &y0, &y1);
  active_init(w.active, n, in_order, y0, y1);
  heap_init(w.heap, n);
  w.winding = vek_new<int>(n);
  w.cursor = vek_new<int>(n);
  w.leaving = vek_new<int>(n);
  w.n_leaving = 0;
  w.movers = vek_new<int>(n);
  w.stack = vek_new<int>(n);

  double y = vp->segs[next].points[0].y;
  // Every pass enters a segment or moves the cursor of the segment that set
  // the sweep line: at most (input points) passes.
  while (next < vp->n_segs || w.active.count > 0) {
    // Leaving: the segments whose cursor reached their last point, which
    // lies on the line.
    for (int k = 0; k < w.n_leaving; k++) active_erase(w.active, w.leaving[k]);
    w.n_leaving = 0;

    // Entering: winding numbers from the left neighbour, keep or drop.
    while (next < vp->n_segs && vp->segs[next].points[0].y == y) {
      const VekSvpSeg &seg = vp->segs[next];
      w.cursor[next] = 0;
      int pos = entering_position(w.active, vp, w.cursor, next);
      int left = 0;
      if (pos > 0) {
        int l = active_at(w.active, pos - 1);
        left = vp->segs[l].dir ? w.winding[l] : w.winding[l] - 1;
      }
      int wind = seg.dir ? left + 1 : left;
      w.winding[next] = wind;
      bool invert;
      if (rule_keeps(rule, wind, &invert)) {
        VekPoint *points = vek_new<VekPoint>(static_cast<size_t>(seg.n_points));
        std::memcpy(points, seg.points, static_cast<size_t>(seg.n_points) * sizeof(VekPoint));
        VekDRect bbox = seg.bbox;
        vek_svp_add_segment(&out, &n_segs_max, nullptr, seg.n_points, seg.dir ^ (invert ? 1 : 0), points, &bbox);
      }
      active_insert(w.active, pos, next, kNoBound);
      bound_current_piece(w.active, vp, w.cursor, next, y);
      heap_set(w.heap, next, seg.points[1].y);
      next = next_usable(vp, next + 1);
    }

    y = next_sweep_line(w.heap, w.active.count, vp, next, y);

    // Advancing: every cursor whose next point is not below the line moves
    // to the last such point.
    int n_movers = heap_at_most(w.heap, y, w.movers, w.stack);
    for (int k = 0; k < n_movers; k++) {
      int a = w.movers[k];
      const VekSvpSeg &seg = vp->segs[a];
      while (w.cursor[a] < seg.n_points - 1 && !(seg.points[w.cursor[a] + 1].y > y)) w.cursor[a]++;
      if (w.cursor[a] == seg.n_points - 1) {
        heap_remove(w.heap, a);
        w.leaving[w.n_leaving++] = a;
      } else {
        heap_set(w.heap, a, seg.points[w.cursor[a] + 1].y);
      }
      bound_current_piece(w.active, vp, w.cursor, a, y);
    }
  }

  active_free(w.active);
  heap_free(w.heap);
  std::free(w.winding);
  std::free(w.cursor);
  std::free(w.leaving);
  std::free(w.movers);
  std::free(w.stack);
  return out;
}
