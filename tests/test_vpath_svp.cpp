// Outline extraction: SVPs chained back into closed polylines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libvek.h"
#include "vek_misc_private.h"
#include "vek_vpath_svp_private.h"

namespace {

struct El {
  VekPathCode code;
  double x, y;
};

std::vector<El> elements(const VekVpath *p) {
  std::vector<El> out;
  for (int i = 0;; i++) {
    out.push_back({p[i].code, p[i].x, p[i].y});
    if (p[i].code == VEK_END) break;
  }
  return out;
}

bool same_bits(const std::vector<El> &a, const std::vector<El> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].code != b[i].code || std::memcmp(&a[i].x, &b[i].x, sizeof(double)) ||
        std::memcmp(&a[i].y, &b[i].y, sizeof(double)))
      return false;
  return true;
}

VekVpath *make_vpath(const std::vector<El> &els) {
  VekVpath *p = nullptr;
  int n = 0, cap = 0;
  for (const El &e : els) vek_vpath_add_point(&p, &n, &cap, e.code, e.x, e.y);
  vek_vpath_add_point(&p, &n, &cap, VEK_END, 0, 0);
  return p;
}

// Closed polygon path from vertices (the first repeated at the end).
VekVpath *polygon(const std::vector<VekPoint> &pts) {
  std::vector<El> els;
  for (size_t i = 0; i <= pts.size(); i++) {
    const VekPoint &p = pts[i % pts.size()];
    els.push_back({i ? VEK_LINETO : VEK_MOVETO, p.x, p.y});
  }
  return make_vpath(els);
}

// Sum over subpaths of the shoelace area, each subpath closed implicitly.
double signed_area(const VekVpath *p) {
  double area = 0;
  int start = 0;
  for (int i = 0;; i++) {
    bool end = p[i].code == VEK_END || (i > start && p[i].code != VEK_LINETO);
    if (end) {
      for (int k = start; k < i; k++) {
        int k1 = k + 1 < i ? k + 1 : start;
        area += p[k].x * p[k1].y - p[k1].x * p[k].y;
      }
      start = i;
    }
    if (p[i].code == VEK_END) break;
  }
  return area / 2;
}

// A hand-made SVP: each segment lists its points in stored order.
struct SegSpec {
  int dir;
  std::vector<VekPoint> pts;
};

VekSvp *make_svp(const std::vector<SegSpec> &segs) {
  VekSvp *svp = vek_svp_new(1);
  int cap = 1;
  for (const SegSpec &s : segs) {
    VekPoint *pts = vek_new<VekPoint>(s.pts.size());
    for (size_t i = 0; i < s.pts.size(); i++) pts[i] = s.pts[i];
    VekDRect box = {0, 0, 0, 0};
    vek_svp_add_segment(&svp, &cap, nullptr, static_cast<int>(s.pts.size()), s.dir, pts, &box);
  }
  return svp;
}

std::vector<El> outline(const VekSvp *svp) {
  VekVpath *v = vek_vpath_from_svp(svp);
  std::vector<El> e = elements(v);
  std::free(v);
  VekVpath *ref = vek_vpath_from_svp_scan(svp);
  EXPECT_TRUE(same_bits(e, elements(ref))) << "indexed search differs from the scan";
  std::free(ref);
  return e;
}

void expect_path(const std::vector<El> &got, const std::vector<El> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].code, want[i].code) << "element " << i;
    EXPECT_EQ(got[i].x, want[i].x) << "element " << i;
    EXPECT_EQ(got[i].y, want[i].y) << "element " << i;
  }
}

TEST(VpathFromSvp, EmptySvpGivesOnlyEnd) {
  VekSvp *svp = vek_svp_new(1);
  expect_path(outline(svp), {{VEK_END, 0, 0}});
  vek_svp_free(svp);
}

TEST(VpathFromSvp, RectangleComesBackAsOneClosedContour) {
  for (double sign : {1.0, -1.0}) {
    // Clockwise on screen, then counter-clockwise.
    std::vector<VekPoint> pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    if (sign < 0) pts = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    VekVpath *src = polygon(pts);
    VekSvp *svp = vek_svp_from_vpath(src);
    std::vector<El> e = outline(svp);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].code, VEK_MOVETO);
    for (int i = 1; i < 5; i++) EXPECT_EQ(e[i].code, VEK_LINETO);
    EXPECT_EQ(e[4].x, e[0].x);
    EXPECT_EQ(e[4].y, e[0].y);
    VekVpath *out = make_vpath(std::vector<El>(e.begin(), e.end() - 1));
    EXPECT_EQ(signed_area(out), signed_area(src));
    std::free(out);
    vek_svp_free(svp);
    std::free(src);
  }
}

