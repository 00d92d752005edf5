// Microtile array of a pixel rectangle.
//
// The array runs from the tile of (x0, y0) to the tile of (x1 - 1, y1 - 1).
// Inner tiles are full; the first column starts at bx0 = x0 & 31, the first
// row at by0 = y0 & 31, the last column ends at bx1 = ((x1 - 1) & 31) + 1
// and the last row at by1 = ((y1 - 1) & 31) + 1, so right and bottom edges
// run from 1 to 32, never 0:
//
//        col 0          col 1 .. last-1   last col
//      +-------------+ +-------------+ +-------------+
//      | (bx0,by0)   | | (0,by0)     | | (0,by0)     |
//      |     ..32,32 | |     ..32,32 | |   ..bx1,32  |   first row
//      +-------------+ +-------------+ +-------------+
//      | (bx0,0)     | | full        | | (0,0)       |
//      |    ..32,by1 | |   ..32,by1  | |  ..bx1,by1  |   last row
//      +-------------+ +-------------+ +-------------+
#include "vek_uta_rect.h"

#include "vek_uta.h"

VekUta *vek_uta_from_irect(const VekIRect *bbox) {
  int tx0 = bbox->x0 >> VEK_TILE_SHIFT, ty0 = bbox->y0 >> VEK_TILE_SHIFT;
  if (bbox->x1 <= bbox->x0 || bbox->y1 <= bbox->y0) return vek_uta_new(tx0, ty0, tx0 + 1, ty0 + 1);
  // x1 - 1 cannot overflow here (x1 > x0); ((x1 - 1) >> 5) + 1 is the
  // ceiling (x1 + 31) >> 5 without the overflow of x1 + 31.
  int tx1 = ((bbox->x1 - 1) >> VEK_TILE_SHIFT) + 1, ty1 = ((bbox->y1 - 1) >> VEK_TILE_SHIFT) + 1;
  int bx0 = bbox->x0 & (VEK_TILE_SIZE - 1), by0 = bbox->y0 & (VEK_TILE_SIZE - 1);
  int bx1 = ((bbox->x1 - 1) & (VEK_TILE_SIZE - 1)) + 1, by1 = ((bbox->y1 - 1) & (VEK_TILE_SIZE - 1)) + 1;
  VekUta *uta = vek_uta_new(tx0, ty0, tx1, ty1);
  const int width = uta->width, height = uta->height;
  VekUtaBbox *tile = uta->tiles;
  for (int row = 0; row < height; row++) {
    int y0 = row == 0 ? by0 : 0, y1 = row == height - 1 ? by1 : VEK_TILE_SIZE;
    for (int col = 0; col < width; col++) {
      int x0 = col == 0 ? bx0 : 0, x1 = col == width - 1 ? bx1 : VEK_TILE_SIZE;
      *tile++ = VEK_UTA_BBOX_CONS(x0, y0, x1, y1);
    }
  }
  return uta;
}
