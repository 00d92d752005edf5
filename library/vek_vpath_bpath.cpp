// Flattening of cubic Bezier curves into polylines.
//
// Adaptive flattening (vek_bez_path_to_vec).  A cubic piece z0 z1 z2 z3 is
// replaced by its chord z0-z3 when both control points stand within the
// flatness f of the chord's line and project onto the chord in order;
// otherwise it is split at t = 1/2 (de Casteljau) and both halves are treated
// alike, first half first.  With d = z3 - z0 = (dx, dy) and L = |d|^2:
//
//      z1            z2         p1 = cross(z1 - z0, d)   = |d| * dist(z1, line)
//       *.          .*          p2 = cross(z3 - z2, d)   = |d| * dist(z2, line)
//       :  .      .  :          t1 = dot(z1 - z0, d)     = |d| * (z1 along d)
//   z0  *-----+------* z3       t2 = dot(z3 - z2, d)     = |d| * (z2 back from z3)
//          chord
//
// so "dist > f" is p^2 > f^2 * L = F, with no square root.  The piece is split
// when p1^2 > F or p2^2 > F (too far off the line), when t1 < 0 and t1^2 > F
// or t2 < 0 and t2^2 > F (a control point more than f behind z0 or beyond z3),
// or when 2 * t1 > L or 2 * t2 > L (z1 past the chord's midpoint towards z3,
// or z2 towards z0, so the curve may fold back on itself).  A chord shorter
// than sqrt(kMinChord2) ends the subdivision whatever the control points are.
//
// Fixed-depth flattening (vek_bezier_to_vec) splits `level` times and writes
// the curve's points at t = k / 2^level.
#include "vek_vpath_bpath.h"

#include <cmath>

#include "vek_misc_private.h"
#include "vek_vpath.h"

namespace {

// Squared chord length below which a piece is drawn as its chord: such a
// piece is shorter than about 0.03 units, below any visible detail, and the
// rule ends the recursion for flatness 0 too.
constexpr double kMinChord2 = 0.001;

// Deepest subdivision of one cubic.  Halving the parameter 64 times leaves
// pieces of 2^-64 of the curve: a curve must span more than
// sqrt(kMinChord2) * 2^64, about 5.8e17 units, before this depth is reached
// by a genuine need.  It is reached otherwise only where rounding has stopped
// the split from shrinking the piece (neighbouring doubles whose midpoints
// round back onto them, at coordinates far beyond 2^53 times the chord), which
// would recurse forever; the piece is then drawn as its chord.  It also bounds
// the stack at 64 frames.
constexpr int kMaxDepth = 64;

// Most elements one call writes by subdividing: 2^22 (96 MiB).  The depth
// bound alone allows 2^64 pieces per cubic, and a curve spanning 1e300 units
// (or a flatness of 1e-300) asks for that many.  Once the output holds this
// many elements no piece is split any more: each curve still pending is
// finished with at most kMaxDepth chords, and the call warns once.  Ordinary
// curves need a few hundred points at most.
constexpr int kMaxFlattenPoints = 1 << 22;

// Initial capacity of the output path.
constexpr int kInitialPath = 16;

struct Out {
  VekVpath *path;
  int n;
  int n_max;
  bool coarse; // a piece was left unsplit at kMaxFlattenPoints
};

// A cubic piece: start point, two control points, end point.
struct Cubic {
  double x0, y0, x1, y1, x2, y2, x3, y3;
};

// True when the chord of the piece is no acceptable replacement for it.
bool needs_split(const Cubic &c, double flatness) {
  double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2, x3 = c.x3, y3 = c.y3;
  double dx = x3 - x0, dy = y3 - y0;
  double L = dx * dx + dy * dy;
  if (L < kMinChord2) return false;
  double F = flatness * flatness * L;
  double p1 = (y1 - y0) * dx - (x1 - x0) * dy;
  if (p1 * p1 > F) return true;
  double p2 = (y3 - y2) * dx - (x3 - x2) * dy;
  if (p2 * p2 > F) return true;
  double t1 = (x1 - x0) * dx + (y1 - y0) * dy;
  if (t1 < 0 && t1 * t1 > F) return true;
  double t2 = (x3 - x2) * dx + (y3 - y2) * dy;
  if (t2 < 0 && t2 * t2 > F) return true;
  return 2 * t1 > L || 2 * t2 > L;
}

bool all_finite(const Cubic &c) {
  return std::isfinite(c.x0) && std::isfinite(c.y0) && std::isfinite(c.x1) && std::isfinite(c.y1) &&
         std::isfinite(c.x2) && std::isfinite(c.y2) && std::isfinite(c.x3) && std::isfinite(c.y3);
}

// De Casteljau split at t = 1/2 into the halves a (z0 .. m) and b (m .. z3):
//   a1 = (z0 + z1) / 2, a2 = (z0 + 2 z1 + z2) / 4, m = (a2 + b1) / 2,
//   b1 = (z1 + 2 z2 + z3) / 4, b2 = (z2 + z3) / 2.
void split_half(const Cubic &c, Cubic *a, Cubic *b) {
  double xa1 = (c.x0 + c.x1) * 0.5, ya1 = (c.y0 + c.y1) * 0.5;
  double xa2 = (c.x0 + 2 * c.x1 + c.x2) * 0.25, ya2 = (c.y0 + 2 * c.y1 + c.y2) * 0.25;
  double xb1 = (c.x1 + 2 * c.x2 + c.x3) * 0.25, yb1 = (c.y1 + 2 * c.y2 + c.y3) * 0.25;
  double xb2 = (c.x2 + c.x3) * 0.5, yb2 = (c.y2 + c.y3) * 0.5;
  double xm = (xa2 + xb1) * 0.5, ym = (ya2 + yb1) * 0.5;
  *a = {c.x0, c.y0, xa1, ya1, xa2, ya2, xm, ym};
  *b = {xm, ym, xb1, yb1, xb2, yb2, c.x3, c.y3};
}

// Appends the flattened piece.  A non-finite piece is never split: its
// halves would be as non-finite as itself (inf stays inf, inf - inf is NaN),
// so the subdivision could not end; it is drawn as its chord.
//
// Bound: every call either writes a point or splits, and splits stop at depth
// kMaxDepth and once the output holds kMaxFlattenPoints elements; so a call
// writes at most kMaxFlattenPoints + kMaxDepth points per curve.
void render_piece(Out &out, const Cubic &c, double flatness, int depth) {
  if (depth < kMaxDepth && needs_split(c, flatness) && all_finite(c)) {
    if (out.n >= kMaxFlattenPoints) {
      out.coarse = true;
      vek_vpath_add_point(&out.path, &out.n, &out.n_max, VEK_LINETO, c.x3, c.y3);
      return;
    }
    Cubic a, b;
    split_half(c, &a, &b);
    render_piece(out, a, flatness, depth + 1);
    render_piece(out, b, flatness, depth + 1);
    return;
  }
  vek_vpath_add_point(&out.path, &out.n, &out.n_max, VEK_LINETO, c.x3, c.y3);
}

} // namespace

