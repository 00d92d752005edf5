// Microtile coverage of lines and closed polylines.
//
// A line widens the box of every tile it crosses to the pixels it touches
// there (left and top edges floored, right and bottom edges ceiled).  Three
// cases, by the tiles of its two extremes:
//  1. one tile: one box;
//  2. one pixel row across several tile columns: a box per column;
//  3. otherwise the line is walked downwards, tile to tile, leaving each
//     tile through its bottom edge or through the side towards the lower
//     end:
//
//        tx            tx+1
//      +------------+------------+  ty
//      |  (cx,cy)   |            |
//      |     \      |            |
//      |      \     |            |
//      |       \    |            |
//      |        \ (qx,qy)        |      side exit: qx = 32 * (tx + 1),
//      |         \  |            |      qy where the line meets it
//      +----------\-+------------+  ey = 32 * (ty + 1)
//                  \ (ex,ey)            bottom exit: ex where the line
//                                       meets the tile row's bottom edge
//
//     A bottom exit adds the sign of y1 - y0 to the winding entry of the
//     tile left, so that a row's prefix sum up to column tx is the winding
//     number at the bottom-right corner of tile tx.
//
// Robustness: the line is first clipped to the array's pixel rectangle, and
// tile indices of points on its right or bottom border are clamped to the
// last column or row.  The walk never moves away from the end tile (a side
// exit moves towards its column, a bottom exit happens only above its row),
// so it ends after at most (columns + rows) steps inside the array even when
// rounding puts a crossing point slightly off; boxes are clamped to their
// tile.  Without rounding trouble these guards change nothing.
//
// A polygon is covered by its edges plus the interior: after all edges are
// added, every tile corner with a non-zero winding number lies inside, and
// the four tiles around it are made to reach it.  Since the part of a tile
// inside the polygon is bounded by edge pieces and inside corners, the box
// of those covers it.
#include "vek_uta_vpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_rect.h"
#include "vek_uta_private.h"
#include "vek_vpath.h"

namespace {

constexpr int kTile = VEK_TILE_SIZE;

// Most tiles an array made from a path may have: 2^22, 16 MiB of boxes (and
// as much again of winding counts while it is built), a 2048 x 2048-tile
// square of 65536 x 65536 pixels, four times the largest canvases drawn.
// The extent comes from the geometry alone, and a path reaching 1e300 (or an
// SVP gone wrong) would ask for 2^52 tiles; such paths get no array.
constexpr long long kMaxPathTiles = 1LL << 22;

// Clips the line to the rectangle [0, xmax] x [0, ymax], keeping its
// direction, one border at a time: an end outside a border moves onto it,
// its other coordinate interpolated from the end inside.  The border
// coordinate is set exactly (not interpolated), so that a line of huge
// extent keeps its precision where it crosses the array.  Returns false
// when nothing of the line is left or a coordinate is not a finite number.
bool clip_line(double *x0, double *y0, double *x1, double *y1, double xmax, double ymax) {
  // (u, v): the coordinate clipped and the other one; keep u >= lo when
  // sign is 1 and u <= lo when sign is -1.
  auto clip = [](double *u0, double *v0, double *u1, double *v1, double lo, int sign) {
    bool out0 = sign * (*u0 - lo) < 0, out1 = sign * (*u1 - lo) < 0;
    if (out0 && out1) return false;
    if (out0) {
      *v0 = *v1 + (lo - *u1) * ((*v0 - *v1) / (*u0 - *u1));
      *u0 = lo;
    } else if (out1) {
      *v1 = *v0 + (lo - *u0) * ((*v1 - *v0) / (*u1 - *u0));
      *u1 = lo;
    }
    return true;
  };
  auto finite = [&] { return std::isfinite(*x0) && std::isfinite(*y0) && std::isfinite(*x1) && std::isfinite(*y1); };
  if (!finite()) return false;
  if (!clip(x0, y0, x1, y1, 0, 1) || !clip(x0, y0, x1, y1, xmax, -1) || !clip(y0, x0, y1, x1, 0, 1) ||
      !clip(y0, x0, y1, x1, ymax, -1) || !finite())
    return false;
  // A y clip can move x a rounding step past an x border: clamp.
  *x0 = std::clamp(*x0, 0.0, xmax);
  *x1 = std::clamp(*x1, 0.0, xmax);
  return true;
}

// The tiles of one array with array-relative pixel coordinates.
struct TileGrid {
  VekUta *uta;

  // Column (or row) of pixel coordinate v, clamped to 0 .. n - 1.
  static int tile_of(int v, int n) { return std::clamp(v >> VEK_TILE_SHIFT, 0, n - 1); }
  int col(int x) const { return tile_of(x, uta->width); }
  int row(int y) const { return tile_of(y, uta->height); }

