// parse_svg and the structural part of the converter: the root's size, groups, nested viewports
// (svg, and symbol through use), use, switch, and the wrapping of opacity and clip-path into groups.
#include <algorithm>
#include <cmath>

#include "convert.h"
#include "transform.h"

namespace vekdraw {

namespace {

bool is_shape(const std::string &name) {
  return name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
         name == "polyline" || name == "polygon";
}

// Elements that are never drawn where they stand; they are used by reference or carry no picture.
bool is_never_drawn(const std::string &name) {
  // Names listed here are skipped silently: convert_element tests this list before
  // is_drawable_element, whose failures produce a warning.
  static const char *const names[] = {
      "defs",  "clipPath",      "linearGradient",   "radialGradient", "stop",   "symbol", "style",
      "title", "desc",          "metadata",         "script",         "cursor", "view",   "animate",
      "set",   "animateMotion", "animateTransform", "animateColor"};
  return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return name == n; });
}

// The elements converted where they stand.
bool is_drawable_element(const std::string &name) {
  return is_shape(name) || name == "g" || name == "a" || name == "svg" || name == "use" || name == "switch" ||
         name == "image";
}

// Yields nullopt for a missing attribute, a count other than four, a non-finite number or a size
// that is not positive. Callers then proceed as if there were no view box, and may divide by the
// width and height of a box they do get.
std::optional<Rect> parse_view_box(const std::string *s) {
  std::vector<double> v;
  if (!s || !parse_number_list(*s, &v) || v.size() != 4) return std::nullopt;
  for (double d : v)
    if (!std::isfinite(d)) return std::nullopt;
  if (!(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
  return Rect{v[0], v[1], v[2], v[3]};
}

// Removes the shapes that only stood for their bounds (no fill, no stroke) and the groups left empty.
void prune(std::vector<Node> *nodes) {
  // Compacts in place and keeps the drawing order: kept is the next slot to fill and never passes
  // i. With [a, empty group, c], c moves into slot 1 and the vector shrinks to 2.
  size_t kept = 0;
  for (size_t i = 0; i < nodes->size(); ++i) {
    Node &n = (*nodes)[i];
    // Children go first, so that a group whose whole content disappears is itself seen as empty in
    // the test below.
    if (n.kind == Node::Kind::Group) prune(&n.group.children);
    bool keep = n.kind == Node::Kind::Image ||
                (n.kind == Node::Kind::Shape ? n.shape.fill || n.shape.stroke : !n.group.children.empty());
    // The kept != i test avoids moving a node onto itself.
    if (keep && kept != i) (*nodes)[kept] = std::move(n);
    if (keep) ++kept;
  }
  nodes->resize(kept);
}

} // namespace

// The per-element tables are indexed by element number, hence sized to the element count. Elements
// with an empty name, which are those outside the SVG namespace, get no entry in ids_, so a
// reference to one finds nothing.
Converter::Converter(const XmlDocument &xml, const ParseOptions &options, Document *doc, Diagnostics *diag)
    : xml_(xml), options_(options), doc_(doc), diag_(diag), warnings_(diag), cascade_(xml, &warnings_),
      active_(xml.elements.size(), 0), declared_(xml.elements.size()), declared_done_(xml.elements.size(), 0) {
  // The first element with an id wins, as in browsers.
  for (uint32_t i = 0; i < xml.elements.size(); ++i)
    if (const std::string *id = xml.elements[i].attr("id"))
      if (!xml.elements[i].name.empty()) ids_.emplace(*id, i);
}

// Records the first error only and unwinds nothing itself: callers return early, and the walk
// stops where failed_ is tested.
void Converter::fail(const std::string &message) {
  if (!failed_) diag_->error = message;
  failed_ = true;
}

// Bounds the nodes made through use expansion, where a small file can multiply its content.
// Wrapper groups count too, and so do nodes that are later dropped or pruned. With a limit of 10
// the tenth node passes and the eleventh fails the parse.
bool Converter::count_node() {
  if (++nodes_ > options_.limits.max_nodes) {
    fail("more than " + std::to_string(options_.limits.max_nodes) + " nodes after use expansion");
    return false;
  }
  return true;
}

// The total runs over the whole document and is never reduced. Gradient stops copied into a paint
// are charged here as well.
bool Converter::count_points(size_t n) {
  points_ += n;
  if (points_ > options_.limits.max_points) {
    fail("more than " + std::to_string(options_.limits.max_points) + " path points");
    return false;
  }
  return true;
}

// An element's own declarations are looked up once and cached, since use can convert the same
// element many times. Inheritance is redone on each call, because the parent style differs with
// the place of use.
ComputedStyle Converter::style_of(uint32_t e, const ComputedStyle &parent) {
  if (!declared_done_[e]) {
    declared_[e] = cascade_.declared(e);
    declared_done_[e] = 1;
  }
  ComputedStyle s = inherit_from(parent);
  for (const auto &v : declared_[e]) apply(&s, parent, v);
  return s;
}

// Computes the style from the element's position in the document, resolving from the root down to
// e. For a stop inside a gradient in defs the order is svg, defs, gradient, stop; the style of the
// shape painted with the gradient plays no part.
ComputedStyle Converter::style_in_place(uint32_t e) {
  std::vector<uint32_t> chain;
  for (int32_t i = int32_t(e); i >= 0; i = el(uint32_t(i)).parent) chain.push_back(uint32_t(i));
  ComputedStyle s;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) s = style_of(*it, s);
  return s;
}

