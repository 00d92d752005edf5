// Point queries (winding number, distance) and bounding rectangles of SVPs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "libvek.h"
#include "svp_test_util.h"
#include "vek_misc_private.h"

namespace {

const VekVpath kSquare[] = {{VEK_MOVETO, 0, 0},  {VEK_LINETO, 0, 10}, {VEK_LINETO, 10, 10},
                            {VEK_LINETO, 10, 0}, {VEK_LINETO, 0, 0},  {VEK_END, 0, 0}};

// An SVP of one segment through the given points, dir 1, bbox computed.
VekSvp *one_segment(const std::vector<VekPoint> &pts) {
  VekSvp *svp = vek_svp_new(1);
  int cap = 1;
  VekPoint *copy = vek_new<VekPoint>(pts.size());
  for (size_t i = 0; i < pts.size(); i++) copy[i] = pts[i];
  vek_svp_add_segment(&svp, &cap, nullptr, static_cast<int>(pts.size()), 1, copy, nullptr);
  return svp;
}

} // namespace

TEST(SvpPoint, EmptySvp) {
  VekSvp *svp = vek_svp_new(1);
  EXPECT_EQ(vek_svp_point_wind(svp, 0, 0), 0);
  EXPECT_EQ(vek_svp_point_dist(svp, 3, 4), 1e12);
  VekDRect r{1, 2, 3, 4};
  vek_drect_svp(&r, svp);
  EXPECT_EQ((std::vector<double>{r.x0, r.y0, r.x1, r.y1}), (std::vector<double>{0, 0, 0, 0}));
  VekDRect u{1, 2, 3, 4};
  vek_drect_svp_union(&u, svp);
  EXPECT_EQ((std::vector<double>{u.x0, u.y0, u.x1, u.y1}), (std::vector<double>{1, 2, 3, 4}));
  vek_svp_free(svp);
}

TEST(SvpPoint, SquareWindingAndDistance) {
  VekSvp *svp = vek_svp_from_vpath(kSquare);
  struct Case {
    double x, y;
    int wind;
    double dist;
  };
  const Case cases[] = {
      {5, 5, 1, 5},  {15, 5, 0, 5}, {5, 15, 0, 5},  {13, 14, 0, 5}, // nearest the corner (10, 10)
      {5, 0, 1, 0},                                                 // top edge belongs to the shape
      {5, 10, 0, 0},                                                // bottom edge does not
      {0, 5, 0, 0},                                                 // on the left edge: not counted
      {-1, 5, 0, 1}, {0, 0, 0, 0},  {10, 10, 0, 0}, {9.5, 0.5, 1, 0.5},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(vek_svp_point_wind(svp, c.x, c.y) != 0, c.wind != 0) << "(" << c.x << ", " << c.y << ")";
    EXPECT_DOUBLE_EQ(vek_svp_point_dist(svp, c.x, c.y), c.dist) << "(" << c.x << ", " << c.y << ")";
  }
  // The square runs down its left side: inside has winding number +1.
  EXPECT_EQ(vek_svp_point_wind(svp, 5, 5), 1);
  vek_svp_free(svp);
}

TEST(SvpPoint, ZeroLengthPieceIsItsPoint) {
  VekSvp *svp = one_segment({{3, 4}, {3, 4}});
  EXPECT_DOUBLE_EQ(vek_svp_point_dist(svp, 0, 0), 5);
  vek_svp_free(svp);
  svp = one_segment({{0, 0}, {0, 0}, {0, 10}});
  EXPECT_DOUBLE_EQ(vek_svp_point_dist(svp, 3, 5), 3);
  vek_svp_free(svp);
  svp = one_segment({{0, 0}}); // no piece at all
  EXPECT_EQ(vek_svp_point_dist(svp, 1, 1), 1e12);
  EXPECT_EQ(vek_svp_point_wind(svp, 1, 0), 0);
  vek_svp_free(svp);
}

TEST(SvpPoint, WindingIgnoresBboxThatOverstatesThePoints) {
  // A bbox whose y1 lies below the last point must not send the piece
  // search past the end of the array: the last piece is used.
  VekSvp *svp = one_segment({{0, 0}, {0, 10}});
  svp->segs[0].bbox.y1 = 20;
  EXPECT_EQ(vek_svp_point_wind(svp, 5, 15), 1);
  vek_svp_free(svp);
}

