// The anti-aliased scan-line iterator: worked cases, coverage against the
// exact area of the polygon in every pixel, windows, wrapping sums and bad
// geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "libvek.h"
#include "render_aa_legacy.h"
#include "render_aa_oracle.h"
#include "vek_misc_private.h"
#include "vek_svp_render_aa_private.h"

namespace {

using vek_test::Poly;

struct Line {
  int start;
  std::vector<VekSvpRenderAAStep> steps;
};

std::vector<Line> render_lines(const VekSvp *svp, int x0, int y0, int x1, int y1) {
  std::vector<Line> lines;
  VekSvpRenderAAIter *iter = vek_svp_render_aa_iter(svp, x0, y0, x1, y1);
  for (int y = y0; y < y1; y++) {
    int start, n;
    VekSvpRenderAAStep *steps;
    vek_svp_render_aa_iter_step(iter, &start, &steps, &n);
    lines.push_back({start, std::vector<VekSvpRenderAAStep>(steps, steps + n)});
  }
  vek_svp_render_aa_iter_done(iter);
  return lines;
}

// Every column's coverage value of one scan line, summed modulo 2^32.
std::vector<uint32_t> expand(const Line &line, int x0, int x1) {
  std::vector<uint32_t> v(x1 > x0 ? x1 - x0 : 0);
  uint32_t sum = static_cast<uint32_t>(line.start);
  size_t k = 0;
  for (int x = x0; x < x1; x++) {
    while (k < line.steps.size() && line.steps[k].x == x) sum += static_cast<uint32_t>(line.steps[k++].delta);
    v[x - x0] = sum;
  }
  return v;
}

// Steps strictly increasing, all inside [x0, x1).
void expect_well_formed(const Line &line, int x0, int x1) {
  for (size_t k = 0; k < line.steps.size(); k++) {
    EXPECT_GE(line.steps[k].x, x0);
    EXPECT_LT(line.steps[k].x, x1);
    if (k > 0) {
      EXPECT_LT(line.steps[k - 1].x, line.steps[k].x);
    }
  }
}

// Coverage in pixels (1.0 = fully covered once) of a value.
double coverage_of(uint32_t v) { return (static_cast<int32_t>(v) - 0x8000) / 16711680.0; }

VekSvp *svp_of(const Poly &poly) {
  VekVpath *vp = vek_test::vpath_of(poly);
  VekSvp *svp = vek_svp_from_vpath(vp);
  free(vp);
  return svp;
}

// An SVP of hand-made segments, in the given order.
VekSvp *svp_of_segments(const std::vector<std::pair<int, std::vector<VekPoint>>> &segs) {
  int cap = 4;
  VekSvp *svp = vek_svp_new(cap);
  for (const auto &[dir, pts] : segs) {
    VekPoint *p = vek_new<VekPoint>(pts.size());
    for (size_t i = 0; i < pts.size(); i++) p[i] = pts[i];
    vek_svp_add_segment(&svp, &cap, nullptr, static_cast<int>(pts.size()), dir, p, nullptr);
  }
  return svp;
}

const Poly kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

TEST(RenderAA, EmptySvpGivesStartOnly) {
  VekSvp *svp = vek_svp_new(1);
  for (const Line &l : render_lines(svp, 0, 0, 8, 4)) {
    EXPECT_EQ(l.start, 0x8000);
    EXPECT_TRUE(l.steps.empty());
  }
  vek_svp_free(svp);
}

TEST(RenderAA, SquareStepsAndPixels) {
  VekSvp *svp = svp_of(kSquare);
  std::vector<Line> lines = render_lines(svp, 0, 0, 20, 10);
  ASSERT_EQ(lines.size(), 10u);
  for (const Line &l : lines) {
    EXPECT_EQ(l.start, 0x8000);
    ASSERT_EQ(l.steps.size(), 4u);
    const int want[4][2] = {{0, 16711680}, {1, 0}, {10, -16711680}, {11, 0}};
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(l.steps[k].x, want[k][0]);
      EXPECT_EQ(l.steps[k].delta, want[k][1]);
    }
    std::vector<uint32_t> v = expand(l, 0, 20);
    for (int x = 0; x < 20; x++) EXPECT_EQ(v[x], x < 10 ? 0xff0000u + 0x8000 : 0x8000u) << x;
  }
  // Below the square nothing is left active.
  for (const Line &l : render_lines(svp, 0, 10, 20, 12)) {
    EXPECT_EQ(l.start, 0x8000);
    EXPECT_TRUE(l.steps.empty());
  }
  vek_svp_free(svp);
}

