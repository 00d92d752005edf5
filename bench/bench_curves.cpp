// Flattening, dashing and outline extraction.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "libvek.h"
#include "vek_vpath_svp_private.h"

namespace {

// One subpath of n random cubics in a 1000 x 1000 box.
std::vector<VekBpath> random_cubics(int n) {
  // The fixed seed gives every run the same curves, so times and the point count can be compared
  // between runs.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<VekBpath> bez;
  bez.push_back({VEK_MOVETO_OPEN, 0, 0, 0, 0, u(rng), u(rng)});
  // A braced list evaluates its elements left to right, so the order of the draws, and with it the
  // shape, is fixed by the language.
  for (int i = 0; i < n; i++) bez.push_back({VEK_CURVETO, u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)});
  bez.push_back({VEK_END, 0, 0, 0, 0, 0, 0});
  return bez;
}

void BM_FlattenRandomCubics(benchmark::State &state) {
  std::vector<VekBpath> bez = random_cubics(10000);
  long points = 0;
  for (auto _ : state) {
    VekVpath *v = vek_bez_path_to_vec(bez.data(), 0.25);
    // The walk to VEK_END runs inside the timed loop, so its cost is part of the measured time.
    int n = 0;
    while (v[n].code != VEK_END) n++;
    points = n;
    benchmark::DoNotOptimize(v);
    std::free(v);
  }
  state.counters["points"] = static_cast<double>(points);
  // An item is one input curve; the factor must match the count passed to random_cubics.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FlattenRandomCubics)->Unit(benchmark::kMillisecond);

// Builds a malloc'd path ended by VEK_END, which the caller releases with std::free. With close
// set, the first point is appended again as a line, so pts must not be empty then.
VekVpath *path_of(const std::vector<VekPoint> &pts, VekPathCode first, bool close) {
  VekVpath *p = nullptr;
  int n = 0, cap = 0;
  for (size_t i = 0; i < pts.size(); i++) vek_vpath_add_point(&p, &n, &cap, i ? VEK_LINETO : first, pts[i].x, pts[i].y);
  if (close) vek_vpath_add_point(&p, &n, &cap, VEK_LINETO, pts[0].x, pts[0].y);
  vek_vpath_add_point(&p, &n, &cap, VEK_END, 0, 0);
  return p;
}

void BM_DashPolyline(benchmark::State &state) {
  // A random walk of 10 000 segments of length 0 to 20, pattern of period 16.
  std::mt19937 rng(777);
  std::uniform_real_distribution<double> step(-10, 10);
  std::vector<VekPoint> pts = {{0, 0}};
  for (int i = 0; i < 10000; i++) pts.push_back({pts.back().x + step(rng), pts.back().y + step(rng)});
  VekVpath *src = path_of(pts, VEK_MOVETO_OPEN, false);
  double lengths[4] = {6, 2, 3, 5};
  // The struct holds a pointer to lengths, so the array has to outlive each call that uses dash.
  VekVpathDash dash = {1.5, 4, lengths};
  for (auto _ : state) {
    VekVpath *v = vek_vpath_dash(src, &dash);
    benchmark::DoNotOptimize(v);
    std::free(v);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  std::free(src);
}
BENCHMARK(BM_DashPolyline)->Unit(benchmark::kMillisecond);

// 1000 squares on a grid sharing corners: 2000 segments, four end points at
// every inner lattice vertex.
VekSvp *squares_svp() {
  VekVpath *p = nullptr;
  int n = 0, cap = 0;
  for (int row = 0; row < 25; row++)
    for (int col = 0; col < 40; col++) {
      // Small whole numbers are exact in a double, so neighbours meet without rounding: column 3
      // ends at 30 + 10 = 40, just where column 4 starts.
      double x = col * 10, y = row * 10;
      vek_vpath_add_point(&p, &n, &cap, VEK_MOVETO, x, y);
      vek_vpath_add_point(&p, &n, &cap, VEK_LINETO, x + 10, y);
      vek_vpath_add_point(&p, &n, &cap, VEK_LINETO, x + 10, y + 10);
      vek_vpath_add_point(&p, &n, &cap, VEK_LINETO, x, y + 10);
      vek_vpath_add_point(&p, &n, &cap, VEK_LINETO, x, y);
    }
  vek_vpath_add_point(&p, &n, &cap, VEK_END, 0, 0);
  VekSvp *svp = vek_svp_from_vpath(p);
  std::free(p);
  return svp;
}

// A closed zigzag of 2000 edges, each its own y-monotone segment.
VekSvp *zigzag_svp() {
  std::vector<VekPoint> pts;
  // This chain runs rightwards with y alternating between 0 and 50; the next returns leftwards
  // between 100 and 150, so the two never cross.
  for (int i = 0; i < 1000; i++) pts.push_back({i * 1.0, (i % 2) * 50.0});
  for (int i = 999; i >= 0; i--) pts.push_back({i * 1.0, 100 + (i % 2) * 50.0});
  VekVpath *p = path_of(pts, VEK_MOVETO, true);
  VekSvp *svp = vek_svp_from_vpath(p);
  std::free(p);
  return svp;
}

// Shape and extraction function are template arguments, so both extractors are timed by the same
// body on the same input. Make runs once, outside the loop; only extraction and the release of its
// result are timed.
template <VekSvp *(*Make)(), VekVpath *(*Outline)(const VekSvp *)> void BM_Outline(benchmark::State &state) {
  VekSvp *svp = Make();
  for (auto _ : state) {
    VekVpath *v = Outline(svp);
    benchmark::DoNotOptimize(v);
    std::free(v);
  }
  // Must be read before svp is freed on the next line.
  state.counters["segments"] = svp->n_segs;
  vek_svp_free(svp);
}
BENCHMARK(BM_Outline<squares_svp, vek_vpath_from_svp>)
    ->Name("BM_OutlineSquares/indexed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outline<squares_svp, vek_vpath_from_svp_scan>)
    ->Name("BM_OutlineSquares/scan")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outline<zigzag_svp, vek_vpath_from_svp>)->Name("BM_OutlineZigzag/indexed")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outline<zigzag_svp, vek_vpath_from_svp_scan>)
    ->Name("BM_OutlineZigzag/scan")
    ->Unit(benchmark::kMicrosecond);

} // namespace
