// Microtile arrays: creation and release.
#include "vek_uta.h"

#include <climits>
#include <cstring>

#include "vek_misc_private.h"

namespace {

// Tile count of the range [lo, hi), in 64 bits so that no range of ints
// overflows; reversed ranges count 0 and the count is kept within int.
int tile_count(int lo, int hi) {
  long long n = static_cast<long long>(hi) - lo;
  return n <= 0 ? 0 : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

} // namespace

VekUta *vek_uta_new(int x0, int y0, int x1, int y1) {
  VekUta *uta = vek_new<VekUta>(1);
  uta->x0 = x0;
  uta->y0 = y0;
  uta->width = tile_count(x0, x1);
  uta->height = tile_count(y0, y1);
  size_t n = static_cast<size_t>(uta->width) * static_cast<size_t>(uta->height);
  uta->tiles = vek_new<VekUtaBbox>(n);
  std::memset(uta->tiles, 0, n * sizeof(VekUtaBbox));
  return uta;
}

VekUta *vek_uta_new_coords(int x0, int y0, int x1, int y1) {
  return vek_uta_new(x0 >> VEK_TILE_SHIFT, y0 >> VEK_TILE_SHIFT, (x1 >> VEK_TILE_SHIFT) + 1,
                     (y1 >> VEK_TILE_SHIFT) + 1);
}

void vek_uta_free(VekUta *uta) {
  if (!uta) return;
  std::free(uta->tiles);
  std::free(uta);
}
