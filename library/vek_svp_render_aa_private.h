// Cutting a scan line of vek_svp_render_aa into runs of constant coverage,
// shared by the renderers of RGB and gray buffers.
#ifndef VEK_SVP_RENDER_AA_PRIVATE_H
#define VEK_SVP_RENDER_AA_PRIVATE_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "vek_svp_render_aa.h"

// Calls run(offset, n, sum) for every non-empty run of the scan line, left
// to right: columns x0 + offset .. x0 + offset + n - 1 have the coverage sum
// (start plus the deltas so far, modulo 2^32).  Runs longer than INT_MAX
// columns are handed over in pieces.
template <typename Run>
inline void vek_svp_render_aa_runs(int x0, int x1, int start, const VekSvpRenderAAStep *steps, int n_steps, Run &&run) {
  uint32_t sum = static_cast<uint32_t>(start);
  int64_t x = x0;
  for (int k = 0; k <= n_steps; k++) {
    int64_t next = k < n_steps ? steps[k].x : x1;
    for (int64_t len = next - x; len > 0;) {
      int n = len > INT_MAX ? INT_MAX : static_cast<int>(len);
      run(static_cast<ptrdiff_t>(next - len - x0), n, sum);
      len -= n;
    }
    if (k < n_steps) {
      sum += static_cast<uint32_t>(steps[k].delta);
      x = steps[k].x;
    }
  }
}

// The 8-bit coverage index of a sum: bits 16 to 23, so that sums of
// overlapping or reversed contours wrap.
inline int vek_coverage_index(uint32_t sum) { return static_cast<int>((sum >> 16) & 0xff); }

// Row y of a buffer whose first row is y0.
inline uint8_t *vek_buffer_row(uint8_t *buf, int rowstride, int y0, int y) {
  return buf + (static_cast<ptrdiff_t>(y) - y0) * rowstride;
}

#endif
