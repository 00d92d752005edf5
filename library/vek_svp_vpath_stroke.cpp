// Stroke outlines.
//
// A subpath is walked vertex by vertex.  Every segment P0 -> P1 has the
// offset vector w = (dy, -dx) * h / |d|, of length h = line_width / 2 and
// perpendicular to d = P1 - P0.  Two scratch lists collect the corners of
// the two sides: the forward list the points P - w (for a segment running
// towards +x, the side at y + h), the reverse list the points P + w.  At
// each interior vertex render_seg appends the join to both lists: on the
// outside of the turn a miter point, a bevel or a round arc, on the inside
// the point where the two offset lines meet, or, where that would leave a
// hole (see inner_miter_fits), the vertex form P + w0, P, P + w1 through
// the vertex itself.
//
// A turn downwards (y grows down) at P, from last -> P to P -> next: the
// forward side is the inside and meets at P - m, the reverse side is the
// outside and gets its miter tip at P + m (or a bevel, or an arc):
//
//   reverse side (P + w)  . . . . . . . . . . . + P + m
//                                               .
//   last ------------------------------------ P .
//                                          .  | .
//   forward side (P - w)  . . . . . . . . . + | .
//                                     P - m . | .
//                                           . next
//
// Then the lists become the outline:
//  - a closed subpath (started by VEK_MOVETO, ending exactly on its start)
//    is joined at its start too and gives two contours: the forward list in
//    order and the reverse list backwards, winding in opposite senses, so
//    the band between them has winding number +-1 and the hole 0; a convex
//    one that the pen covers all over gives its outside contour alone;
//  - anything else gets one contour: forward list, end cap, reverse list
//    backwards, start cap.
// The outline may overlap itself (the inside of sharp turns, crossing
// paths); vek_svp_vpath_stroke resolves that with the intersector under the
// non-zero rule.
//
// Why the non-zero fill is the pen's area at any width.  Had every inside
// corner the vertex form, the outline would be, as a sum of closed
// contours, one rectangle per segment (its offset lines and its ends
// through the vertices), one outside join per corner and one cap per open
// end, all wound the same way: the winding number of a point is the number
// of pieces over it, 1 or more exactly on the pen.  A corner that takes its
// miter point instead cuts out its inside kite once; each kite lies in its
// two segments' rectangles, so a point in k kites of a subpath lies in
// k + 1 rectangles or more and keeps a winding of 1 or more, unless it lies
// in every kite of a closed subpath; its closing corner takes the vertex
// form where all its kites share an area.
//
// Invariants of the raw outline: every subpath starts with VEK_MOVETO and
// ends on its start point, all other elements are VEK_LINETO, and the array
// ends with VEK_END at (0, 0).
#include "vek_svp_vpath_stroke.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "vek_misc_private.h"
#include "vek_svp.h"
#include "vek_svp_intersect.h"
#include "vek_svp_vpath.h"
#include "vek_vpath.h"

