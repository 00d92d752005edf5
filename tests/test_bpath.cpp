// Bezier paths: affine transform, adaptive and fixed-depth flattening.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "libvek.h"

namespace {

// Feeds small hand-built and random Bezier paths to the transform and to both flatteners, and
// compares the results with values computed separately. Input paths are arrays closed by a VEK_END
// element. Adaptive flattening is driven through flatten and flatten_cubic, which copy the
// returned array into vectors and free it; the fixed-depth routine writes into a buffer the test
// supplies. Accuracy is judged by evaluating the cubic directly and measuring its distance to the
// polyline.
VekBpath el(VekPathCode code, double x3, double y3) { return {code, 0, 0, 0, 0, x3, y3}; }
VekBpath curve(double x1, double y1, double x2, double y2, double x3, double y3) {
  return {VEK_CURVETO, x1, y1, x2, y2, x3, y3};
}
VekBpath end() { return {VEK_END, 0, 0, 0, 0, 0, 0}; }

struct Pt {
  VekPathCode code;
  double x, y;
};

// The terminator is copied too, so the result has at least one element and a test can check what
// VEK_END carries. The bez argument must itself end in VEK_END.
std::vector<Pt> flatten(std::vector<VekBpath> bez, double flatness) {
  VekVpath *v = vek_bez_path_to_vec(bez.data(), flatness);
  std::vector<Pt> out;
  for (int i = 0;; i++) {
    out.push_back({v[i].code, v[i].x, v[i].y});
    if (v[i].code == VEK_END) break;
  }
  std::free(v);
  return out;
}

// One cubic from (x0, y0), flattened: the polyline's points including start.
std::vector<VekPoint> flatten_cubic(const double c[8], double flatness) {
  // The leading MOVETO_OPEN puts the start point into the output, so a curve drawn as a single
  // line gives two points, not one.
  std::vector<Pt> e =
      flatten({el(VEK_MOVETO_OPEN, c[0], c[1]), curve(c[2], c[3], c[4], c[5], c[6], c[7]), end()}, flatness);
  std::vector<VekPoint> pts;
  for (const Pt &p : e)
    if (p.code != VEK_END) pts.push_back({p.x, p.y});
  return pts;
}

// Bernstein form, independent of the subdivision.
VekPoint eval(const double c[8], double t) {
  double s = 1 - t;
  // The four weights sum to 1. At t = 1 only b3 is left, which returns the end point (c[6], c[7]).
  double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
  return {b0 * c[0] + b1 * c[2] + b2 * c[4] + b3 * c[6], b0 * c[1] + b1 * c[3] + b2 * c[5] + b3 * c[7]};
}

double dist_to_segment(VekPoint p, VekPoint a, VekPoint b) {
  double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  // A segment of zero length has no direction to project on; t = 0 avoids dividing by zero and
  // measures the distance to a itself.
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  // Clamping keeps the nearest point on the segment, not on the endless line through it.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// A polyline of fewer than two points has no segment and gives INFINITY, which fails any finite
// distance limit.
double dist_to_polyline(VekPoint p, const std::vector<VekPoint> &poly) {
  double d = INFINITY;
  for (size_t i = 0; i + 1 < poly.size(); i++) d = std::min(d, dist_to_segment(p, poly[i], poly[i + 1]));
  return d;
}

TEST(Bpath, EmptyPath) {
  // The terminator carries nonzero coordinates so that the zeros expected below cannot come from
  // copying it.
  VekBpath only_end[] = {{VEK_END, 1, 2, 3, 4, 5, 6}};
  std::vector<Pt> e = flatten({only_end[0]}, 0.25);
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
  VekBpath src[] = {{VEK_MOVETO, 9, 9, 9, 9, 1, 2}, {VEK_CURVETO, 3, 4, 5, 6, 7, 8},
                    {VEK_LINETO, 9, 9, 9, 9, 0, 1}, {VEK_MOVETO_OPEN, 9, 9, 9, 9, 2, 2},
                    {VEK_END, 9, 9, 9, 9, 9, 9},    {VEK_LINETO, 1, 1, 1, 1, 1, 1}};
  // x' = 2x - y + 10, y' = x + 3y - 1
  double m[6] = {2, 1, -1, 3, 10, -1};
  VekBpath *t = vek_bpath_affine_transform(src, m);
  // Written out separately from the matrix code as a cross-check: the first element's (1, 2) must
  // become (10, 6).
  auto X = [](double x, double y) { return 2 * x - y + 10; };
  auto Y = [](double x, double y) { return x + 3 * y - 1; };
  // Only the four elements before VEK_END are compared here. The LINETO placed after it in src has
  // no counterpart to look for in t.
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
  std::vector<Pt> e = flatten(
      {curve(0, 1, 0, 4, 0, 5), el(VEK_MOVETO, 1, 1), el(VEK_LINETO, 2, 1), odd, el(VEK_MOVETO_OPEN, 3, 3), end()},
      0.25);
  // Six elements go in and five come out: the curve turns into one LINETO, and the element with
  // code 7 leaves nothing.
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
    // True when the cubic must stay one line, that is, start and end point only. The collinear
    // pair shows that loose flatness alone does not allow this: z1 at 25 lies past the chord's
    // midpoint 15, so even flatness 100 must split. The closed loop is the opposite case: its
    // chord of about 0.022 is shorter than the flatness 0.25, so it stays one line despite its far
    // controls.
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
    // Compared exactly: the last point must be the given end point, not a value rounded by the
    // splitting.
    EXPECT_EQ(pts.back().x, k.c[6]) << k.what;
    EXPECT_EQ(pts.back().y, k.c[7]) << k.what;
  }
}

TEST(Bpath, FixedDepthPointsLieOnTheCurve) {
  const double c[8] = {0, 0, 10, 40, 70, -20, 100, 30};
  for (int level = 1; level <= 5; level++) {
    int n = 1 << level;
    // One slot more than the 2^level points expected, filled with -1 so that a write past the end
    // shows up.
    std::vector<VekPoint> p(n + 1, VekPoint{-1, -1});
    VekPoint *end = vek_bezier_to_vec(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], p.data(), level);
    ASSERT_EQ(end, p.data() + n) << "level " << level;
    for (int k = 1; k <= n; k++) {
      // The start point is not written, so p[k - 1] belongs to t = k / n. At level 2, p[0] is t =
      // 0.25 and p[3] is the end point.
      VekPoint want = eval(c, static_cast<double>(k) / n);
      EXPECT_NEAR(p[k - 1].x, want.x, 1e-12) << "level " << level << " k " << k;
      EXPECT_NEAR(p[k - 1].y, want.y, 1e-12) << "level " << level << " k " << k;
    }
    EXPECT_EQ(p[n - 1].x, c[6]);
    EXPECT_EQ(p[n - 1].y, c[7]);
    EXPECT_EQ(p[n].x, -1) << "wrote past 2^level points";
  }
}

