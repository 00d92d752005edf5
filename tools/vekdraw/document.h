// vekdraw's resolved document tree: what the SVG parser produces and the drawing side walks.
//
// The tree holds no strings to be parsed again. By the time parse_svg returns:
//   - every shape is a Path of absolute Move/Line/Cubic/Close in its own user units (arcs are already
//     cubics, quadratics are raised to cubics, rect/circle/ellipse/line/polyline/polygon are paths);
//   - styles, CSS, inheritance, units, percentages, currentColor, `use`, `symbol`, nested `svg` and
//     `switch` are resolved; display:none and visibility:hidden shapes are gone;
//   - every url(#id) is resolved to an index into Document::gradients or Document::clips, and
//     objectBoundingBox units are folded into the transforms of those records;
//   - recursive references are dropped, and elements that cannot be drawn (bad transform, empty path,
//     zero-sized rect) are removed.
//
// Coordinates. Every Node::transform maps the node's user units to the root user space, that is the
// coordinates inside the root <svg>'s viewBox (or its width × height when it has none). It is the full
// product of all ancestors' transforms, nested viewports and `use` offsets, not a relative one; the
// drawing side only premultiplies the canvas transform:
//     device = scale(output / (width, height)) * view_box_transform(view_box, aspect, width, height)
//              * node.transform
//
// Invariants the drawing side can rely on:
//   - PathData: every subpath starts with Move (a command after Close gets an explicit Move to the
//     subpath's start), points.size() equals the sum of point_count() over verbs, all values finite,
//     no Shape node has empty data, and every Shape node has a fill or a stroke;
//   - opacities lie in [0, 1]; stroke width > 0 when Shape::stroke is set; dashes, when not empty,
//     have an even count, no negative entry and a positive sum;
//   - gradient and clip indices are valid (or -1); gradients have at least two stops (one stop is
//     turned into its colour), offsets are monotonic in [0, 1], and radius r > 0;
//   - only Group nodes carry a group opacity and a clip; the parser wraps a shape with an element
//     opacity or a clip-path in a Group of its own (an opacity on a shape with only a fill or only a
//     stroke is folded into that paint's opacity instead, which draws the same).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vekdraw {

// Affine matrix in libvek's order: x' = a[0]*x + a[2]*y + a[4], y' = a[1]*x + a[3]*y + a[5].
using Affine = std::array<double, 6>;
inline constexpr Affine kIdentity = {1, 0, 0, 1, 0, 0};

struct Point {
  double x, y;
};

struct Rect {
  double x, y, width, height;
};

enum class Verb : uint8_t { Move, Line, Cubic, Close };

// Number of points a verb consumes from PathData::points: Move 1, Line 1, Cubic 3 (two controls and
// the end), Close 0.
inline constexpr int point_count(Verb v) { return v == Verb::Cubic ? 3 : v == Verb::Close ? 0 : 1; }

struct PathData {
  std::vector<Verb> verbs;
  std::vector<Point> points;
};

enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class LineJoin : uint8_t { Miter, Round, Bevel };
enum class LineCap : uint8_t { Butt, Round, Square };

// Straight (not premultiplied) sRGB colour, each channel 0..255.
struct Color {
  uint8_t r = 0, g = 0, b = 0;
};

enum class Spread : uint8_t { Pad, Reflect, Repeat };

struct GradientStop {
  double offset; // in [0, 1], not below the previous stop's
  Color color;
  double opacity; // stop-opacity in [0, 1]
};

// A linear or radial gradient as used by one paint. Its coordinates (x1..y2, or cx, cy, r, fx, fy)
// are in gradient space; `transform` maps gradient space to the user space of the node painted:
// gradientTransform first, then for objectBoundingBox units the map of the unit square onto the node's
// bounding box. The parser makes one record per paint that uses it.
struct Gradient {
  enum class Kind : uint8_t { Linear, Radial } kind = Kind::Linear;
  Affine transform = kIdentity;
  Spread spread = Spread::Pad;
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;                  // linear
  double cx = 0.5, cy = 0.5, r = 0.5, fx = 0.5, fy = 0.5; // radial; the focus lies strictly inside the circle
  std::vector<GradientStop> stops;                        // at least two
};

struct Paint {
  enum class Kind : uint8_t { None, Color, Gradient } kind = Kind::None;
  Color color;        // Kind::Color
  int gradient = -1;  // Kind::Gradient: index into Document::gradients
  double opacity = 1; // fill-opacity or stroke-opacity (times a folded element opacity)
};

struct Fill {
  Paint paint;
  FillRule rule = FillRule::NonZero;
};

// Stroke properties, all lengths in the node's user units.
struct Stroke {
  Paint paint;
  double width = 1;
  LineJoin join = LineJoin::Miter;
  LineCap cap = LineCap::Butt;
  double miter_limit = 4;     // >= 1
  std::vector<double> dashes; // empty: solid
  double dash_offset = 0;
};

