// Stroke outlines: the raw outline element by element for the worked cases,
// its area against the geometry of the pen, and the clean SVP against the
// non-zero fill of the raw outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "libvek.h"
#include "svp_oracles.h"
#include "svp_test_util.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct El {
  int code;
  double x, y;
  bool operator==(const El &o) const { return code == o.code && x == o.x && y == o.y; }
};

std::ostream &operator<<(std::ostream &os, const El &e) {
  return os << (e.code == VEK_MOVETO   ? "M"
                : e.code == VEK_LINETO ? "L"
                : e.code == VEK_END    ? "E"
                                       : "?")
            << "(" << e.x << ", " << e.y << ")";
}

constexpr int M = VEK_MOVETO, L = VEK_LINETO, E = VEK_END;

std::vector<El> elements(const VekVpath *p) {
  std::vector<El> v;
  for (int i = 0;; i++) {
    v.push_back({p[i].code, p[i].x, p[i].y});
    if (p[i].code == VEK_END) break;
  }
  return v;
}

// A path from (code, x, y) triples with VEK_END appended.
std::vector<VekVpath> path(std::initializer_list<El> els) {
  std::vector<VekVpath> p;
  for (const El &e : els) p.push_back({static_cast<VekPathCode>(e.code), e.x, e.y});
  p.push_back({VEK_END, 0, 0});
  return p;
}

std::vector<El> raw(const std::vector<VekVpath> &p, VekStrokeJoin join, VekStrokeCap cap, double width,
                    double miter_limit = 4, double flatness = 0.25) {
  VekVpath *out = vek_svp_vpath_stroke_raw(p.data(), join, cap, width, miter_limit, flatness);
  std::vector<El> v = elements(out);
  std::free(out);
  return v;
}

// Signed shoelace area of every subpath (each ends on its start point):
// the integral of the winding number, counted positive for the orientation
// in which the square of kSquareDown has winding +1 in the SVP.
double shoelace(const std::vector<El> &els) {
  double a = 0;
  for (size_t i = 0; i + 1 < els.size(); i++)
    if (els[i + 1].code == L) a += els[i].x * els[i + 1].y - els[i + 1].x * els[i].y;
  return -0.5 * a;
}

int count_code(const std::vector<El> &els, int code) {
  int n = 0;
  for (const El &e : els) n += e.code == code;
  return n;
}

bool contains(const std::vector<El> &els, double x, double y) {
  for (const El &e : els)
    if (e.code != E && std::fabs(e.x - x) < 1e-12 && std::fabs(e.y - y) < 1e-12) return true;
  return false;
}

} // namespace

TEST(StrokeRaw, NothingToStroke) {
  EXPECT_EQ(raw(path({}), VEK_JOIN_MITER, VEK_CAP_ROUND, 2), (std::vector<El>{{E, 0, 0}}));
  // Points all within squared distance 1e-12 of the first: no dot, even
  // with round caps; the subpath after it is stroked as usual.
  std::vector<El> v = raw(path({{VEK_MOVETO_OPEN, 5, 5}, {L, 5 + 1e-7, 5}, {L, 5, 5 - 5e-7}, {M, 0, 0}, {L, 10, 0}}),
                          VEK_JOIN_ROUND, VEK_CAP_BUTT, 2);
  EXPECT_EQ(v, (std::vector<El>{{M, 10, 1}, {L, 10, -1}, {L, 0, -1}, {L, 0, 1}, {L, 10, 1}, {E, 0, 0}}));
  EXPECT_EQ(raw(path({{VEK_MOVETO_OPEN, 5, 5}, {L, 5, 5}}), VEK_JOIN_ROUND, VEK_CAP_ROUND, 2),
            (std::vector<El>{{E, 0, 0}}));
}

