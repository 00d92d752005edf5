// Cutting a scan line of vek_svp_render_aa into runs of constant coverage,
// shared by the renderers of RGB and gray buffers.
#ifndef VEK_SVP_RENDER_AA_PRIVATE_H
#define VEK_SVP_RENDER_AA_PRIVATE_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "vek_svp_render_aa.h"

// vek_svp_render_aa_iter_step without its shortcut for a piece that spans
// the whole scan line: every piece takes the general band loop.  The same
// results bit for bit; tests compare the two.
void vek_svp_render_aa_iter_step_plain(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps,
                                       int *p_n_steps);

// Calls run(offset, n, sum) for every non-empty run of the scan line, left
// to right: columns x0 + offset .. x0 + offset + n - 1 have the coverage sum
// (start plus the deltas so far, modulo 2^32).  A step of delta 0 does not
// end a run (the edge of a piece on a column boundary leaves one), so runs
// of one sum are handed over whole.  Runs longer than INT_MAX columns are
// handed over in pieces.
template <typename Run>
inline void vek_svp_render_aa_runs(int x0, int x1, int start, const VekSvpRenderAAStep *steps, int n_steps, Run &&run) {
  uint32_t sum = static_cast<uint32_t>(start);
  int run_x = x0; // first column of the current run
  if (static_cast<int64_t>(x1) - x0 <= INT_MAX) {
    // Every run fits an int.  Steps lie in [x0, x1) with increasing
    // columns, so only a first step at x0 leaves an empty run before it.
    for (int k = 0; k < n_steps; k++) {
      uint32_t delta = static_cast<uint32_t>(steps[k].delta);
      if (delta == 0) continue;
      if (steps[k].x > run_x) run(static_cast<ptrdiff_t>(run_x) - x0, steps[k].x - run_x, sum);
      sum += delta;
      run_x = steps[k].x;
    }
    if (x1 > run_x) run(static_cast<ptrdiff_t>(run_x) - x0, x1 - run_x, sum);
    return;
  }
  auto emit = [&](int next) {
    int64_t len = static_cast<int64_t>(next) - run_x;
    ptrdiff_t offset = static_cast<ptrdiff_t>(run_x) - x0;
    for (; len > INT_MAX; len -= INT_MAX, offset += INT_MAX) run(offset, INT_MAX, sum);
    if (len > 0) run(offset, static_cast<int>(len), sum);
  };
  for (int k = 0; k < n_steps; k++) {
    uint32_t delta = static_cast<uint32_t>(steps[k].delta);
    if (delta == 0) continue;
    emit(steps[k].x);
    sum += delta;
    run_x = steps[k].x;
  }
  emit(x1);
}

// The 8-bit coverage index of a sum: bits 16 to 23, so that sums of
// overlapping or reversed contours wrap.
inline int vek_coverage_index(uint32_t sum) { return static_cast<int>((sum >> 16) & 0xff); }

// Row y of a buffer whose first row is y0.
inline uint8_t *vek_buffer_row(uint8_t *buf, int rowstride, int y0, int y) {
  return buf + (static_cast<ptrdiff_t>(y) - y0) * rowstride;
}

#endif
