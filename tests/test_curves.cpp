// Bezier paths and their flattening, dashing, and outline extraction from
// SVPs: the polyline producers built on vek_vpath_add_point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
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

// One path element as the tests write and compare them.
struct El {
  VekPathCode code;
  double x, y;
};

constexpr VekPathCode M = VEK_MOVETO, O = VEK_MOVETO_OPEN, L = VEK_LINETO;

bool operator==(const El &a, const El &b) { return a.code == b.code && a.x == b.x && a.y == b.y; }

// A heap path of the elements with the terminator appended.
VekVpath *make_vpath(const std::vector<El> &els) {
  VekVpath *p = nullptr;
  int n = 0, cap = 0;
  for (const El &e : els) vek_vpath_add_point(&p, &n, &cap, e.code, e.x, e.y);
  vek_vpath_add_point(&p, &n, &cap, VEK_END, 0, 0);
  return p;
}

// The elements before the terminator.
std::vector<El> elements(const VekVpath *p) {
  std::vector<El> out;
  for (int i = 0; p[i].code != VEK_END; i++) out.push_back({p[i].code, p[i].x, p[i].y});
  return out;
}

// The elements with the terminator.
std::vector<El> all_elements(const VekVpath *p) {
  std::vector<El> out = elements(p);
  out.push_back({VEK_END, p[out.size()].x, p[out.size()].y});
  return out;
}

std::string show(const std::vector<El> &e) {
  std::ostringstream s;
  for (const El &x : e)
    s << (x.code == M         ? "M"
          : x.code == O       ? "O"
          : x.code == L       ? "L"
          : x.code == VEK_END ? "E"
                              : "?")
      << x.x << "," << x.y << " ";
  return s.str();
}

// ---- Bezier paths: transform, adaptive and fixed-depth flattening ----

VekBpath el(VekPathCode code, double x3, double y3) { return {code, 0, 0, 0, 0, x3, y3}; }
VekBpath curve(double x1, double y1, double x2, double y2, double x3, double y3) {
  return {VEK_CURVETO, x1, y1, x2, y2, x3, y3};
}
VekBpath end() { return {VEK_END, 0, 0, 0, 0, 0, 0}; }

std::vector<El> flatten(std::vector<VekBpath> bez, double flatness) {
  VekVpath *v = vek_bez_path_to_vec(bez.data(), flatness);
  std::vector<El> out = all_elements(v);
  std::free(v);
  return out;
}

// One cubic from (x0, y0), flattened: the polyline's points including start.
std::vector<VekPoint> flatten_cubic(const double c[8], double flatness) {
  std::vector<El> e =
      flatten({el(VEK_MOVETO_OPEN, c[0], c[1]), curve(c[2], c[3], c[4], c[5], c[6], c[7]), end()}, flatness);
  std::vector<VekPoint> pts;
  for (const El &p : e)
    if (p.code != VEK_END) pts.push_back({p.x, p.y});
  return pts;
}

// Bernstein form, independent of the subdivision.
VekPoint eval(const double c[8], double t) {
  double s = 1 - t;
  double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
  return {b0 * c[0] + b1 * c[2] + b2 * c[4] + b3 * c[6], b0 * c[1] + b1 * c[3] + b2 * c[5] + b3 * c[7]};
}

double dist_to_segment(VekPoint p, VekPoint a, VekPoint b) {
  double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double dist_to_polyline(VekPoint p, const std::vector<VekPoint> &poly) {
  double d = INFINITY;
  for (size_t i = 0; i + 1 < poly.size(); i++) d = std::min(d, dist_to_segment(p, poly[i], poly[i + 1]));
  return d;
}

TEST(Bpath, EmptyPath) {
  VekBpath only_end[] = {{VEK_END, 1, 2, 3, 4, 5, 6}};
  std::vector<El> e = flatten({only_end[0]}, 0.25);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].code, VEK_END);
  EXPECT_EQ(e[0].x, 0);
  EXPECT_EQ(e[0].y, 0);
  double m[6] = {2, 0, 0, 2, 7, 9};
  VekBpath *t = vek_bpath_affine_transform(only_end, m);
  EXPECT_EQ(t[0].code, VEK_END);
  for (double v : {t[0].x1, t[0].y1, t[0].x2, t[0].y2, t[0].x3, t[0].y3}) EXPECT_EQ(v, 0);
  std::free(t);
}

