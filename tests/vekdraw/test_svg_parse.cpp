// Tests of vekdraw's parse side: path data, numbers, colours, transforms, units, CSS, use and symbol,
// gradients, clip paths, image hrefs, limits and malformed input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "color.h"
#include "convert.h"
#include "document.h"
#include "image.h"
#include "path_data.h"
#include "transform.h"
#include "units.h"

using namespace vekdraw;

namespace {

// A path written back as "M x y L x y C x y x y x y Z" with %g numbers, to compare with expectations.
std::string path_text(const PathData &p) {
  std::string s;
  size_t pi = 0;
  char buf[64];
  for (Verb v : p.verbs) {
    if (!s.empty()) s += ' ';
    s += "MLCZ"[int(v)];
    for (int k = 0; k < point_count(v); ++k, ++pi) {
      std::snprintf(buf, sizeof buf, " %g %g", p.points[pi].x, p.points[pi].y);
      s += buf;
    }
  }
  return s;
}

std::string parse_path_text(const std::string &d, bool *ok = nullptr) {
  PathData p;
  bool r = parse_path_data(d, &p);
  if (ok) *ok = r;
  return path_text(p);
}

struct Parsed {
  bool ok;
  Document doc;
  Diagnostics diag;
};

Parsed parse(const std::string &svg, const ParseOptions &options = ParseOptions()) {
  Parsed p;
  p.ok = parse_svg(svg.data(), svg.size(), options, &p.doc, &p.diag);
  return p;
}

std::string svg(const std::string &body, const std::string &root_attrs = "width=\"100\" height=\"100\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + root_attrs + ">" +
         body + "</svg>";
}

// The shapes of the tree in drawing order.
void collect(const Node &n, std::vector<const Node *> *out) {
  if (n.kind == Node::Kind::Group)
    for (const Node &c : n.group.children) collect(c, out);
  else
    out->push_back(&n);
}

std::vector<const Node *> leaves(const Document &d) {
  std::vector<const Node *> out;
  collect(d.root, &out);
  return out;
}

Color fill_color(const Node *n) {
  EXPECT_EQ(n->kind, Node::Kind::Shape);
  EXPECT_TRUE(n->shape.fill.has_value());
  EXPECT_EQ(n->shape.fill->paint.kind, Paint::Kind::Color);
  return n->shape.fill->paint.color;
}

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

void expect_affine(const Affine &got, const Affine &want, double tol = 1e-9) {
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], tol) << "entry " << i;
}