TEST(RenderAA, WindowInsideSquareHasStartOnly) {
  VekSvp *svp = svp_of(kSquare);
  for (const Line &l : render_lines(svp, 5, 0, 8, 10)) {
    EXPECT_EQ(l.start, 0xff0000 + 0x8000);
    EXPECT_TRUE(l.steps.empty());
  }
  vek_svp_free(svp);
}

TEST(RenderAA, HalfCoveredColumn) {
  VekSvp *svp = svp_of_segments({{1, {{2.5, -1}, {2.5, 3}}}});
  std::vector<Line> lines = render_lines(svp, 0, 0, 6, 1);
  ASSERT_EQ(lines[0].steps.size(), 2u);
  EXPECT_EQ(lines[0].steps[0].x, 2);
  EXPECT_EQ(lines[0].steps[0].delta, 0xff0000 / 2);
  EXPECT_EQ(lines[0].steps[1].x, 3);
  EXPECT_EQ(lines[0].steps[1].delta, 0xff0000 / 2);
  // The same edge in the last column: its second step would be at x1.
  lines = render_lines(svp, 0, 0, 3, 1);
  ASSERT_EQ(lines[0].steps.size(), 1u);
  EXPECT_EQ(lines[0].steps[0].x, 2);
  vek_svp_free(svp);
}

TEST(RenderAA, ShortAndHorizontalSegments) {
  // A piece from (1, 0.25) to (1, 0.75) within scan line 0, and a horizontal
  // segment, which adds nothing.
  VekSvp *svp = svp_of_segments({{1, {{1, 0.25}, {1, 0.75}}}, {1, {{0, 0.5}, {4, 0.5}}}});
  std::vector<Line> lines = render_lines(svp, 0, 0, 4, 2);
  ASSERT_EQ(lines[0].steps.size(), 2u);
  EXPECT_EQ(lines[0].steps[0].x, 1);
  EXPECT_EQ(lines[0].steps[0].delta, 16711680 / 2);
  EXPECT_EQ(lines[0].steps[1].delta, 0);
  EXPECT_TRUE(lines[1].steps.empty());
  vek_svp_free(svp);
}

TEST(RenderAA, CallbackOncePerLineInOrder) {
  VekSvp *svp = svp_of(kSquare);
  std::vector<int> ys;
  auto cb = [](void *data, int y, int, VekSvpRenderAAStep *, int) {
    static_cast<std::vector<int> *>(data)->push_back(y);
  };
  vek_svp_render_aa(svp, 0, 4, 20, 7, cb, &ys);
  EXPECT_EQ(ys, (std::vector<int>{4, 5, 6}));
  ys.clear();
  vek_svp_render_aa(svp, 0, 4, 20, 4, cb, &ys);
  vek_svp_render_aa(svp, 0, 4, 20, 2, cb, &ys);
  EXPECT_TRUE(ys.empty());
  vek_svp_free(svp);
}

TEST(RenderAA, EmptyColumnRangeWritesNoStep) {
  VekSvp *svp = svp_of(kSquare);
  for (int x1 : {3, 2}) {
    for (const Line &l : render_lines(svp, 3, 0, x1, 10)) {
      EXPECT_TRUE(l.steps.empty());
      EXPECT_EQ(l.start, 0xff0000 + 0x8000);
    }
  }
  vek_svp_free(svp);
}