TEST(Bpath, TransformKeepsCodesAndZeroesControlPointsOfNonCurves) {
  VekBpath src[] = {{M, 9, 9, 9, 9, 1, 2},       {VEK_CURVETO, 3, 4, 5, 6, 7, 8},
                    {L, 9, 9, 9, 9, 0, 1},       {VEK_MOVETO_OPEN, 9, 9, 9, 9, 2, 2},
                    {VEK_END, 9, 9, 9, 9, 9, 9}, {L, 1, 1, 1, 1, 1, 1}};
  // x' = 2x - y + 10, y' = x + 3y - 1
  double m[6] = {2, 1, -1, 3, 10, -1};
  VekBpath *t = vek_bpath_affine_transform(src, m);
  auto X = [](double x, double y) { return 2 * x - y + 10; };
  auto Y = [](double x, double y) { return x + 3 * y - 1; };
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(t[i].code, src[i].code) << i;
    EXPECT_EQ(t[i].x3, X(src[i].x3, src[i].y3)) << i;
    EXPECT_EQ(t[i].y3, Y(src[i].x3, src[i].y3)) << i;
    if (src[i].code == VEK_CURVETO) {
      EXPECT_EQ(t[i].x1, X(3, 4));
      EXPECT_EQ(t[i].y1, Y(3, 4));
      EXPECT_EQ(t[i].x2, X(5, 6));
      EXPECT_EQ(t[i].y2, Y(5, 6));
    } else {
      EXPECT_EQ(t[i].x1, 0) << i;
      EXPECT_EQ(t[i].y1, 0) << i;
      EXPECT_EQ(t[i].x2, 0) << i;
      EXPECT_EQ(t[i].y2, 0) << i;
    }
  }
  EXPECT_EQ(t[4].code, VEK_END);
  for (double v : {t[4].x1, t[4].y1, t[4].x2, t[4].y2, t[4].x3, t[4].y3}) EXPECT_EQ(v, 0);
  std::free(t);
}

TEST(Bpath, PathStructurePassesThrough) {
  // A curve first starts at (0, 0); an unknown code is skipped.
  VekBpath odd = el(static_cast<VekPathCode>(7), 50, 50);
  std::vector<El> e = flatten(
      {curve(0, 1, 0, 4, 0, 5), el(VEK_MOVETO, 1, 1), el(VEK_LINETO, 2, 1), odd, el(VEK_MOVETO_OPEN, 3, 3), end()},
      0.25);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].code, VEK_LINETO); // (0,0)-(0,5), controls in order on the chord
  EXPECT_EQ(e[0].y, 5);
  EXPECT_EQ(e[1].code, VEK_MOVETO);
  EXPECT_EQ(e[2].code, VEK_LINETO);
  EXPECT_EQ(e[3].code, VEK_MOVETO_OPEN);
  EXPECT_EQ(e[3].x, 3);
  EXPECT_EQ(e[4].code, VEK_END);
}

TEST(Bpath, WorkedCubics) {
  struct Case {
    const char *what;
    double c[8];
    double flatness;
    bool one_lineto;
  } cases[] = {
      {"straight, controls in order", {0, 0, 10, 0, 20, 0, 30, 0}, 0, true},
      {"straight, controls in order, loose", {0, 0, 10, 0, 20, 0, 30, 0}, 100, true},
      {"collinear, z1 past the midpoint", {0, 0, 25, 0, 5, 0, 30, 0}, 0.25, false},
      {"collinear, z1 past the midpoint, loose", {0, 0, 25, 0, 5, 0, 30, 0}, 100, false},
      {"short closed loop, far controls", {0, 0, 100, 100, -100, 100, 0.01, 0.02}, 0.25, true},
      {"z1 behind z0 by 1 > f", {0, 0, -1, 0, 20, 0, 30, 0}, 0.5, false},
      {"z1 behind z0 by 1 < f", {0, 0, -1, 0, 20, 0, 30, 0}, 2, true},
      {"z2 beyond z3 by 1 > f", {0, 0, 10, 0, 31, 0, 30, 0}, 0.5, false},
      {"z1 off the line by 1 > f", {0, 0, 10, 1, 20, 0, 30, 0}, 0.5, false},
      {"z2 off the line by 1 < f", {0, 0, 10, 0, 20, -1, 30, 0}, 1.5, true},
  };
  for (const Case &k : cases) {
    std::vector<VekPoint> pts = flatten_cubic(k.c, k.flatness);
    if (k.one_lineto)
      EXPECT_EQ(pts.size(), 2u) << k.what;
    else
      EXPECT_GT(pts.size(), 2u) << k.what;
    EXPECT_EQ(pts.back().x, k.c[6]) << k.what;
    EXPECT_EQ(pts.back().y, k.c[7]) << k.what;
  }
}