// The point at t of the cubic from p0 with controls c1, c2 to p3.
Point cubic_at(Point p0, Point c1, Point c2, Point p3, double t) {
  double u = 1 - t;
  return {u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
          u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y};
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Numbers and path data

TEST(Numbers, EveryLegalSpelling) {
  struct {
    const char *text;
    std::vector<double> want;
  } cases[] = {
      {"1e-3", {1e-3}},        {".5.5", {0.5, 0.5}}, {"-1-2", {-1, -2}},    {"+3 4", {3, 4}},
      {"1E2,2e+1", {100, 20}}, {"5.", {5}},          {"0.5e1.5", {5, 0.5}}, {"1e", {}},
  };
  for (const auto &c : cases) {
    std::vector<double> got;
    bool ok = parse_number_list(c.text, &got);
    if (c.want.empty()) {
      EXPECT_FALSE(ok) << c.text; // "1e" is the number 1 followed by the letter e
    } else {
      EXPECT_TRUE(ok) << c.text;
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
  double v;
  EXPECT_FALSE(parse_number("nan", &v));
  EXPECT_FALSE(parse_number("inf", &v));
  EXPECT_FALSE(parse_number("0x10", &v));
  ASSERT_TRUE(parse_number("1e999", &v));
  EXPECT_TRUE(std::isinf(v));
}

TEST(PathData, CommandsAbsoluteRelativeAndRepeated) {
  struct {
    const char *d, *want;
  } cases[] = {
      {"M10 20 L30 40", "M 10 20 L 30 40"},
      {"m10 20 l5 5 5 5", "M 10 20 L 15 25 L 20 30"},
      {"M1 2 3 4 5 6", "M 1 2 L 3 4 L 5 6"}, // pairs after a moveto are linetos
      {"m1 2 3 4", "M 1 2 L 4 6"},
      {"M0 0H10V5h-3v2", "M 0 0 L 10 0 L 10 5 L 7 5 L 7 7"},
      {"M0 0 C1 2 3 4 5 6", "M 0 0 C 1 2 3 4 5 6"},
      {"M1 1 c1 2 3 4 5 6", "M 1 1 C 2 3 4 5 6 7"},
      // S reflects the previous second control point about the current point.
      {"M0 0 C0 10 10 10 10 0 S20 -10 20 0", "M 0 0 C 0 10 10 10 10 0 C 10 -10 20 -10 20 0"},
      // S without a preceding C uses the current point as first control.
      {"M0 0 S10 10 20 0", "M 0 0 C 0 0 10 10 20 0"},
      // Q raised to a cubic: controls at two thirds towards the quadratic's control.
      {"M0 0 Q30 30 60 0", "M 0 0 C 20 20 40 20 60 0"},
      // T reflects the quadratic control: (30,30) about (60,0) is (90,-30).
      {"M0 0 Q30 30 60 0 T120 0", "M 0 0 C 20 20 40 20 60 0 C 80 -20 100 -20 120 0"},
      {"M0 0 q30 30 60 0 t60 0", "M 0 0 C 20 20 40 20 60 0 C 80 -20 100 -20 120 0"},
      // After Z a drawing command starts a new subpath at the closed one's start.
      {"M5 5 L10 5 Z L5 10", "M 5 5 L 10 5 Z M 5 5 L 5 10"},
      {"M5 5 L10 5 z l0 5", "M 5 5 L 10 5 Z M 5 5 L 5 10"},
      {"M0 0 L1 1 M2 2 L3 3", "M 0 0 L 1 1 M 2 2 L 3 3"},
      {"  M 0,0\n\tL 1 , 1  ", "M 0 0 L 1 1"},
      {"", ""},
  };
  for (const auto &c : cases) {
    bool ok;
    EXPECT_EQ(parse_path_text(c.d, &ok), c.want) << c.d;
    EXPECT_TRUE(ok) << c.d;
  }
}

TEST(PathData, ErrorsKeepThePathUpToTheLastCompleteCommand) {
  struct {
    const char *d, *want;
  } cases[] = {
      {"M0 0 L10 10 L5", "M 0 0 L 10 10"}, // missing coordinate
      {"M0 0 L10 10 X 5 5", "M 0 0 L 10 10"},
      {"L10 10", ""}, // must begin with a move
      {"10 10", ""},
      {"M0 0 L10 10 Z 5 5", "M 0 0 L 10 10 Z"}, // numbers after Z
      {"M0 0 L1e 5", "M 0 0"},
      {"M0 0 A10 10 0 2 1 5 5", "M 0 0"}, // flags are 0 or 1
      {"M0 0 A10 10 0 -1 1 5 5", "M 0 0"},
      {"M0 0 L 1e999 0", "M 0 0"}, // an overflowing number is an error
  };
  for (const auto &c : cases) {
    bool ok;
    EXPECT_EQ(parse_path_text(c.d, &ok), c.want) << c.d;
    EXPECT_FALSE(ok) << c.d;
  }
}

TEST(PathData, ArcFlagsWithoutSeparators) {
  // "a1 1 0 00 1 1": large-arc 0, sweep 0, then the end point (1, 1); the forms below are the same arc.
  std::string want = parse_path_text("M0 0 a1 1 0 0 0 1 1");
  for (const char *d : {"M0 0 a1 1 0 00 1 1", "M0 0 a1,1,0,0,0,1,1", "M0 0 a1 1 0 001 1", "M0 0a1 1 0 0 0 1 1"}) {
    bool ok;
    EXPECT_EQ(parse_path_text(d, &ok), want) << d;
    EXPECT_TRUE(ok) << d;
  }
  EXPECT_NE(want, "M 0 0");
}

// Every point of the converted arc lies on the ellipse, which is checked in the ellipse's own frame.
TEST(PathData, ArcsBecomeCubicsOnTheEllipse) {
  struct {
    double rx, ry, rot;
    bool large, sweep;
    Point from, to;
    double want_rx, want_ry; // after scaling up radii that cannot reach
  } cases[] = {
      {50, 50, 0, false, true, {0, 0}, {100, 0}, 50, 50}, // half circle
      {50, 25, 30, true, false, {10, 10}, {60, 40}, 50, 25}, {40, 20, -45, false, false, {0, 0}, {30, 10}, 40, 20},
      {1, 1, 0, false, true, {0, 0}, {100, 0}, 50, 50}, // radii too small: scaled to reach
      {30, 30, 0, true, true, {0, 0}, {0, 40}, 30, 30},
  };
  for (const auto &c : cases) {
    PathData p;
    PathBuilder b(&p);
    b.move_to(c.from);
    b.arc_to(c.rx, c.ry, c.rot, c.large, c.sweep, c.to);
    ASSERT_GE(p.verbs.size(), 2u);
    EXPECT_EQ(p.points.back().x, c.to.x);
    EXPECT_EQ(p.points.back().y, c.to.y);
    double phi = c.rot * M_PI / 180, cs = std::cos(phi), sn = std::sin(phi);
    auto on_ellipse = [&](Point q, Point centre) {
      double dx = q.x - centre.x, dy = q.y - centre.y;
      double x = cs * dx + sn * dy, y = -sn * dx + cs * dy;
      return (x * x) / (c.want_rx * c.want_rx) + (y * y) / (c.want_ry * c.want_ry);
    };
    std::vector<Point> samples;
    Point cur = c.from;
    size_t pi = 1;
    int pieces = 0;
    for (size_t i = 1; i < p.verbs.size(); ++i) {
      ASSERT_EQ(p.verbs[i], Verb::Cubic);
      ++pieces;
      for (double t = 0; t <= 1.0; t += 0.125)
        samples.push_back(cubic_at(cur, p.points[pi], p.points[pi + 1], p.points[pi + 2], t));
      cur = p.points[pi + 2];
      pi += 3;
    }
    EXPECT_LE(pieces, 4);
    // Two ellipses of these radii and rotation pass through both ends; every sample must lie on one
    // of them, (x'/rx)² + (y'/ry)² = 1 in the ellipse's rotated frame about that centre. The centres
    // are the midpoint of the chord offset along its normal (in the ellipse's frame), on either side.
    double best = INFINITY;
    for (int side = -1; side <= 1; side += 2) {
      double mx = (c.from.x - c.to.x) / 2, my = (c.from.y - c.to.y) / 2;
      double x1 = cs * mx + sn * my, y1 = -sn * mx + cs * my;
      double rx = c.want_rx, ry = c.want_ry;
      double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
      double k = side * std::sqrt(std::max(0.0, num / (rx * rx * y1 * y1 + ry * ry * x1 * x1)));
      double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
      Point centre{cs * cx1 - sn * cy1 + (c.from.x + c.to.x) / 2, sn * cx1 + cs * cy1 + (c.from.y + c.to.y) / 2};
      double worst = 0;
      for (Point q : samples) worst = std::max(worst, std::fabs(on_ellipse(q, centre) - 1));
      best = std::min(best, worst);
    }
    EXPECT_LT(best, 1e-3) << "rx " << c.rx << " rot " << c.rot;
  }
}

TEST(PathData, DegenerateArcs) {
  // Zero radius: a straight line; same start and end: nothing.
  EXPECT_EQ(parse_path_text("M0 0 A0 10 0 0 1 10 10"), "M 0 0 L 10 10");
  EXPECT_EQ(parse_path_text("M5 5 A10 10 0 0 1 5 5"), "M 5 5");
}

// ---------------------------------------------------------------------------------------------------
// Colours, transforms, units

TEST(Colors, Syntax) {
  struct {
    const char *text;
    ColorParse kind;
    Color want;
  } cases[] = {
      {"#f00", ColorParse::Color, {255, 0, 0}},
      {"#1A2b3C", ColorParse::Color, {0x1a, 0x2b, 0x3c}},
      {"  #abc ", ColorParse::Color, {0xaa, 0xbb, 0xcc}},
      {"red", ColorParse::Color, {255, 0, 0}},
      {"ReD", ColorParse::Color, {255, 0, 0}},
      {"aliceblue", ColorParse::Color, {0xf0, 0xf8, 0xff}},
      {"yellowgreen", ColorParse::Color, {0x9a, 0xcd, 0x32}},
      {"rebeccapurple", ColorParse::Color, {0x66, 0x33, 0x99}},
      {"rgb(1, 2, 3)", ColorParse::Color, {1, 2, 3}},
      {"rgb(1 2 3)", ColorParse::Color, {1, 2, 3}},
      {"rgb(100%, 50%, 0%)", ColorParse::Color, {255, 128, 0}},
      {"rgb(300, -5, 20)", ColorParse::Color, {255, 0, 20}}, // clamped
      {"currentColor", ColorParse::CurrentColor, {}},
      {"#ff", ColorParse::Invalid, {}},
      {"#ggg", ColorParse::Invalid, {}},
      {"rgb(1, 2)", ColorParse::Invalid, {}},
      {"rgb(10%, 2, 3)", ColorParse::Invalid, {}}, // numbers and percentages mixed
      {"nosuchcolor", ColorParse::Invalid, {}},
      {"", ColorParse::Invalid, {}},
  };
  for (const auto &c : cases) {
    Color got{};
    EXPECT_EQ(parse_color(c.text, &got), c.kind) << c.text;
    if (c.kind == ColorParse::Color) {
      EXPECT_TRUE(same(got, c.want)) << c.text;
    }
  }
}

TEST(Colors, FormsWithAlpha) {
  struct {
    const char *text;
    Color want;
    double alpha;
  } cases[] = {
      {"#f008", {255, 0, 0}, 0x88 / 255.0},
      {"#00ff0080", {0, 255, 0}, 0x80 / 255.0},
      {"rgba(1, 2, 3, 0.25)", {1, 2, 3}, 0.25},
      {"rgb(1 2 3 / 50%)", {1, 2, 3}, 0.5},
      {"rgba(1, 2, 3, 7)", {1, 2, 3}, 1}, // clamped
      {"hsl(120, 100%, 25%)", {0, 128, 0}, 1},
      {"hsla(0, 100%, 50%, 0.5)", {255, 0, 0}, 0.5},
      {"hsl(240deg, 100%, 50%)", {}, -1}, // units on the hue are not taken
      {"transparent", {0, 0, 0}, 0},
      {"red", {255, 0, 0}, 1},
  };
  for (const auto &c : cases) {
    Color got{};
    double alpha = -2;
    ColorParse r = parse_color(c.text, &got, &alpha);
    if (c.alpha < 0) {
      EXPECT_EQ(r, ColorParse::Invalid) << c.text;
      continue;
    }
    ASSERT_EQ(r, ColorParse::Color) << c.text;
    EXPECT_TRUE(same(got, c.want)) << c.text;
    EXPECT_NEAR(alpha, c.alpha, 1e-12) << c.text;
  }
  // The alpha multiplies the paint's opacity; a transparent paint is no paint.
  Parsed p = parse(svg("<rect width='1' height='1' fill='rgba(0,0,255,0.5)' fill-opacity='0.5'/>"
                       "<rect width='1' height='1' fill='transparent'/>"
                       "<rect width='1' height='1' color='rgba(0,0,0,0.5)' fill='currentColor'/>"));
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_DOUBLE_EQ(shapes[0]->shape.fill->paint.opacity, 0.25);
  EXPECT_DOUBLE_EQ(shapes[1]->shape.fill->paint.opacity, 0.5);
}

TEST(Transforms, ListsAgainstComposedMatrices) {
  Affine m;
  ASSERT_EQ(parse_transform("translate(10 20) scale(2, 3)", &m), TransformParse::Ok);
  expect_affine(m, {2, 0, 0, 3, 10, 20});
  ASSERT_EQ(parse_transform("translate(5)", &m), TransformParse::Ok);
  expect_affine(m, {1, 0, 0, 1, 5, 0});
  ASSERT_EQ(parse_transform("scale(2)", &m), TransformParse::Ok);
  expect_affine(m, {2, 0, 0, 2, 0, 0});
  ASSERT_EQ(parse_transform("matrix(1,2,3,4,5,6)", &m), TransformParse::Ok);
  expect_affine(m, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(parse_transform("rotate(90)", &m), TransformParse::Ok);
  expect_affine(m, {0, 1, -1, 0, 0, 0});
  // rotate about a centre keeps the centre fixed and turns (cx + 1, cy) to (cx, cy + 1).
  ASSERT_EQ(parse_transform("rotate(90 10 20)", &m), TransformParse::Ok);
  Point c = map_point(m, {10, 20}), q = map_point(m, {11, 20});
  EXPECT_NEAR(c.x, 10, 1e-9);
  EXPECT_NEAR(c.y, 20, 1e-9);
  EXPECT_NEAR(q.x, 10, 1e-9);
  EXPECT_NEAR(q.y, 21, 1e-9);
  ASSERT_EQ(parse_transform("skewX(45)", &m), TransformParse::Ok);
  expect_affine(m, {1, 0, 1, 1, 0, 0});
  ASSERT_EQ(parse_transform("skewY(45)", &m), TransformParse::Ok);
  expect_affine(m, {1, 1, 0, 1, 0, 0});
  // Lists apply right to left to points: scale first, then translate.
  ASSERT_EQ(parse_transform("translate(1,0),scale(2)translate(3 0)", &m), TransformParse::Ok);
  Point p = map_point(m, {0, 0});
  EXPECT_NEAR(p.x, 7, 1e-12);
  ASSERT_EQ(parse_transform("", &m), TransformParse::Ok);
  expect_affine(m, kIdentity);
}

TEST(Transforms, InvalidAndUndrawable) {
  Affine m;
  for (const char *bad : {"translate(", "scale()", "rotate(1 2)", "matrix(1 2 3)", "foo(1)", "translate(1 2 3)",
                          "scale(nan)", "translate(1,,2)"}) {
    EXPECT_EQ(parse_transform(bad, &m), TransformParse::Invalid) << bad;
    expect_affine(m, kIdentity);
  }
  for (const char *undrawable : {"scale(1e999)", "translate(1e400 0)", "scale(0)", "matrix(1 2 2 4 0 0)"})
    EXPECT_EQ(parse_transform(undrawable, &m), TransformParse::NotDrawn) << undrawable;
}

TEST(Transforms, ViewBoxAndAspect) {
  PreserveAspectRatio par; // xMidYMid meet
  // A 100 × 50 box into 200 × 200: scale 2, centred vertically with 50 above.
  expect_affine(view_box_transform(Rect{0, 0, 100, 50}, par, 200, 200), {2, 0, 0, 2, 0, 50});
  ASSERT_TRUE(parse_aspect("xMinYMax slice", &par));
  expect_affine(view_box_transform(Rect{10, 0, 100, 50}, par, 200, 200), {4, 0, 0, 4, -40, 0});
  ASSERT_TRUE(parse_aspect("none", &par));
  expect_affine(view_box_transform(Rect{0, 0, 100, 50}, par, 200, 200), {2, 0, 0, 4, 0, 0});
  ASSERT_TRUE(parse_aspect("defer xMaxYMid meet", &par));
  expect_affine(view_box_transform(Rect{0, 0, 100, 50}, par, 100, 100), {1, 0, 0, 1, 0, 25});
  EXPECT_FALSE(parse_aspect("xMidYMid bogus", &par));
  expect_affine(view_box_transform(std::nullopt, par, 10, 10), kIdentity);
}

TEST(Units, AbsoluteUnitsAndPercentages) {
  Viewport vp{300, 400};
  struct {
    const char *text;
    Axis axis;
    double want;
  } cases[] = {
      {"10", Axis::X, 10},     {"10px", Axis::X, 10},
      {"1in", Axis::X, 96},    {"72pt", Axis::X, 96},
      {"6pc", Axis::X, 96},    {"2.54cm", Axis::X, 96},
      {"25.4mm", Axis::Y, 96}, {"1em", Axis::X, 16},
      {"2ex", Axis::X, 16},    {"50%", Axis::X, 150},
      {"50%", Axis::Y, 200},   {"100%", Axis::Diagonal, std::sqrt((300.0 * 300 + 400.0 * 400) / 2)},
  };
  for (const auto &c : cases) {
    Length l;
    ASSERT_TRUE(parse_length(c.text, &l)) << c.text;
    EXPECT_NEAR(to_user(l, c.axis, vp), c.want, 1e-9) << c.text;
  }
  Length l;
  EXPECT_FALSE(parse_length("10 px", &l));
  EXPECT_FALSE(parse_length("px", &l));
  EXPECT_FALSE(parse_length("1e999", &l));
}

// ---------------------------------------------------------------------------------------------------
// Documents: size, style, CSS

TEST(Document, SizeFromWidthHeightAndViewBox) {
  struct {
    const char *attrs;
    double w, h;
  } cases[] = {
      {"width=\"10in\" height=\"20mm\"", 960, 20 * 96 / 25.4}, {"viewBox=\"0 0 40 30\"", 40, 30},
      {"width=\"80\" viewBox=\"0 0 40 30\"", 80, 60}, // the other side follows the view box
      {"height=\"50%\" viewBox=\"0 0 40 30\"", 20, 15},        {"", 100, 100},
  };
  for (const auto &c : cases) {
    Parsed p = parse(svg("", c.attrs));
    ASSERT_TRUE(p.ok) << c.attrs << ": " << p.diag.error;
    EXPECT_NEAR(p.doc.width, c.w, 1e-9) << c.attrs;
    EXPECT_NEAR(p.doc.height, c.h, 1e-9) << c.attrs;
  }
  EXPECT_FALSE(parse(svg("", "width=\"0\" height=\"10\"")).ok);
  EXPECT_FALSE(parse(svg("", "width=\"-5\" height=\"10\"")).ok);
}

TEST(Style, CascadeSpecificityAndOrder) {
  const Color red{255, 0, 0}, green{0, 128, 0};
  struct {
    const char *sheet, *element;
    Color want;
  } cases[] = {
      {"rect{fill:green}", "<rect fill='red'/>", green},       // sheet beats presentation attribute
      {"rect{fill:red}", "<rect style='fill:green'/>", green}, // style attribute beats sheet
      {"rect{fill:green!important}", "<rect style='fill:red'/>", green},
      {"rect{fill:red!important}", "<rect style='fill:green !important'/>", green},
      {".a{fill:green} rect{fill:red}", "<rect class='b a'/>", green}, // class beats type
      {"#x{fill:green} .a{fill:red}", "<rect id='x' class='a'/>", green},
      {"rect{fill:red} rect{fill:green}", "<rect/>", green},   // later wins on a tie
      {"g rect{fill:green} rect{fill:red}", "<rect/>", green}, // in <g> below: descendant, more specific
      {"svg > rect{fill:green}", "<rect/>", red},              // the rect's parent is g, not svg
      {"*{fill:green}", "<rect/>", green},
      {"circle, rect{fill:green}", "<rect/>", green},
      {"rect:first-child{fill:green}", "<rect/>", green},
      {"rect[id=x]{fill:green}", "<rect id='x'/>", green},
      {"rect + rect{fill:blue} rect{fill:green}", "<rect/>", green}, // unsupported selector: rule dropped
      {"@media print { rect{fill:blue} } rect{fill:green}", "<rect/>", green},
      {"/* c */ rect{ /* c */ fill: green }", "<rect/>", green},
  };
  for (const auto &c : cases) {
    std::string body = std::string("<style>") + c.sheet + "</style><g fill='red'>" + c.element + "</g>";
    // Every rect gets a size so that it is drawn.
    std::string s = svg(body);
    for (size_t at = 0; (at = s.find("<rect", at)) != std::string::npos; at += 5)
      s.insert(at + 5, " width='1' height='1'");
    Parsed p = parse(s);
    ASSERT_TRUE(p.ok) << p.diag.error;
    auto shapes = leaves(p.doc);
    ASSERT_EQ(shapes.size(), 1u) << c.sheet;
    EXPECT_TRUE(same(fill_color(shapes[0]), c.want)) << c.sheet << " " << c.element;
  }
}

TEST(Style, InheritanceCurrentColorAndVisibility) {
  Parsed p = parse(svg("<g fill='blue' color='green' opacity='0.5' visibility='hidden'>"
                       "  <rect width='1' height='1' fill='currentColor' visibility='visible'/>"
                       "  <rect width='1' height='1' stroke='currentColor' color='red' visibility='inherit'/>"
                       "  <g visibility='visible' opacity='inherit'><rect width='1' height='1' fill='inherit'/></g>"
                       "</g>"));
  ASSERT_TRUE(p.ok);
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 2u); // the second rect inherits visibility: hidden
  EXPECT_TRUE(same(fill_color(shapes[0]), Color{0, 128, 0}));
  EXPECT_TRUE(same(fill_color(shapes[1]), Color{0, 0, 255}));
  // opacity is not inherited, so the shapes' paints keep theirs; the outer group is a layer, and the
  // inner one, through "inherit", another.
  EXPECT_DOUBLE_EQ(shapes[1]->shape.fill->paint.opacity, 1);
  ASSERT_EQ(p.doc.root.group.children.size(), 1u);
  const Group &outer = p.doc.root.group.children[0].group;
  EXPECT_DOUBLE_EQ(outer.opacity, 0.5);
  ASSERT_EQ(outer.children.size(), 2u);
  EXPECT_DOUBLE_EQ(outer.children[1].group.opacity, 0.5);
}

TEST(Style, StrokePropertiesResolved) {
  Parsed p = parse(svg("<path d='M0 0 L10 0' stroke='red' stroke-width='10%' stroke-linejoin='round' "
                       "stroke-linecap='square' stroke-miterlimit='2' stroke-dasharray='1mm 5%  3' "
                       "stroke-dashoffset='1in' stroke-opacity='25%' fill='none'/>"
                       "<path d='M0 0 L10 0' stroke='red' stroke-dasharray='0 0' stroke-miterlimit='0.5'/>"
                       "<path d='M0 0 L10 0' stroke='red' stroke-dasharray='5 -1'/>"
                       "<path d='M0 0 L10 0' stroke='red' stroke-width='0' fill='none'/>",
                       "width='200' height='200'"));
  ASSERT_TRUE(p.ok);
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 3u); // zero width: no stroke, and "none" fill: nothing to draw
  const Stroke &s = *shapes[0]->shape.stroke;
  EXPECT_FALSE(shapes[0]->shape.fill.has_value());
  EXPECT_NEAR(s.width, 20, 1e-9); // 10% of the diagonal of a square viewport is 10% of its side
  EXPECT_EQ(s.join, LineJoin::Round);
  EXPECT_EQ(s.cap, LineCap::Square);
  EXPECT_EQ(s.miter_limit, 2);
  ASSERT_EQ(s.dashes.size(), 6u); // odd list repeated
  EXPECT_NEAR(s.dashes[0], 96 / 25.4, 1e-9);
  EXPECT_NEAR(s.dashes[1], 10, 1e-9);
  EXPECT_NEAR(s.dashes[2], 3, 1e-9);
  EXPECT_NEAR(s.dashes[3], s.dashes[0], 1e-12);
  EXPECT_EQ(s.dash_offset, 96);
  EXPECT_DOUBLE_EQ(s.paint.opacity, 0.25);
  EXPECT_TRUE(shapes[1]->shape.stroke->dashes.empty()); // zero sum: solid
  EXPECT_EQ(shapes[1]->shape.stroke->miter_limit, 4);   // below 1: ignored
  EXPECT_TRUE(shapes[2]->shape.stroke->dashes.empty()); // negative entry: solid
}

TEST(Style, OpacityFoldedOrLayered) {
  Parsed p = parse(svg("<rect width='1' height='1' opacity='0.5' fill-opacity='0.5'/>"
                       "<rect width='1' height='1' opacity='0.5' stroke='red'/>"));
  ASSERT_TRUE(p.ok);
  const auto &kids = p.doc.root.group.children;
  ASSERT_EQ(kids.size(), 2u);
  // Fill only: the element opacity multiplies the fill's.
  ASSERT_EQ(kids[0].kind, Node::Kind::Shape);
  EXPECT_DOUBLE_EQ(kids[0].shape.fill->paint.opacity, 0.25);
  // Fill and stroke: a group layer with the opacity, the paints untouched.
  ASSERT_EQ(kids[1].kind, Node::Kind::Group);
  EXPECT_DOUBLE_EQ(kids[1].group.opacity, 0.5);
  EXPECT_DOUBLE_EQ(kids[1].group.children[0].shape.fill->paint.opacity, 1);
}

// ---------------------------------------------------------------------------------------------------
// Shapes

TEST(Shapes, BasicShapesAsPaths) {
  struct {
    const char *element, *want;
  } cases[] = {
      {"<rect x='1' y='2' width='3' height='4'/>", "M 1 2 L 4 2 L 4 6 L 1 6 Z"},
      {"<line x1='1' y1='2' x2='3' y2='4' stroke='red'/>", "M 1 2 L 3 4"},
      {"<polyline points='0,0 10,0 10,10 5'/>", "M 0 0 L 10 0 L 10 10"}, // odd coordinate dropped
      {"<polygon points='0 0 10 0 10 10'/>", "M 0 0 L 10 0 L 10 10 Z"},
      {"<polygon points='0 0'/>", ""},
      {"<rect width='0' height='4'/>", ""},
      {"<rect width='-1' height='4'/>", ""},
      {"<circle r='0'/>", ""},
      {"<circle cx='5'/>", ""},
      {"<ellipse cx='5' cy='5'/>", ""},
      {"<path d='M 10 10'/>", ""}, // a lone move draws nothing
      {"<path/>", ""},
  };
  for (const auto &c : cases) {
    Parsed p = parse(svg(c.element));
    ASSERT_TRUE(p.ok);
    auto shapes = leaves(p.doc);
    if (*c.want == '\0') {
      EXPECT_TRUE(shapes.empty()) << c.element;
    } else {
      ASSERT_EQ(shapes.size(), 1u) << c.element;
      EXPECT_EQ(path_text(shapes[0]->shape.path), c.want) << c.element;
    }
  }
}

TEST(Shapes, RoundedRectRadiiAndCircleBounds) {
  struct {
    const char *attrs;
    double rx, ry; // expected effective radii
  } cases[] = {
      {"rx='5'", 5, 5},     {"ry='5'", 5, 5},         {"rx='5' ry='2'", 5, 2},
      {"rx='100'", 20, 10}, {"rx='-5' ry='3'", 3, 3}, {"rx='0' ry='5'", 0, 0},
  };
  for (const auto &c : cases) {
    Parsed p = parse(svg(std::string("<rect x='0' y='0' width='40' height='20' ") + c.attrs + "/>"));
    auto shapes = leaves(p.doc);
    ASSERT_EQ(shapes.size(), 1u);
    const PathData &path = shapes[0]->shape.path;
    // The first move is at (rx, 0) for a rounded rect, and a corner arc ends at (40, ry).
    EXPECT_NEAR(path.points[0].x, c.rx, 1e-9) << c.attrs;
    if (c.rx > 0) {
      EXPECT_NEAR(path.points[1].x, 40 - c.rx, 1e-9) << c.attrs;
      EXPECT_NEAR(path.points[4].y, c.ry, 1e-9) << c.attrs;
    }
  }
  Parsed p = parse(svg("<circle cx='50' cy='40' r='10'/><ellipse cx='5' cy='6' rx='3'/>"));
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 2u);
  Rect b;
  ASSERT_TRUE(path_bounds(shapes[0]->shape.path, kIdentity, &b));
  EXPECT_NEAR(b.x, 40, 1e-9);
  EXPECT_NEAR(b.y, 30, 1e-9);
  EXPECT_NEAR(b.width, 20, 1e-9);
  EXPECT_NEAR(b.height, 20, 1e-9);
  ASSERT_TRUE(path_bounds(shapes[1]->shape.path, kIdentity, &b)); // ry "auto" takes rx
  EXPECT_NEAR(b.height, 6, 1e-9);
}

// ---------------------------------------------------------------------------------------------------
// Structure: use, symbol, nested svg, switch

TEST(Structure, UseTranslatesAndInherits) {
  Parsed p = parse(svg("<defs><rect id='r' width='10' height='10' transform='scale(2)'/></defs>"
                       "<use href='#r' x='5' y='7' transform='translate(100 0)' fill='green'/>"
                       "<use xlink:href='#r' fill='blue'/>"));
  ASSERT_TRUE(p.ok);
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 2u);
  // use.transform, then translate(x, y), then the rect's own transform.
  expect_affine(shapes[0]->transform, {2, 0, 0, 2, 105, 7});
  EXPECT_TRUE(same(fill_color(shapes[0]), Color{0, 128, 0}));
  EXPECT_TRUE(same(fill_color(shapes[1]), Color{0, 0, 255}));
}

