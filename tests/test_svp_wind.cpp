// Legacy uncrossing and rewinding.  The module's own translation unit is
// included so that its order and crossing tests can be checked directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../library/vek_svp_wind.cpp"
#include "libvek.h"

namespace {

struct SegSpec {
  int dir;
  std::vector<VekPoint> points;
};

// An SVP holding the given segments in the given order, bboxes computed.
VekSvp *make_svp(const std::vector<SegSpec> &segs) {
  VekSvp *svp = vek_svp_new(1);
  svp->n_segs = 0;
  int cap = 1;
  for (const SegSpec &s : segs) {
    VekPoint *pts = vek_new<VekPoint>(s.points.size());
    for (size_t i = 0; i < s.points.size(); i++) pts[i] = s.points[i];
    vek_svp_add_segment(&svp, &cap, nullptr, static_cast<int>(s.points.size()), s.dir, pts, nullptr);
  }
  return svp;
}

std::vector<SegSpec> segs_of(const VekSvp *svp) {
  std::vector<SegSpec> out;
  for (int i = 0; i < svp->n_segs; i++)
    out.push_back(
        {svp->segs[i].dir, std::vector<VekPoint>(svp->segs[i].points, svp->segs[i].points + svp->segs[i].n_points)});
  return out;
}

std::string describe(const std::vector<SegSpec> &segs) {
  std::string s;
  char buf[64];
  for (const SegSpec &seg : segs) {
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

// Winding number of an SVP at (x, y): the sum of +1 (dir 1) or -1 (dir 0)
// over the segments crossing the scan line y left of x.
int svp_wind(const VekSvp *svp, double x, double y) {
  int w = 0;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    for (int j = 0; j + 1 < s.n_points; j++) {
      VekPoint p = s.points[j], q = s.points[j + 1];
      if (!(p.y <= y && y < q.y)) continue;
      double x_at = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
      if (x_at < x) w += s.dir ? 1 : -1;
    }
  }
  return w;
}

// Winding number of a closed polygon at (x, y), counted the same way:
// downward edges left of the point +1, upward ones -1.
int polygon_wind(const std::vector<VekPoint> &v, double x, double y) {
  int w = 0;
  for (size_t i = 0; i < v.size(); i++) {
    VekPoint p = v[i], q = v[(i + 1) % v.size()];
    int sign = 1;
    if (p.y > q.y) {
      std::swap(p, q);
      sign = -1;
    }
    if (!(p.y <= y && y < q.y)) continue;
    double x_at = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
    if (x_at < x) w += sign;
  }
  return w;
}

bool inside(VekWindRule rule, int w) {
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

VekSvp *svp_of_polygon(const std::vector<VekPoint> &v) {
  std::vector<VekVpath> path;
  path.push_back({VEK_MOVETO, v[0].x, v[0].y});
  for (size_t i = 1; i < v.size(); i++) path.push_back({VEK_LINETO, v[i].x, v[i].y});
  path.push_back({VEK_LINETO, v[0].x, v[0].y});
  path.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(path.data());
}

std::string describe_polygon(const std::vector<VekPoint> &v) {
  std::string s = "polygon:";
  char buf[64];
  for (VekPoint p : v) {
    std::snprintf(buf, sizeof buf, " {%.17g, %.17g},", p.x, p.y);
    s += buf;
  }
  return s;
}

std::vector<VekPoint> random_polygon(std::mt19937 &rng, int n, double size) {
  std::uniform_real_distribution<double> coord(0, size);
  std::vector<VekPoint> v(static_cast<size_t>(n));
  for (VekPoint &p : v) p = {coord(rng), coord(rng)};
  return v;
}

// Distance below which two pieces count as touching rather than crossing.
constexpr double kTouch = 1e-9;

// Whether pieces p0 p1 and q0 q1 cross properly: each piece's end points lie
// clearly on opposite sides of the other's line.
bool crosses(VekPoint p0, VekPoint p1, VekPoint q0, VekPoint q1) {
  auto side = [](VekPoint a, VekPoint b, VekPoint c) {
    double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0) return 0;
    double d = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / len;
    return d > kTouch ? 1 : d < -kTouch ? -1 : 0;
  };
  int s0 = side(p0, p1, q0), s1 = side(p0, p1, q1);
  int s2 = side(q0, q1, p0), s3 = side(q0, q1, p1);
  return s0 * s1 == -1 && s2 * s3 == -1;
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
  ips[0] = {0, 100}; // the current point; never moves even if above the rest
  Uncross w{};
  w.n_ips = &n_ips;
  w.n_ips_max = &n_ips_max;
  w.ips = &ips;
  VekPoint adds[] = {{1, 5}, {2, 3}, {3, 5}, {4, 1}, {5, 9}};
  for (VekPoint p : adds) insert_ip(w, 0, p);
  EXPECT_EQ(n_ips, 6);
  EXPECT_EQ(n_ips_max, 8);
  double xs[] = {0, 4, 2, 1, 3, 5}; // equal y in order of arrival
  for (int i = 0; i < 6; i++) EXPECT_EQ(ips[i].x, xs[i]) << i;
  std::free(ips);
}

// ---- Uncrossing ----------------------------------------------------------------

struct UncrossCase {
  const char *what;
  std::vector<SegSpec> in;
  std::vector<SegSpec> expected;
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
    std::vector<SegSpec> got = segs_of(result);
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
  std::vector<SegSpec> expected = {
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
  std::vector<SegSpec> square = {{1, {{0, 0}, {0, 10}, {10, 10}}}, {0, {{0, 0}, {10, 0}, {10, 10}}}};
  std::vector<SegSpec> bad[] = {
      {{1, {{5, 0}}}},                  // a single point
      {{1, {{5, nan}, {5, 10}}}},       // NaN y: the sweep line would never reach it
      {{1, {{nan, 0}, {5, 10}}}},       // NaN x
      {{1, {{5, 0}, {inf, 10}}}},       // infinite x
      {{0, {{5, 0}, {5, 8}, {6, 4}}}},  // falling y
      {{1, {{-inf, 0}, {inf, 1e300}}}}, // everything at once
  };
  for (const std::vector<SegSpec> &b : bad) {
    std::vector<SegSpec> segs = square;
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
  std::vector<SegSpec> x = {{1, {{0, 0}, {1e300, 1e300}}}, {0, {{1e300, 0}, {0, 1e300}}}};
  VekSvp *in = make_svp(x);
  VekSvp *result = vek_svp_uncross(in);
  EXPECT_EQ(describe(segs_of(result)), describe(x));
  vek_svp_free(result);
  vek_svp_free(in);
}

// ---- Rewinding ------------------------------------------------------------------

TEST(RewindUncrossed, RuleTable) {
  const std::vector<SegSpec> square = {{1, {{0, 0}, {0, 10}}}, {0, {{10, 0}, {10, 10}}}};
  const std::vector<SegSpec> swapped = {{0, {{0, 0}, {0, 10}}}, {1, {{10, 0}, {10, 10}}}};
  const std::vector<SegSpec> nested = {
      {1, {{0, 0}, {0, 10}}}, {0, {{10, 0}, {10, 10}}}, {1, {{2, 2}, {2, 8}}}, {0, {{8, 2}, {8, 8}}}};
  const std::vector<SegSpec> nested_inner_inverted = {
      {1, {{0, 0}, {0, 10}}}, {0, {{10, 0}, {10, 10}}}, {0, {{2, 2}, {2, 8}}}, {1, {{8, 2}, {8, 8}}}};
  const std::vector<SegSpec> outer(nested.begin(), nested.begin() + 2);
  const std::vector<SegSpec> inner(nested.begin() + 2, nested.end());
  struct Case {
    const char *what;
    const std::vector<SegSpec> &in;
    int rule;
    std::vector<SegSpec> expected;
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

// ---- Random polygons in general position -------------------------------------

constexpr VekWindRule kRules[] = {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_INTERSECT, VEK_WIND_RULE_ODDEVEN,
                                  VEK_WIND_RULE_POSITIVE};

TEST(LegacyRandom, UncrossLeavesNoCrossingsAndRewindAppliesTheRule) {
  constexpr int kPolygons = 150;
  constexpr int kSamples = 300;
  for (int seed = 1; seed <= kPolygons; seed++) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    int n = 3 + seed % 38;
    std::vector<VekPoint> poly = random_polygon(rng, n, 100);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + describe_polygon(poly));
    VekSvp *svp = svp_of_polygon(poly);

    std::string out, err;
    VekSvp *uncrossed = nullptr;
    VekSvp *rewound[4] = {};
    captured(
        [&] {
          uncrossed = vek_svp_uncross(svp);
          for (int r = 0; r < 4; r++) rewound[r] = vek_svp_rewind_uncrossed(uncrossed, kRules[r]);
        },
        &out, &err);
    // Very short pieces next to crossing points can fall within the order
    // tests' absolute tolerance, and then the colinear diagnostics appear
    // even here; they are not examined.

    // Shape of the output: first points in sweep order, y never falls.
    for (int i = 0; i < uncrossed->n_segs; i++) {
      const VekSvpSeg &s = uncrossed->segs[i];
      ASSERT_GE(s.n_points, 2);
      if (i > 0) {
        EXPECT_GE(s.points[0].y, uncrossed->segs[i - 1].points[0].y);
      }
      for (int j = 1; j < s.n_points; j++) EXPECT_GE(s.points[j].y, s.points[j - 1].y) << "seg " << i;
    }

    // No two output pieces cross.
    struct Piece {
      int seg;
      VekPoint p, q;
    };
    std::vector<Piece> pieces;
    for (int i = 0; i < uncrossed->n_segs; i++)
      for (int j = 0; j + 1 < uncrossed->segs[i].n_points; j++)
        pieces.push_back({i, uncrossed->segs[i].points[j], uncrossed->segs[i].points[j + 1]});
    int n_crossings = 0;
    for (size_t a = 0; a < pieces.size(); a++)
      for (size_t b = a + 1; b < pieces.size(); b++)
        if (pieces[a].seg != pieces[b].seg && crosses(pieces[a].p, pieces[a].q, pieces[b].p, pieces[b].q))
          n_crossings++;
    EXPECT_EQ(n_crossings, 0);

    // Winding numbers: uncrossing keeps them, rewinding applies the rule.
    std::uniform_real_distribution<double> coord(-1, 101);
    int n_wrong[5] = {};
    for (int k = 0; k < kSamples; k++) {
      double x = coord(rng), y = coord(rng);
      int w = polygon_wind(poly, x, y);
      if (svp_wind(uncrossed, x, y) != w) n_wrong[4]++;
      for (int r = 0; r < 4; r++)
        if (svp_wind(rewound[r], x, y) != (inside(kRules[r], w) ? 1 : 0)) n_wrong[r]++;
    }
    EXPECT_EQ(n_wrong[4], 0) << "uncrossed";
    for (int r = 0; r < 4; r++) EXPECT_EQ(n_wrong[r], 0) << "rule " << kRules[r];

    for (VekSvp *s : rewound) vek_svp_free(s);
    vek_svp_free(uncrossed);
    vek_svp_free(svp);
  }
}

TEST(LegacyRandom, DegenerateGridPolygonsTerminate) {
  // Vertices on a coarse grid: shared points, colinear overlaps and
  // horizontals everywhere.  Outside general position the results are not
  // checked; the sweeps must finish without reading outside any array.
  constexpr int kPolygons = 300;
  for (int seed = 1; seed <= kPolygons; seed++) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> coord(0, 6);
    int n = 3 + seed % 20;
    std::vector<VekPoint> poly(static_cast<size_t>(n));
    for (VekPoint &p : poly) p = {static_cast<double>(coord(rng)), static_cast<double>(coord(rng))};
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + describe_polygon(poly));
    VekSvp *svp = svp_of_polygon(poly);
    std::string out, err;
    captured(
        [&] {
          VekSvp *uncrossed = vek_svp_uncross(svp);
          for (VekWindRule rule : kRules) vek_svp_free(vek_svp_rewind_uncrossed(uncrossed, rule));
          vek_svp_free(uncrossed);
        },
        &out, &err);
    vek_svp_free(svp);
  }
}

} // namespace
