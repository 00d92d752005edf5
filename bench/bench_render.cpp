// The render pipeline on the scenes of the rasterizer benchmarks, into a
// 1024 x 1024 destination, each beside vek_rgb_svp_aa on the same scene:
//   star:    one 1000-point star (radii 500 and 100) over the whole buffer;
//   circles: 2000 circles of radius 3 to 20, each filled on its own over its
//            bounding box.
// Variants: solid on the fast path (cleared RGB), solid on the general path
// (RGBA with straight alpha), linear and radial gradients, solid and
// gradients through a buffer mask, and 16-bit RGBA.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "libvek.h"

namespace {

// Times the render pipeline and the direct RGB renderer over prebuilt lists of shapes. Each
// benchmark takes its list from scene() and allocates one Target before its timed loop, so neither
// is measured. In the loop render_shape sets up one VekRender per shape, attaches the SVP, an
// optional mask and an image source, then invokes it. The shapes share the Target, which is not
// reset between iterations. The pixel size from bytes_of must agree with the strides and formats
// in render_shape.
constexpr int kSize = 1024;

struct Shape {
  VekSvp *svp;
  VekIRect box; // the rectangle it is rendered over
};

// Consumes vp, which must come from malloc. The scenes keep the returned SVPs in static storage
// until the program ends.
VekSvp *svp_of(VekVpath *vp) {
  VekSvp *svp = vek_svp_from_vpath(vp);
  std::free(vp);
  return svp;
}

// Points run with decreasing angle, which (y down) covers positively.
std::vector<Shape> star_scene() {
  const int n = 1000;
  // Room for n vertices, the repeated first vertex and the VEK_END entry.
  VekVpath *vp = static_cast<VekVpath *>(std::malloc((n + 2) * sizeof(VekVpath)));
  for (int i = 0; i <= n; i++) {
    // i % n makes the last point repeat the first exactly: i = 0 and i = 1000 both give angle 0
    // and, being even, radius 500, hence (1012, 512). An odd n would close on the inner radius
    // instead.
    double a = -2 * M_PI * (i % n) / n, r = i % 2 ? 100 : 500;
    vp[i] = {i == 0 ? VEK_MOVETO : VEK_LINETO, 512 + r * std::cos(a), 512 + r * std::sin(a)};
  }
  vp[n + 1] = {VEK_END, 0, 0};
  return {{svp_of(vp), {0, 0, kSize, kSize}}};
}

std::vector<Shape> circle_scene() {
  std::mt19937 rng(2000);
  // The margin of 20 matches the largest radius, so every circle stays inside the buffer: a centre
  // at x = 20 with radius 19 starts at x = 1. Target::at does no bounds check and relies on this.
  std::uniform_real_distribution<double> pos(20, kSize - 20), radius(3, 20);
  std::vector<Shape> shapes;
  for (int i = 0; i < 2000; i++) {
    double x = pos(rng), y = pos(rng), r = radius(rng);
    VekVpath *vp = vek_vpath_new_circle(x, y, r);
    VekIRect box;
    // Has to come before svp_of, which frees the path.
    vek_vpath_bbox_irect(vp, &box);
    shapes.push_back({svp_of(vp), box});
  }
  return shapes;
}

// The first call builds both scenes, whichever is asked for; later calls return references to the
// same lists. Any value but 0 selects the circles.
const std::vector<Shape> &scene(int which) {
  static const std::vector<Shape> star = star_scene(), circles = circle_scene();
  return which == 0 ? star : circles;
}

const char *scene_name(int which) { return which == 0 ? "star" : "circles"; }

enum Variant { kFast, kGeneral, kLinear, kRadial, kMasked, kDeep, kLinearMasked, kRadialMasked };

struct Target {
  int n_bytes; // per pixel
  std::vector<uint8_t> buf;
  std::vector<uint8_t> mask;
  explicit Target(int bytes) : n_bytes(bytes), buf(static_cast<size_t>(kSize) * kSize * bytes) {
    mask.resize(static_cast<size_t>(kSize) * kSize);
    // The mask varies per pixel and repeats every 256 pixels: (5, 3) gives 6 and (300, 0) gives
    // 300 - 256 = 44.
    for (int y = 0; y < kSize; y++)
      for (int x = 0; x < kSize; x++) mask[y * kSize + x] = static_cast<uint8_t>((x ^ y) & 0xff);
  }
  uint8_t *at(int x, int y) { return buf.data() + (static_cast<size_t>(y) * kSize + x) * n_bytes; }
};

VekGradientStop gradient_stop(double offset, uint16_t r, uint16_t g, uint16_t b) {
  VekGradientStop s = {};
  s.offset = offset;
  s.color[0] = r;
  s.color[1] = g;
  s.color[2] = b;
  s.color[3] = 0xffff;
  return s;
}

void render_shape(Variant v, const Shape &s, Target &t) {
  const VekIRect &b = s.box;
  // Each 16-bit channel is an 8-bit value times 257 (0x20 becomes 0x2020), so this is the 0x2080d0
  // that BM_RgbSvpAa draws with.
  const uint16_t fg[4] = {0x2020, 0x8080, 0xd0d0, 0xffff};
  static VekGradientStop stops[3] = {gradient_stop(0, 0xffff, 0, 0), gradient_stop(0.5, 0, 0xffff, 0),
                                     gradient_stop(1, 0, 0, 0xffff)};
  VekRender *r;
  switch (v) {
  case kFast:
  case kMasked:
    // The pointer is to the box's first pixel, but the stride is that of a full buffer row, 3072
    // bytes, so that successive rows of a small box land below each other.
    r = vek_render_new(b.x0, b.y0, b.x1, b.y1, t.at(b.x0, b.y0), kSize * 3, 3, 8, VEK_ALPHA_NONE, nullptr);
    vek_render_clear_rgb(r, 0xffffff);
    vek_render_svp(r, s.svp);
    // The mask is placed over the whole buffer, not over the shape's box.
    if (v == kMasked) vek_render_mask(r, 0, 0, kSize, kSize, t.mask.data(), kSize);
    vek_render_image_solid(r, fg);
    break;
  case kGeneral:
    r = vek_render_new(b.x0, b.y0, b.x1, b.y1, t.at(b.x0, b.y0), kSize * 4, 3, 8, VEK_ALPHA_STRAIGHT, nullptr);
    vek_render_svp(r, s.svp);
    vek_render_image_solid(r, fg);
    break;
  case kLinear:
  case kLinearMasked: {
    r = vek_render_new(b.x0, b.y0, b.x1, b.y1, t.at(b.x0, b.y0), kSize * 3, 3, 8, VEK_ALPHA_NONE, nullptr);
    vek_render_svp(r, s.svp);
    if (v == kLinearMasked) vek_render_mask(r, 0, 0, kSize, kSize, t.mask.data(), kSize);
    VekLinearGradient g = {1.0 / 300, 1.0 / 700, 0, VEK_GRADIENT_REFLECT, 3, stops};
    vek_render_gradient_linear(r, &g);
    break;
  }
  case kRadial:
  case kRadialMasked: {
    r = vek_render_new(b.x0, b.y0, b.x1, b.y1, t.at(b.x0, b.y0), kSize * 3, 3, 8, VEK_ALPHA_NONE, nullptr);
    vek_render_svp(r, s.svp);
    if (v == kRadialMasked) vek_render_mask(r, 0, 0, kSize, kSize, t.mask.data(), kSize);
    // The matrix maps the circle of radius 500 around (512, 512) to the unit circle: x = 1012
    // becomes 1012 / 500 - 512 / 500 = 1.
    VekRadialGradient g = {{1.0 / 500, 0, 0, 1.0 / 500, -512.0 / 500, -512.0 / 500}, 0.3, -0.2, 3, stops};
    vek_render_gradient_radial(r, &g);
    break;
  }
  case kDeep:
  // Sharing the default label ensures that r is set on every path to vek_render_invoke.
  default:
    r = vek_render_new(b.x0, b.y0, b.x1, b.y1, t.at(b.x0, b.y0), kSize * 8, 3, 16, VEK_ALPHA_STRAIGHT, nullptr);
    vek_render_svp(r, s.svp);
    vek_render_image_solid(r, fg);
    break;
  }
  vek_render_invoke(r);
}

// Three colour channels plus alpha take 4 bytes at 8 bits and 8 bytes at 16 bits; the others have
// no alpha. A variant with another layout needs a change here as well as in render_shape, or
// Target::at yields wrong addresses.
int bytes_of(Variant v) { return v == kGeneral ? 4 : v == kDeep ? 8 : 3; }

void BM_Pipeline(benchmark::State &state, Variant v) {
  const auto &shapes = scene(static_cast<int>(state.range(0)));
  Target t(bytes_of(v));
  for (auto _ : state) {
    for (const Shape &s : shapes) render_shape(v, s, t);
    benchmark::DoNotOptimize(t.buf.data());
  }
  state.SetLabel(scene_name(static_cast<int>(state.range(0))));
}

// The direct renderer on the same scene and buffer layout as the fast path.
void BM_RgbSvpAa(benchmark::State &state) {
  const auto &shapes = scene(static_cast<int>(state.range(0)));
  Target t(3);
  for (auto _ : state) {
    for (const Shape &s : shapes)
      vek_rgb_svp_aa(s.svp, s.box.x0, s.box.y0, s.box.x1, s.box.y1, 0x2080d0, 0xffffff, t.at(s.box.x0, s.box.y0),
                     kSize * 3, nullptr);
    benchmark::DoNotOptimize(t.buf.data());
  }
  state.SetLabel(scene_name(static_cast<int>(state.range(0))));
}

// Arg(0) is the star and Arg(1) the circles, as scene() and scene_name() read them.
BENCHMARK(BM_RgbSvpAa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, solid_fast_rgb, kFast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, solid_general_rgba, kGeneral)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, solid_rgb_buffer_mask, kMasked)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, linear_rgb, kLinear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, linear_rgb_buffer_mask, kLinearMasked)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, radial_rgb, kRadial)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, radial_rgb_buffer_mask, kRadialMasked)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, solid_rgba16, kDeep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