TEST(Bpath, FixedDepthPointsLieOnTheCurve) {
  const double c[8] = {0, 0, 10, 40, 70, -20, 100, 30};
  for (int level = 1; level <= 5; level++) {
    int n = 1 << level;
    std::vector<VekPoint> p(n + 1, VekPoint{-1, -1});
    VekPoint *end = vek_bezier_to_vec(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], p.data(), level);
    ASSERT_EQ(end, p.data() + n) << "level " << level;
    for (int k = 1; k <= n; k++) {
      VekPoint want = eval(c, static_cast<double>(k) / n);
      EXPECT_NEAR(p[k - 1].x, want.x, 1e-12) << "level " << level << " k " << k;
      EXPECT_NEAR(p[k - 1].y, want.y, 1e-12) << "level " << level << " k " << k;
    }
    EXPECT_EQ(p[n - 1].x, c[6]);
    EXPECT_EQ(p[n - 1].y, c[7]);
    EXPECT_EQ(p[n].x, -1) << "wrote past 2^level points";
  }
}

TEST(Bpath, FixedDepthBelowOneWritesOnlyTheEndPoint) {
  for (int level : {0, -1, -1000}) {
    VekPoint p[2] = {{-1, -1}, {-1, -1}};
    VekPoint *end = vek_bezier_to_vec(0, 0, 1, 2, 3, 4, 5, 6, p, level);
    EXPECT_EQ(end, p + 1) << level;
    EXPECT_EQ(p[0].x, 5);
    EXPECT_EQ(p[0].y, 6);
    EXPECT_EQ(p[1].x, -1);
  }
}

void random_cubic(std::mt19937 &rng, double c[8]) {
  std::uniform_real_distribution<double> u(-100, 100);
  for (int i = 0; i < 8; i++) c[i] = u(rng);
}

TEST(Bpath, FlattenedCubicStaysWithinFlatnessOfPolyline) {
  for (unsigned seed = 1; seed <= 300; seed++) {
    std::mt19937 rng(seed);
    double c[8];
    random_cubic(rng, c);
    double flatness = seed % 3 == 0 ? 0.05 : seed % 3 == 1 ? 0.25 : 2.0;
    std::vector<VekPoint> poly = flatten_cubic(c, flatness);
    double worst = 0;
    for (int k = 0; k <= 2000; k++) worst = std::max(worst, dist_to_polyline(eval(c, k / 2000.0), poly));
    EXPECT_LE(worst, flatness) << "seed " << seed << " flatness " << flatness;
  }
}

TEST(Bpath, LowerFlatnessNeverGivesFewerPoints) {
  for (unsigned seed = 1; seed <= 300; seed++) {
    std::mt19937 rng(seed);
    double c[8];
    random_cubic(rng, c);
    size_t prev = 0;
    for (double f : {10.0, 3.0, 1.0, 0.5, 0.25, 0.1, 0.01, 0.0}) {
      size_t n = flatten_cubic(c, f).size();
      EXPECT_GE(n, prev) << "seed " << seed << " flatness " << f;
      prev = n;
    }
  }
}

// A cubic spanning 1e100 units needs 2^64 pieces at flatness 0.25, which the
// depth bound alone allowed: the output grew to 2^27 elements and the heap ran
// out (found by fuzzing).  The call now stops splitting at 2^22 elements and
// warns; the curve still ends on its end point.
TEST(Bpath, HugeCurvesStopAtTheOutputBound) {
  testing::internal::CaptureStderr();
  std::vector<El> v = flatten(
      {el(VEK_MOVETO_OPEN, 0, 0), curve(1e100, -1e100, -1e100, 1e100, 1e100, 1e100), el(VEK_LINETO, 5, 5), end()},
      0.25);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "vek_bez_path_to_vec: more than 4194304 points; the curves beyond them are drawn coarser than the "
                 "flatness\n");
  ASSERT_GE(v.size(), 4u);
  EXPECT_LE(v.size(), (1u << 22) + 64 + 3);
  EXPECT_EQ(v[v.size() - 3].x, 1e100);
  EXPECT_EQ(v[v.size() - 2].x, 5);
}

