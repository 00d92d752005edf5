// The converter from the raw element tree to the Document: one object shared by the files of the
// parse side (parse.cpp: structure; shapes.cpp; paint_server.cpp; clip.cpp; image.cpp).
//
// It walks the element tree from the root <svg> down, carrying a Context (the parent's transform to the
// root user space, the viewport that percentages refer to, the parent's computed style). `use`
// re-enters the walk at its target; the elements on the walk's current path are marked active, and a
// reference to an active element (a `use` of its own ancestor, a gradient or clip path that leads back
// to itself) is recursive and dropped. Limits are checked as nodes and points are added; the first
// one exceeded stops the conversion with an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document.h"
#include "style.h"
#include "units.h"
#include "warnings.h"
#include "xml.h"

namespace vekdraw {

struct Context {
  Affine transform = kIdentity; // the parent's user space -> root user space
  Viewport viewport;
  const ComputedStyle *style = nullptr; // the parent's computed style
  int depth = 0;                        // nesting of the resolved tree
  int use_depth = 0;                    // nested use references
  // Inside an element of opacity 0: shapes are made without paint, so that they count in the bounding
  // boxes of their groups (for objectBoundingBox clip paths) and are removed before the end.
  bool hidden = false;
};

class Converter {
public:
  Converter(const XmlDocument &xml, const ParseOptions &options, Document *doc, Diagnostics *diag);
  // Converts the whole document; false when a limit stopped it (diag->error set).
  bool run();

  // --- shared helpers (parse.cpp) ---
  const XmlElement &el(uint32_t i) const { return xml_.elements[i]; }
  const std::string *attr(uint32_t e, std::string_view name) const { return xml_.elements[e].attr(name); }
  // The element's computed style under `parent`.
  ComputedStyle style_of(uint32_t e, const ComputedStyle &parent);
  // The computed style of an element in its place in the document (from the root down), for
  // elements reached by reference (gradient stops, clip path children).
  ComputedStyle style_in_place(uint32_t e);
  std::optional<uint32_t> find_id(std::string_view id) const;
  // The target of href (or xlink:href, which loses to href) when it is "#id" of an element.
  std::optional<uint32_t> href_target(uint32_t e) const;
  // A length attribute in user units; `fallback` when absent or invalid.
  double length_attr(uint32_t e, std::string_view name, Axis axis, const Viewport &vp, double fallback) const;
  bool count_node();
  // Counts path points (and gradient stops) against max_points.
  bool count_points(size_t n);
  bool failed() const { return failed_; }
  void fail(const std::string &message);
  Warnings &warnings() { return warnings_; }
  const Limits &limits() const { return options_.limits; }

  // The active marks: elements on the current walk, for recursion detection.
  bool active(uint32_t e) const { return active_[e] != 0; }
  void set_active(uint32_t e, bool on) { active_[e] = on ? 1 : 0; }

  // --- shapes.cpp ---
  // The path of a shape element in its user units; false when it is not drawn (missing or invalid
  // geometry, zero size). Counts its points against the limit.
  bool shape_path(uint32_t e, const Viewport &vp, PathData *out);

  // --- paint_server.cpp ---
  // Resolves fill or stroke paint for a node whose geometry has bounding box `bbox` (user units,
  // absent for an empty one) in viewport `vp`.
  Paint resolve_paint(const PaintSpec &paint_spec, double opacity, const ComputedStyle &style,
                      const std::optional<Rect> &bbox, const Viewport &vp);

  // The stops of one gradient element (its own stop children), resolved once per file.
  const std::vector<GradientStop> &gradient_stops(uint32_t gradient);

  // --- clip.cpp ---
  // The index of a new Clip record for clip-path="url(#id)" on content whose user space maps to the
  // root by `transform`, with bounding box `bbox` there; -1 when the reference is unusable (then
  // *drop tells whether the content must not be drawn at all).
  int make_clip(const std::string &id, const Affine &transform, const std::optional<Rect> &bbox, const Viewport &vp,
                int use_depth, bool *drop);
  // A clip record of one rectangle (x, y, w, h in the user space of `transform`): nested viewports.
  int make_rect_clip(const Rect &r, const Affine &transform);

  // --- image.cpp ---
  // Reads the PNG an <image> refers to; false (with a warning) when it cannot or may not be read.
  bool load_image(uint32_t e, Image *out);

private:
  void convert_children(uint32_t parent, const Context &ctx, std::vector<Node> *out);
  void convert_element(uint32_t e, const Context &ctx, std::vector<Node> *out);
  bool convert_content(uint32_t e, const std::string &name, const ComputedStyle &style, const Affine &transform,
                       const Context &ctx, Node *node);
  void convert_use(uint32_t e, const ComputedStyle &style, const Affine &transform, const Context &ctx, Node *node);
  void convert_viewport(uint32_t content, const ComputedStyle &style, const Affine &transform, const Context &ctx,
                        std::optional<double> width, std::optional<double> height, Node *node);
  void convert_shape(uint32_t e, const ComputedStyle &style, const Viewport &vp, bool hidden, Node *node);
  bool switch_child_applies(uint32_t e) const;
  bool conditions_hold(uint32_t e) const;

  const XmlDocument &xml_;
  const ParseOptions &options_;
  Document *doc_;
  Diagnostics *diag_;
  Warnings warnings_;
  Cascade cascade_;
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<uint8_t> active_;
  std::vector<std::vector<PropValue>> declared_;
  std::vector<uint8_t> declared_done_;
  std::unordered_map<uint32_t, std::vector<GradientStop>> stop_cache_;
  size_t nodes_ = 0, points_ = 0;
  bool failed_ = false;
};

// Bounding boxes of geometry mapped by `m` (exact for cubics: their extrema, not their control
// points). Return false for an empty path or tree.
bool path_bounds(const PathData &path, const Affine &m, Rect *out);
// Bounds of the shapes and images under `node`, in the space that `to_space` maps the root user space
// to.
bool node_bounds(const Node &node, const Affine &to_space, Rect *out);
bool invert(const Affine &m, Affine *out);

} // namespace vekdraw
