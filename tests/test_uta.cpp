// Microtile arrays: boxes from rectangles, union, lines, polygons and SVPs,
// and rectangle lists; with coverage checks against an independent pixel
// oracle on random polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "libvek.h"

namespace {

struct Box {
  int x0, y0, x1, y1;
  bool operator==(const Box &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Box &b) {
  return os << "(" << b.x0 << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << ")";
}

Box box_of(VekUtaBbox w) { return {VEK_UTA_BBOX_X0(w), VEK_UTA_BBOX_Y0(w), VEK_UTA_BBOX_X1(w), VEK_UTA_BBOX_Y1(w)}; }

Box tile(const VekUta *uta, int col, int row) { return box_of(uta->tiles[row * uta->width + col]); }

VekUtaBbox word(int x0, int y0, int x1, int y1) { return VEK_UTA_BBOX_CONS(x0, y0, x1, y1); }

std::vector<Box> rect_list(const VekUta *uta, int max_width, int max_height) {
  int n = -1;
  VekIRect *rects = vek_rect_list_from_uta(uta, max_width, max_height, &n);
  std::vector<Box> out;
  for (int i = 0; i < n; i++) out.push_back({rects[i].x0, rects[i].y0, rects[i].x1, rects[i].y1});
  std::free(rects);
  return out;
}

VekUta *from_irect(int x0, int y0, int x1, int y1) {
  VekIRect r = {x0, y0, x1, y1};
  return vek_uta_from_irect(&r);
}

// A closed polyline through the given points (the first repeated at the end).
std::vector<VekVpath> polygon(const std::vector<VekPoint> &pts) {
  std::vector<VekVpath> v;
  for (size_t i = 0; i < pts.size(); i++) v.push_back({i == 0 ? VEK_MOVETO : VEK_LINETO, pts[i].x, pts[i].y});
  v.push_back({VEK_LINETO, pts[0].x, pts[0].y});
  v.push_back({VEK_END, 0, 0});
  return v;
}

// True when pixel (x, y) of the array's tiles lies in its tile's box.
bool covers(const VekUta *uta, int x, int y) {
  int tx = (x >> 5) - uta->x0, ty = (y >> 5) - uta->y0;
  if (tx < 0 || tx >= uta->width || ty < 0 || ty >= uta->height) return false;
  Box b = tile(uta, tx, ty);
  int px = x & 31, py = y & 31;
  return uta->tiles[ty * uta->width + tx] != 0 && px >= b.x0 && px < b.x1 && py >= b.y0 && py < b.y1;
}

// --- Independent oracle: which pixels does a polygon's fill touch? ---------
// A pixel is touched when an edge passes through its open square, or when
// no edge does and its centre has a non-zero winding number.

// Does the segment meet the open square (x, y) .. (x + 1, y + 1)?  Clip the
// segment to the square's closed slab in x and y (Liang-Barsky) and test
// whether a piece of positive length, or a point strictly inside, remains.
bool segment_meets_open_pixel(VekPoint a, VekPoint b, int x, int y) {
  double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
  auto keep = [&](double p, double q) {
    if (p == 0) return q > 0; // parallel: strictly inside the slab
    double r = q / p;
    if (p < 0) {
      if (r >= t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r <= t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return keep(-dx, a.x - x) && keep(dx, x + 1 - a.x) && keep(-dy, a.y - y) && keep(dy, y + 1 - a.y) && t0 < t1;
}

int winding_at(const std::vector<VekPoint> &pts, double px, double py) {
  int w = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    VekPoint a = pts[i], b = pts[(i + 1) % pts.size()];
    if ((a.y <= py) != (b.y <= py)) {
      double x = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > px) w += a.y < b.y ? 1 : -1;
    }
  }
  return w;
}

std::vector<VekPoint> random_polygon(std::mt19937 &rng, double extent, double offset) {
  std::uniform_real_distribution<double> coord(offset, offset + extent);
  int n = 3 + rng() % 9;
  std::vector<VekPoint> pts;
  for (int i = 0; i < n; i++) pts.push_back({coord(rng), coord(rng)});
  return pts;
}

std::string describe(const std::vector<VekPoint> &pts) {
  std::string s;
  for (const VekPoint &p : pts) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
  return s;
}

// Every touched pixel of the polygon must be covered by the array, and by the
// rectangle list of the array.  Returns the first pixel that is not.
std::string check_cover(const std::vector<VekPoint> &pts, const VekUta *uta) {
  double xmin = 1e9, ymin = 1e9, xmax = -1e9, ymax = -1e9;
  for (const VekPoint &p : pts) {
    xmin = std::min(xmin, p.x);
    ymin = std::min(ymin, p.y);
    xmax = std::max(xmax, p.x);
    ymax = std::max(ymax, p.y);
  }
  std::vector<Box> rects = rect_list(uta, 1000, 1000);
  for (int y = static_cast<int>(std::floor(ymin)); y < std::ceil(ymax); y++)
    for (int x = static_cast<int>(std::floor(xmin)); x < std::ceil(xmax); x++) {
      bool touched = false;
      for (size_t i = 0; i < pts.size() && !touched; i++)
        touched = segment_meets_open_pixel(pts[i], pts[(i + 1) % pts.size()], x, y);
      if (!touched) touched = winding_at(pts, x + 0.5, y + 0.5) != 0;
      if (!touched) continue;
      if (!covers(uta, x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y) + " not in its box";
      bool in_rect = std::any_of(rects.begin(), rects.end(),
                                 [&](const Box &r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
      if (!in_rect) return "pixel " + std::to_string(x) + "," + std::to_string(y) + " not in the rectangle list";
    }
  return "";
}

} // namespace

TEST(UtaNew, SizesAndEmptyTiles) {
  VekUta *uta = vek_uta_new(-2, 3, 5, 4);
  EXPECT_EQ(uta->x0, -2);
  EXPECT_EQ(uta->y0, 3);
  EXPECT_EQ(uta->width, 7);
  EXPECT_EQ(uta->height, 1);
  for (int i = 0; i < 7; i++) EXPECT_EQ(uta->tiles[i], 0u);
  vek_uta_free(uta);
  // A right edge on a tile boundary adds a column.
  uta = vek_uta_new_coords(0, 0, 64, 64);
  EXPECT_EQ(uta->width, 3);
  EXPECT_EQ(uta->height, 3);
  vek_uta_free(uta);
  uta = vek_uta_new_coords(-1, -33, 31, 0);
  EXPECT_EQ(uta->x0, -1);
  EXPECT_EQ(uta->y0, -2);
  EXPECT_EQ(uta->width, 2);
  EXPECT_EQ(uta->height, 3);
  vek_uta_free(uta);
  // Reversed tile ranges and the extremes of int give arrays without tiles.
  uta = vek_uta_new(5, 5, 2, 9);
  EXPECT_EQ(uta->width, 0);
  vek_uta_free(uta);
  uta = vek_uta_new(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
  EXPECT_EQ(uta->width, 0);
  vek_uta_free(uta);
}

TEST(UtaFromIrect, WorkedCases) {
  struct Case {
    VekIRect r;
    int x0, y0, width, height;
    std::vector<VekUtaBbox> words;
  } cases[] = {
      {{10, 10, 50, 40},
       0,
       0,
       2,
       2,
       {word(10, 10, 32, 32), word(0, 10, 18, 32), word(10, 0, 32, 8), word(0, 0, 18, 8)}},
      {{0, 0, 32, 32}, 0, 0, 1, 1, {0x2020}},
      {{-10, -10, 5, 5},
       -1,
       -1,
       2,
       2,
       {word(22, 22, 32, 32), word(0, 22, 5, 32), word(22, 0, 32, 5), word(0, 0, 5, 5)}},
      {{33, 1, 34, 2}, 1, 0, 1, 1, {word(1, 1, 2, 2)}},
  };
  for (const Case &k : cases) {
    VekUta *uta = vek_uta_from_irect(&k.r);
    EXPECT_EQ(uta->x0, k.x0);
    EXPECT_EQ(uta->y0, k.y0);
    ASSERT_EQ(uta->width, k.width);
    ASSERT_EQ(uta->height, k.height);
    std::vector<VekUtaBbox> got(uta->tiles, uta->tiles + k.width * k.height);
    EXPECT_EQ(got, k.words) << k.r.x0 << "," << k.r.y0 << "," << k.r.x1 << "," << k.r.y1;
    vek_uta_free(uta);
  }
  // The packed word of (10, 10, 32, 32), byte by byte from the top.
  EXPECT_EQ(word(10, 10, 32, 32), 0x0a0a2020u);
}

TEST(UtaFromIrect, EmptyOrReversedRectanglesGiveEmptyTiles) {
  const VekIRect rects[] = {
      {10, 10, 10, 40}, {10, 10, 50, 10}, {50, 40, 10, 10}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {-100, 7, -3000, 9}};
  for (const VekIRect &r : rects) {
    VekUta *uta = vek_uta_from_irect(&r);
    EXPECT_EQ(uta->width * uta->height, 1);
    EXPECT_EQ(uta->tiles[0], 0u);
    EXPECT_TRUE(rect_list(uta, 100, 100).empty());
    vek_uta_free(uta);
  }
}

TEST(UtaFromIrect, RoundTripThroughTheRectangleList) {
  std::mt19937 rng(8);
  for (int n = 0; n < 2000; n++) {
    int x0 = static_cast<int>(rng() % 400) - 200, y0 = static_cast<int>(rng() % 400) - 200;
    int x1 = x0 + 1 + static_cast<int>(rng() % 300), y1 = y0 + 1 + static_cast<int>(rng() % 300);
    VekUta *uta = from_irect(x0, y0, x1, y1);
    std::vector<Box> got = rect_list(uta, 100000, 100000);
    ASSERT_EQ(got, (std::vector<Box>{Box{x0, y0, x1, y1}})) << "rect " << Box{x0, y0, x1, y1};
    vek_uta_free(uta);
  }
  // At the top of the int range.
  VekUta *uta = from_irect(INT_MAX - 40, INT_MAX - 3, INT_MAX, INT_MAX);
  EXPECT_EQ(rect_list(uta, 1000, 1000), (std::vector<Box>{Box{INT_MAX - 40, INT_MAX - 3, INT_MAX, INT_MAX}}));
  vek_uta_free(uta);
}

TEST(UtaUnion, MergesBoxesAndSpansBothArrays) {
  VekUta *a = vek_uta_new(0, 0, 1, 1), *b = vek_uta_new(0, 0, 2, 1);
  a->tiles[0] = word(10, 10, 32, 32);
  b->tiles[0] = word(5, 16, 32, 16);
  b->tiles[1] = word(5, 16, 32, 16);
  VekUta *u = vek_uta_union(a, b);
  ASSERT_EQ(u->width, 2);
  ASSERT_EQ(u->height, 1);
  EXPECT_EQ(tile(u, 0, 0), (Box{5, 10, 32, 32}));
  EXPECT_EQ(tile(u, 1, 0), (Box{5, 16, 32, 16}));
  EXPECT_EQ(a->tiles[0], word(10, 10, 32, 32)); // inputs unchanged
  vek_uta_free(u);
  vek_uta_free(a);
  vek_uta_free(b);

  // Disjoint arrays: empty tiles between them.
  VekUta *p = from_irect(0, 0, 10, 10), *q = from_irect(100, 70, 110, 80);
  u = vek_uta_union(p, q);
  EXPECT_EQ(u->x0, 0);
  EXPECT_EQ(u->y0, 0);
  ASSERT_EQ(u->width, 4);
  ASSERT_EQ(u->height, 3);
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 4; col++) {
      Box expect = col == 0 && row == 0   ? Box{0, 0, 10, 10}
                   : col == 3 && row == 2 ? Box{4, 6, 14, 16}
                                          : Box{0, 0, 0, 0};
      EXPECT_EQ(tile(u, col, row), expect) << col << "," << row;
    }
  EXPECT_EQ(rect_list(u, 1000, 1000), (std::vector<Box>{{0, 0, 10, 10}, {100, 70, 110, 80}}));
  vek_uta_free(u);
  vek_uta_free(p);
  vek_uta_free(q);
}

TEST(UtaAddLine, TheThreeCases) {
  // Within one tile.
  VekUta *uta = vek_uta_new(0, 0, 3, 4);
  std::vector<int> winding(12, 0);
  vek_uta_add_line(uta, 3.5, 4.2, 10.1, 8.9, winding.data(), 3);
  EXPECT_EQ(tile(uta, 0, 0), (Box{3, 4, 11, 9}));
  // Within one pixel row, over three tile columns.
  vek_uta_free(uta);
  uta = vek_uta_new(0, 0, 3, 4);
  vek_uta_add_line(uta, 10, 5.5, 70, 5.7, winding.data(), 3);
  EXPECT_EQ(tile(uta, 0, 0), (Box{10, 5, 32, 6}));
  EXPECT_EQ(tile(uta, 1, 0), (Box{0, 5, 32, 6}));
  EXPECT_EQ(tile(uta, 2, 0), (Box{0, 5, 6, 6}));
  EXPECT_EQ(winding, std::vector<int>(12, 0));
  // A vertical line down column 1 crosses the row boundaries 32, 64, 96.
  vek_uta_free(uta);
  uta = vek_uta_new(0, 0, 3, 4);
  vek_uta_add_line(uta, 40, 10, 40, 100, winding.data(), 3);
  EXPECT_EQ(winding, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(tile(uta, 1, 0), (Box{8, 10, 8, 32}));
  EXPECT_EQ(tile(uta, 1, 1), (Box{8, 0, 8, 32}));
  EXPECT_EQ(tile(uta, 1, 3), (Box{8, 0, 8, 4}));
  // Upwards, the entries fall by one.
  vek_uta_add_line(uta, 40, 100, 40, 10, winding.data(), 3);
  EXPECT_EQ(winding, std::vector<int>(12, 0));
  vek_uta_free(uta);
}

TEST(UtaAddLine, DiagonalWalkTouchesEveryCrossedTile) {
  // From (5, 5) to (90, 60), slope dx / dy = 85 / 55: crosses x = 32 at
  // y 22.47, y = 32 at x 46.73, x = 64 at y 43.18.  Tiles (0,0), (1,0),
  // (1,1), (2,1).
  VekUta *uta = vek_uta_new(0, 0, 3, 2);
  std::vector<int> winding(6, 0);
  vek_uta_add_line(uta, 5, 5, 90, 60, winding.data(), 3);
  EXPECT_EQ(tile(uta, 0, 0), (Box{5, 5, 32, 23}));
  EXPECT_EQ(tile(uta, 1, 0), (Box{0, 22, 15, 32}));
  EXPECT_EQ(tile(uta, 1, 1), (Box{14, 0, 32, 12}));
  EXPECT_EQ(tile(uta, 2, 1), (Box{0, 11, 26, 28}));
  EXPECT_EQ(tile(uta, 0, 1), (Box{0, 0, 0, 0}));
  EXPECT_EQ(tile(uta, 2, 0), (Box{0, 0, 0, 0}));
  EXPECT_EQ(winding, (std::vector<int>{0, 1, 0, 0, 0, 0}));
  vek_uta_free(uta);
}

TEST(UtaAddLine, LeavingThroughATileCornerKeepsTheStretch) {
  // From (16, 16) to (48, 48) through the corner (32, 32): the first tile's
  // box must reach the corner, not collapse to y1 = 0.
  VekUta *uta = vek_uta_new(0, 0, 2, 2);
  std::vector<int> winding(4, 0);
  vek_uta_add_line(uta, 16, 16, 48, 48, winding.data(), 2);
  EXPECT_EQ(tile(uta, 0, 0), (Box{16, 16, 32, 32}));
  EXPECT_EQ(tile(uta, 1, 1), (Box{0, 0, 16, 16}));
  // From the corner the walk goes on in tile (1, 0) and leaves it through
  // the bottom at once: the corner lies on that tile's bottom edge, whose
  // row offset taken modulo the tile is 0, so its box is the left edge from
  // the top, (0, 0, 0, 32), and the crossing counts in column 1.
  EXPECT_EQ(tile(uta, 1, 0), (Box{0, 0, 0, 32}));
  EXPECT_EQ(tile(uta, 0, 1), (Box{0, 0, 0, 0}));
  EXPECT_EQ(winding, (std::vector<int>{0, 1, 0, 0}));
  vek_uta_free(uta);
}

TEST(UtaAddLine, AStretchOnATilesCornerStillGrowsItsBox) {
  // A stretch that is only the top-left corner of tile (1, 1) has the box
  // (0, 0, 0, 0), the word 0.  Merged into an empty tile it leaves the tile
  // empty; merged into a tile with a box, the box grows to enclose the
  // corner.
  struct Case {
    double x0, y0, x1, y1;
  } cases[] = {
      {32, 32, 32, 32}, // a point, within one tile
      {16, 16, 32, 32}, // a walk that ends on the corner
      {32, 32, 16, 16}, // the same, upwards
      {10, 32, 32, 32}, // one pixel row, ending on the corner
  };
  for (const Case &k : cases) {
    VekUta *uta = vek_uta_new(0, 0, 2, 2);
    vek_uta_add_line(uta, k.x0, k.y0, k.x1, k.y1, nullptr, 0);
    EXPECT_EQ(tile(uta, 1, 1), (Box{0, 0, 0, 0})) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    vek_uta_add_line(uta, 40, 40, 50, 45, nullptr, 0);
    EXPECT_EQ(tile(uta, 1, 1), (Box{8, 8, 18, 13}));
    vek_uta_add_line(uta, k.x0, k.y0, k.x1, k.y1, nullptr, 0);
    EXPECT_EQ(tile(uta, 1, 1), (Box{0, 0, 18, 13})) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    vek_uta_free(uta);
  }
}

TEST(UtaAddLine, ClippedToTheTiles) {
  // A one-tile array at tile (1, 1): pixels 32 .. 63.
  struct Case {
    double x0, y0, x1, y1;
    Box expect;
  } cases[] = {
      {-100, 40.5, 1000, 40.5, {0, 8, 32, 9}},    // horizontal, through
      {40, -1e6, 40, 1e6, {8, 0, 8, 32}},         // vertical, through
      {0, 0, 100, 100, {0, 0, 32, 32}},           // diagonal, corner to corner
      {0, 0, 10, 10, {0, 0, 0, 0}},               // entirely outside
      {70, 40, 80, 50, {0, 0, 0, 0}},             // entirely right of it
      {-1e300, 45, 1e300, 45.5, {0, 13, 32, 14}}, // huge, finite
      {NAN, 40, 50, 50, {0, 0, 0, 0}},
      {40, 40, INFINITY, 50, {0, 0, 0, 0}},
      {50, 50, 64, 64, {18, 18, 32, 32}}, // ends on the far corner
  };
  for (const Case &k : cases) {
    VekUta *uta = vek_uta_new(1, 1, 2, 2);
    int winding = 0;
    vek_uta_add_line(uta, k.x0, k.y0, k.x1, k.y1, &winding, 1);
    EXPECT_EQ(tile(uta, 0, 0), k.expect) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    vek_uta_free(uta);
  }
  // Random lines far outside a small array: the address sanitizer watches
  // every write to the tiles and the winding buffer.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> coord(-300, 300);
  VekUta *uta = vek_uta_new(-2, -1, 3, 2);
  std::vector<int> winding(uta->width * uta->height, 0);
  for (int n = 0; n < 5000; n++)
    vek_uta_add_line(uta, coord(rng), coord(rng), coord(rng), coord(rng), winding.data(), uta->width);
  for (int i = 0; i < uta->width * uta->height; i++) {
    Box b = box_of(uta->tiles[i]);
    EXPECT_TRUE(b.x0 <= 31 && b.y0 <= 31 && b.x1 <= 32 && b.y1 <= 32 && b.x0 <= b.x1 && b.y0 <= b.y1) << i;
  }
  vek_uta_free(uta);
}

TEST(UtaFromVpath, FilledSquare) {
  std::vector<VekVpath> square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  VekUta *uta = vek_uta_from_vpath(square.data());
  ASSERT_NE(uta, nullptr);
  EXPECT_EQ(uta->x0, 0);
  EXPECT_EQ(uta->y0, 0);
  ASSERT_EQ(uta->width, 4);
  ASSERT_EQ(uta->height, 4);
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 3; col++) EXPECT_EQ(tile(uta, col, row), (Box{0, 0, 32, 32})) << col << "," << row;
  EXPECT_EQ(tile(uta, 3, 0), (Box{0, 0, 4, 32}));
  EXPECT_EQ(tile(uta, 3, 3), (Box{0, 0, 4, 4}));
  vek_uta_free(uta);
}

TEST(UtaFromVpath, RefusedAndEmptyPaths) {
  std::vector<VekVpath> open = {{VEK_MOVETO_OPEN, 0, 0}, {VEK_LINETO, 10, 10}, {VEK_END, 0, 0}};
  EXPECT_EQ(vek_uta_from_vpath(open.data()), nullptr);
  std::vector<VekVpath> curve = {{VEK_MOVETO, 0, 0}, {VEK_CURVETO, 10, 10}, {VEK_END, 0, 0}};
  EXPECT_EQ(vek_uta_from_vpath(curve.data()), nullptr);
  VekVpath empty[1] = {{VEK_END, 0, 0}};
  VekUta *uta = vek_uta_from_vpath(empty);
  EXPECT_EQ(uta->x0, 0);
  EXPECT_EQ(uta->y0, 0);
  EXPECT_EQ(uta->width * uta->height, 1);
  EXPECT_EQ(uta->tiles[0], 0u);
  vek_uta_free(uta);
}

TEST(UtaFromVpath, PathsThatLeaveTheirBoundingBoxOrHoldBadNumbers) {
  // A LINETO without a MOVETO starts from (0, 0), outside the path's box;
  // NaN and huge points must not write outside the tiles either.
  std::vector<std::vector<VekVpath>> paths = {
      {{VEK_LINETO, 500, 500}, {VEK_LINETO, 600, 520}, {VEK_LINETO, 500, 500}, {VEK_END, 0, 0}},
      {{VEK_MOVETO, 10, 10}, {VEK_LINETO, NAN, 50}, {VEK_LINETO, 60, 60}, {VEK_LINETO, 10, 10}, {VEK_END, 0, 0}},
      {{VEK_MOVETO, 10, 10}, {VEK_LINETO, 2e4, 50}, {VEK_LINETO, 60, 2e4}, {VEK_LINETO, 10, 10}, {VEK_END, 0, 0}},
  };
  for (const auto &p : paths) {
    VekUta *uta = vek_uta_from_vpath(p.data());
    ASSERT_NE(uta, nullptr);
    vek_uta_free(uta);
  }
}

// Pixels whose anti-aliased coverage, at 8 bits, is not 0.
struct Touched {
  int x0, y0, w;
  std::vector<std::pair<int, int>> pixels;
};

void collect_touched(void *data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  Touched *t = static_cast<Touched *>(data);
  int value = start, k = 0;
  for (int x = t->x0; x < t->x0 + t->w; x++) {
    while (k < n_steps && steps[k].x <= x) value += steps[k++].delta;
    if ((value >> 16) != 0) t->pixels.push_back({x, y});
  }
}

// The oracle's pixels, and those of the anti-aliased fill of the polygon's
// SVP, lie in the boxes.
TEST(UtaFromVpath, RandomPolygonsAreCovered) {
  std::mt19937 rng(77);
  for (int n = 0; n < 150; n++) {
    std::vector<VekPoint> pts = random_polygon(rng, 20 + rng() % 200, -100 + static_cast<int>(rng() % 100));
    std::vector<VekVpath> path = polygon(pts);
    VekUta *uta = vek_uta_from_vpath(path.data());
    ASSERT_NE(uta, nullptr);
    std::string fault = check_cover(pts, uta);
    EXPECT_EQ(fault, "") << "case " << n << ": " << describe(pts);

    VekSvp *svp = vek_svp_from_vpath(path.data());
    VekIRect box;
    vek_vpath_bbox_irect(path.data(), &box);
    Touched t{box.x0, box.y0, box.x1 - box.x0, {}};
    vek_svp_render_aa(svp, box.x0, box.y0, box.x1, box.y1, collect_touched, &t);
    EXPECT_FALSE(t.pixels.empty()) << "case " << n;
    for (auto [x, y] : t.pixels)
      ASSERT_TRUE(covers(uta, x, y)) << "case " << n << ": anti-aliased pixel " << x << "," << y << " of "
                                     << describe(pts);
    vek_svp_free(svp);
    vek_uta_free(uta);
  }
}

// The extent of an array made from a path comes from its geometry alone: a
// point at 1e300 asked for 2^52 tiles (and an invalid SVP's outline for 23 GB
// of them), ending in the out-of-memory abort.  Past 2^22 tiles the call now
// warns and gives null; a 2048 x 2048-tile square is still made.
TEST(UtaFromVpath, ExtentBeyondTheTileBoundGivesNull) {
  std::vector<VekVpath> far = polygon({{0, 0}, {1e300, 0}, {0, 10}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(vek_uta_from_vpath(far.data()), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("vek_uta_from_vpath: path spans ", 0), 0u);

  std::vector<VekVpath> edge = polygon({{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}});
  testing::internal::CaptureStderr();
  VekUta *uta = vek_uta_from_vpath(edge.data());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(uta, nullptr);
  EXPECT_EQ(uta->width, 2048);
  EXPECT_EQ(uta->height, 2048);
  EXPECT_TRUE(covers(uta, 30000, 30000));
  vek_uta_free(uta);

  std::vector<VekVpath> over = polygon({{0, 0}, {65536, 0}, {65536, 65535}, {0, 65535}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(vek_uta_from_vpath(over.data()), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(UtaFromSvp, CoversTheShape) {
  std::mt19937 rng(99);
  for (int n = 0; n < 60; n++) {
    std::vector<VekPoint> pts = random_polygon(rng, 20 + rng() % 150, static_cast<int>(rng() % 100) - 50);
    std::vector<VekVpath> path = polygon(pts);
    VekSvp *svp = vek_svp_from_vpath(path.data());
    VekUta *uta = vek_uta_from_svp(svp);
    ASSERT_NE(uta, nullptr);
    EXPECT_EQ(check_cover(pts, uta), "") << "case " << n << ": " << describe(pts);
    vek_uta_free(uta);
    vek_svp_free(svp);
  }
}

TEST(UtaFromSvp, TouchingTrianglesAreCoveredWhole) {
  // The triangles (0,20) (70,40) (70,50) and (70,50) (80,60) (80,10) meet at
  // (70,50).  Their cleaned SVP once lost the piece (0,20)-(70,50) in outline
  // extraction and the damage missed 163 pixels of the shape, among them
  // pixel (25,30), which the first triangle covers with area 0.905.
  std::vector<VekVpath> path = {{VEK_MOVETO, 0, 20},  {VEK_LINETO, 70, 40}, {VEK_LINETO, 70, 50},
                                {VEK_LINETO, 0, 20},  {VEK_MOVETO, 70, 50}, {VEK_LINETO, 80, 60},
                                {VEK_LINETO, 80, 10}, {VEK_LINETO, 70, 50}, {VEK_END, 0, 0}};
  VekSvp *raw = vek_svp_from_vpath(path.data());
  VekSvpWriter *w = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  vek_svp_intersector(raw, w);
  VekSvp *svp = vek_svp_writer_rewind_reap(w);
  VekUta *uta = vek_uta_from_svp(svp);
  ASSERT_NE(uta, nullptr);
  EXPECT_TRUE(covers(uta, 25, 30));
  std::vector<VekPoint> first = {{0, 20}, {70, 40}, {70, 50}}, second = {{70, 50}, {80, 60}, {80, 10}};
  EXPECT_EQ(check_cover(first, uta), "");
  EXPECT_EQ(check_cover(second, uta), "");
  vek_uta_free(uta);
  vek_svp_free(svp);
  vek_svp_free(raw);
}

TEST(RectListFromUta, LimitsAndDegenerateBoxes) {
  VekUta *uta = from_irect(10, 10, 50, 40);
  EXPECT_EQ(rect_list(uta, 100, 100), (std::vector<Box>{{10, 10, 50, 40}}));
  EXPECT_EQ(rect_list(uta, 32, 100), (std::vector<Box>{{10, 10, 32, 40}, {32, 10, 50, 40}}));
  EXPECT_EQ(rect_list(uta, 100, 20), (std::vector<Box>{{10, 10, 50, 32}, {10, 32, 50, 40}}));
  vek_uta_free(uta);

  // All tiles empty: count 0, a valid array.
  uta = vek_uta_new(0, 0, 3, 3);
  int n = -1;
  VekIRect *rects = vek_rect_list_from_uta(uta, 100, 100, &n);
  EXPECT_EQ(n, 0);
  EXPECT_NE(rects, nullptr);
  std::free(rects);
  // A tile wider than the limits is still reported whole.
  uta->tiles[4] = word(0, 0, 32, 32);
  EXPECT_EQ(rect_list(uta, 5, 5), (std::vector<Box>{{32, 32, 64, 64}}));
  // Zero width with height is kept; empty in both directions is dropped.
  uta->tiles[4] = word(7, 3, 7, 9);
  uta->tiles[0] = word(7, 3, 7, 3);
  EXPECT_EQ(rect_list(uta, 100, 100), (std::vector<Box>{{39, 35, 39, 41}}));
  vek_uta_free(uta);
}

TEST(RectListFromUta, RandomArraysAreCoveredWithinTheLimits) {
  std::mt19937 rng(12);
  for (int n = 0; n < 200; n++) {
    int w = 1 + rng() % 8, h = 1 + rng() % 8;
    int x0 = static_cast<int>(rng() % 10) - 5, y0 = static_cast<int>(rng() % 10) - 5;
    VekUta *uta = vek_uta_new(x0, y0, x0 + w, y0 + h);
    for (int i = 0; i < w * h; i++) {
      switch (rng() % 4) {
      case 0:
        break;
      case 1:
        uta->tiles[i] = 0x2020;
        break;
      default: {
        int bx0 = rng() % 32, by0 = rng() % 32;
        uta->tiles[i] = word(bx0, by0, bx0 + 1 + rng() % (32 - bx0), by0 + 1 + rng() % (32 - by0));
      }
      }
    }
    const int max_w = 16 + rng() % 100, max_h = 16 + rng() % 100;
    std::vector<Box> rects = rect_list(uta, max_w, max_h);
    // A rectangle joined over several tile columns (rows) keeps within the
    // width (height) limit; a single tile may exceed it.
    for (const Box &r : rects) {
      bool joined_x = r.x0 >> 5 != (r.x1 - 1) >> 5, joined_y = r.y0 >> 5 != (r.y1 - 1) >> 5;
      EXPECT_TRUE(!joined_x || r.x1 - r.x0 <= max_w) << "case " << n << ": " << r;
      EXPECT_TRUE(!joined_y || r.y1 - r.y0 <= max_h) << "case " << n << ": " << r;
    }
    for (int ty = 0; ty < h; ty++)
      for (int tx = 0; tx < w; tx++) {
        Box b = tile(uta, tx, ty);
        for (int py = b.y0; py < b.y1; py++)
          for (int px = b.x0; px < b.x1; px++) {
            int x = 32 * (x0 + tx) + px, y = 32 * (y0 + ty) + py;
            bool in = std::any_of(rects.begin(), rects.end(),
                                  [&](const Box &r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
            ASSERT_TRUE(in) << "case " << n << ": pixel " << x << "," << y;
          }
      }
    vek_uta_free(uta);
  }
}