TEST(Bpath, NonFiniteAndHugeCoordinatesTerminate) {
  double nan = std::nan(""), inf = INFINITY;
  double big = 1e20, next_up = std::nextafter(big, INFINITY), next_down = std::nextafter(big, 0.0);
  struct Case {
    const char *what;
    double c[8];
    double flatness;
  } cases[] = {
      {"NaN control point", {0, 0, nan, 0, 10, 10, 20, 0}, 0.25},
      {"infinite control points", {0, 0, inf, 0, inf, inf, 20, 0}, 0.25},
      {"infinite end point", {0, 0, 1, 1, 2, 2, inf, 0}, 0},
      {"start at infinity", {-inf, 0, 1, 1, 2, 2, 3, 0}, 0},
      {"overflowing splits", {0, 0, DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, 1, 0}, 0.25},
      {"neighbouring doubles, up", {big, 0, next_up, 0, next_up, 0, next_up, 0}, 0},
      {"neighbouring doubles, down", {big, 0, next_down, 0, next_down, 0, next_down, 0}, 0},
      {"NaN flatness", {0, 0, 0, 50, 50, 50, 50, 0}, nan},
  };
  for (const Case &k : cases) {
    std::vector<VekPoint> pts = flatten_cubic(k.c, k.flatness);
    EXPECT_LE(pts.size(), 200u) << k.what;
    EXPECT_TRUE(pts.back().x == k.c[6] || std::isnan(k.c[6])) << k.what;
  }
}

// ---- Dashing ----

// Dashes `path`; checks the terminator and returns the elements before it.
std::vector<El> dash(const std::vector<El> &path, std::vector<double> lengths, double offset) {
  VekVpath *src = make_vpath(path);
  VekVpathDash d = {offset, static_cast<int>(lengths.size()), lengths.data()};
  VekVpath *out = vek_vpath_dash(src, &d);
  std::vector<El> e = elements(out);
  EXPECT_EQ(out[e.size()].x, 0);
  EXPECT_EQ(out[e.size()].y, 0);
  std::free(out);
  std::free(src);
  return e;
}

TEST(Dash, WorkedCases) {
  struct Case {
    const char *what;
    std::vector<El> path;
    std::vector<double> lengths;
    double offset;
    std::vector<El> want;
  } cases[] = {
      {"empty path", {}, {10, 5}, 0, {}},
      {"gap ending at the path's end starts no dash",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 15, 0}, {L, 25, 0}}},
      {"one unit more starts a dash",
       {{O, 0, 0}, {L, 31, 0}},
       {10, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 15, 0}, {L, 25, 0}, {O, 30, 0}, {L, 31, 0}}},
      {"offset 12 starts in the gap",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       12,
       {{O, 3, 0}, {L, 13, 0}, {O, 18, 0}, {L, 28, 0}}},
      {"whole cycles of offset change nothing",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       42,
       {{O, 3, 0}, {L, 13, 0}, {O, 18, 0}, {L, 28, 0}}},
      {"negative offset lengthens the first dash",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       -4,
       {{O, 0, 0}, {L, 14, 0}, {O, 19, 0}, {L, 29, 0}}},
      {"dash over a vertex keeps the vertex",
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 10}},
       {15, 100},
       0,
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 5}}},
      {"entry ending on a vertex switches on the next segment",
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 10}},
       {10, 2},
       0,
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 0}, {O, 10, 2}, {L, 10, 10}}},
      {"closed square inside the first dash is copied, still closed",
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}},
       {40, 5},
       0,
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}}},
      {"closed square inside a gap is dropped",
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}},
       {1, 100},
       1,
       {}},
      {"closed square longer than the dash opens at its start",
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}},
       {25, 10},
       0,
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 5, 10}, {O, 0, 5}, {L, 0, 0}}},
      {"single point, pattern on", {{O, 5, 5}}, {10, 5}, 0, {{O, 5, 5}}},
      {"single point, pattern off", {{O, 5, 5}}, {10, 5}, 11, {}},
      {"every subpath restarts the pattern",
       {{O, 0, 0}, {L, 12, 0}, {O, 0, 1}, {L, 12, 1}},
       {10, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 0, 1}, {L, 10, 1}}},
      {"zero entry inside: zero-length gap",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 0, 5, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 10, 0}, {L, 15, 0}, {O, 20, 0}, {L, 30, 0}}},
      {"zero entry first is skipped at the start only; odd count swaps roles",
       {{O, 0, 0}, {L, 30, 0}},
       {0, 10, 5},
       0,
       {{O, 10, 0}, {L, 15, 0}, {O, 15, 0}, {L, 25, 0}}},
      {"odd count: second pass swaps on and off",
       {{O, 0, 0}, {L, 60, 0}},
       {10, 5, 5},
       0,
       {{O, 0, 0},
        {L, 10, 0},
        {O, 15, 0},
        {L, 20, 0},
        {O, 30, 0},
        {L, 35, 0},
        {O, 40, 0},
        {L, 50, 0},
        {O, 55, 0},
        {L, 60, 0}}},
  };
  for (const Case &c : cases) {
    std::vector<El> got = dash(c.path, c.lengths, c.offset);
    EXPECT_EQ(got, c.want) << c.what << "\n got: " << show(got) << "\nwant: " << show(c.want);
  }
}

