// Stroking, boolean operations and point queries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_util.h"
#include "libvek.h"

namespace {

// Times stroking, boolean operations and point queries on inputs built before the timed loops from
// fixed formulas or seeds. stroke_path and op make a new result in each iteration and free it
// there, so the measured time includes the release. point_query instead keeps one SVP and cycles
// through prepared points.
constexpr double kPi = 3.141592653589793;

// A clean SVP of a star of n vertices alternating between two radii.
VekSvp *star(int n, double xc, double yc, double r_out, double r_in) {
  std::vector<VekVpath> p;
  for (int i = 0; i < n; i++) {
    // Even vertices lie on r_out and odd ones on r_in, so n should be even: with n = 5, vertices 4
    // and 0 would both be outer neighbours. Subtracting the sine, with y down, gives the same
    // direction as star_scene in the render benchmark.
    double a = 2 * kPi * i / n, r = i & 1 ? r_in : r_out;
    p.push_back({i ? VEK_LINETO : VEK_MOVETO, xc + r * std::cos(a), yc - r * std::sin(a)});
  }
  // Copies the first point instead of computing the angle 2 * pi, whose rounding could leave the
  // contour slightly open.
  p.push_back({VEK_LINETO, p[0].x, p[0].y});
  p.push_back({VEK_END, 0, 0});
  VekSvp *raw = vek_svp_from_vpath(p.data());
  VekSvpWriter *writer = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  // The intersector feeds the cleaned segments to the writer, so the result can be reaped only
  // after this call. The caller owns what is reaped.
  vek_svp_intersector(raw, writer);
  vek_svp_free(raw);
  return vek_svp_writer_rewind_reap(writer);
}

// Strokes the path `items` times over per iteration: the clean SVP, or the
// raw outline alone.
void stroke_path(benchmark::State &state, const std::vector<VekVpath> &p, int items, VekStrokeJoin join,
                 VekStrokeCap cap, double width, bool clean) {
  for (auto _ : state) {
    if (clean) {
      VekSvp *svp = vek_svp_vpath_stroke(p.data(), join, cap, width, 4, 0.25);
      benchmark::DoNotOptimize(svp->n_segs);
      vek_svp_free(svp);
    } else {
      VekVpath *outline = vek_svp_vpath_stroke_raw(p.data(), join, cap, width, 4, 0.25);
      benchmark::DoNotOptimize(outline[0].x);
      std::free(outline);
    }
  }
  // Each iteration strokes the path once; items only scales the reported throughput. Ten
  // iterations of the 5000-step walk count as 50 000 items.
  state.SetItemsProcessed(state.iterations() * items);
}

// A random walk of 5 000 steps, 1 to 10 long, stroked 3 wide.
void stroke(benchmark::State &state, VekStrokeJoin join, VekStrokeCap cap, bool clean) {
  stroke_path(state, bench_random_walk(5000), 5000, join, cap, 3, clean);
}

void BM_StrokeRoundRound(benchmark::State &state) { stroke(state, VEK_JOIN_ROUND, VEK_CAP_ROUND, true); }
void BM_StrokeMiterButt(benchmark::State &state) { stroke(state, VEK_JOIN_MITER, VEK_CAP_BUTT, true); }
void BM_StrokeRawRoundRound(benchmark::State &state) { stroke(state, VEK_JOIN_ROUND, VEK_CAP_ROUND, false); }
void BM_StrokeRawMiterButt(benchmark::State &state) { stroke(state, VEK_JOIN_MITER, VEK_CAP_BUTT, false); }
BENCHMARK(BM_StrokeRoundRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeMiterButt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeRawRoundRound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeRawMiterButt)->Unit(benchmark::kMicrosecond);

// 100 circles of 128 sides, radius 1 to 8, stroked 6 wide: the pen covers
// the smaller ones all over (dots), the larger ones keep a hole.
std::vector<VekVpath> circles() {
  std::vector<VekVpath> p;
  for (int i = 0; i < 100; i++) {
    // The radii are the whole numbers 1 to 8: i % 8 = 3 gives 1 + 21 / 7.0 = 4. With 3 units of
    // pen on each side, circles 6 and 7 (radii 7 and 8) reach 10 + 11 = 21 across centres 20
    // apart, so their strokes overlap.
    VekVpath *c = vek_vpath_new_circle(20.0 * (i % 10), 20.0 * (i / 10), 1 + 7 * (i % 8) / 7.0);
    // Leaves out each circle's VEK_END, which would end the joined path early; a single one is
    // added after the last circle.
    for (int k = 0; c[k].code != VEK_END; k++) p.push_back(c[k]);
    std::free(c);
  }
  p.push_back({VEK_END, 0, 0});
  return p;
}

void BM_StrokeCircles(benchmark::State &state) {
  stroke_path(state, circles(), 100, VEK_JOIN_ROUND, VEK_CAP_BUTT, 6, true);
}
void BM_StrokeRawCircles(benchmark::State &state) {
  stroke_path(state, circles(), 100, VEK_JOIN_ROUND, VEK_CAP_BUTT, 6, false);
}
BENCHMARK(BM_StrokeCircles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeRawCircles)->Unit(benchmark::kMicrosecond);

// Two 5 000-vertex stars, the second turned by half a vertex and moved.
void op(benchmark::State &state, VekSvp *(*fn)(const VekSvp *, VekSvp *)) {
  VekSvp *a = star(5000, 500, 500, 400, 300);
  // star() puts vertex 0 at angle 0 in both shapes, so they differ only in centre, by (60, 30),
  // and in radii.
  VekSvp *b = star(5000, 560, 530, 410, 290);
  for (auto _ : state) {
    VekSvp *r = fn(a, b);
    benchmark::DoNotOptimize(r->n_segs);
    vek_svp_free(r);
  }
  // Reads the inputs, so it must stay ahead of the two frees.
  state.counters["segs_in"] = a->n_segs + b->n_segs;
  vek_svp_free(a);
  vek_svp_free(b);
}

// These wrappers have the exact function type that op takes; vek_svp_minus already fits and is
// passed directly.
VekSvp *do_union(const VekSvp *a, VekSvp *b) { return vek_svp_union(a, b); }
VekSvp *do_intersect(const VekSvp *a, VekSvp *b) { return vek_svp_intersect(a, b); }
// This is the exclusive-or of a and b, unlike vek_svp_minus, which keeps a without b.
VekSvp *do_diff(const VekSvp *a, VekSvp *b) { return vek_svp_diff(a, b); }

void BM_Union(benchmark::State &state) { op(state, do_union); }
void BM_Intersect(benchmark::State &state) { op(state, do_intersect); }
void BM_Diff(benchmark::State &state) { op(state, do_diff); }
void BM_Minus(benchmark::State &state) { op(state, vek_svp_minus); }
BENCHMARK(BM_Union)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Minus)->Unit(benchmark::kMillisecond);

