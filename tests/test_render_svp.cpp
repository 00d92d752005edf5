// The SVP mask source: run lists from scan lines, opacity, span edges, and
// rendered coverage against the exact area of polygons, driving and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The module itself, for its row callbacks.
#include "../library/vek_render_svp.cpp"
#include "libvek.h"
#include "render_aa_oracle.h"
#include "test_render_util.h"

namespace {

using Runs = std::vector<std::pair<int, uint32_t>>;

// Feeds one scan line to a row callback of a bare render over columns
// x0 .. x1 and returns the run list (and the span edges) it built.
struct RowCase {
  VekRender r;
  VekSvpMaskSource z;
  std::vector<VekCoverageRun> runs;
  std::vector<int> edges;
  RowCase(int x0, int x1, uint32_t opacity) : runs(x1 - x0 + 1), edges(x1 - x0 + 1) {
    std::memset(&r, 0, sizeof r);
    std::memset(&z, 0, sizeof z);
    r.x0 = x0;
    r.x1 = x1;
    r.global_opacity = opacity;
    r.runs = runs.data();
    r.span_edges = edges.data();
    z.render = &r;
  }
  template <bool Opacity, bool Spans> Runs feed(int start, std::vector<VekSvpRenderAAStep> steps) {
    vek_render_svp_row<Opacity, Spans>(&z, 0, start, steps.data(), static_cast<int>(steps.size()));
    Runs out;
    for (int i = 0; i < r.n_runs; i++) out.push_back({runs[i].x, runs[i].alpha});
    return out;
  }
  std::vector<int> span_edges() const { return std::vector<int>(edges.begin(), edges.begin() + r.n_span_edges); }
};

constexpr int F = 0xff0000 + 0x8000;

TEST(RenderSvpRows, RunLists) {
  struct Case {
    int start;
    std::vector<VekSvpRenderAAStep> steps;
    int x0, x1;
    Runs plain, half; // at full opacity and at 0x8000
    std::vector<int> edges;
  } cases[] = {
      // Inside the shape, no edge: one run of uniform coverage.
      {F, {}, 0, 100, {{0, F}, {100, F}}, {{0, 0x800000}, {100, 0x800000}}, {0, 100}},
      // Outside: no runs.
      {0x8000, {}, 0, 100, {}, {}, {}},
      {0x8000,
       {{10, 0xff0000}, {20, -0xff0000}},
       0,
       100,
       {{10, F}, {20, 0x8000}},
       {{10, 0x800000}, {20, 0x8000}},
       {10, 20}},
      // The square of the scan-line iterator's example.
      {0x8000,
       {{0, 0xff0000}, {1, 0}, {10, -0xff0000}, {11, 0}},
       0,
       20,
       {{0, F}, {1, F}, {10, 0x8000}, {11, 0x8000}},
       {{0, 0x800000}, {1, 0x800000}, {10, 0x8000}, {11, 0x8000}},
       {0, 10}},
      // Covered from the left edge, ending inside; covered to the right edge.
      {F, {{5, -0xff0000}}, 0, 8, {{0, F}, {5, 0x8000}}, {{0, 0x800000}, {5, 0x8000}}, {0, 5}},
      {0x8000, {{3, 0x7f8000}}, 0, 8, {{3, 0x800000}, {8, 0x8000}}, {{3, 0x404000}, {8, 0x8000}}, {3, 8}},
  };
  for (const Case &c : cases) {
    {
      RowCase rc(c.x0, c.x1, 0x10000);
      EXPECT_EQ((rc.feed<false, false>(c.start, c.steps)), c.plain);
    }
    {
      RowCase rc(c.x0, c.x1, 0x10000);
      EXPECT_EQ((rc.feed<false, true>(c.start, c.steps)), c.plain);
      EXPECT_EQ(rc.span_edges(), c.edges);
    }
    {
      RowCase rc(c.x0, c.x1, 0x8000);
      EXPECT_EQ((rc.feed<true, false>(c.start, c.steps)), c.half);
    }
    {
      RowCase rc(c.x0, c.x1, 0x8000);
      EXPECT_EQ((rc.feed<true, true>(c.start, c.steps)), c.half);
      EXPECT_EQ(rc.span_edges(), c.edges);
    }
  }
}

// A star-shaped test polygon, from the first seed on whose polygon covers
// every pixel between 0 and 1 once turned to cover positively (some of them
// overlap themselves).
vek_test::Poly positive_polygon(unsigned seed) {
  for (;; seed += 1000) {
    vek_test::Poly poly = vek_test::random_polygon(seed);
    if (vek_test::signed_coverage(poly, -1e9, -1e9, 1e9, 1e9) < 0) std::reverse(poly.begin(), poly.end());
    bool simple = true;
    for (int y = -1; y < 26 && simple; y++)
      for (int x = -2; x < 26 && simple; x++) {
        double c = vek_test::signed_coverage(poly, x, y, x + 1, y + 1);
        simple = c > -1e-9 && c < 1 + 1e-9;
      }
    if (simple) return poly;
  }
}

VekSvp *svp_of(const vek_test::Poly &poly) {
  VekVpath *vp = vek_test::vpath_of(poly);
  VekSvp *svp = vek_svp_from_vpath(vp);
  std::free(vp);
  return svp;
}

// A white shape on black through the fast solid path: every pixel shows the
// coverage of the polygon within one level, and the pixels of a second
// render of the same shape through the general path (straight RGBA) agree.
TEST(RenderSvp, DrivingCoverageMatchesExactArea) {
  for (unsigned seed = 1; seed <= 60; seed++) {
    const vek_test::Poly poly = positive_polygon(seed);
    VekSvp *svp = svp_of(poly);
    const int x0 = -2, y0 = -1, w = 28, h = 27;
    std::vector<uint8_t> rgb(3 * w * h, 0x55), rgba(4 * w * h, 0);
    VekRender *r = vek_render_new(x0, y0, x0 + w, y0 + h, rgb.data(), 3 * w, 3, 8, VEK_ALPHA_NONE, nullptr);
    vek_render_clear_rgb(r, 0);
    vek_render_svp(r, svp);
    const uint16_t white[3] = {0xffff, 0xffff, 0xffff};
    vek_render_image_solid(r, white);
    vek_render_invoke(r);
    r = vek_render_new(x0, y0, x0 + w, y0 + h, rgba.data(), 4 * w, 3, 8, VEK_ALPHA_STRAIGHT, nullptr);
    vek_render_svp(r, svp);
    vek_render_image_solid(r, white);
    vek_render_invoke(r);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        double want = 255 * vek_test::signed_coverage(poly, x0 + x, y0 + y, x0 + x + 1, y0 + y + 1);
        const uint8_t *p = &rgb[3 * (y * w + x)];
        ASSERT_NEAR(p[0], want, 1.0) << "seed " << seed << " pixel " << x0 + x << ", " << y0 + y << " "
                                     << vek_test::describe(poly);
        ASSERT_EQ(p[1], p[0]);
        // Straight alpha over transparent: the colour stays white where
        // anything is painted, the alpha carries the coverage.
        ASSERT_NEAR(rgba[4 * (y * w + x) + 3], want, 1.0) << "seed " << seed;
      }
    vek_svp_free(svp);
  }
}

