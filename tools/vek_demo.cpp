// The libvek demo: renders a built-in scene with exact-area anti-aliasing
// into an RGB buffer and writes it as a PNG file.  It is written against the
// C++ layer (libvek.hpp).
//
// The scene is laid out on a 960 x 720 design canvas of nine 320 x 240
// panels and scaled (uniformly, centred) to the requested size:
//   row 1  filled polygons and circles, opaque;
//          shapes under the plain signed sum of windings: a star whose
//          centre is covered twice, and a ring made of a disc and a reversed
//          smaller disc that cancels it;
//          strokes: miter, round and bevel joins (rows) with butt, round and
//          square caps (columns), the pen's centre line drawn over them;
//   row 2  one white shape on black, left without and right with gamma
//          tables (gamma 2.2): the edges differ;
//          translucent shapes blended over a checkerboard;
//          a dashed Bezier curve and a dashed circle;
//   row 3  boolean operations on a disc and a square: union, intersection,
//          exclusive-or and difference, the operands outlined;
//          a linear and a radial gradient through the render pipeline;
//          an RGB and an RGBA image drawn rotated and scaled.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libvek.hpp"

namespace {

constexpr int kDesignWidth = 960;
constexpr int kDesignHeight = 720;
// Largest width or height accepted: a 16384 x 16384 RGB image is 768 MiB.
constexpr int kMaxSide = 16384;
constexpr const char *kDefaultOutput = "vek_demo.png";

struct Image {
  int width, height;
  std::vector<uint8_t> pixels; // RGB, rows of 3 * width bytes
  int stride() const { return width * 3; }
  vek::ImageView view() { return {pixels.data(), width, height, stride(), vek::Format::rgb8}; }
};

// Maps design coordinates to pixels.
struct View {
  vek::Affine matrix;
  double scale;
  vek::IRect to_pixels(double x0, double y0, double x1, double y1) const {
    vek::Point a = vek::Point{x0, y0} * matrix, b = vek::Point{x1, y1} * matrix;
    return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)), static_cast<int>(std::lround(b.x)),
            static_cast<int>(std::lround(b.y))};
  }
};

// Shapes in design coordinates.  Like every shape of the scene they run
// counter-clockwise on screen (down their left side), the orientation that
// covers positively under the plain signed sum.
void add_circle(vek::PathBuilder &pb, double x, double y, double r, bool reversed = false) {
  vek::Vpath c = vek::circle(x, y, r);
  std::vector<VekPoint> pts;
  for (const VekVpath &e : c.elements()) pts.push_back({e.x, e.y});
  if (reversed) std::reverse(pts.begin(), pts.end());
  pb.polygon(pts);
}

// A regular polygon or star: n points, each `step` vertices on from the
// last, so step 2 of 5 is a pentagram.
void add_star(vek::PathBuilder &pb, double cx, double cy, double r, int n, int step, double turn = 0) {
  std::vector<VekPoint> pts;
  for (int i = 0; i < n; i++) {
    double a = turn - 2 * M_PI * ((i * step) % n) / n - M_PI / 2;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  pb.polygon(pts);
}

// A closed polygon, turned to run counter-clockwise on screen (with y down
// that is a negative shoelace sum).
void add_polygon(vek::PathBuilder &pb, std::vector<VekPoint> pts) {
  double area2 = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    const VekPoint &p = pts[i], &q = pts[(i + 1) % pts.size()];
    area2 += p.x * q.y - q.x * p.y;
  }
  if (area2 > 0) std::reverse(pts.begin(), pts.end());
  pb.polygon(pts);
}

// A rectangle with quarter-circle corners of radius r, as cubic curves.
void add_rounded_rect(vek::PathBuilder &pb, double x0, double y0, double x1, double y1, double r) {
  const double k = r * 0.5522847498; // control distance of a quarter circle
  pb.move_to(x0 + r, y0)
      .curve_to(x0 + r - k, y0, x0, y0 + r - k, x0, y0 + r)
      .line_to(x0, y1 - r)
      .curve_to(x0, y1 - r + k, x0 + r - k, y1, x0 + r, y1)
      .line_to(x1 - r, y1)
      .curve_to(x1 - r + k, y1, x1, y1 - r + k, x1, y1 - r)
      .line_to(x1, y0 + r)
      .curve_to(x1, y0 + r - k, x1 - r + k, y0, x1 - r, y0)
      .close();
}