TEST(Structure, SymbolAndNestedSvgViewports) {
  Parsed p = parse(svg("<symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol>"
                       "<use href='#s' x='20' y='30' width='50' height='50'/>"
                       "<svg x='10' y='10' width='20' height='40' viewBox='0 0 10 10' overflow='visible'>"
                       "  <rect width='50%' height='10'/></svg>",
                       "width='200' height='200'"));
  ASSERT_TRUE(p.ok);
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 2u);
  expect_affine(shapes[0]->transform, {5, 0, 0, 5, 20, 30});
  // 20 × 40 viewport, 10 × 10 box, meet: scale 2, centred vertically (10 below and above).
  expect_affine(shapes[1]->transform, {2, 0, 0, 2, 10, 20});
  // Percentages inside refer to the nested view box: 50% of 10.
  EXPECT_EQ(path_text(shapes[1]->shape.path), "M 0 0 L 5 0 L 5 10 L 0 10 Z");
  // The symbol's viewport clips (overflow hidden); the svg with overflow visible does not.
  const Node &use_group = p.doc.root.group.children[0];
  ASSERT_EQ(use_group.group.children.size(), 1u);
  int clip = use_group.group.children[0].group.clip;
  ASSERT_GE(clip, 0);
  Rect b;
  ASSERT_TRUE(path_bounds(p.doc.clips[size_t(clip)].shapes[0].path, p.doc.clips[size_t(clip)].shapes[0].transform, &b));
  EXPECT_NEAR(b.x, 20, 1e-9);
  EXPECT_NEAR(b.width, 50, 1e-9);
  EXPECT_EQ(p.doc.root.group.children[1].group.clip, -1);
}

