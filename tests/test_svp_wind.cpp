// Legacy uncrossing and rewinding.  The module's own translation unit is
// included so that its order and crossing tests can be checked directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../library/vek_svp_wind.cpp"
#include "libvek.h"
#include "svp_test_util.h"
#include "svp_wind_legacy.h"

namespace {

struct SegData {
  int dir;
  std::vector<VekPoint> points;
};

// An SVP holding the given segments in the given order, bboxes computed.
VekSvp *make_svp(const std::vector<SegData> &segs) {
  VekSvp *svp = vek_svp_new(1);
  svp->n_segs = 0;
  int cap = 1;
  for (const SegData &s : segs) {
    VekPoint *pts = vek_new<VekPoint>(s.points.size());
    for (size_t i = 0; i < s.points.size(); i++) pts[i] = s.points[i];
    vek_svp_add_segment(&svp, &cap, nullptr, static_cast<int>(s.points.size()), s.dir, pts, nullptr);
  }
  return svp;
}

std::vector<SegData> segs_of(const VekSvp *svp) {
  std::vector<SegData> out;
  for (int i = 0; i < svp->n_segs; i++)
    out.push_back(
        {svp->segs[i].dir, std::vector<VekPoint>(svp->segs[i].points, svp->segs[i].points + svp->segs[i].n_points)});
  return out;
}

std::string describe(const std::vector<SegData> &segs) {
  std::string s;
  char buf[64];
  for (const SegData &seg : segs) {
    std::snprintf(buf, sizeof buf, "dir %d:", seg.dir);
    s += buf;
    for (VekPoint p : seg.points) {
      std::snprintf(buf, sizeof buf, " (%.17g, %.17g)", p.x, p.y);
      s += buf;
    }
    s += "\n";
  }
  return s;
}

// Runs f with both standard streams captured.
template <typename F> void captured(F f, std::string *out, std::string *err) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  *out = testing::internal::GetCapturedStdout();
  *err = testing::internal::GetCapturedStderr();
}

// Exact winding-weighted area of an SVP: a piece from (x0, y0) to (x1, y1)
// of a segment with sign s (+1 for dir 1) adds s·(X - x) over y0..y1 for
// every point right of it up to some far X; the X terms cancel because the
// signs at any y sum to 0, leaving -s·(x0 + x1) / 2 · (y1 - y0).
double svp_area(const VekSvp *svp) {
  double area = 0;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    double sign = s.dir ? 1 : -1;
    for (int j = 0; j + 1 < s.n_points; j++)
      area -= sign * (s.points[j].x + s.points[j + 1].x) / 2 * (s.points[j + 1].y - s.points[j].y);
  }
  return area;
}

// The rendered coverage of [0, size)^2, one int per pixel, row by row.
std::vector<int> coverage(const VekSvp *svp, int size) {
  struct Grid {
    std::vector<int> cov;
    int size;
  } grid{std::vector<int>(static_cast<size_t>(size) * size), size};
  vek_svp_render_aa(
      svp, 0, 0, size, size,
      [](void *data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
        Grid *g = static_cast<Grid *>(data);
        int k = 0, c = start;
        for (int x = 0; x < g->size; x++) {
          while (k < n_steps && steps[k].x <= x) c += steps[k++].delta;
          g->cov[static_cast<size_t>(y) * g->size + x] = c;
        }
      },
      &grid);
  return grid.cov;
}

// What a renderer needs of an SVP apart from the order of its segments, which
// here is the sweep's, by first y only: svp_check_valid on a sorted view.
std::string check_valid_unsorted(const VekSvp *svp) {
  VekSvp *view = vek_svp_new(svp->n_segs);
  view->n_segs = svp->n_segs;
  for (int i = 0; i < svp->n_segs; i++) view->segs[i] = svp->segs[i];
  std::qsort(view->segs, static_cast<size_t>(view->n_segs), sizeof(VekSvpSeg), vek_svp_seg_compare);
  std::string err = svp_test::svp_check_valid(view);
  std::free(view); // the point arrays belong to svp
  for (int i = 1; i < svp->n_segs && err.empty(); i++)
    if (svp->segs[i].points[0].y < svp->segs[i - 1].points[0].y)
      err = "segment " + std::to_string(i) + " starts higher";
  return err;
}

VekSvp *svp_of_contours(const std::vector<svp_test::Contour> &cs) {
  VekVpath *vp = svp_test::vpath_from_contours(cs);
  VekSvp *svp = vek_svp_from_vpath(vp);
  std::free(vp);
  return svp;
}

VekSvp *intersector(const VekSvp *svp, VekWindRule rule) {
  VekSvpWriter *w = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(svp, w);
  return vek_svp_writer_rewind_reap(w);
}

// ---- The order and crossing tests ------------------------------------------------

TEST(LegacyHelpers, TrapEpsilonZeroesOnlyTheOpenInterval) {
  struct Case {
    double v, expected;
  } cases[] = {{1e-7, 0}, {-1e-7, 0}, {0, 0}, {9.99e-7, 0}, {-1e-6, -1e-6}, {1e-6, 1e-6}, {2.5, 2.5}, {-3, -3}};
  for (const Case &c : cases) EXPECT_EQ(trap_epsilon(c.v), c.expected) << "v = " << c.v;
}

