/* Drawing images rotated and scaled.
 *
 * An RGB image (four coloured quadrants with a border) drawn twice its size
 * and turned 30 degrees with vek_rgb_affine, and an RGBA image (a square
 * whose opacity rises from left to right, with a round hole) drawn twice
 * its size and turned -20 degrees with vek_rgb_rgba_affine, both over a
 * checkerboard.  The
 * matrix maps source pixel coordinates to destination ones; sampling is
 * nearest-neighbour at destination pixel centres.
 *
 * Checks: every destination pixel against the source pixel that its centre
 * maps back to (inverse worked out here from the rotation, scale and
 * translation), or against the checkerboard where it maps outside. */
#include <libvek.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "example_util.h"

enum { kWidth = 320, kHeight = 240, kRgbW = 64, kRgbH = 48, kRgbaSide = 48 };
static const double kPi = 3.14159265358979323846;

/* A placement: scale, then rotate by degrees (clockwise on screen, as y
 * grows downwards), then translate. */
typedef struct {
  double scale, degrees, tx, ty;
} Placement;

static void placement_matrix(double m[6], const Placement *p) {
  double s[6], r[6], t[6];
  vek_affine_scale(s, p->scale, p->scale);
  vek_affine_rotate(r, p->degrees);
  vek_affine_translate(t, p->tx, p->ty);
  vek_affine_multiply(m, s, r); /* s followed by r */
  vek_affine_multiply(m, m, t);
}

/* Compares the destination `after` with `before` and the source: returns
 * the number of pixels that differ from what nearest-neighbour sampling
 * gives.  Pixel centres that map within 1e-6 of a source pixel's edge are
 * skipped: rounding may put them on either side. */
static int count_mismatches(const unsigned char *before, const unsigned char *after, const unsigned char *src,
                            int src_w, int src_h, int channels, const Placement *p) {
  double c = cos(p->degrees * kPi / 180), s = sin(p->degrees * kPi / 180);
  int x, y, k, bad = 0;
  for (y = 0; y < kHeight; y++)
    for (x = 0; x < kWidth; x++) {
      double ux = x + 0.5 - p->tx, uy = y + 0.5 - p->ty;
      double sx = (c * ux + s * uy) / p->scale, sy = (-s * ux + c * uy) / p->scale;
      const unsigned char *d0 = before + (y * kWidth + x) * 3, *d1 = after + (y * kWidth + x) * 3;
      if (fabs(sx - floor(sx + 0.5)) < 1e-6 || fabs(sy - floor(sy + 0.5)) < 1e-6) continue;
      if (sx < 0 || sy < 0 || sx >= src_w || sy >= src_h) {
        bad += memcmp(d0, d1, 3) != 0;
        continue;
      }
      {
        const unsigned char *sp = src + ((int)sy * src_w + (int)sx) * channels;
        int alpha = channels == 4 ? sp[3] : 255;
        for (k = 0; k < 3; k++) {
          /* Alpha 0 keeps, 255 copies, others blend by alpha / 255. */
          double want = d0[k] + (sp[k] - d0[k]) * alpha / 255.0;
          if (fabs(d1[k] - want) > (alpha == 0 || alpha == 255 ? 0 : 1)) {
            bad++;
            break;
          }
        }
      }
    }
  return bad;
}

int main(int argc, char **argv) {
  static unsigned char canvas[kHeight][kWidth][3], before[kHeight][kWidth][3];
  static unsigned char rgb[kRgbH][kRgbW][3], rgba[kRgbaSide][kRgbaSide][4];
  const char *path = example_output_path(argc, argv, "image.png");
  const unsigned char quadrant[4][3] = {{220, 50, 50}, {60, 170, 70}, {50, 90, 210}, {240, 200, 40}};
  const Placement turned = {2, 30, 60, 20}, ramp = {2, -20, 185, 110};
  double m[6];
  int x, y, k, bad, failures = 0;

  for (y = 0; y < kHeight; y++)
    for (x = 0; x < kWidth; x++) memset(canvas[y][x], ((x / 16 + y / 16) % 2) ? 0xd8 : 0xf4, 3);
  for (y = 0; y < kRgbH; y++)
    for (x = 0; x < kRgbW; x++) {
      int border = x < 3 || y < 3 || x >= kRgbW - 3 || y >= kRgbH - 3;
      for (k = 0; k < 3; k++) rgb[y][x][k] = border ? 30 : quadrant[(y >= kRgbH / 2) * 2 + (x >= kRgbW / 2)][k];
    }
  for (y = 0; y < kRgbaSide; y++)
    for (x = 0; x < kRgbaSide; x++) {
      /* Opacity rising from left to right, with a clear round hole. */
      int hole = hypot(x + 0.5 - kRgbaSide / 2.0, y + 0.5 - kRgbaSide / 2.0) < 10;
      rgba[y][x][0] = 150, rgba[y][x][1] = 40, rgba[y][x][2] = 170;
      rgba[y][x][3] = hole ? 0 : (unsigned char)(x * 255 / (kRgbaSide - 1));
    }

  /* The destination rectangle is the whole canvas: dst points to its pixel
   * (0, 0).  Pixels whose centres map outside the image stay untouched. */
  memcpy(before, canvas, sizeof canvas);
  placement_matrix(m, &turned);
  vek_rgb_affine(&canvas[0][0][0], 0, 0, kWidth, kHeight, 3 * kWidth, &rgb[0][0][0], kRgbW, kRgbH, 3 * kRgbW, m,
                 VEK_FILTER_NEAREST, NULL);
  bad = count_mismatches(&before[0][0][0], &canvas[0][0][0], &rgb[0][0][0], kRgbW, kRgbH, 3, &turned);
  example_check(&failures, bad == 0, "vek_rgb_affine: %d pixels differ", bad);

  memcpy(before, canvas, sizeof canvas);
  placement_matrix(m, &ramp);
  vek_rgb_rgba_affine(&canvas[0][0][0], 0, 0, kWidth, kHeight, 3 * kWidth, &rgba[0][0][0], kRgbaSide, kRgbaSide,
                      4 * kRgbaSide, m, VEK_FILTER_NEAREST, NULL);
  bad = count_mismatches(&before[0][0][0], &canvas[0][0][0], &rgba[0][0][0], kRgbaSide, kRgbaSide, 4, &ramp);
  example_check(&failures, bad == 0, "vek_rgb_rgba_affine: %d pixels differ", bad);

  return example_finish(path, kWidth, kHeight, 3, &canvas[0][0][0], 3 * kWidth, failures);
}