  // Merges the pixel box (px0, py0) .. (px1, py1), array-relative, into tile
  // (tx, ty): an empty tile takes the box, any other grows to enclose it,
  // even when the box is the tile's top-left corner alone (the word 0).
  void merge(int tx, int ty, long long px0, long long py0, long long px1, long long py1) const {
    const long long ox = static_cast<long long>(tx) * kTile, oy = static_cast<long long>(ty) * kTile;
    VekUtaBbox &tile = uta->tiles[static_cast<size_t>(ty) * uta->width + tx];
    const VekUtaBbox box = vek_uta_bbox_clamped(px0 - ox, py0 - oy, px1 - ox, py1 - oy);
    tile = tile == 0 ? box : vek_uta_bbox_enclose(tile, box);
  }
};

long long floor_ll(double v) { return vek_floor_to_int(v); }
long long ceil_ll(double v) { return vek_ceil_to_int(v); }

// Top edge, array-relative, of a stretch of line that starts at height cy in
// tile row ty: floor(cy) with its offset in the row taken modulo the tile.
// A stretch that starts on the row's bottom edge (the line came through the
// bottom corner of the tile to the left) so runs from the row's top.  A
// start rounded just above the row is left to the clamping of merge.
long long row_top(double cy, int ty) {
  const long long y = floor_ll(cy), oy = static_cast<long long>(ty) * kTile;
  return y < oy ? y : oy + (y & (kTile - 1));
}

// Case 3: the line from (ux, uy) down to (lx, ly), array-relative, uy < ly,
// crossing tile rows or tile columns within more than one pixel row.
void walk_line(const TileGrid &grid, double ux, double uy, double lx, double ly, int sy, int *winding_buf,
               int winding_stride) {
  const double slope = (lx - ux) / (ly - uy);
  int tx = grid.col(vek_floor_to_int(ux)), ty = grid.row(vek_floor_to_int(uy));
  const int end_tx = grid.col(vek_floor_to_int(lx)), end_ty = grid.row(vek_floor_to_int(ly));
  double cx = ux, cy = uy;
  while (tx != end_tx || ty != end_ty) {
    const int step = end_tx > tx ? 1 : end_tx < tx ? -1 : 0;
    const double ey = static_cast<double>(ty + 1) * kTile;
    const double ex = lx + (ey - ly) * slope;
    bool bottom;
    if (ty == end_ty) {
      bottom = false;
    } else if (step == 0) {
      bottom = true;
    } else {
      // The line leaves through the bottom unless it meets the bottom edge
      // beyond this column, towards the end column.
      const int ex_col = vek_floor_to_int(ex) >> VEK_TILE_SHIFT;
      bottom = step > 0 ? ex_col <= tx : ex_col >= tx;
    }
    if (bottom) {
      grid.merge(tx, ty, floor_ll(std::min(cx, ex)), row_top(cy, ty), ceil_ll(std::max(cx, ex)),
                 static_cast<long long>(ty + 1) * kTile);
      if (winding_buf) winding_buf[static_cast<ptrdiff_t>(ty) * winding_stride + tx] += sy;
      cx = ex;
      cy = ey;
      ty++;
    } else {
      // The side towards the end column: x = qx, met at y = qy.  The box
      // reaches down to ceil(qy) measured from the tile's top, which is 32
      // when the line leaves exactly through the bottom corner (taking qy
      // modulo 32 there would give an empty box and lose the stretch).
      const double qx = static_cast<double>(step > 0 ? tx + 1 : tx) * kTile;
      const double qy = uy + (qx - ux) / slope;
      const long long qxl = static_cast<long long>(qx);
      if (step > 0)
        grid.merge(tx, ty, floor_ll(cx), row_top(cy, ty), qxl, ceil_ll(qy));
      else
        grid.merge(tx, ty, qxl, row_top(cy, ty), ceil_ll(cx), ceil_ll(qy));
      cx = qx;
      cy = qy;
      tx += step;
    }
  }
  grid.merge(tx, ty, floor_ll(std::min(lx, cx)), row_top(cy, ty), ceil_ll(std::max(lx, cx)), ceil_ll(ly));
}

// Makes the tiles around the bottom-right corner of tile (col, row) reach
// that corner: the tile itself gets x1 = y1 = 32, the tile to its right
// x0 = 0 and y1 = 32, the tile below y0 = 0 and x1 = 32, the tile below
// right x0 = y0 = 0.  Edges are set in the words directly, so an empty tile
// gets only the edges towards the corner, such as (0, 0, 0, 32).
void reach_corner(VekUta *uta, int col, int row) {
  const int width = uta->width;
  VekUtaBbox *tile = &uta->tiles[static_cast<size_t>(row) * width + col];
  tile[0] = (tile[0] & 0xffff0000u) | VEK_UTA_BBOX_CONS(0, 0, kTile, kTile);
  const bool right = col + 1 < width, below = row + 1 < uta->height;
  if (right) tile[1] = (tile[1] & 0x00ffff00u) | VEK_UTA_BBOX_CONS(0, 0, 0, kTile);
  if (below) {
    tile[width] = (tile[width] & 0xff0000ffu) | VEK_UTA_BBOX_CONS(0, 0, kTile, 0);
    if (right) tile[width + 1] &= 0x0000ffffu;
  }
}

} // namespace