TEST(SvpPoint, BoundingRectangles) {
  const VekVpath two[] = {{VEK_MOVETO, 0, 0},   {VEK_LINETO, 0, 10},  {VEK_LINETO, 10, 10}, {VEK_LINETO, 10, 0},
                          {VEK_LINETO, 0, 0},   {VEK_MOVETO, 20, -5}, {VEK_LINETO, 25, 3},  {VEK_LINETO, 15, 3},
                          {VEK_LINETO, 20, -5}, {VEK_END, 0, 0}};
  VekSvp *svp = vek_svp_from_vpath(two);
  VekDRect r;
  vek_drect_svp(&r, svp);
  EXPECT_EQ((std::vector<double>{r.x0, r.y0, r.x1, r.y1}), (std::vector<double>{0, -5, 25, 10}));
  VekDRect u{-3, 1, 2, 30};
  vek_drect_svp_union(&u, svp);
  EXPECT_EQ((std::vector<double>{u.x0, u.y0, u.x1, u.y1}), (std::vector<double>{-3, -5, 25, 30}));
  VekDRect e{5, 5, 5, 9}; // empty: replaced by the SVP's rectangle
  vek_drect_svp_union(&e, svp);
  EXPECT_EQ((std::vector<double>{e.x0, e.y0, e.x1, e.y1}), (std::vector<double>{0, -5, 25, 10}));
  vek_svp_free(svp);

  // A vertical line has a rectangle of zero width: empty for the union.
  svp = one_segment({{4, 1}, {4, 8}});
  vek_drect_svp(&r, svp);
  EXPECT_EQ((std::vector<double>{r.x0, r.y0, r.x1, r.y1}), (std::vector<double>{4, 1, 4, 8}));
  u = VekDRect{-1, -1, 1, 1};
  vek_drect_svp_union(&u, svp);
  EXPECT_EQ((std::vector<double>{u.x0, u.y0, u.x1, u.y1}), (std::vector<double>{-1, -1, 1, 1}));
  vek_svp_free(svp);
}

// Random self-intersecting polygons: the winding number of their SVP equals
// the polygon's own winding number, the distance the nearest edge's.
TEST(SvpPoint, RandomPolygonsAgreeWithEdgeByEdge) {
  const unsigned seed = 20261222;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(-50, 50);
  for (int iter = 0; iter < 200; iter++) {
    int n = 3 + static_cast<int>(rng() % 12);
    svp_test::Contour poly;
    for (int i = 0; i < n; i++) poly.push_back({coord(rng), coord(rng)});
    VekVpath *path = svp_test::vpath_from_contours({poly});
    VekSvp *svp = vek_svp_from_vpath(path);
    std::free(path);
    for (int q = 0; q < 50; q++) {
      double x = coord(rng) * 1.2, y = coord(rng) * 1.2;
      double want_dist = svp_test::contours_dist({poly}, x, y);
      int got = vek_svp_point_wind(svp, x, y), want = svp_test::contours_winding({poly}, x, y);
      double got_dist = vek_svp_point_dist(svp, x, y);
      if (got != want || std::fabs(got_dist - want_dist) > 1e-9) {
        std::printf("seed %u iter %d: n %d, point (%.17g, %.17g): wind %d want %d, dist %.17g want %.17g\n", seed, iter,
                    n, x, y, got, want, got_dist, want_dist);
        for (const VekPoint &p : poly) std::printf("  (%.17g, %.17g)\n", p.x, p.y);
        FAIL();
      }
    }
    vek_svp_free(svp);
  }
}

// Random self-intersecting polygons cleaned under each winding rule: the
// winding number of the clean SVP is 1 where the rule holds for the winding
// number of the original path, 0 elsewhere.
TEST(SvpPoint, CleanedSvpFollowsTheRule) {
  const unsigned seed = 97;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(-50, 50);
  for (int iter = 0; iter < 120; iter++) {
    const int rule = iter % 4;
    int n = 3 + static_cast<int>(rng() % 14);
    std::vector<VekVpath> path;
    for (int i = 0; i < n; i++) path.push_back({i ? VEK_LINETO : VEK_MOVETO, coord(rng), coord(rng)});
    path.push_back({VEK_LINETO, path[0].x, path[0].y});
    path.push_back({VEK_END, 0, 0});
    VekSvp *svp = vek_svp_from_vpath(path.data());
    VekSvpWriter *writer = vek_svp_writer_rewind_new(static_cast<VekWindRule>(rule));
    vek_svp_intersector(svp, writer);
    VekSvp *clean = vek_svp_writer_rewind_reap(writer);
    for (int q = 0; q < 100; q++) {
      double x = coord(rng), y = coord(rng);
      if (vek_svp_point_dist(svp, x, y) < 1e-6) continue;
      int w = vek_svp_point_wind(svp, x, y), got = vek_svp_point_wind(clean, x, y);
      if (got != (svp_test::rule_inside(static_cast<VekWindRule>(rule), w) ? 1 : 0)) {
        std::printf("seed %u iter %d: rule %d, point (%.17g, %.17g): path winding %d, clean %d\n", seed, iter, rule, x,
                    y, w, got);
        FAIL();
      }
    }
    vek_svp_free(clean);
    vek_svp_free(svp);
  }
}
