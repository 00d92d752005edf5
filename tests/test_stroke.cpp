// Stroke outlines: the raw outline element by element for the worked cases,
// its area against the geometry of the pen, and the clean SVP against the
// non-zero fill of the raw outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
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

// A pen far narrower than the spacing of doubles around its path (width
// 1e280 on a zigzag at 1e300, where neighbouring doubles lie 2e284 apart)
// gets arcs of their ends alone: their interior points would all round to
// the centre, 65 536 of them a turn.  A pen just wide enough for a few such
// steps gets a few points per arc, and an ordinary one its full count.
TEST(StrokeRaw, ArcsBelowTheSpacingOfDoublesKeepTheirEnds) {
  std::vector<VekVpath> zig;
  for (int i = 0; i < 40; i++)
    zig.push_back(VekVpath{i ? VEK_LINETO : VEK_MOVETO_OPEN, 1e300 + i * 3e285, 1e300 + (i % 2) * 3e285});
  zig.push_back(VekVpath{VEK_END, 0, 0});
  // 38 joins and 2 caps, each an arc of 2 points and a few more elements.
  std::vector<El> narrow = raw(zig, VEK_JOIN_ROUND, VEK_CAP_ROUND, 1e280, 4, 1e270);
  EXPECT_LT(narrow.size(), 40u * 6);
  for (const El &e : narrow) {
    if (e.code == E) continue;
    EXPECT_LE(std::fabs(e.x - 1e300), 40 * 3e285) << e.x;
  }
  // Radius 16 units of DBL_EPSILON * 1e300: the cap at 1e300 is a half
  // circle in 16 pi pieces, the one at 2e300 in 8 pi (the spacing of
  // doubles is twice as wide there), some 80 points with the ends.
  auto seg = path({{VEK_MOVETO_OPEN, 1e300, 0}, {L, 2e300, 0}});
  size_t n = raw(seg, VEK_JOIN_ROUND, VEK_CAP_ROUND, 32 * 1e300 * DBL_EPSILON, 4, 1e-300).size();
  EXPECT_GE(n, 16u * 3 + 8 * 3);
  EXPECT_LE(n, 16u * 4 + 8 * 4 + 8);
}

// A round pen that dwarfs its path (half-width 1e10 on four copies of a
// 17-point scribble 15 units across) strokes the path's hull grown by the
// half-width: one convex contour, not 68 arcs of 32 768 pieces each on
// nearly the same circle, whose chords crossed each other tens of millions
// of times.  Its area is the hull's, plus its perimeter times r, plus the
// disc's (less the arcs' polygon deficit, some 1e-9 of it).
TEST(Stroke, HugeRoundPenOnASmallPathIsItsHullGrown) {
  const double scribble[][2] = {{3, 10}, {15, 14}, {0, 12}, {3, 10}, {15, 14}, {2, 13}, {10, 11}, {2, 6}, {15, 4},
                                {7, 10}, {5, 8},   {15, 4}, {9, 3},  {14, 1},  {8, 14}, {6, 14},  {3, 10}};
  std::vector<VekVpath> p;
  for (int copy = 0; copy < 4; copy++)
    for (int i = 0; i < 17; i++) p.push_back(VekVpath{i ? VEK_LINETO : VEK_MOVETO, scribble[i][0], scribble[i][1]});
  p.push_back(VekVpath{VEK_END, 0, 0});
  const double r = 1e10;
  std::vector<El> outline = raw(p, VEK_JOIN_ROUND, VEK_CAP_BUTT, -2 * r, 4, 0.0625);
  EXPECT_LT(outline.size(), 65536u + 40);
  EXPECT_EQ(std::count_if(outline.begin(), outline.end(), [](const El &e) { return e.code == M; }), 1);
  // The hull of the scribble, by the shoelace formula over its vertices.
  const VekPoint hull[] = {{0, 12}, {2, 6}, {14, 1}, {15, 4}, {15, 14}, {6, 14}, {2, 13}};
  double hull_area = 0, perimeter = 0;
  for (int i = 0; i < 7; i++) {
    const VekPoint &a = hull[i], &b = hull[(i + 1) % 7];
    hull_area += (a.x * b.y - b.x * a.y) / 2;
    perimeter += std::hypot(b.x - a.x, b.y - a.y);
  }
  const double exact = std::fabs(hull_area) + perimeter * r + kPi * r * r;
  VekSvp *svp = vek_svp_vpath_stroke(p.data(), VEK_JOIN_ROUND, VEK_CAP_BUTT, -2 * r, 4, 0.0625);
  EXPECT_NEAR(oracle_svp_area(svp) / exact, 1, 1e-8);
  vek_svp_free(svp);
  // Open subpaths need round caps for the pen to be a disc at every point:
  // with butt caps an open scribble keeps its arcs.
  std::vector<VekVpath> open(p.begin(), p.begin() + 5);
  open[0].code = VEK_MOVETO_OPEN;
  open.push_back(VekVpath{VEK_END, 0, 0});
  EXPECT_GT(raw(open, VEK_JOIN_ROUND, VEK_CAP_BUTT, 2 * r, 4, 0.0625).size(), 65536u);
  EXPECT_LT(raw(open, VEK_JOIN_ROUND, VEK_CAP_ROUND, 2 * r, 4, 0.0625).size(), 65536u + 40);
}

