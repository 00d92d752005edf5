// Linear and radial gradient sources, checked against the colour that the
// stops define at each pixel's position, computed here independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

// The module itself, for its run filler.
#include "../library/vek_render_gradient.cpp"
#include "libvek.h"
#include "test_render_util.h"

namespace {

using Stops = std::vector<VekGradientStop>;

VekGradientStop stop(double offset, std::vector<uint16_t> color) {
  VekGradientStop s;
  std::memset(&s, 0, sizeof s);
  s.offset = offset;
  for (size_t i = 0; i < color.size(); i++) s.color[i] = color[i];
  return s;
}

const std::vector<uint16_t> kBlack = {0, 0, 0, 0xffff}, kWhite = {0xffff, 0xffff, 0xffff, 0xffff},
                            kRed = {0xffff, 0, 0, 0xffff}, kGreen = {0, 0xffff, 0, 0xffff},
                            kBlue = {0, 0, 0xffff, 0xffff};

// The colour the stops define at position t (already mapped by the spread):
// the first stop before the first offset, the last from the last offset on,
// linear in between; on the 16-bit scale.
std::vector<double> colour_at(const Stops &stops, int k, double t) {
  std::vector<double> out(k);
  size_t i = 0;
  while (i < stops.size() && stops[i].offset <= t) i++;
  for (int j = 0; j < k; j++) {
    if (i == 0)
      out[j] = stops.front().color[j];
    else if (i == stops.size())
      out[j] = stops.back().color[j];
    else {
      const VekGradientStop &a = stops[i - 1], &b = stops[i];
      out[j] = a.color[j] + (b.color[j] - a.color[j]) * (t - a.offset) / (b.offset - a.offset);
    }
  }
  return out;
}

double spread(VekGradientSpread s, double t) {
  if (s == VEK_GRADIENT_REPEAT) return t - std::floor(t);
  if (s == VEK_GRADIENT_REFLECT) {
    double u = std::fmod(std::fabs(t), 2.0);
    return u > 1 ? 2 - u : u;
  }
  return t;
}

// Renders the image rows of a gradient attached by `attach` over
// x0 .. x0 + width, rows y0 .. y0 + rows, and returns them.
template <typename Attach>
std::vector<std::vector<uint8_t>> image_rows(int n_chan, int depth, int x0, int y0, int width, int rows,
                                             Attach attach) {
  std::vector<uint8_t> dest(static_cast<size_t>(width) * (n_chan + 1) * 2 * rows);
  RenderLog log;
  VekRender *r = vek_render_new(x0, y0, x0 + width, y0 + rows, dest.data(), width * (n_chan + 1) * 2, n_chan, depth,
                                VEK_ALPHA_NONE, nullptr);
  ProbeMask::attach(r, &log, "runs", 10, {{x0, kFull}, {x0 + width, 0x8000}});
  attach(r);
  vek_render_invoke(r);
  EXPECT_EQ(log.image_alpha, VEK_ALPHA_PREMULTIPLIED);
  return log.image_rows;
}

std::vector<std::vector<uint8_t>> linear_rows(VekLinearGradient g, const Stops &stops, int n_chan, int depth, int x0,
                                              int y0, int width, int rows = 1) {
  g.n_stops = static_cast<int>(stops.size());
  g.stops = const_cast<VekGradientStop *>(stops.data());
  return image_rows(n_chan, depth, x0, y0, width, rows, [&](VekRender *r) { vek_render_gradient_linear(r, &g); });
}

uint32_t sample16(const std::vector<uint8_t> &row, size_t index) {
  uint16_t v;
  std::memcpy(&v, &row[2 * index], 2);
  return v;
}

// ---- Construction ------------------------------------------------------------------

TEST(RenderGradient, BadStopListsAndFociAttachNothing) {
  struct Case {
    Stops stops;
    const char *message;
  } cases[] = {
      {{}, "vek_render_gradient_linear: no stops (n_stops = 0)\n"},
      {{stop(0.5, kRed), stop(0.25, kBlue)},
       "vek_render_gradient_linear: stop 1 has offset 0.25, below the offset 0.5 before it\n"},
      {{stop(-0.1, kRed), stop(1, kBlue)}, "vek_render_gradient_linear: stop 0 has offset -0.1, outside 0 to 1\n"},
      {{stop(0, kRed), stop(1.5, kBlue)}, "vek_render_gradient_linear: stop 1 has offset 1.5, outside 0 to 1\n"},
      {{stop(0, kRed), stop(NAN, kBlue)}, "vek_render_gradient_linear: stop 1 has offset nan, outside 0 to 1\n"},
  };
  uint8_t buf[12];
  for (const Case &c : cases) {
    VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
    VekLinearGradient g = {
        1, 0, 0, VEK_GRADIENT_PAD, static_cast<int>(c.stops.size()), const_cast<VekGradientStop *>(c.stops.data())};
    EXPECT_EQ(stderr_of([&] { vek_render_gradient_linear(r, &g); }), c.message);
    EXPECT_EQ(r->image_source, nullptr);
    // The radial constructor checks the same rules under its own name.
    VekRadialGradient rg = {{1, 0, 0, 1, 0, 0}, 0, 0, g.n_stops, g.stops};
    std::string radial = c.message;
    radial.replace(radial.find("linear"), 6, "radial");
    EXPECT_EQ(stderr_of([&] { vek_render_gradient_radial(r, &rg); }), radial);
    EXPECT_EQ(r->image_source, nullptr);
    vek_render_image_solid(r, kRed.data());
    vek_render_invoke(r);
  }
  const Stops ok = {stop(0, kRed), stop(1, kBlue)};
  struct Focus {
    double fx, fy;
    const char *message;
  } foci[] = {{1, 0, "vek_render_gradient_radial: focus (1, 0) not inside the unit circle\n"},
              {0.6, 0.8, "vek_render_gradient_radial: focus (0.6, 0.8) not inside the unit circle\n"},
              {2, -3, "vek_render_gradient_radial: focus (2, -3) not inside the unit circle\n"},
              {NAN, 0, "vek_render_gradient_radial: focus (nan, 0) not inside the unit circle\n"},
              {0.7, 0.7, ""}};
  for (const Focus &f : foci) {
    VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
    VekRadialGradient rg = {{1, 0, 0, 1, 0, 0}, f.fx, f.fy, 2, const_cast<VekGradientStop *>(ok.data())};
    EXPECT_EQ(stderr_of([&] { vek_render_gradient_radial(r, &rg); }), f.message);
    EXPECT_EQ(r->image_source != nullptr, *f.message == '\0');
    if (r->image_source == nullptr) vek_render_image_solid(r, kRed.data());
    vek_render_invoke(r);
  }
}

// The source copies the stops: the caller's may go away after the call.
TEST(RenderGradient, StopsAreCopied) {
  std::vector<uint8_t> dest(12);
  RenderLog log;
  VekRender *r = vek_render_new(0, 0, 2, 1, dest.data(), 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  ProbeMask::attach(r, &log, "runs", 10, {{0, kFull}, {2, 0x8000}});
  {
    Stops stops = {stop(0, kRed), stop(1, kRed)};
    VekLinearGradient g = {0, 0, 0.5, VEK_GRADIENT_PAD, 2, stops.data()};
    vek_render_gradient_linear(r, &g);
    stops[0] = stops[1] = stop(0, kBlue);
  }
  vek_render_invoke(r);
  ASSERT_EQ(log.image_rows.size(), 1u);
  EXPECT_EQ(log.image_rows[0], (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));
}

// ---- General rows ----------------------------------------------------------------------

TEST(RenderGradient, LinearSixteenBitRow) {
  const Stops stops = {stop(0, kBlack), stop(1, kWhite)};
  auto rows = linear_rows({1.0 / 128, 0, 0, VEK_GRADIENT_PAD, 0, nullptr}, stops, 3, 16, 0, 0, 256);
  ASSERT_EQ(rows.size(), 1u);
  for (int c = 0; c < 3; c++) EXPECT_EQ(sample16(rows[0], 4 * 64 + c), 0x8000u);
  EXPECT_EQ(sample16(rows[0], 4 * 64 + 3), 0xffffu);
  for (int x = 128; x < 256; x++)
    for (int c = 0; c < 4; c++) ASSERT_EQ(sample16(rows[0], 4 * x + c), 0xffffu) << x;
}

TEST(RenderGradient, SpreadsMapPositions) {
  struct Case {
    VekGradientSpread spread;
    double position, mapped;
  } cases[] = {{VEK_GRADIENT_REPEAT, 1.25, 0.25},  {VEK_GRADIENT_REPEAT, -0.25, 0.75},
               {VEK_GRADIENT_REFLECT, 1.25, 0.75}, {VEK_GRADIENT_REFLECT, -0.25, 0.25},
               {VEK_GRADIENT_REFLECT, 2.5, 0.5},   {VEK_GRADIENT_PAD, 1.25, 1.0},
               {VEK_GRADIENT_PAD, -0.25, 0.0}};
  const Stops stops = {stop(0, kBlack), stop(1, kWhite)};
  for (const Case &c : cases) {
    // a = 0: every pixel sits at position c; depth 16 takes the general row.
    auto rows = linear_rows({0, 0, c.position, c.spread, 0, nullptr}, stops, 3, 16, 0, 0, 2);
    EXPECT_EQ(sample16(rows[0], 0), static_cast<uint32_t>(std::floor(c.mapped * 0xffff + 0.5)))
        << c.spread << " " << c.position;
  }
}

TEST(RenderGradient, NarrowIntervalTakesTheLaterStop) {
  const Stops stops = {stop(0, kBlack), stop(0.5, kRed), stop(0.5 + 1e-7, kBlue), stop(1, kWhite)};
  auto rows = linear_rows({0, 0, 0.5 + 5e-8, VEK_GRADIENT_PAD, 0, nullptr}, stops, 3, 16, 0, 0, 1);
  EXPECT_EQ(std::vector<uint32_t>({sample16(rows[0], 0), sample16(rows[0], 1), sample16(rows[0], 2)}),
            (std::vector<uint32_t>{0, 0, 0xffff}));
}

// The general linear row for channel counts other than three, at depth 8,
// against the stop colours.
TEST(RenderGradient, LinearGeneralRowMatchesStops) {
  const Stops stops = {stop(0, {0, 0xffff}), stop(0.3, {0x8000, 0x8000}), stop(1, {0x4000, 0xffff})};
  auto rows = linear_rows({0.01, 0.05, -0.2, VEK_GRADIENT_REFLECT, 0, nullptr}, stops, 1, 8, -50, 3, 300, 4);
  ASSERT_EQ(rows.size(), 4u);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 300; x++) {
      double t = spread(VEK_GRADIENT_REFLECT, 0.01 * (x - 50) + 0.05 * (y + 3) - 0.2);
      std::vector<double> want = colour_at(stops, 2, t);
      for (int c = 0; c < 2; c++) ASSERT_NEAR(rows[y][2 * x + c], want[c] / 257, 1.0) << x << " " << y;
    }
}

// ---- Radial ------------------------------------------------------------------------------

std::vector<std::vector<uint8_t>> radial_rows(const double affine[6], double fx, double fy, const Stops &stops,
                                              int depth, int x0, int y0, int width, int rows) {
  VekRadialGradient g;
  std::memcpy(g.affine, affine, sizeof g.affine);
  g.fx = fx;
  g.fy = fy;
  g.n_stops = static_cast<int>(stops.size());
  g.stops = const_cast<VekGradientStop *>(stops.data());
  return image_rows(3, depth, x0, y0, width, rows, [&](VekRender *r) { vek_render_gradient_radial(r, &g); });
}

TEST(RenderGradient, RadialWorkedCases) {
  const Stops stops = {stop(0, kRed), stop(0.5, kGreen), stop(1, kBlue)};
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  auto rows = radial_rows(identity, 0, 0, stops, 8, 0, 0, 3, 1);
  EXPECT_EQ(rows[0], (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
  // Pixel 2 at half the radius: the middle stop.
  const double quarter[6] = {0.25, 0, 0, 0.25, 0, 0};
  rows = radial_rows(quarter, 0, 0, stops, 8, 2, 0, 1, 1);
  EXPECT_EQ(rows[0], (std::vector<uint8_t>{0, 255, 0, 255}));
  // Focus (0.5, 0): (-1, 0) and (1, 0) lie on the circle, (0, 0) at a third.
  const Stops grey = {stop(0, kBlack), stop(1, kWhite)};
  const double shift[6] = {1, 0, 0, 1, -1, 0};
  rows = radial_rows(shift, 0.5, 0, grey, 16, 0, 0, 3, 1);
  EXPECT_EQ(sample16(rows[0], 0), 0xffffu);
  EXPECT_NEAR(sample16(rows[0], 4), 0xffff / 3.0, 0.5);
  EXPECT_EQ(sample16(rows[0], 8), 0xffffu);
}

// Every pixel against the position solved afresh: the point f + d / z lies
// on the unit circle, |f + d / z| = 1, so (|f|^2 - 1) z^2 + 2 (f . d) z +
// |d|^2 = 0, taking the positive root.
TEST(RenderGradient, RadialMatchesStopsEverywhere) {
  std::mt19937 rng(6500);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int iter = 0; iter < 20; iter++) {
    double scale = 0.01 + 0.05 * (u(rng) + 1), angle = 3 * u(rng);
    double m[6] = {scale * std::cos(angle),
                   scale * std::sin(angle),
                   -scale * std::sin(angle) * (1 + 0.3 * u(rng)),
                   scale * std::cos(angle),
                   u(rng),
                   u(rng)};
    double fx = 0.6 * u(rng), fy = 0.6 * u(rng);
    Stops stops = {stop(0.1, {0x1000, 0xf000, 0x8000, 0xf000}), stop(0.4, {0xe000, 0x2000, 0x0, 0xe000}),
                   stop(0.9, {0x3000, 0x3000, 0xc000, 0xffff})};
    const int width = 64, rows_n = 8, x0 = -20, y0 = -30;
    auto rows = radial_rows(m, fx, fy, stops, 8, x0, y0, width, rows_n);
    for (int y = 0; y < rows_n; y++)
      for (int x = 0; x < width; x++) {
        double px = m[0] * (x0 + x) + m[2] * (y0 + y) + m[4], py = m[1] * (x0 + x) + m[3] * (y0 + y) + m[5];
        double dx = px - fx, dy = py - fy;
        double qa = fx * fx + fy * fy - 1, qb = 2 * (fx * dx + fy * dy), qc = dx * dx + dy * dy;
        double z = (-qb - std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
        std::vector<double> want = colour_at(stops, 4, z);
        for (int c = 0; c < 4; c++)
          ASSERT_NEAR(rows[y][4 * x + c], want[c] / 257, 1.0)
              << "iteration " << iter << " (seed 6500), pixel " << x0 + x << ", " << y0 + y << " channel " << c;
      }
  }
}

// ---- The 8-bit RGB linear row ------------------------------------------------------------

TEST(RenderGradientRow8, RunFiller) {
  const uint8_t from[4] = {0, 0, 0, 255}, to[4] = {255, 255, 255, 255};
  uint8_t buf[16];
  vek_rgba_gradient_run(buf, from, to, 4);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 16),
            (std::vector<uint8_t>{0, 0, 0, 255, 64, 64, 64, 255, 128, 128, 128, 255, 191, 191, 191, 255}));
  vek_rgba_gradient_run(buf, to, from, 1);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(RenderGradientRow8, WorkingListsArePaddedAndUnfolded) {
  Stops stops = {stop(0.25, kRed), stop(0.75, kBlue)};
  VekLinearGradient g = {0, 0, 0, VEK_GRADIENT_REPEAT, 2, stops.data()};
  VekGradientStop work[8];
  ASSERT_EQ(build_work_list(g, work), 4);
  EXPECT_EQ(std::vector<double>({work[0].offset, work[1].offset, work[2].offset, work[3].offset}),
            (std::vector<double>{0, 0.25, 0.75, 1}));
  EXPECT_EQ(work[0].color[0], 0xffff);
  EXPECT_EQ(work[3].color[2], 0xffff);

  Stops bw = {stop(0, kBlack), stop(1, kWhite)};
  VekLinearGradient r = {0, 0, 0, VEK_GRADIENT_REFLECT, 2, bw.data()};
  ASSERT_EQ(build_work_list(r, work), 4);
  EXPECT_EQ(std::vector<double>({work[0].offset, work[1].offset, work[2].offset, work[3].offset}),
            (std::vector<double>{0, 0.5, 0.5, 1}));
  EXPECT_EQ(std::vector<int>({work[0].color[0], work[1].color[0], work[2].color[0], work[3].color[0]}),
            (std::vector<int>{0, 0xffff, 0xffff, 0}));

  // Offsets within 1e-6 of the ends are padded too.
  Stops near = {stop(5e-7, kRed), stop(1 - 5e-7, kBlue)};
  VekLinearGradient n = {0, 0, 0, VEK_GRADIENT_PAD, 2, near.data()};
  ASSERT_EQ(build_work_list(n, work), 4);
  EXPECT_EQ(work[0].offset, 0.0);
  EXPECT_EQ(work[3].offset, 1.0);
}

TEST(RenderGradientRow8, ConstantRowsAndPlainIntervals) {
  // a = 0: each row one colour, that of position b * y + c.
  const Stops stops = {stop(0, kBlack), stop(1, kWhite)};
  auto rows = linear_rows({0, 0.125, 0.1, VEK_GRADIENT_PAD, 0, nullptr}, stops, 3, 8, 0, 0, 5, 4);
  for (int y = 0; y < 4; y++) {
    double want = (0.125 * y + 0.1) * 255;
    for (int i = 0; i < 20; i++) ASSERT_NEAR(rows[y][i], i % 4 == 3 ? 255 : want, 0.51) << y << " " << i;
  }
  // Stops at 0.25 (red) and 0.75 (blue), repeated, a = 1/64: positions in
  // 0 to 0.25 and 0.75 to 1 are plain red and plain blue.  The pixel exactly
  // on the seam (x = 64) ends the run that climbed to it and takes the end
  // of its interval, blue.
  const Stops rb = {stop(0.25, kRed), stop(0.75, kBlue)};
  rows = linear_rows({1.0 / 64, 0, 0, VEK_GRADIENT_REPEAT, 0, nullptr}, rb, 3, 8, 0, 0, 128);
  for (int x = 0; x < 128; x++) {
    const int m = x % 64;
    const uint8_t *p = &rows[0][4 * x];
    if (x == 0 || (m >= 1 && m <= 16)) {
      EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{255, 0, 0, 255})) << x;
    }
    if (m >= 49 || (m == 0 && x > 0)) {
      EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0, 0, 255, 255})) << x;
    }
  }
}

