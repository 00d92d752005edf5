// Stroke: the raw outline and its clean-up into an SVP, for hostile paths,
// widths, miter limits, flatness and join and cap values.
//
// Invariants checked: the raw outline is made of closed contours (MOVETO
// then LINETOs, each ending on its start point); the clean SVP has the
// structure of an SVP and, for finite input, no crossings (the clean-up runs
// only with VEK_FUZZ_SWEEP).
#include <algorithm>

#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  std::vector<VekVpath> path = r.vpath(4, 16);
  VekStrokeJoin join = r.enumeration<VekStrokeJoin>(3);
  VekStrokeCap cap = r.enumeration<VekStrokeCap>(3);
  double width = r.size_value(), miter = r.size_value(), flatness = r.size_value();
  fuzz::show("path", path);
  fuzz::show("join", join);
  fuzz::show("cap", cap);
  fuzz::show("width", width);
  fuzz::show("miter limit", miter);
  fuzz::show("flatness", flatness);
  bool finite =
      fuzz::path_within(path, DBL_MAX) && std::isfinite(width) && std::isfinite(miter) && std::isfinite(flatness);

  VekVpath *raw = vek_svp_vpath_stroke_raw(path.data(), join, cap, width, miter, flatness);
  int start = 0;
  for (int i = 0;; i++) {
    bool ends = raw[i].code == VEK_END || (i > start && raw[i].code == VEK_MOVETO);
    if (ends && i > start && finite)
      FUZZ_CHECK(!std::memcmp(&raw[i - 1].x, &raw[start].x, sizeof(double)) &&
                     !std::memcmp(&raw[i - 1].y, &raw[start].y, sizeof(double)),
                 "contour at %d is not closed: starts at (%.17g, %.17g), ends at (%.17g, %.17g)", start, raw[start].x,
                 raw[start].y, raw[i - 1].x, raw[i - 1].y);
    if (raw[i].code == VEK_END) break;
    FUZZ_CHECK(raw[i].code == (i == start || ends ? VEK_MOVETO : VEK_LINETO), "element %d code %d", i, raw[i].code);
    if (ends) start = i;
  }
  std::free(raw);

  if (!VEK_FUZZ_SWEEP) return 0;
  VekSvp *svp = vek_svp_vpath_stroke(path.data(), join, cap, width, miter, flatness);
  if (finite) {
    std::string err = svp_test::svp_check_valid(svp, 1e-5 * std::max(1.0, fuzz::extent(svp) / 1e6), true);
    FUZZ_CHECK(err.empty(), "vek_svp_vpath_stroke: %s", err.c_str());
  }
  vek_svp_free(svp);
  return 0;
}
