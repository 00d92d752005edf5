/* Stroking with each join and cap, and dashing.
 *
 * Rows: miter, round and bevel joins; columns: butt, round and square caps,
 * each on an open right-angled polyline (VEK_MOVETO_OPEN: open subpaths get
 * caps, closed ones get a join where they close).  The thin line on top is
 * the path itself.  Bottom: a Bezier curve flattened, dashed and stroked.
 *
 * Checks: the area of every stroke of the grid against its exact value; an
 * L of arm length L and pen width w covers 2 L w with a miter join, less the
 * corner triangle w^2 / 8 with a bevel, less w^2 / 4 plus a quarter disc
 * pi w^2 / 16 with a round join; square caps add w^2 / 2 at each end, round
 * caps a half disc pi w^2 / 8.  And the dashes of a straight line: 5 dashes
 * of 10 in a length of 100 under the pattern 10 on, 10 off. */
#include <libvek.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "example_util.h"

enum { kCell = 120, kWidth = 3 * kCell, kGridHeight = 3 * kCell, kHeight = kGridHeight + 100 };
static const double kPi = 3.14159265358979323846;
static const double kArm = 70, kPen = 16;
/* Round joins and caps are flattened to within this distance of the true
 * arc, so their area falls short of the exact one by less than the arc's
 * length times this. */
static const double kFlatness = 0.05;

/* Draws the SVP in colour, with full coverage, over the image, then frees
 * it. */
static void paint(unsigned char *image, VekSvp *svp, unsigned rgb) {
  vek_rgb_svp_alpha(svp, 0, 0, kWidth, kHeight, (rgb << 8) | 0xff, image, 3 * kWidth);
  vek_svp_free(svp);
}

int main(int argc, char **argv) {
  static unsigned char image[kHeight][kWidth][3];
  const char *path = example_output_path(argc, argv, "stroke.png");
  const VekStrokeJoin joins[3] = {VEK_JOIN_MITER, VEK_JOIN_ROUND, VEK_JOIN_BEVEL};
  const VekStrokeCap caps[3] = {VEK_CAP_BUTT, VEK_CAP_ROUND, VEK_CAP_SQUARE};
  const double w2 = kPen * kPen;
  const double join_area[3] = {0, -w2 / 4 + kPi * w2 / 16, -w2 / 8};
  const double cap_area[3] = {0, kPi * w2 / 4, w2};
  /* Lengths of the round arcs: a quarter circle, two half circles. */
  const double join_arc[3] = {0, kPi * kPen / 4, 0}, cap_arc[3] = {0, kPi * kPen, 0};
  double lengths[2] = {10, 10};
  VekVpathDash dash;
  int row, col, failures = 0;

  /* A white canvas. */
  for (row = 0; row < kHeight; row++)
    for (col = 0; col < 3 * kWidth; col++) (&image[row][0][0])[col] = 0xff;

  for (row = 0; row < 3; row++)
    for (col = 0; col < 3; col++) {
      double x = col * kCell + 25, y = row * kCell + 25;
      /* Down the left arm, then right along the bottom. */
      VekVpath ell[] = {
          {VEK_MOVETO_OPEN, x, y}, {VEK_LINETO, x, y + kArm}, {VEK_LINETO, x + kArm, y + kArm}, {VEK_END, 0, 0}};
      VekSvp *stroke = vek_svp_vpath_stroke(ell, joins[row], caps[col], kPen, 4, kFlatness);
      double want = 2 * kArm * kPen + join_area[row] + cap_area[col];
      double got = example_coverage_area(stroke, col * kCell, row * kCell, (col + 1) * kCell, (row + 1) * kCell);
      double slack = 0.5 + (join_arc[row] + cap_arc[col]) * kFlatness;
      example_check(&failures, got <= want + 0.5 && got > want - slack, "join %d cap %d: area %.2f, expected %.2f",
                    joins[row], caps[col], got, want);
      paint(&image[0][0][0], stroke, 0x2f6fbf);
      paint(&image[0][0][0], vek_svp_vpath_stroke(ell, VEK_JOIN_MITER, VEK_CAP_BUTT, 1, 4, kFlatness), 0xffd040);
    }

  dash.offset = 0;
  dash.n_lengths = 2;
  dash.lengths = lengths;
  {
    /* A wave of two cubic Bezier segments, flattened to within 0.25 pixels,
     * dashed 10 on, 10 off, and stroked with round caps. */
    const VekBpath wave[] = {{VEK_MOVETO_OPEN, 0, 0, 0, 0, 20, kGridHeight + 30},
                             {VEK_CURVETO, 80, kGridHeight - 20, 100, kGridHeight + 80, 180, kGridHeight + 30},
                             {VEK_CURVETO, 260, kGridHeight - 20, 280, kGridHeight + 80, 340, kGridHeight + 30},
                             {VEK_END, 0, 0, 0, 0, 0, 0}};
    VekVpath *flat = vek_bez_path_to_vec(wave, 0.25);
    VekVpath *dashed = vek_vpath_dash(flat, &dash);
    paint(&image[0][0][0], vek_svp_vpath_stroke(dashed, VEK_JOIN_ROUND, VEK_CAP_ROUND, 6, 4, 0.25), 0xc03030);
    free(dashed);
    free(flat);
  }
  {
    /* A straight line of length 100 under the same pattern, butt caps. */
    const VekVpath line[] = {
        {VEK_MOVETO_OPEN, 130, kGridHeight + 80}, {VEK_LINETO, 230, kGridHeight + 80}, {VEK_END, 0, 0}};
    VekVpath *dashed = vek_vpath_dash(line, &dash);
    VekSvp *stroke = vek_svp_vpath_stroke(dashed, VEK_JOIN_MITER, VEK_CAP_BUTT, 6, 4, 0.25);
    double got = example_coverage_area(stroke, 0, kGridHeight, kWidth, kHeight);
    example_check(&failures, fabs(got - 5 * 10 * 6) < 0.01, "dashed line: area %.2f, expected 300", got);
    /* Dashes at 130..140, 150..160, ...: the pixel of x 145 is a gap. */
    example_check(&failures,
                  example_coverage_area(stroke, 135, kGridHeight + 80, 136, kGridHeight + 81) > 0.99 &&
                      example_coverage_area(stroke, 145, kGridHeight + 80, 146, kGridHeight + 81) < 0.01,
                  "dashed line: dash and gap misplaced");
    paint(&image[0][0][0], stroke, 0x303030);
    free(dashed);
  }
  return example_finish(path, kWidth, kHeight, 3, &image[0][0][0], 3 * kWidth, failures);
}
