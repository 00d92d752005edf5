// vekdraw's drawing, checked on small SVG files of tests/vekdraw/svg/ that
// each pin one feature, against values computed here from the geometry (a
// rectangle's exact overlap with each pixel, a gradient's colour at a pixel
// centre, a clip's bounds, a dash pattern's lengths); and the command line,
// run as a program on a table of good and malformed inputs, for its exit
// status (0 drawn, 1 a file problem, 2 bad arguments or not SVG) and for
// ending by itself, never by a signal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "document.h"
#include "paint.h"
#include "png_io.h"
#include "raster.h"
#include "render.h"

namespace {

using namespace vekdraw;

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A rendered file: straight RGBA.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t *at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  int alpha(int x, int y) const { return at(x, y)[3]; }
};

Picture render_svg(const std::string &name, SizeRequest request = {}) {
  const std::string text = read_text(std::string(VEKDRAW_TEST_DIR) + "/svg/" + name);
  EXPECT_FALSE(text.empty()) << name;
  Document doc;
  Diagnostics diag;
  EXPECT_TRUE(parse_svg(text.data(), text.size(), ParseOptions(), &doc, &diag)) << name << ": " << diag.error;
  OutputSize size;
  std::string error;
  EXPECT_TRUE(output_size(doc, request, &size, &error)) << error;
  Picture p;
  if (size.width == 0) return p;
  Canvas canvas(size.width, size.height);
  std::vector<std::string> warnings;
  render_document(doc, size.view, &canvas, &warnings);
  EXPECT_TRUE(warnings.empty()) << name << ": " << warnings.front();
  p.width = size.width;
  p.height = size.height;
  p.rgba = canvas.straight_rgba(nullptr);
  return p;
}

// Length of [a0, a1] within [b0, b1].
double overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

TEST(SvgRender, RectangleCoversEachPixelByItsExactArea) {
  Picture p = render_svg("rect_area.svg");
  ASSERT_EQ(p.width, 20);
  ASSERT_EQ(p.height, 16);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const double area = overlap(x, x + 1, 2.25, 12.75) * overlap(y, y + 1, 3.5, 10.25);
      EXPECT_NEAR(p.alpha(x, y), 255 * area, 1.0) << x << ", " << y;
      if (p.alpha(x, y) > 0) {
        EXPECT_EQ(p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2], 0) << x << ", " << y;
      }
    }
}

TEST(SvgRender, FillRulesDecideTheInnerSquare) {
  Picture p = render_svg("fill_rule.svg");
  EXPECT_EQ(p.alpha(10, 10), 0);   // even-odd: the inner square is a hole
  EXPECT_EQ(p.alpha(2, 10), 255);  // even-odd: the ring
  EXPECT_EQ(p.alpha(30, 10), 255); // non-zero: winding 2 inside
  EXPECT_EQ(p.at(30, 10)[2], 255);
}

TEST(SvgRender, LinearGradientColourAtPixelCentres) {
  Picture p = render_svg("linear_gradient.svg");
  // libvek's 8-bit gradient row interpolates each run from its first pixel's
  // colour towards its last one's, reaching it one pixel late: up to one
  // pixel's colour change (2.55 levels here) besides the rounding.
  const double tolerance = 2 + 255.0 / 100;
  for (int x = 0; x < 100; x++) {
    const double t = (x + 0.5) / 100;
    EXPECT_NEAR(p.at(x, 5)[0], 255 * (1 - t), tolerance) << x;
    EXPECT_NEAR(p.at(x, 5)[2], 255 * t, tolerance) << x;
    EXPECT_EQ(p.alpha(x, 5), 255);
  }
}

TEST(SvgRender, RadialGradientRepeatsBeyondItsRadius) {
  Picture p = render_svg("radial_gradient.svg");
  int checked = 0;
  for (int y = 0; y < 100; y += 3)
    for (int x = 0; x < 100; x += 3) {
      const double d = std::hypot(x + 0.5 - 50, y + 0.5 - 50) / 20;
      const double frac = d - std::floor(d);
      if (frac < 0.05 || frac > 0.95) continue; // the jump of the repeat
      EXPECT_NEAR(p.at(x, y)[0], 255 * (1 - frac), 3.0) << x << ", " << y;
      checked++;
    }
  EXPECT_GT(checked, 900);
}