TEST(Dash, UnusablePatternsWarnAndReturnTheSolidPath) {
  std::vector<El> path = {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 0}, {O, 3, 3}, {L, 4, 4}};
  struct Case {
    const char *what;
    std::vector<double> lengths;
    int n_lengths;
    double offset;
  } cases[] = {
      {"no entries", {5}, 0, 0},  {"negative count", {5}, -3, 0}, {"negative entry", {5, -1, 5}, 3, 0},
      {"all zero", {0, 0}, 2, 0}, {"NaN entry", {5, NAN}, 2, 0},  {"infinite offset", {5, 5}, 2, INFINITY},
  };
  VekVpath *src = make_vpath(path);
  for (const Case &c : cases) {
    std::vector<double> lengths = c.lengths;
    VekVpathDash d = {c.offset, c.n_lengths, lengths.data()};
    testing::internal::CaptureStderr();
    VekVpath *out = vek_vpath_dash(src, &d);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("vek_vpath_dash: ", 0), 0u) << c.what << ": " << err;
    EXPECT_EQ(err.back(), '\n') << c.what;
    EXPECT_EQ(elements(out), path) << c.what;
    std::free(out);
  }
  std::free(src);
}

// Two entries of 1e-300 over a 100-unit line ask for about 1e302 dashes;
// the output once grew until the heap ran out and the process was killed.
// Past its bound of 2^22 points the call warns once and returns the path
// undashed; at the bound it dashes as always.
TEST(Dash, TinyEntriesBesideThePathAreRefusedBeforeAllocating) {
  std::vector<El> line = {{O, 0, 0}, {L, 100, 0}};
  VekVpath *src = make_vpath(line);
  std::vector<double> tiny = {1e-300, 1e-300};
  VekVpathDash d = {0, 2, tiny.data()};
  testing::internal::CaptureStderr();
  VekVpath *out = vek_vpath_dash(src, &d);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "vek_vpath_dash: pattern gives more than 4194304 points; path left undashed\n");
  EXPECT_EQ(elements(out), line);
  std::free(out);
  std::free(src);
}

TEST(Dash, JustUnderTheBoundDashesAsBefore) {
  // Entries {1, 1} over a line of 2m - 1.5 units: m dashes [2k, 2k + 1], the
  // last cut short at the end, 2m points in all; integer arithmetic is exact.
  constexpr int kBound = 1 << 22;
  for (int m : {kBound / 2, kBound / 2 + 1}) {
    VekVpath *src = make_vpath({{O, 0, 0}, {L, 2.0 * m - 1.5, 0}});
    std::vector<double> lengths = {1, 1};
    VekVpathDash d = {0, 2, lengths.data()};
    testing::internal::CaptureStderr();
    VekVpath *out = vek_vpath_dash(src, &d);
    std::string err = testing::internal::GetCapturedStderr();
    int n = 0;
    bool as_pattern = true;
    for (; out[n].code != VEK_END; n++) {
      double want = n % 2 ? (n + 1 == 2 * m ? 2.0 * m - 1.5 : n) : n;
      as_pattern = as_pattern && out[n].code == (n % 2 ? L : O) && out[n].x == want && out[n].y == 0;
    }
    if (2 * m <= kBound) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(n, 2 * m);
      EXPECT_TRUE(as_pattern);
    } else {
      EXPECT_NE(err, "");
      EXPECT_EQ(n, 2); // the undashed line
    }
    std::free(out);
    std::free(src);
  }
}

TEST(Dash, HugeOffsetIsReducedByWholeCycles) {
  // 1e18 = 15 * 66666666666666666 + 10: the state of offset 10.
  EXPECT_EQ(dash({{O, 0, 0}, {L, 30, 0}}, {10, 5}, 1e18), dash({{O, 0, 0}, {L, 30, 0}}, {10, 5}, 10));
  // Odd count: a cycle is two passes, 2 * 15; 1e18 = 30 * 33333333333333333 + 10.
  EXPECT_EQ(dash({{O, 0, 0}, {L, 30, 0}}, {10, 2, 3}, 1e18), dash({{O, 0, 0}, {L, 30, 0}}, {10, 2, 3}, 10));
}