// Whether pixel x of a row matches the stops: the runs interpolate from the
// exact colour of their first pixel towards that of their last, reaching
// (length - 1) / length of the way, and a pixel exactly on a repeat seam
// takes the colour on the far side of it; so a pixel lies within one level
// of the colours the stops define at its own or a neighbour's position.
bool near_stops(const Stops &stops, VekGradientSpread sp, double pos, double step, int ch, double got) {
  double lo = 1e9, hi = -1e9;
  for (int d = -1; d <= 1; d++)
    for (double seam : {-1e-9, 0.0, 1e-9}) { // both sides of a seam the row sits on
      double v = colour_at(stops, 4, spread(sp, pos + d * step + seam))[ch] / 257;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  return got >= lo - 1.0 && got <= hi + 1.0;
}

// Random gradients against the stop colours at every pixel, for every
// spread and both directions.
TEST(RenderGradientRow8, MatchesStopsEverywhere) {
  std::mt19937 rng(6700);
  std::uniform_real_distribution<double> u(0, 1);
  const VekGradientSpread spreads[] = {VEK_GRADIENT_PAD, VEK_GRADIENT_REFLECT, VEK_GRADIENT_REPEAT};
  for (int iter = 0; iter < 90; iter++) {
    Stops stops;
    int n = 1 + static_cast<int>(rng() % 4);
    double o = iter % 5 == 0 ? 0 : u(rng) * 0.2;
    for (int i = 0; i < n && o <= 1; i++, o += 0.15 + 0.3 * u(rng)) {
      uint16_t a = static_cast<uint16_t>(0x4000 + rng() % 0xc000);
      auto premul = [&](uint32_t v) { return static_cast<uint16_t>(v * a / 0xffff); };
      stops.push_back(stop(o, {premul(rng() % 0x10000), premul(rng() % 0x10000), premul(rng() % 0x10000), a}));
    }
    if (iter % 7 == 0) stops.back().offset = 1;
    VekGradientSpread sp = spreads[iter % 3];
    double scale = iter % 2 ? 1.0 / 2000 : 1.0 / 100;
    double a = (u(rng) * 2 - 1) * scale, b = (u(rng) * 2 - 1) / 50, c = (u(rng) * 2 - 1) * 3;
    if (iter % 11 == 0) a = 1.0 / 256; // positions land on integers
    const int width = 1500, x0 = -700, y0 = 10, n_rows = 3;
    auto rows = linear_rows({a, b, c, sp, 0, nullptr}, stops, 3, 8, x0, y0, width, n_rows);
    ASSERT_EQ(rows.size(), static_cast<size_t>(n_rows));
    for (int y = 0; y < n_rows; y++)
      for (int x = 0; x < width; x++) {
        double pos = a * (x0 + x) + b * (y0 + y) + c;
        for (int ch = 0; ch < 4; ch++)
          if (!near_stops(stops, sp, pos, a, ch, rows[y][4 * x + ch])) {
            std::ostringstream replay;
            replay << "iteration " << iter << " (seed 6700): a " << a << " b " << b << " c " << c << " spread " << sp
                   << ", pixel " << x0 + x << ", " << y0 + y << " channel " << ch << ": got "
                   << int(rows[y][4 * x + ch]) << ", want " << colour_at(stops, 4, spread(sp, pos))[ch] / 257;
            FAIL() << replay.str();
          }
      }
  }
}

// Stop lists whose end offsets lie within 1e-6 of 0 or 1 end their rows
// (they used to send the interval search round for ever) with the colours
// the stops define.
TEST(RenderGradientRow8, EndOffsetsNearZeroAndOneTerminate) {
  const Stops lists[] = {{stop(5e-7, kRed), stop(1, kBlue)},
                         {stop(0, kRed), stop(1 - 5e-7, kBlue)},
                         {stop(1e-6, kRed), stop(0.5, kGreen), stop(1 - 1e-6, kBlue)}};
  const VekGradientSpread spreads[] = {VEK_GRADIENT_PAD, VEK_GRADIENT_REFLECT, VEK_GRADIENT_REPEAT};
  for (const Stops &stops : lists)
    for (VekGradientSpread sp : spreads)
      for (double a : {1.0 / 300, -1.0 / 300}) {
        auto rows = linear_rows({a, 0, 0.3, sp, 0, nullptr}, stops, 3, 8, -600, 0, 1200);
        ASSERT_EQ(rows.size(), 1u);
        for (int x = 0; x < 1200; x++)
          for (int ch = 0; ch < 4; ch++)
            ASSERT_TRUE(near_stops(stops, sp, a * (x - 600) + 0.3, a, ch, rows[0][4 * x + ch]))
                << "a " << a << " spread " << sp << " x " << x << " channel " << ch << " list " << (&stops - lists);
      }
}

// A non-finite position paints something and ends the row.
TEST(RenderGradientRow8, NonFinitePositionsEndTheRow) {
  const Stops stops = {stop(0, kRed), stop(0.5, kGreen), stop(1, kBlue)};
  for (double c : {double(NAN), double(INFINITY), -double(INFINITY), 1e300})
    for (VekGradientSpread sp : {VEK_GRADIENT_PAD, VEK_GRADIENT_REPEAT})
      EXPECT_EQ(linear_rows({1e300, 0, c, sp, 0, nullptr}, stops, 3, 8, 0, 0, 50).size(), 1u);
}

// A hard stop (two stops at one offset): the run that climbs to it ends on
// the colour it reached, not on the one beyond it.  Stops red 0, green 0.5,
// blue 0.5, white 1, padded, a = 1/8: the first run ramps red to green over
// the positions 0 to 0.5, the second from a quarter of the way from blue to
// white towards white.
TEST(RenderGradientRow8, HardStopEndsItsRunOnItsOwnSide) {
  const Stops hard = {stop(0, kRed), stop(0.5, kGreen), stop(0.5, kBlue), stop(1, kWhite)};
  auto rows = linear_rows({1.0 / 8, 0, 0, VEK_GRADIENT_PAD, 0, nullptr}, hard, 3, 8, 0, 0, 9);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<uint8_t>{255, 0,   0,   255, 204, 51,  0,   255, 153, 102, 0,   255,
                                           102, 153, 0,   255, 51,  204, 0,   255, 64,  64,  255, 255,
                                           112, 112, 255, 255, 160, 160, 255, 255, 207, 207, 255, 255}));
}