TEST(SvgRender, GradientTransformAndReflect) {
  Picture p = render_svg("gradient_transform.svg");
  for (int y = 0; y < 100; y++) {
    double u = std::fmod((y + 0.5) / 25, 2);
    if (u > 1) u = 2 - u;
    EXPECT_NEAR(p.at(5, y)[0], 255 * u, 2.0) << y;
  }
}

TEST(SvgRender, ClipPathsBoundTheirShapes) {
  Picture p = render_svg("clip_path.svg");
  // userSpaceOnUse rectangle (10, 5)-(25, 25): exact pixel edges.
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) {
      const bool inside = x >= 10 && x < 25 && y >= 5 && y < 25;
      EXPECT_EQ(p.alpha(x, y), inside ? 255 : 0) << x << ", " << y;
    }
  // objectBoundingBox circle: centre (60, 20), radius 20, sharp away from
  // the edge.  Its area: the chords of the flattened arcs stay within a
  // quarter pixel of it and cut off at most 2/3 * perimeter * 0.25 (the
  // parabolic segments), 21 px^2 here.
  double sum = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 40; x < 80; x++) {
      sum += p.alpha(x, y);
      const double d = std::hypot(x + 0.5 - 60, y + 0.5 - 20);
      if (d < 19) {
        EXPECT_EQ(p.alpha(x, y), 255) << x << ", " << y;
      } else if (d > 21) {
        EXPECT_EQ(p.alpha(x, y), 0) << x << ", " << y;
      }
    }
  EXPECT_NEAR(sum / 255, M_PI * 400 - 2.0 / 3 * 2 * M_PI * 20 * 0.25 / 2, 2.0 / 3 * 2 * M_PI * 20 * 0.25 / 2);
}

TEST(SvgRender, GroupOpacityCompositesOnce) {
  Picture p = render_svg("group_opacity.svg");
  EXPECT_NEAR(p.alpha(5, 10), 128, 1);
  EXPECT_EQ(p.at(5, 10)[0], 255);
  // The overlap: blue over red inside the layer, then half transparent;
  // opacity on each square would give 191 here.
  EXPECT_NEAR(p.alpha(15, 10), 128, 1);
  EXPECT_EQ(p.at(15, 10)[2], 255);
  EXPECT_EQ(p.at(15, 10)[0], 0);
  EXPECT_NEAR(p.alpha(25, 10), 128, 1);
}

// The first and last rows (or columns) of a run of full alpha along a line.
std::pair<int, int> covered_run(const Picture &p, bool vertical, int at) {
  int first = -1, last = -1;
  const int n = vertical ? p.height : p.width;
  for (int i = 0; i < n; i++) {
    const int a = vertical ? p.alpha(at, i) : p.alpha(i, at);
    if (a == 255) {
      if (first < 0) first = i;
      last = i;
    } else {
      EXPECT_EQ(a, 0) << (vertical ? "row " : "column ") << i;
    }
  }
  return {first, last};
}

TEST(SvgRender, StrokeWidthFollowsANonUniformScale) {
  Picture p = render_svg("stroke_width.svg");
  EXPECT_EQ(covered_run(p, true, 15), std::make_pair(24, 35));  // y 30 +- 6
  EXPECT_EQ(covered_run(p, false, 45), std::make_pair(43, 46)); // x 45 +- 2
}

TEST(SvgRender, DashLengthsAndOffsetInUserSpace) {
  Picture p = render_svg("dashes.svg");
  for (int x = 0; x < 200; x++) {
    // User distance along the path, 3 into the pattern of period 15.
    const double phase = std::fmod((x + 0.5) / 2 + 3, 15);
    EXPECT_EQ(p.alpha(x, 5), phase < 10 ? 255 : 0) << x;
  }
}

TEST(SvgRender, CapsAndJoins) {
  Picture p = render_svg("caps_joins.svg");
  EXPECT_EQ(covered_run(p, false, 10), std::make_pair(20, 39)); // butt: the line's length
  EXPECT_EQ(covered_run(p, false, 25), std::make_pair(15, 44)); // square: half a width more each side
  EXPECT_EQ(p.alpha(15, 25), 255);                              // square: the corner of the cap
  EXPECT_EQ(p.alpha(15, 45), 0);                                // round: the same corner is outside
  EXPECT_EQ(p.alpha(16, 50), 255);                              // and the arc's middle inside
  EXPECT_EQ(p.alpha(55, 65), 255);                              // miter: the corner point (55, 65)
  EXPECT_EQ(p.alpha(5, 65), 0);                                 // bevel: cut off along x + y = 75
  EXPECT_EQ(p.alpha(8, 68), 255);
}