TEST(Structure, RecursiveUseDropped) {
  const char *cases[] = {
      "<use id='u' href='#u'/><rect width='1' height='1'/>",
      "<g id='g'><rect width='1' height='1'/><use href='#g'/></g>",
      "<use id='a' href='#b'/><use id='b' href='#a'/><rect width='1' height='1'/>",
      ("<defs><g id='x'><use href='#y'/></g><g id='y'><use href='#x'/></g></defs><use href='#x'/>"
       "<rect width='1' height='1'/>"),
  };
  for (const char *c : cases) {
    Parsed p = parse(svg(c));
    ASSERT_TRUE(p.ok) << c;
    EXPECT_EQ(leaves(p.doc).size(), 1u) << c;
  }
}

TEST(Structure, SwitchDrawsTheFirstChildThatApplies) {
  Parsed p = parse(svg("<switch>"
                       "  <rect width='1' height='1' fill='red' systemLanguage='de'/>"
                       "  <rect width='1' height='1' fill='red' requiredExtensions='http://x'/>"
                       "  <unknown/>"
                       "  <rect width='1' height='1' fill='green' systemLanguage='fr, en-GB'/>"
                       "  <rect width='1' height='1' fill='red'/>"
                       "</switch>"
                       "<rect width='1' height='1' systemLanguage='de'/>"));
  ASSERT_TRUE(p.ok);
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_TRUE(same(fill_color(shapes[0]), Color{0, 128, 0}));
}

