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

// The runs of one row: each a byte fill with the run's coverage index.
// Rule < 0: the plain sum; otherwise the sum under that winding rule.
template <int kRule> struct GrayRuns {
  using Data = GraySvpData;
  uint8_t *row;
  GrayRuns(Data &d, int y) : row(vek_buffer_row(d.buf, d.rowstride, d.y0, y)) {}
  void operator()(ptrdiff_t offset, int n, uint32_t sum) const {
    if constexpr (kRule >= 0) sum = vek_rule_sum<kRule>(sum);
    std::memset(row + offset, vek_coverage_index(sum), static_cast<size_t>(n));
  }
};

} // namespace

void vek_gray_svp_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, uint8_t *buf, int rowstride) {
  if (x1 <= x0 || y1 <= y0) return;
  GraySvpData data = {buf, rowstride, x0, x1, y0};
  vek_svp_render_aa_draw<GrayRuns<-1>>(svp, x0, y0, x1, y1, data);
}

void vek_gray_svp_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint8_t *buf,
                          int rowstride) {
  if (!vek_wind_rule_valid(rule)) {
    vek_warn("vek_gray_svp_aa_rule: rule = %d, not a winding rule\n", static_cast<int>(rule));
    return;
  }
  if (x1 <= x0 || y1 <= y0) return;
  GraySvpData data = {buf, rowstride, x0, x1, y0};
  vek_with_rule(rule, [&](auto r) { vek_svp_render_aa_draw<GrayRuns<decltype(r)::value>>(svp, x0, y0, x1, y1, data); });
}