TEST(LegacyHelpers, IntersectLines) {
  struct Case {
    const char *what;
    VekPoint z0, z1, z2, z3;
    int crosses;
    VekPoint p;
  } cases[] = {
      {"X", {0, 0}, {10, 10}, {10, 0}, {0, 10}, 1, {5, 5}},
      {"X, pieces swapped", {10, 0}, {0, 10}, {0, 0}, {10, 10}, 1, {5, 5}},
      {"shared end point z1-z3", {0, 0}, {5, 5}, {10, 0}, {5, 5}, 0, {}},
      {"shared end point z0-z2", {5, 5}, {0, 10}, {5, 5}, {10, 10}, 0, {}},
      {"apart", {0, 0}, {1, 10}, {5, 0}, {6, 10}, 0, {}},
      {"lines cross outside the pieces", {0, 0}, {1, 1}, {10, 0}, {9, 1}, 0, {}},
      // A piece ending exactly on the other's line counts as lying on the
      // negative (right) side of it: ending there from the left crosses,
      // from the right it does not.
      {"ends on the line from the left", {0, 0}, {10, 10}, {0, 10}, {5, 5}, 1, {5, 5}},
      {"ends on the line from the right", {0, 0}, {10, 10}, {10, 0}, {5, 5}, 0, {}},
      // The crossing (5e299, 5e299) overflows the unnormalised line values:
      // no representable point, so no crossing.
      {"overflowing determinant", {0, 0}, {1e300, 1e300}, {1e300, 0}, {0, 1e300}, 0, {}},
  };
  for (const Case &c : cases) {
    VekPoint p = {-1, -1};
    EXPECT_EQ(intersect_lines(c.z0, c.z1, c.z2, c.z3, &p), c.crosses) << c.what;
    if (c.crosses) {
      EXPECT_DOUBLE_EQ(p.x, c.p.x) << c.what;
      EXPECT_DOUBLE_EQ(p.y, c.p.y) << c.what;
    }
  }
}

TEST(LegacyHelpers, XOrder2SidesAndColinearMessages) {
  struct Case {
    const char *what;
    VekPoint p0, p1, p2, p3;
    int expected;
    const char *err;
  } cases[] = {
      {"left of a downward piece", {0, 0}, {0, 10}, {5, 0}, {5, 10}, -1, ""},
      {"right of a downward piece", {9, 0}, {9, 10}, {5, 0}, {5, 10}, 1, ""},
      {"left of an upward-listed piece (sign normalised)", {0, 0}, {0, 10}, {5, 10}, {5, 0}, -1, ""},
      {"first point on the line, second decides", {5, 0}, {9, 10}, {5, 0}, {5, 10}, 1, ""},
      {"within 1e-6 of the line counts as on it; x ranges decide", {5 + 1e-8, 0}, {5, 5}, {5, 0}, {5, 10}, 1, ""},
      {"colinear, vertical", {0, 0}, {0, 5}, {0, 0}, {0, 10}, 0, "x_order_2: colinear and horizontally aligned!\n"},
      {"colinear, p0 p1 left of p2 p3 in x", {0, 0}, {1, 1}, {2, 2}, {3, 3}, -1, ""},
      {"colinear, p0 p1 right of p2 p3 in x", {2, 2}, {3, 3}, {0, 0}, {1, 1}, 1, ""},
      {"colinear, x ranges interleave", {0, 0}, {5, 5}, {0, 0}, {10, 10}, 0, "x_order_2: colinear!\n"},
  };
  for (const Case &c : cases) {
    std::string out, err;
    int r = 2;
    captured([&] { r = x_order_2(c.p0, c.p1, c.p2, c.p3); }, &out, &err);
    EXPECT_EQ(r, c.expected) << c.what;
    EXPECT_EQ(out, "") << c.what;
    EXPECT_EQ(err, c.err) << c.what;
  }
}

TEST(LegacyHelpers, XOrderMessages) {
  struct Case {
    const char *what;
    VekPoint z0, z1, z2, z3;
    const char *out, *err;
  } cases[] = {
      {"both horizontal, even on one line", {0, 0}, {5, 0}, {0, 0}, {9, 0}, "", ""},
      {"first horizontal, apart", {0, 0}, {5, 0}, {0, 0}, {3, 10}, "", ""},
      {"first a point on the second's line", {5, 5}, {5, 5}, {5, 5}, {6, 10}, "case 1 degenerate\n", ""},
      {"second a point on the first's line", {5, 5}, {6, 10}, {5, 5}, {5, 5}, "case 2 degenerate\n", ""},
      {"crossing at the shared point: no message", {5, 5}, {0, 10}, {5, 5}, {10, 10}, "", ""},
      {"colinear, both ways", {0, 0}, {5, 5}, {0, 0}, {10, 10}, "", "colinear!\ncolinear!\n"},
      {"colinear within 1e-6", {0, 0}, {5, 5}, {1e-8, 0}, {10, 10 + 1e-8}, "", "colinear!\ncolinear!\n"},
      // The values scale with the pieces' lengths: here z0 z1's line passes
      // within 1e-6 of z2 and z3, but z2 z3's line at z0 is 1e-6.
      {"colinear one way only", {0, 0}, {5, 5}, {1e-7, 0}, {10, 10 + 1e-7}, "", "colinear!\n"},
  };
  for (const Case &c : cases) {
    std::string out, err;
    captured([&] { x_order(c.z0, c.z1, c.z2, c.z3); }, &out, &err);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
  }
}

