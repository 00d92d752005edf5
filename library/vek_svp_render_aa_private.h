// Cutting a scan line of vek_svp_render_aa into runs of constant coverage,
// shared by the renderers of RGB and gray buffers, and the winding rules
// applied to a coverage sum.
#ifndef VEK_SVP_RENDER_AA_PRIVATE_H
#define VEK_SVP_RENDER_AA_PRIVATE_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vek_svp_intersect.h"
#include "vek_svp_render_aa.h"

// vek_svp_render_aa_iter_step without its shortcut for a piece that spans
// the whole scan line: every piece takes the general band loop.  The same
// results bit for bit; tests compare the two.
void vek_svp_render_aa_iter_step_plain(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps,
                                       int *p_n_steps);

// The widest window that vek_svp_render_aa_columns serves.  Its scan lines
// cost a pass over every column of the window, cheaper than steps for a
// small shape drawn in its own bounding box, dearer for a wide window.
constexpr int64_t kVekColumnsMax = 128;

// Column-mode scan-line callback: column x0 + i of scan line y has the
// coverage sum start + cols[0] + ... + cols[i] (modulo 2^32).  The
// callback must leave every cols[i] at 0 (vek_svp_render_aa_column_runs
// does).  Past the w columns of the window lies a sentinel, cols[w] != 0,
// so that a scan for the next nonzero column needs no bound.
typedef void (*VekSvpRenderAAColumnsCallback)(void *callback_data, int y, uint32_t start, uint32_t *cols);

// vek_svp_render_aa in column mode, for 0 < x1 - x0 <= kVekColumnsMax:
// each scan line comes as the sums of its columns rather than as steps.
// The coverage of every pixel is the same bit for bit; a column whose
// contributions cancel has a 0 where the steps would hold a step of delta
// 0, which no renderer tells apart.
void vek_svp_render_aa_columns(const VekSvp *svp, int x0, int y0, int x1, int y1,
                               VekSvpRenderAAColumnsCallback callback, void *callback_data);

// Block callback: scan lines y .. y + n_lines - 1 all have this start
// value and these steps (which stay valid only for the call).
typedef void (*VekSvpRenderAABlockCallback)(void *callback_data, int y, int n_lines, int start,
                                            VekSvpRenderAAStep *steps, int n_steps);

// vek_svp_render_aa with repeated scan lines handed over together: where
// every active piece is vertical and spans a run of scan lines with
// nothing starting among them (a pixel-aligned rectangle, any vertical
// band), one call covers the whole run, with no work per line.
void vek_svp_render_aa_blocks(const VekSvp *svp, int x0, int y0, int x1, int y1, VekSvpRenderAABlockCallback callback,
                              void *callback_data);

// Whether a window is narrow enough for vek_svp_render_aa_columns.
inline bool vek_svp_render_aa_use_columns(int x0, int x1) {
  const int64_t w = static_cast<int64_t>(x1) - x0;
  return w > 0 && w <= kVekColumnsMax;
}

// The runs of a column-mode scan line of w columns, as
// vek_svp_render_aa_runs gives them for the same line as steps: a run
// starts at every column with a nonzero sum (and at column 0).  Clears
// the columns.
template <typename Run> inline void vek_svp_render_aa_column_runs(int w, uint32_t start, uint32_t *cols, Run &&run) {
  uint32_t sum = start + cols[0];
  cols[0] = 0;
  int run_x = 0;
  for (int c = 1;; c++) {
    while (cols[c] == 0) c++; // the sentinel at w stops it
    if (c >= w) break;
    const uint32_t d = cols[c];
    cols[c] = 0;
    run(run_x, c - run_x, sum);
    sum += d;
    run_x = c;
  }
  run(run_x, w - run_x, sum);
}

// Draws svp into the window [x0, x1) x [y0, y1) run by run: Runs(data, y)
// is the run function of scan line y (see vek_svp_render_aa_runs), and
// Runs::Data, the type of data, holds the window's x0 and x1.  A narrow
// window goes through the column mode, any other through the steps in
// blocks of equal lines; the runs are the same.
template <typename Runs>
void vek_svp_render_aa_block_callback(void *callback_data, int y, int n_lines, int start, VekSvpRenderAAStep *steps,
                                      int n_steps);
template <typename Runs>
void vek_svp_render_aa_columns_callback(void *callback_data, int y, uint32_t start, uint32_t *cols);
template <typename Runs>
void vek_svp_render_aa_draw(const VekSvp *svp, int x0, int y0, int x1, int y1, typename Runs::Data &data) {
  if (vek_svp_render_aa_use_columns(x0, x1))
    vek_svp_render_aa_columns(svp, x0, y0, x1, y1, vek_svp_render_aa_columns_callback<Runs>, &data);
  else
    vek_svp_render_aa_blocks(svp, x0, y0, x1, y1, vek_svp_render_aa_block_callback<Runs>, &data);
}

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

