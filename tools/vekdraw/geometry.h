// From path data to device polylines: flattening, dashing and stroke
// outlines, on libvek's path functions.
//
// A Polyline is a VekVpath array that ends with VEK_END.  Closed subpaths
// start with VEK_MOVETO and end on their start point; open ones start with
// VEK_MOVETO_OPEN.  Every coordinate of a Polyline made here is finite.
//
// Tolerances are in device pixels: a curve is flattened so that it stays
// within kFlatness of the true curve after the final transform.  Stroking
// works in the user space of the path (so a non-uniform transform widens the
// pen as SVG draws it) with the flatness divided by the transform's largest
// stretch, and maps the finished outline to the device.
#ifndef VEKDRAW_GEOMETRY_H
#define VEKDRAW_GEOMETRY_H

#include <string>
#include <vector>

#include "document.h"
#include "libvek.h"

namespace vekdraw {

// A quarter of a device pixel: the deviation of a flattened curve or round
// join from the true one, well below the eighth of a pixel at which
// anti-aliased edges start to show facets.
constexpr double kFlatness = 0.25;

// Paths spanning more than this many device pixels are flattened with a
// flatness that grows in proportion (a curve 2^20 px across still gets
// about the same number of pieces as one of 2^16 px), so a huge shape
// cannot make the flattening produce an unbounded number of points.
constexpr double kFlatExtent = 65536;

// Device coordinates beyond this magnitude make a polyline be clipped to a
// box around the canvas before it is filled (see limit_coordinates).
constexpr double kCoordLimit = 1 << 24;

// Most dashes a stroke may be cut into; a finer pattern is drawn solid
// (with a warning), as the dashes would be too small to see anyway.
constexpr double kMaxDashes = 1 << 20;

using Polyline = std::vector<VekVpath>;

// The largest factor by which the linear part of m stretches a length (its
// largest singular value).
double max_stretch(const Affine &m);

// The path flattened after mapping by m.  With close_all every subpath is
// closed (as filling needs), otherwise only those that end with Close.
Polyline flatten(const PathData &path, const Affine &m, bool close_all);

// The raw outline (closed subpaths, to be filled under the non-zero rule)
// of the stroke of `path` in user space, mapped to the device by m.  Empty
// when nothing is drawn.  A dash pattern too fine to draw adds a message to
// *warning.
Polyline stroke_outline(const PathData &path, const Stroke &stroke, const Affine &m, std::string *warning);

// Clips every closed subpath of a device polyline, when some coordinate
// exceeds kCoordLimit or lies left of the canvas, to the box
// [0, width + 2] x [-2, height + 2]; leaves it as it is otherwise.  Inside
// the box the winding numbers are unchanged, so a fill looks the same.  The
// sweep and the scan lines keep their precision, and no piece of the
// polyline lies left of column 0, where the coverage iterator would have to
// keep its active list in order (its costly mode) to sum what lies left of
// a render's first column.
void limit_coordinates(Polyline *path, int width, int height);

// True when the polyline holds no element.
inline bool polyline_empty(const Polyline &p) { return p.size() <= 1; }

} // namespace vekdraw

#endif
