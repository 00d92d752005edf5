// Boolean operations on shapes: worked cases on squares, and on random
// rectangles and circles the point-by-point rules and the area identities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "libvek.h"
#include "svp_oracles.h"
#include "svp_test_util.h"
#include "vek_misc_private.h"

namespace {

// A clean SVP (as the rewinding writer leaves it) covering the polygon.
VekSvp *clean(const VekVpath *vpath) {
  VekSvp *svp = vek_svp_from_vpath(vpath);
  VekSvpWriter *writer = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  vek_svp_intersector(svp, writer);
  vek_svp_free(svp);
  return vek_svp_writer_rewind_reap(writer);
}

VekSvp *rect(double x0, double y0, double x1, double y1) {
  const VekVpath p[] = {{VEK_MOVETO, x0, y0}, {VEK_LINETO, x0, y1}, {VEK_LINETO, x1, y1},
                        {VEK_LINETO, x1, y0}, {VEK_LINETO, x0, y0}, {VEK_END, 0, 0}};
  return clean(p);
}

VekSvp *circle(double x, double y, double r) {
  VekVpath *p = vek_vpath_new_circle(x, y, r);
  VekSvp *svp = clean(p);
  std::free(p);
  return svp;
}

using Op = VekSvp *(*)(const VekSvp *, const VekSvp *);

VekSvp *minus(const VekSvp *a, const VekSvp *b) { return vek_svp_minus(a, const_cast<VekSvp *>(b)); }

struct Areas {
  double uni, inter, diff, minus;
};

Areas op_areas(const VekSvp *a, const VekSvp *b) {
  Areas r;
  VekSvp *s = vek_svp_union(a, b);
  r.uni = oracle_svp_area(s);
  vek_svp_free(s);
  s = vek_svp_intersect(a, b);
  r.inter = oracle_svp_area(s);
  vek_svp_free(s);
  s = vek_svp_diff(a, b);
  r.diff = oracle_svp_area(s);
  vek_svp_free(s);
  s = minus(a, b);
  r.minus = oracle_svp_area(s);
  vek_svp_free(s);
  return r;
}

void expect_areas(const VekSvp *a, const VekSvp *b, Areas want, const char *what) {
  Areas got = op_areas(a, b);
  EXPECT_NEAR(got.uni, want.uni, 1e-9) << what;
  EXPECT_NEAR(got.inter, want.inter, 1e-9) << what;
  EXPECT_NEAR(got.diff, want.diff, 1e-9) << what;
  EXPECT_NEAR(got.minus, want.minus, 1e-9) << what;
}

} // namespace