TEST(StrokeRaw, OneSegmentButtAndSquare) {
  auto seg = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}});
  EXPECT_EQ(raw(seg, VEK_JOIN_MITER, VEK_CAP_BUTT, 2),
            (std::vector<El>{{M, 10, 1}, {L, 10, -1}, {L, 0, -1}, {L, 0, 1}, {L, 10, 1}, {E, 0, 0}}));
  EXPECT_EQ(raw(seg, VEK_JOIN_MITER, VEK_CAP_SQUARE, 2),
            (std::vector<El>{{M, 11, 1}, {L, 11, -1}, {L, -1, -1}, {L, -1, 1}, {L, 11, 1}, {E, 0, 0}}));
  // Repeated points within the tolerance are skipped.
  auto rep = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 0, 1e-7}, {L, 10, 0}, {L, 10, 0}});
  EXPECT_EQ(raw(rep, VEK_JOIN_MITER, VEK_CAP_BUTT, 2), raw(seg, VEK_JOIN_MITER, VEK_CAP_BUTT, 2));
}

TEST(StrokeRaw, MiterLimitAtRightAngle) {
  // Right turn (on screen) at (10, 0): the inside is the forward side.
  auto turn = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}, {L, 10, 10}});
  EXPECT_EQ(raw(turn, VEK_JOIN_MITER, VEK_CAP_BUTT, 2, 1.5), (std::vector<El>{{M, 9, 1},
                                                                              {L, 9, 10},
                                                                              {L, 11, 10},
                                                                              {L, 11, -1}, // the miter point
                                                                              {L, 0, -1},
                                                                              {L, 0, 1},
                                                                              {L, 9, 1},
                                                                              {E, 0, 0}}));
  // The miter is sqrt(2) line widths long: beveled below that limit.
  EXPECT_EQ(
      raw(turn, VEK_JOIN_MITER, VEK_CAP_BUTT, 2, 1.4),
      (std::vector<El>{
          {M, 9, 1}, {L, 9, 10}, {L, 11, 10}, {L, 11, 0}, {L, 10, -1}, {L, 0, -1}, {L, 0, 1}, {L, 9, 1}, {E, 0, 0}}));
  EXPECT_EQ(raw(turn, VEK_JOIN_BEVEL, VEK_CAP_BUTT, 2, 100), raw(turn, VEK_JOIN_MITER, VEK_CAP_BUTT, 2, 1.4));
}

TEST(StrokeRaw, ExactReversal) {
  auto back = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}, {L, 0, 0}});
  // Bevel for any finite limit; the inside goes through the vertex.
  std::vector<El> bevel = {{M, 10, 1},  {L, 10, 0}, {L, 10, -1}, {L, 0, -1}, {L, 0, 1}, {L, 10, 1},
                           {L, 10, -1}, {L, 0, -1}, {L, 0, 1},   {L, 10, 1}, {E, 0, 0}};
  EXPECT_EQ(raw(back, VEK_JOIN_MITER, VEK_CAP_BUTT, 2, 1e300), bevel);
  EXPECT_EQ(raw(back, VEK_JOIN_BEVEL, VEK_CAP_BUTT, 2), bevel);

  // Round: a half circle around (10, 0) on the outside, through (11, 0).
  std::vector<El> round = raw(back, VEK_JOIN_ROUND, VEK_CAP_BUTT, 2, 4, 0.01);
  EXPECT_TRUE(contains(round, 10, 0));
  EXPECT_TRUE(contains(round, 11, 0));
  int on_arc = 0;
  for (const El &e : round)
    if (e.x > 10 + 1e-9) {
      EXPECT_NEAR(std::hypot(e.x - 10, e.y), 1, 1e-12) << e;
      on_arc++;
    }
  EXPECT_GT(on_arc, 10);
}