// For pieces that span a whole scan line the steps are, to the bit, those
// of the recipe with the piece's area delta = (y_bot - y_top) * 0xff0000
// scaling the first and last columns: here it is restated for one sloped
// edge crossing several columns per scan line.
TEST(RenderAA, FullHeightPiecesFollowTheRecipe) {
  for (double slope : {2.6, -2.6, 0.7, -0.35}) {
    const double top_x = slope > 0 ? 0.3 : 11.7;
    VekSvp *svp = svp_of_segments({{1, {{top_x, 0}, {top_x + 4 * slope, 4}}}});
    std::vector<Line> lines = render_lines(svp, 0, 0, 12, 4);
    double piece_x = top_x;
    for (int y = 0; y < 4; y++, piece_x += slope) {
      std::vector<std::pair<int, int>> want; // the recipe, steps merged by column
      auto add = [&](int x, int d) {
        if (x >= 12) return; // the window's right edge
        if (!want.empty() && want.back().first == x)
          want.back().second += d;
        else
          want.push_back({x, d});
      };
      const double delta = 1.0 * 16711680;
      double x_min = std::min(piece_x, piece_x + slope), x_max = std::max(piece_x, piece_x + slope);
      int ix_min = static_cast<int>(std::floor(x_min)), ix_max = static_cast<int>(std::floor(x_max));
      if (ix_min == ix_max) {
        int t = static_cast<int>(delta * ((ix_min + 1) - (x_min + x_max) * 0.5));
        add(ix_min, t);
        add(ix_min + 1, static_cast<int>(delta - t));
      } else {
        double rs = 1 / std::fabs(slope);
        int last = static_cast<int>(delta * rs * 0.5 * ((ix_min + 1 - x_min) * (ix_min + 1 - x_min)));
        add(ix_min, last);
        for (int ix = ix_min + 1; ix < ix_max; ix++) {
          int t = static_cast<int>((ix + 0.5 - x_min) * rs * 16711680);
          add(ix, t - last);
          last = t;
        }
        int t = static_cast<int>(delta * (1 - (x_max - ix_max) * (x_max - ix_max) * 0.5 * rs));
        add(ix_max, t - last);
        add(ix_max + 1, static_cast<int>(delta - t));
      }
      ASSERT_EQ(lines[y].steps.size(), want.size()) << "slope " << slope << " row " << y;
      for (size_t k = 0; k < want.size(); k++) {
        EXPECT_EQ(lines[y].steps[k].x, want[k].first) << "slope " << slope << " row " << y;
        EXPECT_EQ(lines[y].steps[k].delta, want[k].second) << "slope " << slope << " row " << y;
      }
    }
    vek_svp_free(svp);
  }
}

// Coverage of every pixel against the exact area of the polygon inside it,
// for random star-shaped polygons with vertices on pixel boundaries,
// horizontal edges and slivers.
TEST(RenderAA, CoverageIsExactArea) {
  const unsigned kSeeds = 150;
  const int x0 = -3, x1 = 27, y0 = -3, y1 = 27;
  for (unsigned seed = 1; seed <= kSeeds; seed++) {
    Poly poly = vek_test::random_polygon(seed);
    VekSvp *svp = svp_of(poly);
    std::vector<Line> lines = render_lines(svp, x0, y0, x1, y1);
    for (int y = y0; y < y1; y++) {
      const Line &line = lines[y - y0];
      expect_well_formed(line, x0, x1);
      std::vector<uint32_t> v = expand(line, x0, x1);
      double row_got = 0, row_want = vek_test::signed_coverage(poly, -1e9, y, 1e9, y + 1);
      for (int x = x0; x < x1; x++) {
        double want = vek_test::signed_coverage(poly, x, y, x + 1, y + 1);
        double got = coverage_of(v[x - x0]);
        row_got += got;
        // Exact up to the 16.16 truncations: far inside one 8-bit level.
        ASSERT_NEAR(got, want, 1e-4) << "seed " << seed << " pixel " << x << "," << y << "\n"
                                     << vek_test::describe(poly);
      }
      ASSERT_NEAR(row_got, row_want, 1e-3) << "seed " << seed << " row " << y << "\n" << vek_test::describe(poly);
    }
    vek_svp_free(svp);
  }
}

// A sub-window sees what the full window sees in its columns: what lies left
// of it arrives through the start value.
TEST(RenderAA, WindowSplitKeepsCoverage) {
  for (unsigned seed = 1; seed <= 40; seed++) {
    Poly poly = vek_test::random_polygon(seed);
    VekSvp *svp = svp_of(poly);
    std::vector<Line> full = render_lines(svp, -3, 0, 27, 24);
    std::vector<Line> part = render_lines(svp, 7, 0, 15, 24);
    for (int y = 0; y < 24; y++) {
      std::vector<uint32_t> a = expand(full[y], -3, 27), b = expand(part[y], 7, 15);
      expect_well_formed(part[y], 7, 15);
      for (int x = 7; x < 15; x++)
        ASSERT_NEAR(static_cast<int32_t>(a[x + 3]), static_cast<int32_t>(b[x - 7]), 64)
            << "seed " << seed << " pixel " << x << "," << y;
    }
    vek_svp_free(svp);
  }
}

