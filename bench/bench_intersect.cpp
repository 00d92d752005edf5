// Intersector benchmarks: random segments (growth with N), a self-intersecting
// polygon under each rule, the union of two star polygons swept together,
// growth on inputs that keep many records active, and the event queue alone
// beside its former code.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "../tests/pri_former.h"
#include "libvek.h"
#include "vek_misc_private.h"
#include "vek_pri_private.h"

namespace {

// N random line segments of length up to about 14 in a square whose side
// grows as sqrt(N), so that the number of crossings per segment stays about
// constant and the growth of the time shows the cost of the sweep's
// structures rather than of its output.  Each is an open two-point subpath:
// one SVP segment.
VekSvp *random_segments(int n) {
  std::mt19937 rng(2024);
  double side = 10 * std::sqrt(static_cast<double>(n));
  std::uniform_real_distribution<double> pos(0, side), d(-10, 10);
  std::vector<VekVpath> vp;
  for (int i = 0; i < n; i++) {
    double x = pos(rng), y = pos(rng);
    vp.push_back({VEK_MOVETO_OPEN, x, y});
    vp.push_back({VEK_LINETO, x + d(rng), y + d(rng)});
  }
  vp.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(vp.data());
}

// A closed polygon of n random vertices in a 1000 x 1000 square.
VekSvp *random_polygon(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 1000);
  std::vector<VekVpath> vp;
  double x0 = pos(rng), y0 = pos(rng);
  vp.push_back({VEK_MOVETO, x0, y0});
  for (int i = 1; i < n; i++) vp.push_back({VEK_LINETO, pos(rng), pos(rng)});
  vp.push_back({VEK_LINETO, x0, y0});
  vp.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(vp.data());
}

// A star polygon: n points on a circle of radius r around (cx, cy),
// alternating with n points on a circle of radius r / 2, run so that its
// inside has winding number +1.
VekSvp *star(int n, double cx, double cy, double r) {
  std::vector<VekVpath> vp;
  for (int i = 0; i < n; i++) {
    double t = -2 * std::numbers::pi * i / n, rr = (i & 1) ? r / 2 : r;
    vp.push_back({i == 0 ? VEK_MOVETO : VEK_LINETO, cx + rr * std::cos(t), cy + rr * std::sin(t)});
  }
  vp.push_back({VEK_LINETO, vp[0].x, vp[0].y});
  vp.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(vp.data());
}

void run(benchmark::State &state, const VekSvp *svp, VekWindRule rule) {
  int n_out = 0;
  for (auto _ : state) {
    VekSvpWriter *w = vek_svp_writer_rewind_new(rule);
    vek_svp_intersector(svp, w);
    VekSvp *out = vek_svp_writer_rewind_reap(w);
    n_out = out->n_segs;
    vek_svp_free(out);
  }
  state.counters["in_segs"] = svp->n_segs;
  state.counters["out_segs"] = n_out;
}

void BM_RandomSegments(benchmark::State &state) {
  VekSvp *svp = random_segments(static_cast<int>(state.range(0)));
  // Under the odd-even rule every piece of every segment separates an odd
  // from an even region, so all of the sweep's output is kept.
  run(state, svp, VEK_WIND_RULE_ODDEVEN);
  state.SetComplexityN(state.range(0));
  vek_svp_free(svp);
}
BENCHMARK(BM_RandomSegments)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SelfIntersectingPolygon(benchmark::State &state) {
  VekSvp *svp = random_polygon(2000);
  run(state, svp, static_cast<VekWindRule>(state.range(0)));
  vek_svp_free(svp);
}
BENCHMARK(BM_SelfIntersectingPolygon)
    ->ArgName("rule")
    ->DenseRange(VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_POSITIVE)
    ->Unit(benchmark::kMillisecond);

// The 2000-vertex random polygon in 1024 x 1024 cleaned as a user cleans
// it: vek_svp_from_vpath from the vertices, then the intersector with the
// non-zero rewinding writer (the peers benchmark has Clipper on the same).
void BM_CleanRandomPolygonNonZero(benchmark::State &state) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> u(0, 1024);
  std::vector<VekVpath> vp;
  for (int i = 0; i < 2000; i++) vp.push_back({i ? VEK_LINETO : VEK_MOVETO, u(rng), u(rng)});
  vp.push_back({VEK_LINETO, vp[0].x, vp[0].y});
  vp.push_back({VEK_END, 0, 0});
  int n_out = 0;
  for (auto _ : state) {
    VekSvp *raw = vek_svp_from_vpath(vp.data());
    VekSvpWriter *w = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
    vek_svp_intersector(raw, w);
    vek_svp_free(raw);
    VekSvp *out = vek_svp_writer_rewind_reap(w);
    n_out = out->n_segs;
    vek_svp_free(out);
  }
  state.counters["out_segs"] = n_out;
}
BENCHMARK(BM_CleanRandomPolygonNonZero)->Unit(benchmark::kMillisecond);

