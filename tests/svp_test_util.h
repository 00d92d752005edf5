// Test helpers for sorted vector paths, shared by the test families that
// produce or consume SVPs:
//
//  - random closed polygons (vpaths) of several kinds, built to force the
//    degenerate cases of a sweep: shared vertices, collinear overlapping
//    edges, horizontal edges, duplicate contours;
//  - winding numbers computed independently of any SVP code, straight from
//    a polygon's edges, and the winding number of an SVP at a point;
//  - a validity check of an SVP as a renderer needs it;
//  - an SVP made by concatenating two SVPs' segments in sorted order.
//
// Everything is header-only and uses only the public C interface.
#ifndef VEK_TEST_SVP_TEST_UTIL_H
#define VEK_TEST_SVP_TEST_UTIL_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libvek.h"

namespace svp_test {

// ---- Polygons ---------------------------------------------------------------

// One closed contour: its vertices, the first not repeated at the end.
using Contour = std::vector<VekPoint>;

// A VEK_MOVETO ... VEK_END path closing every contour on its start point.
// Free with free().
inline VekVpath *vpath_from_contours(const std::vector<Contour> &contours) {
  size_t n = 1;
  for (const Contour &c : contours) n += c.size() + 1;
  VekVpath *vp = static_cast<VekVpath *>(std::malloc(n * sizeof(VekVpath)));
  size_t i = 0;
  for (const Contour &c : contours) {
    if (c.empty()) continue;
    for (size_t j = 0; j <= c.size(); j++) {
      const VekPoint &p = c[j % c.size()];
      vp[i].code = j == 0 ? VEK_MOVETO : VEK_LINETO;
      vp[i].x = p.x;
      vp[i].y = p.y;
      i++;
    }
  }
  vp[i].code = VEK_END;
  vp[i].x = vp[i].y = 0;
  return vp;
}

// Kinds of random polygon input.
enum class PolyKind {
  Random,     // vertices anywhere in [0, size)^2: generic crossings
  CoarseGrid, // vertices on a 5 x 5 grid: shared vertices, collinear
              // overlapping edges, horizontal edges, exact degeneracies
  FineGrid,   // integer vertices in [0, size)^2: many horizontals, some
              // exact coincidences
  Duplicated, // a random contour, then the same contour again (half the
              // time reversed) and a coarse-grid one
  Star        // a star polygon with its points on a circle
};

inline const char *poly_kind_name(PolyKind k) {
  switch (k) {
  case PolyKind::Random:
    return "Random";
  case PolyKind::CoarseGrid:
    return "CoarseGrid";
  case PolyKind::FineGrid:
    return "FineGrid";
  case PolyKind::Duplicated:
    return "Duplicated";
  case PolyKind::Star:
    return "Star";
  }
  return "?";
}

// A random contour of n vertices of the given kind in [0, size)^2.
inline Contour random_contour(std::mt19937 &rng, PolyKind kind, int n, double size) {
  Contour c;
  std::uniform_real_distribution<double> u(0, size);
  switch (kind) {
  case PolyKind::Random:
  case PolyKind::Duplicated:
    for (int i = 0; i < n; i++) c.push_back({u(rng), u(rng)});
    break;
  case PolyKind::CoarseGrid: {
    std::uniform_int_distribution<int> g(0, 4);
    for (int i = 0; i < n; i++) c.push_back({g(rng) * size / 4, g(rng) * size / 4});
    break;
  }
  case PolyKind::FineGrid: {
    std::uniform_int_distribution<int> g(0, static_cast<int>(size) - 1);
    for (int i = 0; i < n; i++) c.push_back({static_cast<double>(g(rng)), static_cast<double>(g(rng))});
    break;
  }
  case PolyKind::Star: {
    // n points on a circle, joined k apart with k coprime to n.
    int k = n / 2 - 1;
    while (k > 1 && std::gcd(n, k) != 1) k--;
    if (k < 1) k = 1;
    double r = size / 2, phase = u(rng);
    for (int i = 0; i < n; i++) {
      double t = phase + 2 * std::numbers::pi * static_cast<double>((static_cast<long>(i) * k) % n) / n;
      c.push_back({r + r * std::cos(t), r + r * std::sin(t)});
    }
    break;
  }
  }
  return c;
}

// Contours for one random test case.
inline std::vector<Contour> random_polygon(std::mt19937 &rng, PolyKind kind, int n, double size) {
  std::vector<Contour> cs;
  if (kind == PolyKind::Duplicated) {
    Contour c = random_contour(rng, PolyKind::Random, n, size);
    cs.push_back(c);
    if (rng() & 1) std::reverse(c.begin(), c.end());
    cs.push_back(c);
    cs.push_back(random_contour(rng, PolyKind::CoarseGrid, n, size));
  } else {
    cs.push_back(random_contour(rng, kind, n, size));
    if (kind != PolyKind::Star && (rng() & 1)) cs.push_back(random_contour(rng, kind, n / 2 + 3, size));
  }
  return cs;
}

// Prints contours as C++ initialisers, for replaying a failing case.
inline std::string contours_to_string(const std::vector<Contour> &cs) {
  std::ostringstream os;
  os.precision(17);
  os << "{";
  for (const Contour &c : cs) {
    os << "{";
    for (const VekPoint &p : c) os << "{" << p.x << ", " << p.y << "}, ";
    os << "}, ";
  }
  os << "}";
  return os.str();
}

// ---- Winding numbers -------------------------------------------------------------

// Winding number of the closed contours at (x, y), from their edges alone:
// +1 for each edge running down (y increasing) that passes left of the
// point, -1 for each running up.  Each edge covers the half-open y range
// [min y, max y), so a point level with a vertex counts it once.
inline int contours_winding(const std::vector<Contour> &cs, double x, double y) {
  int w = 0;
  for (const Contour &c : cs) {
    for (size_t i = 0; i < c.size(); i++) {
      const VekPoint &a = c[i], &b = c[(i + 1) % c.size()];
      bool down = a.y <= y && y < b.y, up = b.y <= y && y < a.y;
      if (!down && !up) continue;
      double xc = a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
      if (xc < x) w += down ? 1 : -1;
    }
  }
  return w;
}

// Winding number of an SVP at (x, y): each piece left of the point that
// spans y (half-open) adds +1 when its segment's dir is 1 and -1 when 0.
inline int svp_winding(const VekSvp *svp, double x, double y) {
  int w = 0;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    for (int j = 0; j + 1 < s.n_points; j++) {
      const VekPoint &a = s.points[j], &b = s.points[j + 1];
      if (!(a.y <= y && y < b.y)) continue;
      double xc = a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
      if (xc < x) w += s.dir ? 1 : -1;
    }
  }
  return w;
}