TEST(SvpOps, SquaresWorkedCases) {
  VekSvp *empty = vek_svp_new(1);
  VekSvp *sq = rect(0, 0, 10, 10);
  VekSvp *far = rect(20, 0, 30, 10);
  VekSvp *over = rect(5, 5, 15, 15);
  VekSvp *same = rect(0, 0, 10, 10);
  ASSERT_NEAR(oracle_svp_area(sq), 100, 1e-12);

  expect_areas(empty, empty, {0, 0, 0, 0}, "empty, empty");
  expect_areas(sq, empty, {100, 0, 100, 100}, "square, empty");
  expect_areas(empty, sq, {100, 0, 100, 0}, "empty, square");
  expect_areas(sq, far, {200, 0, 200, 100}, "disjoint");
  expect_areas(sq, over, {175, 25, 150, 75}, "overlapping");
  expect_areas(sq, same, {100, 100, 0, 0}, "identical");

  VekSvp *s = vek_svp_union(empty, empty);
  EXPECT_EQ(s->n_segs, 0);
  vek_svp_free(s);

  // Point by point on the overlapping pair.
  VekSvp *u = vek_svp_union(sq, over), *i = vek_svp_intersect(sq, over), *x = vek_svp_diff(sq, over);
  VekSvp *m = vek_svp_minus(sq, over);
  struct Case {
    double x, y;
    int uni, inter, diff, minus;
  };
  const Case cases[] = {{2, 2, 1, 0, 1, 1}, {7, 7, 1, 1, 0, 0}, {12, 12, 1, 0, 1, 0}, {12, 2, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(vek_svp_point_wind(u, c.x, c.y), c.uni) << c.x << ", " << c.y;
    EXPECT_EQ(vek_svp_point_wind(i, c.x, c.y), c.inter) << c.x << ", " << c.y;
    EXPECT_EQ(vek_svp_point_wind(x, c.x, c.y), c.diff) << c.x << ", " << c.y;
    EXPECT_EQ(vek_svp_point_wind(m, c.x, c.y), c.minus) << c.x << ", " << c.y;
  }
  for (VekSvp *r : {u, i, x, m, empty, sq, far, over, same}) vek_svp_free(r);
}

TEST(SvpOps, HorizontalEdgeWithAVertexInItsMiddle) {
  // The triangle's top edge (0,0)-(4,0)-(8,0) has a vertex in its middle;
  // cleaned, its second half was dropped and the triangle left open, so the
  // operations with a bar through that edge lost most of their area.
  const VekVpath tri[] = {{VEK_MOVETO, 0, 0}, {VEK_LINETO, 4, 0}, {VEK_LINETO, 8, 0},
                          {VEK_LINETO, 0, 8}, {VEK_LINETO, 0, 0}, {VEK_END, 0, 0}};
  VekSvp *a = clean(tri);
  VekSvp *b = rect(5, -2, 6, 2);
  ASSERT_NEAR(oracle_svp_area(a), 32, 1e-12);
  expect_areas(a, b, {34, 2, 32, 30}, "triangle and bar");
  vek_svp_free(a);
  vek_svp_free(b);
}

TEST(SvpOps, MinusRestoresItsSecondArgument) {
  VekSvp *sq = rect(0, 0, 10, 10);
  std::vector<int> dirs;
  for (int k = 0; k < sq->n_segs; k++) dirs.push_back(sq->segs[k].dir);

  VekSvp *r = vek_svp_minus(sq, sq); // the same record twice: empty
  EXPECT_NEAR(oracle_svp_area(r), 0, 1e-12);
  EXPECT_EQ(vek_svp_point_wind(r, 5, 5), 0);
  vek_svp_free(r);
  for (int k = 0; k < sq->n_segs; k++) EXPECT_EQ(sq->segs[k].dir, dirs[k]) << k;

  VekSvp *small = rect(2, 2, 4, 4);
  r = vek_svp_minus(small, sq);
  EXPECT_NEAR(oracle_svp_area(r), 0, 1e-12);
  vek_svp_free(r);
  for (int k = 0; k < sq->n_segs; k++) EXPECT_EQ(sq->segs[k].dir, dirs[k]) << k;

  // A non-zero dir other than 1 comes back as 1 (and still means 1).
  for (int k = 0; k < sq->n_segs; k++)
    if (sq->segs[k].dir) sq->segs[k].dir = 5;
  r = vek_svp_minus(small, sq);
  vek_svp_free(r);
  for (int k = 0; k < sq->n_segs; k++) EXPECT_EQ(sq->segs[k].dir, dirs[k]) << k;
  vek_svp_free(small);
  vek_svp_free(sq);
}

// A segment without a second point bounds nothing: it is left out of the
// merge, whose order compares the first two points of segments.
TEST(SvpOps, SegmentsWithoutAPieceAreLeftOut) {
  VekSvp *sq = rect(0, 0, 10, 10);
  VekSvp *lone = vek_svp_new(2);
  int cap = 2;
  VekPoint *p = static_cast<VekPoint *>(std::malloc(sizeof(VekPoint)));
  *p = {5, -3};
  vek_svp_add_segment(&lone, &cap, nullptr, 1, 1, p, nullptr);
  vek_svp_add_segment(&lone, &cap, nullptr, 0, 1, nullptr, nullptr);
  lone->segs[1].bbox = {0, 20, 0, 20};
  expect_areas(sq, lone, {100, 0, 100, 100}, "square, lone points");
  expect_areas(lone, sq, {100, 0, 100, 0}, "lone points, square");
  vek_svp_free(lone);
  vek_svp_free(sq);
}

// Random rectangles and circles: every result has winding number 1 exactly
// where its rule holds for the two inputs, and the areas obey
// |A u B| = |A| + |B| - |A n B|, |A ^ B| = |A u B| - |A n B|,
// |A - B| = |A| - |A n B|.
TEST(SvpOps, RandomShapesFollowTheRules) {
  const unsigned seed = 35;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(0, 100), size(1, 60);
  auto shape = [&](bool round) {
    double x = coord(rng), y = coord(rng);
    if (round) return circle(x, y, size(rng) / 2);
    return rect(x, y, x + size(rng), y + size(rng));
  };
  for (int iter = 0; iter < 80; iter++) {
    // Every fourth pair shares part of an edge, to force overlapping segments.
    VekSvp *a = shape(iter & 1), *b;
    if (iter % 4 == 2) {
      const VekDRect &box = a->segs[0].bbox;
      b = rect(box.x0, box.y0 + 3, box.x1 + 10, box.y1 + 3);
    } else {
      b = shape(iter & 2);
    }
    VekSvp *res[4] = {vek_svp_union(a, b), vek_svp_intersect(a, b), vek_svp_diff(a, b), minus(a, b)};
    for (VekSvp *s : res) EXPECT_EQ(svp_test::svp_check_valid(s), "") << "seed " << seed << " iter " << iter;
    double area_a = oracle_svp_area(a), area_b = oracle_svp_area(b), r[4];
    for (int k = 0; k < 4; k++) r[k] = oracle_svp_area(res[k]);
    const double tol = 1e-7;
    bool ok = std::fabs(r[0] - (area_a + area_b - r[1])) < tol && std::fabs(r[2] - (r[0] - r[1])) < tol &&
              std::fabs(r[3] - (area_a - r[1])) < tol && r[1] >= -tol;
    for (int q = 0; q < 200 && ok; q++) {
      double x = coord(rng) * 1.4 - 10, y = coord(rng) * 1.4 - 10;
      if (vek_svp_point_dist(a, x, y) < 1e-6 || vek_svp_point_dist(b, x, y) < 1e-6) continue;
      int wa = vek_svp_point_wind(a, x, y), wb = vek_svp_point_wind(b, x, y);
      int want[4] = {wa || wb, wa && wb, wa != wb, wa && !wb};
      for (int k = 0; k < 4; k++)
        if (vek_svp_point_wind(res[k], x, y) != want[k]) {
          std::printf("op %d at (%.17g, %.17g): wind %d, inputs %d %d\n", k, x, y, vek_svp_point_wind(res[k], x, y), wa,
                      wb);
          ok = false;
        }
    }
    if (!ok)
      std::printf("seed %u iter %d: |A| %.17g |B| %.17g union %.17g inter %.17g xor %.17g minus %.17g\n", seed, iter,
                  area_a, area_b, r[0], r[1], r[2], r[3]);
    EXPECT_TRUE(ok);
    for (VekSvp *s : res) vek_svp_free(s);
    vek_svp_free(a);
    vek_svp_free(b);
  }
}