TEST(RenderSvp, GlobalOpacityScalesCoverage) {
  const vek_test::Poly square = {{2, 1}, {2, 5}, {6, 5}, {6, 1}, {2, 1}};
  ASSERT_GT(vek_test::signed_coverage(square, 0, 0, 10, 10), 0);
  VekSvp *svp = svp_of(square);
  std::vector<uint8_t> gray(8 * 6);
  VekRender *r = vek_render_new(0, 0, 8, 6, gray.data(), 8, 1, 8, VEK_ALPHA_NONE, nullptr);
  vek_render_mask_solid(r, 0x8000);
  vek_render_svp(r, svp);
  const uint16_t white = 0xffff;
  vek_render_image_solid(r, &white);
  vek_render_invoke(r);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(gray[8 * y + x], x >= 2 && x < 6 && y >= 1 && y < 5 ? 128 : 0) << x << y;
  vek_svp_free(svp);
}

// Span edges on request: a full-width pair without a driver, the shape's
// edges with the SVP driving (here a square over columns 2 to 5).
TEST(RenderSvp, SpanEdgesOnRequest) {
  const vek_test::Poly square = {{2, 1}, {2, 3}, {6, 3}, {6, 1}, {2, 1}};
  VekSvp *svp = svp_of(square);
  std::vector<uint8_t> dest(3 * 8 * 4);
  for (bool drive : {false, true}) {
    RenderLog log;
    VekRender *r = vek_render_new(1, 0, 8, 4, dest.data(), 24, 3, 8, VEK_ALPHA_NONE, nullptr);
    if (drive) vek_render_svp(r, svp);
    ProbeImage::attach(r, &log, VEK_IMAGE_SOURCE_COMPOSITES, 8, VEK_ALPHA_NONE, {}, true);
    vek_render_invoke(r);
    const std::vector<std::vector<int>> want =
        drive ? std::vector<std::vector<int>>{{}, {2, 6}, {2, 6}, {}} : std::vector<std::vector<int>>(4, {1, 8});
    EXPECT_EQ(log.span_edges, want) << drive;
  }
  vek_svp_free(svp);
}

