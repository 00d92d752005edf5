/* Boolean operations on two shapes, and hit testing.
 *
 * Two discs, A on the left and B on the right, combined four ways: union,
 * intersection, A minus B, and exclusive-or (vek_svp_diff), in a 2 x 2 grid
 * with the outlines of A and B in light grey behind each result.
 *
 * Checks: the areas obey the identities of sets (|A u B| + |A n B| =
 * |A| + |B|; exclusive-or = union - intersection; A - B = A - (A n B)),
 * the disc's area is that of its 128-gon, and vek_svp_point_wind answers
 * 1 inside and 0 outside each result at points known to lie in A only, in
 * both, in B only and in neither. */
#include <libvek.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "example_util.h"

enum { kPanel = 200, kWidth = 2 * kPanel, kHeight = 2 * kPanel };
static const double kPi = 3.14159265358979323846;
static const double kRadius = 60;

enum { kUnion, kIntersect, kMinus, kXor, kOps };

/* Where the discs lie in a panel. */
static const double kAx = 75, kBx = 125, kCy = 100;

int main(int argc, char **argv) {
  static unsigned char image[kHeight][kWidth][3];
  const char *path = example_output_path(argc, argv, "boolean.png");
  /* vek_vpath_new_circle is counter-clockwise on screen: winding number 1
   * inside, as the operations want. */
  VekVpath *disc_a = vek_vpath_new_circle(kAx, kCy, kRadius);
  VekVpath *disc_b = vek_vpath_new_circle(kBx, kCy, kRadius);
  VekSvp *a = vek_svp_from_vpath(disc_a), *b = vek_svp_from_vpath(disc_b);
  VekSvp *ring_a, *ring_b, *result[kOps];
  double area[kOps], area_a, area_b, polygon;
  /* Test points: in A only, in both, in B only, in neither; and whether
   * each operation contains them. */
  const double probe[4][2] = {{40, 100}, {100, 100}, {160, 100}, {100, 20}};
  const int inside[kOps][4] = {{1, 1, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}};
  const char *names[kOps] = {"union", "intersection", "A minus B", "exclusive-or"};
  int op, k, failures = 0;

  result[kUnion] = vek_svp_union(a, b);
  result[kIntersect] = vek_svp_intersect(a, b);
  result[kMinus] = vek_svp_minus(a, b);
  result[kXor] = vek_svp_diff(a, b);

  /* The outlines: each disc minus a disc one pixel smaller. */
  {
    VekVpath *inner_a = vek_vpath_new_circle(kAx, kCy, kRadius - 1);
    VekVpath *inner_b = vek_vpath_new_circle(kBx, kCy, kRadius - 1);
    VekSvp *sa = vek_svp_from_vpath(inner_a), *sb = vek_svp_from_vpath(inner_b);
    ring_a = vek_svp_minus(a, sa);
    ring_b = vek_svp_minus(b, sb);
    vek_svp_free(sa);
    vek_svp_free(sb);
    free(inner_a);
    free(inner_b);
  }

  for (op = 0; op < kOps; op++) {
    /* Panel op: the SVPs are in panel coordinates, buf points to the
     * panel's first pixel. */
    unsigned char *panel = &image[(op / 2) * kPanel][(op % 2) * kPanel][0];
    vek_rgb_svp_aa(result[op], 0, 0, kPanel, kPanel, 0x3a7d44, 0xffffff, panel, 3 * kWidth, NULL);
    vek_rgb_svp_alpha(ring_a, 0, 0, kPanel, kPanel, 0x80808080, panel, 3 * kWidth);
    vek_rgb_svp_alpha(ring_b, 0, 0, kPanel, kPanel, 0x80808080, panel, 3 * kWidth);
    area[op] = example_coverage_area(result[op], 0, 0, kPanel, kPanel);
    for (k = 0; k < 4; k++) {
      int wind = vek_svp_point_wind(result[op], probe[k][0], probe[k][1]);
      example_check(&failures, wind == inside[op][k], "%s: winding %d at (%g, %g), expected %d", names[op], wind,
                    probe[k][0], probe[k][1], inside[op][k]);
    }
  }

  area_a = example_coverage_area(a, 0, 0, kPanel, kPanel);
  area_b = example_coverage_area(b, 0, 0, kPanel, kPanel);
  polygon = 64 * kRadius * kRadius * sin(2 * kPi / 128);
  example_check(&failures, fabs(area_a - polygon) < 0.5, "disc area %.2f, 128-gon %.2f", area_a, polygon);
  example_check(&failures, fabs(area[kUnion] + area[kIntersect] - area_a - area_b) < 1,
                "union %.2f + intersection %.2f != A %.2f + B %.2f", area[kUnion], area[kIntersect], area_a, area_b);
  example_check(&failures, fabs(area[kXor] - (area[kUnion] - area[kIntersect])) < 1,
                "exclusive-or %.2f != union - intersection", area[kXor]);
  example_check(&failures, fabs(area[kMinus] - (area_a - area[kIntersect])) < 1, "A minus B %.2f != A - intersection",
                area[kMinus]);
  example_check(&failures, area[kIntersect] > 1000, "intersection too small: %.2f", area[kIntersect]);

  for (op = 0; op < kOps; op++) vek_svp_free(result[op]);
  vek_svp_free(ring_a);
  vek_svp_free(ring_b);
  vek_svp_free(a);
  vek_svp_free(b);
  free(disc_a);
  free(disc_b);
  return example_finish(path, kWidth, kHeight, 3, &image[0][0][0], 3 * kWidth, failures);
}
