// RGB and gray output: run primitives, colour and opacity tables (with and
// without gamma), the renderers' writes and what they leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "libvek.h"
#include "render_aa_legacy.h"
#include "render_aa_oracle.h"

namespace {

using vek_test::Poly;

VekSvp *svp_of(const std::vector<Poly> &polys) {
  std::vector<VekVpath> vp;
  for (const Poly &p : polys)
    for (size_t i = 0; i < p.size(); i++) vp.push_back({i == 0 ? VEK_MOVETO : VEK_LINETO, p[i].x, p[i].y});
  vp.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(vp.data());
}

// One channel of a blend at opacity alpha (0 .. 256), shift arithmetic.
int blend(int v, int c, int alpha) { return v + (((c - v) * alpha + 0x80) >> 8); }

Poly rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}; }

// Pixel 2i of row 0 is covered i/255 (a sliver of that width at its right
// edge), pixel 2i + 1 not at all: rendering it shows the whole table.
VekSvp *ramp_svp() {
  std::vector<Poly> polys;
  for (int i = 1; i < 256; i++) polys.push_back(rect(2 * i + 1 - i / 255.0, 0, 2 * i + 1, 1));
  return svp_of(polys);
}

TEST(RgbRun, FillWritesExactlyTheRun) {
  // All lengths and alignments, gray and coloured, against a byte model.
  // Lengths past the 64-pixel blocks plus their alignment prefix, and past
  // several turns of the 192-byte word loop.
  for (int offset = 0; offset < 32; offset++)
    for (int n = -1; n < 260; n++)
      for (uint32_t rgb : {0x102030u, 0x777777u}) {
        alignas(32) uint8_t buf[32 + 3 * 260 + 4];
        std::memset(buf, 0xee, sizeof buf);
        uint8_t r = rgb >> 16, g = rgb >> 8, b = rgb;
        vek_rgb_fill_run(buf + offset, r, g, b, n);
        for (int i = 0; i < static_cast<int>(sizeof buf); i++) {
          int j = i - offset;
          uint8_t want = j >= 0 && j < 3 * n ? (j % 3 == 0 ? r : j % 3 == 1 ? g : b) : 0xee;
          ASSERT_EQ(buf[i], want) << "offset " << offset << " n " << n << " byte " << i;
        }
      }
}

TEST(RgbRun, AlphaBlend) {
  uint8_t px[6] = {0, 0, 0, 255, 255, 255};
  vek_rgb_run_alpha(px, 255, 255, 255, 128, 1);
  vek_rgb_run_alpha(px + 3, 0, 0, 0, 128, 1);
  for (int i = 0; i < 6; i++) EXPECT_EQ(px[i], 128) << i;
  // Opaque gives the colour, 0 leaves the pixel, n <= 0 touches nothing.
  for (int v = 0; v < 256; v += 5)
    for (int c = 0; c < 256; c += 15) {
      const uint8_t cv = static_cast<uint8_t>(c), vv = static_cast<uint8_t>(v);
      uint8_t opaque[3] = {vv, vv, vv}, clear[3] = {vv, vv, vv}, none[3] = {vv, vv, vv};
      vek_rgb_run_alpha(opaque, cv, cv, cv, 256, 1);
      vek_rgb_run_alpha(clear, cv, cv, cv, 0, 1);
      vek_rgb_run_alpha(none, cv, cv, cv, 256, 0);
      for (int k = 0; k < 3; k++) {
        EXPECT_EQ(opaque[k], c);
        EXPECT_EQ(clear[k], v);
        EXPECT_EQ(none[k], v);
      }
    }
}