// 300 copies of one square: the winding number reaches 300, far beyond what
// a signed 16.16 sum holds; the sums wrap and keep their low bits.
TEST(RenderAA, DeepOverlapWraps) {
  Poly many;
  VekVpath *vp = vek_new<VekVpath>(5 * 300 + 1);
  for (int i = 0; i < 300; i++)
    for (int k = 0; k < 5; k++) vp[5 * i + k] = {k == 0 ? VEK_MOVETO : VEK_LINETO, kSquare[k].x, kSquare[k].y};
  vp[1500].code = VEK_END;
  VekSvp *svp = vek_svp_from_vpath(vp);
  free(vp);
  uint32_t inside = 0x8000u + 300u * 0xff0000u;
  for (int x0 : {-2, 3}) {
    std::vector<Line> lines = render_lines(svp, x0, 0, 14, 10);
    for (const Line &l : lines) {
      std::vector<uint32_t> v = expand(l, x0, 14);
      for (int x = x0; x < 14; x++) EXPECT_EQ(v[x - x0], x >= 0 && x < 10 ? inside : 0x8000u) << x;
    }
  }
  vek_svp_free(svp);
}

// Non-finite and huge coordinates: no step outside [x0, x1), no undefined
// conversion (the sanitizer build checks), and finite pieces still count.
TEST(RenderAA, BadCoordinatesStayInside) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<VekPoint>> cases = {
      {{nan, 0}, {3, 5}},
      {{1, 0}, {nan, 5}},
      {{1, nan}, {2, 5}},
      {{1, 0}, {2, nan}},
      {{-inf, 0}, {inf, 5}},
      {{inf, 0}, {inf, 5}},
      {{1, -inf}, {2, inf}},
      {{-1e300, 0}, {1e300, 5}},
      {{1e300, 0}, {-1e300, 5}},
      {{3, -1e300}, {4, 1e300}},
      {{3, 0}, {3 + 1e-300, 1e-300}, {-1e300, 2}, {5, 2.5}, {1e20, 4}},
      {{-3e9, 0}, {3e9, 1e-7}},
      {{2.5, 0}, {2.5, 1}, {1e300, 1}, {nan, 2}, {2.5, 4}},
  };
  for (size_t i = 0; i < cases.size(); i++) {
    for (int dir : {0, 1}) {
      VekSvp *svp = svp_of_segments({{dir, cases[i]}, {1, {{1, 0}, {1, 6}}}});
      for (auto [x0, x1] :
           {std::pair{0, 8}, std::pair{-4, 2}, std::pair{INT_MIN, INT_MIN + 4}, std::pair{INT_MAX - 4, INT_MAX}}) {
        std::vector<Line> lines = render_lines(svp, x0, -1, x1, 7);
        for (const Line &l : lines) expect_well_formed(l, x0, x1);
      }
      vek_svp_free(svp);
    }
  }
  // A segment of one point is never activated.
  VekSvp *svp = svp_of_segments({{1, {{1, 0}}}});
  EXPECT_TRUE(render_lines(svp, 0, 0, 4, 2)[0].steps.empty());
  vek_svp_free(svp);
}

TEST(RenderAA, ScanLinesAtTheIntLimits) {
  VekSvp *svp = svp_of_segments({{1, {{1, INT_MAX - 2.0}, {1, 1e300}}}});
  std::vector<Line> lines = render_lines(svp, 0, INT_MAX - 3, 4, INT_MAX);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].steps.empty());
  EXPECT_EQ(lines[1].steps.size(), 2u);
  vek_svp_free(svp);
}