TEST(StrokeRaw, ClosedSubpathTwoContoursOrCaps) {
  auto square = path({{M, 0, 0}, {L, 0, 10}, {L, 10, 10}, {L, 10, 0}, {L, 0, 0}});
  std::vector<El> v = raw(square, VEK_JOIN_MITER, VEK_CAP_SQUARE, 2);
  // Forward side (left of the downward first edge: the outer square) in
  // order, starting at its last point; then the reverse side backwards.
  EXPECT_EQ(v, (std::vector<El>{{M, -1, -1},
                                {L, -1, 11},
                                {L, 11, 11},
                                {L, 11, -1},
                                {L, -1, -1},
                                {M, 1, 9},
                                {L, 1, 1},
                                {L, 9, 1},
                                {L, 9, 9},
                                {L, 1, 9},
                                {E, 0, 0}}));
  // The band between the contours: 12² - 8².
  EXPECT_NEAR(std::fabs(shoelace(v)), 144 - 64, 1e-9);

  // Last point off the first by any amount: capped at both ends, one contour.
  auto open = path({{M, 0, 0}, {L, 0, 10}, {L, 10, 10}, {L, 10, 0}, {L, 0, 1e-9}});
  v = raw(open, VEK_JOIN_MITER, VEK_CAP_SQUARE, 2);
  EXPECT_EQ(count_code(v, M), 1);
  EXPECT_TRUE(contains(v, 1, -1));  // start cap square extension (0, 0) - (0, 1)
  EXPECT_TRUE(contains(v, -1, -1)); // the other corner of the start cap
  // An open subpath ending on its start is capped too.
  auto open2 = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 0, 10}, {L, 10, 10}, {L, 10, 0}, {L, 0, 0}});
  EXPECT_EQ(count_code(raw(open2, VEK_JOIN_MITER, VEK_CAP_BUTT, 2), M), 1);
}

TEST(StrokeRaw, RoundCapSegments) {
  auto seg = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}});
  // h = 1, flatness 0.25: three pieces per cap, four points each.
  std::vector<El> v = raw(seg, VEK_JOIN_MITER, VEK_CAP_ROUND, 2, 4, 0.25);
  ASSERT_EQ(v.size(), 10u);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(std::hypot(v[i].x - 10, v[i].y), 1, 1e-12) << v[i];
  for (int i = 4; i < 8; i++) EXPECT_NEAR(std::hypot(v[i].x, v[i].y), 1, 1e-12) << v[i];
  EXPECT_NEAR(v[1].x, 10 + std::sin(kPi / 3), 1e-12);
  EXPECT_NEAR(v[1].y, 0.5, 1e-12);
  // At flatness h * pi² / 8 and above a round cap is a butt cap.
  EXPECT_EQ(raw(seg, VEK_JOIN_MITER, VEK_CAP_ROUND, 2, 4, 1.25), raw(seg, VEK_JOIN_MITER, VEK_CAP_BUTT, 2));
  EXPECT_GT(raw(seg, VEK_JOIN_MITER, VEK_CAP_ROUND, 2, 4, 1.2).size(), 6u);
}

// A small positive flatness gets the pieces it asks for: k = ceil(sweep /
// step) with step = 2 sqrt(2) sqrt(flatness / h), for caps and joins alike.
TEST(StrokeRaw, FineFlatnessGivesItsPieceCount) {
  auto pieces = [](double sweep, double flatness, double h) {
    return static_cast<size_t>(std::ceil(sweep / (2.8284271247461903 * std::sqrt(flatness / h))));
  };
  // One segment with two round caps: 2 k + 2 points, the closing point and END.
  auto seg = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}});
  for (double flatness : {1e-3, 1e-5, 1e-6, 1e-8}) {
    size_t k = pieces(kPi, flatness, 1);
    EXPECT_EQ(raw(seg, VEK_JOIN_MITER, VEK_CAP_ROUND, 2, 4, flatness).size(), 2 * k + 4) << flatness;
  }
  // A right-angle round join on a wide pen: the arc's k + 1 points, the
  // inside corner, two butt caps, the closing point and END.
  auto turn = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 5000, 0}, {L, 5000, 5000}});
  for (double flatness : {0.25, 1e-3}) {
    size_t k = pieces(kPi / 2, flatness, 1000);
    EXPECT_EQ(raw(turn, VEK_JOIN_ROUND, VEK_CAP_BUTT, 2000, 4, flatness).size(), k + 8) << flatness;
  }
}