std::optional<uint32_t> Converter::find_id(std::string_view id) const {
  auto it = ids_.find(std::string(id));
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

// Only references within the document resolve: "#a" looks up a, while "#" alone or "other.svg#a"
// gives nullopt. A present href takes precedence over xlink:href even when it does not resolve.
std::optional<uint32_t> Converter::href_target(uint32_t e) const {
  const std::string *h = attr(e, "href");
  if (!h) h = attr(e, "xlink:href");
  if (!h) return std::nullopt;
  std::string_view s = trim(*h);
  if (s.size() < 2 || s[0] != '#') return std::nullopt;
  return find_id(s.substr(1));
}

// The fallback also covers text that is no length and results that are not finite. Negative values
// pass through, so callers that need a positive size test for it.
double Converter::length_attr(uint32_t e, std::string_view name, Axis axis, const Viewport &vp, double fallback) const {
  const std::string *s = attr(e, name);
  Length l;
  if (!s || !parse_length(*s, &l)) return fallback;
  double v = to_user(l, axis, vp);
  return std::isfinite(v) ? v : fallback;
}

// Converts the root by itself, since it does not go through convert_element. A root that is not
// displayed still succeeds, with an empty group; false means that fail has recorded an error.
bool Converter::run() {
  const XmlElement &root = el(0);
  if (root.name != "svg") {
    fail(root.name.empty() ? "the root element is not in the SVG namespace"
                           : "the root element is <" + root.name + ">, not <svg>");
    return false;
  }
  ComputedStyle initial;
  ComputedStyle style = style_of(0, initial);

  doc_->view_box = parse_view_box(attr(0, "viewBox"));
  if (const std::string *a = attr(0, "preserveAspectRatio")) parse_aspect(*a, &doc_->aspect);
  // Percentages of the root's size refer to its view box; without one there is nothing to refer to
  // and the default of 100 stands.
  Viewport base;
  if (doc_->view_box) base = {doc_->view_box->width, doc_->view_box->height};
  Length lw, lh;
  const std::string *sw = attr(0, "width"), *sh = attr(0, "height");
  bool has_w = sw && parse_length(*sw, &lw), has_h = sh && parse_length(*sh, &lh);
  double w = has_w ? to_user(lw, Axis::X, base) : base.width;
  double h = has_h ? to_user(lh, Axis::Y, base) : base.height;
  // With one side given and a view box, the other follows the view box's proportions.
  if (doc_->view_box && has_w != has_h) {
    // With viewBox="0 0 200 100" and only width="50", h becomes 50 * 100 / 200 = 25.
    // parse_view_box has ensured that neither divisor is zero.
    if (has_w)
      h = w * doc_->view_box->height / doc_->view_box->width;
    else
      w = h * doc_->view_box->width / doc_->view_box->height;
  }
  // Written as !(w > 0) so that NaN is rejected too.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
    fail("the document's width and height must be positive");
    return false;
  }
  doc_->width = w;
  doc_->height = h;

  // Lengths inside the root are in view box units, so percentages refer to its size rather than to
  // the output size. The mapping from view box to output is not part of any node's transform; it
  // stays described by view_box and aspect in the document.
  Viewport vp = doc_->view_box ? Viewport{doc_->view_box->width, doc_->view_box->height} : Viewport{w, h};
  Node &node = doc_->root;
  node = Node();
  node.kind = Node::Kind::Group;
  if (!style.display) return true;
  Affine local = kIdentity;
  if (const std::string *t = attr(0, "transform"))
    if (parse_transform(*t, &local) == TransformParse::NotDrawn) return true;
  // The context holds a pointer to style, which must therefore outlive the walk over the children.
  Context ctx{local, vp, &style, 1, 0, style.opacity == 0};
  // Marks the root as being converted, so that a use pointing back at it is dropped as recursive.
  set_active(0, true);
  convert_children(0, ctx, &node.group.children);
  set_active(0, false);
  if (failed_) return false;
  // The root's own opacity and clip-path apply to the whole picture.
  node.group.opacity = style.opacity;
  if (!style.clip_path.empty()) {
    Rect bbox;
    std::optional<Rect> b;
    if (node_bounds(node, kIdentity, &bbox)) b = bbox;
    bool drop = false;
    node.group.clip = make_clip(style.clip_path, kIdentity, b, vp, 0, &drop);
    if (drop) node.group.children.clear();
  }
  // Pruning has to come last: shapes without paint still count in the bounds that clips are
  // computed from.
  prune(&node.group.children);
  return !failed_;
}

