/* Damage rectangles from a moving shape.
 *
 * A star moves from one place to another.  What must be repainted is what it
 * covered before and what it covers now: the microtile arrays of both SVPs
 * (vek_uta_from_svp: one box per 32 x 32 tile) joined with vek_uta_union and
 * reduced to a few rectangles by vek_rect_list_from_uta.  The picture shows
 * the old place in light grey, the new one in blue and the rectangles in
 * red.
 *
 * Checks: every pixel that either star touches lies in a rectangle, no
 * rectangle reaches a tile that neither star's bounding box touches, and
 * the rectangles together are much smaller than the canvas. */
#include <libvek.h>
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "example_util.h"

enum { kWidth = 320, kHeight = 240 };
static const double kPi = 3.14159265358979323846;

/* A five-pointed star of radius r around (cx, cy), outline only (no
 * crossing), counter-clockwise on screen: winding number 1 inside. */
static VekSvp *star_svp(double cx, double cy, double r) {
  VekVpath path[12];
  int k;
  for (k = 0; k <= 10; k++) {
    double angle = (-90 - 36 * k) * kPi / 180, rk = k % 2 ? r * 0.4 : r;
    path[k].code = k == 0 ? VEK_MOVETO : VEK_LINETO;
    path[k].x = k == 10 ? path[0].x : cx + rk * cos(angle);
    path[k].y = k == 10 ? path[0].y : cy + rk * sin(angle);
  }
  path[11].code = VEK_END;
  path[11].x = path[11].y = 0;
  return vek_svp_from_vpath(path);
}

/* Whether the tile (tx, ty) meets the pixel box of svp. */
static int tile_meets_bbox(const VekSvp *svp, int tx, int ty) {
  VekDRect box;
  VekIRect pixels;
  vek_drect_svp(&box, svp);
  vek_drect_to_irect(&pixels, &box);
  return tx * 32 < pixels.x1 && (tx + 1) * 32 > pixels.x0 && ty * 32 < pixels.y1 && (ty + 1) * 32 > pixels.y0;
}

int main(int argc, char **argv) {
  static unsigned char canvas[kHeight][kWidth][3];
  static unsigned char touched[kHeight][kWidth], in_rect[kHeight][kWidth];
  const char *path = example_output_path(argc, argv, "damage.png");
  VekSvp *old_star = star_svp(90, 130, 60), *new_star = star_svp(215, 95, 60);
  VekUta *old_tiles = vek_uta_from_svp(old_star), *new_tiles = vek_uta_from_svp(new_star);
  VekUta *damage = vek_uta_union(old_tiles, new_tiles);
  int n_rects, i, x, y, missed = 0, stray = 0, area = 0, failures = 0;
  /* Rectangles of at most 128 x 128 pixels. */
  VekIRect *rects = vek_rect_list_from_uta(damage, 128, 128, &n_rects);

  memset(canvas, 0xff, sizeof canvas);
  vek_rgb_svp_alpha(old_star, 0, 0, kWidth, kHeight, 0xc8c8c8ff, &canvas[0][0][0], 3 * kWidth);
  vek_rgb_svp_alpha(new_star, 0, 0, kWidth, kHeight, 0x2f6fbfff, &canvas[0][0][0], 3 * kWidth);

  /* Pixels either star covers at all. */
  vek_gray_svp_aa(old_star, 0, 0, kWidth, kHeight, &touched[0][0], kWidth);
  vek_gray_svp_aa(new_star, 0, 0, kWidth, kHeight, &in_rect[0][0], kWidth);
  for (y = 0; y < kHeight; y++)
    for (x = 0; x < kWidth; x++) touched[y][x] = touched[y][x] || in_rect[y][x];
  memset(in_rect, 0, sizeof in_rect);

  for (i = 0; i < n_rects; i++) {
    VekIRect r = rects[i];
    area += (r.x1 - r.x0) * (r.y1 - r.y0);
    for (y = r.y0; y < r.y1; y++)
      for (x = r.x0; x < r.x1; x++) {
        stray += !tile_meets_bbox(old_star, x >> 5, y >> 5) && !tile_meets_bbox(new_star, x >> 5, y >> 5);
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
        in_rect[y][x] = 1;
        /* The outline, one pixel inside the rectangle. */
        if (x == r.x0 || y == r.y0 || x == r.x1 - 1 || y == r.y1 - 1)
          canvas[y][x][0] = 0xd0, canvas[y][x][1] = 0x20, canvas[y][x][2] = 0x20;
      }
  }
  for (y = 0; y < kHeight; y++)
    for (x = 0; x < kWidth; x++) missed += touched[y][x] && !in_rect[y][x];
  example_check(&failures, n_rects > 0, "no rectangles");
  example_check(&failures, missed == 0, "%d touched pixels outside every rectangle", missed);
  example_check(&failures, stray == 0, "%d rectangle pixels in tiles neither star reaches", stray);
  example_check(&failures, area < kWidth * kHeight / 2, "rectangles cover %d pixels", area);
  printf("%d rectangles, %d pixels to repaint of %d\n", n_rects, area, kWidth * kHeight);

  free(rects);
  vek_uta_free(damage);
  vek_uta_free(old_tiles);
  vek_uta_free(new_tiles);
  vek_svp_free(old_star);
  vek_svp_free(new_star);
  return example_finish(path, kWidth, kHeight, 3, &canvas[0][0][0], 3 * kWidth, failures);
}