// The iterator against the legacy one (an active list ordered at insertion
// and a step list kept sorted by a backward search), bit for bit: start
// values and steps, through the step function, the plain path (no shortcut
// for pieces that span the scan line) and
// vek_svp_render_aa, on self-intersecting, overlapping, huge and degenerate
// input in windows that hold the shapes, cut them (where the start values
// depend on the order of the pieces) or are empty.
// Found by fuzzing: in the ordered mode, an activation batch placed into a
// long list with a piece whose key is -inf (its x at the scan line's top
// overflows).  Every entry stops such a key, so it belongs in
// front of the whole list; the gap search found gap 0 empty and read in
// front of the batch.
TEST(RenderAA, OrderedBatchWithAKeyOfMinusInfinity) {
  VekSvp *svp = vek_svp_new(4);
  int cap = 4;
  auto add = [&](std::initializer_list<VekPoint> pts, int dir) {
    VekPoint *p = vek_new<VekPoint>(pts.size());
    std::copy(pts.begin(), pts.end(), p);
    vek_svp_add_segment(&svp, &cap, nullptr, static_cast<int>(pts.size()), dir, p, nullptr);
  };
  // A shape left of the window whose pieces end within scan lines: two
  // truncated start contributions per line put the iterator in its ordered
  // mode.
  add({{-15, 0}, {-16, 0.5}, {-15, 1.5}, {-16, 2.5}, {-15, 3.5}, {-16, 4.5}, {-15, 10}}, 1);
  add({{-15, 0}, {-14, 0.5}, {-13, 1.5}, {-14, 2.5}, {-13, 3.5}, {-14, 4.5}, {-13, 10}}, 0);
  // 80 vertical edges: a list longer than the batches are placed into one
  // at a time.
  for (int i = 0; i < 80; i++) add({{i + 0.25, 0}, {i + 0.25, 10}}, i % 2);
  // A batch in scan line 4: an edge of slope 1.7e308 from (-1e308, 4.5),
  // whose x at the line's top overflows to -inf (so does its key), and five
  // ordinary edges.
  add({{-1e308, 4.5}, {7e307, 5.5}}, 1);
  for (int i = 0; i < 5; i++) add({{40.5 + i, 4.5}, {40.5 + i, 9}}, i % 2);
  std::vector<vek_test::legacy_aa::LegacyLine> want = vek_test::legacy_aa::legacy_lines(svp, 0, 0, 90, 10);
  int y_seen = 0;
  auto check = [&](int y, int start, const VekSvpRenderAAStep *steps, int n) {
    const auto &w = want[static_cast<size_t>(y)];
    EXPECT_EQ(start, w.start) << "y " << y;
    ASSERT_EQ(static_cast<size_t>(n), w.steps.size()) << "y " << y;
    if (n > 0) {
      EXPECT_EQ(std::memcmp(steps, w.steps.data(), w.steps.size() * sizeof *steps), 0) << "y " << y;
    }
    y_seen++;
  };
  struct Data {
    decltype(check) *f;
  } data = {&check};
  vek_svp_render_aa(
      svp, 0, 0, 90, 10,
      [](void *d, int y, int start, VekSvpRenderAAStep *steps, int n) {
        (*static_cast<Data *>(d)->f)(y, start, steps, n);
      },
      &data);
  EXPECT_EQ(y_seen, 10);
  vek_svp_free(svp);
}

TEST(RenderAA, MatchesTheLegacyIterator) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<vek_test::legacy_aa::OracleCase> cases = vek_test::legacy_aa::oracle_cases(seed);
    for (const auto &c : cases) {
      std::vector<vek_test::legacy_aa::LegacyLine> want =
          vek_test::legacy_aa::legacy_lines(c.svp, c.x0, c.y0, c.x1, c.y1);
      auto check = [&](int y, int start, const VekSvpRenderAAStep *steps, int n, const char *how) {
        const auto &w = want[static_cast<size_t>(y - c.y0)];
        ASSERT_EQ(start, w.start) << c.what << ", " << how << ", seed " << seed << " y " << y;
        ASSERT_EQ(static_cast<size_t>(n), w.steps.size()) << c.what << ", " << how << ", seed " << seed << " y " << y;
        // An empty line may come with null step arrays, which memcmp must not see.
        if (w.steps.empty()) return;
        ASSERT_EQ(std::memcmp(steps, w.steps.data(), w.steps.size() * sizeof *steps), 0)
            << c.what << ", " << how << ", seed " << seed << " y " << y;
      };
      VekSvpRenderAAIter *fast = vek_svp_render_aa_iter(c.svp, c.x0, c.y0, c.x1, c.y1);
      VekSvpRenderAAIter *plain = vek_svp_render_aa_iter(c.svp, c.x0, c.y0, c.x1, c.y1);
      for (int y = c.y0; y < c.y1; y++) {
        int start, n;
        VekSvpRenderAAStep *steps;
        vek_svp_render_aa_iter_step(fast, &start, &steps, &n);
        check(y, start, steps, n, "step");
        vek_svp_render_aa_iter_step_plain(plain, &start, &steps, &n);
        check(y, start, steps, n, "plain");
      }
      vek_svp_render_aa_iter_done(fast);
      vek_svp_render_aa_iter_done(plain);
      struct Data {
        decltype(check) *fn;
        int calls;
      } data{&check, 0};
      vek_svp_render_aa(
          c.svp, c.x0, c.y0, c.x1, c.y1,
          [](void *p, int y, int start, VekSvpRenderAAStep *steps, int n) {
            auto *d = static_cast<Data *>(p);
            d->calls++;
            (*d->fn)(y, start, steps, n, "callback");
            // The steps are the callback's to scribble on.
            for (int k = 0; k < n; k++) steps[k] = {INT_MIN, 12345};
          },
          &data);
      EXPECT_EQ(data.calls, c.y1 > c.y0 ? c.y1 - c.y0 : 0);
    }
    vek_test::legacy_aa::free_cases(cases);
  }
}

