// An independent model of anti-aliased coverage for the rasterization
// tests: the signed area of a polygon inside a rectangle, by clipping the
// polygon against the rectangle's four half-planes (which keeps its winding
// number inside the rectangle) and the shoelace formula.  Also random test
// polygons with the awkward features a rasterizer meets.
#ifndef VEK_TEST_RENDER_AA_ORACLE_H
#define VEK_TEST_RENDER_AA_ORACLE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libvek.h"

namespace vek_test {

// A closed polygon: the last point repeats the first.
using Poly = std::vector<VekPoint>;

inline VekVpath *vpath_of(const Poly &poly) {
  VekVpath *vp = static_cast<VekVpath *>(std::malloc((poly.size() + 1) * sizeof(VekVpath)));
  for (size_t i = 0; i < poly.size(); i++) vp[i] = {i == 0 ? VEK_MOVETO : VEK_LINETO, poly[i].x, poly[i].y};
  vp[poly.size()] = {VEK_END, 0, 0};
  return vp;
}

// Keeps the part of the closed polygon where side(p) >= 0; side is affine.
template <typename Side> Poly clip_half(const Poly &in, Side side) {
  Poly out;
  if (in.size() < 2) return out;
  for (size_t i = 0; i + 1 < in.size(); i++) {
    VekPoint a = in[i], b = in[i + 1];
    double sa = side(a), sb = side(b);
    if (sa >= 0) out.push_back(a);
    if ((sa >= 0) != (sb >= 0)) {
      double t = sa / (sa - sb);
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
  }
  if (!out.empty()) out.push_back(out[0]);
  return out;
}

// The winding-number-weighted area of the polygon inside [x0, x1) x [y0, y1)
// in the renderer's orientation (a path that runs down its left side covers
// positively; with y down that is a negative shoelace sum).
inline double signed_coverage(const Poly &poly, double x0, double y0, double x1, double y1) {
  Poly p = clip_half(poly, [=](VekPoint q) { return q.x - x0; });
  p = clip_half(p, [=](VekPoint q) { return x1 - q.x; });
  p = clip_half(p, [=](VekPoint q) { return q.y - y0; });
  p = clip_half(p, [=](VekPoint q) { return y1 - q.y; });
  double a = 0;
  for (size_t i = 0; i + 1 < p.size(); i++) a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  return -0.5 * a;
}

// A star-shaped polygon around (12, 12) within (0, 0)..(24, 24), of 3 to 14
// vertices; some snapped to pixel corners or half pixels, some repeating the
// previous y (horizontal edges), some pairs nearly coincident (slivers);
// either orientation.
inline Poly random_polygon(unsigned seed) {
  std::mt19937 rng(seed);
  auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  int n = 3 + static_cast<int>(rng() % 12);
  std::vector<double> angles;
  for (int i = 0; i < n; i++) angles.push_back(uni(0, 2 * M_PI));
  std::sort(angles.begin(), angles.end());
  Poly poly;
  for (int i = 0; i < n; i++) {
    double r = uni(0.5, 11.5);
    VekPoint p = {12 + r * std::cos(angles[i]), 12 + r * std::sin(angles[i])};
    switch (rng() % 8) {
    case 0:
    case 1:
      p = {std::round(p.x), std::round(p.y)};
      break;
    case 2:
      p = {std::round(p.x * 2) / 2, std::round(p.y * 2) / 2};
      break;
    case 3:
      if (!poly.empty()) p.y = poly.back().y;
      break;
    case 4:
      if (!poly.empty()) p = {poly.back().x + uni(-1e-3, 1e-3), poly.back().y + uni(-1e-7, 1e-3)};
      break;
    default:
      break;
    }
    poly.push_back(p);
  }
  if (rng() % 2) std::reverse(poly.begin(), poly.end());
  poly.push_back(poly[0]);
  return poly;
}

inline std::string describe(const Poly &poly) {
  std::ostringstream s;
  s.precision(17);
  s << "polygon:";
  for (VekPoint p : poly) s << " (" << p.x << ", " << p.y << ")";
  return s.str();
}

} // namespace vek_test

#endif