TEST(LegacyHelpers, InsertIpKeepsEntryZeroAndOrdersByY) {
  int n_ips = 1, n_ips_max = 1;
  VekPoint *ips = vek_new<VekPoint>(1);
  ips[0] = {0, 0}; // the current point; never moves
  Uncross w{};
  w.n_ips = &n_ips;
  w.n_ips_max = &n_ips_max;
  w.ips = &ips;
  // The last one lies above the current point (the same crossing computed
  // from another pair, a few ulps off): it is taken on the current y, so the
  // segment never runs upwards.
  VekPoint adds[] = {{1, 5}, {2, 3}, {3, 5}, {4, 1}, {5, 9}, {6, -1e-15}};
  for (VekPoint p : adds) insert_ip(w, 0, p);
  EXPECT_EQ(n_ips, 7);
  EXPECT_EQ(n_ips_max, 8);
  double xs[] = {0, 6, 4, 2, 1, 3, 5}; // equal y in order of arrival
  double ys[] = {0, 0, 1, 3, 5, 5, 9};
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(ips[i].x, xs[i]) << i;
    EXPECT_EQ(ips[i].y, ys[i]) << i;
  }
  std::free(ips);
}

// ---- Uncrossing ----------------------------------------------------------------

struct UncrossCase {
  const char *what;
  std::vector<SegData> in;
  std::vector<SegData> expected;
  const char *out, *err;
};

TEST(Uncross, WorkedCases) {
  const UncrossCase cases[] = {
      {"no segments", {}, {}, "", ""},
      {"X of two crossing segments",
       {{1, {{0, 0}, {10, 10}}}, {0, {{10, 0}, {0, 10}}}},
       {{1, {{0, 0}, {5, 5}}}, {0, {{10, 0}, {5, 5}}}, {0, {{5, 5}, {0, 10}}}, {1, {{5, 5}, {10, 10}}}},
       "",
       ""},
      {"V touching at the common end point",
       {{1, {{0, 0}, {5, 5}}}, {0, {{10, 0}, {5, 5}}}},
       {{1, {{0, 0}, {5, 5}}}, {0, {{10, 0}, {5, 5}}}},
       "",
       ""},
      {"lambda leaving a common start point",
       {{0, {{5, 0}, {0, 10}}}, {1, {{5, 0}, {10, 10}}}},
       {{0, {{5, 0}, {0, 10}}}, {1, {{5, 0}, {10, 10}}}},
       "",
       ""},
      {"square",
       {{1, {{0, 0}, {0, 10}, {10, 10}}}, {0, {{0, 0}, {10, 0}, {10, 10}}}},
       {{1, {{0, 0}, {0, 10}, {10, 10}}}, {0, {{0, 0}, {10, 0}, {10, 10}}}},
       "",
       ""},
      {"multi-point segment cut on its second piece",
       {{1, {{0, 0}, {2, 4}, {10, 10}}}, {0, {{10, 0}, {0, 10}}}},
       {{1, {{0, 0}, {2, 4}, {30.0 / 7, 40.0 / 7}}},
        {0, {{10, 0}, {30.0 / 7, 40.0 / 7}}},
        {0, {{30.0 / 7, 40.0 / 7}, {0, 10}}},
        {1, {{30.0 / 7, 40.0 / 7}, {10, 10}}}},
       "",
       ""},
      // The left segment ends on the sweep line where its neighbour moves on
      // to a new piece: the neighbour's new piece has no partner to test.
      {"neighbour ending where a segment turns",
       {{1, {{0, 0}, {1, 5}}}, {0, {{3, 0}, {4, 5}, {3, 10}}}},
       {{1, {{0, 0}, {1, 5}}}, {0, {{3, 0}, {4, 5}, {3, 10}}}},
       "",
       ""},
      // The entering segment's first piece lies on the active one's line and
      // the x ranges interleave: no side, so it goes to the end of the list.
      {"entering on a colinear piece",
       {{1, {{0, 0}, {10, 10}}}, {1, {{0, 0}, {5, 5}}}},
       {{1, {{0, 0}, {10, 10}}}, {1, {{0, 0}, {5, 5}}}},
       "",
       "x_order_2: colinear!\n"},
      // A vertical piece on a vertical piece: all four x equal.
      {"entering on a vertical colinear piece",
       {{1, {{0, 0}, {0, 10}}}, {0, {{0, 0}, {0, 5}}}},
       {{1, {{0, 0}, {0, 10}}}, {0, {{0, 0}, {0, 5}}}},
       "",
       "x_order_2: colinear and horizontally aligned!\n"},
  };
  for (const UncrossCase &c : cases) {
    VekSvp *in = make_svp(c.in);
    VekSvp *result = nullptr;
    std::string out, err;
    captured([&] { result = vek_svp_uncross(in); }, &out, &err);
    std::vector<SegData> got = segs_of(result);
    EXPECT_EQ(describe(got), describe(c.expected)) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    // The input is only read.
    EXPECT_EQ(describe(segs_of(in)), describe(c.in)) << c.what;
    for (int i = 0; i < result->n_segs; i++) {
      const VekSvpSeg &s = result->segs[i];
      EXPECT_EQ(s.bbox.y0, s.points[0].y) << c.what << " seg " << i;
      EXPECT_EQ(s.bbox.y1, s.points[s.n_points - 1].y) << c.what << " seg " << i;
    }
    vek_svp_free(result);
    vek_svp_free(in);
  }
}