// ---- Winding rules ------------------------------------------------------------

const VekWindRule kRules[] = {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_INTERSECT, VEK_WIND_RULE_ODDEVEN,
                              VEK_WIND_RULE_POSITIVE};

// The rule table on the signed coverage c in pixels, in floating point.
double rule_of(VekWindRule rule, double c) {
  switch (rule) {
  case VEK_WIND_RULE_NONZERO:
    return std::min(std::fabs(c), 1.0);
  case VEK_WIND_RULE_ODDEVEN: {
    double d = std::fmod(std::fabs(c), 2.0);
    return std::min(d, 2.0 - d);
  }
  case VEK_WIND_RULE_POSITIVE:
    return std::clamp(c, 0.0, 1.0);
  default:
    return std::clamp(c - 1.0, 0.0, 1.0);
  }
}

std::vector<Line> rule_lines(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1) {
  std::vector<Line> lines;
  vek_svp_render_aa_rule(
      svp, rule, x0, y0, x1, y1,
      [](void *data, int, int start, VekSvpRenderAAStep *steps, int n) {
        static_cast<std::vector<Line> *>(data)->push_back({start, std::vector<VekSvpRenderAAStep>(steps, steps + n)});
      },
      &lines);
  return lines;
}

// Windings 0, +-1, +-2 and +-3 from stacked copies of a rectangle whose
// vertical edges halve columns 0 and 6: every column holds c = w / 2 or w,
// which reaches every corner of the rule maps (the integers) and the
// halves between them; the mapped values are exact.  And +-300 copies,
// whose sums wrap to 32 bits before the rule applies.
TEST(RenderAARule, StackedWindingsFollowTheTable) {
  for (int w : {-300, -3, -2, -1, 0, 1, 2, 3, 300}) {
    std::vector<VekVpath> vp;
    const double xs[2] = {0.5, 6.5};
    for (int copy = 0; copy < std::abs(w); copy++) {
      // Down the left side covers positively; the reverse negatively.
      const VekPoint pos[5] = {{xs[0], 0}, {xs[0], 4}, {xs[1], 4}, {xs[1], 0}, {xs[0], 0}};
      for (int i = 0; i < 5; i++) {
        const VekPoint &q = pos[w > 0 ? i : 4 - i];
        vp.push_back({i == 0 ? VEK_MOVETO : VEK_LINETO, q.x, q.y});
      }
    }
    vp.push_back({VEK_END, 0, 0});
    VekSvp *svp = vek_svp_from_vpath(vp.data());
    for (VekWindRule rule : kRules) {
      std::vector<Line> lines = rule_lines(svp, rule, -2, 0, 9, 4);
      ASSERT_EQ(lines.size(), 4u);
      for (const Line &l : lines) {
        expect_well_formed(l, -2, 9);
        std::vector<uint32_t> v = expand(l, -2, 9);
        for (int x = -2; x < 9; x++) {
          int64_t area = x < 0 || x > 6 ? 0 : x == 0 || x == 6 ? w * int64_t{0xff0000 / 2} : w * int64_t{0xff0000};
          double c = static_cast<int32_t>(static_cast<uint32_t>(area)) / 16711680.0;
          double want = 0x8000 + rule_of(rule, c) * 0xff0000;
          if (std::abs(w) <= 3) {
            EXPECT_EQ(v[x + 2], want) << "rule " << rule << " winding " << w << " column " << x;
          } else {
            EXPECT_NEAR(v[x + 2], want, 1.0) << "rule " << rule << " winding " << w << " column " << x;
          }
        }
      }
    }
    vek_svp_free(svp);
  }
}

