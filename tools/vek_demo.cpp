// The libvek demo: renders a built-in scene with exact-area anti-aliasing
// into an RGB buffer and writes it as a PNG file.
//
// The scene is laid out on a 640 x 480 design canvas in four panels and
// scaled (uniformly, centred) to the requested size:
//   top left      filled polygons and circles, opaque;
//   top right     shapes under the plain signed sum of windings: a star
//                 whose centre is covered twice, and a ring made of a disc
//                 and a reversed smaller disc that cancels it;
//   bottom left   one white shape on black, left without and right with
//                 gamma tables (gamma 2.2): the edges differ;
//   bottom right  translucent shapes blended over a checkerboard.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libvek.h"

namespace {

constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;
// Largest width or height accepted: a 16384 x 16384 RGB image is 768 MiB.
constexpr int kMaxSide = 16384;
constexpr const char *kDefaultOutput = "vek_demo.png";

struct Image {
  int width, height;
  std::vector<uint8_t> pixels; // RGB, rows of 3 * width bytes
  uint8_t *at(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 3; }
  int stride() const { return width * 3; }
};

// Maps design coordinates to pixels.
struct View {
  double matrix[6];
  double scale;
  VekIRect to_pixels(double x0, double y0, double x1, double y1) const {
    return {
        static_cast<int>(std::lround(x0 * scale + matrix[4])), static_cast<int>(std::lround(y0 * scale + matrix[5])),
        static_cast<int>(std::lround(x1 * scale + matrix[4])), static_cast<int>(std::lround(y1 * scale + matrix[5]))};
  }
};

// A polyline under construction, in design coordinates.
class Path {
public:
  void move(double x, double y) { add(VEK_MOVETO, x, y); }
  void line(double x, double y) { add(VEK_LINETO, x, y); }
  void append(const VekVpath *vp, bool reversed = false) {
    int n = 0;
    while (vp[n].code != VEK_END) n++;
    for (int i = 0; i < n; i++) {
      const VekVpath &e = vp[reversed ? n - 1 - i : i];
      add(i == 0 ? VEK_MOVETO : VEK_LINETO, e.x, e.y);
    }
  }
  void circle(double x, double y, double r, bool reversed = false) {
    VekVpath *c = vek_vpath_new_circle(x, y, r);
    append(c, reversed);
    free(c);
  }
  // A regular polygon or star: n points, each `step` vertices on from the
  // last, so step 2 of 5 is a pentagram.  Like every shape of the scene it
  // runs counter-clockwise on screen (down its left side), the orientation
  // that covers positively.
  void star(double cx, double cy, double r, int n, int step, double turn = 0) {
    for (int i = 0; i <= n; i++) {
      double a = turn - 2 * M_PI * ((i * step) % n) / n - M_PI / 2;
      if (i == 0)
        move(cx + r * std::cos(a), cy + r * std::sin(a));
      else
        line(cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }
  // A closed polygon, turned to run counter-clockwise on screen (with y
  // down that is a negative shoelace sum).
  void polygon(std::vector<VekPoint> pts) {
    double area2 = 0;
    for (size_t i = 0; i < pts.size(); i++) {
      const VekPoint &p = pts[i], &q = pts[(i + 1) % pts.size()];
      area2 += p.x * q.y - q.x * p.y;
    }
    if (area2 > 0) std::reverse(pts.begin(), pts.end());
    for (size_t i = 0; i <= pts.size(); i++)
      add(i == 0 ? VEK_MOVETO : VEK_LINETO, pts[i % pts.size()].x, pts[i % pts.size()].y);
  }
  // The SVP of the path in pixel coordinates.
  VekSvp *svp(const View &view) const {
    std::vector<VekVpath> vp = elements_;
    vp.push_back({VEK_END, 0, 0});
    VekVpath *pixels = vek_vpath_affine_transform(vp.data(), view.matrix);
    VekSvp *svp = vek_svp_from_vpath(pixels);
    free(pixels);
    return svp;
  }

private:
  void add(VekPathCode code, double x, double y) { elements_.push_back({code, x, y}); }
  std::vector<VekVpath> elements_;
};

// Blends rgba (0xRRGGBBAA) over the whole image where the path covers it.
void blend(Image &img, const View &view, const Path &path, uint32_t rgba) {
  VekSvp *svp = path.svp(view);
  vek_rgb_svp_alpha(svp, 0, 0, img.width, img.height, rgba, img.pixels.data(), img.stride());
  vek_svp_free(svp);
}

// Paints the pixel rectangle r between bg and fg by coverage.
void paint(Image &img, const View &view, const Path &path, VekIRect r, uint32_t fg, uint32_t bg,
           const VekAlphaGamma *gamma) {
  VekIRect all = {0, 0, img.width, img.height};
  vek_irect_intersect(&r, &r, &all);
  if (vek_irect_empty(&r)) return;
  VekSvp *svp = path.svp(view);
  vek_rgb_svp_aa(svp, r.x0, r.y0, r.x1, r.y1, fg, bg, img.at(r.x0, r.y0), img.stride(), gamma);
  vek_svp_free(svp);
}

void fill_rect(Image &img, VekIRect r, uint32_t rgb) {
  VekIRect all = {0, 0, img.width, img.height};
  vek_irect_intersect(&r, &r, &all);
  for (int y = r.y0; y < r.y1; y++) vek_rgb_fill_run(img.at(r.x0, y), rgb >> 16, rgb >> 8, rgb, r.x1 - r.x0);
}

void draw_scene(Image &img) {
  View view;
  view.scale =
      std::fmin(static_cast<double>(img.width) / kDesignWidth, static_cast<double>(img.height) / kDesignHeight);
  vek_affine_scale(view.matrix, view.scale, view.scale);
  view.matrix[4] = (img.width - kDesignWidth * view.scale) / 2;
  view.matrix[5] = (img.height - kDesignHeight * view.scale) / 2;

  // Background: a vertical ramp, one run a row.
  for (int y = 0; y < img.height; y++) {
    int t = img.height > 1 ? 255 * y / (img.height - 1) : 0;
    vek_rgb_fill_run(img.at(0, y), 236 - t / 12, 238 - t / 14, 244 - t / 20, img.width);
  }

  // Top left: opaque polygons and circles.
  Path tri;
  tri.polygon({{110, 40}, {30, 200}, {170, 190}});
  blend(img, view, tri, 0x2a6fdbff);
  Path hex;
  hex.star(225, 80, 55, 6, 1, M_PI / 12);
  blend(img, view, hex, 0xf2a03dff);
  const uint32_t dots[6] = {0x1f9e78ff, 0x2fae5aff, 0x58b83cff, 0x8fc02cff, 0xc2c12aff, 0xe8b62cff};
  for (int i = 0; i < 6; i++) {
    Path c;
    c.circle(150 + 26 * i, 175 + 8 * std::sin(i), 3 + 2.5 * i);
    blend(img, view, c, dots[i]);
  }
  Path sliver; // a long thin wedge: sub-pixel widths along its length
  sliver.polygon({{20, 225}, {300, 216}, {300, 212}});
  blend(img, view, sliver, 0x303040ff);

  // Top right: the plain signed sum.  The pentagram's centre has winding
  // number 2 and still reads as covered; the reversed inner disc cancels
  // the outer one and leaves a hole.
  Path pentagram;
  pentagram.star(410, 115, 95, 5, 2);
  paint(img, view, pentagram, view.to_pixels(320, 0, 500, 240), 0x8e2c8f, 0xfaf3e6, nullptr);
  Path ring;
  ring.circle(570, 115, 60);
  ring.circle(570, 115, 34, true);
  blend(img, view, ring, 0xc23b3bff);

  // Bottom left: the same white shape without (left) and with (right)
  // gamma tables.
  VekAlphaGamma *gamma = vek_alphagamma_new(2.2);
  for (int half = 0; half < 2; half++) {
    double ox = 160.0 * half;
    Path shape;
    shape.circle(ox + 80, 300, 45);
    for (int k = 0; k < 24; k++) { // thin spokes, one pixel wide, at many angles
      double a = M_PI * k / 12 + 0.1;
      double ux = std::cos(a), uy = std::sin(a), w = 0.5;
      double cx = ox + 80, cy = 410;
      shape.polygon({{cx + 12 * ux - w * uy, cy + 12 * uy + w * ux},
                     {cx + 58 * ux - w * uy, cy + 58 * uy + w * ux},
                     {cx + 58 * ux + w * uy, cy + 58 * uy - w * ux},
                     {cx + 12 * ux + w * uy, cy + 12 * uy - w * ux}});
    }
    paint(img, view, shape, view.to_pixels(ox + 4, 244, ox + 156, 476), 0xffffff, 0x101010, half ? gamma : nullptr);
  }
  vek_alphagamma_free(gamma);

  // Bottom right: translucent shapes over a checkerboard.
  VekIRect board = view.to_pixels(324, 244, 636, 476);
  int cell = std::max(1, static_cast<int>(std::lround(16 * view.scale)));
  for (int y = board.y0; y < board.y1; y += cell)
    for (int x = board.x0; x < board.x1; x += cell)
      fill_rect(img, {x, y, std::min(x + cell, board.x1), std::min(y + cell, board.y1)},
                (((x - board.x0) / cell + (y - board.y0) / cell) % 2) ? 0xd8d8d8 : 0x9a9a9a);
  const uint32_t colours[3] = {0xe0303099, 0x30c04099, 0x3050e099};
  for (int i = 0; i < 3; i++) {
    double a = 2 * M_PI * i / 3 - M_PI / 2;
    Path c;
    c.circle(480 + 40 * std::cos(a), 360 + 40 * std::sin(a), 58);
    blend(img, view, c, colours[i]);
  }
  Path bar;
  bar.star(480, 360, 105, 4, 1, M_PI / 9);
  blend(img, view, bar, 0xffffff40);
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
               "under the signed winding sum, an edge with and without gamma tables, and\n"
               "translucent shapes) to a PNG file.\n"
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