namespace {

// Starting capacity of the scratch lists and of the outline.
constexpr int kInitialCapacity = 16;

// Two points closer than this squared distance are one vertex: the segment
// between them has no direction to offset.
constexpr double kEpsilonSquared = 1e-12;

// A turn whose cross product of the two segment vectors has a square below
// this (and whose dot product is not negative) is straight; likewise an m2
// below it has no usable miter direction.
constexpr double kStraightSquared = 1e-12;

// The most points a convex polygon is clipped with before it is given up
// on (see ConvexClip): the clipping then costs a bounded time per cut.
constexpr int kMaxClipPoints = 32;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// A chord of angle a on a circle of radius r deviates from the arc by
// r * (1 - cos(a / 2)) ~ r * a² / 8.  Keeping that at most flatness gives the
// angle step a = 2 * sqrt(2) * sqrt(flatness / r).
constexpr double kTwoSqrtTwo = 2.8284271247461903;

// The angle step that stands in for a flatness that is 0, negative or not a
// number, and for a radius that is negative, infinite or not a number: 1024
// pieces per full turn, so that one arc or cap then has at most about 1024
// pieces and its count never comes from an infinite quotient.  The
// deviation at this step is r * 4.7e-6: below 0.05 for radii up to 10000.
constexpr double kMinArcStep = kTwoPi / 1024;

// The smallest angle step a positive flatness can ask for: 65536 pieces per
// full turn, at which the polygon deviates from the circle by r * 1.2e-9.
// Only a flatness below that gets coarser pieces than it asks for (and the
// count stays bounded however small it is).
constexpr double kFinestArcStep = kTwoPi / 65536;

// The angle step of the polygon that stands for an arc of radius r.
double arc_step(double flatness, double r) {
  if (!(flatness > 0) || !(r >= 0) || r == INFINITY) return kMinArcStep;
  double step = kTwoSqrtTwo * std::sqrt(flatness / r);
  return step >= kFinestArcStep ? step : kFinestArcStep;
}

// The number of pieces of an arc of `sweep` radians at angle step `step`
// (step >= kFinestArcStep, so about 65536 at most for a sweep of at most
// 2 pi).
// A sweep that is not a number (a coordinate that is not one) gives 0: the
// arc keeps only its ends.
int arc_pieces(double sweep, double step) { return vek_ceil_to_int(sweep / step); }

// The pieces of an arc of radius r and `sweep` radians around (xc, yc) at
// angle step `step`, no more than chords of one unit in the last place of
// the centre's coordinates allow: a radius below the spacing of doubles
// around a huge centre (a pen of width 1e118 on a path reaching 1e303)
// would give tens of thousands of points that all round to the centre, and
// the sweep then meets them all at one point.  Wherever chords are longer
// than that the count is the plain one.
int arc_pieces_around(double sweep, double step, double r, double xc, double yc) {
  int k = arc_pieces(sweep, step);
  double ulp = std::max(std::fabs(xc), std::fabs(yc)) * DBL_EPSILON;
  if (k > 1 && r * sweep < k * ulp) k = std::max(1, vek_ceil_to_int(r * sweep / ulp));
  return k;
}

// A growing polyline: one of the two scratch lists, or the outline.
struct List {
  VekVpath *path;
  int n;
  int max;
  // Arcs appended to this list put their interior points at angles that are
  // multiples of their angle step (see vek_svp_vpath_stroke_arc).
  bool angle_grid = false;