// The colour table without gamma: the worked values and, for a colour
// whose channels run both ways, the linear blend within rounding.
TEST(RgbSvpAA, ColourTable) {
  VekSvp *svp = ramp_svp();
  std::vector<uint8_t> buf(512 * 3);
  vek_rgb_svp_aa(svp, 0, 0, 512, 1, 0xffffff, 0, buf.data(), 512 * 3, nullptr);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[2 * 255 * 3], 255);
  for (int c = 0; c < 3; c++) EXPECT_EQ(buf[2 * 128 * 3 + c], 0x80);
  const uint32_t fg = 0x20f080, bg = 0xc01090;
  vek_rgb_svp_aa(svp, 0, 0, 512, 1, fg, bg, buf.data(), 512 * 3, nullptr);
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++) {
      int shift = 16 - 8 * c;
      double f = (fg >> shift) & 0xff, b = (bg >> shift) & 0xff;
      EXPECT_NEAR(buf[2 * i * 3 + c], b + (f - b) * i / 255.0, 1.0) << "entry " << i << " channel " << c;
      EXPECT_EQ(buf[(2 * i + 1) * 3 + c], b);
    }
  vek_svp_free(svp);
}

// The same recipe in the 32-bit arithmetic it was first written in, valid
// while the linear scale has at most 15 bits.
int table_entry_32(const VekAlphaGamma *ag, int bg, int fg, int i) {
  int v = ag->to_linear[bg] * 65536 + 0x8000;
  int d = ((ag->to_linear[fg] - ag->to_linear[bg]) * 65536) / 255;
  return ag->from_linear[(v + i * d) >> 16];
}

TEST(RgbSvpAA, GammaTableBytes) {
  VekSvp *svp = ramp_svp();
  std::vector<uint8_t> buf(512 * 3);
  const uint32_t fg = 0xf01040, bg = 0x0a80ff;
  // Up to gamma 1.875 the bytes are those of 32-bit arithmetic.
  for (double gamma : {1.0, 1.4, 1.875}) {
    VekAlphaGamma *ag = vek_alphagamma_new(gamma);
    ASSERT_LE(ag->linear_bits, 15);
    vek_rgb_svp_aa(svp, 0, 0, 512, 1, fg, bg, buf.data(), 512 * 3, ag);
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) {
        int shift = 16 - 8 * c;
        ASSERT_EQ(buf[2 * i * 3 + c], table_entry_32(ag, (bg >> shift) & 0xff, (fg >> shift) & 0xff, i))
            << "gamma " << gamma << " entry " << i << " channel " << c;
      }
    vek_alphagamma_free(ag);
  }
  // Beyond it the 32-bit recipe overflows; the colours must still be the
  // interpolation in linear light: to linear, blend, back.
  for (double gamma : {2.2, 2.5, 3.0}) {
    VekAlphaGamma *ag = vek_alphagamma_new(gamma);
    vek_rgb_svp_aa(svp, 0, 0, 512, 1, fg, bg, buf.data(), 512 * 3, ag);
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) {
        int shift = 16 - 8 * c;
        double lf = std::pow(((fg >> shift) & 0xff) / 255.0, gamma);
        double lb = std::pow(((bg >> shift) & 0xff) / 255.0, gamma);
        double want = 255 * std::pow(lb + (lf - lb) * i / 255.0, 1 / gamma);
        ASSERT_NEAR(buf[2 * i * 3 + c], want, 1.0) << "gamma " << gamma << " entry " << i << " channel " << c;
      }
    vek_alphagamma_free(ag);
  }
  vek_svp_free(svp);
}

