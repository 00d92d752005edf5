// Box words of microtile arrays: merging and building them from pixel edges.
#ifndef VEK_UTA_PRIVATE_H
#define VEK_UTA_PRIVATE_H

#include <algorithm>

#include "vek_uta.h"

// The smallest box enclosing both, byte by byte: x0 and y0 take the
// smaller, x1 and y1 the larger value.  The word 0 counts as the box
// (0, 0, 0, 0) here.
inline VekUtaBbox vek_uta_bbox_enclose(VekUtaBbox a, VekUtaBbox b) {
  return VEK_UTA_BBOX_CONS(
      std::min(VEK_UTA_BBOX_X0(a), VEK_UTA_BBOX_X0(b)), std::min(VEK_UTA_BBOX_Y0(a), VEK_UTA_BBOX_Y0(b)),
      std::max(VEK_UTA_BBOX_X1(a), VEK_UTA_BBOX_X1(b)), std::max(VEK_UTA_BBOX_Y1(a), VEK_UTA_BBOX_Y1(b)));
}

// The smallest box enclosing both; an empty word (0) takes the other.
inline VekUtaBbox vek_uta_bbox_merge(VekUtaBbox a, VekUtaBbox b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return vek_uta_bbox_enclose(a, b);
}

// The word of a box given by tile-relative edges, each axis put in order and
// clamped to the tile (left and top to 0..31, right and bottom to 0..32), so
// that a value rounded just past the tile never spills into another field.
inline VekUtaBbox vek_uta_bbox_clamped(long long x0, long long y0, long long x1, long long y1) {
  constexpr long long kLast = VEK_TILE_SIZE - 1;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return VEK_UTA_BBOX_CONS(std::clamp(x0, 0LL, kLast), std::clamp(y0, 0LL, kLast), std::clamp(x1, 0LL, kLast + 1),
                           std::clamp(y1, 0LL, kLast + 1));
}

#endif