void vek_uta_add_line(VekUta *uta, double x0, double y0, double x1, double y1, int *winding_buf, int winding_stride) {
  if (uta->width <= 0 || uta->height <= 0) return;
  // Array-relative pixel coordinates (exact: the origin is a multiple of 32).
  const double ox = static_cast<double>(uta->x0) * kTile, oy = static_cast<double>(uta->y0) * kTile;
  double ax = x0 - ox, ay = y0 - oy, bx = x1 - ox, by = y1 - oy;
  if (!clip_line(&ax, &ay, &bx, &by, static_cast<double>(uta->width) * kTile, static_cast<double>(uta->height) * kTile))
    return;
  const TileGrid grid{uta};
  const double xmin = std::min(ax, bx), xmax = std::max(ax, bx);
  const double ymin = std::min(ay, by), ymax = std::max(ay, by);
  const int fxmin = vek_floor_to_int(xmin), fxmax = vek_floor_to_int(xmax);
  const int fymin = vek_floor_to_int(ymin), fymax = vek_floor_to_int(ymax);
  const long long cxmax = ceil_ll(xmax), cymax = ceil_ll(ymax);
  const int tx0 = grid.col(fxmin), tx1 = grid.col(fxmax);
  const int ty0 = grid.row(fymin), ty1 = grid.row(fymax);

  if (tx0 == tx1 && ty0 == ty1) {
    grid.merge(tx0, ty0, fxmin, fymin, cxmax, cymax);
    return;
  }
  if (fymin == fymax) {
    // One pixel row (so one tile row) across several columns.
    grid.merge(tx0, ty0, fxmin, fymin, static_cast<long long>(tx0 + 1) * kTile, cymax);
    for (int tx = tx0 + 1; tx < tx1; tx++)
      grid.merge(tx, ty0, static_cast<long long>(tx) * kTile, fymin, static_cast<long long>(tx + 1) * kTile, cymax);
    grid.merge(tx1, ty0, static_cast<long long>(tx1) * kTile, fymin, cxmax, cymax);
    return;
  }
  // Walk downwards; the winding sign is that of the line as passed.
  const int sy = by > ay ? 1 : -1;
  if (by > ay)
    walk_line(grid, ax, ay, bx, by, sy, winding_buf, winding_stride);
  else
    walk_line(grid, bx, by, ax, ay, sy, winding_buf, winding_stride);
}

VekUta *vek_uta_from_vpath(const VekVpath *vpath) {
  VekIRect bbox;
  vek_vpath_bbox_irect(vpath, &bbox);
  // The tile counts of vek_uta_new_coords, in 64 bits.
  long long tiles_x = (bbox.x1 >> VEK_TILE_SHIFT) + 1LL - (bbox.x0 >> VEK_TILE_SHIFT);
  long long tiles_y = (bbox.y1 >> VEK_TILE_SHIFT) + 1LL - (bbox.y0 >> VEK_TILE_SHIFT);
  if (tiles_x > 0 && tiles_y > 0 && tiles_x * tiles_y > kMaxPathTiles) {
    vek_warn("vek_uta_from_vpath: path spans %lld x %lld tiles, more than %lld; no array\n", tiles_x, tiles_y,
             kMaxPathTiles);
    return nullptr;
  }
  VekUta *uta = vek_uta_new_coords(bbox.x0, bbox.y0, bbox.x1, bbox.y1);
  const int width = uta->width, height = uta->height;
  const size_t n_tiles = static_cast<size_t>(width) * static_cast<size_t>(height);
  int *winding = vek_new<int>(n_tiles);
  std::memset(winding, 0, n_tiles * sizeof(int));

  double prev_x = 0, prev_y = 0;
  for (const VekVpath *p = vpath; p->code != VEK_END; p++) {
    if (p->code == VEK_LINETO) {
      vek_uta_add_line(uta, p->x, p->y, prev_x, prev_y, winding, width);
    } else if (p->code != VEK_MOVETO) {
      std::free(winding);
      vek_uta_free(uta);
      return nullptr;
    }
    prev_x = p->x;
    prev_y = p->y;
  }

  for (int row = 0; row < height; row++) {
    int sum = 0;
    for (int col = 0; col < width; col++) {
      sum += winding[static_cast<size_t>(row) * width + col];
      if (sum != 0) reach_corner(uta, col, row);
    }
  }
  std::free(winding);
  return uta;
}