// Appends the flattened cubic to the growing path (*p_vpath, *pn, *pn_max):
// the end points of the accepted pieces in order, never the start point.
// Returns true when the output bound left a piece coarser than flatness.
static bool vek_vpath_render_bez(VekVpath **p_vpath, int *pn, int *pn_max, double x0, double y0, double x1, double y1,
                                 double x2, double y2, double x3, double y3, double flatness) {
  Out out = {*p_vpath, *pn, *pn_max, false};
  render_piece(out, {x0, y0, x1, y1, x2, y2, x3, y3}, flatness, 0);
  *p_vpath = out.path;
  *pn = out.n;
  *pn_max = out.n_max;
  return out.coarse;
}

VekPoint *vek_bezier_to_vec(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                            VekPoint *p, int level) {
  if (level < 1) {
    p[0] = {x3, y3};
    return p + 1;
  }
  if (level == 1) {
    p[0] = {(x0 + 3 * (x1 + x2) + x3) * 0.125, (y0 + 3 * (y1 + y2) + y3) * 0.125};
    p[1] = {x3, y3};
    return p + 2;
  }
  Cubic a, b;
  split_half({x0, y0, x1, y1, x2, y2, x3, y3}, &a, &b);
  p = vek_bezier_to_vec(a.x0, a.y0, a.x1, a.y1, a.x2, a.y2, a.x3, a.y3, p, level - 1);
  return vek_bezier_to_vec(b.x0, b.y0, b.x1, b.y1, b.x2, b.y2, b.x3, b.y3, p, level - 1);
}

VekVpath *vek_bez_path_to_vec(const VekBpath *bez, double flatness) {
  int n = 0, n_max = kInitialPath;
  VekVpath *vec = vek_new<VekVpath>(kInitialPath);
  double x = 0, y = 0; // the current point
  bool coarse = false;
  for (int i = 0;; i++) {
    const VekBpath &e = bez[i];
    switch (e.code) {
    case VEK_MOVETO:
    case VEK_MOVETO_OPEN:
    case VEK_LINETO:
      vek_vpath_add_point(&vec, &n, &n_max, e.code, e.x3, e.y3);
      x = e.x3;
      y = e.y3;
      break;
    case VEK_CURVETO:
      coarse |= vek_vpath_render_bez(&vec, &n, &n_max, x, y, e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, flatness);
      x = e.x3;
      y = e.y3;
      break;
    case VEK_END:
      vek_vpath_add_point(&vec, &n, &n_max, VEK_END, 0, 0);
      if (coarse)
        vek_warn("vek_bez_path_to_vec: more than %d points; the curves beyond them are drawn coarser than the "
                 "flatness\n",
                 kMaxFlattenPoints);
      return vec;
    default: // not a path code: skipped
      break;
    }
  }
}