// The area of a long straight stroke: length x width, plus width² with
// square caps, plus the disc (within the flatness) with round caps.
TEST(StrokeRaw, StraightStrokeAreas) {
  const double len = 1000, width = 6, h = 3;
  auto seg = path({{VEK_MOVETO_OPEN, 17, 5}, {L, 17 + len * 0.6, 5 + len * 0.8}});
  EXPECT_NEAR(shoelace(raw(seg, VEK_JOIN_MITER, VEK_CAP_BUTT, width)), len * width, 1e-7);
  EXPECT_NEAR(shoelace(raw(seg, VEK_JOIN_MITER, VEK_CAP_SQUARE, width)), len * width + width * width, 1e-7);
  for (double flatness : {0.5, 0.1, 0.01, 0.001}) {
    double a = shoelace(raw(seg, VEK_JOIN_MITER, VEK_CAP_ROUND, width, 4, flatness));
    double disc = kPi * h * h;
    // The polygon is inscribed in the circle and stays within flatness of it.
    EXPECT_LT(a, len * width + disc) << flatness;
    EXPECT_GT(a, len * width + disc - 2 * kPi * h * flatness) << flatness;
  }
  // A straight vertex in the middle changes nothing.
  auto two = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 300, 400}, {L, 600, 800}});
  EXPECT_NEAR(shoelace(raw(two, VEK_JOIN_ROUND, VEK_CAP_BUTT, width)), len * width, 1e-7);
}

// Flatness 0, negative or not a number, infinite or non-number widths and
// coordinates: the outline is produced in bounded size, never from an
// out-of-range count.
TEST(StrokeRaw, BadNumbersStayBounded) {
  auto zigzag = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}, {L, 0, 5}, {L, 10, 10}, {L, 0, 0}});
  // Three joins and two caps: at most 1024 + 1 points per full turn of arc,
  // and 65536 + 1 for the tiniest positive flatness.
  const size_t bound = 5 * (1024 + 2) + 20, fine_bound = 5 * (65536 + 2) + 20;
  for (double flatness : {0.0, -1.0, -0.0, kNan, kInf, -kInf, 1e-300})
    for (double width : {2.0, -2.0, 0.0, kInf, -kInf, kNan, 1e300}) {
      std::vector<El> v = raw(zigzag, VEK_JOIN_ROUND, VEK_CAP_ROUND, width, 4, flatness);
      EXPECT_LE(v.size(), flatness > 0 ? fine_bound : bound) << "flatness " << flatness << " width " << width;
      EXPECT_EQ(v.back().code, E);
    }
  // Flatness 0 asks for the finest arcs: 512 pieces for a half circle.
  auto seg = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}});
  EXPECT_EQ(raw(seg, VEK_JOIN_ROUND, VEK_CAP_ROUND, 2, 4, 0).size(), 2u * 513 + 2);
  for (double c : {kNan, kInf, -kInf, 1e308}) {
    auto bad = path({{VEK_MOVETO_OPEN, 0, 0}, {L, c, 3}, {L, 10, c}, {L, 4, 4}, {L, c, c}, {L, 0, 1}});
    for (VekStrokeJoin join : {VEK_JOIN_MITER, VEK_JOIN_ROUND, VEK_JOIN_BEVEL})
      EXPECT_LE(raw(bad, join, VEK_CAP_ROUND, 2, 4, 0.1).size(), bound) << c;
  }
}

// Join and cap values outside the enumerations add nothing at the vertex or
// end concerned and never read an empty side list.
TEST(StrokeRaw, UnknownJoinAndCapAddNothing) {
  const VekStrokeJoin join3 = static_cast<VekStrokeJoin>(3);
  const VekStrokeCap cap3 = static_cast<VekStrokeCap>(3);
  auto seg = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}});
  EXPECT_EQ(raw(seg, VEK_JOIN_MITER, cap3, 2), (std::vector<El>{{E, 0, 0}}));
  // A triangle turning one way: the outside list of the closed form is empty.
  auto tri = path({{M, 0, 0}, {L, 10, 0}, {L, 0, 10}, {L, 0, 0}});
  std::vector<El> v = raw(tri, join3, VEK_CAP_BUTT, 2);
  EXPECT_EQ(count_code(v, M), 1);
  for (const El &e : v) EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y)) << e;
  // Open and turning one way, with no caps: only the inside remains.
  auto turn = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}, {L, 10, 10}});
  EXPECT_EQ(raw(turn, join3, cap3, 2), (std::vector<El>{{M, 9, 1}, {L, 9, 1}, {E, 0, 0}}));
}