TEST(Structure, SkippedContentAndWarnings) {
  Parsed p = parse(svg("<title>t</title><desc/><metadata><x:rdf xmlns:x='urn:x'/></metadata>"
                       "<defs><rect width='1' height='1'/></defs>"
                       "<text>a</text><text>b</text><rect width='1' height='1' display='none'/>"
                       "<rect width='1' height='1' filter='url(#f)' mask='none'/>"
                       "<x:foo xmlns:x='urn:x'><rect width='1' height='1'/></x:foo>"));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(leaves(p.doc).size(), 1u);
  // One warning per name: <text> twice gives one; mask='none' none.
  EXPECT_EQ(p.diag.warnings.size(), 2u);
}

// ---------------------------------------------------------------------------------------------------
// Gradients

TEST(Gradients, HrefInheritanceOfAttributesAndStops) {
  Parsed p = parse(svg("<linearGradient id='base' x1='10' gradientUnits='userSpaceOnUse' spreadMethod='reflect'>"
                       "  <stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>"
                       "</linearGradient>"
                       "<radialGradient id='rad' href='#base' cx='7' r='3'/>"
                       "<linearGradient id='top' xlink:href='#rad' x2='20' gradientTransform='scale(2)'/>"
                       "<rect width='10' height='10' fill='url(#top)'/>"
                       "<rect width='10' height='10' fill='url(#rad)'/>"));
  ASSERT_TRUE(p.ok);
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 2u);
  ASSERT_EQ(shapes[0]->shape.fill->paint.kind, Paint::Kind::Gradient);
  const Gradient &lin = p.doc.gradients[size_t(shapes[0]->shape.fill->paint.gradient)];
  EXPECT_EQ(lin.kind, Gradient::Kind::Linear);
  EXPECT_EQ(lin.x1, 10); // from base, through the radial gradient that has no x1
  EXPECT_EQ(lin.x2, 20);
  EXPECT_EQ(lin.spread, Spread::Reflect);
  expect_affine(lin.transform, {2, 0, 0, 2, 0, 0}); // userSpaceOnUse inherited
  ASSERT_EQ(lin.stops.size(), 2u);
  EXPECT_TRUE(same(lin.stops[1].color, Color{0, 0, 255}));
  const Gradient &rad = p.doc.gradients[size_t(shapes[1]->shape.fill->paint.gradient)];
  EXPECT_EQ(rad.kind, Gradient::Kind::Radial);
  EXPECT_EQ(rad.cx, 7);
  EXPECT_EQ(rad.fx, 7); // fx defaults to cx
  EXPECT_EQ(rad.r, 3);
}