// Renderers write their rectangle, all of it, and nothing else; an empty
// rectangle is not even read (null SVP and buffer).
TEST(RgbSvp, WritesOnlyTheRectangle) {
  const int w = 12, h = 6, stride = 3 * w + 5;
  VekSvp *square = svp_of({rect(2, 1, 7, 4)});
  VekSvp *empty = svp_of({});
  for (int which = 0; which < 3; which++) {
    std::vector<uint8_t> buf(stride * (h + 2), 0x55);
    uint8_t *origin = buf.data() + stride + 3; // pixel (1, 1) of a wider canvas
    const int x0 = 1, y0 = 1, x1 = 10, y1 = 5;
    if (which == 0) vek_rgb_svp_aa(empty, x0, y0, x1, y1, 0xffffff, 0x102030, origin, stride, nullptr);
    if (which == 1) vek_rgb_svp_alpha(square, x0, y0, x1, y1, 0xff000080, origin, stride);
    if (which == 2) vek_gray_svp_aa(square, x0, y0, x1, y1, origin, stride);
    int bpp = which == 2 ? 1 : 3;
    for (int y = 0; y < h + 2; y++)
      for (int x = 0; x < stride; x++) {
        int px = (x - 3) / bpp + x0;
        bool inside = y >= y0 && y < y1 && x >= 3 && px < x1;
        uint8_t got = buf[y * stride + x];
        if (!inside) {
          ASSERT_EQ(got, 0x55) << which << " at byte " << x << " row " << y;
          continue;
        }
        bool covered = px >= 2 && px < 7 && y >= 1 && y < 4;
        int c = (x - 3) % bpp;
        int want = which == 0   ? (0x102030 >> (16 - 8 * c)) & 0xff
                   : which == 1 ? (covered ? blend(0x55, c == 0 ? 255 : 0, 129) : 0x55)
                                : (covered ? 255 : 0);
        ASSERT_EQ(got, want) << which << " at " << px << "," << y << " channel " << c;
      }
  }
  for (auto [x1, y1] : {std::pair{0, 5}, std::pair{-3, 5}, std::pair{5, 2}, std::pair{5, -1}}) {
    vek_rgb_svp_aa(nullptr, 0, 2, x1, y1, 0, 0, nullptr, 0, nullptr);
    vek_rgb_svp_alpha(nullptr, 0, 2, x1, y1, 0xff, nullptr, 0);
    vek_gray_svp_aa(nullptr, 0, 2, x1, y1, nullptr, 0);
  }
  vek_svp_free(square);
  vek_svp_free(empty);
}

TEST(RgbSvpAlpha, TranslucentOverWhite) {
  VekSvp *svp = svp_of({rect(0, 0, 1, 1)});
  uint8_t px[6] = {255, 255, 255, 9, 8, 7};
  vek_rgb_svp_alpha(svp, 0, 0, 2, 1, 0xff000080, px, 6);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 127);
  EXPECT_EQ(px[2], 127);
  EXPECT_EQ(px[3], 9);
  EXPECT_EQ(px[4], 8);
  EXPECT_EQ(px[5], 7);
  vek_svp_free(svp);
}

// A reversed square: its coverage sum is negative.  The translucent path
// reads index 1 (a faint blend), the opaque path fills it; a square drawn
// twice reads index 254 translucent and fills opaque.
TEST(RgbSvpAlpha, ReversedAndDoubledCoverage) {
  Poly reversed = rect(0, 0, 1, 1);
  std::reverse(reversed.begin(), reversed.end());
  VekSvp *neg = svp_of({reversed});
  VekSvp *twice = svp_of({rect(0, 0, 1, 1), rect(0, 0, 1, 1)});
  const int op1 = (0x8000 + 1 * ((0xc0 * 66051 + 0x80) >> 8)) >> 16;
  const int op254 = (0x8000 + 254 * ((0xc0 * 66051 + 0x80) >> 8)) >> 16;
  struct Case {
    VekSvp *svp;
    uint32_t rgba;
    int want_r;
  } cases[] = {
      {neg, 0xff0000c0, blend(100, 255, op1)},
      {neg, 0xff0000ff, 255},
      {twice, 0xff0000c0, blend(100, 255, op254)},
      {twice, 0xff0000ff, 255},
  };
  for (const Case &c : cases) {
    uint8_t px[3] = {100, 100, 100};
    vek_rgb_svp_alpha(c.svp, 0, 0, 1, 1, c.rgba, px, 3);
    EXPECT_EQ(px[0], c.want_r) << std::hex << c.rgba;
  }
  vek_svp_free(neg);
  vek_svp_free(twice);
}