TEST(VpathFromSvp, TwoSquaresTopLeftFirst) {
  // The square listed first in the path lies lower: it must come out second.
  VekVpath *src = make_vpath({{VEK_MOVETO, 20, 5},
                              {VEK_LINETO, 30, 5},
                              {VEK_LINETO, 30, 15},
                              {VEK_LINETO, 20, 15},
                              {VEK_LINETO, 20, 5},
                              {VEK_MOVETO, 0, 0},
                              {VEK_LINETO, 10, 0},
                              {VEK_LINETO, 10, 10},
                              {VEK_LINETO, 0, 10},
                              {VEK_LINETO, 0, 0}});
  VekSvp *svp = vek_svp_from_vpath(src);
  std::vector<El> e = outline(svp);
  ASSERT_EQ(e.size(), 11u);
  EXPECT_EQ(e[0].code, VEK_MOVETO);
  EXPECT_EQ(e[5].code, VEK_MOVETO);
  // A contour may open at any corner of its square (the segment chosen at the
  // top left end may run up to it): check which square each one traces.
  for (int i = 0; i < 5; i++) EXPECT_LE(e[i].x, 10) << i;
  for (int i = 5; i < 10; i++) EXPECT_GE(e[i].x, 20) << i;
  vek_svp_free(svp);
  std::free(src);
}

TEST(VpathFromSvp, ContoursTouchingAtAVertexFollowTheFirstSortedRecord) {
  // Two triangles meeting at (10, 10).  Stored points have rising y.
  //   seg 0: (0,0)-(10,10) dir 1     seg 1: (0,0)-(0,10)-(10,10) dir 0
  //   seg 2: (10,10)-(20,20) dir 1   seg 3: (10,10)-(10,20)-(20,20) dir 0
  // Sorted ends: (0,0)s0 (0,0)s1 (10,10)s0 (10,10)s1 (10,10)s2 (10,10)s3 ...
  // Start with s0 at (0,0) -> current (10,10); the first unvisited record
  // there is s1's, emitted reversed back to (0,0); then a new contour at the
  // first free record, s2's (10,10).
  VekSvp *svp = make_svp({{1, {{0, 0}, {10, 10}}},
                          {0, {{0, 0}, {0, 10}, {10, 10}}},
                          {1, {{10, 10}, {20, 20}}},
                          {0, {{10, 10}, {10, 20}, {20, 20}}}});
  expect_path(outline(svp), {{VEK_MOVETO, 0, 0},
                             {VEK_LINETO, 10, 10},
                             {VEK_LINETO, 0, 10},
                             {VEK_LINETO, 0, 0},
                             {VEK_MOVETO, 10, 10},
                             {VEK_LINETO, 20, 20},
                             {VEK_LINETO, 10, 20},
                             {VEK_LINETO, 10, 10},
                             {VEK_END, 0, 0}});
  vek_svp_free(svp);
}

TEST(VpathFromSvp, EndPointsWithinToleranceChainButKeepTheirCoordinates) {
  VekSvp *svp = make_svp({{1, {{0, 0}, {5, 5}}}, {0, {{0, 0.0000005}, {5.0000009, 5}}}});
  expect_path(outline(svp), {{VEK_MOVETO, 0, 0}, {VEK_LINETO, 5, 5}, {VEK_LINETO, 0, 0.0000005}, {VEK_END, 0, 0}});
  // 2e-6 apart: no longer the same point, two open pieces.
  VekSvp *far = make_svp({{1, {{0, 0}, {5, 5}}}, {0, {{0, 0.5}, {5.000002, 5}}}});
  expect_path(
      outline(far),
      {{VEK_MOVETO, 0, 0}, {VEK_LINETO, 5, 5}, {VEK_MOVETO, 5.000002, 5}, {VEK_LINETO, 0, 0.5}, {VEK_END, 0, 0}});
  vek_svp_free(far);
  vek_svp_free(svp);
}

TEST(VpathFromSvp, SegmentsWithOneOrNoPoints) {
  // A single point opens a contour but leaves the current point alone; a
  // segment without points is skipped instead of read out of bounds.
  VekSvp *svp = make_svp({{1, {{0, 0}, {5, 5}}}, {1, {{7, 7}}}, {1, {}}, {1, {{5, 5}, {6, 6}}}});
  expect_path(outline(svp),
              {{VEK_MOVETO, 0, 0}, {VEK_LINETO, 5, 5}, {VEK_LINETO, 6, 6}, {VEK_MOVETO, 7, 7}, {VEK_END, 0, 0}});
  vek_svp_free(svp);
}