// With no halving to do, the call still writes one point and returns the pointer just after it;
// the second slot must keep its -1.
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

// Each test seeds a new generator per round, so the seed in a failure message is enough to rebuild
// that cubic with the same standard library.
void random_cubic(std::mt19937 &rng, double c[8]) {
  std::uniform_real_distribution<double> u(-100, 100);
  for (int i = 0; i < 8; i++) c[i] = u(rng);
}

TEST(Bpath, FlattenedCubicStaysWithinFlatnessOfPolyline) {
  for (unsigned seed = 1; seed <= 300; seed++) {
    std::mt19937 rng(seed);
    double c[8];
    random_cubic(rng, c);
    // Seeds 3, 4 and 5 give 0.05, 0.25 and 2.0, so each tolerance gets a third of the curves.
    double flatness = seed % 3 == 0 ? 0.05 : seed % 3 == 1 ? 0.25 : 2.0;
    std::vector<VekPoint> poly = flatten_cubic(c, flatness);
    double worst = 0;
    // Samples 2001 points on the true curve and keeps the largest distance to the polyline.
    // Comparing only the polyline's own vertices would miss the bulge between them.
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
    // The values must stay in falling order, since each count is compared with the one before it.
    // The final 0.0 also requires that splitting ends when no deviation is allowed.
    for (double f : {10.0, 3.0, 1.0, 0.5, 0.25, 0.1, 0.01, 0.0}) {
      size_t n = flatten_cubic(c, f).size();
      EXPECT_GE(n, prev) << "seed " << seed << " flatness " << f;
      prev = n;
    }
  }
}

TEST(Bpath, NonFiniteAndHugeCoordinatesTerminate) {
  double nan = std::nan(""), inf = INFINITY;
  // Doubles next to 1e20 are 16384 apart, so no midpoint fits between big and its neighbour and
  // halving makes no progress there. The recursion has to end by some other means than reaching
  // the flatness.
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
    // Without a cap on the size, input that keeps failing the flatness test could split until
    // memory runs out; 200 points is the limit for these cases.
    EXPECT_LE(pts.size(), 200u) << k.what;
    // Infinity equals itself, so the infinite end point is compared normally; a NaN end point
    // would never compare equal and is therefore let through.
    EXPECT_TRUE(pts.back().x == k.c[6] || std::isnan(k.c[6])) << k.what;
  }
}

} // namespace