// An offset of many cycles is walked entry by entry, as the starting loop
// does: its rounding (0.1 and 0.2 are not exact) fixes the first switch point
// to the last bit, which reducing the offset by whole cycles would not.
TEST(Dash, LongOffsetIsWalkedEntryByEntry) {
  for (double offset : {20.0, 50.0, 123.456, 1000.0, 77777.7}) {
    std::vector<double> lengths = {0.1, 0.2};
    bool on = true;
    size_t index = 0;
    double phase = offset;
    while (phase >= lengths[index]) {
      on = !on;
      phase -= lengths[index];
      index = (index + 1) % lengths.size();
    }
    // On the unit segment the first switch lies at x = lengths[index] - phase.
    std::vector<El> got = dash({{O, 0, 0}, {L, 1, 0}}, lengths, offset);
    ASSERT_GE(got.size(), 2u) << offset;
    size_t first = on ? 1 : 0;
    EXPECT_EQ(got[first].code, on ? L : O) << offset;
    EXPECT_EQ(got[first].x, lengths[index] - phase) << offset;
  }
}

TEST(Dash, NonFiniteCoordinatesTerminate) {
  double inf = INFINITY, nan = std::nan("");
  std::vector<std::vector<El>> paths = {
      {{O, 0, 0}, {L, inf, 0}, {L, 5, 5}, {L, 30, 5}},
      {{O, 0, 0}, {L, nan, 0}, {L, 5, 5}, {L, 30, 5}},
      {{O, -1e308, 0}, {L, 1e308, 0}, {L, 1e308, 30}},
  };
  for (const auto &p : paths) {
    std::vector<El> got = dash(p, {3, 2}, 0);
    EXPECT_LT(got.size(), 40u) << show(got);
  }
}

// Length of the part of [0, total] that the pattern draws, walking the
// pattern along the arc length (not per segment).
double drawn_length(double total, const std::vector<double> &lengths, double offset) {
  bool on = true;
  size_t index = 0;
  double phase = offset;
  while (phase >= lengths[index]) {
    on = !on;
    phase -= lengths[index];
    index = (index + 1) % lengths.size();
  }
  double s = 0, drawn = 0, len = lengths[index] - phase;
  while (s < total) {
    double e = std::min(total, s + len);
    if (on) drawn += e - s;
    s = e;
    on = !on;
    index = (index + 1) % lengths.size();
    len = lengths[index];
  }
  return drawn;
}

TEST(Dash, DrawnLengthMatchesPatternWalk) {
  for (unsigned seed = 1; seed <= 300; seed++) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(-50, 50), entry(0, 8);
    std::vector<double> lengths(1 + rng() % 5);
    for (double &l : lengths) l = rng() % 7 == 0 ? 0 : entry(rng);
    lengths[0] += 0.5; // a positive total
    double offset = std::uniform_real_distribution<double>(-5, 40)(rng);
    std::vector<El> path;
    double expected = 0;
    int n_sub = 1 + rng() % 3;
    for (int k = 0; k < n_sub; k++) {
      int n = 1 + rng() % 6;
      double total = 0, x = coord(rng), y = coord(rng);
      path.push_back({rng() % 2 ? M : O, x, y});
      for (int i = 0; i < n; i++) {
        double nx = coord(rng), ny = coord(rng);
        total += std::hypot(nx - x, ny - y);
        path.push_back({L, x = nx, y = ny});
      }
      expected += drawn_length(total, lengths, offset);
    }
    std::vector<El> got = dash(path, lengths, offset);
    double drawn = 0;
    for (size_t i = 1; i < got.size(); i++)
      if (got[i].code == L) drawn += std::hypot(got[i].x - got[i - 1].x, got[i].y - got[i - 1].y);
    EXPECT_NEAR(drawn, expected, 1e-9 * (1 + expected)) << "seed " << seed << " path " << show(path);
  }
}

// ---- Outline extraction ----

bool same_bits(const std::vector<El> &a, const std::vector<El> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].code != b[i].code || std::memcmp(&a[i].x, &b[i].x, sizeof(double)) ||
        std::memcmp(&a[i].y, &b[i].y, sizeof(double)))
      return false;
  return true;
}

// Closed polygon path from vertices (the first repeated at the end).
void append_polygon(std::vector<El> &els, const std::vector<VekPoint> &pts) {
  for (size_t i = 0; i <= pts.size(); i++) {
    const VekPoint &p = pts[i % pts.size()];
    els.push_back({i ? VEK_LINETO : VEK_MOVETO, p.x, p.y});
  }
}

