// SVG transform lists, preserveAspectRatio, and the matrix helpers shared with the drawing side
// (multiply and view_box_transform are declared in document.h).
#pragma once

#include <string_view>

#include "document.h"

namespace vekdraw {

enum class TransformParse {
  Ok,       // *out holds the product of the list (identity for an empty one)
  Invalid,  // a syntax error: the attribute is ignored, *out is identity
  NotDrawn, // well-formed but not finite or singular: the element is not drawn
};

TransformParse parse_transform(std::string_view s, Affine *out);

// "[defer] <align> [meet|slice]"; false (and *out untouched) on a syntax error.
bool parse_aspect(std::string_view s, PreserveAspectRatio *out);

Affine translate(double tx, double ty);
Affine scale(double sx, double sy);
// Whether all six entries are finite and the determinant is not zero.
bool is_drawable(const Affine &m);
Point map_point(const Affine &m, Point p);

} // namespace vekdraw
