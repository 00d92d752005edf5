// Filling shapes: SVP construction, RGB and gray rendering into 1024 x 1024
// buffers, and a memset of the same buffer as the limit of what any fill
// can cost.
//
// Scenes:
//   star     one 1000-point star, radii 500 and 100, centred
//   circles  2000 circles of radius 3 to 20 (fixed seed), each filled on
//            its own within its bounding rectangle
//   rect     one 1000 x 1000 rectangle in a colour whose channels differ,
//            the whole buffer painted (background runs and one long run a row)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "libvek.h"

namespace {

constexpr int kSide = 1024;
constexpr int kStride = 3 * kSide; // RGB rows
constexpr uint32_t kFg = 0x3366cc; // channels differ: no byte-fill shortcut
constexpr uint32_t kBg = 0x000000;

VekVpath *star_path() {
  const int n = 1000;
  VekVpath *vp = static_cast<VekVpath *>(malloc((n + 2) * sizeof(VekVpath)));
  for (int i = 0; i <= n; i++) {
    double a = 2 * M_PI * (i % n) / n, r = i % 2 ? 100 : 500;
    vp[i] = {i == 0 ? VEK_MOVETO : VEK_LINETO, 512 + r * std::cos(a), 512 - r * std::sin(a)};
  }
  vp[n + 1] = {VEK_END, 0, 0};
  return vp;
}

VekVpath *rect_path() {
  VekVpath *vp = static_cast<VekVpath *>(malloc(6 * sizeof(VekVpath)));
  const double p[5][2] = {{12, 12}, {12, 1012}, {1012, 1012}, {1012, 12}, {12, 12}};
  for (int i = 0; i < 5; i++) vp[i] = {i == 0 ? VEK_MOVETO : VEK_LINETO, p[i][0], p[i][1]};
  vp[5] = {VEK_END, 0, 0};
  return vp;
}

std::vector<VekVpath *> circle_paths() {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> pos(20, kSide - 20), rad(3, 20);
  std::vector<VekVpath *> out;
  for (int i = 0; i < 2000; i++) {
    double x = pos(rng), y = pos(rng), r = rad(rng);
    out.push_back(vek_vpath_new_circle(x, y, r));
  }
  return out;
}

// A shape to fill and the rectangle it is filled in.
struct Piece {
  VekSvp *svp;
  VekIRect rect;
};

struct Scene {
  std::vector<VekVpath *> paths;
  std::vector<Piece> pieces;
  bool whole_buffer; // fill the whole buffer rather than each bounding box
};

Scene make_scene(int which) {
  Scene s;
  s.whole_buffer = which != 1;
  if (which == 0) s.paths.push_back(star_path());
  if (which == 1) s.paths = circle_paths();
  if (which == 2) s.paths.push_back(rect_path());
  for (VekVpath *vp : s.paths) {
    VekIRect r;
    vek_vpath_bbox_irect(vp, &r);
    if (s.whole_buffer) r = {0, 0, kSide, kSide};
    s.pieces.push_back({vek_svp_from_vpath(vp), r});
  }
  return s;
}

void free_scene(Scene &s) {
  for (VekVpath *vp : s.paths) free(vp);
  for (Piece &p : s.pieces) vek_svp_free(p.svp);
}

const char *const kSceneNames[] = {"star", "circles", "rect"};

void BM_SvpFromVpath(benchmark::State &state) {
  Scene s = make_scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (VekVpath *vp : s.paths) {
      VekSvp *svp = vek_svp_from_vpath(vp);
      benchmark::DoNotOptimize(svp);
      vek_svp_free(svp);
    }
  }
  state.SetLabel(kSceneNames[state.range(0)]);
  free_scene(s);
}

// Renders every piece of the scene state.range(0) into a buffer of
// bytes_per_pixel bytes a pixel with draw(piece, pixel (x0, y0), stride).
template <typename Draw> void run_renderer(benchmark::State &state, int bytes_per_pixel, Draw draw) {
  Scene s = make_scene(static_cast<int>(state.range(0)));
  const int stride = bytes_per_pixel * kSide;
  std::vector<uint8_t> buf(static_cast<size_t>(stride) * kSide, 0x40);
  for (auto _ : state) {
    for (const Piece &p : s.pieces) draw(p, buf.data() + p.rect.y0 * stride + p.rect.x0 * bytes_per_pixel, stride);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kSceneNames[state.range(0)]);
  if (s.whole_buffer) state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
  free_scene(s);
}

void BM_RgbSvpAA(benchmark::State &state) {
  run_renderer(state, 3, [](const Piece &p, uint8_t *origin, int stride) {
    vek_rgb_svp_aa(p.svp, p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1, kFg, kBg, origin, stride, nullptr);
  });
}

void BM_RgbSvpAlpha(benchmark::State &state) {
  run_renderer(state, 3, [](const Piece &p, uint8_t *origin, int stride) {
    vek_rgb_svp_alpha(p.svp, p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1, (kFg << 8) | 0xff, origin, stride);
  });
}

void BM_GraySvpAA(benchmark::State &state) {
  run_renderer(state, 1, [](const Piece &p, uint8_t *origin, int stride) {
    vek_gray_svp_aa(p.svp, p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1, origin, stride);
  });
}

// The coverage iterator alone: every scan line computed and handed to a
// callback that only keeps the step count, no pixels written.
void BM_SvpRenderAA(benchmark::State &state) {
  Scene s = make_scene(static_cast<int>(state.range(0)));
  auto keep = [](void *data, int, int, VekSvpRenderAAStep *, int n_steps) { *static_cast<int64_t *>(data) += n_steps; };
  int64_t steps = 0;
  for (auto _ : state) {
    for (const Piece &p : s.pieces) vek_svp_render_aa(p.svp, p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1, keep, &steps);
    benchmark::DoNotOptimize(steps);
  }
  state.SetLabel(kSceneNames[state.range(0)]);
  free_scene(s);
}

// The limit: one memset of the buffer (RGB: 3 bytes a pixel, gray: 1).
void BM_Memset(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * kSide * kSide;
  std::vector<uint8_t> buf(bytes);
  int v = 0;
  for (auto _ : state) {
    std::memset(buf.data(), ++v & 0xff, bytes);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) == 3 ? "rgb buffer" : "gray buffer");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// A fill of one long run of a colour whose channels differ.
void BM_RgbFillRun(benchmark::State &state) {
  std::vector<uint8_t> buf(static_cast<size_t>(kStride) * kSide);
  for (auto _ : state) {
    for (int y = 0; y < kSide; y++) vek_rgb_fill_run(buf.data() + y * kStride, 0x33, 0x66, 0xcc, kSide);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}

BENCHMARK(BM_SvpFromVpath)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbSvpAA)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbSvpAlpha)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraySvpAA)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SvpRenderAA)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Arg(3)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbFillRun)->Unit(benchmark::kMicrosecond);

} // namespace
