// The C++ layer beside the C calls it wraps, on the same work in the same
// run: the layer should cost nothing, so each pair's ratio is the figure
// (single times move by some 20 % on the shared machine).
//
// Pairs:
//   Points    10 000 points mapped by an affine matrix: point by point with
//             operator*, and the span at once
//   Path      a 1000-point closed polyline built point by point
//   Triangle  one small triangle filled and drawn into a 32 x 32 RGB buffer
//             (the per-call overhead of owners and views shows here if at all)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "libvek.hpp"

namespace {

constexpr int kPoints = 10000;
constexpr int kPathPoints = 1000;
const double kMatrix[6] = {0.8, 0.6, -0.6, 0.8, 12.5, -3.25};
const VekVpath kTriangle[] = {
    {VEK_MOVETO, 3, 3}, {VEK_LINETO, 12, 29}, {VEK_LINETO, 29, 9}, {VEK_LINETO, 3, 3}, {VEK_END, 0, 0}};

std::vector<VekPoint> input_points() {
  std::vector<VekPoint> p(kPoints);
  for (int i = 0; i < kPoints; i++) p[i] = {std::cos(i * 0.37) * 100, std::sin(i * 0.91) * 100};
  return p;
}

void BM_Points_C(benchmark::State &state) {
  std::vector<VekPoint> in = input_points(), out(kPoints);
  for (auto _ : state) {
    for (int i = 0; i < kPoints; i++) vek_affine_point(&out[i], &in[i], kMatrix);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Points_C);

void BM_Points_Cxx(benchmark::State &state) {
  std::vector<VekPoint> in = input_points(), out(kPoints);
  const vek::Affine m = vek::Affine::from(kMatrix);
  for (auto _ : state) {
    for (int i = 0; i < kPoints; i++) out[i] = in[i] * m;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Points_Cxx);

void BM_Points_CxxSpan(benchmark::State &state) {
  std::vector<VekPoint> in = input_points(), out(kPoints);
  const vek::Affine m = vek::Affine::from(kMatrix);
  for (auto _ : state) {
    vek::transform(in, out, m);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Points_CxxSpan);

void BM_Path_C(benchmark::State &state) {
  for (auto _ : state) {
    VekVpath *v = nullptr;
    int n = 0, cap = 0;
    for (int i = 0; i < kPathPoints; i++) vek_vpath_add_point(&v, &n, &cap, i == 0 ? VEK_MOVETO : VEK_LINETO, i, i % 7);
    vek_vpath_add_point(&v, &n, &cap, VEK_LINETO, 0, 0);
    vek_vpath_add_point(&v, &n, &cap, VEK_END, 0, 0);
    benchmark::DoNotOptimize(v);
    std::free(v);
  }
}
BENCHMARK(BM_Path_C);

void BM_Path_Cxx(benchmark::State &state) {
  for (auto _ : state) {
    vek::PathBuilder pb;
    pb.move_to(0, 0);
    for (int i = 1; i < kPathPoints; i++) pb.line_to(i, i % 7);
    vek::Vpath v = pb.close().vpath();
    benchmark::DoNotOptimize(v.get());
  }
}
BENCHMARK(BM_Path_Cxx);

void BM_Triangle_C(benchmark::State &state) {
  std::vector<uint8_t> buf(32 * 32 * 3);
  for (auto _ : state) {
    VekSvp *svp = vek_svp_from_vpath(kTriangle);
    VekSvpWriter *w = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
    vek_svp_intersector(svp, w);
    VekSvp *clean = vek_svp_writer_rewind_reap(w);
    vek_rgb_svp_aa(clean, 0, 0, 32, 32, 0x000000, 0xffffff, buf.data(), 96, nullptr);
    vek_svp_free(clean);
    vek_svp_free(svp);
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_Triangle_C);

void BM_Triangle_Cxx(benchmark::State &state) {
  std::vector<uint8_t> buf(32 * 32 * 3);
  for (auto _ : state) {
    vek::draw_aa({buf.data(), 32, 32, 96, vek::Format::rgb8}, vek::fill(kTriangle), 0x000000, 0xffffff);
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_Triangle_Cxx);

} // namespace
