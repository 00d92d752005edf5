/* Gradient image sources: linear and radial colour gradients through a list
 * of colour stops, producing premultiplied pixels.
 *
 * A stop list has at least one stop, offsets in 0 to 1 in non-decreasing
 * order; each stop holds n_chan colour samples premultiplied by its alpha,
 * then the alpha, on the 16-bit scale.  The constructors copy the gradient
 * and its stops; a gradient that breaks these rules (or a radial focus on or
 * outside the unit circle) is reported and not attached. */
#ifndef VEK_RENDER_GRADIENT_H
#define VEK_RENDER_GRADIENT_H

#include <stdint.h>

#include "vek_misc.h"
#include "vek_render.h"

VEK_BEGIN_DECLS

typedef struct {
  double offset;
  uint16_t color[VEK_RENDER_MAX_CHANNELS + 1];
} VekGradientStop;

/* What a linear gradient does with positions outside 0 to 1. */
typedef enum VEK_ENUM_INT {
  VEK_GRADIENT_PAD = 0,     /* the end stops' colours continue */
  VEK_GRADIENT_REFLECT = 1, /* a triangle wave over 0 to 1 */
  VEK_GRADIENT_REPEAT = 2   /* the fraction of the position */
} VekGradientSpread;

/* The position of pixel (x, y) is a * x + b * y + c. */
typedef struct {
  double a;
  double b;
  double c;
  VekGradientSpread spread;
  int n_stops;
  VekGradientStop *stops;
} VekLinearGradient;

/* affine maps pixel coordinates to gradient space, where the gradient circle
 * is the unit circle; the position is 0 at the focus (fx, fy), strictly
 * inside it, and 1 on the circle.  Outside, the last stop's colour. */
typedef struct {
  double affine[6];
  double fx, fy;
  int n_stops;
  VekGradientStop *stops;
} VekRadialGradient;

VEK_API void vek_render_gradient_linear(VekRender *render, const VekLinearGradient *gradient);
VEK_API void vek_render_gradient_radial(VekRender *render, const VekRadialGradient *gradient);

VEK_END_DECLS

#endif