// An empty SVP: rows without runs, but the clear still happens.
TEST(RenderSvp, EmptySvpStillClears) {
  VekSvp *svp = vek_svp_from_vpath(std::vector<VekVpath>{{VEK_END, 0, 0}}.data());
  std::vector<uint8_t> rgba(4 * 4 * 2, 9);
  VekRender *r = vek_render_new(0, 0, 4, 2, rgba.data(), 16, 3, 8, VEK_ALPHA_STRAIGHT, nullptr);
  const uint16_t clear[4] = {0xffff, 0, 0, 0xffff};
  vek_render_clear(r, clear);
  vek_render_svp(r, svp);
  vek_render_image_solid(r, clear);
  vek_render_invoke(r);
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(std::vector<uint8_t>(&rgba[4 * i], &rgba[4 * i + 4]), (std::vector<uint8_t>{255, 0, 0, 255}));
  vek_svp_free(svp);
}

// Not elected to drive, the source writes the coverage of its SVP into
// mask_row: at depth 8 as levels, at depth 16 as 16-bit samples.
TEST(RenderSvp, NonDrivingWritesMaskRows) {
  for (int depth : {8, 16}) {
    const vek_test::Poly poly = positive_polygon(7);
    VekSvp *svp = svp_of(poly);
    const int x0 = 0, y0 = 0, w = 24, h = 24;
    std::vector<uint8_t> dest(4 * w * h * 2);
    RenderLog log;
    VekRender *r = vek_render_new(x0, y0, x0 + w, y0 + h, dest.data(), 8 * w, 3, depth, VEK_ALPHA_NONE, nullptr);
    ProbeMask::attach(r, &log, "driver", 20, {{x0, kFull}, {x0 + w, 0x8000}});
    vek_render_svp(r, svp);
    ProbeImage::attach(r, &log, VEK_IMAGE_SOURCE_COMPOSITES, 8, VEK_ALPHA_NONE);
    vek_render_invoke(r);
    ASSERT_EQ(log.mask_rows.size(), static_cast<size_t>(h));
    const double full = depth == 8 ? 255 : 0xffff;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        double got = log.mask_rows[y][x];
        if (depth == 16) {
          uint16_t v;
          std::memcpy(&v, &log.mask_rows[y][2 * x], 2);
          got = v;
        }
        double want = full * vek_test::signed_coverage(poly, x, y, x + 1, y + 1);
        ASSERT_NEAR(got, want, full / 255) << "depth " << depth << " pixel " << x << ", " << y;
      }
    vek_svp_free(svp);
  }
}

// Two SVP sources: the first drives, the second clips it.  The painted
// coverage is the product of the two shapes' coverages.
TEST(RenderSvp, SecondSvpClipsTheFirst) {
  const vek_test::Poly a = positive_polygon(11), b = positive_polygon(12);
  VekSvp *sa = svp_of(a), *sb = svp_of(b);
  const int w = 24, h = 24;
  std::vector<uint8_t> gray(w * h, 0);
  VekRender *r = vek_render_new(0, 0, w, h, gray.data(), w, 1, 8, VEK_ALPHA_NONE, nullptr);
  vek_render_svp(r, sa);
  vek_render_svp(r, sb);
  const uint16_t white = 0xffff;
  vek_render_image_solid(r, &white);
  vek_render_invoke(r);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double ca = vek_test::signed_coverage(a, x, y, x + 1, y + 1);
      double cb = vek_test::signed_coverage(b, x, y, x + 1, y + 1);
      ASSERT_NEAR(gray[y * w + x], 255 * ca * cb, 2.0) << "pixel " << x << ", " << y;
    }
  vek_svp_free(sa);
  vek_svp_free(sb);
}