// The path in pixel coordinates, curves flattened there.
vek::Vpath pixel_path(const vek::PathBuilder &pb, const View &view) {
  return vek::flatten(vek::transform(pb.bpath(), view.matrix), 0.25);
}

// The SVP of the path in pixel coordinates under the plain signed sum.
vek::Svp plain_svp(const vek::PathBuilder &pb, const View &view) { return vek::to_svp(pixel_path(pb, view)); }

// The area of the path in pixel coordinates under the non-zero rule.
vek::Svp filled_svp(const vek::PathBuilder &pb, const View &view) { return vek::fill(pixel_path(pb, view)); }

void fill_rect(Image &img, vek::IRect r, uint32_t rgb) {
  vek::ImageView v = img.view().sub(r);
  for (int y = v.y0; y < v.y0 + v.height; y++) vek_rgb_fill_run(v.at(v.x0, y), rgb >> 16, rgb >> 8, rgb, v.width);
}

// Panels of the first two rows: the filled shapes of the plain signed sum.
void draw_fills(Image &img, const View &view) {
  vek::ImageView all = img.view();
  auto blend = [&](const vek::PathBuilder &pb, uint32_t rgba) { vek::draw_alpha(all, plain_svp(pb, view), rgba); };

  // Opaque polygons and circles.
  vek::PathBuilder tri, hex, sliver;
  add_polygon(tri, {{110, 40}, {30, 200}, {170, 190}});
  blend(tri, 0x2a6fdbff);
  add_star(hex, 225, 80, 55, 6, 1, M_PI / 12);
  blend(hex, 0xf2a03dff);
  const uint32_t dots[6] = {0x1f9e78ff, 0x2fae5aff, 0x58b83cff, 0x8fc02cff, 0xc2c12aff, 0xe8b62cff};
  for (int i = 0; i < 6; i++) {
    vek::PathBuilder c;
    add_circle(c, 150 + 26 * i, 175 + 8 * std::sin(i), 3 + 2.5 * i);
    blend(c, dots[i]);
  }
  add_polygon(sliver, {{20, 225}, {300, 216}, {300, 212}}); // sub-pixel widths along its length
  blend(sliver, 0x303040ff);

  // The plain signed sum.  The pentagram's centre has winding number 2 and
  // still reads as covered, but where the inner pentagon's edges cut a
  // pixel its coverage passes one full pixel and wraps: thin light seams.
  // The reversed inner disc cancels the outer one and leaves a hole.
  vek::PathBuilder pentagram, ring;
  add_star(pentagram, 410, 115, 95, 5, 2);
  vek::draw_aa(all.sub(view.to_pixels(320, 0, 500, 240)), plain_svp(pentagram, view), 0x8e2c8f, 0xfaf3e6);
  add_circle(ring, 570, 115, 60);
  add_circle(ring, 570, 115, 34, true);
  blend(ring, 0xc23b3bff);

  // The same white shape without (left) and with (right) gamma tables.
  vek::AlphaGamma gamma(2.2);
  for (int half = 0; half < 2; half++) {
    double ox = 160.0 * half;
    vek::PathBuilder shape;
    add_circle(shape, ox + 80, 300, 45);
    for (int k = 0; k < 24; k++) { // thin spokes, one pixel wide, at many angles
      double a = M_PI * k / 12 + 0.1;
      double ux = std::cos(a), uy = std::sin(a), w = 0.5;
      double cx = ox + 80, cy = 410;
      add_polygon(shape, {{cx + 12 * ux - w * uy, cy + 12 * uy + w * ux},
                          {cx + 58 * ux - w * uy, cy + 58 * uy + w * ux},
                          {cx + 58 * ux + w * uy, cy + 58 * uy - w * ux},
                          {cx + 12 * ux + w * uy, cy + 12 * uy - w * ux}});
    }
    vek::draw_aa(all.sub(view.to_pixels(ox + 4, 244, ox + 156, 476)), plain_svp(shape, view), 0xffffff, 0x101010,
                 half ? gamma.get() : nullptr);
  }

  // Translucent shapes over a checkerboard.
  vek::IRect board = view.to_pixels(324, 244, 636, 476);
  int cell = std::max(1, static_cast<int>(std::lround(16 * view.scale)));
  for (int y = board.y0; y < board.y1; y += cell)
    for (int x = board.x0; x < board.x1; x += cell)
      fill_rect(img, vek::IRect{x, y, std::min(x + cell, board.x1), std::min(y + cell, board.y1)},
                (((x - board.x0) / cell + (y - board.y0) / cell) % 2) ? 0xd8d8d8 : 0x9a9a9a);
  const uint32_t colours[3] = {0xe0303099, 0x30c04099, 0x3050e099};
  for (int i = 0; i < 3; i++) {
    double a = 2 * M_PI * i / 3 - M_PI / 2;
    vek::PathBuilder c;
    add_circle(c, 480 + 40 * std::cos(a), 360 + 40 * std::sin(a), 58);
    blend(c, colours[i]);
  }
  vek::PathBuilder bar;
  add_star(bar, 480, 360, 105, 4, 1, M_PI / 9);
  blend(bar, 0xffffff40);
}

