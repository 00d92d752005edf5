// Row narrowing for affine image drawing.
//
// With the inverse matrix a0..a5 the centre of pixel x of row y maps to
//   source x = a0 * (x + 0.5) + z,  z = a2 * (y + 0.5) + a4,
//   source y = a1 * (x + 0.5) + w,  w = a3 * (y + 0.5) + a5.
// For a0 > 0 the source x lies in [0, src_width) when
//   -z / a0 - 0.5 <= x < (src_width - z) / a0 - 0.5,
// so the first pixel is ceil(-z / a0 - 0.5) and the end is
// ceil((src_width - z) / a0 - 0.5); for a0 < 0 the two bounds swap.  Each
// bound moves inwards by kEdgeHair so that a centre mapping exactly onto the
// source border is left out.  When |a0| <= kFlat the source column does not
// change along the row: the row is kept whole or dropped.  The same holds
// for a1, w and src_height.
#include <algorithm>
#include <cmath>

#include "vek_misc_private.h"
#include "vek_rect.h"
#include "vek_rgb_affine.h"
#include "vek_rgb_affine_private.h"

namespace {

// Slopes at most this large count as flat: dividing by them would give
// bounds far outside any row.
constexpr double kFlat = 1e-6;
// Inward pull of both ends of the range, in pixels.
constexpr double kEdgeHair = 1e-6;
// Rows of margin around the mapped source box: the forward and the inverse
// matrix round differently, by far less than a row.
constexpr int kRowMargin = 1;

// Narrows [*x0, *x1) by one source axis: coefficient a (source units per
// destination pixel), offset c and source extent n.  Returns false when the
// axis is flat and its position lies outside the source.
bool narrow_axis(int *x0, int *x1, double a, double c, int n) {
  if (a > kFlat) {
    *x0 = std::max(*x0, vek_ceil_to_int(-c / a + kEdgeHair - 0.5));
    *x1 = std::min(*x1, vek_ceil_to_int((n - c) / a - kEdgeHair - 0.5));
  } else if (a < -kFlat) {
    *x0 = std::max(*x0, vek_ceil_to_int((n - c) / a + kEdgeHair - 0.5));
    *x1 = std::min(*x1, vek_ceil_to_int(-c / a - kEdgeHair - 0.5));
  } else if (!(c >= 0 && c < n)) {
    // Written as a negation so that a NaN position empties the row too.
    return false;
  }
  return true;
}

} // namespace

void vek_rgb_affine_run(int *p_x0, int *p_x1, int y, int src_width, int src_height, const double inverse[6]) {
  double cy = y + 0.5;
  double z = inverse[2] * cy + inverse[4];
  double w = inverse[3] * cy + inverse[5];
  int x0 = *p_x0, x1 = *p_x1;
  if (!narrow_axis(&x0, &x1, inverse[0], z, src_width) || !narrow_axis(&x0, &x1, inverse[1], w, src_height)) {
    *p_x1 = *p_x0;
    return;
  }
  *p_x0 = x0;
  *p_x1 = x1;
}

bool vek_rgb_affine_rows_hit(int *p_y0, int *p_y1, int src_width, int src_height, const double matrix[6]) {
  if (src_width <= 0 || src_height <= 0) return false;
  const VekDRect src = {0, 0, static_cast<double>(src_width), static_cast<double>(src_height)};
  VekDRect box;
  vek_drect_affine_transform(&box, &src, matrix);
  if (std::isnan(box.y0) || std::isnan(box.y1)) return false;
  // Saturated ends, widened by the margin without overflowing.
  const long long top = static_cast<long long>(vek_floor_to_int(box.y0)) - kRowMargin;
  const long long bottom = static_cast<long long>(vek_ceil_to_int(box.y1)) + kRowMargin;
  *p_y0 = static_cast<int>(std::max<long long>(*p_y0, top));
  *p_y1 = static_cast<int>(std::min<long long>(*p_y1, bottom));
  return *p_y0 < *p_y1;
}