// Star-shaped polygon around (cx, cy): angles rising, radii random, vertices
// snapped to a coarse lattice so that SVP segments share many end points.
std::vector<VekPoint> random_star(std::mt19937 &rng, int n, double cx, double cy, double r, double snap) {
  std::uniform_real_distribution<double> rad(0.2 * r, r);
  std::vector<VekPoint> pts;
  for (int i = 0; i < n; i++) {
    double a = 6.283185307179586 * i / n;
    double q = rad(rng);
    double x = cx + q * std::cos(a), y = cy + q * std::sin(a);
    if (snap > 0) x = std::round(x / snap) * snap, y = std::round(y / snap) * snap;
    pts.push_back({x, y});
  }
  return pts;
}

TEST(VpathFromSvp, OutlineOfSimplePolygonKeepsSignedArea) {
  for (unsigned seed = 1; seed <= 200; seed++) {
    std::mt19937 rng(seed);
    std::vector<VekPoint> pts = random_star(rng, 3 + seed % 40, 50, 50, 40, 0);
    if (seed % 2) std::reverse(pts.begin(), pts.end());
    VekVpath *src = polygon(pts);
    VekSvp *svp = vek_svp_from_vpath(src);
    VekVpath *out = vek_vpath_from_svp(svp);
    double a = signed_area(src), b = signed_area(out);
    EXPECT_NEAR(a, b, 1e-9 * std::fabs(a)) << "seed " << seed;
    int moves = 0;
    for (int i = 0; out[i].code != VEK_END; i++) moves += out[i].code == VEK_MOVETO;
    EXPECT_EQ(moves, 1) << "seed " << seed;
    std::free(out);
    vek_svp_free(svp);
    std::free(src);
  }
}

std::string describe(const std::vector<SegSpec> &segs) {
  std::ostringstream s;
  s.precision(17);
  for (const SegSpec &g : segs) {
    s << "{" << g.dir << ", {";
    for (const VekPoint &p : g.pts) s << "{" << p.x << ", " << p.y << "}, ";
    s << "}},\n";
  }
  return s.str();
}

TEST(VpathFromSvp, IndexedSearchMatchesScanOnRandomSvps) {
  // Random segments whose end points fall on a lattice of step 1e-5 (the grid
  // cell size) with jitter around the 1e-6 tolerance, so near misses and
  // chains of "equal" points abound; some seeds place everything far away,
  // where the scan takes over.
  for (unsigned seed = 1; seed <= 300; seed++) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> lattice(0, 6);
    std::uniform_real_distribution<double> jitter(-1.5e-6, 1.5e-6);
    double base = seed % 10 == 0 ? 3e9 : (seed % 3) * 1234.5;
    auto pt = [&] {
      return VekPoint{base + lattice(rng) * 1e-5 + jitter(rng), base + lattice(rng) * 1e-5 + jitter(rng)};
    };
    std::vector<SegSpec> segs;
    int n = 1 + seed % 60;
    for (int i = 0; i < n; i++) {
      SegSpec s{static_cast<int>(rng() % 2), {}};
      int np = 1 + rng() % 4;
      for (int k = 0; k < np; k++) s.pts.push_back(pt());
      segs.push_back(s);
    }
    VekSvp *svp = make_svp(segs);
    VekVpath *a = vek_vpath_from_svp(svp);
    VekVpath *b = vek_vpath_from_svp_scan(svp);
    EXPECT_TRUE(same_bits(elements(a), elements(b))) << "seed " << seed << "\n" << describe(segs);
    std::free(a);
    std::free(b);
    vek_svp_free(svp);
  }
}

TEST(VpathFromSvp, IndexedSearchMatchesScanOnStarUnions) {
  // Many snapped star polygons in one path: SVP segments of several contours
  // meet at shared lattice points.
  for (unsigned seed = 1; seed <= 60; seed++) {
    std::mt19937 rng(seed);
    std::vector<El> els;
    for (int k = 0; k < 6; k++) {
      std::vector<VekPoint> pts = random_star(rng, 5 + k, 10 + 3 * k, 10, 8, 1.0);
      for (size_t i = 0; i <= pts.size(); i++)
        els.push_back({i ? VEK_LINETO : VEK_MOVETO, pts[i % pts.size()].x, pts[i % pts.size()].y});
    }
    VekVpath *src = make_vpath(els);
    VekSvp *svp = vek_svp_from_vpath(src);
    outline(svp);
    vek_svp_free(svp);
    std::free(src);
  }
}

TEST(VpathFromSvp, NonFiniteEndPointsTerminate) {
  double nan = std::nan(""), inf = INFINITY;
  VekSvp *svp = make_svp({{1, {{0, 0}, {nan, 5}}}, {0, {{inf, 1}, {2, inf}}}, {1, {{0, 0}, {1, 1}}}});
  std::vector<El> e = outline(svp);
  // Every segment once: two elements when it opens a contour, one otherwise.
  EXPECT_GE(e.size(), 5u);
  EXPECT_LE(e.size(), 7u);
  vek_svp_free(svp);
}

} // namespace
