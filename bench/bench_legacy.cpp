// Legacy uncrossing and rewinding of a self-intersecting 2000-vertex random
// polygon, beside the sweep-line intersector with the rewinding writer on the
// same input.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "libvek.h"

namespace {

constexpr int kVertices = 2000;

// A closed polygon of n random vertices in a 1000 x 1000 square: about 10^5
// crossings for n = 2000, so the time is spent on them.
VekSvp *random_polygon_svp(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(0, 1000);
  std::vector<VekVpath> path;
  for (int i = 0; i < n; i++) {
    double x = coord(rng), y = coord(rng);
    path.push_back({i == 0 ? VEK_MOVETO : VEK_LINETO, x, y});
  }
  path.push_back({VEK_LINETO, path[0].x, path[0].y});
  path.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(path.data());
}

// One run per winding rule, the rule as the argument.
void each_rule(benchmark::internal::Benchmark *b) {
  b->ArgName("rule")->DenseRange(VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_POSITIVE)->Unit(benchmark::kMillisecond);
}

void BM_LegacyUncross(benchmark::State &state) {
  VekSvp *svp = random_polygon_svp(kVertices, 7);
  int n_out = 0;
  for (auto _ : state) {
    VekSvp *uncrossed = vek_svp_uncross(svp);
    n_out = uncrossed->n_segs;
    vek_svp_free(uncrossed);
  }
  state.counters["in_segs"] = svp->n_segs;
  state.counters["out_segs"] = n_out;
  vek_svp_free(svp);
}
BENCHMARK(BM_LegacyUncross)->Unit(benchmark::kMillisecond);

void BM_LegacyUncrossAndRewind(benchmark::State &state) {
  VekSvp *svp = random_polygon_svp(kVertices, 7);
  VekWindRule rule = static_cast<VekWindRule>(state.range(0));
  int n_out = 0;
  for (auto _ : state) {
    VekSvp *uncrossed = vek_svp_uncross(svp);
    VekSvp *rewound = vek_svp_rewind_uncrossed(uncrossed, rule);
    n_out = rewound->n_segs;
    vek_svp_free(rewound);
    vek_svp_free(uncrossed);
  }
  state.counters["out_segs"] = n_out;
  vek_svp_free(svp);
}
BENCHMARK(BM_LegacyUncrossAndRewind)->Apply(each_rule);

// The rewinding pass alone, on an uncrossed input prepared once.
void BM_LegacyRewind(benchmark::State &state) {
  VekSvp *svp = random_polygon_svp(kVertices, 7);
  VekSvp *uncrossed = vek_svp_uncross(svp);
  VekWindRule rule = static_cast<VekWindRule>(state.range(0));
  for (auto _ : state) vek_svp_free(vek_svp_rewind_uncrossed(uncrossed, rule));
  state.counters["in_segs"] = uncrossed->n_segs;
  vek_svp_free(uncrossed);
  vek_svp_free(svp);
}
BENCHMARK(BM_LegacyRewind)->Apply(each_rule);

void BM_IntersectorSameInput(benchmark::State &state) {
  VekSvp *svp = random_polygon_svp(kVertices, 7);
  VekWindRule rule = static_cast<VekWindRule>(state.range(0));
  int n_out = 0;
  for (auto _ : state) {
    VekSvpWriter *writer = vek_svp_writer_rewind_new(rule);
    vek_svp_intersector(svp, writer);
    VekSvp *out = vek_svp_writer_rewind_reap(writer);
    n_out = out->n_segs;
    vek_svp_free(out);
  }
  state.counters["out_segs"] = n_out;
  vek_svp_free(svp);
}
BENCHMARK(BM_IntersectorSameInput)->Apply(each_rule);

} // namespace