// On random self-intersecting polygons (and 40 stacked copies, whose sums
// wrap) every column's mapped value is the rule applied to its plain
// coverage, and the lines keep the callback contract.
TEST(RenderAARule, MapsEachColumnsPlainCoverage) {
  std::vector<vek_test::legacy_aa::OracleCase> cases = vek_test::legacy_aa::oracle_cases(4);
  for (const auto &c : cases) {
    if (c.x1 - c.x0 > 2000 || c.x1 <= c.x0) continue;
    std::vector<Line> plain = render_lines(c.svp, c.x0, c.y0, c.x1, c.y1);
    for (VekWindRule rule : kRules) {
      std::vector<Line> mapped = rule_lines(c.svp, rule, c.x0, c.y0, c.x1, c.y1);
      ASSERT_EQ(mapped.size(), plain.size());
      for (size_t y = 0; y < plain.size(); y++) {
        expect_well_formed(mapped[y], c.x0, c.x1);
        for (const VekSvpRenderAAStep &s : mapped[y].steps) ASSERT_NE(s.delta, 0) << c.what;
        std::vector<uint32_t> a = expand(plain[y], c.x0, c.x1), b = expand(mapped[y], c.x0, c.x1);
        for (size_t x = 0; x < a.size(); x++) {
          double cov = static_cast<int32_t>(a[x] - 0x8000u) / 16711680.0;
          ASSERT_NEAR(static_cast<double>(b[x]), 0x8000 + 16711680.0 * rule_of(rule, cov), 1.0)
              << c.what << " rule " << rule << " y " << y << " column " << x;
        }
      }
    }
  }
  vek_test::legacy_aa::free_cases(cases);
}

TEST(RenderAARule, BadRuleWarnsAndCallsNothing) {
  VekSvp *svp = svp_of(kSquare);
  for (int bad : {-1, 4, 1000}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(rule_lines(svp, static_cast<VekWindRule>(bad), 0, 0, 10, 10).empty());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vek_svp_render_aa_rule: rule = " + std::to_string(bad)), std::string::npos) << err;
  }
  vek_svp_free(svp);
}

} // namespace

// vek_svp_from_vpath sorts its segments as a merge sort under
// vek_svp_seg_compare does, ties included: on a grid many segments share a
// first point, some with collinear first pieces (each compares below the
// other), and NaNs make comparisons false.  A path of one-edge subpaths
// gives one segment per subpath, in path order, so the expected order is
// that sort applied to the subpaths as written.
TEST(SvpFromVpath, SortsLikeTheMergeSortOfTheComparison) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 300; trial++) {
    const int n = 1 + static_cast<int>(rng() % (trial % 4 == 0 ? 300 : 12));
    const int grid = 1 + static_cast<int>(rng() % 4);
    std::vector<VekVpath> vp;
    std::vector<std::vector<VekPoint>> pts;
    std::vector<VekSvpSeg> want;
    auto coord = [&] {
      if (rng() % 150 == 0) return std::numeric_limits<double>::quiet_NaN();
      return static_cast<double>(rng() % static_cast<unsigned>(grid));
    };
    for (int i = 0; i < n; i++) {
      VekPoint a = {coord(), coord()}, b = {coord(), coord()};
      vp.push_back({VEK_MOVETO, a.x, a.y});
      vp.push_back({VEK_LINETO, b.x, b.y});
      const bool down = b.y > a.y || (b.y == a.y && b.x > a.x);
      pts.push_back(down ? std::vector<VekPoint>{a, b} : std::vector<VekPoint>{b, a});
    }
    vp.push_back({VEK_END, 0, 0});
    for (auto &p : pts) want.push_back({2, 0, {}, p.data()});
    vek_merge_sort(want.data(), want.size(), vek_svp_seg_compare);
    VekSvp *svp = vek_svp_from_vpath(vp.data());
    ASSERT_EQ(svp->n_segs, n);
    for (int s = 0; s < n; s++) {
      for (int k = 0; k < 2; k++) {
        const VekPoint &got = svp->segs[s].points[k], &exp = want[static_cast<size_t>(s)].points[k];
        ASSERT_EQ(std::memcmp(&got, &exp, sizeof got), 0) << "trial " << trial << " segment " << s;
      }
    }
    vek_svp_free(svp);
  }
}