// Strokes: a chevron for every join (rows) and cap (columns), stroked in
// pixel space so that round parts are flattened to pixels, with the pen's
// centre line over it to show how far each cap reaches.
void draw_strokes(Image &img, const View &view) {
  const VekStrokeJoin joins[3] = {VEK_JOIN_MITER, VEK_JOIN_ROUND, VEK_JOIN_BEVEL};
  const VekStrokeCap caps[3] = {VEK_CAP_BUTT, VEK_CAP_ROUND, VEK_CAP_SQUARE};
  const uint32_t colours[3] = {0x2a6fdbff, 0xd0483cff, 0x1f9e78ff};
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 3; col++) {
      double x = 650 + 102 * col, y = 8 + 78 * row;
      vek::PathBuilder chevron;
      chevron.move_to(x + 20, y + 60).line_to(x + 50, y + 18).line_to(x + 80, y + 60);
      vek::Vpath line = pixel_path(chevron, view);
      vek::Stroke pen{.width = 15 * view.scale, .join = joins[row], .cap = caps[col], .miter_limit = 4};
      vek::draw_alpha(img.view(), vek::stroke(line, pen), colours[row]);
      vek::draw_alpha(img.view(), vek::stroke(line, {.width = std::max(1.0, view.scale)}), 0x101020c0);
    }
}

// A dashed Bezier curve over its faint undashed self, and a dashed circle.
void draw_dashes(Image &img, const View &view) {
  vek::PathBuilder wave;
  wave.move_to(664, 455).curve_to(720, 330, 780, 480, 820, 395).curve_to(850, 330, 900, 330, 936, 262);
  vek::Vpath curve = pixel_path(wave, view);
  const double s = view.scale;
  vek::draw_alpha(img.view(), vek::stroke(curve, {.width = 2 * s}), 0x30304040);
  const double pattern[4] = {26 * s, 10 * s, 4 * s, 10 * s};
  vek::Vpath dashed = vek::dash(curve, pattern);
  vek::draw_alpha(img.view(), vek::stroke(dashed, {.width = 7 * s, .join = VEK_JOIN_ROUND, .cap = VEK_CAP_ROUND}),
                  0x8e2c8fff);

  vek::Vpath ring = vek::transform(vek::circle(712, 300, 36), view.matrix);
  const double ticks[2] = {9 * s, 6 * s};
  vek::draw_alpha(img.view(), vek::stroke(vek::dash(ring, ticks), {.width = 8 * s}), 0xf2a03dff);
}