// Paths with non-finite and huge coordinates draw into a buffer of exactly
// the rectangle's size without touching anything outside it (the sanitizer
// build checks the bounds).
TEST(RgbSvp, BadCoordinatesStayInTheBuffer) {
  const double nan = std::nan(""), inf = INFINITY;
  const std::vector<Poly> polys = {
      {{nan, 1}, {3, 5}, {1, 4}, {nan, 1}},
      {{-inf, 0}, {inf, 5}, {2, 6}, {-inf, 0}},
      {{-1e300, 0}, {1e300, 5}, {3, -1e300}, {-1e300, 0}},
      {{2, 1}, {2, 1e300}, {6, 1e300}, {6, 1}, {2, 1}},
  };
  for (const Poly &poly : polys) {
    VekSvp *svp = svp_of({poly, rect(1, 1, 3, 3)});
    const int w = 7, h = 6;
    std::vector<uint8_t> rgb(w * h * 3), gray(w * h);
    vek_rgb_svp_aa(svp, 0, 0, w, h, 0xffffff, 0, rgb.data(), w * 3, nullptr);
    vek_rgb_svp_alpha(svp, 0, 0, w, h, 0x20406080, rgb.data(), w * 3);
    vek_rgb_svp_alpha(svp, 0, 0, w, h, 0x204060ff, rgb.data(), w * 3);
    vek_gray_svp_aa(svp, 0, 0, w, h, gray.data(), w);
    vek_svp_free(svp);
  }
}

// Gray levels of random polygons are their exact pixel areas, rounded
// (modulo 256).
TEST(GraySvp, LevelsAreAreas) {
  for (unsigned seed = 1; seed <= 60; seed++) {
    Poly poly = vek_test::random_polygon(seed);
    VekSvp *svp = svp_of({poly});
    const int w = 26, h = 26;
    std::vector<uint8_t> buf(w * h, 0x33);
    vek_gray_svp_aa(svp, -1, -1, w - 1, h - 1, buf.data(), w);
    for (int y = -1; y < h - 1; y++)
      for (int x = -1; x < w - 1; x++) {
        // Levels wrap modulo 256 where the polygon overlaps itself.
        double want = 255 * vek_test::signed_coverage(poly, x, y, x + 1, y + 1);
        double diff = std::fmod(buf[(y + 1) * w + x + 1] - want + 256 * 8 + 128, 256) - 128;
        ASSERT_LE(std::fabs(diff), 0.51) << "seed " << seed << " pixel " << x << "," << y << " level "
                                         << int(buf[(y + 1) * w + x + 1]) << " area " << want / 255 << "\n"
                                         << vek_test::describe(poly);
      }
    vek_svp_free(svp);
  }
}

// ---- Against the legacy iterator ------------------------------------------------

// The colour of coverage index i between bg and fg, in 64-bit arithmetic
// (in the linear scale of ag when given).
int legacy_colour(uint32_t fg, uint32_t bg, const VekAlphaGamma *ag, int i) {
  int rgb = 0;
  for (int shift : {16, 8, 0}) {
    int64_t b = (bg >> shift) & (shift == 16 ? 0xffffff : 0xff), f = (fg >> shift) & (shift == 16 ? 0xffffff : 0xff);
    if (ag) {
      b = ag->to_linear[b & 0xff];
      f = ag->to_linear[f & 0xff];
    }
    int64_t v = b * 65536 + 0x8000 + i * (((f - b) * 65536) / 255);
    rgb |= (ag ? ag->from_linear[v >> 16] : static_cast<int>((v >> 16) & 0xff)) << shift;
  }
  return rgb;
}

