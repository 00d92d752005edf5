// Core records, diagnostics, version, affine matrices, rectangles and
// polyline basics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "layout_items.h"
#include "libvek.h"
#include "vek_misc_private.h"

extern "C" size_t vek_test_c_layout(size_t *out, size_t max);

TEST(Layout, CAndCxxAgree) {
  std::vector<size_t> cxx;
#define X(e) cxx.push_back(e);
  VEK_LAYOUT_ITEMS(X)
#undef X
  std::vector<size_t> c(cxx.size() + 1);
  ASSERT_EQ(vek_test_c_layout(c.data(), c.size()), cxx.size());
  c.resize(cxx.size());
  EXPECT_EQ(c, cxx);
}