  // Stores in place while there is room; vek_vpath_add_point grows the
  // list when it is full.
  void add(VekPathCode code, double x, double y) {
    if (n < max) {
      path[n++] = VekVpath{code, x, y};
      return;
    }
    vek_vpath_add_point(&path, &n, &max, code, x, y);
  }
  void add(double x, double y) { add(VEK_LINETO, x, y); }
};

List new_list() { return List{vek_new<VekVpath>(kInitialCapacity), 0, kInitialCapacity}; }

struct Vec {
  double x, y;
};

// The offset vector of the segment with direction d: perpendicular to it,
// of length h (pointing to the reverse side).
Vec offset_vector(Vec d, double h) {
  double scale = h / std::sqrt(d.x * d.x + d.y * d.y);
  return Vec{d.y * scale, -d.x * scale};
}

Vec difference(const VekVpath *vpath, int to, int from) {
  return Vec{vpath[to].x - vpath[from].x, vpath[to].y - vpath[from].y};
}

// The index of the first element after `from` that is not a VEK_LINETO or
// lies farther than kEpsilonSquared from element `ref`.  A squared distance
// that is not a number counts as near: such points are skipped.
int next_distinct(const VekVpath *vpath, int from, int ref) {
  int i = from + 1;
  while (vpath[i].code == VEK_LINETO) {
    double dx = vpath[i].x - vpath[ref].x, dy = vpath[i].y - vpath[ref].y;
    if (dx * dx + dy * dy > kEpsilonSquared) break;
    i++;
  }
  return i;
}

// Appends an arc around (xc, yc) from the offset (x0, y0) to the offset
// (x1, y1).  A positive radius runs with decreasing angle, a negative one
// with increasing angle; |radius| is the distance of the interior points.
// The two ends are appended exactly as given.
void vek_svp_vpath_stroke_arc(List *list, double xc, double yc, double x0, double y0, double x1, double y1,
                              double radius, double flatness) {
  double r = std::fabs(radius);
  double step = arc_step(flatness, r);
  double a0 = std::atan2(y0, x0);
  double a1 = std::atan2(y1, x1);
  double sweep;
  if (radius > 0) {
    if (a0 < a1) a0 += kTwoPi;
    sweep = a0 - a1;
  } else {
    if (a0 > a1) a1 += kTwoPi;
    sweep = a1 - a0;
  }
  int k = arc_pieces_around(sweep, step, r, xc, yc);
  list->add(xc + x0, yc + y0);
  if (list->angle_grid && k > 1 && k == arc_pieces(sweep, step)) {
    // Interior points at the multiples of the angle step (rounded to a whole
    // number of steps a turn) that lie strictly between the ends: arcs of
    // nearly one circle (the joins of a pen that dwarfs its path) then share
    // their interior angles, and the chords of two of them between the same
    // angles are parallel instead of crossing wherever evenly spread points
    // interleave.  Not where the count was cut to the spacing of doubles.
    double grid = kTwoPi / std::ceil(kTwoPi / step);
    double lo = std::min(a0, a1), hi = std::max(a0, a1);
    double first = std::floor(lo / grid) + 1, last = std::ceil(hi / grid) - 1;
    // Bound: k + 2 points, the grid being no finer than the step.
    for (double j = 0; j <= last - first; j++) {
      double a = radius > 0 ? (last - j) * grid : (first + j) * grid;
      list->add(xc + r * std::cos(a), yc + r * std::sin(a));
    }
  } else {
    for (int i = 1; i < k; i++) {
      double a = a0 + (a1 - a0) * i / k;
      list->add(xc + r * std::cos(a), yc + r * std::sin(a));
    }
  }
  list->add(xc + x1, yc + y1);
}

// The geometry of the turn at vertex P = `self` between the segments
// last -> P (d0) and P -> next (d1), three distinct points, and the choice
// of its inside corner.
//
// m = (w0 + w1) / 2 bisects the turn; for a turn by theta, |m| = h cos(theta / 2).
// Scaled by h² / m2 it reaches the meeting point of the two offset lines
// (the miter point): its projection on w0 (and on w1) is then h.  The miter,
// from the inside corner to the tip, is 2 h² / |m| long, so its ratio to the
// line width 2 h is h / |m|, and it exceeds miter_limit exactly when
// h² > m2 * miter_limit².  An exact reversal has m2 = 0: always a bevel.
struct Corner {
  double px, py;
  Vec d0, d1, w0, w1;
  Vec m; // scaled to the miter point when m2 > kStraightSquared
  double m2, cross, dot;
  // Too little turn to draw (see straight_on): both sides take P -+ w0.
  bool straight;
  // The inside offsets of the turn: w (the reverse side) when cross > 0,
  // -w (the forward side) otherwise.
  double inner;
  // The inside takes the miter point P + inner m alone (else it runs
  // P + inner w0, P, P + inner w1).
  bool inner_miter;
};

Vec scaled(Vec a, double s) { return Vec{a.x * s, a.y * s}; }

// Whether the inside corner of c may be the miter point Q = P + i alone:
// whether the kite that it cuts out of the outline (see the top of the
// file), between P and the inside offsets i0 = inner w0, i = inner m,
// i1 = inner w1 (here at a right angle),
//
//   last ------ P + i1 +-------+ P
//                      |  kite |
//                    Q +-------+ P + i0
//                              |
//                             next
//
// lies inside both segments' rectangles: Q ahead of `last` along d0 and
// before `next` along d1 (the miter length h tan(theta / 2) from P fits on
// both segments), and for a turn of less than 90 degrees, where the kite's
// far corners reach farther (h sin(theta)), P + i1 ahead of `last` and
// P + i0 before `next` as well.  A short segment at a sharp turn, or at a
// gentle turn of a pen wider than the curve it follows, therefore takes
// the vertex form.
bool inner_miter_fits(const Corner &c) {
  const Vec i = scaled(c.m, c.inner), i0 = scaled(c.w0, c.inner), i1 = scaled(c.w1, c.inner);
  // Evaluated in full and combined without branches: on ordinary paths the
  // outcome of each test is as good as random.
  const bool miter_fits = (c.m2 > kStraightSquared) & ((c.d0.x + i.x) * c.d0.x + (c.d0.y + i.y) * c.d0.y > 0) &
                          ((c.d1.x - i.x) * c.d1.x + (c.d1.y - i.y) * c.d1.y > 0);
  // sin(theta) <= tan(theta / 2) from 90 degrees on: covered by the above.
  const bool corners_fit = (c.dot <= 0) | (((c.d0.x + i1.x) * c.d0.x + (c.d0.y + i1.y) * c.d0.y >= 0) &
                                           ((c.d1.x - i0.x) * c.d1.x + (c.d1.y - i0.y) * c.d1.y >= 0));
  return miter_fits & corners_fit;
}

// Whether the turn of c is drawn as none, both sides taking P -+ w0: its
// cross product has a square below kStraightSquared and its dot product is
// not negative, and it shifts the offset lines by no more than the shorter
// segment's length.  The segment after P then starts from the offsets of
// the one before, turned by h sin(theta) at most.  The cross product is not
// scaled by the lengths, so below segments of about 1e-3 the first test
// passes at real turns; where their shift exceeds a segment (a tiny curve
// under a wide pen) the segment's piece would cross itself at its inside
// and wind backwards, and the turn is drawn as one.
bool straight_on(const Corner &c, double h) {
  if (!(c.cross * c.cross < kStraightSquared && c.dot >= 0)) return false;
  // h sin(theta) <= min(|d0|, |d1|), with sin(theta) = cross / (|d0| |d1|).
  const double l0 = c.d0.x * c.d0.x + c.d0.y * c.d0.y, l1 = c.d1.x * c.d1.x + c.d1.y * c.d1.y;
  return h * h * c.cross * c.cross <= l0 * l1 * (l0 < l1 ? l0 : l1);
}

Corner corner_at(const VekVpath *vpath, int last, int self, int next, double h) {
  Corner c;
  c.px = vpath[self].x;
  c.py = vpath[self].y;
  c.d0 = difference(vpath, self, last);
  c.d1 = difference(vpath, next, self);
  c.w0 = offset_vector(c.d0, h);
  c.w1 = offset_vector(c.d1, h);
  c.m = Vec{(c.w0.x + c.w1.x) * 0.5, (c.w0.y + c.w1.y) * 0.5};
  c.m2 = c.m.x * c.m.x + c.m.y * c.m.y;
  c.cross = c.d1.x * c.d0.y - c.d0.x * c.d1.y;
  c.dot = c.d0.x * c.d1.x + c.d0.y * c.d1.y;
  if (c.m2 > kStraightSquared) c.m = scaled(c.m, h * h / c.m2);
  c.straight = straight_on(c, h);
  c.inner = c.cross > 0 ? 1 : -1;
  c.inner_miter = !c.straight && inner_miter_fits(c);
  return c;
}

double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// A convex polygon cut down by half-planes: its n points in order, in
// pts[cur]; empty with fewer than three.  A cut keeps or splits each edge,
// so it gives at most twice the points it takes (one more, when the polygon
// is convex to the last bit); a polygon grown past kMaxClipPoints is given
// up on (`given_up`), and what it was for errs on the safe side.
struct ConvexClip {
  Vec pts[2][2 * kMaxClipPoints + 2];
  int n = 0, cur = 0;
  bool given_up = false;