// 5 000 squares of 6 x 6 on a 100 x 50 grid of pitch 10: 10 000 segments.
VekSvp *grid_of_squares() {
  std::vector<VekVpath> p;
  for (int j = 0; j < 50; j++)
    for (int i = 0; i < 100; i++) {
      double x = 10.0 * i, y = 10.0 * j;
      p.push_back({VEK_MOVETO, x, y});
      // Going down the left side first gives winding number 1 inside, with y down. The horizontal
      // sides add no segments, so each square contributes two.
      p.push_back({VEK_LINETO, x, y + 6});
      p.push_back({VEK_LINETO, x + 6, y + 6});
      p.push_back({VEK_LINETO, x + 6, y});
      p.push_back({VEK_LINETO, x, y});
    }
  p.push_back({VEK_END, 0, 0});
  return vek_svp_from_vpath(p.data());
}

template <typename Query> void point_query(benchmark::State &state, Query query) {
  VekSvp *svp = grid_of_squares();
  std::mt19937 rng(3);
  // The range spans the whole grid, gaps included: a square fills 6 x 6 of each 10 x 10 cell, so
  // about 36 % of the points fall inside one.
  std::uniform_real_distribution<double> x(0, 1000), y(0, 500);
  std::vector<VekPoint> pts(1024);
  for (VekPoint &p : pts) p = {x(rng), y(rng)};
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index, 1024 going back to 0, and works only while the number of points is
    // a power of two.
    const VekPoint &p = pts[i++ & 1023];
    benchmark::DoNotOptimize(query(svp, p.x, p.y));
  }
  state.counters["segs"] = svp->n_segs;
  vek_svp_free(svp);
}

void BM_PointWind(benchmark::State &state) { point_query(state, vek_svp_point_wind); }
void BM_PointDist(benchmark::State &state) { point_query(state, vek_svp_point_dist); }
BENCHMARK(BM_PointWind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointDist)->Unit(benchmark::kMicrosecond);

} // namespace