TEST(SvgRender, ViewBoxMeetCentres) {
  Picture p = render_svg("view_box.svg");
  EXPECT_EQ(covered_run(p, false, 10), std::make_pair(10, 29));
  Picture wide = render_svg("view_box.svg", {80, 0, 1});
  EXPECT_EQ(wide.width, 80);
  EXPECT_EQ(wide.height, 40);
  EXPECT_EQ(covered_run(wide, false, 20), std::make_pair(20, 59));
  Picture zoomed = render_svg("view_box.svg", {0, 0, 0.5});
  EXPECT_EQ(zoomed.width, 20);
  EXPECT_EQ(zoomed.height, 10);
}

TEST(SvgRender, ImageQuadrants) {
  Picture p = render_svg("image.svg");
  struct {
    int x, y;
    uint8_t r, g, b, a;
  } const cases[] = {{5, 5, 255, 0, 0, 255},       {14, 14, 255, 0, 0, 255},    {15, 5, 0, 255, 0, 255},
                     {24, 14, 0, 255, 0, 255},     {5, 15, 0, 0, 255, 255},     {14, 24, 0, 0, 255, 255},
                     {15, 15, 255, 255, 255, 128}, {24, 24, 255, 255, 255, 128}};
  for (const auto &c : cases) {
    const uint8_t *px = p.at(c.x, c.y);
    EXPECT_EQ(px[0], c.r) << c.x << ", " << c.y;
    EXPECT_EQ(px[1], c.g) << c.x << ", " << c.y;
    EXPECT_EQ(px[2], c.b) << c.x << ", " << c.y;
    EXPECT_EQ(px[3], c.a) << c.x << ", " << c.y;
  }
  for (int i = 0; i < 30; i++) {
    EXPECT_EQ(p.alpha(i, 4), 0);
    EXPECT_EQ(p.alpha(4, i), 0);
    EXPECT_EQ(p.alpha(i, 25), 0);
    EXPECT_EQ(p.alpha(25, i), 0);
  }
}

Picture render_text(const std::string &text) {
  Document doc;
  Diagnostics diag;
  EXPECT_TRUE(parse_svg(text.data(), text.size(), ParseOptions(), &doc, &diag)) << diag.error;
  OutputSize size;
  std::string error;
  EXPECT_TRUE(output_size(doc, SizeRequest(), &size, &error)) << error;
  Canvas canvas(size.width, size.height);
  std::vector<std::string> warnings;
  render_document(doc, size.view, &canvas, &warnings);
  Picture p;
  p.width = size.width;
  p.height = size.height;
  p.rgba = canvas.straight_rgba(nullptr);
  return p;
}

// A seeded random polygon, the vertices in [lo, hi) on both axes.
std::string random_points(int n, double lo, double hi, unsigned seed) {
  std::string s;
  for (int i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    const double x = lo + (hi - lo) * ((seed >> 8) & 0xffff) / 65536.0;
    seed = seed * 1103515245u + 12345u;
    const double y = lo + (hi - lo) * ((seed >> 8) & 0xffff) / 65536.0;
    s += (i ? " " : "") + std::to_string(x) + "," + std::to_string(y);
  }
  return s;
}

// Large shapes are painted in bands, one thread each: the picture must be
// the single pass's, byte for byte.
TEST(SvgRender, BandedPaintingMatchesOnePass) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256'><polygon "
                          "fill='#3060c0' fill-rule='evenodd' stroke='black' fill-opacity='0.8' points='" +
                          random_points(10000, 0, 256, 1) + "'/></svg>";
  set_band_limit(1);
  Picture one = render_text(svg);
  set_band_limit(16);
  Picture banded = render_text(svg);
  EXPECT_EQ(one.rgba, banded.rgba);
}

