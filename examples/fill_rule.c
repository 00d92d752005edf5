/* Filling a path under a winding rule.
 *
 * A five-pointed star drawn in one stroke crosses itself: its inner pentagon
 * is wound twice.  vek_svp_from_vpath keeps that plain signed sum, which
 * the plain renderers would draw with seams; the rule renderers
 * (vek_rgb_svp_aa_rule and its siblings) map every pixel's winding through
 * a rule instead.  Left: non-zero (the pentagon is filled); right: even-odd
 * (it is a hole).  Where the shape itself is wanted (for boolean operations,
 * hit testing, outlines), the intersector with a rewinding writer gives a
 * clean SVP under the same rules; the example checks that it covers the
 * same area.
 *
 * Checks: the filled areas against the star's exact geometry, and pixels in
 * the pentagon, in a point and outside. */
#include <libvek.h>
#include <math.h>
#include <stddef.h>

#include "example_util.h"

enum { kPanel = 200, kWidth = 2 * kPanel, kHeight = kPanel };

/* Where the lines through p0, p1 and through q0, q1 meet. */
static VekPoint meet(VekPoint p0, VekPoint p1, VekPoint q0, VekPoint q1) {
  double dx = p1.x - p0.x, dy = p1.y - p0.y, ex = q1.x - q0.x, ey = q1.y - q0.y;
  double t = ((q0.x - p0.x) * ey - (q0.y - p0.y) * ex) / (dx * ey - dy * ex);
  VekPoint m;
  m.x = p0.x + t * dx;
  m.y = p0.y + t * dy;
  return m;
}

/* The area of the triangle a, b, c. */
static double triangle_area(VekPoint a, VekPoint b, VekPoint c) {
  return fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

/* The clean SVP of raw under rule: the intersector resolves the crossings
 * and hands every piece to the rewinding writer, which keeps the edges
 * between inside and outside and orients them (winding 1 inside). */
static VekSvp *svp_under_rule(const VekSvp *raw, VekWindRule rule) {
  VekSvpWriter *writer = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(raw, writer);
  return vek_svp_writer_rewind_reap(writer); /* releases the writer */
}

int main(int argc, char **argv) {
  static unsigned char image[kHeight][kWidth][3];
  const char *path = example_output_path(argc, argv, "fill_rule.png");
  const unsigned fg = 0x203a8c, bg = 0xffffff;
  /* The star in one stroke through every second corner of a pentagon; the
   * first point is repeated at the end: a closed subpath (VEK_MOVETO) must
   * end on its start point, the library adds no closing edge. */
  const VekVpath star[] = {{VEK_MOVETO, 100, 10}, {VEK_LINETO, 153, 180}, {VEK_LINETO, 14, 75}, {VEK_LINETO, 186, 75},
                           {VEK_LINETO, 47, 180}, {VEK_LINETO, 100, 10},  {VEK_END, 0, 0}};
  VekPoint corner[5], inner[5], centre;
  VekSvp *raw, *nonzero, *evenodd;
  double star_area, pentagon_area, a_nonzero, a_evenodd;
  int k, failures = 0;

  /* The exact areas.  Edge k runs from point k to point k + 1; inner corner
   * k is where edge k - 1 crosses edge k + 1.  Point k stands on the
   * pentagon side between inner corners k + 1 (on edge k) and k + 3 (on
   * edge k - 1).  The pentagon is five triangles around the centre of the
   * points; the star adds the five point triangles. */
  centre.x = centre.y = 0;
  for (k = 0; k < 5; k++) {
    corner[k].x = star[k].x, corner[k].y = star[k].y;
    centre.x += star[k].x / 5, centre.y += star[k].y / 5;
  }
  for (k = 0; k < 5; k++) inner[k] = meet(corner[(k + 4) % 5], corner[k], corner[(k + 1) % 5], corner[(k + 2) % 5]);
  pentagon_area = star_area = 0;
  for (k = 0; k < 5; k++) {
    pentagon_area += triangle_area(centre, inner[(k + 1) % 5], inner[(k + 3) % 5]);
    star_area += triangle_area(corner[k], inner[(k + 1) % 5], inner[(k + 3) % 5]);
  }
  star_area += pentagon_area;

  /* The right panel draws the same area of the plane as the left one: buf
   * points to the panel's first pixel. */
  raw = vek_svp_from_vpath(star);
  vek_rgb_svp_aa_rule(raw, VEK_WIND_RULE_NONZERO, 0, 0, kPanel, kPanel, fg, bg, &image[0][0][0], 3 * kWidth, NULL);
  vek_rgb_svp_aa_rule(raw, VEK_WIND_RULE_ODDEVEN, 0, 0, kPanel, kPanel, fg, bg, &image[0][kPanel][0], 3 * kWidth, NULL);

  /* The clean SVPs are exact everywhere; the rule renderers are exact
   * except in the ten pixels where edges cross, each off by part of its
   * area at most. */
  nonzero = svp_under_rule(raw, VEK_WIND_RULE_NONZERO);
  evenodd = svp_under_rule(raw, VEK_WIND_RULE_ODDEVEN);
  a_nonzero = example_coverage_area(nonzero, 0, 0, kPanel, kPanel);
  a_evenodd = example_coverage_area(evenodd, 0, 0, kPanel, kPanel);
  example_check(&failures, fabs(a_nonzero - star_area) < 0.5, "non-zero area %.2f, star %.2f", a_nonzero, star_area);
  example_check(&failures, fabs(a_evenodd - (star_area - pentagon_area)) < 0.5, "even-odd area %.2f, expected %.2f",
                a_evenodd, star_area - pentagon_area);
  a_nonzero = example_rule_area(raw, VEK_WIND_RULE_NONZERO, 0, 0, kPanel, kPanel);
  a_evenodd = example_rule_area(raw, VEK_WIND_RULE_ODDEVEN, 0, 0, kPanel, kPanel);
  example_check(&failures, fabs(a_nonzero - star_area) < 1, "non-zero rule renderer: area %.2f, star %.2f", a_nonzero,
                star_area);
  example_check(&failures, fabs(a_evenodd - (star_area - pentagon_area)) < 1,
                "even-odd rule renderer: area %.2f, expected %.2f", a_evenodd, star_area - pentagon_area);

  /* The pentagon's centre, a pixel in the top point, a pixel between the
   * two lower points. */
  example_check(&failures, image[110][100][2] == (fg & 0xff), "non-zero: centre not filled");
  example_check(&failures, image[110][kPanel + 100][2] == (bg & 0xff), "even-odd: centre filled");
  example_check(&failures, image[40][100][2] == (fg & 0xff), "non-zero: top point not filled");
  example_check(&failures, image[40][kPanel + 100][2] == (fg & 0xff), "even-odd: top point not filled");
  example_check(&failures, image[175][100][2] == (bg & 0xff), "non-zero: outside filled");
  example_check(&failures, image[175][kPanel + 100][2] == (bg & 0xff), "even-odd: outside filled");

  vek_svp_free(nonzero);
  vek_svp_free(evenodd);
  vek_svp_free(raw);
  return example_finish(path, kWidth, kHeight, 3, &image[0][0][0], 3 * kWidth, failures);
}
