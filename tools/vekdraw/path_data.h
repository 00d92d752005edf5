// Building PathData (absolute move/line/cubic/close) and parsing SVG path data into it.
//
// PathBuilder keeps the invariant of PathData that the drawing side relies on: every subpath begins
// with Move. A drawing command that follows Close starts a new subpath at the closed one's start, so
// the builder inserts that Move itself. Quadratic segments are raised to cubics exactly (controls at
// two thirds towards the quadratic's control point) and elliptical arcs are converted to cubics, one
// per quarter turn at most.
#pragma once

#include <string_view>

#include "document.h"

namespace vekdraw {

class PathBuilder {
public:
  explicit PathBuilder(PathData *out) : out_(out) {}
  void move_to(Point p);
  void line_to(Point p);
  void cubic_to(Point c1, Point c2, Point p);
  void quad_to(Point c, Point p);
  // SVG's endpoint arc from the current point to p (radii rx, ry, x-axis rotation in degrees).
  void arc_to(double rx, double ry, double rotation_deg, bool large_arc, bool sweep, Point p);
  void close();
  Point current() const { return current_; }
  bool has_current() const { return has_current_; }

private:
  void ensure_subpath();
  PathData *out_;
  Point current_{0, 0}, start_{0, 0};
  bool has_current_ = false; // a Move has been emitted
  bool closed_ = false;      // the last command was Close: the next drawing command needs a Move
};

// Parses path data. Returns true when the whole string was valid. On an error it returns false and,
// as SVG says, *out keeps the path up to the last complete command before it. Data that does not start
// with a move command is an error from the start (empty result).
bool parse_path_data(std::string_view s, PathData *out);

} // namespace vekdraw