// Steep rows land within rounding of integer positions, just past a wrap or
// just short of one; such a pixel takes a colour from its own side of the
// seam or the other, never one extrapolated beyond an interval.  Hard stops
// keep the colour on the side the run came from.
TEST(RenderGradientRow8, SeamsAndHardStopsMatchStops) {
  const Stops lists[] = {{stop(0, kBlack), stop(0.5, kWhite), stop(1, kBlack)},
                         {stop(0, kRed), stop(0.3, kWhite), stop(0.6, kBlue), stop(1, kGreen)},
                         {stop(0, kRed), stop(0.5, kGreen), stop(0.5, kBlue), stop(1, kWhite)}};
  const VekGradientSpread spreads[] = {VEK_GRADIENT_PAD, VEK_GRADIENT_REFLECT, VEK_GRADIENT_REPEAT};
  for (const Stops &stops : lists)
    for (VekGradientSpread sp : spreads)
      for (double a : {0.9, 0.7, 0.4, 0.14, 1.0 / 8, 1.0 / 45})
        for (double sign : {1.0, -1.0})
          for (int ci = -10; ci < 10; ci++) {
            const double c = ci / 10.0;
            auto rows = linear_rows({sign * a, 0, c, sp, 0, nullptr}, stops, 3, 8, -50, 0, 100);
            ASSERT_EQ(rows.size(), 1u);
            for (int x = 0; x < 100; x++)
              for (int ch = 0; ch < 4; ch++)
                ASSERT_TRUE(near_stops(stops, sp, sign * a * (x - 50) + c, sign * a, ch, rows[0][4 * x + ch]))
                    << "list " << (&stops - lists) << " spread " << sp << " a " << sign * a << " c " << c << " x "
                    << x - 50 << " channel " << ch << ": got " << int(rows[0][4 * x + ch]);
          }
}

} // namespace
