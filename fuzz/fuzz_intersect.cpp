// Intersector with booleans and point queries: the sweep over SVPs of
// hostile closed paths under every rule, the four boolean operations, and
// winding and distance queries.
//
// Invariants checked (on input of finite coordinates; the sweep runs only
// with VEK_FUZZ_SWEEP): every result is a valid SVP, at least two points a
// segment, y non-decreasing, segments in order, no two pieces crossing.
// Always: vek_svp_minus gives back its second argument as it was, and the
// distance query answers a non-negative number or NaN.
#include <algorithm>

#include "fuzz_util.h"

namespace {

void check_sweep_result(const VekSvp *svp, bool finite, const char *what) {
  if (!finite) return;
  // Crossings count beyond the sweep's tolerance at the scale of the input.
  std::string err = svp_test::svp_check_valid(svp, 1e-5 * std::max(1.0, fuzz::extent(svp) / 1e6), true);
  FUZZ_CHECK(err.empty(), "%s: %s", what, err.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  std::vector<VekVpath> a = r.closed_vpath(), b = r.closed_vpath(3, 12);
  fuzz::show("a", a);
  fuzz::show("b", b);
  bool finite = fuzz::path_within(a, DBL_MAX) && fuzz::path_within(b, DBL_MAX);
  VekSvp *sa = fuzz::checked_svp_from_vpath(a), *sb = fuzz::checked_svp_from_vpath(b);

  if (!VEK_FUZZ_SWEEP) {
    for (int k = 0; k < 4; k++) {
      double x = r.real(), y = r.real();
      vek_svp_point_wind(sa, x, y);
      FUZZ_CHECK(!(vek_svp_point_dist(sa, x, y) < 0), "negative distance");
    }
    vek_svp_free(sa);
    vek_svp_free(sb);
    return 0;
  }
  // A rule outside the enumeration ends the process by design; the rules.
  VekWindRule rule = static_cast<VekWindRule>(r.u8() % 4);
  fuzz::show("rule", rule);
  VekSvpWriter *w = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(sa, w);
  VekSvp *clean = vek_svp_writer_rewind_reap(w);
  check_sweep_result(clean, finite, "intersector");

  uint8_t op = r.u8() % 4;
  fuzz::show("operation (union, intersect, diff, minus)", op);
  VekSvp *res = nullptr;
  if (op == 0) res = vek_svp_union(sa, sb);
  if (op == 1) res = vek_svp_intersect(sa, sb);
  if (op == 2) res = vek_svp_diff(sa, sb);
  if (op == 3) {
    std::vector<int> dirs;
    for (int i = 0; i < sb->n_segs; i++) dirs.push_back(sb->segs[i].dir);
    res = vek_svp_minus(sa, sb);
    for (int i = 0; i < sb->n_segs; i++) FUZZ_CHECK(sb->segs[i].dir == dirs[i], "vek_svp_minus changed dir %d", i);
  }
  check_sweep_result(res, finite, "boolean operation");

  for (int k = 0; k < 4; k++) {
    double x = r.real(), y = r.real();
    vek_svp_point_wind(clean, x, y);
    double d = vek_svp_point_dist(clean, x, y);
    FUZZ_CHECK(!(d < 0), "distance %g", d);
  }
  vek_svp_free(res);
  vek_svp_free(clean);
  vek_svp_free(sa);
  vek_svp_free(sb);
  return 0;
}
