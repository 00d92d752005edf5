// The legacy uncrossing and rewinding over SVPs of hostile closed paths.
//
// Invariants checked, for input of finite coordinates: both results have the
// structure of an SVP (two or more points a segment, y non-decreasing,
// segments in order); a rule outside the enumeration keeps nothing.
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  std::vector<VekVpath> path = r.closed_vpath(4, 16);
  fuzz::show("path", path);
  bool finite = fuzz::path_within(path, DBL_MAX);
  VekSvp *svp = fuzz::checked_svp_from_vpath(path);
  VekSvp *uncrossed = vek_svp_uncross(svp);
  if (finite) {
    std::string err = fuzz::svp_structure(uncrossed);
    FUZZ_CHECK(err.empty(), "vek_svp_uncross: %s", err.c_str());
  }
  int rule = r.enumeration<int>(4);
  fuzz::show("rule", rule);
  VekSvp *rewound = vek_svp_rewind_uncrossed(uncrossed, static_cast<VekWindRule>(rule));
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