void Converter::convert_children(uint32_t parent, const Context &ctx, std::vector<Node> *out) {
  for (uint32_t child : el(parent).children) {
    if (failed_) return;
    convert_element(child, ctx, out);
  }
}

// Appends at most one node to out. The node's transform is the accumulated map from the element's
// user space to the root's, not one relative to the enclosing group, which is why a wrapper made
// below takes the same transform as the node it wraps.
void Converter::convert_element(uint32_t e, const Context &ctx, std::vector<Node> *out) {
  const std::string &name = el(e).name;
  if (name.empty() || is_never_drawn(name)) return;
  if (!is_drawable_element(name)) {
    warnings_.warn("element " + name, "unsupported element <" + name + "> skipped");
    return;
  }
  if (!conditions_hold(e)) return;
  // Depth grows through nested elements and through use alike, which bounds the recursion. The
  // root's children arrive with depth 1, so a limit of 3 allows two levels below the root.
  if (ctx.depth >= options_.limits.max_depth) {
    fail("elements nested deeper than " + std::to_string(options_.limits.max_depth) + " after use expansion");
    return;
  }
  ComputedStyle style = style_of(e, *ctx.style);
  if (!style.display) return;
  // Transparent content is still converted, without paint, for the bounding boxes it is part of.
  Context here = ctx;
  here.hidden = ctx.hidden || style.opacity == 0;
  Affine local = kIdentity;
  if (const std::string *t = attr(e, "transform"))
    if (parse_transform(*t, &local) == TransformParse::NotDrawn) return;
  Affine transform = multiply(ctx.transform, local);
  if (!count_node()) return;

  Node node;
  node.transform = transform;
  // The mark lasts only while the content is converted. A use inside that content which refers to
  // e is recursive, whereas two uses of e side by side are both drawn.
  set_active(e, true);
  bool keep = convert_content(e, name, style, transform, here, &node);
  set_active(e, false);
  if (!keep || failed_) return;

  bool has_clip = !style.clip_path.empty();
  // With both fill and stroke the two overlap along the outline, and scaling each one separately
  // would let the fill show through the stroke; that case needs a group. With a single paint of
  // opacity 0.5, an element opacity of 0.5 simply gives 0.25.
  if (style.opacity < 1 && !has_clip && node.kind == Node::Kind::Shape &&
      node.shape.fill.has_value() != node.shape.stroke.has_value()) {
    // One paint only: the layer would hold exactly that paint, so its opacity can carry the element's.
    (node.shape.fill ? node.shape.fill->paint : node.shape.stroke->paint).opacity *= style.opacity;
  } else if (style.opacity < 1 || has_clip) {
    // Opacity and clip are fields of a group, and a group has room for one clip. A nested svg may
    // already hold its viewport's clip, so the element's own clip-path then goes on an additional
    // group around it.
    if (node.kind != Node::Kind::Group || node.group.clip >= 0) {
      if (!count_node()) return;
      Node wrapper;
      wrapper.transform = transform;
      wrapper.group.children.push_back(std::move(node));
      node = std::move(wrapper);
    }
    node.group.opacity = style.opacity;
    if (has_clip) {
      Affine inverse;
      Rect bbox;
      std::optional<Rect> b;
      // The inverse takes the accumulated transform out again, giving the box in the element's own
      // user space. When the transform cannot be inverted, make_clip gets no box.
      if (invert(transform, &inverse) && node_bounds(node, inverse, &bbox)) b = bbox;
      bool drop = false;
      node.group.clip = make_clip(style.clip_path, transform, b, ctx.viewport, ctx.use_depth, &drop);
      if (drop || failed_) return;
    }
  }
  out->push_back(std::move(node));
}

