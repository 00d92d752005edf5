// The legacy uncrossing and rewinding over SVPs of hostile closed paths.
//
// Invariants checked, for input of finite coordinates: both results have the
// structure of an SVP (two or more points a segment, y non-decreasing,
// segments in order); a rule outside the enumeration keeps nothing.  For
// every input: both results are bit for bit those of the sweeps that scanned
// their whole active list at every step (the tests' oracle).
#include <cstring>

#include "fuzz_util.h"
#include "svp_wind_legacy.h"

namespace {

// Whether two SVPs are equal bit for bit: count, dirs, point counts, bboxes,
// points.
bool same_bits(const VekSvp *a, const VekSvp *b) {
  if (a->n_segs != b->n_segs) return false;
  for (int i = 0; i < a->n_segs; i++) {
    const VekSvpSeg &s = a->segs[i], &t = b->segs[i];
    if (s.dir != t.dir || s.n_points != t.n_points || std::memcmp(&s.bbox, &t.bbox, sizeof s.bbox) != 0 ||
        std::memcmp(s.points, t.points, static_cast<size_t>(s.n_points) * sizeof(VekPoint)) != 0)
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  std::vector<VekVpath> path = r.closed_vpath(4, 16);
  fuzz::show("path", path);
  bool finite = fuzz::path_within(path, DBL_MAX);
  VekSvp *svp = fuzz::checked_svp_from_vpath(path);
  VekSvp *uncrossed = vek_svp_uncross(svp);
  VekSvp *scanned = vek_test::legacy_wind::uncross(svp);
  FUZZ_CHECK(same_bits(uncrossed, scanned), "vek_svp_uncross differs from the scanning sweep");
  vek_svp_free(scanned);
  if (finite) {
    std::string err = fuzz::svp_structure(uncrossed);
    FUZZ_CHECK(err.empty(), "vek_svp_uncross: %s", err.c_str());
  }
  int rule = r.enumeration<int>(4);
  fuzz::show("rule", rule);
  VekSvp *rewound = vek_svp_rewind_uncrossed(uncrossed, static_cast<VekWindRule>(rule));
  VekSvp *rescanned = vek_test::legacy_wind::rewind_uncrossed(uncrossed, static_cast<VekWindRule>(rule));
  FUZZ_CHECK(same_bits(rewound, rescanned), "vek_svp_rewind_uncrossed differs from the scanning sweep");
  vek_svp_free(rescanned);
  if (finite) {
    std::string err = fuzz::svp_structure(rewound);
    FUZZ_CHECK(err.empty(), "vek_svp_rewind_uncrossed: %s", err.c_str());
  }
  if (rule < 0 || rule > 3) FUZZ_CHECK(rewound->n_segs == 0, "rule %d kept %d segments", rule, rewound->n_segs);
  vek_svp_free(rewound);
  vek_svp_free(uncrossed);
  vek_svp_free(svp);
  return 0;
}
