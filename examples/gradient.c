/* Gradients through the render pipeline, into an RGBA buffer.
 *
 * Left: a rounded square (a Bezier path) filled with a linear gradient
 * through three stops; right: a disc filled with a radial gradient whose
 * focus sits up and left of the centre.  The background is transparent.
 * Each render takes four calls: vek_render_new for the destination
 * rectangle, a mask source (vek_render_svp: the shape's coverage), an image
 * source (the gradient) and vek_render_invoke, which paints and then
 * releases the render and its sources.
 *
 * Checks: pixels well inside the shapes against the gradients evaluated
 * here from their definitions, and pixels outside against transparency. */
#include <libvek.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "example_util.h"

enum { kPanel = 200, kWidth = 2 * kPanel, kHeight = kPanel };

/* The stops in 8-bit colour; the pipeline takes them on the 16-bit scale
 * (c * 257), premultiplied by alpha (they are opaque here). */
typedef struct {
  double offset;
  unsigned char rgb[3];
} Stop;

static const Stop kLinearStops[3] = {{0, {230, 40, 40}}, {0.5, {255, 210, 0}}, {1, {30, 80, 220}}};
static const Stop kRadialStops[3] = {{0, {255, 255, 255}}, {0.5, {90, 160, 230}}, {1, {20, 30, 90}}};

static void to_gradient_stops(VekGradientStop *out, const Stop *in, int n) {
  int i, c;
  for (i = 0; i < n; i++) {
    out[i].offset = in[i].offset;
    for (c = 0; c < 3; c++) out[i].color[c] = (uint16_t)(in[i].rgb[c] * 257);
    out[i].color[3] = 0xffff;
  }
}

/* The colour channel c at position t, interpolated between the stops. */
static double stop_colour(const Stop *stops, int n, double t, int c) {
  int i;
  if (t <= stops[0].offset) return stops[0].rgb[c];
  for (i = 1; i < n; i++)
    if (t < stops[i].offset) {
      double f = (t - stops[i - 1].offset) / (stops[i].offset - stops[i - 1].offset);
      return stops[i - 1].rgb[c] + f * (stops[i].rgb[c] - stops[i - 1].rgb[c]);
    }
  return stops[n - 1].rgb[c];
}

/* The radial position of (gx, gy) in gradient space: the point lies at
 * 1 / s of the way from the focus f to the unit circle along the ray, where
 * s > 0 solves |f + s (p - f)| = 1. */
static double radial_position(double gx, double gy, double fx, double fy) {
  double dx = gx - fx, dy = gy - fy;
  double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy), qc = fx * fx + fy * fy - 1;
  double s = (-qb + sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
  return qa == 0 ? 0 : 1 / s;
}

/* Checks the pixel against the colour at position t, within rounding plus
 * the colour change over `step` of position. */
static void check_pixel(int *failures, const unsigned char *px, const Stop *stops, double t, double step, int x,
                        int y) {
  int c, ok = px[3] == 255;
  for (c = 0; c < 3; c++) {
    double want = stop_colour(stops, 3, t, c);
    ok = ok && fabs(px[c] - want) <= 1.5 + fabs(stop_colour(stops, 3, t - step, c) - want);
  }
  example_check(failures, ok, "pixel (%d, %d) is %d %d %d %d, expected %.1f %.1f %.1f at position %.3f", x, y, px[0],
                px[1], px[2], px[3], stop_colour(stops, 3, t, 0), stop_colour(stops, 3, t, 1),
                stop_colour(stops, 3, t, 2), t);
}