// Fills the node according to the element's kind and returns whether it is worth keeping; a group
// that ended up without children is not.
bool Converter::convert_content(uint32_t e, const std::string &name, const ComputedStyle &style,
                                const Affine &transform, const Context &ctx, Node *node) {
  // For the children of g, a and switch only. The svg and use branches receive ctx, because
  // convert_viewport and convert_use build their own inner contexts and raise the depth there.
  Context inner{transform, ctx.viewport, &style, ctx.depth + 1, ctx.use_depth, ctx.hidden};
  if (name == "g" || name == "a") {
    node->kind = Node::Kind::Group;
    convert_children(e, inner, &node->group.children);
  } else if (name == "switch") {
    node->kind = Node::Kind::Group;
    for (uint32_t child : el(e).children)
      if (switch_child_applies(child)) {
        // The first child that applies is the choice even if it then draws nothing; later children
        // are not tried.
        convert_element(child, inner, &node->group.children);
        break;
      }
  } else if (name == "svg") {
    convert_viewport(e, style, transform, ctx, std::nullopt, std::nullopt, node);
  } else if (name == "use") {
    convert_use(e, style, transform, ctx, node);
  } else if (name == "image") {
    // prune keeps every image, so an invisible one has to be turned away here, before it is
    // loaded.
    if (!style.visible || ctx.hidden) return false;
    node->kind = Node::Kind::Image;
    Image &img = node->image;
    // Loading comes before the geometry because width and height fall back to the image's pixel
    // size.
    if (!load_image(e, &img)) return false;
    const Viewport &vp = ctx.viewport;
    img.viewport.x = length_attr(e, "x", Axis::X, vp, 0);
    img.viewport.y = length_attr(e, "y", Axis::Y, vp, 0);
    // Without a width or height (or with "auto"), the image's own size in pixels.
    img.viewport.width = length_attr(e, "width", Axis::X, vp, img.pixel_width);
    img.viewport.height = length_attr(e, "height", Axis::Y, vp, img.pixel_height);
    if (const std::string *a = attr(e, "preserveAspectRatio")) parse_aspect(*a, &img.aspect);
    return img.viewport.width > 0 && img.viewport.height > 0;
  } else {
    // convert_shape answers through the node's kind: if it is not Shape afterwards, the element is
    // dropped.
    convert_shape(e, style, ctx.viewport, ctx.hidden, node);
    return node->kind == Node::Kind::Shape;
  }
  return node->kind == Node::Kind::Group && !node->group.children.empty();
}

// The use becomes a group around its target, which inherits from the use's style. A missing,
// recursive or too deeply nested reference leaves the group empty, so convert_content drops it and
// the rest of the document is still converted.
void Converter::convert_use(uint32_t e, const ComputedStyle &style, const Affine &transform, const Context &ctx,
                            Node *node) {
  node->kind = Node::Kind::Group;
  std::optional<uint32_t> target = href_target(e);
  if (!target) return;
  if (active(*target)) {
    warnings_.warn("recursive use", "recursive <use> reference dropped");
    return;
  }
  if (ctx.use_depth >= options_.limits.max_use_depth) {
    warnings_.warn("deep use",
                   "<use> references nested deeper than " + std::to_string(options_.limits.max_use_depth) + " dropped");
    return;
  }
  const Viewport &vp = ctx.viewport;
  // The offset is applied inside the use's own transform: with transform="scale(2)" and x="10",
  // the target's origin lands at 20 in the parent's space.
  Affine moved =
      multiply(transform, translate(length_attr(e, "x", Axis::X, vp, 0), length_attr(e, "y", Axis::Y, vp, 0)));
  node->transform = moved;
  const std::string &target_name = el(*target).name;
  // convert_element never draws a symbol, and it has no way to pass on a size, so these targets go
  // straight to convert_viewport. Style, display, the active mark, opacity and node counting are
  // therefore handled here.
  if (target_name == "symbol" || target_name == "svg") {
    // The use's width and height, when given, override the referenced viewport's.
    std::optional<double> w, h;
    Length l;
    if (const std::string *s = attr(e, "width"); s && parse_length(*s, &l)) w = to_user(l, Axis::X, vp);
    if (const std::string *s = attr(e, "height"); s && parse_length(*s, &l)) h = to_user(l, Axis::Y, vp);
    ComputedStyle content_style = style_of(*target, style);
    if (!content_style.display) return;
    Context inner{moved, vp, &style, ctx.depth + 1, ctx.use_depth + 1, ctx.hidden};
    set_active(*target, true);
    Node content;
    content.transform = moved;
    convert_viewport(*target, content_style, moved, inner, w, h, &content);
    set_active(*target, false);
    if (content.kind == Node::Kind::Group && !content.group.children.empty()) {
      if (content_style.opacity < 1) content.group.opacity = content_style.opacity;
      if (!count_node()) return;
      node->group.children.push_back(std::move(content));
    }
    return;
  }
  Context inner{moved, vp, &style, ctx.depth + 1, ctx.use_depth + 1, ctx.hidden};
  // Other targets take the normal route with all its checks, and their own transform applies
  // inside the moved space. A width or height on the use has no effect on them.
  convert_element(*target, inner, &node->group.children);
}