TEST(Gradients, ObjectBoundingBoxStopsAndDegenerateCases) {
  Parsed p = parse(svg("<linearGradient id='g' x2='50%'>"
                       "  <stop offset='0.5' stop-color='red' stop-opacity='0.5'/>"
                       "  <stop offset='20%' style='stop-color:lime'/>"
                       "  <stop offset='2' stop-color='currentColor' color='blue'/>"
                       "</linearGradient>"
                       "<linearGradient id='one'><stop stop-color='green' stop-opacity='0.5'/></linearGradient>"
                       "<linearGradient id='none'/>"
                       "<linearGradient id='zero' x2='0'><stop stop-color='red'/><stop stop-color='blue'/>"
                       "</linearGradient>"
                       "<rect x='10' y='20' width='40' height='10' fill='url(#g)'/>"
                       "<rect width='1' height='1' fill='url(#one)' fill-opacity='0.5'/>"
                       "<rect width='1' height='1' fill='url(#none) green' stroke='url(#none)'/>"
                       "<rect width='1' height='1' fill='url(#missing) blue'/>"
                       "<rect width='1' height='1' fill='url(#zero)'/>"
                       "<path d='M0 0 L10 0' fill='url(#g)' stroke='red'/>"));
  ASSERT_TRUE(p.ok);
  auto shapes = leaves(p.doc);
  ASSERT_EQ(shapes.size(), 6u);
  const Gradient &g = p.doc.gradients[size_t(shapes[0]->shape.fill->paint.gradient)];
  // The unit square onto the box (10, 20, 40, 10).
  expect_affine(g.transform, {40, 0, 0, 10, 10, 20});
  EXPECT_EQ(g.x2, 0.5);
  ASSERT_EQ(g.stops.size(), 3u);
  EXPECT_EQ(g.stops[0].offset, 0.5);
  EXPECT_EQ(g.stops[1].offset, 0.5); // not below the previous one
  EXPECT_EQ(g.stops[2].offset, 1);   // clamped
  EXPECT_TRUE(same(g.stops[1].color, Color{0, 255, 0}));
  EXPECT_TRUE(same(g.stops[2].color, Color{0, 0, 255}));
  EXPECT_EQ(g.stops[0].opacity, 0.5);
  // One stop: its colour, its opacity times fill-opacity.
  EXPECT_TRUE(same(fill_color(shapes[1]), Color{0, 128, 0}));
  EXPECT_DOUBLE_EQ(shapes[1]->shape.fill->paint.opacity, 0.25);
  // No stops: the fallback colour when there is one, else nothing; a missing element: the fallback.
  EXPECT_TRUE(same(fill_color(shapes[2]), Color{0, 128, 0}));
  EXPECT_FALSE(shapes[2]->shape.stroke.has_value());
  EXPECT_TRUE(same(fill_color(shapes[3]), Color{0, 0, 255}));
  // Zero length: the last stop's colour.
  EXPECT_TRUE(same(fill_color(shapes[4]), Color{0, 0, 255}));
  // A bounding box of zero height: the objectBoundingBox gradient paints nothing, the stroke stays.
  EXPECT_FALSE(shapes[5]->shape.fill.has_value());
}

TEST(Gradients, FocusPulledInsideTheCircle) {
  Parsed p = parse(svg("<radialGradient id='far' cx='0.5' cy='0.5' r='0.5' fx='2' fy='0.5'>"
                       "<stop/><stop offset='1' stop-color='white'/></radialGradient>"
                       "<rect width='1' height='1' fill='url(#far)'/>"));
  ASSERT_EQ(p.doc.gradients.size(), 1u);
  const Gradient &g = p.doc.gradients[0];
  EXPECT_LT(std::hypot(g.fx - g.cx, g.fy - g.cy), g.r);
  EXPECT_GT(g.fx, 0.99);
  EXPECT_EQ(g.fy, 0.5);
}

// ---------------------------------------------------------------------------------------------------
// Clip paths