VekVpath *polygon(const std::vector<VekPoint> &pts) {
  std::vector<El> els;
  append_polygon(els, pts);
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
  std::vector<El> e = all_elements(v);
  std::free(v);
  VekVpath *ref = vek_vpath_from_svp_scan(svp);
  EXPECT_TRUE(same_bits(e, all_elements(ref))) << "indexed search differs from the scan";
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
  std::vector<El> els;
  append_polygon(els, {{20, 5}, {30, 5}, {30, 15}, {20, 15}});
  append_polygon(els, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  VekVpath *src = make_vpath(els);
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
  expect_path(outline(svp), {{M, 0, 0},
                             {L, 10, 10},
                             {L, 0, 10},
                             {L, 0, 0},
                             {M, 10, 10},
                             {L, 20, 20},
                             {L, 10, 20},
                             {L, 10, 10},
                             {VEK_END, 0, 0}});
  vek_svp_free(svp);
}

TEST(VpathFromSvp, EndPointsWithinToleranceChainButKeepTheirCoordinates) {
  VekSvp *svp = make_svp({{1, {{0, 0}, {5, 5}}}, {0, {{0, 0.0000005}, {5.0000009, 5}}}});
  expect_path(outline(svp), {{M, 0, 0}, {L, 5, 5}, {L, 0, 0.0000005}, {VEK_END, 0, 0}});
  // 2e-6 apart: no longer the same point, two open pieces.
  VekSvp *far = make_svp({{1, {{0, 0}, {5, 5}}}, {0, {{0, 0.5}, {5.000002, 5}}}});
  expect_path(outline(far), {{M, 0, 0}, {L, 5, 5}, {M, 5.000002, 5}, {L, 0, 0.5}, {VEK_END, 0, 0}});
  vek_svp_free(far);
  vek_svp_free(svp);
}

TEST(VpathFromSvp, SegmentsWithOneOrNoPoints) {
  // A single point opens a contour but leaves the current point alone; a
  // segment without points is skipped instead of read out of bounds.
  VekSvp *svp = make_svp({{1, {{0, 0}, {5, 5}}}, {1, {{7, 7}}}, {1, {}}, {1, {{5, 5}, {6, 6}}}});
  expect_path(outline(svp), {{M, 0, 0}, {L, 5, 5}, {L, 6, 6}, {M, 7, 7}, {VEK_END, 0, 0}});
  vek_svp_free(svp);
  // A lone point opening a contour is its current point: the segment leaving
  // (0, 0) does not continue from it (found by fuzzing: it was joined to the
  // lone point, its own first point skipped).
  VekSvp *lone = make_svp({{1, {{0, -1e300}}}, {1, {{0, 0}, {1, 1}}}});
  expect_path(outline(lone), {{M, 0, -1e300}, {M, 0, 0}, {L, 1, 1}, {VEK_END, 0, 0}});
  vek_svp_free(lone);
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
    EXPECT_TRUE(same_bits(all_elements(a), all_elements(b))) << "seed " << seed << "\n" << describe(segs);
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
    for (int k = 0; k < 6; k++) append_polygon(els, random_star(rng, 5 + k, 10 + 3 * k, 10, 8, 1.0));
    VekVpath *src = make_vpath(els);
    VekSvp *svp = vek_svp_from_vpath(src);
    outline(svp);
    vek_svp_free(svp);
    std::free(src);
  }
}

// The two triangles (0,20) (70,40) (70,50) and (70,50) (80,60) (80,10) touch
// at (70,50); cleaned under the non-zero rule they give five segments.  Once
// the search took the first free end at the current point whichever end it
// was, so at (70,50) it continued through (0,20)-(70,50), which runs *into*
// that point, and emitted it from (70,50) as a single LINETO: the piece
// vanished from the outline (and from damage computed from it).
VekSvp *touching_triangles_cleaned() {
  VekVpath *src = make_vpath(
      {{M, 0, 20}, {L, 70, 40}, {L, 70, 50}, {L, 0, 20}, {M, 70, 50}, {L, 80, 60}, {L, 80, 10}, {L, 70, 50}});
  VekSvp *raw = vek_svp_from_vpath(src);
  VekSvpWriter *w = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  vek_svp_intersector(raw, w);
  VekSvp *svp = vek_svp_writer_rewind_reap(w);
  vek_svp_free(raw);
  std::free(src);
  return svp;
}

