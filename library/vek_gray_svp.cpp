// Coverage as gray levels: each run of a scan line is one byte fill with the
// run's coverage index.
#include "vek_gray_svp.h"

#include <cstring>

#include "vek_svp_render_aa.h"
#include "vek_svp_render_aa_private.h"

namespace {

struct GraySvpData {
  uint8_t *buf; // pixel (x0, y0)
  int rowstride;
  int x0, x1, y0;
};

// Rule < 0: the plain sum; otherwise the sum under that winding rule.
template <int kRule>
void vek_gray_svp_callback(void *callback_data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  auto *data = static_cast<GraySvpData *>(callback_data);
  uint8_t *row = vek_buffer_row(data->buf, data->rowstride, data->y0, y);
  vek_svp_render_aa_runs(data->x0, data->x1, start, steps, n_steps, [row](ptrdiff_t offset, int n, uint32_t sum) {
    if constexpr (kRule >= 0) sum = vek_rule_sum<kRule>(sum);
    std::memset(row + offset, vek_coverage_index(sum), static_cast<size_t>(n));
  });
}

} // namespace

void vek_gray_svp_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, uint8_t *buf, int rowstride) {
  if (x1 <= x0 || y1 <= y0) return;
  GraySvpData data = {buf, rowstride, x0, x1, y0};
  vek_svp_render_aa(svp, x0, y0, x1, y1, vek_gray_svp_callback<-1>, &data);
}

void vek_gray_svp_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint8_t *buf,
                          int rowstride) {
  if (!vek_wind_rule_valid(rule)) {
    vek_warn("vek_gray_svp_aa_rule: rule = %d, not a winding rule\n", static_cast<int>(rule));
    return;
  }
  if (x1 <= x0 || y1 <= y0) return;
  GraySvpData data = {buf, rowstride, x0, x1, y0};
  vek_with_rule(
      rule, [&](auto r) { vek_svp_render_aa(svp, x0, y0, x1, y1, vek_gray_svp_callback<decltype(r)::value>, &data); });
}
