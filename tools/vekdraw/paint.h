// Paint servers as image sources of a render: a solid colour, or a linear or
// radial gradient mapped from gradient space to device pixels.
#ifndef VEKDRAW_PAINT_H
#define VEKDRAW_PAINT_H

#include <vector>

#include "document.h"
#include "libvek.h"

namespace vekdraw {

// Entries of a stop list handed to libvek.  Its radial source looks every
// pixel's position up by a linear search of the list, so the list's length
// bounds the work per pixel.  Longer lists (many stops, or the unpremultiplied
// interpolation's intermediate stops) are resampled at this many evenly
// spaced offsets; a radial gradient that repeats or reflects is unrolled
// into copies of its stops out to the farthest pixel painted, and copies
// beyond this many entries are padded with the last colour (that far out
// the rings are a pixel or less apart with two stops: 256 rings).
constexpr int kMaxGradientStops = 1024;

// Attaches the image source of `paint` (not its opacity) to a render that
// paints in device pixels, for a node whose user space maps to the device
// by user_to_device.  Returns false when the paint draws nothing (none, or
// a gradient whose space collapses).
bool attach_paint(VekRender *render, const Paint &paint, const std::vector<Gradient> &gradients,
                  const Affine &user_to_device);

// The premultiplied stop list (16-bit samples) that libvek interpolates, for
// SVG's stops whose colours and opacities interpolate separately: between
// two stops of different opacity, intermediate stops follow the
// unpremultiplied interpolation.  At most kMaxGradientStops entries.
std::vector<VekGradientStop> premultiplied_stops(const std::vector<GradientStop> &stops);

} // namespace vekdraw

#endif