// One shape of a clip path. `transform` maps the shape's user units to the root user space, with the
// clipPath's own transform, its clipPathUnits (objectBoundingBox folded in) and the referencing
// node's transform already applied.
struct ClipShape {
  PathData path;
  Affine transform = kIdentity;
  FillRule rule = FillRule::NonZero; // clip-rule
  int clip = -1;                     // clip-path on this shape itself, index into Document::clips
};

// The clip region is the union of its shapes, intersected with the region of `clip` when that is set
// (a clip-path on the clipPath element). A clip with no shapes clips everything away.
struct Clip {
  std::vector<ClipShape> shapes;
  int clip = -1;
};

struct PreserveAspectRatio {
  enum class Align : uint8_t {
    None,
    XMinYMin,
    XMidYMin,
    XMaxYMin,
    XMinYMid,
    XMidYMid,
    XMaxYMid,
    XMinYMax,
    XMidYMax,
    XMaxYMax
  };
  Align align = Align::XMidYMid;
  bool slice = false; // false: meet
};

struct Node;

struct Group {
  double opacity = 1; // below 1: draw the children into a layer, composite it once with this opacity
  int clip = -1;      // index into Document::clips, or -1
  std::vector<Node> children;
};

struct Shape {
  PathData path;
  std::optional<Fill> fill; // absent: not filled
  std::optional<Stroke> stroke;
};

// A raster image placed in the viewport (x, y, width, height) of the node's user space, fitted there
// by `aspect` as SVG's preserveAspectRatio says (view_box_transform with the image's pixel size as the
// view box; with `slice`, clipped to the viewport). `png` holds the bytes of a PNG file, not decoded:
// either the decoded base64 of a data: URI or the contents of a file that passed the path checks.
struct Image {
  Rect viewport{};
  PreserveAspectRatio aspect;
  std::vector<uint8_t> png;
  int pixel_width = 0, pixel_height = 0; // from the PNG header, both > 0
};

struct Node {
  enum class Kind : uint8_t { Group, Shape, Image } kind = Kind::Group;
  Affine transform = kIdentity; // node user units -> root user space (absolute, see above)
  Group group;                  // Kind::Group
  Shape shape;                  // Kind::Shape
  Image image;                  // Kind::Image
};

struct Document {
  double width = 100, height = 100; // the root's size in px, both > 0 and finite
  std::optional<Rect> view_box;     // width and height > 0 when set
  PreserveAspectRatio aspect;       // the root's preserveAspectRatio
  Node root;                        // a Group, transform identity
  std::vector<Gradient> gradients;
  std::vector<Clip> clips;
};

// The matrix that maps the view box into the viewport (0, 0, width, height) under `aspect`, as SVG's
// viewBox and preserveAspectRatio define it. Without a view box (or a degenerate one): identity.
Affine view_box_transform(const std::optional<Rect> &view_box, const PreserveAspectRatio &aspect, double width,
                          double height);

// Product a * b: apply b first, then a.
Affine multiply(const Affine &a, const Affine &b);

// Bounds on what one file may make the parser do. Beyond any of them parse_svg fails with an error
// naming the limit, rather than using unbounded time or memory.
struct Limits {
  size_t max_input_bytes = size_t(256) << 20;    // the XML text
  int max_depth = 256;                           // element nesting in the XML
  size_t max_elements = 1000000;                 // XML elements in the file
  int max_use_depth = 32;                        // nested use/clip/gradient references
  size_t max_nodes = 1000000;                    // Document nodes after use expansion
  size_t max_points = 20000000;                  // path points and gradient stops in the whole Document
  size_t max_image_bytes = size_t(64) << 20;     // one image file or decoded data: URI
  uint64_t max_image_pixels = uint64_t(1) << 26; // width × height of one image, from its PNG header
  float max_entity_amplification = 100.0f;       // expat's billion-laughs factor
};

struct ParseOptions {
  // The folder of the SVG file, for <image> hrefs to files; images are read only from it or below it.
  // Empty: no file is ever read (standard input, fuzzing, tests).
  std::string base_dir;
  Limits limits;
};

struct Diagnostics {
  // Set when parse_svg fails: the message, and for malformed XML the position (1-based; 0 if none).
  std::string error;
  int line = 0, column = 0;
  // One warning per unsupported element or property name per file, in the order met.
  std::vector<std::string> warnings;
};

// Parses an SVG document from `data` (UTF-8 or any encoding expat accepts) into `out`. Returns false
// with diag->error set when the input is not well-formed XML, has no <svg> root, or exceeds a limit;
// `out` is then unspecified. Unsupported content never fails the parse: it is skipped with a warning.
bool parse_svg(const char *data, size_t size, const ParseOptions &options, Document *out, Diagnostics *diag);

} // namespace vekdraw