// ---- The clean SVP -------------------------------------------------------------

namespace {

struct Style {
  VekStrokeJoin join;
  VekStrokeCap cap;
};

const Style kStyles[] = {{VEK_JOIN_MITER, VEK_CAP_BUTT},
                         {VEK_JOIN_ROUND, VEK_CAP_ROUND},
                         {VEK_JOIN_BEVEL, VEK_CAP_SQUARE},
                         {VEK_JOIN_MITER, VEK_CAP_SQUARE}};

} // namespace

TEST(Stroke, StraightStrokeAreas) {
  const double len = 1000, width = 6, h = 3;
  auto seg = path({{VEK_MOVETO_OPEN, 17, 5}, {L, 17 + len * 0.6, 5 + len * 0.8}});
  struct Case {
    VekStrokeCap cap;
    double area;
  };
  for (Case c : {Case{VEK_CAP_BUTT, len * width}, Case{VEK_CAP_SQUARE, len * width + width * width}}) {
    VekSvp *svp = vek_svp_vpath_stroke(seg.data(), VEK_JOIN_MITER, c.cap, width, 4, 0.25);
    EXPECT_NEAR(oracle_svp_area(svp), c.area, 1e-6) << c.cap;
    vek_svp_free(svp);
  }
  VekSvp *svp = vek_svp_vpath_stroke(seg.data(), VEK_JOIN_MITER, VEK_CAP_ROUND, width, 4, 0.01);
  double a = oracle_svp_area(svp);
  EXPECT_LT(a, len * width + kPi * h * h);
  EXPECT_GT(a, len * width + kPi * h * h - 2 * kPi * h * 0.01);
  vek_svp_free(svp);

  // Nothing to stroke: an empty SVP.
  auto none = path({{VEK_MOVETO_OPEN, 5, 5}});
  svp = vek_svp_vpath_stroke(none.data(), VEK_JOIN_ROUND, VEK_CAP_ROUND, 2, 4, 0.25);
  EXPECT_EQ(svp->n_segs, 0);
  vek_svp_free(svp);
}

TEST(Stroke, ClosedSquareIsABand) {
  auto square = path({{M, 0, 0}, {L, 0, 10}, {L, 10, 10}, {L, 10, 0}, {L, 0, 0}});
  VekSvp *svp = vek_svp_vpath_stroke(square.data(), VEK_JOIN_MITER, VEK_CAP_BUTT, 2, 4, 0.25);
  EXPECT_NEAR(oracle_svp_area(svp), 144 - 64, 1e-9);
  EXPECT_EQ(vek_svp_point_wind(svp, 5, 5), 0);
  EXPECT_EQ(vek_svp_point_wind(svp, 0.5, 5), 1);
  EXPECT_EQ(vek_svp_point_wind(svp, -0.5, -0.5), 1);
  EXPECT_EQ(vek_svp_point_wind(svp, -1.5, 5), 0);
  vek_svp_free(svp);
}

