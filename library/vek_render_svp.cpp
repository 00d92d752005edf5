// The SVP mask source.
//
// Driving: vek_svp_render_aa reports each scan line as a start value plus
// steps (x, delta) in increasing x; the row callbacks below fold them into
// the render's run list, one run per distinct step x:
//
//        x0      p=steps[0].x     steps[1].x          x1
//   s:   start | start+d0       | start+d0+d1 | ... |
//   runs: (x0, start) only when start is covered, then (p, s) per step, then
//         (x1, 0x8000) when the last run is covered, closing it.
//
// Uncovered means a run alpha of at most 0x80ff, which is below one 8-bit
// level after the 0x8000 bias.  With a global opacity below 1 each run
// carries a = ((s >> 8) * opacity + 0x800080) >> 8 with s taken from
// start - 0x7f80: the 0x7f80 removes all but 0x80 of the bias before the
// product and 0x800080 >> 8 restores it, so coverage 0 still gives 0x8000.
// The runs never outnumber width + 1: steps have distinct x in [x0, x1), a
// leading run needs a first step right of x0, and one closing run is added.
//
// Not driving (another source outbid it): a scan-line iterator over the
// render's rectangle runs alongside the rows, and each row's coverage is
// stored into (first source) or multiplied into mask_row.
//
// Under a winding rule (vek_render_svp_rule) each scan line is mapped
// through the rule before either of these, so the rows see coverage in 0
// .. one pixel.
#include "vek_render_svp.h"

#include <cstdlib>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_render_private.h"
#include "vek_svp_render_aa.h"
#include "vek_svp_render_aa_private.h"