// Shared by nested svg elements and by the symbol or svg a use refers to. The rectangle is
// measured against the outer viewport, the children against the inner one. A size passed in by a
// use wins over the element's attributes; with neither, the viewport is as large as the outer one.
void Converter::convert_viewport(uint32_t content, const ComputedStyle &style, const Affine &transform,
                                 const Context &ctx, std::optional<double> width, std::optional<double> height,
                                 Node *node) {
  node->kind = Node::Kind::Group;
  const Viewport &vp = ctx.viewport;
  Rect r;
  r.x = length_attr(content, "x", Axis::X, vp, 0);
  r.y = length_attr(content, "y", Axis::Y, vp, 0);
  r.width = width ? *width : length_attr(content, "width", Axis::X, vp, vp.width);
  r.height = height ? *height : length_attr(content, "height", Axis::Y, vp, vp.height);
  // Leaves a group without children, which the callers discard.
  if (!(r.width > 0) || !(r.height > 0)) return;
  std::optional<Rect> vb = parse_view_box(attr(content, "viewBox"));
  PreserveAspectRatio aspect;
  if (const std::string *a = attr(content, "preserveAspectRatio")) parse_aspect(*a, &aspect);
  // Read from right to left: view box to rectangle size, then the offset, then the outer
  // transform. With viewBox="0 0 10 10", x="5" and a size of 20 by 20, a point at x = 3 is scaled
  // to 6 and moved to 11.
  Affine inside = multiply(transform, multiply(translate(r.x, r.y), view_box_transform(vb, aspect, r.width, r.height)));
  Viewport inner_vp = vb ? Viewport{vb->width, vb->height} : Viewport{r.width, r.height};
  Context inner{inside, inner_vp, &style, ctx.depth + 1, ctx.use_depth, ctx.hidden};
  convert_children(content, inner, &node->group.children);
  // The rectangle is in the coordinates outside the view box, so its clip takes transform and not
  // inside.
  if (!style.overflow_visible && !node->group.children.empty()) node->group.clip = make_rect_clip(r, transform);
}

// Requiring a drawable element keeps a leading title, desc or unsupported element from being taken
// as the switch's choice.
bool Converter::switch_child_applies(uint32_t e) const { return is_drawable_element(el(e).name) && conditions_hold(e); }

// SVG's conditional processing attributes: an element whose conditions fail is not drawn, inside a
// switch or not.
bool Converter::conditions_hold(uint32_t e) const {
  if (attr(e, "requiredExtensions")) return false; // no extension is supported
  if (const std::string *langs = attr(e, "systemLanguage")) {
    // The user's language is taken to be English.
    std::string_view s(*langs);
    bool any = false;
    // Entries are compared one at a time until one matches: "fr, en-GB" fails on fr, then matches
    // on the "en-" prefix, while "eng" matches neither form. An empty list matches nothing, so the
    // element is not drawn.
    while (!s.empty() && !any) {
      size_t comma = s.find(',');
      std::string_view lang = trim(s.substr(0, comma));
      any = lang == "en" || lang.substr(0, 3) == "en-";
      s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    }
    if (!any) return false;
  }
  return true;
}

// A null diag is allowed and its messages are discarded. The output is reset before parsing, so
// nothing from an earlier document remains, but after a failure it may be partly filled.
bool parse_svg(const char *data, size_t size, const ParseOptions &options, Document *out, Diagnostics *diag) {
  Diagnostics local;
  if (!diag) diag = &local;
  *out = Document();
  XmlDocument xml;
  if (!parse_xml(data, size, options.limits, &xml, diag)) return false;
  Converter converter(xml, options, out, diag);
  return converter.run();
}

} // namespace vekdraw