// Every segment of the SVP appears in the outline whole, as consecutive
// elements in its source direction.
void expect_every_segment_whole(const VekSvp *svp, const std::vector<El> &e) {
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &seg = svp->segs[i];
    bool found = false;
    for (size_t k = 0; k + seg.n_points <= e.size() && !found; k++) {
      found = true;
      for (int j = 0; j < seg.n_points && found; j++) {
        const VekPoint &p = seg.points[seg.dir ? j : seg.n_points - 1 - j];
        found = e[k + j].x == p.x && e[k + j].y == p.y && (j == 0 || e[k + j].code == L);
      }
    }
    EXPECT_TRUE(found) << "segment " << i << " not whole in " << show(e);
  }
}

TEST(VpathFromSvp, TouchingTrianglesKeepEveryPiece) {
  VekSvp *svp = touching_triangles_cleaned();
  ASSERT_EQ(svp->n_segs, 5);
  std::vector<El> e = outline(svp);
  expect_every_segment_whole(svp, e);
  VekVpath *out = make_vpath(std::vector<El>(e.begin(), e.end() - 1));
  // Shoelace areas of the two triangles: 350 and 250, both clockwise on screen.
  EXPECT_DOUBLE_EQ(std::fabs(signed_area(out)), 600);
  std::free(out);
  vek_svp_free(svp);
}

// The chaining rule before contours that touch were handled: the first free
// end at the current point, whichever end it is, the segment then emitted
// from its start.  Where no contours touch, the outline must not change.
std::vector<El> first_end_outline(const VekSvp *svp) {
  struct End {
    int seg;
    double x, y;
  };
  auto cmp = [](double x1, double y1, double x2, double y2) {
    if (y1 - 1e-6 > y2) return 1;
    if (y2 > y1 + 1e-6) return -1;
    if (x1 - 1e-6 > x2) return 1;
    if (x2 > x1 + 1e-6) return -1;
    return 0;
  };
  std::vector<End> ends;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    ends.push_back({i, s.points[0].x, s.points[0].y});
    ends.push_back({i, s.points[s.n_points - 1].x, s.points[s.n_points - 1].y});
  }
  std::stable_sort(ends.begin(), ends.end(), [&](const End &a, const End &b) { return cmp(a.x, a.y, b.x, b.y) < 0; });
  std::vector<int> visited(svp->n_segs);
  std::vector<El> out;
  double x = 0, y = 0;
  bool starting = true;
  for (int n = 0; n < svp->n_segs; n++) {
    int j = -1;
    for (size_t k = 0; !starting && k < ends.size() && j < 0; k++)
      if (!visited[ends[k].seg] && cmp(x, y, ends[k].x, ends[k].y) == 0) j = static_cast<int>(k);
    if (j < 0) starting = true;
    for (size_t k = 0; starting && k < ends.size() && j < 0; k++)
      if (!visited[ends[k].seg]) j = static_cast<int>(k);
    const VekSvpSeg &s = svp->segs[ends[j].seg];
    for (int k = starting ? 0 : 1; k < s.n_points; k++) {
      const VekPoint &p = s.points[s.dir ? k : s.n_points - 1 - k];
      out.push_back({k ? L : M, p.x, p.y});
      x = p.x, y = p.y;
    }
    visited[ends[j].seg] = 1;
    starting = false;
  }
  out.push_back({VEK_END, 0, 0});
  return out;
}

TEST(VpathFromSvp, OutlinesWhereNoContoursTouchAreUnchanged) {
  // Random polygons with real-valued vertices, several per path, some
  // reversed and overlapping: no two contours share a vertex.  (The sort of
  // the reference is a stable sort like the library's merge sort, so equal
  // ends keep the same order in both.)
  for (unsigned seed = 1; seed <= 200; seed++) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, 100);
    std::vector<El> els;
    for (int c = 0; c < 1 + static_cast<int>(seed % 4); c++) {
      std::vector<VekPoint> pts;
      for (int k = 0; k < 3 + static_cast<int>(rng() % 8); k++) pts.push_back({coord(rng), coord(rng)});
      if (rng() % 2) std::reverse(pts.begin(), pts.end());
      append_polygon(els, pts);
    }
    VekVpath *src = make_vpath(els);
    VekSvp *svp = vek_svp_from_vpath(src);
    std::vector<El> got = outline(svp), want = first_end_outline(svp);
    EXPECT_TRUE(same_bits(got, want)) << "seed " << seed << "\n" << show(got) << "\n" << show(want);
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