// With other caps a pen that dwarfs its path keeps its joins, but their
// arcs put every interior point at a multiple of one angle step, so that
// the arcs of different joins (nearly one circle) share their angles and
// their chords run parallel instead of crossing each other.
TEST(StrokeRaw, JoinsOfAPenThatDwarfsItsPathShareTheirAngles) {
  auto zigzag = path({{VEK_MOVETO_OPEN, 0, 0}, {L, 10, 0}, {L, 0, 5}, {L, 10, 10}, {L, 0, 12}});
  const double r = 1e10, grid = 2 * kPi / 65536; // the finest step, which flatness 1 asks for at this radius
  std::vector<El> v = raw(zigzag, VEK_JOIN_ROUND, VEK_CAP_SQUARE, 2 * r, 4, 1);
  int on_grid = 0, off_grid = 0;
  for (const El &e : v) {
    if (e.code == E) continue;
    double t = std::atan2(e.y - 5, e.x - 5) / grid, frac = std::fabs(t - std::round(t));
    (frac < 1e-3 ? on_grid : off_grid)++;
  }
  // Three joins of about half a turn each; off the grid only the arcs' ends
  // and the caps' corners.
  EXPECT_GT(on_grid, 3 * 20000);
  EXPECT_LT(off_grid, 3 * 2 + 8);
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

// ---- Solid at any width --------------------------------------------------------
//
// The pen's area computed from its definition, piece by piece: a rectangle
// per segment, the join on the outside of every turn (the miter kite within
// the limit, else the bevel triangle; the round join's sector), the caps at
// open ends.  Rendered strokes are checked against it on pixel centres far
// enough inside one piece (the whole pixel is covered: 255) or far enough
// from every piece (the pixel is untouched: 0).

namespace {

struct Pt {
  double x, y;
};

Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(double s, Pt a) { return {s * a.x, s * a.y}; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
Pt unit(Pt a) { return (1 / std::hypot(a.x, a.y)) * a; }
Pt left(Pt a) { return {-a.y, a.x}; }

// A convex piece of the pen: the half-planes (x - a) . n >= 0 (n of unit
// length), and within `radius` of `centre` when radius > 0 (a round join's
// sector, a round cap's half disc).
struct HalfPlane {
  Pt a, n;
};

struct PenPiece {
  std::vector<HalfPlane> sides;
  Pt centre{0, 0};
  double radius = 0;
  std::vector<Pt> corners; // of a polygon, for its box
};

PenPiece sector(Pt centre, double radius, std::vector<Pt> keep) {
  PenPiece p{{}, centre, radius, {}};
  for (Pt n : keep) p.sides.push_back({centre, n});
  return p;
}

// A convex polygon (either sense); a flat one has no inside.
PenPiece polygon(std::vector<Pt> pts) {
  double area = 0;
  for (size_t i = 0; i < pts.size(); i++) area += cross(pts[i], pts[(i + 1) % pts.size()]);
  PenPiece p{{}, {0, 0}, 0, pts};
  if (std::fabs(area) < 1e-9) {
    p.sides.push_back({pts[0], {0, 1}});
    p.sides.push_back({pts[0], {0, -1}});
    return p;
  }
  for (size_t i = 0; i < pts.size(); i++) {
    Pt e = unit(pts[(i + 1) % pts.size()] - pts[i]);
    p.sides.push_back({pts[i], area > 0 ? left(e) : -1 * left(e)});
  }
  return p;
}

// The signed depth of x in the piece: the radius of the largest disc around
// x within it, and (negated) a lower bound of its distance from it.
double piece_depth(const PenPiece &p, Pt x) {
  double d = p.radius > 0 ? p.radius - std::hypot(x.x - p.centre.x, x.y - p.centre.y) : 1e300;
  for (const HalfPlane &s : p.sides) d = std::min(d, dot(x - s.a, s.n));
  return d;
}

// The pieces of the pen along the polyline pts (distinct consecutive
// points); a closed one ends on its start and is joined there too.
// *holds_discs tells whether every join holds the sector of radius h
// between its two segments' ends (round joins, miters within the limit)
// and every end the half disc beyond it (closed, or round or square caps):
// then every point within h of the path is in the pen.
std::vector<PenPiece> pen_pieces(const std::vector<Pt> &pts, bool closed, VekStrokeJoin join, VekStrokeCap cap,
                                 double h, double miter_limit, bool *holds_discs) {
  std::vector<PenPiece> pieces;
  *holds_discs = closed || cap != VEK_CAP_BUTT;
  const size_t n = pts.size();
  for (size_t i = 0; i + 1 < n; i++) {
    Pt s = h * left(unit(pts[i + 1] - pts[i]));
    pieces.push_back(polygon({pts[i] + s, pts[i + 1] + s, pts[i + 1] - s, pts[i] - s}));
  }
  auto add_join = [&](Pt p, Pt u0, Pt u1) {
    const double c = cross(u0, u1), d = dot(u0, u1);
    if (std::fabs(c) < 1e-9 && d > 0) return; // straight on
    // The outside of the turn: away from the side it turns to.
    const Pt o0 = (c > 0 ? -h : h) * left(u0), o1 = (c > 0 ? -h : h) * left(u1);
    if (join == VEK_JOIN_ROUND) {
      pieces.push_back(sector(p, h, {u0, -1 * u1}));
      return;
    }
    const double cos_half = std::sqrt(std::fmax(0, (1 + d) / 2)); // of the turn
    if (join == VEK_JOIN_MITER && cos_half > 0 && 1 / cos_half <= miter_limit) {
      pieces.push_back(polygon({p, p + o0, p + (1 / cos_half) * (h * unit(o0 + o1)), p + o1}));
    } else {
      pieces.push_back(polygon({p, p + o0, p + o1}));
      *holds_discs = false;
    }
  };
  for (size_t i = 1; i + 1 < n; i++) add_join(pts[i], unit(pts[i] - pts[i - 1]), unit(pts[i + 1] - pts[i]));
  if (closed) {
    add_join(pts[0], unit(pts[n - 1] - pts[n - 2]), unit(pts[1] - pts[0]));
    return pieces;
  }
  auto add_cap = [&](Pt e, Pt u) { // u points out of the stroke
    Pt s = h * left(u);
    if (cap == VEK_CAP_SQUARE) pieces.push_back(polygon({e + s, e + s + h * u, e - s + h * u, e - s}));
    if (cap == VEK_CAP_ROUND) pieces.push_back(sector(e, h, {u}));
  };
  add_cap(pts[0], unit(pts[0] - pts[1]));
  add_cap(pts[n - 1], unit(pts[n - 1] - pts[n - 2]));
  return pieces;
}

// Half the diagonal of a pixel, and a little: a pixel centre that deep
// inside a piece has the whole pixel inside it, one that far from every
// piece has the whole pixel outside.
constexpr double kPixelReach = 0.7072;

struct Stroke {
  std::vector<Pt> pts;
  bool closed;
  VekStrokeJoin join;
  VekStrokeCap cap;
  double width, miter_limit, flatness;
};

std::vector<VekVpath> stroke_path(const Stroke &s) {
  std::vector<VekVpath> p;
  for (const Pt &q : s.pts) p.push_back({p.empty() ? (s.closed ? VEK_MOVETO : VEK_MOVETO_OPEN) : VEK_LINETO, q.x, q.y});
  p.push_back({VEK_END, 0, 0});
  return p;
}

// The raw outline filled under the non-zero rule, through the general path
// of a fill.
VekSvp *raw_outline_nonzero(const Stroke &s) {
  std::vector<VekVpath> p = stroke_path(s);
  VekVpath *outline = vek_svp_vpath_stroke_raw(p.data(), s.join, s.cap, s.width, s.miter_limit, s.flatness);
  VekSvp *raw = vek_svp_from_vpath(outline);
  std::free(outline);
  VekSvpWriter *writer = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  vek_svp_intersector(raw, writer);
  vek_svp_free(raw);
  return vek_svp_writer_rewind_reap(writer);
}

// The box of a piece, grown by kPixelReach: a pixel centre outside it is
// at least that far from the piece.
struct Box {
  double x0, y0, x1, y1;
  bool contains(Pt c) const { return c.x >= x0 && c.x <= x1 && c.y >= y0 && c.y <= y1; }
};

Box reach_box(const PenPiece &p) {
  Box b{1e300, 1e300, -1e300, -1e300};
  auto take = [&](Pt q, double r) {
    b.x0 = std::fmin(b.x0, q.x - r), b.y0 = std::fmin(b.y0, q.y - r);
    b.x1 = std::fmax(b.x1, q.x + r), b.y1 = std::fmax(b.y1, q.y + r);
  };
  if (p.radius > 0) take(p.centre, p.radius + kPixelReach);
  for (Pt q : p.corners) take(q, kPixelReach);
  return b;
}

// What the pen asks of each pixel of a box: 255 (covered for sure), 0
// (missed for sure) or -1 (either, or in between).
struct PenMap {
  int x0, y0, w, h;
  std::vector<int> want;
};

PenMap pen_map(const Stroke &s) {
  bool holds_discs;
  std::vector<PenPiece> pieces = pen_pieces(s.pts, s.closed, s.join, s.cap, s.width / 2, s.miter_limit, &holds_discs);
  std::vector<Box> boxes;
  Box all{1e300, 1e300, -1e300, -1e300};
  for (const PenPiece &p : pieces) {
    boxes.push_back(reach_box(p));
    all.x0 = std::fmin(all.x0, boxes.back().x0), all.y0 = std::fmin(all.y0, boxes.back().y0);
    all.x1 = std::fmax(all.x1, boxes.back().x1), all.y1 = std::fmax(all.y1, boxes.back().y1);
  }
  PenMap m;
  m.x0 = static_cast<int>(std::floor(all.x0)) - 2, m.y0 = static_cast<int>(std::floor(all.y0)) - 2;
  m.w = static_cast<int>(std::ceil(all.x1)) + 2 - m.x0, m.h = static_cast<int>(std::ceil(all.y1)) + 2 - m.y0;
  m.want.assign(static_cast<size_t>(m.w) * m.h, 0);
  for (int j = 0; j < m.h; j++)
    for (int i = 0; i < m.w; i++) {
      const Pt c{m.x0 + i + 0.5, m.y0 + j + 0.5};
      // A round piece is drawn as a polygon inside its circle, at most
      // `flatness` inside it: `depth` takes that off, `reach` does not.
      double depth = -1e300, reach = -1e300;
      for (size_t k = 0; k < pieces.size(); k++) {
        if (!boxes[k].contains(c)) continue;
        const double d = piece_depth(pieces[k], c);
        depth = std::max(depth, d - (pieces[k].radius > 0 ? s.flatness : 0));
        reach = std::max(reach, d);
        if (depth >= kPixelReach) break;
      }
      if (holds_discs && depth < kPixelReach) {
        double d = 1e300;
        for (size_t k = 0; k + 1 < s.pts.size(); k++)
          d = std::min(d, oracle_segment_dist(s.pts[k].x, s.pts[k].y, s.pts[k + 1].x, s.pts[k + 1].y, c.x, c.y));
        depth = std::max(depth, s.width / 2 - s.flatness - d);
      }
      m.want[static_cast<size_t>(j) * m.w + i] = depth >= kPixelReach ? 255 : reach <= -kPixelReach ? 0 : -1;
    }
  return m;
}

struct PenCheck {
  int full = 0, empty = 0; // pixels checked
  int bad = 0;
  std::string first; // the first bad pixel
};

// Renders svp with vek_gray_svp_aa over the map's box and checks every
// pixel that the pen covers or misses for sure.
void check_pen(const PenMap &m, const VekSvp *svp, PenCheck *out) {
  std::vector<uint8_t> buf(static_cast<size_t>(m.w) * m.h);
  vek_gray_svp_aa(svp, m.x0, m.y0, m.x0 + m.w, m.y0 + m.h, buf.data(), m.w);
  for (int j = 0; j < m.h; j++)
    for (int i = 0; i < m.w; i++) {
      const int want = m.want[static_cast<size_t>(j) * m.w + i], got = buf[static_cast<size_t>(j) * m.w + i];
      if (want < 0) continue;
      (want ? out->full : out->empty)++;
      if (got != want && out->bad++ == 0) {
        char text[100];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %d, wants %d", m.x0 + i, m.y0 + j, got, want);
        out->first = text;
      }
    }
}

std::string describe(const Stroke &s) {
  std::string t;
  char text[200];
  std::snprintf(text, sizeof text, "%s join %d cap %d width %.17g limit %g flatness %g:", s.closed ? "closed" : "open",
                s.join, s.cap, s.width, s.miter_limit, s.flatness);
  t = text;
  for (const Pt &q : s.pts) {
    std::snprintf(text, sizeof text, " (%.17g, %.17g)", q.x, q.y);
    t += text;
  }
  return t;
}

// Both ways to the filled stroke: the clean SVP, and the raw outline filled
// under the non-zero rule.
void expect_pen(const Stroke &s, PenCheck *total) {
  const PenMap m = pen_map(s);
  std::vector<VekVpath> p = stroke_path(s);
  VekSvp *clean = vek_svp_vpath_stroke(p.data(), s.join, s.cap, s.width, s.miter_limit, s.flatness);
  VekSvp *filled = raw_outline_nonzero(s);
  for (const VekSvp *svp : {clean, filled}) {
    PenCheck c;
    check_pen(m, svp, &c);
    EXPECT_EQ(c.bad, 0) << (svp == clean ? "clean stroke, " : "raw outline, ") << c.bad << " bad pixels, first "
                        << c.first << "\n  " << describe(s);
    total->full += c.full, total->empty += c.empty, total->bad += c.bad;
  }
  vek_svp_free(clean);
  vek_svp_free(filled);
}

const VekStrokeJoin kJoins[] = {VEK_JOIN_MITER, VEK_JOIN_ROUND, VEK_JOIN_BEVEL};
const VekStrokeCap kCaps[] = {VEK_CAP_BUTT, VEK_CAP_ROUND, VEK_CAP_SQUARE};

} // namespace

// The thin triangle of the report: its inside offset turned inside out
// (the pen is wider than the triangle) and the outline left winding 0 over
// the inverted inner triangle, a hole of some 24 pixels around (168, 131)
// inside the stroke.
TEST(StrokeSolid, ThinTriangleWiderThanItsInscribedCircle) {
  const Stroke s{{{118, 132}, {203, 106}, {176.59259513410609, 143.14554655459992}, {118, 132}},
                 true,
                 VEK_JOIN_MITER,
                 VEK_CAP_BUTT,
                 28.003771553651063,
                 4,
                 0.25};
  std::vector<VekVpath> p = stroke_path(s);
  VekSvp *svp = vek_svp_vpath_stroke(p.data(), s.join, s.cap, s.width, s.miter_limit, s.flatness);
  uint8_t buf[20 * 20];
  vek_gray_svp_aa(svp, 158, 121, 178, 141, buf, 20);
  for (int j = 0; j < 20; j++)
    for (int i = 0; i < 20; i++) EXPECT_EQ(buf[j * 20 + i], 255) << "pixel (" << 158 + i << ", " << 121 + j << ")";
  vek_svp_free(svp);
  PenCheck total;
  expect_pen(s, &total);
  EXPECT_GT(total.full, 2 * 1500);
}

// Seeded thin triangles and slivers (long thin parallelograms) at widths
// from 0.9 to 3 times their inscribed circle's diameter, closed and as open
// paths ending on their start (capped), with every join and cap.
TEST(StrokeSolid, ThinPolygonsAtAnyWidth) {
  const unsigned seed = 1616;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const double kWidthFactors[] = {0.9, 1.0, 1.1, 1.25, 1.5, 2, 3};
  PenCheck total;
  int strokes = 0;
  for (int shape = 0; shape < 16; shape++) {
    std::vector<Pt> pts;
    double inscribed; // diameter of the inscribed circle
    const double len = 50 + 70 * unit(rng), a = 2 * kPi * unit(rng);
    const Pt o{100 + 10 * unit(rng), 100 + 10 * unit(rng)}, u{std::cos(a), std::sin(a)};
    if (shape % 4 != 3) {
      // A triangle over the base of length len, apex at a height of 0.1 to
      // 0.4 times it, anywhere along it (and beyond it for some).
      const double height = (0.1 + 0.3 * unit(rng)) * len, along = (-0.2 + 1.4 * unit(rng)) * len;
      const Pt b = o + len * u, c = o + along * u + height * left(u);
      pts = {o, b, c, o};
      const double perimeter = len + std::hypot(b.x - c.x, b.y - c.y) + std::hypot(c.x - o.x, c.y - o.y);
      inscribed = 2 * len * height / perimeter;
    } else {
      // A parallelogram of height t over the base, skewed by k: its
      // inscribed diameter is the smaller of its two heights.
      const double t = (0.1 + 0.2 * unit(rng)) * len, k = (unit(rng) - 0.5) * 2 * len;
      const Pt side = k * u + t * left(u);
      pts = {o, o + len * u, o + len * u + side, o + side, o};
      inscribed = std::fmin(t, len * t / std::hypot(k, t));
    }
    for (double f : kWidthFactors)
      for (int closed = 0; closed < 2; closed++)
        for (VekStrokeJoin join : kJoins)
          for (VekStrokeCap cap : kCaps) {
            if (closed && cap != VEK_CAP_BUTT) continue; // no caps on closed paths
            expect_pen({pts, closed == 1, join, cap, f * inscribed, 4, 0.1}, &total);
            strokes++;
          }
  }
  EXPECT_EQ(strokes, 16 * 7 * 12);
  // The checks reach both sides of the pen's boundary.
  EXPECT_GT(total.full, 100000);
  EXPECT_GT(total.empty, 100000);
}

// Open zigzags of short segments under a wide pen, doubling back on
// themselves at every turn: from hairpins to gentle turns, and segments
// from a fifth of the width to twice it.  And curls, flattened arcs turning
// one way whose radius is 0.2 to 1.2 times half the width: the pen is wider
// than the curve it follows.
TEST(StrokeSolid, ZigzagsAndCurlsUnderAWidePen) {
  const unsigned seed = 2323;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const double kTurns[] = {179, 170, 150, 120, 90, 60, 30};
  PenCheck total;
  for (double turn : kTurns)
    for (int variant = 0; variant < 3; variant++) {
      const double width = 8 + 16 * unit(rng);
      std::vector<Pt> pts = {{100, 100}};
      double a = 2 * kPi * unit(rng);
      for (int i = 0; i < 8; i++) {
        const double step = width * (0.2 + 1.8 * unit(rng));
        pts.push_back(pts.back() + step * Pt{std::cos(a), std::sin(a)});
        a += (i % 2 ? -1 : 1) * turn * kPi / 180;
      }
      for (VekStrokeJoin join : kJoins)
        for (VekStrokeCap cap : kCaps) expect_pen({pts, false, join, cap, width, 4, 0.1}, &total);
    }
  for (int curl = 0; curl < 12; curl++) {
    const double width = 16 + 16 * unit(rng), radius = (0.2 + unit(rng)) * width / 2;
    const double start = 2 * kPi * unit(rng), sweep = (curl % 2 ? -1 : 1) * (0.5 + 1.2 * unit(rng)) * kPi;
    const int n = 4 + static_cast<int>(rng() % 16);
    std::vector<Pt> pts;
    for (int i = 0; i <= n; i++) {
      const double a = start + sweep * i / n;
      pts.push_back({100 + radius * std::cos(a), 100 + radius * std::sin(a)});
    }
    for (VekStrokeJoin join : kJoins)
      for (VekStrokeCap cap : kCaps) expect_pen({pts, false, join, cap, width, 4, 0.1}, &total);
  }
  EXPECT_GT(total.full, 50000);
  EXPECT_GT(total.empty, 50000);
}

// A gentle turn after a segment shorter than h sin(turn): the inside miter
// point still fits on the short segment, but the far corner of the inside
// kite, P + w1, lies behind the segment's start, so that the miter point
// alone cut a notch out of the second segment's rectangle.
TEST(StrokeSolid, GentleTurnAfterShortSegment) {
  for (VekStrokeCap cap : kCaps) {
    // h = 15, a turn of 60 degrees after a segment of 10: the miter point
    // lies h tan 30 = 8.7 before the vertex, P + w1 h sin 60 = 13 before it.
    const Stroke s{{{100, 100}, {110, 100}, {110 + 40 * 0.5, 100 + 40 * 0.8660254037844386}},
                   false,
                   VEK_JOIN_MITER,
                   cap,
                   30,
                   4,
                   0.1};
    PenCheck total;
    expect_pen(s, &total);
    EXPECT_GT(total.full, 1000);
  }
}

// A circle of radius 0.01 (128 sides 5e-4 long) under a pen of width 6:
// its turns of 2.8 degrees have cross products far below the straightness
// tolerance, and drawn as straight they left the outline a ring around a
// hole of radius 3, the inverted inside offset.
TEST(StrokeSolid, TinyCircleIsADisc) {
  VekVpath *circle = vek_vpath_new_circle(20, 20, 0.01);
  std::vector<Pt> pts;
  for (int i = 0; circle[i].code != VEK_END; i++) pts.push_back({circle[i].x, circle[i].y});
  std::free(circle);
  ASSERT_EQ(pts.size(), 129u);
  for (VekStrokeJoin join : kJoins) {
    PenCheck total;
    expect_pen({pts, true, join, VEK_CAP_BUTT, 6, 4, 0.1}, &total);
    // The pixels within 2.3 of the centre, where the turns hold their discs.
    if (join != VEK_JOIN_BEVEL) {
      EXPECT_GE(total.full, 2 * 16);
    }
  }
}

namespace {

// FNV-1a over the bits of an outline's elements.
struct OutlineHash {
  uint64_t h = 14695981039346656037ull;
  void byte(uint8_t b) { h = (h ^ b) * 1099511628211ull; }
  void add(const VekVpath *p) {
    for (int i = 0;; i++) {
      uint64_t bits[3] = {static_cast<uint64_t>(p[i].code), 0, 0};
      std::memcpy(&bits[1], &p[i].x, 8);
      std::memcpy(&bits[2], &p[i].y, 8);
      for (uint64_t v : bits)
        for (int k = 0; k < 8; k++) byte(static_cast<uint8_t>(v >> (8 * k)));
      if (p[i].code == VEK_END) break;
    }
  }
};

// Strokes whose inside corners all fit (each corner's two segments hold its
// inside kite, and no closed shape is narrower than the pen), in seeded
// families: polylines of segments two to twelve widths long, turning
// anyhow; closed triangles narrower than their inscribed circle; arcs and
// circles of radius above half the width, as polygons of 8 to 200 sides.
// Each stroke adds to one of two hashes: miter and bevel joins with butt
// and square caps, whose points come from + - * / and square roots alone;
// and those with round joins or caps, whose points also take the C
// library's sin, cos and atan2.
void ordinary_stroke_hashes(uint64_t *exact, uint64_t *trig, int *count) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> unit(0, 1);
  OutlineHash hash[2];
  *count = 0;
  auto stroke = [&](const std::vector<VekVpath> &p, VekStrokeJoin join, VekStrokeCap cap, double width) {
    VekVpath *out = vek_svp_vpath_stroke_raw(p.data(), join, cap, width, 4, 0.25);
    hash[join == VEK_JOIN_ROUND || cap == VEK_CAP_ROUND].add(out);
    std::free(out);
    ++*count;
  };
  for (int it = 0; it < 600; it++) {
    const double width = 0.5 + 10 * unit(rng);
    const bool closed = it % 2;
    std::vector<VekVpath> p = {{closed ? VEK_MOVETO : VEK_MOVETO_OPEN, 0, 0}};
    for (int i = 0; i < 8; i++) {
      const double step = width * (2 + 10 * unit(rng)), a = 2 * kPi * unit(rng);
      p.push_back({VEK_LINETO, p.back().x + step * std::cos(a), p.back().y + step * std::sin(a)});
    }
    if (closed) p.push_back({VEK_LINETO, 0, 0});
    p.push_back({VEK_END, 0, 0});
    for (VekStrokeJoin join : kJoins) stroke(p, join, kCaps[it % 3], width);
  }
  for (int it = 0; it < 600; it++) {
    Pt v[3];
    for (Pt &q : v) q = {100 * unit(rng), 100 * unit(rng)};
    const double area = std::fabs(cross(v[1] - v[0], v[2] - v[0])) / 2;
    const double perimeter = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y) +
                             std::hypot(v[2].x - v[1].x, v[2].y - v[1].y) +
                             std::hypot(v[0].x - v[2].x, v[0].y - v[2].y);
    const double inscribed = 4 * area / perimeter;
    std::vector<VekVpath> p = {{VEK_MOVETO, v[0].x, v[0].y},
                               {VEK_LINETO, v[1].x, v[1].y},
                               {VEK_LINETO, v[2].x, v[2].y},
                               {VEK_LINETO, v[0].x, v[0].y},
                               {VEK_END, 0, 0}};
    for (VekStrokeJoin join : kJoins) stroke(p, join, VEK_CAP_BUTT, inscribed * (0.05 + 0.9 * unit(rng)));
  }
  for (int it = 0; it < 400; it++) {
    const double radius = 1 + 50 * unit(rng);
    const int sides = 8 + static_cast<int>(rng() % 193);
    const bool closed = it % 2;
    const double sweep = closed ? 2 * kPi : (0.2 + 1.7 * unit(rng)) * kPi;
    std::vector<VekVpath> p;
    for (int i = 0; i <= sides; i++) {
      const double a = sweep * i / sides;
      p.push_back(
          {i ? VEK_LINETO : (closed ? VEK_MOVETO : VEK_MOVETO_OPEN), radius * std::cos(a), radius * std::sin(a)});
    }
    if (closed) p.back() = {VEK_LINETO, p[0].x, p[0].y};
    p.push_back({VEK_END, 0, 0});
    // Narrower than the polygon's inscribed circle (of radius r cos(pi / sides)).
    const double width = 2 * radius * std::cos(kPi / sides) * (0.05 + 0.9 * unit(rng));
    for (VekStrokeJoin join : kJoins) stroke(p, join, kCaps[it % 3], width);
  }
  *exact = hash[0].h;
  *trig = hash[1].h;
}

} // namespace

// The outlines of ordinary strokes, bit for bit as they were before inside
// corners could take the vertex where the miter point alone would leave a
// hole (the hashes were taken from that outline code).
TEST(StrokeRaw, OrdinaryStrokesKeepTheirOutline) {
  uint64_t exact, trig;
  int count;
  ordinary_stroke_hashes(&exact, &trig, &count);
  EXPECT_EQ(count, 4800);
  EXPECT_EQ(exact, 0x61883412927bfadbull) << std::hex << exact;
  EXPECT_EQ(trig, 0xc6fccd1fcbd8deaaull) << std::hex << trig;
}