TEST(Clips, UnitsTransformsRulesAndNesting) {
  Parsed p =
      parse(svg("<clipPath id='inner'><rect width='5' height='5'/></clipPath>"
                "<clipPath id='c' clipPathUnits='objectBoundingBox' transform='translate(1 0)' "
                "          clip-rule='evenodd' clip-path='url(#inner)'>"
                "  <rect width='0.5' height='0.5' fill='red' stroke='blue'/>"
                "  <g><rect width='1' height='1'/></g>"
                "  <circle r='1' clip-rule='nonzero'/>"
                "  <rect width='1' height='1' visibility='hidden'/>"
                "</clipPath>"
                "<rect x='10' y='20' width='40' height='10' transform='translate(100 0)' clip-path='url(#c)'/>"));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.doc.root.group.children.size(), 1u);
  const Node &wrapper = p.doc.root.group.children[0];
  ASSERT_EQ(wrapper.kind, Node::Kind::Group);
  ASSERT_GE(wrapper.group.clip, 0);
  const Clip &clip = p.doc.clips[size_t(wrapper.group.clip)];
  ASSERT_EQ(clip.shapes.size(), 2u); // the group and the hidden rect do not count
  // content transform, then the clip's transform, then the unit box onto (10, 20, 40, 10).
  expect_affine(clip.shapes[0].transform, {40, 0, 0, 10, 111, 20});
  EXPECT_EQ(clip.shapes[0].rule, FillRule::EvenOdd); // inherited from the clipPath
  EXPECT_EQ(clip.shapes[1].rule, FillRule::NonZero);
  ASSERT_GE(clip.clip, 0);
  expect_affine(p.doc.clips[size_t(clip.clip)].shapes[0].transform, {1, 0, 0, 1, 100, 0});
}

// Invisible and transparent content has no paint but a bounding box: the clip's unit square maps
// onto the box of all three rects, and only the visible one is left to draw.
TEST(Clips, InvisibleContentCountsInTheBoundingBox) {
  Parsed p = parse(svg("<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='1' height='1'/></clipPath>"
                       "<g clip-path='url(#c)'>"
                       "  <rect x='10' y='10' width='90' height='90' visibility='hidden'/>"
                       "  <g opacity='0'><rect x='0' y='0' width='20' height='20'/></g>"
                       "  <rect x='50' y='50' width='10' height='10' fill='none'/>"
                       "  <rect x='50' y='50' width='10' height='10'/>"
                       "</g>"));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(leaves(p.doc).size(), 1u);
  ASSERT_EQ(p.doc.clips.size(), 1u);
  expect_affine(p.doc.clips[0].shapes[0].transform, {100, 0, 0, 100, 0, 0});
}

TEST(Clips, InvalidAndRecursiveReferences) {
  struct {
    const char *body;
    size_t shapes;
  } cases[] = {
      {"<rect width='1' height='1' clip-path='url(#nothing)'/>", 1}, // ignored
      {"<clipPath id='c' clip-path='url(#c)'><rect width='1' height='1'/></clipPath>"
       "<rect width='1' height='1' clip-path='url(#c)'/>",
       0},
      {"<clipPath id='a'><rect width='1' height='1' clip-path='url(#b)'/></clipPath>"
       "<clipPath id='b'><rect width='1' height='1' clip-path='url(#a)'/></clipPath>"
       "<rect width='1' height='1' clip-path='url(#a)'/>",
       0},
      {"<clipPath id='e' clipPathUnits='objectBoundingBox'><rect width='1' height='1'/></clipPath>"
       "<line x2='10' stroke='red' clip-path='url(#e)'/>",
       0}, // no area: nothing left
  };
  for (const auto &c : cases) {
    Parsed p = parse(svg(c.body));
    ASSERT_TRUE(p.ok) << c.body;
    EXPECT_EQ(leaves(p.doc).size(), c.shapes) << c.body;
  }
}

// ---------------------------------------------------------------------------------------------------
// Images: href rules and base64

TEST(Images, SafeRelativePaths) {
  struct {
    const char *href, *want; // want null: refused
  } cases[] = {
      {"a.png", "a.png"},
      {"./sub/b.png", "sub/b.png"},
      {"sub/../c.png", "c.png"},
      {"sub//d%20e.png", "sub/d e.png"},
      {"../x.png", nullptr},
      {"sub/../../x.png", nullptr},
      {"%2e%2e/x.png", nullptr},
      {"/etc/passwd", nullptr},
      {"file:///etc/passwd", nullptr},
      {"http://example.com/a.png", nullptr},
      {"c:x.png", nullptr},
      {"a\\b.png", nullptr},
      {"a.png?x", nullptr},
      {"a%00.png", nullptr},
      {"a%2", nullptr},
      {"", nullptr},
      {".", nullptr},
  };
  for (const auto &c : cases) {
    std::string out;
    bool ok = safe_relative_path(c.href, &out);
    EXPECT_EQ(ok, c.want != nullptr) << c.href;
    if (ok && c.want) {
      EXPECT_EQ(out, c.want) << c.href;
    }
  }
}