TEST(Uncross, ThreeSegmentsThroughOnePoint) {
  // Three lines a b c through (5, 5) arrive there in that order and leave it
  // in the order c b a; all three are restarted there.  The vertical b is
  // found crossing both others, so it gets the point twice: a zero-length
  // piece, which x_order reports when c's output leaves the same point.
  VekSvp *in = make_svp({{1, {{0, 0}, {10, 10}}}, {1, {{5, 0}, {5, 10}}}, {0, {{10, 0}, {0, 10}}}});
  std::string out, err;
  VekSvp *result = nullptr;
  captured([&] { result = vek_svp_uncross(in); }, &out, &err);
  std::vector<SegData> expected = {
      {1, {{0, 0}, {5, 5}}},          {1, {{5, 0}, {5, 5}}},   {0, {{10, 0}, {5, 5}}},
      {1, {{5, 5}, {5, 5}, {5, 10}}}, {1, {{5, 5}, {10, 10}}}, {0, {{5, 5}, {0, 10}}},
  };
  EXPECT_EQ(describe(segs_of(result)), describe(expected));
  EXPECT_EQ(out, "case 1 degenerate\n");
  EXPECT_EQ(err, "");
  vek_svp_free(result);
  vek_svp_free(in);
}

TEST(Uncross, UnusableSegmentsAreIgnored) {
  const double nan = std::nan("");
  const double inf = INFINITY;
  std::vector<SegData> square = {{1, {{0, 0}, {0, 10}, {10, 10}}}, {0, {{0, 0}, {10, 0}, {10, 10}}}};
  std::vector<SegData> bad[] = {
      {{1, {{5, 0}}}},                  // a single point
      {{1, {{5, nan}, {5, 10}}}},       // NaN y: the sweep line would never reach it
      {{1, {{nan, 0}, {5, 10}}}},       // NaN x
      {{1, {{5, 0}, {inf, 10}}}},       // infinite x
      {{0, {{5, 0}, {5, 8}, {6, 4}}}},  // falling y
      {{1, {{-inf, 0}, {inf, 1e300}}}}, // everything at once
  };
  for (const std::vector<SegData> &b : bad) {
    std::vector<SegData> segs = square;
    segs.insert(segs.begin() + 1, b.begin(), b.end());
    VekSvp *in = make_svp(segs);
    VekSvp *uncrossed = vek_svp_uncross(in);
    EXPECT_EQ(describe(segs_of(uncrossed)), describe(square)) << describe(b);
    VekSvp *rewound = vek_svp_rewind_uncrossed(in, VEK_WIND_RULE_NONZERO);
    EXPECT_EQ(describe(segs_of(rewound)), describe(square)) << describe(b);
    vek_svp_free(rewound);
    vek_svp_free(uncrossed);
    vek_svp_free(in);
  }
  // Only unusable segments: nothing to do.
  VekSvp *in = make_svp({bad[0][0], bad[1][0]});
  VekSvp *uncrossed = vek_svp_uncross(in);
  EXPECT_EQ(uncrossed->n_segs, 0);
  VekSvp *rewound = vek_svp_rewind_uncrossed(in, VEK_WIND_RULE_ODDEVEN);
  EXPECT_EQ(rewound->n_segs, 0);
  vek_svp_free(rewound);
  vek_svp_free(uncrossed);
  vek_svp_free(in);
}

TEST(Uncross, HugeCoordinatesTerminate) {
  // The crossing of these two is not representable through the line values;
  // they are left uncut rather than cut at a NaN point the sweep never meets.
  std::vector<SegData> x = {{1, {{0, 0}, {1e300, 1e300}}}, {0, {{1e300, 0}, {0, 1e300}}}};
  VekSvp *in = make_svp(x);
  VekSvp *result = vek_svp_uncross(in);
  EXPECT_EQ(describe(segs_of(result)), describe(x));
  vek_svp_free(result);
  vek_svp_free(in);
}

