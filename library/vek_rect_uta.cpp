// Rectangle lists from microtile arrays.
//
// One pass over the tiles, row by row.  A non-empty tile starts a band that
// runs to the right while each box reaches its tile's right edge, the next
// box starts at its tile's left edge with the same top and bottom, and the
// band stays within max_width.  The band then either extends the rectangle
// that the band of the row above recorded for its first tile (same left
// and right edges, touching, within max_height) or becomes a new rectangle;
// either way the rectangle is recorded for the tile below the band's first
// tile.  So a rectangle grows downwards only while each new band starts in
// the same tile column with exactly its left and right edges.
//
// Pixel coordinates are computed in 64 bits (32 * tile column may exceed
// int) and saturate when stored.
#include "vek_rect_uta.h"

#include <algorithm>
#include <climits>

#include "vek_misc_private.h"

namespace {

int saturate(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

} // namespace

VekIRect *vek_rect_list_from_uta(const VekUta *uta, int max_width, int max_height, int *p_n_rects) {
  const int width = uta->width, height = uta->height;
  int n_rects = 0, capacity = 1;
  VekIRect *rects = vek_new<VekIRect>(capacity);
  // below[i]: index of the rectangle the band starting at tile i may extend,
  // or -1.
  int *below = vek_new<int>(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::fill_n(below, static_cast<size_t>(width) * static_cast<size_t>(height), -1);

  const VekUtaBbox *tiles = uta->tiles;
  for (int row = 0; row < height; row++) {
    const long long origin_y = (static_cast<long long>(uta->y0) + row) * VEK_TILE_SIZE;
    const size_t row_start = static_cast<size_t>(row) * width;
    for (int col = 0; col < width; col++) {
      VekUtaBbox bb = tiles[row_start + col];
      if (bb == 0) continue;
      const int first = col;
      const long long left = (static_cast<long long>(uta->x0) + col) * VEK_TILE_SIZE + VEK_UTA_BBOX_X0(bb);
      const long long top = origin_y + VEK_UTA_BBOX_Y0(bb);
      const long long bottom = origin_y + VEK_UTA_BBOX_Y1(bb);
      while (col + 1 < width && VEK_UTA_BBOX_X1(bb) == VEK_TILE_SIZE) {
        VekUtaBbox next = tiles[row_start + col + 1];
        if (VEK_UTA_BBOX_X0(next) != 0 || VEK_UTA_BBOX_Y0(next) != VEK_UTA_BBOX_Y0(bb) ||
            VEK_UTA_BBOX_Y1(next) != VEK_UTA_BBOX_Y1(bb))
          break;
        long long next_right = (static_cast<long long>(uta->x0) + col + 1) * VEK_TILE_SIZE + VEK_UTA_BBOX_X1(next);
        if (next_right - left > max_width) break;
        col++;
        bb = next;
      }
      const long long right = (static_cast<long long>(uta->x0) + col) * VEK_TILE_SIZE + VEK_UTA_BBOX_X1(bb);
      if (left == right && top == bottom) continue;

      const size_t first_tile = row_start + first;
      int index = below[first_tile];
      VekIRect *r = index >= 0 ? &rects[index] : nullptr;
      if (r && r->x0 == saturate(left) && r->x1 == saturate(right) && r->y1 == saturate(top) &&
          bottom - r->y0 <= max_height) {
        r->y1 = saturate(bottom);
      } else {
        if (n_rects == capacity) {
          capacity *= 2;
          rects = vek_renew(rects, static_cast<size_t>(capacity));
        }
        index = n_rects++;
        rects[index] = {saturate(left), saturate(top), saturate(right), saturate(bottom)};
      }
      if (row + 1 < height) below[first_tile + width] = index;
    }
  }
  std::free(below);
  *p_n_rects = n_rects;
  return rects;
}