namespace {

// Full coverage of one pixel in the biased unit, less the bias.
constexpr int COVERAGE_FULL = 0xff0000;
// Largest run alpha that still counts as no coverage.
constexpr uint32_t COVERAGE_NONE_MAX = 0x80ff;
// The bias removed from the running sum before the opacity product.
constexpr uint32_t OPACITY_BIAS_CUT = 0x7f80;

struct VekSvpMaskSource {
  VekMaskSource super;
  VekRender *render;
  const VekSvp *svp;
  int rule;          // the winding rule applied to the coverage, or -1: the plain sum
  VekSvp empty;      // the SVP of a source attached with a bad rule: no coverage
  uint8_t *dest_row; // destination row of the scan line being rendered
  // Non-driving mode only:
  int first;                // stores into mask_row rather than multiplying
  VekSvpRenderAAIter *iter; // scan lines of the rectangle, from iter_y on
  int iter_y;
};

void vek_render_svp_done(VekRenderCallback *self, VekRender *) {
  VekSvpMaskSource *z = reinterpret_cast<VekSvpMaskSource *>(self);
  if (z->iter != nullptr) vek_svp_render_aa_iter_done(z->iter);
  std::free(z);
}

int vek_render_svp_can_drive(VekMaskSource *, VekRender *) { return 10; }

// The four row callbacks: plain, with span edges, with opacity, with both.
template <bool Opacity, bool Spans>
void vek_render_svp_row(void *data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  VekSvpMaskSource *z = static_cast<VekSvpMaskSource *>(data);
  VekRender *render = z->render;
  VekCoverageRun *runs = render->runs;
  int *edges = render->span_edges;
  const int x0 = render->x0, x1 = render->x1;
  const uint32_t opacity = render->global_opacity;
  // The running sum s wraps modulo 2^32 where contours overlap, as the
  // iterator's sums do; its signed reading is the two's complement one.
  auto alpha_of = [opacity](uint32_t s) -> uint32_t {
    if (!Opacity) return s;
    return (((s >> 8) * opacity) + 0x800080) >> 8;
  };
  // Plain runs test the signed sum, opacity runs their unsigned alpha.
  auto covered = [](uint32_t s, uint32_t a) {
    return Opacity ? a > COVERAGE_NONE_MAX : static_cast<int32_t>(s) > int32_t(COVERAGE_NONE_MAX);
  };
  int n = 0, m = 0;
  auto emit = [&](int x, uint32_t a) {
    runs[n].x = x;
    runs[n].alpha = a;
    n++;
  };

  uint32_t s = static_cast<uint32_t>(start) - (Opacity ? OPACITY_BIAS_CUT : 0);
  if (n_steps > 0) {
    int p = steps[0].x;
    uint32_t a = alpha_of(s);
    if (p > x0 && covered(s, a)) {
      emit(x0, a);
      if (Spans) edges[m++] = x0;
    }
    auto emit_step = [&](int x) {
      a = alpha_of(s);
      emit(x, a);
      if (Spans && covered(s, a) != ((m & 1) != 0)) edges[m++] = x;
    };
    for (int i = 0; i + 1 < n_steps; i++) {
      s += static_cast<uint32_t>(steps[i].delta);
      int q = steps[i + 1].x;
      if (q > p) emit_step(p);
      p = q;
    }
    if (p < x1) {
      s += static_cast<uint32_t>(steps[n_steps - 1].delta);
      emit_step(p);
    }
    if (covered(s, a)) {
      emit(x1, 0x8000);
      if (Spans) edges[m++] = x1;
    }
  } else if (Opacity ? (static_cast<int32_t>(s) >> 16) != 0 : start >= 0x10000) {
    uint32_t a = alpha_of(s);
    emit(x0, a);
    emit(x1, a);
    if (Spans) {
      edges[0] = x0;
      edges[1] = x1;
      m = 2;
    }
  }
  render->n_runs = n;
  if (Spans) render->n_span_edges = m;
  vek_render_invoke_callbacks(render, z->dest_row, y);
  z->dest_row += render->dest_stride;
}

void vek_render_svp_invoke_driver(VekMaskSource *self, VekRender *render) {
  VekSvpMaskSource *z = reinterpret_cast<VekSvpMaskSource *>(self);
  z->dest_row = render->dest_buf;
  VekSvpRenderAACallback callback;
  if (render->global_opacity == 0x10000)
    callback = render->want_spans ? vek_render_svp_row<false, true> : vek_render_svp_row<false, false>;
  else
    callback = render->want_spans ? vek_render_svp_row<true, true> : vek_render_svp_row<true, false>;
  if (z->rule < 0)
    vek_svp_render_aa(z->svp, render->x0, render->y0, render->x1, render->y1, callback, z);
  else
    vek_svp_render_aa_rule(z->svp, static_cast<VekWindRule>(z->rule), render->x0, render->y0, render->x1, render->y1,
                           callback, z);
  vek_render_svp_done(&self->super, render);
}

// Writes one coverage value s (biased 8.16 running sum) into mask_row
// columns [from, to), relative to x0.  The magnitude of the winding counts,
// so a shape of either orientation masks alike; it saturates at one full
// pixel.
void mask_span(VekRender *render, int first, int from, int to, uint32_t s) {
  if (to <= from) return;
  long long v = static_cast<long long>(static_cast<int32_t>(s - 0x8000));
  if (v < 0) v = -v;
  if (v > COVERAGE_FULL) v = COVERAGE_FULL;
  const uint32_t c = static_cast<uint32_t>(v);
  if (render->depth == 8) {
    // (c + 0x8000) >> 16 is the level rounded to nearest, as the bias gives.
    const uint8_t m = static_cast<uint8_t>((c + 0x8000) >> 16);
    uint8_t *row = render->mask_row;
    if (first)
      std::memset(row + from, m, static_cast<size_t>(to - from));
    else
      for (int x = from; x < to; x++) row[x] = m == 0 ? 0 : vek_render_mask_mul8(row[x], m);
  } else {
    // c * 257 / 65536 maps 0xff0000 to 0xffff; the product fits 32 bits.
    const uint16_t m = static_cast<uint16_t>((c * 257 + 0x8000) >> 16);
    uint8_t *row = render->mask_row;
    for (int x = from; x < to; x++) {
      uint16_t d = m;
      if (!first) {
        uint16_t old;
        std::memcpy(&old, row + 2 * x, 2);
        d = vek_render_mask_mul16(old, m);
      }
      std::memcpy(row + 2 * x, &d, 2);
    }
  }
}

void vek_render_svp_mask_render(VekRenderCallback *self, VekRender *render, uint8_t *, int y) {
  VekSvpMaskSource *z = reinterpret_cast<VekSvpMaskSource *>(self);
  // Rows arrive in order; should a driver skip or repeat one, the iterator
  // restarts at that row (it cannot step backwards or skip ahead).
  if (y != z->iter_y) {
    vek_svp_render_aa_iter_done(z->iter);
    z->iter = vek_svp_render_aa_iter(z->svp, render->x0, y, render->x1, render->y1);
  }
  int start, n_steps;
  VekSvpRenderAAStep *steps;
  vek_svp_render_aa_iter_step(z->iter, &start, &steps, &n_steps);
  z->iter_y = y + 1;
  // Under a rule the line is mapped in place (the iterator rebuilds its
  // steps for every line, and the mapped line has no more of them).
  if (z->rule >= 0)
    vek_with_rule(static_cast<VekWindRule>(z->rule),
                  [&](auto r) { n_steps = vek_rule_line<decltype(r)::value>(start, steps, n_steps, &start, steps); });
  uint32_t s = static_cast<uint32_t>(start);
  int from = 0;
  for (int k = 0; k < n_steps; k++) {
    int to = steps[k].x - render->x0;
    mask_span(render, z->first, from, to, s);
    s += static_cast<uint32_t>(steps[k].delta);
    from = to;
  }
  mask_span(render, z->first, from, render->x1 - render->x0, s);
}

void vek_render_svp_prepare(VekMaskSource *self, VekRender *render, int first) {
  VekSvpMaskSource *z = reinterpret_cast<VekSvpMaskSource *>(self);
  z->first = first;
  z->iter = vek_svp_render_aa_iter(z->svp, render->x0, render->y0, render->x1, render->y1);
  z->iter_y = render->y0;
  self->super.render = vek_render_svp_mask_render;
}

} // namespace

namespace {

void attach(VekRender *render, const VekSvp *svp, int rule) {
  VekSvpMaskSource *z = vek_new<VekSvpMaskSource>(1);
  std::memset(z, 0, sizeof *z);
  z->super.super.render = nullptr;
  z->super.super.done = vek_render_svp_done;
  z->super.can_drive = vek_render_svp_can_drive;
  z->super.invoke_driver = vek_render_svp_invoke_driver;
  z->super.prepare = vek_render_svp_prepare;
  z->render = render;
  z->svp = svp ? svp : &z->empty;
  z->rule = rule;
  z->dest_row = nullptr;
  vek_render_add_mask_source(render, &z->super);
}

} // namespace

extern "C" void vek_render_svp(VekRender *render, const VekSvp *svp) { attach(render, svp, -1); }

extern "C" void vek_render_svp_rule(VekRender *render, const VekSvp *svp, VekWindRule rule) {
  if (!vek_wind_rule_valid(rule)) {
    vek_warn("vek_render_svp_rule: rule = %d, not a winding rule\n", static_cast<int>(rule));
    attach(render, nullptr, -1);
    return;
  }
  attach(render, svp, static_cast<int>(rule));
}