// Boolean operations on a disc and a square, one cell each: the result
// filled, the operands' outlines drawn over it.
void draw_booleans(Image &img, const View &view) {
  for (int op = 0; op < 4; op++) {
    double ox = 160.0 * (op % 2), oy = 480 + 120.0 * (op / 2);
    vek::PathBuilder disc, square;
    add_circle(disc, ox + 62, oy + 60, 38);
    add_polygon(square, {{ox + 72, oy + 30}, {ox + 132, oy + 30}, {ox + 132, oy + 90}, {ox + 72, oy + 90}});
    vek::Svp a = filled_svp(disc, view), b = filled_svp(square, view);
    vek::Svp result = op == 0 ? a | b : op == 1 ? a & b : op == 2 ? a ^ b : a - b;
    const uint32_t colours[4] = {0x2a6fdbff, 0xd0483cff, 0x1f9e78ff, 0xe8a02cff};
    fill_rect(img, view.to_pixels(ox + 4, oy + 4, ox + 156, oy + 116), 0xfaf6ee);
    vek::draw_alpha(img.view(), result, colours[op]);
    vek::Stroke hairline{.width = std::max(1.0, 1.2 * view.scale)};
    vek::draw_alpha(img.view(), vek::stroke(pixel_path(disc, view), hairline), 0x202030b0);
    vek::draw_alpha(img.view(), vek::stroke(pixel_path(square, view), hairline), 0x202030b0);
  }
}

// Gradients through the render pipeline: a rounded rectangle with a linear
// gradient and a sphere-like disc with a radial one, the focus up and left.
void draw_gradients(Image &img, const View &view) {
  vek::ImageView panel = img.view().sub(view.to_pixels(320, 480, 640, 720));
  if (panel.empty()) return; // a render needs at least one pixel
  vek::PathBuilder rounded;
  add_rounded_rect(rounded, 340, 500, 470, 700, 22);
  vek::Svp rect = filled_svp(rounded, view);
  vek::LinearGradient linear(vek::Point{340, 500} * view.matrix, vek::Point{470, 700} * view.matrix);
  linear.stop_rgba(0, 0x1b2a6bff).stop_rgba(0.55, 0x2fae9aff).stop_rgba(1, 0xf4e04dff);
  vek::Render::into(panel).gradient(linear).mask(rect).invoke();

  vek::PathBuilder disc;
  add_circle(disc, 560, 600, 66);
  vek::Svp ball = filled_svp(disc, view);
  vek::RadialGradient radial(vek::Point{560, 600} * view.matrix, 66 * view.scale, vek::Point{535, 572} * view.matrix);
  radial.stop_rgba(0, 0xfff6d8ff).stop_rgba(0.35, 0xf2a03dff).stop_rgba(1, 0x7a1f1fff);
  vek::Render::into(panel).gradient(radial).mask(ball).invoke();
}

// Images drawn through an affine matrix, nearest-neighbour: an RGB plaid
// rotated and scaled, and an RGBA colour wheel with a soft rim over it.
void draw_images(Image &img, const View &view) {
  const int pw = 12, ph = 9;
  std::vector<uint8_t> plaid(pw * ph * 3);
  for (int y = 0; y < ph; y++)
    for (int x = 0; x < pw; x++) {
      uint8_t *p = &plaid[(y * pw + x) * 3];
      p[0] = (x % 4 == 0) ? 200 : 60;
      p[1] = (y % 3 == 0) ? 170 : 90;
      p[2] = ((x + y) % 2) ? 150 : 110;
    }
  vek::Affine m = vek::Affine::scale(12) * vek::Affine::rotate(-14) * vek::Affine::translate(660, 520) * view.matrix;
  vek::draw_image(img.view(), {plaid.data(), pw, ph, pw * 3, vek::Format::rgb8}, m);

  const int n = 24;
  std::vector<uint8_t> wheel(n * n * 4);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0, r = std::hypot(dx, dy) / (n / 2.0);
      double hue = std::atan2(dy, dx) / (2 * M_PI) + 0.5;
      uint8_t *p = &wheel[(y * n + x) * 4];
      for (int c = 0; c < 3; c++) {
        double t = std::fabs(std::fmod(hue * 6 + 4 - 2 * c, 6.0) - 3) - 1; // hue to one channel
        p[c] = static_cast<uint8_t>(255 * std::clamp(t, 0.0, 1.0) * std::min(1.0, r + 0.25) +
                                    255 * (1 - std::min(1.0, r + 0.25)));
      }
      p[3] = static_cast<uint8_t>(255 * std::clamp((1 - r) * 5, 0.0, 1.0));
    }
  m = vek::Affine::translate(-n / 2.0, -n / 2.0) * vek::Affine::scale(4.2) * vek::Affine::rotate(20) *
      vek::Affine::translate(860, 620) * view.matrix;
  vek::draw_image(img.view(), {wheel.data(), n, n, n * 4, vek::Format::rgba8}, m);
}