// Found by fuzzing: output that ran upwards or out of order.  As (code x y)
// with 0 VEK_MOVETO and 3 VEK_LINETO, through vek_svp_from_vpath:
//  - 0 15 1 | 3 15 15 | 3 15 13 | 3 0 0 | 3 15 1: the crossing of (0,0)-(15,13)
//    with the vertical (15,1)-(15,15) was computed at (15.000000000000002,
//    13.000000000000002), below the first piece's end, and the segment then
//    went back up to (15,13);
//  - 0 1e-5 0 | 3 0 0 | 3 -88 0 | 3 1e-5 0: horizontal pieces restarted at each
//    other's ends came out in no left-to-right order.
TEST(Uncross, FuzzFindingsGiveValidSvps) {
  std::vector<std::vector<VekPoint>> cases = {
      {{15, 1}, {15, 15}, {15, 13}, {0, 0}},
      {{1e-5, 0}, {0, 0}, {-88, 0}},
      {{2.2250738585072014e-308, 2.2250738585072014e-308}, {-1e308, 2.2250738585072014e-308}, {-1, 1.34e154}, {0, 0}},
  };
  // Twice two coincident contours, the second reversed: the crossing at
  // (5.8333, 6.1667) came out of different pairs a few ulps apart and one
  // segment went back up to the higher copy.
  std::vector<VekPoint> a = {{11, 11}, {11, 11}, {1, 11}, {11, 10}, {11, 0},  {15, 7},
                             {5, 2},   {7, 12},  {11, 1}, {1, 11},  {11, 11}, {1, 10}};
  std::vector<VekPoint> b = {{1, 10}, {11, 11}, {1, 11},  {11, 1}, {7, 12},  {5, 2},
                             {15, 7}, {11, 0},  {11, 10}, {1, 11}, {11, 11}, {11, 11}};
  std::vector<std::vector<VekPoint>> coincident = {a, b, a, b};
  std::vector<std::vector<svp_test::Contour>> inputs = {coincident};
  for (const auto &c : cases) inputs.push_back({c});
  for (const auto &cs : inputs) {
    VekSvp *svp = svp_of_contours(cs);
    std::string out, err;
    VekSvp *uncrossed = nullptr;
    captured([&] { uncrossed = vek_svp_uncross(svp); }, &out, &err);
    EXPECT_EQ(svp_test::svp_check_valid(uncrossed, 1e-6, false), "") << svp_test::contours_to_string(cs);
    vek_svp_free(uncrossed);
    vek_svp_free(svp);
  }
}

// ---- Rewinding ------------------------------------------------------------------

TEST(RewindUncrossed, RuleTable) {
  const std::vector<SegData> square = {{1, {{0, 0}, {0, 10}}}, {0, {{10, 0}, {10, 10}}}};
  const std::vector<SegData> swapped = {{0, {{0, 0}, {0, 10}}}, {1, {{10, 0}, {10, 10}}}};
  const std::vector<SegData> nested = {
      {1, {{0, 0}, {0, 10}}}, {0, {{10, 0}, {10, 10}}}, {1, {{2, 2}, {2, 8}}}, {0, {{8, 2}, {8, 8}}}};
  const std::vector<SegData> nested_inner_inverted = {
      {1, {{0, 0}, {0, 10}}}, {0, {{10, 0}, {10, 10}}}, {0, {{2, 2}, {2, 8}}}, {1, {{8, 2}, {8, 8}}}};
  const std::vector<SegData> outer(nested.begin(), nested.begin() + 2);
  const std::vector<SegData> inner(nested.begin() + 2, nested.end());
  struct Case {
    const char *what;
    const std::vector<SegData> &in;
    int rule;
    std::vector<SegData> expected;
  } cases[] = {
      {"square, nonzero", square, VEK_WIND_RULE_NONZERO, square},
      {"square, intersect", square, VEK_WIND_RULE_INTERSECT, {}},
      {"square, odd-even", square, VEK_WIND_RULE_ODDEVEN, square},
      {"square, positive", square, VEK_WIND_RULE_POSITIVE, square},
      {"swapped square, nonzero", swapped, VEK_WIND_RULE_NONZERO, square},
      {"swapped square, intersect", swapped, VEK_WIND_RULE_INTERSECT, {}},
      {"swapped square, odd-even", swapped, VEK_WIND_RULE_ODDEVEN, square},
      {"swapped square, positive", swapped, VEK_WIND_RULE_POSITIVE, {}},
      {"nested squares, nonzero", nested, VEK_WIND_RULE_NONZERO, outer},
      {"nested squares, intersect", nested, VEK_WIND_RULE_INTERSECT, inner},
      {"nested squares, odd-even", nested, VEK_WIND_RULE_ODDEVEN, nested_inner_inverted},
      {"nested squares, positive", nested, VEK_WIND_RULE_POSITIVE, outer},
      {"square, rule 4", square, 4, {}},
      {"square, rule -1", square, -1, {}},
      {"no segments", {}, VEK_WIND_RULE_ODDEVEN, {}},
  };
  for (const Case &c : cases) {
    VekSvp *in = make_svp(c.in);
    for (int i = 0; i < in->n_segs; i++) in->segs[i].bbox.x0 -= 0.25; // bboxes are copied, not recomputed
    VekSvp *result = nullptr;
    std::string out, err;
    captured([&] { result = vek_svp_rewind_uncrossed(in, static_cast<VekWindRule>(c.rule)); }, &out, &err);
    EXPECT_EQ(describe(segs_of(result)), describe(c.expected)) << c.what;
    EXPECT_EQ(out + err, "") << c.what;
    for (int i = 0; i < result->n_segs; i++) {
      const VekSvpSeg &s = result->segs[i];
      EXPECT_EQ(s.bbox.x0, s.points[0].x - 0.25) << c.what;
      EXPECT_EQ(s.bbox.x1, s.points[0].x) << c.what;
      EXPECT_EQ(s.bbox.y0, s.points[0].y) << c.what;
      EXPECT_EQ(s.bbox.y1, s.points[1].y) << c.what;
    }
    vek_svp_free(result);
    vek_svp_free(in);
  }
}