// Every colour table entry, computed whole (a window of 256 pixels or more)
// or on demand (a smaller one), is the recipe's colour, also for colours
// with a top byte (red unmasked, beyond a byte) and with gamma.
TEST(RgbSvpAA, TableEntriesAreTheRecipesWholeAndOnDemand) {
  VekSvp *svp = ramp_svp();
  VekAlphaGamma *ag = vek_alphagamma_new(1.6);
  const uint32_t pairs[][2] = {{0x20f080, 0xc01090}, {0x0120f080, 0xffc01090}, {0xab00ff00, 0x00ff00}, {0, 0xffffff}};
  for (const auto &[fg, bg] : pairs)
    for (const VekAlphaGamma *gamma :
         {static_cast<const VekAlphaGamma *>(nullptr), static_cast<const VekAlphaGamma *>(ag)}) {
      std::vector<uint8_t> whole(512 * 3), one(3);
      vek_rgb_svp_aa(svp, 0, 0, 512, 1, fg, bg, whole.data(), 512 * 3, gamma);
      for (int i = 0; i < 256; i++) {
        vek_rgb_svp_aa(svp, 2 * i, 0, 2 * i + 1, 1, fg, bg, one.data(), 3, gamma);
        const int want = legacy_colour(fg, bg, gamma, i);
        for (int c = 0; c < 3; c++) {
          ASSERT_EQ(whole[2 * i * 3 + c], (want >> (16 - 8 * c)) & 0xff)
              << std::hex << fg << " " << bg << " entry " << i;
          ASSERT_EQ(one[c], (want >> (16 - 8 * c)) & 0xff) << std::hex << fg << " " << bg << " entry " << i;
        }
      }
    }
  vek_alphagamma_free(ag);
  vek_svp_free(svp);
}