// Through a buffer mask and the fast path's fallback, an SVP shape is
// painted only where the mask lets it.
TEST(RenderSvp, BufferMaskClipsAShape) {
  const vek_test::Poly square = {{0, 0}, {0, 8}, {8, 8}, {8, 0}, {0, 0}};
  VekSvp *svp = svp_of(square);
  std::vector<uint8_t> mask(8 * 8, 0), rgb(3 * 8 * 8);
  for (int y = 0; y < 8; y++)
    for (int x = 4; x < 8; x++) mask[8 * y + x] = 255;
  VekRender *r = vek_render_new(0, 0, 8, 8, rgb.data(), 24, 3, 8, VEK_ALPHA_NONE, nullptr);
  vek_render_clear_rgb(r, 0x000000);
  vek_render_svp(r, svp);
  vek_render_mask(r, 0, 0, 8, 8, mask.data(), 8);
  const uint16_t white[3] = {0xffff, 0xffff, 0xffff};
  vek_render_image_solid(r, white);
  vek_render_invoke(r);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(rgb[3 * (8 * y + x)], x >= 4 ? 255 : 0) << x << " " << y;
  vek_svp_free(svp);
}

// Under a winding rule the source gives, driving and clipping alike, the
// levels of the gray rule renderer on a self-intersecting polygon (the
// clipping case behind a driver of full coverage); a bad rule warns and
// gives no coverage.
TEST(RenderSvpRule, DrivingAndClippingFollowTheRule) {
  const vek_test::Poly poly = {{2, 1}, {12, 23}, {21, 2}, {3, 21}, {22, 20}, {2, 1}};
  VekSvp *svp = svp_of(poly);
  const vek_test::Poly all = {{-1, -1}, {-1, 30}, {30, 30}, {30, -1}, {-1, -1}};
  VekSvp *full = svp_of(all);
  const int w = 24, h = 24;
  const uint16_t white = 0xffff;
  for (VekWindRule rule :
       {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_INTERSECT, VEK_WIND_RULE_ODDEVEN, VEK_WIND_RULE_POSITIVE}) {
    std::vector<uint8_t> want(w * h);
    vek_gray_svp_aa_rule(svp, rule, 0, 0, w, h, want.data(), w);
    // The star's middle has winding 2: all but odd-even fill it.
    ASSERT_NEAR(vek_test::signed_coverage(poly, 12, 12, 13, 13), 2.0, 1e-9);
    EXPECT_EQ(want[12 * w + 12], rule == VEK_WIND_RULE_ODDEVEN ? 0 : 255) << "rule " << rule;
    for (bool clipping : {false, true}) {
      std::vector<uint8_t> gray(w * h, 0);
      VekRender *r = vek_render_new(0, 0, w, h, gray.data(), w, 1, 8, VEK_ALPHA_NONE, nullptr);
      if (clipping) vek_render_svp(r, full);
      vek_render_svp_rule(r, svp, rule);
      vek_render_image_solid(r, &white);
      vek_render_invoke(r);
      for (int i = 0; i < w * h; i++)
        ASSERT_NEAR(gray[i], want[i], 1) << "rule " << rule << (clipping ? " clipping" : " driving") << " pixel "
                                         << i % w << ", " << i / w;
    }
  }
  std::vector<uint8_t> gray(w * h, 0);
  VekRender *r = vek_render_new(0, 0, w, h, gray.data(), w, 1, 8, VEK_ALPHA_NONE, nullptr);
  testing::internal::CaptureStderr();
  vek_render_svp_rule(r, svp, static_cast<VekWindRule>(-3));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vek_render_svp_rule: rule = -3"), std::string::npos) << err;
  vek_render_image_solid(r, &white);
  vek_render_invoke(r);
  EXPECT_TRUE(std::all_of(gray.begin(), gray.end(), [](uint8_t v) { return v == 0; }));
  vek_svp_free(svp);
  vek_svp_free(full);
}

} // namespace
