// Fill and iterator: the anti-aliased scan-line iterator over SVPs built from
// hostile paths, and the RGB, alpha and gray renderers on top of it.
//
// Invariants checked:
//  - the callback sees the rows y0 .. y1 - 1 once each, in order, and its
//    steps lie in the column window and in column order;
//  - the iterator's stepping form gives the very same rows;
//  - the renderers write inside their rectangle only (guard bytes and the
//    row padding stay untouched).
#include <algorithm>

#include "fuzz_util.h"

namespace {

struct Window {
  int x0, y0, x1, y1;
};

// Mostly a small window near the shape, sometimes reversed or empty, or at
// the ends of the int range (never wider than 4096 columns or taller than
// 4096 rows, which bounds the step array and the run time).
Window window(fuzz::Reader &r) {
  Window w;
  uint8_t k = r.u8();
  if (k < 200) {
    w.x0 = r.range(-40, 40);
    w.y0 = r.range(-40, 40);
  } else {
    w.x0 = r.u8() & 1 ? INT_MAX - r.range(0, 64) : INT_MIN + r.range(0, 64);
    w.y0 = r.u8() & 1 ? INT_MAX - r.range(0, 64) : INT_MIN + r.range(0, 64);
  }
  int wd = r.range(-2, 64), ht = r.range(-2, 64);
  if (r.u8() >= 248) wd = r.range(0, 4096);
  w.x1 = static_cast<int>(std::clamp<long long>(static_cast<long long>(w.x0) + wd, INT_MIN, INT_MAX));
  w.y1 = static_cast<int>(std::clamp<long long>(static_cast<long long>(w.y0) + ht, INT_MIN, INT_MAX));
  return w;
}

struct Rows {
  Window w;
  int next_y;
  std::vector<std::vector<int>> rows; // start, then (x, delta) pairs
};

void row_callback(void *data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  Rows *rows = static_cast<Rows *>(data);
  FUZZ_CHECK(y == rows->next_y, "row %d where %d was due", y, rows->next_y);
  rows->next_y++;
  FUZZ_CHECK(n_steps >= 0 && n_steps <= std::max(0LL, static_cast<long long>(rows->w.x1) - rows->w.x0 + 1), "%d steps",
             n_steps);
  std::vector<int> row = {start};
  for (int i = 0; i < n_steps; i++) {
    FUZZ_CHECK(steps[i].x >= rows->w.x0 && steps[i].x <= rows->w.x1, "row %d step %d at x = %d", y, i, steps[i].x);
    if (i > 0) FUZZ_CHECK(steps[i].x >= steps[i - 1].x, "row %d steps %d, %d out of order", y, i - 1, i);
    row.push_back(steps[i].x);
    row.push_back(steps[i].delta);
  }
  rows->rows.push_back(row);
}

void check_iterator(const VekSvp *svp, Window w) {
  Rows rows = {w, w.y0, {}};
  vek_svp_render_aa(svp, w.x0, w.y0, w.x1, w.y1, row_callback, &rows);
  if (w.y1 > w.y0 && w.x1 > w.x0) FUZZ_CHECK(rows.next_y == w.y1, "rows ended at %d, not %d", rows.next_y, w.y1);
  if (w.x1 <= w.x0 || w.y1 <= w.y0) return;
  VekSvpRenderAAIter *it = vek_svp_render_aa_iter(svp, w.x0, w.y0, w.x1, w.y1);
  for (size_t k = 0; k < rows.rows.size(); k++) {
    int start = 0, n_steps = 0;
    VekSvpRenderAAStep *steps = nullptr;
    vek_svp_render_aa_iter_step(it, &start, &steps, &n_steps);
    const std::vector<int> &row = rows.rows[k];
    FUZZ_CHECK(row[0] == start && static_cast<int>(row.size()) == 1 + 2 * n_steps, "stepping differs at row %zu", k);
    for (int i = 0; i < n_steps; i++)
      FUZZ_CHECK(row[1 + 2 * i] == steps[i].x && row[2 + 2 * i] == steps[i].delta, "stepping differs at row %zu", k);
  }
  vek_svp_render_aa_iter_done(it);
}

// The renderers draw into a buffer of exactly the window, with a row stride
// of bytes_per_pixel * width + pad; the pad bytes must stay as they were.
void check_renderers(fuzz::Reader &r, const VekSvp *svp, Window w) {
  if (w.x1 <= w.x0 || w.y1 <= w.y0) return;
  long long width = static_cast<long long>(w.x1) - w.x0, height = static_cast<long long>(w.y1) - w.y0;
  if (width > 256 || height > 256) return;
  int pad = r.range(0, 5);
  for (int bpp : {3, 1}) {
    int stride = static_cast<int>(bpp * width) + pad;
    fuzz::Guarded buf(static_cast<size_t>(stride * height), 0x33);
    uint8_t mode = r.u8() % 3;
    VekAlphaGamma *ag = nullptr;
    if (bpp == 3 && mode == 0) {
      if (r.u8() < 64) ag = vek_alphagamma_new(fuzz::gamma(r));
      vek_rgb_svp_aa(svp, w.x0, w.y0, w.x1, w.y1, r.u32() & 0xffffff, r.u32() & 0xffffff, buf.data(), stride, ag);
    } else if (bpp == 3) {
      vek_rgb_svp_alpha(svp, w.x0, w.y0, w.x1, w.y1, r.u32(), buf.data(), stride);
    } else {
      vek_gray_svp_aa(svp, w.x0, w.y0, w.x1, w.y1, buf.data(), stride);
    }
    vek_alphagamma_free(ag);
    buf.check(bpp == 3 ? "rgb renderer" : "vek_gray_svp_aa");
    for (long long y = 0; y < height; y++)
      for (int i = 0; i < pad; i++)
        FUZZ_CHECK(buf.data()[y * stride + bpp * width + i] == 0x33, "row %lld padding written", y);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  std::vector<VekVpath> path = r.closed_vpath();
  fuzz::show("path", path);
  VekSvp *svp = fuzz::checked_svp_from_vpath(path);
  if (fuzz::path_within(path, INFINITY)) { // the iterator takes valid SVPs
    Window w = window(r);
    check_iterator(svp, w);
    check_renderers(r, svp, w);
  }
  vek_svp_free(svp);
  return 0;
}