void BM_UnionOfTwoStars(benchmark::State &state) {
  VekSvp *a = star(5000, 500, 500, 400);
  VekSvp *b = star(5000, 700, 550, 400);
  int n_out = 0;
  for (auto _ : state) {
    VekSvp *u = vek_svp_union(a, b);
    n_out = u->n_segs;
    vek_svp_free(u);
  }
  state.counters["in_segs"] = a->n_segs + b->n_segs;
  state.counters["out_segs"] = n_out;
  vek_svp_free(a);
  vek_svp_free(b);
}
BENCHMARK(BM_UnionOfTwoStars)->Unit(benchmark::kMillisecond);

// The event queue's share of the sweep over the random polygon of
// BM_CleanRandomPolygonNonZero: about 1 800 events queued, each crossing
// taking two events of one key and queueing two of one new key somewhere
// below (a new event climbs about one level on average there).  The same
// keys go to the queue and to its former code (the baseline, in the same
// run); both give the same events in the same order.
constexpr int kQueueEvents = 1800;
constexpr int kQueueCrossings = 200000;

struct LibraryQueue {
  VekPriQ *pq = vek_pri_new();
  ~LibraryQueue() { vek_pri_free(pq); }
  void insert(VekPriPoint *e) { vek_pri_insert(pq, e); }
  VekPriPoint *choose() { return vek_pri_choose(pq); }
};

struct FormerQueue {
  vek_test::FormerPriQ q;
  void insert(VekPriPoint *e) { q.insert(e); }
  VekPriPoint *choose() { return q.choose(); }
};

template <typename Queue> void run_queue(benchmark::State &state) {
  // Distances below the taken pair up to the canvas' height, so that the
  // queued events span about the canvas as the sweep's do; x anywhere.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> pos(0, 1024);
  std::vector<double> dy(kQueueCrossings), xs(kQueueCrossings);
  for (int i = 0; i < kQueueCrossings; i++) dy[i] = pos(rng), xs[i] = pos(rng);
  std::vector<VekPriPoint> events(kQueueEvents);
  double checksum = 0;
  for (auto _ : state) {
    Queue q;
    for (int i = 0; i < kQueueEvents; i++) {
      events[i] = {xs[i / 2], dy[i / 2], nullptr};
      q.insert(&events[i]);
    }
    for (int i = 0; i < kQueueCrossings; i++) {
      VekPriPoint *a = q.choose(), *b = q.choose();
      double y = a->y;
      a->x = b->x = xs[i];
      a->y = b->y = y + dy[i];
      q.insert(a);
      q.insert(b);
      checksum += y;
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kQueueCrossings);
}

void BM_EventQueue(benchmark::State &state) { run_queue<LibraryQueue>(state); }
void BM_EventQueueFormer(benchmark::State &state) { run_queue<FormerQueue>(state); }
BENCHMARK(BM_EventQueue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventQueueFormer)->Unit(benchmark::kMillisecond);

// Growth on inputs that keep many records active with few crossings: the
// time per segment should grow as log N, not as N.
//   0 parallel: N long, nearly vertical segments entering at N different y,
//     at random x (every entry searches an active list of up to N records);
//   1 fan: N / 2 segments ending at one point and N / 2 starting there;
//   2 line: N / 2 V shapes with their bottoms on one horizontal line between
//     N / 2 long segments starting on it (a commit list of N entries).
VekSvp *hostile_segments(int kind, int n) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<VekVpath> vp;
  auto add = [&vp](std::initializer_list<VekPoint> pts) {
    bool first = true;
    for (VekPoint p : pts) {
      vp.push_back({first ? VEK_MOVETO_OPEN : VEK_LINETO, p.x, p.y});
      first = false;
    }
  };
  for (int i = 0; i < n; i++) {
    double x = u(rng) * n, t = (i + 0.5) / n * 3 - 1.5, w = i * 2.0;
    if (kind == 0)
      add({{x, i * 1e-3}, {x + 0.3, 1e6}});
    else if (kind == 1)
      add(i % 2 ? std::initializer_list<VekPoint>{{t * 100, -100}, {0, 0}}
                : std::initializer_list<VekPoint>{{0, 0}, {t * 100, 100}});
    else if (i % 2)
      add({{w, -1.0 - i}, {w + 1, 0}, {w + 2, 0}, {w + 3, 1.0 + i}});
    else
      add({{w + 1, 0}, {w + 1.5, 5}});
  }
  vp.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(vp.data());
}

void BM_HostileGrowth(benchmark::State &state) {
  VekSvp *svp = hostile_segments(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  run(state, svp, VEK_WIND_RULE_NONZERO);
  state.SetComplexityN(state.range(1));
  vek_svp_free(svp);
}
BENCHMARK(BM_HostileGrowth)
    ->ArgNames({"kind", "n"})
    ->ArgsProduct({{0, 1, 2}, {5000, 20000, 80000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
