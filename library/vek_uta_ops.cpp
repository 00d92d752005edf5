// Union of microtile arrays: the result spans both inputs and each of its
// tiles takes the merge of the inputs' boxes for that tile (an input that
// does not hold the tile contributes an empty box).
#include "vek_uta_ops.h"

#include <algorithm>

#include "vek_misc_private.h"
#include "vek_uta_private.h"

namespace {

// The box of tile (tx, ty), or 0 when the array does not hold it.  Tile
// coordinates are 64-bit: x0 + width may exceed int.
VekUtaBbox tile_of(const VekUta *uta, long long tx, long long ty) {
  long long col = tx - uta->x0, row = ty - uta->y0;
  if (col < 0 || col >= uta->width || row < 0 || row >= uta->height) return 0;
  return uta->tiles[row * uta->width + col];
}

} // namespace

VekUta *vek_uta_union(const VekUta *uta1, const VekUta *uta2) {
  long long x0 = std::min(uta1->x0, uta2->x0), y0 = std::min(uta1->y0, uta2->y0);
  long long x1 =
      std::max(static_cast<long long>(uta1->x0) + uta1->width, static_cast<long long>(uta2->x0) + uta2->width);
  long long y1 =
      std::max(static_cast<long long>(uta1->y0) + uta1->height, static_cast<long long>(uta2->y0) + uta2->height);
  VekUta *uta =
      vek_uta_new(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::min<long long>(x1, INT_MAX)),
                  static_cast<int>(std::min<long long>(y1, INT_MAX)));
  VekUtaBbox *out = uta->tiles;
  for (int row = 0; row < uta->height; row++)
    for (int col = 0; col < uta->width; col++)
      *out++ = vek_uta_bbox_merge(tile_of(uta1, x0 + col, y0 + row), tile_of(uta2, x0 + col, y0 + row));
  return uta;
}
