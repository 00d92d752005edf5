// Clip records: clip-path references resolved for one piece of content.
//
// A clipPath's children count when they are shapes, or `use` elements that reference a shape
// directly (a group, a symbol or another use is no valid child and is ignored, as SVG says); text is
// outside the subset. Each child's clip-rule, display, visibility and transform come from its own
// style in the clipPath's tree; its fill, stroke and opacity have no effect. The record's shapes get
// the full transform to the root user space: the referencing content's transform, the clipPath's own
// transform, the bounding-box map for objectBoundingBox units, and the child's transform.
//
// References that are recursive (a clip path whose child or own clip-path leads back to it) make the
// content undrawn; a reference to nothing or to an element that is no clipPath is ignored and the
// content is drawn unclipped.
#include <cmath>

#include "convert.h"
#include "transform.h"

namespace vekdraw {

int Converter::make_rect_clip(const Rect &r, const Affine &transform) {
  Clip clip;
  ClipShape shape;
  shape.transform = transform;
  shape.path.verbs = {Verb::Move, Verb::Line, Verb::Line, Verb::Line, Verb::Close};
  shape.path.points = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  clip.shapes.push_back(std::move(shape));
  doc_->clips.push_back(std::move(clip));
  return int(doc_->clips.size() - 1);
}

int Converter::make_clip(const std::string &id, const Affine &transform, const std::optional<Rect> &bbox,
                         const Viewport &vp, int use_depth, bool *drop) {
  *drop = false;
  std::optional<uint32_t> target = find_id(id);
  if (!target || el(*target).name != "clipPath") return -1;
  if (active(*target) || use_depth >= options_.limits.max_use_depth) {
    warnings_.warn("recursive clip", "recursive clip-path reference: the element is not drawn");
    *drop = true;
    return -1;
  }
  ComputedStyle clip_style = style_in_place(*target);
  Affine base = transform, own = kIdentity;
  if (const std::string *t = attr(*target, "transform"))
    if (parse_transform(*t, &own) == TransformParse::NotDrawn) {
      *drop = true;
      return -1;
    }
  base = multiply(base, own);
  const std::string *units = attr(*target, "clipPathUnits");
  if (units && trim(*units) == "objectBoundingBox") {
    if (!bbox || !(bbox->width > 0) || !(bbox->height > 0)) {
      *drop = true;
      return -1;
    }
    base = multiply(base, Affine{bbox->width, 0, 0, bbox->height, bbox->x, bbox->y});
  }

  set_active(*target, true);
  Clip clip;
  for (uint32_t child : el(*target).children) {
    if (failed_) break;
    const std::string &name = el(child).name;
    if (name == "text") warnings_.warn("element text", "unsupported element <text> skipped");
    uint32_t shape_el = child;
    ComputedStyle style = style_of(child, clip_style);
    Affine m = kIdentity;
    if (const std::string *t = attr(child, "transform"))
      if (parse_transform(*t, &m) == TransformParse::NotDrawn) continue;
    if (name == "use") {
      std::optional<uint32_t> ref = href_target(child);
      if (!ref || active(*ref)) continue;
      shape_el = *ref;
      m = multiply(m, translate(length_attr(child, "x", Axis::X, vp, 0), length_attr(child, "y", Axis::Y, vp, 0)));
      style = style_of(shape_el, style);
      Affine mt = kIdentity;
      if (const std::string *t = attr(shape_el, "transform"))
        if (parse_transform(*t, &mt) == TransformParse::NotDrawn) continue;
      m = multiply(m, mt);
    }
    const std::string &shape_name = el(shape_el).name;
    if (shape_name != "path" && shape_name != "rect" && shape_name != "circle" && shape_name != "ellipse" &&
        shape_name != "line" && shape_name != "polyline" && shape_name != "polygon")
      continue;
    if (!style.display || !style.visible || !count_node()) continue;
    ClipShape shape;
    if (!shape_path(shape_el, vp, &shape.path)) continue;
    shape.transform = multiply(base, m);
    shape.rule = style.clip_rule;
    if (!style.clip_path.empty()) {
      Rect r;
      std::optional<Rect> b;
      if (path_bounds(shape.path, kIdentity, &r)) b = r;
      bool child_drop = false;
      set_active(child, true);
      shape.clip = make_clip(style.clip_path, shape.transform, b, vp, use_depth + 1, &child_drop);
      set_active(child, false);
      if (child_drop) {
        *drop = true;
        break;
      }
    }
    clip.shapes.push_back(std::move(shape));
  }
  if (!*drop && !clip_style.clip_path.empty()) {
    bool own_drop = false;
    clip.clip = make_clip(clip_style.clip_path, transform, bbox, vp, use_depth + 1, &own_drop);
    *drop = own_drop;
  }
  set_active(*target, false);
  if (*drop || failed_) return -1;
  doc_->clips.push_back(std::move(clip));
  return int(doc_->clips.size() - 1);
}

} // namespace vekdraw