// Random polylines with sharp turns, short segments and self-crossings:
// the clean SVP has winding number 1 exactly where the raw outline has a
// non-zero one, and 0 elsewhere.
TEST(Stroke, CleanSvpIsNonZeroFillOfRawOutline) {
  const unsigned seed = 6061;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(0, 40), unit(0, 1);
  int inside = 0, outside = 0;
  for (int iter = 0; iter < 60; iter++) {
    const Style style = kStyles[iter % 4];
    const bool closed = iter % 3 == 0;
    const double width = 0.5 + 6 * unit(rng);
    int n = 2 + static_cast<int>(rng() % 8);
    std::vector<VekVpath> p;
    for (int i = 0; i < n; i++)
      p.push_back({i ? VEK_LINETO : (closed ? VEK_MOVETO : VEK_MOVETO_OPEN), coord(rng), coord(rng)});
    if (closed) p.push_back({VEK_LINETO, p[0].x, p[0].y});
    p.push_back({VEK_END, 0, 0});

    VekVpath *outline = vek_svp_vpath_stroke_raw(p.data(), style.join, style.cap, width, 4, 0.2);
    VekSvp *raw_svp = vek_svp_from_vpath(outline);
    VekSvp *clean = vek_svp_vpath_stroke(p.data(), style.join, style.cap, width, 4, 0.2);
    EXPECT_EQ(svp_test::svp_check_valid(clean), "") << "seed " << seed << " iter " << iter;
    int bad = 0;
    for (int q = 0; q < 400 && !bad; q++) {
      double x = coord(rng) * 1.3 - 6, y = coord(rng) * 1.3 - 6;
      if (vek_svp_point_dist(raw_svp, x, y) < 1e-6) continue; // on the boundary
      int w_raw = vek_svp_point_wind(raw_svp, x, y), w_clean = vek_svp_point_wind(clean, x, y);
      (w_raw ? inside : outside)++;
      if (w_clean != (w_raw != 0)) {
        std::printf("seed %u iter %d: join %d cap %d width %.17g closed %d, point (%.17g, %.17g): raw %d clean %d\n",
                    seed, iter, style.join, style.cap, width, closed, x, y, w_raw, w_clean);
        for (const VekVpath &e : p) std::printf("  {%d, %.17g, %.17g},\n", e.code, e.x, e.y);
        bad = 1;
      }
    }
    EXPECT_EQ(bad, 0);
    std::free(outline);
    vek_svp_free(raw_svp);
    vek_svp_free(clean);
  }
  // The samples reach both the stroke and the rest of the plane.
  EXPECT_GT(inside, 2000);
  EXPECT_GT(outside, 2000);
}

// Bad numbers reach the intersector in the outline: it still ends.
TEST(Stroke, BadNumbersEnd) {
  for (double c : {kNan, kInf}) {
    auto bad = path({{VEK_MOVETO_OPEN, 0, 0}, {L, c, 3}, {L, 10, 2}, {L, 4, 4}});
    VekSvp *svp = vek_svp_vpath_stroke(bad.data(), VEK_JOIN_ROUND, VEK_CAP_ROUND, 2, 4, 0.25);
    vek_svp_free(svp);
  }
  auto seg = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}, {L, 5, 5}});
  for (double width : {kNan, kInf}) {
    VekSvp *svp = vek_svp_vpath_stroke(seg.data(), VEK_JOIN_ROUND, VEK_CAP_ROUND, width, 4, 0);
    vek_svp_free(svp);
  }
}

// The pen itself, computed from the path: every point within h of a
// segment, beside its interior, is covered whatever the join and cap; with
// round joins and caps every point within h - flatness of the path is; no
// point farther than max(miter_limit, sqrt 2) * h from the path is.
TEST(Stroke, CoversThePen) {
  const unsigned seed = 4242;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(0, 40), unit(0, 1);
  const double miter_limit = 4, flatness = 0.05;
  for (int iter = 0; iter < 60; iter++) {
    const Style style = kStyles[iter % 4];
    const bool closed = iter % 3 == 0;
    const double width = 1 + 8 * unit(rng), h = width / 2;
    // A random walk whose steps are sometimes shorter than the pen.
    std::vector<VekVpath> p = {{closed ? VEK_MOVETO : VEK_MOVETO_OPEN, coord(rng), coord(rng)}};
    int n = 2 + static_cast<int>(rng() % 8);
    for (int i = 1; i < n; i++) {
      double step = unit(rng) < 0.3 ? h * unit(rng) : 20 * unit(rng);
      double a = 2 * kPi * unit(rng);
      p.push_back({VEK_LINETO, p.back().x + step * std::cos(a), p.back().y + step * std::sin(a)});
    }
    if (closed) p.push_back({VEK_LINETO, p[0].x, p[0].y});
    p.push_back({VEK_END, 0, 0});

    VekSvp *svp = vek_svp_vpath_stroke(p.data(), style.join, style.cap, width, miter_limit, flatness);
    int bad = 0;
    for (int q = 0; q < 600 && !bad; q++) {
      double x = p[0].x + (unit(rng) - 0.5) * 80, y = p[0].y + (unit(rng) - 0.5) * 80;
      double d = 1e300, d_interior = 1e300;
      for (size_t i = 0; i + 2 < p.size(); i++) {
        bool interior;
        double di = oracle_segment_dist(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, x, y, &interior);
        d = std::fmin(d, di);
        if (interior) d_interior = std::fmin(d_interior, di);
      }
      int w = vek_svp_point_wind(svp, x, y);
      bool must_in = d_interior < h - 1e-6 || (style.join == VEK_JOIN_ROUND && d < h - flatness - 1e-6);
      bool must_out = d > std::fmax(miter_limit, std::sqrt(2.0)) * h + 1e-6;
      if ((must_in && w != 1) || (must_out && w != 0) || (w != 0 && w != 1)) {
        std::printf("seed %u iter %d: join %d cap %d width %.17g, point (%.17g, %.17g) at %.17g (%.17g): wind %d\n",
                    seed, iter, style.join, style.cap, width, x, y, d, d_interior, w);
        for (const VekVpath &e : p) std::printf("  {%d, %.17g, %.17g},\n", e.code, e.x, e.y);
        bad = 1;
      }
    }
    EXPECT_EQ(bad, 0);
    vek_svp_free(svp);
  }
}