// ---- Random polygons ------------------------------------------------------------

using svp_test::PolyKind;

constexpr VekWindRule kRules[] = {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_INTERSECT, VEK_WIND_RULE_ODDEVEN,
                                  VEK_WIND_RULE_POSITIVE};

// Uncrossing leaves no crossings and keeps the winding numbers; rewinding
// applies the rule (checked at sample points against the polygon's own
// winding numbers), and covers what the intersector with the rewinding
// writer covers (exact area, rendered coverage).
void check_general_position(PolyKind kind, int n_seeds) {
  constexpr int kSize = 100;
  constexpr int kSamples = 200;
  // The two roads compute crossing points differently, so boundaries differ
  // in the last bits: areas by about that times the perimeter, and pixel
  // coverage (0xff0000 a pixel) by a few units at most.
  constexpr double kAreaTolerance = 1e-8;
  constexpr int kCoverageTolerance = 4;
  for (int seed = 0; seed < n_seeds; seed++) {
    std::mt19937 rng(static_cast<unsigned>(seed * 7919 + 17));
    int n = 3 + seed % 38;
    std::vector<svp_test::Contour> cs = svp_test::random_polygon(rng, kind, n, kSize);
    SCOPED_TRACE(std::string(svp_test::poly_kind_name(kind)) + " seed " + std::to_string(seed) + ": " +
                 svp_test::contours_to_string(cs));
    VekSvp *svp = svp_of_contours(cs);

    // Very short pieces next to crossing points can fall within the order
    // tests' absolute tolerance, so the colinear diagnostics may appear even
    // here; they are captured and not examined.
    std::string out, err;
    VekSvp *uncrossed = nullptr;
    VekSvp *rewound[4] = {};
    captured(
        [&] {
          uncrossed = vek_svp_uncross(svp);
          for (int r = 0; r < 4; r++) rewound[r] = vek_svp_rewind_uncrossed(uncrossed, kRules[r]);
        },
        &out, &err);
    EXPECT_EQ(check_valid_unsorted(uncrossed), "");
    EXPECT_NEAR(svp_area(uncrossed), svp_area(svp), kAreaTolerance);

    std::uniform_real_distribution<double> coord(-1, kSize + 1);
    for (int k = 0; k < kSamples; k++) {
      double x = coord(rng), y = coord(rng);
      if (svp_test::contours_dist(cs, x, y) < 1e-6) continue;
      int w = svp_test::contours_winding(cs, x, y);
      ASSERT_EQ(svp_test::svp_winding(uncrossed, x, y), w) << "uncrossed at " << x << ", " << y;
      for (int r = 0; r < 4; r++)
        ASSERT_EQ(svp_test::svp_winding(rewound[r], x, y), svp_test::rule_inside(kRules[r], w) ? 1 : 0)
            << "rule " << kRules[r] << " at " << x << ", " << y << ", winding " << w;
    }

    for (int r = 0; r < 4; r++) {
      EXPECT_EQ(check_valid_unsorted(rewound[r]), "") << "rule " << kRules[r];
      VekSvp *swept = intersector(svp, kRules[r]);
      EXPECT_NEAR(svp_area(rewound[r]), svp_area(swept), kAreaTolerance) << "rule " << kRules[r];
      std::vector<int> legacy_cov = coverage(rewound[r], kSize), swept_cov = coverage(swept, kSize);
      int worst = 0;
      for (size_t i = 0; i < legacy_cov.size(); i++) worst = std::max(worst, std::abs(legacy_cov[i] - swept_cov[i]));
      EXPECT_LE(worst, kCoverageTolerance) << "rule " << kRules[r];
      vek_svp_free(swept);
    }

    for (VekSvp *s : rewound) vek_svp_free(s);
    vek_svp_free(uncrossed);
    vek_svp_free(svp);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(LegacyRandom, GenericSelfIntersectingPolygons) { check_general_position(PolyKind::Random, 150); }
TEST(LegacyRandom, StarPolygons) { check_general_position(PolyKind::Star, 60); }

TEST(LegacyRandom, DegeneratePolygonsTerminate) {
  // Shared vertices, colinear overlaps, horizontals, duplicated contours:
  // outside general position the results are not checked, but the sweeps
  // must finish without reading outside any array, and every output segment
  // must have at least two points.
  for (PolyKind kind : {PolyKind::CoarseGrid, PolyKind::FineGrid, PolyKind::Duplicated}) {
    for (int seed = 0; seed < 150; seed++) {
      std::mt19937 rng(static_cast<unsigned>(seed * 7919 + 17));
      std::vector<svp_test::Contour> cs = svp_test::random_polygon(rng, kind, 3 + seed % 20, 100);
      SCOPED_TRACE(std::string(svp_test::poly_kind_name(kind)) + " seed " + std::to_string(seed) + ": " +
                   svp_test::contours_to_string(cs));
      VekSvp *svp = svp_of_contours(cs);
      std::string out, err;
      captured(
          [&] {
            VekSvp *uncrossed = vek_svp_uncross(svp);
            EXPECT_EQ(svp_test::svp_check_valid(uncrossed, 1e-6, false), "");
            for (VekWindRule rule : kRules) vek_svp_free(vek_svp_rewind_uncrossed(uncrossed, rule));
            vek_svp_free(uncrossed);
          },
          &out, &err);
      vek_svp_free(svp);
    }
  }
}

// ---- Against the scanning sweeps ------------------------------------------------

// Whether two SVPs are equal bit for bit: segment count, and per segment its
// dir, point count, bbox and points (compared as bytes, so -0 differs from 0).
std::string bitwise_difference(const VekSvp *a, const VekSvp *b) {
  if (a->n_segs != b->n_segs)
    return "segment counts " + std::to_string(a->n_segs) + " and " + std::to_string(b->n_segs);
  for (int i = 0; i < a->n_segs; i++) {
    const VekSvpSeg &s = a->segs[i], &t = b->segs[i];
    if (s.dir != t.dir || s.n_points != t.n_points || std::memcmp(&s.bbox, &t.bbox, sizeof s.bbox) != 0 ||
        std::memcmp(s.points, t.points, static_cast<size_t>(s.n_points) * sizeof(VekPoint)) != 0)
      return "segment " + std::to_string(i) + ":\n" + describe({segs_of(a)[i]}) + describe({segs_of(b)[i]}) +
             "bboxes " + std::to_string(s.bbox.x0) + " " + std::to_string(s.bbox.x1) + " / " +
             std::to_string(t.bbox.x0) + " " + std::to_string(t.bbox.x1);
  }
  return "";
}

// Runs f with both streams captured; returns what it wrote, stdout then a
// separator then stderr.
template <typename F> std::string diagnostics_of(F f) {
  std::string out, err;
  captured(f, &out, &err);
  return out + "\n--- stderr ---\n" + err;
}

// Uncrosses svp with the library and the scanning oracle, then rewinds the
// input itself and both uncrossed results under every rule (and one rule
// outside the enumeration); everything must agree bit for bit, diagnostics
// included.
void expect_same_as_scanning_sweeps(const VekSvp *svp, const std::string &what) {
  namespace legacy = vek_test::legacy_wind;
  VekSvp *got = nullptr, *want = nullptr;
  std::string got_diag = diagnostics_of([&] { got = vek_svp_uncross(svp); });
  std::string want_diag = diagnostics_of([&] { want = legacy::uncross(svp); });
  EXPECT_EQ(bitwise_difference(got, want), "") << "uncross: " << what;
  EXPECT_EQ(got_diag, want_diag) << "uncross: " << what;
  for (int rule : {0, 1, 2, 3, 4}) {
    for (const VekSvp *in : {svp, static_cast<const VekSvp *>(want)}) {
      VekSvp *r_got = nullptr, *r_want = nullptr;
      std::string g = diagnostics_of([&] { r_got = vek_svp_rewind_uncrossed(in, static_cast<VekWindRule>(rule)); });
      std::string e = diagnostics_of([&] { r_want = legacy::rewind_uncrossed(in, static_cast<VekWindRule>(rule)); });
      EXPECT_EQ(bitwise_difference(r_got, r_want), "") << "rewind rule " << rule << ": " << what;
      EXPECT_EQ(g, e) << "rewind rule " << rule << ": " << what;
      vek_svp_free(r_got);
      vek_svp_free(r_want);
    }
  }
  vek_svp_free(got);
  vek_svp_free(want);
}

// Copies of svp's segments with every coordinate multiplied by f; bboxes
// scaled alike (f > 0).
VekSvp *scaled_svp(const VekSvp *svp, double f) {
  VekSvp *out = vek_svp_new(svp->n_segs > 0 ? svp->n_segs : 1);
  out->n_segs = svp->n_segs;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    VekSvpSeg &t = out->segs[i];
    t = s;
    t.points = vek_new<VekPoint>(static_cast<size_t>(s.n_points));
    for (int j = 0; j < s.n_points; j++) t.points[j] = {s.points[j].x * f, s.points[j].y * f};
    t.bbox = {s.bbox.x0 * f, s.bbox.y0 * f, s.bbox.x1 * f, s.bbox.y1 * f};
  }
  return out;
}

// svp with unusable segments slipped in after every third one: NaN or
// infinite coordinates, a single point, falling y.  Both sweeps must pass
// over them alike.
VekSvp *with_unusable_segments(const VekSvp *svp, std::mt19937 &rng) {
  std::vector<SegData> segs = segs_of(svp), out;
  const double nan = std::nan("");
  for (size_t i = 0; i < segs.size(); i++) {
    out.push_back(segs[i]);
    if (i % 3 != 2) continue;
    VekPoint p = segs[i].points[0];
    switch (rng() % 4) {
    case 0:
      out.push_back({1, {p, {nan, p.y + 1}}});
      break;
    case 1:
      out.push_back({0, {p, {p.x + 1, INFINITY}}});
      break;
    case 2:
      out.push_back({1, {p}});
      break;
    default:
      out.push_back({0, {p, {p.x, p.y + 2}, {p.x + 1, p.y + 1}}});
      break;
    }
  }
  return make_svp(out);
}

// Long segments entering at many different y, side by side, all slanted by
// about `slant` over their height, each drifting from that by less than the
// mean gap: many segments active at once, about as many crossings as
// segments.
VekSvp *side_by_side_svp(int n, unsigned seed, double slant) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<SegData> segs;
  for (int i = 0; i < n; i++) {
    double x = u(rng), y = u(rng) / 4;
    segs.push_back({static_cast<int>(rng() & 1), {{x, y}, {x + slant + u(rng) / n, y + 500}}});
  }
  std::sort(segs.begin(), segs.end(), [](const SegData &a, const SegData &b) {
    return a.points[0].y < b.points[0].y || (a.points[0].y == b.points[0].y && a.points[0].x < b.points[0].x);
  });
  return make_svp(segs);
}