// Polylines reaching left of the canvas are cut at its edge before they are
// filled: the same drawing shifted right by whole pixels on a wider canvas
// must give the same pixels.
TEST(SvgRender, ShapesLeftOfTheCanvasAreCutExactly) {
  const std::string shape = "<g fill='#c03060' fill-rule='evenodd' stroke='black' stroke-width='3'><polygon "
                            "points='" +
                            random_points(40, -30, 60, 7) + "'/><circle cx='3' cy='40' r='20'/></g>";
  Picture cut = render_text("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>" + shape + "</svg>");
  Picture whole = render_text("<svg xmlns='http://www.w3.org/2000/svg' width='128' height='64'><g "
                              "transform='translate(64 0)'>" +
                              shape + "</g></svg>");
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      for (int c = 0; c < 4; c++)
        ASSERT_NEAR(cut.at(x, y)[c], whole.at(x + 64, y)[c], 1) << x << ", " << y << " sample " << c;
}

// Nested translucent groups multiply their opacities, whether each gets a
// layer or (deeper than the layers allowed) passes its opacity down (exact
// only where the children do not overlap).  Each
// layer rounds to 8 bits: an error e becomes 0.9 e + 0.5 one level up, so it
// stays below 0.5 / (1 - 0.9) = 5 levels.
TEST(SvgRender, NestedGroupOpacitiesMultiply) {
  for (int depth : {3, 24}) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>";
    for (int i = 0; i < depth; i++) svg += "<g opacity='0.9'>";
    svg += "<rect width='4' height='4'/><rect width='2' height='4' fill='white'/>";
    for (int i = 0; i < depth; i++) svg += "</g>";
    Picture p = render_text(svg + "</svg>");
    EXPECT_NEAR(p.alpha(3, 0), 255 * std::pow(0.9, depth), 5) << depth;
    if (depth <= 16) { // every group a layer: the overlap is exact too
      EXPECT_NEAR(p.alpha(0, 0), 255 * std::pow(0.9, depth), 5) << depth;
      EXPECT_EQ(p.at(0, 0)[0], 255) << depth; // white over black inside the innermost group
    }
  }
}

// A stop list longer than libvek's radial search should walk per pixel is
// resampled; the samples stay on the ramp the stops describe.
TEST(Paint, LongStopListsAreResampled) {
  std::vector<GradientStop> ramp;
  for (int i = 0; i < 3000; i++) ramp.push_back({i / 2999.0, Color{static_cast<uint8_t>(i * 255 / 2999), 0, 0}, 1.0});
  const std::vector<VekGradientStop> list = premultiplied_stops(ramp);
  ASSERT_LE(list.size(), static_cast<size_t>(kMaxGradientStops));
  EXPECT_EQ(list.front().offset, 0.0);
  EXPECT_EQ(list.back().offset, 1.0);
  for (const VekGradientStop &s : list) {
    EXPECT_NEAR(s.color[0], s.offset * 65535, 257) << s.offset;
    EXPECT_EQ(s.color[3], 65535);
  }
}

// ---- The command line -----------------------------------------------------------

class VekdrawCli : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/vekdraw_cli_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string write(const std::string &name, const std::string &content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Runs vekdraw with the arguments (a shell command tail); returns the
  // exit status, failing the test when it ended by a signal.
  int run(const std::string &arguments) {
    const std::string command = std::string(VEKDRAW_EXE) + " " + arguments + " 2>'" + dir_ + "/stderr'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << "killed by a signal: " << arguments;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string stderr_text() { return read_text(dir_ + "/stderr"); }
  bool exists(const std::string &name) {
    struct stat st;
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
  }

  std::string dir_;
};

const char kSmall[] = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='4' height='4'/></svg>";

// A radial gradient of n stops, repeated with a radius of half a pixel.
std::string many_stops(int n) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256'><radialGradient id='g' "
                  "gradientUnits='userSpaceOnUse' cx='128' cy='128' r='0.5' spreadMethod='repeat'>";
  for (int i = 0; i < n; i++)
    s += "<stop offset='" + std::to_string(static_cast<double>(i) / n) + "' stop-color='#" + (i % 2 ? "f00" : "00f") +
         "' stop-opacity='" + (i % 3 ? "1" : "0.5") + "'/>";
  return s + "</radialGradient><rect width='256' height='256' fill='url(#g)'/></svg>";
}

std::string nested_groups(int depth) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>";
  for (int i = 0; i < depth; i++) s += "<g>";
  for (int i = 0; i < depth; i++) s += "</g>";
  return s + "</svg>";
}