// ---- Rendered coverage ---------------------------------------------------------

namespace {

// Per-pixel coverage of a rectangle of pixels, as fractions of a pixel.
struct Coverage {
  int x0, y0, w, h;
  std::vector<double> a;
};

void collect_row(void *data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  Coverage *c = static_cast<Coverage *>(data);
  int value = start, k = 0;
  for (int x = c->x0; x < c->x0 + c->w; x++) {
    while (k < n_steps && steps[k].x <= x) value += steps[k++].delta;
    c->a[(y - c->y0) * c->w + (x - c->x0)] = (value - 0x8000) / 16711680.0;
  }
}

} // namespace

// The anti-aliased coverage of the clean stroke, pixel by pixel, against
// the non-zero fill of the raw outline sampled on a 16 x 16 grid per pixel.
TEST(Stroke, RenderedCoverageIsNonZeroFillOfRawOutline) {
  const unsigned seed = 77;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(2, 28);
  const int kGrid = 16;
  for (int iter = 0; iter < 8; iter++) {
    const Style style = kStyles[iter % 4];
    std::vector<VekVpath> p;
    int n = 3 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; i++) p.push_back({i ? VEK_LINETO : VEK_MOVETO_OPEN, coord(rng), coord(rng)});
    p.push_back({VEK_END, 0, 0});
    const double width = 1 + iter * 0.7;
    VekVpath *outline = vek_svp_vpath_stroke_raw(p.data(), style.join, style.cap, width, 4, 0.1);
    VekSvp *raw_svp = vek_svp_from_vpath(outline);
    VekSvp *clean = vek_svp_vpath_stroke(p.data(), style.join, style.cap, width, 4, 0.1);
    Coverage c{-4, -4, 40, 40, std::vector<double>(40 * 40)};
    vek_svp_render_aa(clean, c.x0, c.y0, c.x0 + c.w, c.y0 + c.h, collect_row, &c);
    double total = 0, worst = 0;
    for (int py = 0; py < c.h; py++)
      for (int px = 0; px < c.w; px++) {
        int hits = 0;
        for (int sy = 0; sy < kGrid; sy++)
          for (int sx = 0; sx < kGrid; sx++)
            hits += vek_svp_point_wind(raw_svp, c.x0 + px + (sx + 0.5) / kGrid, c.y0 + py + (sy + 0.5) / kGrid) != 0;
        double got = c.a[py * c.w + px];
        worst = std::fmax(worst, std::fabs(got - hits / double(kGrid * kGrid)));
        total += got;
      }
    // Sampling on a 16 x 16 grid misjudges about a band of one sample along
    // each edge crossing the pixel (1 / 16 of the pixel an edge); two edges
    // meet in the pixels of corners.  The total is exact up to the
    // truncation of the steps.
    EXPECT_LT(worst, 0.1) << "seed " << seed << " iter " << iter;
    EXPECT_NEAR(total, oracle_svp_area(clean), 1e-3) << "seed " << seed << " iter " << iter;
    std::free(outline);
    vek_svp_free(raw_svp);
    vek_svp_free(clean);
  }
}
