/* Microtile arrays: damage regions on a grid of 32 x 32-pixel tiles, one
 * bounding box per tile.
 *
 * Invariants of a VekUta:
 *  - tile column tx covers pixels 32 * tx .. 32 * tx + 31 (tile coordinates
 *    are pixel coordinates shifted right by VEK_TILE_SHIFT, with sign);
 *  - the array holds columns x0 .. x0 + width - 1 and rows
 *    y0 .. y0 + height - 1; the box of tile (tx, ty) is
 *    tiles[(ty - y0) * width + (tx - x0)];
 *  - a box word packs x0 (bits 24-31, 0..31), y0 (16-23, 0..31), x1 (8-15,
 *    0..32) and y1 (0-7, 0..32), relative to the tile's top-left pixel, x1
 *    and y1 exclusive, x0 <= x1 and y0 <= y1; the word 0 is an empty tile
 *    and 0x2020 a full one.  A box may be empty in one direction only (a
 *    vertical line gives x0 = x1);
 *  - boxes are conservative: they may cover more than was damaged, never
 *    less.
 * An array is two heap blocks, the record and tiles, released together by
 * vek_uta_free. */
#ifndef VEK_UTA_H
#define VEK_UTA_H

#include <stdint.h>

#include "vek_misc.h"

VEK_BEGIN_DECLS

#define VEK_TILE_SHIFT 5
#define VEK_TILE_SIZE (1 << VEK_TILE_SHIFT)

typedef uint32_t VekUtaBbox;

#define VEK_UTA_BBOX_CONS(x0, y0, x1, y1)                                                                              \
  ((VekUtaBbox)(((uint32_t)(x0) << 24) | ((uint32_t)(y0) << 16) | ((uint32_t)(x1) << 8) | (uint32_t)(y1)))
#define VEK_UTA_BBOX_X0(ub) ((int)(((ub) >> 24) & 0xff))
#define VEK_UTA_BBOX_Y0(ub) ((int)(((ub) >> 16) & 0xff))
#define VEK_UTA_BBOX_X1(ub) ((int)(((ub) >> 8) & 0xff))
#define VEK_UTA_BBOX_Y1(ub) ((int)((ub)&0xff))

typedef struct {
  int x0;
  int y0;
  int width;
  int height;
  VekUtaBbox *tiles;
} VekUta;

/* An array of the tiles x0 <= tx < x1, y0 <= ty < y1, all empty.  A
 * reversed range gives an array without tiles. */
VEK_API VekUta *vek_uta_new(int x0, int y0, int x1, int y1);
/* The array of tiles that holds the pixels x0 .. x1, y0 .. y1, both ends
 * included: vek_uta_new(x0 >> 5, y0 >> 5, (x1 >> 5) + 1, (y1 >> 5) + 1). */
VEK_API VekUta *vek_uta_new_coords(int x0, int y0, int x1, int y1);
VEK_API void vek_uta_free(VekUta *uta);

VEK_END_DECLS

#endif
