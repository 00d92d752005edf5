// Legacy uncrossing and rewinding of a self-intersecting 2000-vertex random
// polygon, beside the sweep-line intersector with the rewinding writer on the
// same input; and the growth of both legacy sweeps with the number of
// segments side by side, beside the sweeps as they were when they scanned
// their whole active list at every step (the test suite's oracle, the
// baseline here).
//
// The legacy code prints a line for every colinear case it meets (thousands
// per run, on both output streams); the benchmarks send both streams to
// /dev/null while they run and say so once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "../tests/svp_wind_legacy.h"
#include "libvek.h"

namespace {

constexpr int kVertices = 2000;

// Sends the standard output and error streams to /dev/null for its lifetime
// (file descriptors 1 and 2, so the library's writes go too) and restores
// them after.  Both streams are flushed at each switch so that nothing
// buffered before lands in /dev/null, or after in the terminal.
class QuietStreams {
public:
  QuietStreams() {
    static bool told = false;
    if (!told) {
      std::fprintf(stderr, "bench_legacy: the legacy code's colinear messages go to /dev/null\n");
      told = true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      close(null_fd);
    }
  }
  ~QuietStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (saved_out_ >= 0) dup2(saved_out_, 1), close(saved_out_);
    if (saved_err_ >= 0) dup2(saved_err_, 2), close(saved_err_);
  }
  QuietStreams(const QuietStreams &) = delete;
  QuietStreams &operator=(const QuietStreams &) = delete;

private:
  int saved_out_;
  int saved_err_;
};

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
  QuietStreams quiet;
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
  QuietStreams quiet;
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
  QuietStreams quiet;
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

// n long segments entering at different y at random x, most of them active
// at once, all slanted by `slant` over their height; each drifts from that
// by less than the mean gap between them, so that there are about as many
// crossings as segments.  A sweep that scans its active list at every step
// grows as n^2 on it.
VekSvp *side_by_side_svp(int n, unsigned seed, double slant) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  struct Seg {
    VekPoint a, b;
    int dir;
  };
  std::vector<Seg> segs;
  for (int i = 0; i < n; i++) {
    double x = u(rng), y = u(rng) / 4;
    segs.push_back({{x, y}, {x + slant + u(rng) / n, y + 500}, static_cast<int>(rng() & 1)});
  }
  std::sort(segs.begin(), segs.end(), [](const Seg &p, const Seg &q) { return p.a.y < q.a.y; });
  VekSvp *svp = vek_svp_new(n);
  svp->n_segs = 0;
  int cap = n;
  for (const Seg &s : segs) {
    VekPoint *points = static_cast<VekPoint *>(std::malloc(2 * sizeof(VekPoint)));
    points[0] = s.a;
    points[1] = s.b;
    vek_svp_add_segment(&svp, &cap, nullptr, 2, s.dir, points, nullptr);
  }
  return svp;
}

void growth(benchmark::internal::Benchmark *b) {
  b->ArgName("segs")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();
}

// Slant: 0 for upright segments, 500 for segments leaning right by their
// height's worth (the harder case for the entering search: each piece's x
// range spans many of its neighbours).
template <VekSvp *(*Uncross)(const VekSvp *), int Slant> void BM_UncrossSideBySide(benchmark::State &state) {
  QuietStreams quiet;
  VekSvp *svp = side_by_side_svp(static_cast<int>(state.range(0)), 11, Slant);
  int n_out = 0;
  for (auto _ : state) {
    VekSvp *out = Uncross(svp);
    n_out = out->n_segs;
    vek_svp_free(out);
  }
  state.counters["out_segs"] = n_out;
  state.SetComplexityN(state.range(0));
  vek_svp_free(svp);
}
BENCHMARK(BM_UncrossSideBySide<vek_svp_uncross, 0>)->Name("BM_LegacyUncrossSideBySide")->Apply(growth);
BENCHMARK(BM_UncrossSideBySide<vek_test::legacy_wind::uncross, 0>)
    ->Name("BM_LegacyUncrossSideBySide_Scanning")
    ->Apply(growth);
BENCHMARK(BM_UncrossSideBySide<vek_svp_uncross, 500>)->Name("BM_LegacyUncrossSlanted")->Apply(growth);
BENCHMARK(BM_UncrossSideBySide<vek_test::legacy_wind::uncross, 500>)
    ->Name("BM_LegacyUncrossSlanted_Scanning")
    ->Apply(growth);

template <VekSvp *(*Rewind)(const VekSvp *, VekWindRule), int Slant> void BM_RewindSideBySide(benchmark::State &state) {
  QuietStreams quiet;
  VekSvp *svp = side_by_side_svp(static_cast<int>(state.range(0)), 11, Slant);
  for (auto _ : state) vek_svp_free(Rewind(svp, VEK_WIND_RULE_ODDEVEN));
  state.SetComplexityN(state.range(0));
  vek_svp_free(svp);
}
BENCHMARK(BM_RewindSideBySide<vek_svp_rewind_uncrossed, 0>)->Name("BM_LegacyRewindSideBySide")->Apply(growth);
BENCHMARK(BM_RewindSideBySide<vek_test::legacy_wind::rewind_uncrossed, 0>)
    ->Name("BM_LegacyRewindSideBySide_Scanning")
    ->Apply(growth);
BENCHMARK(BM_RewindSideBySide<vek_svp_rewind_uncrossed, 500>)->Name("BM_LegacyRewindSlanted")->Apply(growth);
BENCHMARK(BM_RewindSideBySide<vek_test::legacy_wind::rewind_uncrossed, 500>)
    ->Name("BM_LegacyRewindSlanted_Scanning")
    ->Apply(growth);

} // namespace