template <typename Runs>
void vek_svp_render_aa_block_callback(void *callback_data, int y, int n_lines, int start, VekSvpRenderAAStep *steps,
                                      int n_steps) {
  auto &data = *static_cast<typename Runs::Data *>(callback_data);
  for (int k = 0; k < n_lines; k++) vek_svp_render_aa_runs(data.x0, data.x1, start, steps, n_steps, Runs(data, y + k));
}

template <typename Runs>
void vek_svp_render_aa_columns_callback(void *callback_data, int y, uint32_t start, uint32_t *cols) {
  auto &data = *static_cast<typename Runs::Data *>(callback_data);
  vek_svp_render_aa_column_runs(static_cast<int>(static_cast<int64_t>(data.x1) - data.x0), start, cols, Runs(data, y));
}

// The 8-bit coverage index of a sum: bits 16 to 23, so that sums of
// overlapping or reversed contours wrap.
inline int vek_coverage_index(uint32_t sum) { return static_cast<int>((sum >> 16) & 0xff); }

// Row y of a buffer whose first row is y0.
inline uint8_t *vek_buffer_row(uint8_t *buf, int rowstride, int y0, int y) {
  return buf + (static_cast<ptrdiff_t>(y) - y0) * rowstride;
}

// Coverage under a winding rule.  The signed coverage of a sum is v = sum -
// 0x8000 read as a signed 32-bit value (sums beyond the int range wrap
// first, as everywhere), in units of one pixel covered once, F = 0xff0000.
// The rule maps it into 0 .. F, computed in integers and so exact:
//   non-zero   min(|v|, F)
//   odd-even   the distance from |v| to the nearest multiple of 2F
//   positive   v clamped to 0 .. F
//   intersect  v - F clamped to 0 .. F
// and the result carries the bias again, so that bits 16 to 23 give the
// 8-bit coverage rounded to nearest, as for a plain sum.
template <int kRule> inline uint32_t vek_rule_sum(uint32_t sum) {
  constexpr int64_t kFull = 0xff0000;
  int64_t v = static_cast<int32_t>(sum - 0x8000u);
  int64_t r;
  if constexpr (kRule == VEK_WIND_RULE_NONZERO) {
    r = v < 0 ? -v : v;
    if (r > kFull) r = kFull;
  } else if constexpr (kRule == VEK_WIND_RULE_ODDEVEN) {
    r = (v < 0 ? -v : v) % (2 * kFull);
    if (r > kFull) r = 2 * kFull - r;
  } else if constexpr (kRule == VEK_WIND_RULE_POSITIVE) {
    r = v < 0 ? 0 : v > kFull ? kFull : v;
  } else {
    r = v - kFull;
    r = r < 0 ? 0 : r > kFull ? kFull : r;
  }
  return static_cast<uint32_t>(r) + 0x8000u;
}

// Whether rule is one of the four winding rules.
inline bool vek_wind_rule_valid(VekWindRule rule) {
  int r = static_cast<int>(rule);
  return r == VEK_WIND_RULE_NONZERO || r == VEK_WIND_RULE_INTERSECT || r == VEK_WIND_RULE_ODDEVEN ||
         r == VEK_WIND_RULE_POSITIVE;
}

// Calls f(std::integral_constant<int, R>{}) for the rule R (a valid rule).
template <typename F> inline void vek_with_rule(VekWindRule rule, F &&f) {
  switch (static_cast<int>(rule)) {
  case VEK_WIND_RULE_NONZERO:
    f(std::integral_constant<int, VEK_WIND_RULE_NONZERO>{});
    break;
  case VEK_WIND_RULE_INTERSECT:
    f(std::integral_constant<int, VEK_WIND_RULE_INTERSECT>{});
    break;
  case VEK_WIND_RULE_ODDEVEN:
    f(std::integral_constant<int, VEK_WIND_RULE_ODDEVEN>{});
    break;
  default:
    f(std::integral_constant<int, VEK_WIND_RULE_POSITIVE>{});
    break;
  }
}

// A scan line mapped through a rule: the start value and steps of the
// mapped coverage, where only columns whose mapped value changes keep a
// step.  out has room for n_steps entries; returns the number written.
template <int kRule>
inline int vek_rule_line(int start, const VekSvpRenderAAStep *steps, int n_steps, int *out_start,
                         VekSvpRenderAAStep *out) {
  uint32_t sum = static_cast<uint32_t>(start);
  uint32_t prev = vek_rule_sum<kRule>(sum);
  *out_start = static_cast<int>(prev);
  int n = 0;
  for (int k = 0; k < n_steps; k++) {
    sum += static_cast<uint32_t>(steps[k].delta);
    uint32_t m = vek_rule_sum<kRule>(sum);
    if (m == prev) continue;
    out[n].x = steps[k].x;
    out[n].delta = static_cast<int>(m - prev);
    n++;
    prev = m;
  }
  return n;
}

#endif