void draw_scene(Image &img) {
  View view;
  view.scale =
      std::fmin(static_cast<double>(img.width) / kDesignWidth, static_cast<double>(img.height) / kDesignHeight);
  view.matrix = vek::Affine::scale(view.scale) * vek::Affine::translate((img.width - kDesignWidth * view.scale) / 2,
                                                                        (img.height - kDesignHeight * view.scale) / 2);

  // Background: a vertical ramp, one run a row.
  for (int y = 0; y < img.height; y++) {
    int t = img.height > 1 ? 255 * y / (img.height - 1) : 0;
    vek_rgb_fill_run(img.view().at(0, y), 236 - t / 12, 238 - t / 14, 244 - t / 20, img.width);
  }
  draw_fills(img, view);
  draw_strokes(img, view);
  draw_dashes(img, view);
  draw_booleans(img, view);
  draw_gradients(img, view);
  draw_images(img, view);
}

// Writes the image; returns an error message, empty on success.
std::string write_png(const Image &img, const char *path) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return std::string("cannot open '") + path + "' for writing: " + std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return "libpng could not start";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return std::string("libpng failed while writing '") + path + "'";
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.height; y++)
    png_write_row(png, const_cast<png_bytep>(img.pixels.data() + static_cast<size_t>(y) * img.stride()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) return std::string("cannot finish writing '") + path + "': " + std::strerror(errno);
  return "";
}

void usage(FILE *to) {
  std::fprintf(to,
               "usage: vek_demo [-o FILE] [-s WIDTHxHEIGHT]\n"
               "Renders the libvek demo scene (polygons and circles, a self-overlapping star\n"
               "under the signed winding sum, an edge with and without gamma tables,\n"
               "translucent shapes, strokes with every join and cap, dashes, boolean\n"
               "operations, gradients and transformed images) to a PNG file.\n"
               "\n"
               "  -o, --output FILE        where to write the PNG (default %s)\n"
               "  -s, --size WIDTHxHEIGHT  image size in pixels, each 1 to %d (default %dx%d)\n"
               "  -h, --help               show this help and exit\n",
               kDefaultOutput, kMaxSide, kDesignWidth, kDesignHeight);
}

// Parses "WIDTHxHEIGHT" with both sides in 1 .. kMaxSide.
bool parse_size(const char *text, int *width, int *height) {
  char *end;
  errno = 0;
  long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X') || errno) return false;
  const char *h_text = end + 1;
  long h = std::strtol(h_text, &end, 10);
  if (end == h_text || *end != '\0' || errno) return false;
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const char *output = kDefaultOutput;
  int width = kDesignWidth, height = kDesignHeight;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return 0;
    }
    if (arg == "-o" || arg == "--output" || arg == "-s" || arg == "--size") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vek_demo: %s needs a value (see --help)\n", arg.c_str());
        return 2;
      }
      const char *value = argv[++i];
      if (arg == "-o" || arg == "--output") {
        if (!*value) {
          std::fprintf(stderr, "vek_demo: the output path is empty\n");
          return 2;
        }
        output = value;
      } else if (!parse_size(value, &width, &height)) {
        std::fprintf(stderr, "vek_demo: bad size '%s': expected WIDTHxHEIGHT, each from 1 to %d\n", value, kMaxSide);
        return 2;
      }
      continue;
    }
    std::fprintf(stderr, "vek_demo: unknown argument '%s' (see --help)\n", arg.c_str());
    return 2;
  }

  Image img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  draw_scene(img);
  std::string error = write_png(img, output);
  if (!error.empty()) {
    std::fprintf(stderr, "vek_demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("vek_demo: wrote %s (%dx%d, libvek %s)\n", output, width, height, libvek_version);
  return 0;
}