int main(int argc, char **argv) {
  static unsigned char image[kHeight][kWidth][4];
  const char *path = example_output_path(argc, argv, "gradient.png");
  const uint16_t transparent[4] = {0, 0, 0, 0};
  /* A square from (20, 20) to (180, 180) with corners of radius 30, counter-
   * clockwise on screen (winding number 1 inside: the mask source covers
   * the plain signed sum); k places the control points of a quarter circle. */
  const double k = 30 * 0.5522847498;
  const VekBpath rounded[] = {{VEK_MOVETO, 0, 0, 0, 0, 20, 50},
                              {VEK_LINETO, 0, 0, 0, 0, 20, 150},
                              {VEK_CURVETO, 20, 150 + k, 50 - k, 180, 50, 180},
                              {VEK_LINETO, 0, 0, 0, 0, 150, 180},
                              {VEK_CURVETO, 150 + k, 180, 180, 150 + k, 180, 150},
                              {VEK_LINETO, 0, 0, 0, 0, 180, 50},
                              {VEK_CURVETO, 180, 50 - k, 150 + k, 20, 150, 20},
                              {VEK_LINETO, 0, 0, 0, 0, 50, 20},
                              {VEK_CURVETO, 50 - k, 20, 20, 50 - k, 20, 50},
                              {VEK_END, 0, 0, 0, 0, 0, 0}};
  const double cx = 300, cy = 100, r = 80, fx = -0.35, fy = -0.35;
  VekGradientStop stops[3];
  VekVpath *outline = vek_bez_path_to_vec(rounded, 0.25);
  VekVpath *circle = vek_vpath_new_circle(cx, cy, r);
  VekSvp *square = vek_svp_from_vpath(outline), *disc = vek_svp_from_vpath(circle);
  VekRender *render;
  int i, failures = 0;

  /* Linear: position (x - 20) / 160 along x, padded beyond 0 and 1.  The
   * render covers the left panel: 3 colour channels plus straight alpha,
   * 8 bits each. */
  {
    VekLinearGradient linear;
    to_gradient_stops(stops, kLinearStops, 3);
    linear.a = 1.0 / 160;
    linear.b = 0;
    linear.c = -20.0 / 160;
    linear.spread = VEK_GRADIENT_PAD;
    linear.n_stops = 3;
    linear.stops = stops;
    render = vek_render_new(0, 0, kPanel, kHeight, &image[0][0][0], 4 * kWidth, 3, 8, VEK_ALPHA_STRAIGHT, NULL);
    vek_render_clear(render, transparent);
    vek_render_svp(render, square);
    vek_render_gradient_linear(render, &linear);
    vek_render_invoke(render);
  }
  /* Radial: the affine maps the disc onto the unit circle of gradient
   * space.  The right render's buffer starts at its own pixel (x0, y0). */
  {
    VekRadialGradient radial;
    to_gradient_stops(stops, kRadialStops, 3);
    radial.affine[0] = 1 / r, radial.affine[1] = 0;
    radial.affine[2] = 0, radial.affine[3] = 1 / r;
    radial.affine[4] = -cx / r, radial.affine[5] = -cy / r;
    radial.fx = fx;
    radial.fy = fy;
    radial.n_stops = 3;
    radial.stops = stops;
    render =
        vek_render_new(kPanel, 0, kWidth, kHeight, &image[0][kPanel][0], 4 * kWidth, 3, 8, VEK_ALPHA_STRAIGHT, NULL);
    vek_render_clear(render, transparent);
    vek_render_svp(render, disc);
    vek_render_gradient_radial(render, &radial);
    vek_render_invoke(render);
  }

  /* Gradients are evaluated at a pixel's integer coordinates.  The linear
   * row of 8-bit RGB renders interpolates in runs between stops, each run
   * reaching its end colour one pixel late: allow one pixel's change. */
  for (i = 0; i < 5; i++) {
    int x = 30 + 35 * i, y = 100;
    check_pixel(&failures, image[y][x], kLinearStops, (x - 20) / 160.0, 1 / 160.0, x, y);
  }
  {
    const int probe[4][2] = {{300, 100}, {272, 72}, {330, 130}, {350, 90}};
    for (i = 0; i < 4; i++) {
      int x = probe[i][0], y = probe[i][1];
      check_pixel(&failures, image[y][x], kRadialStops, radial_position((x - cx) / r, (y - cy) / r, fx, fy), 0, x, y);
    }
  }
  example_check(&failures, image[5][5][3] == 0 && image[21][21][3] == 0 && image[5][395][3] == 0,
                "pixels outside the shapes are not transparent");

  vek_svp_free(square);
  vek_svp_free(disc);
  free(outline);
  free(circle);
  return example_finish(path, kWidth, kHeight, 4, &image[0][0][0], 4 * kWidth, failures);
}