// The renderers (gray, RGB with and without gamma, translucent and opaque
// colour) give, byte for byte, what the legacy iterator's sums give
// through the renderers' tables on svp in the window.
void expect_bytes_match_legacy(const VekSvp *svp, int x0, int y0, int x1, int y1, const std::string &what,
                               const VekAlphaGamma *ag) {
  const int64_t w64 = static_cast<int64_t>(x1) - x0;
  const int w = static_cast<int>(std::max<int64_t>(w64, 0));
  std::vector<vek_test::legacy_aa::LegacyLine> lines = vek_test::legacy_aa::legacy_lines(svp, x0, y0, x1, y1);
  // Every column's legacy sum.
  std::vector<uint32_t> sums;
  for (const auto &l : lines) {
    uint32_t s = static_cast<uint32_t>(l.start);
    size_t k = 0;
    for (int64_t x = x0; x < x1; x++) {
      while (k < l.steps.size() && l.steps[k].x == x) s += static_cast<uint32_t>(l.steps[k++].delta);
      sums.push_back(s);
    }
  }
  const size_t n_px = sums.size();
  const uint8_t fill = 0x5a;
  std::vector<uint8_t> gray(n_px + 1, fill), rgb(3 * n_px + 1, fill), rgb_g(3 * n_px + 1, fill), over(3 * n_px + 1),
      opaque(3 * n_px + 1);
  for (size_t i = 0; i < over.size(); i++) over[i] = opaque[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> over_want = over, opaque_want = opaque;
  vek_gray_svp_aa(svp, x0, y0, x1, y1, gray.data(), w);
  vek_rgb_svp_aa(svp, x0, y0, x1, y1, 0x20f080, 0xc01090, rgb.data(), 3 * w, nullptr);
  vek_rgb_svp_aa(svp, x0, y0, x1, y1, 0x20f080, 0xc01090, rgb_g.data(), 3 * w, ag);
  vek_rgb_svp_alpha(svp, x0, y0, x1, y1, 0x3366cc80, over.data(), 3 * w);
  vek_rgb_svp_alpha(svp, x0, y0, x1, y1, 0x3366ccff, opaque.data(), 3 * w);
  const uint8_t col[3] = {0x33, 0x66, 0xcc};
  for (size_t i = 0; i < n_px; i++) {
    const uint32_t s = sums[i];
    const int k = static_cast<int>((s >> 16) & 0xff);
    ASSERT_EQ(gray[i], k) << what << " pixel " << i;
    const int want = legacy_colour(0x20f080, 0xc01090, nullptr, k), want_g = legacy_colour(0x20f080, 0xc01090, ag, k);
    for (int ch = 0; ch < 3; ch++) {
      ASSERT_EQ(rgb[3 * i + ch], (want >> (16 - 8 * ch)) & 0xff) << what << " pixel " << i;
      ASSERT_EQ(rgb_g[3 * i + ch], (want_g >> (16 - 8 * ch)) & 0xff) << what << " pixel " << i;
      auto opacity = [](int a, uint32_t idx) {
        return static_cast<int>((0x8000 + idx * ((a * 66051 + 0x80) >> 8)) >> 16);
      };
      if (k != 0) over_want[3 * i + ch] = static_cast<uint8_t>(blend(over_want[3 * i + ch], col[ch], opacity(0x80, k)));
      const uint32_t v = s >> 16;
      if (v >= 255)
        opaque_want[3 * i + ch] = col[ch];
      else if (v != 0)
        opaque_want[3 * i + ch] = static_cast<uint8_t>(blend(opaque_want[3 * i + ch], col[ch], opacity(0xff, v)));
    }
  }
  ASSERT_EQ(gray[n_px], fill) << what;
  ASSERT_EQ(rgb[3 * n_px], fill) << what;
  ASSERT_TRUE(over == over_want) << what;
  ASSERT_TRUE(opaque == opaque_want) << what;
}

// The three renderers give, byte for byte, what the legacy iterator's sums
// give through the renderers' tables, on the comparison cases (overlapping,
// self-intersecting, huge and degenerate input, cut and empty windows).
TEST(RgbSvp, BytesMatchTheLegacyIterator) {
  VekAlphaGamma *ag = vek_alphagamma_new(2.2);
  std::vector<vek_test::legacy_aa::OracleCase> cases = vek_test::legacy_aa::oracle_cases(5);
  for (const auto &c : cases) {
    expect_bytes_match_legacy(c.svp, c.x0, c.y0, c.x1, c.y1, c.what, ag);
    if (HasFatalFailure()) break;
  }
  vek_test::legacy_aa::free_cases(cases);
  vek_alphagamma_free(ag);
}

// Narrow windows are drawn column by column (up to 128 columns), wider ones
// from steps, and small windows compute their colours on demand: the same
// bytes on both sides of each boundary.  Shapes that cross the window's
// left edge (start values, replays in insertion order) and right edge,
// shapes with vertical edges (repeated scan lines), pixel-aligned and
// fractional rectangles, windows of one column and one pixel.
TEST(RgbSvp, NarrowAndWideWindowsMatchTheLegacyIterator) {
  VekAlphaGamma *ag = vek_alphagamma_new(1.8);
  std::mt19937 rng(977);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::pair<VekSvp *, std::string>> shapes;
  {
    Poly p; // self-intersecting, wider than any window below
    for (int i = 0; i < 60; i++) p.push_back({-40 + 220 * u(rng), -3 + 30 * u(rng)});
    shapes.push_back({svp_of({p}), "polygon"});
  }
  shapes.push_back({svp_of({rect(2, 1, 140, 9), rect(0.25, 3.5, 131.75, 12.2)}), "rectangles"});
  shapes.push_back({svp_of({rect(-30, -2, 200, 30), rect(10, 4, 120, 20)}), "nested rectangles over the window"});
  // Two vertical edges left of the window: the start value depends on
  // their order, the iterator replays in insertion order, then repeats.
  shapes.push_back({svp_of({rect(-30, -2, 200, 30), rect(-20.5, 4, 120, 20.5)}), "rectangles crossing the left edge"});
  {
    Poly spike = {{-50, 0}, {-50, 1}, {190, 0.5}}; // thin, long and nearly horizontal
    shapes.push_back({svp_of({spike, rect(60.5, -1, 61, 3)}), "spike"});
  }
  for (auto &[svp, what] : shapes) {
    for (int x0 : {-3, 0, 5})
      for (int w : {1, 2, 16, 127, 128, 129, 200})
        for (auto [y0, y1] : {std::pair{-2, 25}, std::pair{4, 5}}) {
          expect_bytes_match_legacy(svp, x0, y0, x0 + w, y1,
                                    what + ", x " + std::to_string(x0) + " width " + std::to_string(w) + " rows " +
                                        std::to_string(y0) + ".." + std::to_string(y1),
                                    ag);
          if (HasFatalFailure()) return;
        }
    vek_svp_free(svp);
  }
  vek_alphagamma_free(ag);
}

// Runs of equal rows (vertical edges) come from the iterator as blocks;
// with any row stride, gaps between rows, bottom-up and overlapping rows
// included, the buffer ends as drawing one row at a time leaves it.
TEST(RgbSvp, EqualRowsAtAnyStride) {
  VekSvp *svp = svp_of({rect(3, 2, 150, 40), rect(20.5, 10, 30.5, 30)});
  const int x0 = 0, y0 = 0, x1 = 160, y1 = 45, row = 3 * (x1 - x0);
  for (int stride : {row, row + 5, -row, -row - 7, 3, 0}) {
    const int64_t span = static_cast<int64_t>(std::abs(stride)) * (y1 - y0 - 1) + row;
    std::vector<uint8_t> got(static_cast<size_t>(span) + 8, 0x11), want = got;
    uint8_t *origin_got = got.data() + (stride < 0 ? span - row : 0);
    uint8_t *origin_want = want.data() + (stride < 0 ? span - row : 0);
    vek_rgb_svp_aa(svp, x0, y0, x1, y1, 0x3366cc, 0x102030, origin_got, stride, nullptr);
    for (int y = y0; y < y1; y++)
      vek_rgb_svp_aa(svp, x0, y, x1, y + 1, 0x3366cc, 0x102030, origin_want + static_cast<ptrdiff_t>(y - y0) * stride,
                     stride, nullptr);
    EXPECT_TRUE(got == want) << "stride " << stride;
  }
  vek_svp_free(svp);
}

// ---- Winding rules --------------------------------------------------------------

const VekWindRule kRules[] = {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_INTERSECT, VEK_WIND_RULE_ODDEVEN,
                              VEK_WIND_RULE_POSITIVE};

// The rule renderers on a raw self-intersecting polygon against the
// intersector's clean SVP under the same rule, drawn plainly.  A pixel
// touched by one edge only is exact under both (the rule maps are linear
// between consecutive windings); where two edges meet in a pixel (a
// crossing, a vertex, or two edges passing close) the rule applies to the
// summed area instead.  So pixels farther than one pixel from every pixel
// that two edges touch agree within one level.  The total coverage agrees
// within 0.1 % on a polygon of 200 vertices (thousands of crossings);
// small polygons, where a few crossing pixels weigh more, are held to the
// pixel test only.
TEST(RgbSvpRule, MatchesTheIntersectorAwayFromCrossings) {
  std::mt19937 rng(424242);
  for (int trial = 0; trial < 13; trial++) {
    const bool big = trial == 12;
    const int w = big ? 600 : 160, h = w;
    std::uniform_real_distribution<double> u(2, w - 2);
    Poly poly;
    int n = big ? 200 : 5 + trial % 6;
    for (int i = 0; i < n; i++) poly.push_back({u(rng), u(rng)});
    poly.push_back(poly[0]);
    // Pixels near any that two edges touch (each edge marks the pixels of
    // its row bands, widened by one).
    std::vector<int> owner(w * h, -1);
    std::vector<bool> near(w * h, false);
    for (int e = 0; e + 1 < static_cast<int>(poly.size()); e++) {
      VekPoint a = poly[e], b = poly[e + 1];
      if (a.y > b.y) std::swap(a, b);
      for (int y = static_cast<int>(std::floor(a.y)); y <= static_cast<int>(std::floor(b.y)); y++) {
        auto x_at = [&](double yy) {
          yy = std::clamp(yy, a.y, b.y);
          return b.y == a.y ? a.x : a.x + (b.x - a.x) * (yy - a.y) / (b.y - a.y);
        };
        double xa = x_at(y), xb = x_at(y + 1.0);
        if (b.y == a.y) xb = b.x;
        int lo = static_cast<int>(std::floor(std::min(xa, xb))) - 1,
            hi = static_cast<int>(std::floor(std::max(xa, xb))) + 1;
        for (int yy = y - 1; yy <= y + 1; yy++)
          for (int x = lo; x <= hi; x++) {
            if (x < 0 || x >= w || yy < 0 || yy >= h) continue;
            int &o = owner[yy * w + x];
            if (o >= 0 && o != e) near[yy * w + x] = true;
            o = e;
          }
      }
    }
    VekSvp *raw = svp_of({poly});
    for (VekWindRule rule : kRules) {
      VekSvpWriter *writer = vek_svp_writer_rewind_new(rule);
      vek_svp_intersector(raw, writer);
      VekSvp *clean = vek_svp_writer_rewind_reap(writer);
      std::vector<uint8_t> want(w * h), got(w * h), rgb(3 * w * h), over(3 * w * h, 0);
      vek_gray_svp_aa(clean, 0, 0, w, h, want.data(), w);
      vek_gray_svp_aa_rule(raw, rule, 0, 0, w, h, got.data(), w);
      vek_rgb_svp_aa_rule(raw, rule, 0, 0, w, h, 0xffffff, 0, rgb.data(), 3 * w, nullptr);
      vek_rgb_svp_alpha_rule(raw, rule, 0, 0, w, h, 0xffffffff, over.data(), 3 * w);
      double sum_want = 0, sum_got = 0;
      int compared = 0;
      for (int i = 0; i < w * h; i++) {
        sum_want += want[i];
        sum_got += got[i];
        // White on black: every channel is the gray level (the opaque
        // blend rounds to within one).
        ASSERT_EQ(rgb[3 * i], got[i]) << "rule " << rule << " trial " << trial;
        ASSERT_NEAR(over[3 * i + 2], got[i], 1) << "rule " << rule << " trial " << trial;
        if (near[i]) continue;
        compared++;
        ASSERT_NEAR(got[i], want[i], 1) << "rule " << rule << " trial " << trial << " pixel " << i % w << ", " << i / w
                                        << "\n"
                                        << vek_test::describe(poly);
      }
      EXPECT_GT(compared, w * h / 4) << "rule " << rule << " trial " << trial;
      if (big) {
        EXPECT_NEAR(sum_got, sum_want, 0.001 * sum_want) << "rule " << rule;
      }
      vek_svp_free(clean);
    }
    vek_svp_free(raw);
  }
}

TEST(RgbSvpRule, BadRuleWarnsAndDrawsNothing) {
  VekSvp *svp = svp_of({rect(1, 1, 5, 5)});
  std::vector<uint8_t> rgb(3 * 8 * 8, 0x11), gray(8 * 8, 0x11);
  testing::internal::CaptureStderr();
  const VekWindRule bad = static_cast<VekWindRule>(9);
  vek_rgb_svp_aa_rule(svp, bad, 0, 0, 8, 8, 0xffffff, 0, rgb.data(), 24, nullptr);
  vek_rgb_svp_alpha_rule(svp, bad, 0, 0, 8, 8, 0xffffffff, rgb.data(), 24);
  vek_gray_svp_aa_rule(svp, bad, 0, 0, 8, 8, gray.data(), 8);
  std::string err = testing::internal::GetCapturedStderr();
  for (const char *name :
       {"vek_rgb_svp_aa_rule: rule = 9", "vek_rgb_svp_alpha_rule: rule = 9", "vek_gray_svp_aa_rule: rule = 9"})
    EXPECT_NE(err.find(name), std::string::npos) << err;
  EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 0x11; }));
  EXPECT_TRUE(std::all_of(gray.begin(), gray.end(), [](uint8_t v) { return v == 0x11; }));
  vek_svp_free(svp);
}

} // namespace