// Distance from (x, y) to the segment a-b.
inline double point_seg_dist(double x, double y, VekPoint a, VekPoint b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Distance from (x, y) to the nearest edge of the contours.
inline double contours_dist(const std::vector<Contour> &cs, double x, double y) {
  double d = INFINITY;
  for (const Contour &c : cs)
    for (size_t i = 0; i < c.size(); i++) d = std::min(d, point_seg_dist(x, y, c[i], c[(i + 1) % c.size()]));
  return d;
}

// Whether winding number w is inside under rule (the rule table).
inline bool rule_inside(VekWindRule rule, int w) {
  switch (rule) {
  case VEK_WIND_RULE_NONZERO:
    return w != 0;
  case VEK_WIND_RULE_INTERSECT:
    return w > 1;
  case VEK_WIND_RULE_ODDEVEN:
    return (w & 1) != 0;
  case VEK_WIND_RULE_POSITIVE:
    return w > 0;
  }
  return false;
}

// ---- Validity ---------------------------------------------------------------------

// Checks what a renderer relies on in an SVP: every segment has at least two
// points with non-decreasing y, a bbox spanning them; segments are ordered by
// first point y, then x; no two pieces of different segments cross in their
// interiors by more than `tol` (a crossing is proper when each piece has its
// ends on opposite sides of the other's line, each more than tol away).
// With check_crossings false the last check is skipped.  Returns an empty
// string when valid, else what is wrong.
inline std::string svp_check_valid(const VekSvp *svp, double tol = 1e-6, bool check_crossings = true) {
  std::ostringstream err;
  struct Piece {
    VekPoint a, b;
    int seg;
  };
  std::vector<Piece> pieces;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    if (s.n_points < 2) {
      err << "segment " << i << " has " << s.n_points << " points";
      return err.str();
    }
    for (int j = 0; j < s.n_points; j++) {
      if (j > 0 && s.points[j].y < s.points[j - 1].y) {
        err << "segment " << i << " point " << j << " goes up";
        return err.str();
      }
      if (s.points[j].x < s.bbox.x0 || s.points[j].x > s.bbox.x1) {
        err << "segment " << i << " point " << j << " outside bbox";
        return err.str();
      }
    }
    if (s.bbox.y0 != s.points[0].y || s.bbox.y1 != s.points[s.n_points - 1].y) {
      err << "segment " << i << " bbox y0/y1 wrong";
      return err.str();
    }
    if (i > 0) {
      const VekPoint &p = svp->segs[i - 1].points[0], &q = s.points[0];
      if (q.y < p.y || (q.y == p.y && q.x < p.x)) {
        err << "segment " << i << " out of order";
        return err.str();
      }
    }
    for (int j = 0; j + 1 < s.n_points; j++) pieces.push_back({s.points[j], s.points[j + 1], i});
  }
  if (!check_crossings) return "";
  // Candidate pairs: pieces whose bounding boxes share a cell of a grid
  // whose columns and rows hold about equal numbers of piece ends (so that
  // geometry clustered in a small part of a huge extent still spreads over
  // the cells).  A pair is tested only in the cell that holds the lower
  // corner of the overlap of its boxes, so once.  The grid has about one
  // cell per piece, fewer where long pieces would be entered in too many
  // cells; a check of an SVP of n pieces whose boxes overlap little costs
  // about n log n, where testing every pair of overlapping y ranges cost n^2
  // for long pieces side by side.
  std::vector<double> xs, ys;
  for (const Piece &p : pieces) {
    xs.push_back(p.a.x);
    xs.push_back(p.b.x);
    ys.push_back(p.a.y);
    ys.push_back(p.b.y);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  // The boundaries of g cells over sorted values: value v lies in the cell
  // of the number of boundaries not above it.
  auto boundaries = [](const std::vector<double> &v, int g) {
    std::vector<double> b;
    for (int k = 1; k < g; k++) b.push_back(v[v.size() * static_cast<size_t>(k) / static_cast<size_t>(g)]);
    return b;
  };
  auto cell_in = [](const std::vector<double> &b, double v) {
    return static_cast<int>(std::upper_bound(b.begin(), b.end(), v) - b.begin());
  };
  int g = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(pieces.size())), 1.0, 512.0));
  std::vector<double> bx, by;
  for (;;) {
    bx = boundaries(xs, g);
    by = boundaries(ys, g);
    double entries = 0;
    for (const Piece &p : pieces) {
      int cx = cell_in(bx, std::max(p.a.x, p.b.x)) - cell_in(bx, std::min(p.a.x, p.b.x));
      int cy = cell_in(by, p.b.y) - cell_in(by, p.a.y);
      entries += (cx + 1.0) * (cy + 1.0);
    }
    if (g == 1 || entries <= 16.0 * static_cast<double>(pieces.size()) + 1024) break;
    g /= 2;
  }
  // Each cell lists its sloped pieces and its horizontal ones apart: two
  // horizontal pieces never cross (on one line their sides are 0), and a
  // line may hold many of them side by side or overlapping.
  std::vector<std::vector<size_t>> sloped(static_cast<size_t>(g) * static_cast<size_t>(g)), flat(sloped.size());
  for (size_t k = 0; k < pieces.size(); k++) {
    const Piece &p = pieces[k];
    int cx0 = cell_in(bx, std::min(p.a.x, p.b.x)), cx1 = cell_in(bx, std::max(p.a.x, p.b.x));
    int cy0 = cell_in(by, p.a.y), cy1 = cell_in(by, p.b.y);
    std::vector<std::vector<size_t>> &cells = p.a.y == p.b.y ? flat : sloped;
    for (int cy = cy0; cy <= cy1; cy++)
      for (int cx = cx0; cx <= cx1; cx++)
        cells[static_cast<size_t>(cy) * static_cast<size_t>(g) + static_cast<size_t>(cx)].push_back(k);
  }
  auto side = [](const Piece &p, VekPoint q) {
    double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y, l = std::hypot(dx, dy);
    return l > 0 ? ((q.x - p.a.x) * dy - (q.y - p.a.y) * dx) / l : 0.0;
  };
  // Whether the pair crosses (tested in its home cell c only).
  auto crosses = [&](size_t c, const Piece &p, const Piece &q) {
    if (p.seg == q.seg) return false;
    double lo_x = std::max(std::min(p.a.x, p.b.x), std::min(q.a.x, q.b.x));
    double hi_x = std::min(std::max(p.a.x, p.b.x), std::max(q.a.x, q.b.x));
    double lo_y = std::max(p.a.y, q.a.y), hi_y = std::min(p.b.y, q.b.y);
    if (lo_x > hi_x || lo_y > hi_y) return false;
    size_t home =
        static_cast<size_t>(cell_in(by, lo_y)) * static_cast<size_t>(g) + static_cast<size_t>(cell_in(bx, lo_x));
    if (home != c) return false;
    double d1 = side(p, q.a), d2 = side(p, q.b), d3 = side(q, p.a), d4 = side(q, p.b);
    bool pq = (d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol);
    bool qp = (d3 > tol && d4 < -tol) || (d3 < -tol && d4 > tol);
    return pq && qp;
  };
  auto report = [&](const Piece &p, const Piece &q) {
    const Piece &first = p.seg < q.seg ? p : q, &second = p.seg < q.seg ? q : p;
    err.precision(17);
    err << "segments " << first.seg << " and " << second.seg << " cross: (" << first.a.x << "," << first.a.y << ")-("
        << first.b.x << "," << first.b.y << ") and (" << second.a.x << "," << second.a.y << ")-(" << second.b.x << ","
        << second.b.y << ")";
    return err.str();
  };
  for (size_t c = 0; c < sloped.size(); c++) {
    const std::vector<size_t> &in = sloped[c];
    for (size_t ii = 0; ii < in.size(); ii++) {
      const Piece &p = pieces[in[ii]];
      for (size_t jj = ii + 1; jj < in.size(); jj++)
        if (crosses(c, p, pieces[in[jj]])) return report(p, pieces[in[jj]]);
      for (size_t f : flat[c])
        if (crosses(c, p, pieces[f])) return report(p, pieces[f]);
    }
  }
  return "";
}

} // namespace svp_test

#endif
