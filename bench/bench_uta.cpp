// Microtile arrays: the damage region of a stroked 5000-segment polyline, and
// the rectangle list of a 4096 x 4096-pixel array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "libvek.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A random walk of n segments with steps of 1 to 10 units in any direction.
std::vector<VekVpath> random_walk(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<VekVpath> p = {{VEK_MOVETO_OPEN, 500, 500}};
  for (int i = 0; i < n; i++) {
    double step = 1 + 9 * unit(rng), a = 2 * kPi * unit(rng);
    p.push_back({VEK_LINETO, p.back().x + step * std::cos(a), p.back().y + step * std::sin(a)});
  }
  p.push_back({VEK_END, 0, 0});
  return p;
}

void BM_UtaFromStrokeSvp(benchmark::State &state) {
  std::vector<VekVpath> walk = random_walk(5000);
  VekSvp *svp = vek_svp_vpath_stroke(walk.data(), VEK_JOIN_ROUND, VEK_CAP_ROUND, 3, 4, 0.25);
  for (auto _ : state) {
    VekUta *uta = vek_uta_from_svp(svp);
    benchmark::DoNotOptimize(uta->tiles[0]);
    vek_uta_free(uta);
  }
  state.counters["segments"] = svp->n_segs;
  vek_svp_free(svp);
}
BENCHMARK(BM_UtaFromStrokeSvp)->Unit(benchmark::kMicrosecond);

// 128 x 128 tiles: scattered damage (a quarter of the tiles hold a random
// box, a quarter are full) or one full canvas.
void BM_RectListFromUta(benchmark::State &state) {
  constexpr int kTiles = 4096 / VEK_TILE_SIZE;
  VekUta *uta = vek_uta_new(0, 0, kTiles, kTiles);
  std::mt19937 rng(3);
  for (int i = 0; i < kTiles * kTiles; i++) {
    if (state.range(0) == 1) {
      uta->tiles[i] = 0x2020;
      continue;
    }
    unsigned kind = rng() % 4;
    int x0 = rng() % 32, y0 = rng() % 32;
    if (kind == 0) uta->tiles[i] = VEK_UTA_BBOX_CONS(x0, y0, x0 + 1 + rng() % (32 - x0), y0 + 1 + rng() % (32 - y0));
    if (kind == 1) uta->tiles[i] = 0x2020;
  }
  int n = 0;
  for (auto _ : state) {
    VekIRect *rects = vek_rect_list_from_uta(uta, 256, 256, &n);
    benchmark::DoNotOptimize(rects[0]);
    std::free(rects);
  }
  state.counters["rects"] = n;
  vek_uta_free(uta);
}
BENCHMARK(BM_RectListFromUta)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
