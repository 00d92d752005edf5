// Alpha gamma tables.  to_linear maps an 8-bit value v of the given gamma to
// round((v / 255)^gamma * (n - 1)) and from_linear maps a linear value w back
// to round((w / (n - 1))^(1 / gamma) * 255), with n = 2^linear_bits.  The
// linear scale is fine enough (8 * gamma bits) that a dark 8-bit step still
// spans at least one linear step, so from_linear[to_linear[v]] == v.
#include "vek_alphagamma.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "vek_misc_private.h"

namespace {

// The linear scale never has fewer bits than this (gamma up to 1.25).
constexpr int kMinLinearBits = 10;
// 2^30 entries is the largest table whose length is a positive int; that is
// gamma 3.75.
constexpr int kMaxLinearBits = 30;
// 1/255 as the double constant the tables are defined with.
constexpr double kInv255 = 0.00392156862745098;

} // namespace

VekAlphaGamma *vek_alphagamma_new(double gamma) {
  if (!(gamma > 0) || !(gamma * 8 <= kMaxLinearBits)) {
    vek_warn("vek_alphagamma_new: gamma = %g, outside (0, 3.75]\n", gamma);
    return nullptr;
  }
  int linear_bits = vek_ceil_to_int(gamma * 8);
  if (linear_bits < kMinLinearBits) linear_bits = kMinLinearBits;
  const size_t n = size_t{1} << linear_bits;
  auto *ag = static_cast<VekAlphaGamma *>(vek_xmalloc(offsetof(VekAlphaGamma, from_linear) + n));
  ag->gamma = gamma;
  ag->linear_bits = linear_bits;
  const double scale = static_cast<double>(n - 1);
  for (int v = 0; v < 256; v++)
    ag->to_linear[v] = static_cast<int>(std::floor(std::pow(v * kInv255, gamma) * scale + 0.5));
  const double inv_scale = 1.0 / scale;
  const double inv_gamma = 1.0 / gamma;
  for (size_t w = 0; w < n; w++)
    ag->from_linear[w] =
        static_cast<uint8_t>(std::floor(std::pow(static_cast<double>(w) * inv_scale, inv_gamma) * 255 + 0.5));
  return ag;
}

void vek_alphagamma_free(VekAlphaGamma *alphagamma) { free(alphagamma); }