TEST_F(VekdrawCli, InputsExitCleanlyWithTheirStatus) {
  struct Case {
    const char *what;
    std::string svg;
    int status;
  } const cases[] = {
      {"plain", kSmall, 0},
      {"truncated XML", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width=", 2},
      {"not XML", "hello, world", 2},
      {"empty file", "", 2},
      {"no svg root", "<html xmlns='http://www.w3.org/1999/xhtml'/>", 2},
      {"unknown elements",
       "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><blink/><foo:bar "
       "xmlns:foo='x'/><rect width='4' height='4'/></svg>",
       0},
      {"bad numbers",
       "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect x='--1' width='1e99999' "
       "height='.5.5e'/><path d='M1e999 0L 1-2-3Z M NaN 0'/></svg>",
       0},
      {"NaN in transforms",
       "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><g "
       "transform='translate(NaN) scale(inf)'><rect width='4' height='4'/></g><rect "
       "transform='matrix(1e308 0 0 1e308 1e308 1e308)' width='4' height='4'/></svg>",
       0},
      {"deep nesting", nested_groups(100000), 2},
      {"huge size", "<svg xmlns='http://www.w3.org/2000/svg' width='1e9' height='1e9'/>", 2},
      {"zero size", "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'/>", 2},
      {"entity expansion",
       "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b "
       "'&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d "
       "'&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f "
       "'&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]><svg xmlns='http://www.w3.org/2000/svg' "
       "width='8' height='8'><desc>&f;&f;&f;&f;&f;&f;&f;&f;</desc></svg>",
       2},
      {"external entity",
       "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM '/etc/passwd'>]><svg "
       "xmlns='http://www.w3.org/2000/svg' width='8' height='8'><desc>&x;</desc></svg>",
       -1},
      {"image outside the folder",
       "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><image "
       "href='../../etc/x.png' width='8' height='8'/><image href='/etc/x.png' "
       "width='8' height='8'/><image href='http://example.invalid/x.png' "
       "width='8' height='8'/></svg>",
       0},
      {"huge stroke width",
       "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><path d='M0 0L1 1 2 0 "
       "3 1' fill='none' stroke='red' stroke-width='1e12' stroke-linejoin='round' "
       "stroke-linecap='round'/><path d='M0 0L8 8' stroke='red' stroke-width='1e300' "
       "stroke-dasharray='1e-300 1e-300'/></svg>",
       0},
      {"many gradient stops", many_stops(5000), 0},
      {"recursive use",
       "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
       "width='8' height='8'><g id='a'><use xlink:href='#a'/></g></svg>",
       0},
  };
  for (const Case &c : cases) {
    const std::string in = write("in.svg", c.svg);
    const int status = run("'" + in + "' -o '" + dir_ + "/out.png' --quiet");
    if (c.status >= 0) {
      EXPECT_EQ(status, c.status) << c.what << ": " << stderr_text();
    } else {
      EXPECT_TRUE(status == 0 || status == 2) << c.what << ": " << status;
    }
    if (status == 0) {
      EXPECT_TRUE(exists("out.png")) << c.what;
    }
    std::remove((dir_ + "/out.png").c_str());
  }
}

TEST_F(VekdrawCli, ArgumentsAndFiles) {
  const std::string in = "'" + write("a.svg", kSmall) + "'";
  const std::string out = "'" + dir_ + "/a.png'";
  struct Case {
    std::string arguments;
    int status;
  } const cases[] = {
      {in + " -o " + out, 0},
      {in + " -o " + out + " --width 16 --background '#f00'", 0},
      {in + " --output=" + out + " --zoom=2.5 --quiet", 0},
      {"--help", 0},
      {"", 2},
      {in, 2},
      {in + " -o", 2},
      {in + " -o " + out + " --width -5", 2},
      {in + " -o " + out + " --zoom abc", 2},
      {in + " -o " + out + " --height 0", 2},
      {in + " -o " + out + " --background notacolour", 2},
      {in + " -o " + out + " --frobnicate", 2},
      {in + " " + in + " -o " + out, 2},
      {"'" + dir_ + "/missing.svg' -o " + out, 1},
      {"'" + dir_ + "' -o " + out, 1},
      {in + " -o '" + dir_ + "/no/such/folder/a.png'", 1},
      {in + " " + in + " -o '" + dir_ + "/no/such/folder/'", 1},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.arguments), c.status) << c.arguments << ": " << stderr_text();
}