  bool empty() const { return n < 3; }

  void start(const Vec *from, int count) {
    cur = 0;
    n = count;
    given_up = false;
    for (int k = 0; k < count; k++) pts[0][k] = from[k];
  }

  // Keeps the part where (x - a) . normal >= 0.
  void cut(Vec a, Vec normal) {
    if (given_up || empty()) return;
    const Vec *in = pts[cur];
    Vec *out = pts[1 - cur];
    int kept = 0;
    for (int k = 0; k < n; k++) {
      const Vec p = in[k], q = in[k + 1 < n ? k + 1 : 0];
      const double fp = (p.x - a.x) * normal.x + (p.y - a.y) * normal.y;
      const double fq = (q.x - a.x) * normal.x + (q.y - a.y) * normal.y;
      if (fp >= 0) out[kept++] = p;
      if ((fp >= 0) != (fq >= 0)) {
        const double t = fp / (fp - fq);
        out[kept++] = Vec{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
      }
    }
    cur = 1 - cur;
    n = kept;
    given_up = n > kMaxClipPoints;
  }

  // Whether what is left has an area (a polygon given up on counts as
  // having one).
  bool has_area() const {
    if (given_up) return true;
    if (empty()) return false;
    double a = 0;
    for (int k = 0; k < n; k++) a += cross(pts[cur][k], pts[cur][k + 1 < n ? k + 1 : 0]);
    return a != 0;
  }
};

// Starts `common` with the inside kite of c (first == true), or keeps the
// part of it in that kite.  The kites of an ordinary closed shape have
// nothing in common after two or three corners; a fine polygon narrower
// than the pen, whose inside offset is a whole inverted copy of it, grows a
// common part of many points, and is given up on: taken as shared, which
// sends the closing corner through its vertex (always solid).
void meet_kite(ConvexClip *common, const Corner &c, bool first) {
  const Vec p{c.px, c.py};
  const Vec i = scaled(c.m, c.inner), i0 = scaled(c.w0, c.inner), i1 = scaled(c.w1, c.inner);
  const Vec kite[4] = {p, {p.x + i0.x, p.y + i0.y}, {p.x + i.x, p.y + i.y}, {p.x + i1.x, p.y + i1.y}};
  if (first) {
    common->start(kite, 4);
    return;
  }
  // The kite is convex; inside it lies left of its edges when it turns
  // counterclockwise (from i0 to i1), right of them otherwise.
  const double side = cross(i0, i1) > 0 ? 1 : -1;
  for (int k = 0; k < 4; k++) {
    const Vec a = kite[k], b = kite[(k + 1) % 4];
    common->cut(a, Vec{-(b.y - a.y) * side, (b.x - a.x) * side});
  }
}

// The sense of a closed subpath (from `begin` to its final point `end`,
// which equals it) that is a convex polygon the pen covers all over, or 0.
// Convex: every turn goes the same way (sense +1 where the corners' cross
// products are positive, so that the reverse side is the inside), and the
// turns add up to one full turn, not more.  Covered: no point lies h or
// more inside from every edge's line (the half-planes beyond the inside
// offset lines have nothing in common), so that every inside point lies
// within h of its nearest edge, in that edge's rectangle.  The inside side
// of the outline then adds nothing to the stroke: the outside contour alone
// bounds it.
int covered_convex_sense(const VekVpath *vpath, int begin, int end, double h, ConvexClip *clip) {
  const int second = next_distinct(vpath, begin, begin);
  // The directions of the segments turn one way, by less than pi at each
  // corner (a reversal is refused), so their y component changes sign
  // twice in each full turn.
  int sense = 0, y_changes = 0, y_first = 0, y_sign = 0;
  double x0 = vpath[begin].x, y0 = vpath[begin].y, x1 = x0, y1 = y0;
  Vec d0 = difference(vpath, second, begin); // the segment arriving at a
  for (int a = second;;) {
    // At `end` the turn is into the first segment.
    const int b = a == end ? second : next_distinct(vpath, a, a);
    const Vec d1 = a == end ? difference(vpath, second, begin) : difference(vpath, b, a);
    const double turn_cross = d1.x * d0.y - d0.x * d1.y, turn_dot = d0.x * d1.x + d0.y * d1.y;
    const int s = (turn_cross > 0) - (turn_cross < 0);
    if (s == 0 ? !(turn_dot > 0) : sense != 0 && s != sense) return 0; // a reversal, or turns both ways
    if (s != 0) sense = s;
    const int ys = (d1.y > 0) - (d1.y < 0);
    if (ys != 0 && y_sign == 0) y_first = ys;
    if (ys != 0 && y_sign != 0 && ys != y_sign) y_changes++;
    if (ys != 0) y_sign = ys;
    x0 = std::fmin(x0, vpath[a].x), y0 = std::fmin(y0, vpath[a].y);
    x1 = std::fmax(x1, vpath[a].x), y1 = std::fmax(y1, vpath[a].y);
    if (a == end) break;
    d0 = d1;
    a = b;
  }
  if (y_sign != y_first) y_changes++; // around the cycle
  if (sense == 0 || y_changes != 2) return 0;
  // The box of the points holds all the inside.
  const Vec box[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  clip->start(box, 4);
  for (int a = begin; a != end && !clip->empty();) {
    const int b = next_distinct(vpath, a, a);
    const Vec iw = scaled(offset_vector(difference(vpath, b, a), h), sense);
    clip->cut(Vec{vpath[a].x + iw.x, vpath[a].y + iw.y}, iw);
    a = b;
  }
  return clip->has_area() ? 0 : sense;
}

// Appends the join of corner c to both lists.
void render_seg(List *forw, List *rev, const Corner &c, int join, double h, double miter_limit, double flatness) {
  const double px = c.px, py = c.py;
  const Vec w0 = c.w0, w1 = c.w1, m = c.m;
  if (join == VEK_JOIN_MITER && h * h > c.m2 * miter_limit * miter_limit) join = VEK_JOIN_BEVEL;

  if (c.straight) {
    forw->add(px - w0.x, py - w0.y);
    rev->add(px + w0.x, py + w0.y);
    return;
  }

  if (c.cross > 0) {
    // Turning so that the reverse side is the inside.
    if (c.inner_miter) {
      rev->add(px + m.x, py + m.y);
    } else {
      rev->add(px + w0.x, py + w0.y);
      rev->add(px, py);
      rev->add(px + w1.x, py + w1.y);
    }
    if (join == VEK_JOIN_MITER) {
      forw->add(px - m.x, py - m.y);
    } else if (join == VEK_JOIN_BEVEL) {
      forw->add(px - w0.x, py - w0.y);
      forw->add(px - w1.x, py - w1.y);
    } else if (join == VEK_JOIN_ROUND) {
      vek_svp_vpath_stroke_arc(forw, px, py, -w0.x, -w0.y, -w1.x, -w1.y, h, flatness);
    }
  } else {
    // The forward side is the inside.
    if (c.inner_miter) {
      forw->add(px - m.x, py - m.y);
    } else {
      forw->add(px - w0.x, py - w0.y);
      forw->add(px, py);
      forw->add(px - w1.x, py - w1.y);
    }
    if (join == VEK_JOIN_MITER) {
      rev->add(px + m.x, py + m.y);
    } else if (join == VEK_JOIN_BEVEL) {
      rev->add(px + w0.x, py + w0.y);
      rev->add(px + w1.x, py + w1.y);
    } else if (join == VEK_JOIN_ROUND) {
      vek_svp_vpath_stroke_arc(rev, px, py, w0.x, w0.y, w1.x, w1.y, -h, flatness);
    }
  }
}

// Appends the cap at point `self` of the segment arriving from `last`: from
// the forward side P - w0 to the reverse side P + w0.  t = (-w0.y, w0.x) is
// the direction of travel scaled to h.
void render_cap(List *list, const VekVpath *vpath, int last, int self, int cap, double h, double flatness) {
  const double px = vpath[self].x, py = vpath[self].y;
  const Vec w0 = offset_vector(difference(vpath, self, last), h);
  const Vec t{-w0.y, w0.x};
  switch (cap) {
  case VEK_CAP_BUTT:
    list->add(px - w0.x, py - w0.y);
    list->add(px + w0.x, py + w0.y);
    break;
  case VEK_CAP_SQUARE:
    list->add(px - w0.x + t.x, py - w0.y + t.y);
    list->add(px + w0.x + t.x, py + w0.y + t.y);
    break;
  case VEK_CAP_ROUND: {
    // A half circle through P + t, in k pieces.
    int k = arc_pieces_around(kPi, arc_step(flatness, h), h, px, py);
    list->add(px - w0.x, py - w0.y);
    for (int i = 1; i < k; i++) {
      double theta = kPi * i / k;
      double c = std::cos(theta), s = std::sin(theta);
      list->add(px - c * w0.x + s * t.x, py - c * w0.y + s * t.y);
    }
    list->add(px + w0.x, py + w0.y);
    break;
  }
  default:
    break;
  }
}

// A round pen at least kHugePenRatio times as wide (in half-width) as the
// whole path's extent: a path that is a dot beside the pen.
constexpr double kHugePenRatio = 1048576; // 2^20

// Whether the pen of half-width h dwarfs the path: every coordinate finite
// and the diagonal of the path's box at most |h| / kHugePenRatio.
bool pen_dwarfs_path(const VekVpath *vpath, double h) {
  double r = std::fabs(h);
  if (!(r > 0) || r == INFINITY || vpath[0].code == VEK_END) return false;
  double x0 = vpath[0].x, x1 = x0, y0 = vpath[0].y, y1 = y0;
  // Bound: the path's elements.
  for (int i = 0; vpath[i].code != VEK_END; i++) {
    if (!std::isfinite(vpath[i].x) || !std::isfinite(vpath[i].y)) return false;
    x0 = std::min(x0, vpath[i].x), x1 = std::max(x1, vpath[i].x);
    y0 = std::min(y0, vpath[i].y), y1 = std::max(y1, vpath[i].y);
  }
  return std::hypot(x1 - x0, y1 - y0) * kHugePenRatio <= r;
}

// The outline of a round pen that dwarfs its path (pen_dwarfs_path): the
// path's convex hull grown by h, one convex contour of an arc at each hull
// vertex and straight offset edges between.  Returns false (and adds
// nothing) unless some subpath is drawn and every open one has round caps
// (the joins are round).
//
// Why.  Each join of such a stroke is an arc of radius |h| around centres
// that lie within d of each other, so the arcs of all joins nearly coincide
// and their chords cross each other's wherever their angles interleave: a
// few dozen joins of thousands of pieces each made tens of millions of
// crossings for the intersector.  The pen's area (every point within |h| of
// the path) is the hull grown by |h| up to a sliver of at most d^2 / (8 |h|)
// <= |h| * 2^-43 beside a hull edge that no segment runs along: far below
// the deviation of the arcs themselves (|h| * 1.2e-9 at their finest).
bool huge_round_pen(const VekVpath *vpath, double h, int cap_kind, double flatness, List *result) {
  double r = std::fabs(h);
  int n_elems = 0;
  while (vpath[n_elems].code != VEK_END) n_elems++;
  // The points of the drawn subpaths (at most one per element), and the
  // hull's two chains (at most two per point).
  Vec *pts = vek_new<Vec>(static_cast<size_t>(n_elems) + 1);
  Vec *hull = vek_new<Vec>(2 * static_cast<size_t>(n_elems) + 2);
  size_t n = 0;
  bool round = true;
  int begin = 0;
  // Bound (both loops): the path's elements, each visited once.
  while (round && vpath[begin].code != VEK_END) {
    const bool closed = vpath[begin].code == VEK_MOVETO;
    const int second = next_distinct(vpath, begin, begin);
    if (vpath[second].code != VEK_LINETO) {
      begin = second;
      continue;
    }
    pts[n++] = {vpath[begin].x, vpath[begin].y};
    int self = second, next = next_distinct(vpath, self, self);
    pts[n++] = {vpath[self].x, vpath[self].y};
    while (vpath[next].code == VEK_LINETO) {
      self = next;
      next = next_distinct(vpath, self, self);
      pts[n++] = {vpath[self].x, vpath[self].y};
    }
    const bool joined = closed && vpath[self].x == vpath[begin].x && vpath[self].y == vpath[begin].y;
    round = joined || cap_kind == VEK_CAP_ROUND;
    begin = next;
  }
  if (!round || n == 0) {
    std::free(pts);
    std::free(hull);
    return false;
  }

  // The convex hull, counter-clockwise for y up, by the monotone chain.
  std::sort(pts, pts + n, [](const Vec &a, const Vec &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  n = static_cast<size_t>(
      std::unique(pts, pts + n, [](const Vec &a, const Vec &b) { return a.x == b.x && a.y == b.y; }) - pts);
  auto turn = [](const Vec &o, const Vec &a, const Vec &b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  size_t m = 0;
  if (n == 1) {
    hull[m++] = pts[0];
  } else {
    // Bound (both chains): each point is pushed once and popped at most once
    // in each.
    for (size_t i = 0; i < n; i++) {
      while (m >= 2 && turn(hull[m - 2], hull[m - 1], pts[i]) <= 0) m--;
      hull[m++] = pts[i];
    }
    const size_t lower = m + 1;
    for (size_t i = n - 1; i-- > 0;) {
      while (m >= lower && turn(hull[m - 2], hull[m - 1], pts[i]) <= 0) m--;
      hull[m++] = pts[i];
    }
    m--; // the first point again
  }

  // At hull vertex i an arc, counter-clockwise, from the outward normal of
  // the edge arriving to that of the edge leaving; a single point makes a
  // circle of two half turns.  The contour's first point becomes its MOVETO.
  const int start = result->n;
  if (m == 1) {
    vek_svp_vpath_stroke_arc(result, hull[0].x, hull[0].y, r, 0, -r, 0, -r, flatness);
    vek_svp_vpath_stroke_arc(result, hull[0].x, hull[0].y, -r, 0, r, 0, -r, flatness);
  } else {
    // The normals reuse the point array: the hull has at most n points.
    Vec *normal = pts;
    for (size_t i = 0; i < m; i++) {
      const Vec &a = hull[i], &b = hull[(i + 1) % m];
      normal[i] = offset_vector(Vec{b.x - a.x, b.y - a.y}, r);
    }
    for (size_t i = 0; i < m; i++) {
      const Vec &in = normal[(i + m - 1) % m], &out = normal[i];
      vek_svp_vpath_stroke_arc(result, hull[i].x, hull[i].y, in.x, in.y, out.x, out.y, -r, flatness);
    }
  }
  result->path[start].code = VEK_MOVETO;
  result->add(result->path[start].x, result->path[start].y);
  std::free(pts);
  std::free(hull);
  return true;
}

} // namespace

VekVpath *vek_svp_vpath_stroke_raw(const VekVpath *vpath, VekStrokeJoin join, VekStrokeCap cap, double line_width,
                                   double miter_limit, double flatness) {
  const int join_kind = join, cap_kind = cap;
  const double h = 0.5 * line_width;
  List result = new_list();
  const bool dwarfed = pen_dwarfs_path(vpath, h);
  if (dwarfed && join_kind == VEK_JOIN_ROUND && huge_round_pen(vpath, h, cap_kind, flatness, &result)) {
    result.add(VEK_END, 0, 0);
    return result.path;
  }
  List forw = new_list(), rev = new_list();
  forw.angle_grid = rev.angle_grid = dwarfed;
  ConvexClip clip;

  int begin = 0;
  while (vpath[begin].code != VEK_END) {
    const bool closed = vpath[begin].code == VEK_MOVETO;
    forw.n = 0;
    rev.n = 0;
    const int second = next_distinct(vpath, begin, begin);
    if (vpath[second].code != VEK_LINETO) {
      begin = second; // no segment: nothing drawn, not even a dot
      continue;
    }
    int last = begin, self = second;
    int next = next_distinct(vpath, self, self);
    // In a closed subpath, while every corner so far takes its miter point,
    // the common part of their kites.
    bool kites_so_far = closed;
    // Whether some corner takes the vertex form.
    bool vertex_forms = false;
    while (vpath[next].code == VEK_LINETO) {
      const Corner c = corner_at(vpath, last, self, next, h);
      if (kites_so_far) {
        kites_so_far = c.inner_miter;
        if (kites_so_far) {
          meet_kite(&clip, c, last == begin);
          kites_so_far = !clip.empty();
        }
      }
      vertex_forms |= !c.straight && !c.inner_miter;
      render_seg(&forw, &rev, c, join_kind, h, miter_limit, flatness);
      last = self;
      self = next;
      next = next_distinct(vpath, self, self);
    }
    // `self` is the final point; `next` starts the next subpath.
    if (closed && vpath[self].x == vpath[begin].x && vpath[self].y == vpath[begin].y) {
      Corner c = corner_at(vpath, last, self, second, h);
      // Where all the kites of the cycle share an area (the inside of a
      // closed shape narrower than the pen turned inside out), the closing
      // corner goes through its vertex: no point then lies in every kite
      // (see the top of the file).
      if (kites_so_far && c.inner_miter) {
        meet_kite(&clip, c, false);
        if (clip.has_area()) c.inner_miter = false;
      }
      vertex_forms |= !c.straight && !c.inner_miter;
      render_seg(&forw, &rev, c, join_kind, h, miter_limit, flatness);
      // The vertex forms of a convex shape that the pen covers all over
      // cross each other near its middle (their number squared, for the
      // intersector): its inside side is left out instead.  Not for a join
      // value outside the enumeration, which leaves the outside side bare.
      const bool joined = join_kind == VEK_JOIN_MITER || join_kind == VEK_JOIN_ROUND || join_kind == VEK_JOIN_BEVEL;
      const int covered = vertex_forms && joined ? covered_convex_sense(vpath, begin, self, h, &clip) : 0;
      // A join value outside the enumeration leaves the outside of every
      // turn empty, so either list may be: an empty list gives no contour.
      if (covered >= 0 && forw.n > 0) {
        result.add(VEK_MOVETO, forw.path[forw.n - 1].x, forw.path[forw.n - 1].y);
        for (int i = 0; i < forw.n; i++) result.add(forw.path[i].x, forw.path[i].y);
      }
      if (covered <= 0 && rev.n > 0) {
        result.add(VEK_MOVETO, rev.path[0].x, rev.path[0].y);
        for (int i = rev.n - 1; i >= 0; i--) result.add(rev.path[i].x, rev.path[i].y);
      }
    } else {
      render_cap(&forw, vpath, last, self, cap_kind, h, flatness);
      if (forw.n > 0) {
        result.add(VEK_MOVETO, forw.path[0].x, forw.path[0].y);
        for (int i = 1; i < forw.n; i++) result.add(forw.path[i].x, forw.path[i].y);
        for (int i = rev.n - 1; i >= 0; i--) result.add(rev.path[i].x, rev.path[i].y);
        render_cap(&result, vpath, second, begin, cap_kind, h, flatness);
        result.add(forw.path[0].x, forw.path[0].y);
      } else if (rev.n > 0) {
        // Neither the caps nor the outside of the joins added a point (cap
        // and join values outside their enumerations): the contour is the
        // reverse side alone, closed on its own first point.
        result.add(VEK_MOVETO, rev.path[rev.n - 1].x, rev.path[rev.n - 1].y);
        for (int i = rev.n - 2; i >= 0; i--) result.add(rev.path[i].x, rev.path[i].y);
        result.add(rev.path[rev.n - 1].x, rev.path[rev.n - 1].y);
      }
    }
    begin = next;
  }

  std::free(forw.path);
  std::free(rev.path);
  result.add(VEK_END, 0, 0);
  return result.path;
}

VekSvp *vek_svp_vpath_stroke(const VekVpath *vpath, VekStrokeJoin join, VekStrokeCap cap, double line_width,
                             double miter_limit, double flatness) {
  VekVpath *outline = vek_svp_vpath_stroke_raw(vpath, join, cap, line_width, miter_limit, flatness);
  VekSvp *raw = vek_svp_from_vpath(outline);
  std::free(outline);
  VekSvpWriter *writer = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  vek_svp_intersector(raw, writer);
  VekSvp *clean = vek_svp_writer_rewind_reap(writer);
  vek_svp_free(raw);
  return clean;
}
