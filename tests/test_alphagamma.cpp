// Alpha gamma tables: worked values, end points, round trips, bad gammas.
#include <gtest/gtest.h>

#include "libvek.h"

namespace {

// Checks the pair of lookup tables that vek_alphagamma_new builds for a gamma: to_linear takes an
// 8-bit value to a level of linear_bits bits, and from_linear takes it back. The tests pin exact
// entries, both ends of the range, rising order and refusal of bad gammas. Each table that is
// built is released with vek_alphagamma_free.
TEST(AlphaGamma, GammaOne) {
  VekAlphaGamma *ag = vek_alphagamma_new(1.0);
  ASSERT_NE(ag, nullptr);
  EXPECT_EQ(ag->gamma, 1.0);
  EXPECT_EQ(ag->linear_bits, 10);
  EXPECT_EQ(ag->to_linear[255], 1023);
  // 128 * 1023 / 255 is about 513.5, and the table holds it rounded to 514.
  EXPECT_EQ(ag->to_linear[128], 514);
  EXPECT_EQ(ag->from_linear[1023], 255);
  EXPECT_EQ(ag->from_linear[0], 0);
  vek_alphagamma_free(ag);
}

TEST(AlphaGamma, EndPointsAndRoundTrip) {
  struct Case {
    double gamma;
    int bits;
  } cases[] = {{0.3, 10}, {1.0, 10}, {1.3, 11}, {1.8, 15}, {2.2, 18}, {2.5, 20}};
  for (const Case &c : cases) {
    VekAlphaGamma *ag = vek_alphagamma_new(c.gamma);
    ASSERT_NE(ag, nullptr);
    EXPECT_EQ(ag->linear_bits, c.bits) << c.gamma;
    const int top = (1 << ag->linear_bits) - 1;
    EXPECT_EQ(ag->to_linear[0], 0);
    EXPECT_EQ(ag->to_linear[255], top);
    EXPECT_EQ(ag->from_linear[top], 255);
    for (int v = 1; v < 256; v++) ASSERT_LE(ag->to_linear[v - 1], ag->to_linear[v]) << c.gamma << " " << v;
    // The exact round trip is asked only of gammas from 1 up; 0.3 is held just to the end points
    // and the order.
    if (c.gamma >= 1.0) {
      for (int v = 0; v < 256; v++) ASSERT_EQ(ag->from_linear[ag->to_linear[v]], v) << c.gamma << " " << v;
    }
    vek_alphagamma_free(ag);
  }
}

TEST(AlphaGamma, GammasOutsideTheRangeGiveNull) {
  testing::internal::CaptureStderr();
  for (double g : {0.0, -1.0, 3.8, 1e300, __builtin_nan("")}) EXPECT_EQ(vek_alphagamma_new(g), nullptr) << g;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vek_alphagamma_new: gamma = 0, outside (0, 3.75]\n"), std::string::npos) << err;
  vek_alphagamma_free(nullptr);
}

} // namespace