TEST(LegacyMatchesScanningSweeps, RandomPolygons) {
  const PolyKind kinds[] = {PolyKind::Random, PolyKind::CoarseGrid, PolyKind::FineGrid, PolyKind::Duplicated,
                            PolyKind::Star};
  const double sizes[] = {1, 100, 1e6};
  for (PolyKind kind : kinds) {
    for (double size : sizes) {
      for (int seed = 0; seed < 18; seed++) {
        std::mt19937 rng(static_cast<unsigned>(seed * 7919 + 31 + static_cast<int>(size)));
        int n = seed < 16 ? 3 + seed * 4 : (seed - 15) * 150;
        if (kind == PolyKind::FineGrid && size < 2) continue; // no integer grid to speak of
        std::vector<svp_test::Contour> cs = svp_test::random_polygon(rng, kind, n, size);
        std::string what = std::string(svp_test::poly_kind_name(kind)) + " size " + std::to_string(size) + " seed " +
                           std::to_string(seed);
        VekSvp *svp = svp_of_contours(cs);
        expect_same_as_scanning_sweeps(svp, what + ": " + (n < 60 ? svp_test::contours_to_string(cs) : ""));
        vek_svp_free(svp);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(LegacyMatchesScanningSweeps, HostileValues) {
  const PolyKind kinds[] = {PolyKind::Random, PolyKind::CoarseGrid, PolyKind::FineGrid, PolyKind::Duplicated,
                            PolyKind::Star};
  // Huge, where the line values overflow; tiny, where they underflow below
  // the on-line tolerance; denormal.
  const double factors[] = {1e300, 1e150, 1e-300, 1e-310, 4.9406564584124654e-324};
  for (PolyKind kind : kinds) {
    for (int seed = 0; seed < 12; seed++) {
      std::mt19937 rng(static_cast<unsigned>(seed * 104729 + 7));
      std::vector<svp_test::Contour> cs = svp_test::random_polygon(rng, kind, 4 + seed * 5, 100);
      VekSvp *svp = svp_of_contours(cs);
      std::string what = std::string(svp_test::poly_kind_name(kind)) + " seed " + std::to_string(seed);
      for (double f : factors) {
        VekSvp *scaled = scaled_svp(svp, f);
        expect_same_as_scanning_sweeps(scaled, what + " scaled by " + std::to_string(f));
        vek_svp_free(scaled);
      }
      VekSvp *holed = with_unusable_segments(svp, rng);
      expect_same_as_scanning_sweeps(holed, what + " with unusable segments");
      vek_svp_free(holed);
      vek_svp_free(svp);
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(LegacyMatchesScanningSweeps, ManySegmentsSideBySide) {
  for (double slant : {0.0, 500.0, -500.0}) {
    VekSvp *svp = side_by_side_svp(2000, 1, slant);
    expect_same_as_scanning_sweeps(svp, "side by side, slant " + std::to_string(slant));
    vek_svp_free(svp);
  }
}

} // namespace