TEST(Images, Base64) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(decode_base64("aGVsbG8=", 100, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  ASSERT_TRUE(decode_base64(" aGVs\nbG8 ", 100, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  ASSERT_TRUE(decode_base64("", 100, &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(decode_base64("aGV*bG8=", 100, &out));
  EXPECT_FALSE(decode_base64("aG=Vs", 100, &out));
  EXPECT_FALSE(decode_base64("aGVsbG8=", 4, &out)); // over the size limit
}

namespace {

// The bytes of a 2 × 3 PNG header: enough for the parse side, which reads only the size.
std::vector<uint8_t> png_header(uint32_t w, uint32_t h) {
  std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t x : {w, h})
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
  v.insert(v.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return v;
}

std::string base64(const std::vector<uint8_t> &v) {
  static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (size_t i = 0; i < v.size(); i += 3) {
    uint32_t n = uint32_t(v[i]) << 16 | (i + 1 < v.size() ? v[i + 1] << 8 : 0) | (i + 2 < v.size() ? v[i + 2] : 0);
    s += abc[n >> 18 & 63];
    s += abc[n >> 12 & 63];
    s += i + 1 < v.size() ? abc[n >> 6 & 63] : '=';
    s += i + 2 < v.size() ? abc[n & 63] : '=';
  }
  return s;
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST(Images, DataUriAndFilesInsideTheFolderOnly) {
  char tmpl[] = "/tmp/vekdraw_parse_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl, base = root + "/svg", outside = root + "/secret.png";
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((base + "/sub").c_str(), 0700), 0);
  write_file(base + "/sub/in.png", png_header(2, 3));
  write_file(outside, png_header(4, 4));
  ASSERT_EQ(symlink(outside.c_str(), (base + "/link.png").c_str()), 0);
  ASSERT_EQ(symlink((base + "/sub/in.png").c_str(), (base + "/inner-link.png").c_str()), 0);
  write_file(base + "/text.png", {'n', 'o', 't'});

  ParseOptions options;
  options.base_dir = base;
  Parsed p = parse(svg("<image href='data:image/png;base64," + base64(png_header(5, 7)) +
                       "' x='1' y='2'/>"
                       "<image xlink:href='sub/in.png' width='10' height='10'/>"
                       "<image href='inner-link.png'/>"
                       "<image href='link.png'/>"
                       "<image href='../secret.png'/>"
                       "<image href='" +
                       outside +
                       "'/>"
                       "<image href='text.png'/>"
                       "<image href='missing.png'/>"),
                   options);
  ASSERT_TRUE(p.ok);
  auto images = leaves(p.doc);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0]->image.pixel_width, 5);
  // Without width and height, the image's pixel size.
  EXPECT_EQ(images[0]->image.viewport.width, 5);
  EXPECT_EQ(images[0]->image.viewport.height, 7);
  EXPECT_EQ(images[0]->image.viewport.x, 1);
  EXPECT_EQ(images[1]->image.pixel_height, 3);
  EXPECT_EQ(images[1]->image.viewport.width, 10);
  EXPECT_EQ(images[2]->image.pixel_width, 2); // a link that stays inside is followed
  // Without a folder (standard input), no file is read at all.
  Parsed q = parse(svg("<image href='sub/in.png'/>"));
  EXPECT_TRUE(leaves(q.doc).empty());

  for (const char *f : {"/sub/in.png", "/link.png", "/inner-link.png", "/text.png"}) unlink((base + f).c_str());
  rmdir((base + "/sub").c_str());
  rmdir(base.c_str());
  unlink(outside.c_str());
  rmdir(root.c_str());
}

// ---------------------------------------------------------------------------------------------------
// Limits and malformed input

TEST(Limits, DepthElementsExpansionAndEntities) {
  ParseOptions small;
  small.limits.max_depth = 50;
  small.limits.max_elements = 1000;
  small.limits.max_nodes = 5000;
  std::string deep;
  for (int i = 0; i < 60; ++i) deep += "<g>";
  for (int i = 0; i < 60; ++i) deep += "</g>";
  Parsed p = parse(svg(deep), small);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.diag.error.find("deeper"), std::string::npos) << p.diag.error;
  EXPECT_GT(p.diag.line, 0);

  std::string many;
  for (int i = 0; i < 1100; ++i) many += "<rect/>";
  p = parse(svg(many), small);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.diag.error.find("elements"), std::string::npos) << p.diag.error;

  // Ten uses of the level below at each of six levels: a million rects from a few lines.
  std::string bomb = "<defs><rect id='l0' width='1' height='1'/>";
  for (int level = 1; level <= 6; ++level) {
    bomb += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) bomb += "<use href='#l" + std::to_string(level - 1) + "'/>";
    bomb += "</g>";
  }
  bomb += "</defs><use href='#l6'/>";
  p = parse(svg(bomb), small);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.diag.error.find("nodes"), std::string::npos) << p.diag.error;

  // A gradient of many stops painted by many shapes: each record's stops count like path points.
  small.limits.max_points = 5000;
  std::string stops = "<linearGradient id='g'>";
  for (int i = 0; i < 100; ++i) stops += "<stop offset='" + std::to_string(i / 100.0) + "'/>";
  stops += "</linearGradient>";
  for (int i = 0; i < 100; ++i) stops += "<rect width='1' height='1' fill='url(#g)'/>";
  p = parse(svg(stops), small);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.diag.error.find("points"), std::string::npos) << p.diag.error;

  // A selector of more than 32 compounds is dropped (matching recurses once per compound), even where
  // it would match.
  std::string chain, open, close;
  for (int i = 0; i < 40; ++i) chain += "g ", open += "<g>", close += "</g>";
  p = parse(svg("<style>" + chain + "rect{fill:red}</style>" + open + "<rect width='1' height='1'/>" + close));
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(same(fill_color(leaves(p.doc)[0]), Color{0, 0, 0}));
  EXPECT_EQ(p.diag.warnings.size(), 1u); // the dropped selector

  // Billion laughs: entity expansion stopped by expat's amplification limit.
  std::string laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a0 'lol'>";
  for (int i = 1; i <= 9; ++i)
    laughs += "<!ENTITY a" + std::to_string(i) + " '" + [&] {
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&a" + std::to_string(i - 1) + ";";
      return s;
    }() + "'>";
  laughs += "]><svg xmlns='http://www.w3.org/2000/svg'><desc>&a9;</desc></svg>";
  p = parse(laughs);
  EXPECT_FALSE(p.ok);

  // External entities are never loaded.
  p = parse("<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
            "<svg xmlns='http://www.w3.org/2000/svg'><desc>&x;</desc></svg>");
  EXPECT_FALSE(p.ok);

  // Internal entities within the limits work.
  p = parse("<!DOCTYPE svg [<!ENTITY color 'green'>]>"
            "<svg xmlns='http://www.w3.org/2000/svg'><rect width='1' height='1' fill='&color;'/></svg>");
  ASSERT_TRUE(p.ok) << p.diag.error;
  EXPECT_TRUE(same(fill_color(leaves(p.doc)[0]), Color{0, 128, 0}));
}

TEST(Malformed, CleanErrorsOrSkippedContent) {
  struct {
    const char *input;
    bool ok;       // parse_svg's result
    size_t shapes; // when ok
  } cases[] = {
      {"", false, 0},
      {"<svg xmlns='http://www.w3.org/2000/svg'><rect", false, 0}, // truncated
      {"<svg xmlns='http://www.w3.org/2000/svg'><g></svg>", false, 0},
      {"not xml at all", false, 0},
      {"<html/>", false, 0},
      {"<svg xmlns='urn:other'/>", false, 0},
      {"<svg xmlns='http://www.w3.org/2000/svg'><rect xlink:href='#x'/></svg>", false, 0}, // unbound prefix
      {"<svg xmlns='http://www.w3.org/2000/svg' width='1e999' height='x'/>", true, 0},     // sizes ignored
      {"<svg xmlns='http://www.w3.org/2000/svg'><rect width='1' height='1' transform='scale(1e999)'/>"
       "<rect width='1' height='1' transform='rotate(nan)'/><rect width='x' height='1'/>"
       "<rect width='1' height='1' fill='rgb(1e999,0,0)'/></svg>",
       true, 2}, // undrawable transform dropped, syntax error ignored, bad numbers ignored
      {"<svg xmlns='http://www.w3.org/2000/svg'><path d='M 0 0 L 1e999 1 L 2 2'/>"
       "<polygon points='0 0 1 1 1e999 0'/></svg>",
       true, 1}, // the path keeps its lone move (nothing); the polygon its first two points
      {"<svg xmlns='http://www.w3.org/2000/svg'><unknown><rect width='1' height='1'/></unknown>"
       "<rect width='1' height='1' style='fill:; :red; stroke'/></svg>",
       true, 1},
      {"<svg><rect width='1' height='1'/></svg>", true, 1}, // no namespace at all: taken as SVG
  };
  for (const auto &c : cases) {
    Parsed p = parse(c.input);
    EXPECT_EQ(p.ok, c.ok) << c.input;
    if (!c.ok) {
      EXPECT_FALSE(p.diag.error.empty()) << c.input;
    } else if (p.ok) {
      EXPECT_EQ(leaves(p.doc).size(), c.shapes) << c.input;
    }
  }
  Parsed p = parse("<svg xmlns='http://www.w3.org/2000/svg'>\n  <rect>\n</svg>");
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.diag.line, 3);
}