TEST_F(VekdrawCli, StandardInputAndFolders) {
  write("a.svg", kSmall);
  write("b.svg", kSmall);
  ASSERT_EQ(run("- -o '" + dir_ + "/stdin_out.png' < '" + dir_ + "/a.svg'"), 0) << stderr_text();
  EXPECT_TRUE(exists("stdin_out.png"));
  // The folder is made when missing.
  ASSERT_EQ(run("'" + dir_ + "/a.svg' '" + dir_ + "/b.svg' -o '" + dir_ + "/out/'"), 0) << stderr_text();
  EXPECT_TRUE(exists("out/a.png"));
  EXPECT_TRUE(exists("out/b.png"));
}

TEST_F(VekdrawCli, BackgroundAndSizeReachThePng) {
  const std::string in = write("a.svg", kSmall);
  ASSERT_EQ(run("'" + in + "' -o '" + dir_ + "/a.png' --width 16 --background '#00f'"), 0) << stderr_text();
  RgbaImage image;
  std::string error;
  ASSERT_TRUE(png_read_file(dir_ + "/a.png", &image, &error)) << error;
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 16);
  const uint8_t *corner = &image.pixels[(15 * 16 + 15) * 4];
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[2], 255);
  EXPECT_EQ(corner[3], 255);
  EXPECT_EQ(image.pixels[0], 0); // the black square, on the opaque background
  EXPECT_EQ(image.pixels[2], 0);
  EXPECT_EQ(image.pixels[3], 255);
}

TEST_F(VekdrawCli, WarningsOncePerNameAndQuiet) {
  const std::string in =
      write("w.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><blink/><blink/></svg>");
  ASSERT_EQ(run("'" + in + "' -o '" + dir_ + "/w.png'"), 0);
  const std::string text = stderr_text();
  const size_t first = text.find("blink");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("blink", first + 5), std::string::npos) << text;
  ASSERT_EQ(run("'" + in + "' -o '" + dir_ + "/w.png' --quiet"), 0);
  EXPECT_EQ(stderr_text(), "");
}

// A picture file is read from the SVG's folder or below, never from beside
// or above it.
TEST_F(VekdrawCli, ImageFilesOnlyFromTheSvgFolder) {
  const uint8_t red[4] = {255, 0, 0, 255};
  std::string error;
  ASSERT_EQ(mkdir((dir_ + "/art").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/art/pics").c_str(), 0755), 0);
  ASSERT_TRUE(png_write_file(dir_ + "/art/pics/red.png", red, 1, 1, &error)) << error;
  ASSERT_TRUE(png_write_file(dir_ + "/outside.png", red, 1, 1, &error)) << error;
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'>"
                          "<image href='pics/red.png' width='2' height='2'/>"
                          "<image href='../outside.png' x='2' width='1' height='2'/>"
                          "<image href='" +
                          dir_ + "/outside.png' x='3' width='1' height='2'/></svg>";
  const std::string in = write("art/a.svg", svg);
  ASSERT_EQ(run("'" + in + "' -o '" + dir_ + "/a.png' --quiet"), 0) << stderr_text();
  RgbaImage image;
  ASSERT_TRUE(png_read_file(dir_ + "/a.png", &image, &error)) << error;
  ASSERT_EQ(image.width, 4);
  EXPECT_EQ(image.pixels[0], 255); // pics/red.png, below the folder
  EXPECT_EQ(image.pixels[3], 255);
  EXPECT_EQ(image.pixels[2 * 4 + 3], 0); // ../outside.png
  EXPECT_EQ(image.pixels[3 * 4 + 3], 0); // an absolute path
}

TEST(PngIo, DecodingRefusesWhatIsNotAPng) {
  RgbaImage image;
  std::string error;
  const uint8_t junk[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x06\0\0\0";
  EXPECT_FALSE(png_decode(junk, sizeof junk - 1, &image, &error)); // huge and truncated
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(png_decode(reinterpret_cast<const uint8_t *>("GIF89a"), 6, &image, &error));
  EXPECT_EQ(image.width, 0);
}

TEST(PngIo, WriteThenReadIsExact) {
  std::vector<uint8_t> rgba(5 * 3 * 4);
  for (size_t i = 0; i < rgba.size(); i++) rgba[i] = static_cast<uint8_t>(i * 37);
  const std::string path = "/tmp/vekdraw_png_io_" + std::to_string(getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(png_write_file(path, rgba.data(), 5, 3, &error)) << error;
  RgbaImage image;
  ASSERT_TRUE(png_read_file(path, &image, &error)) << error;
  std::remove(path.c_str());
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.pixels, rgba);
}

} // namespace
