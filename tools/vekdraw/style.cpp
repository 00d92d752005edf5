/*
 * Turns an element's attributes, matching sheet rules and inline style into typed style values in
 * two stages. Cascade gathers the document's sheets once, sorts them, and then yields for an
 * element a flat list of property and text pairs, weakest first. The text is interpreted only in
 * apply, which writes one pair at a time into a ComputedStyle that should start out as
 * inherit_from(parent). Because each later pair overwrites the earlier one, precedence rests
 * entirely on the list being applied front to back. The parse helpers write their result only on
 * success, so a bad value leaves what a weaker declaration had set.
 */
#include "style.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "color.h"

namespace vekdraw {

namespace {

// Names are compared exactly, case included. A new property needs a row here and a case in both
// switches of apply, one for "inherit" and one for parsed values.
constexpr struct {
  const char *name;
  Prop prop;
} kProps[] = {
    {"fill", Prop::Fill},
    {"fill-rule", Prop::FillRule},
    {"fill-opacity", Prop::FillOpacity},
    {"stroke", Prop::Stroke},
    {"stroke-width", Prop::StrokeWidth},
    {"stroke-linejoin", Prop::StrokeLinejoin},
    {"stroke-linecap", Prop::StrokeLinecap},
    {"stroke-miterlimit", Prop::StrokeMiterlimit},
    {"stroke-dasharray", Prop::StrokeDasharray},
    {"stroke-dashoffset", Prop::StrokeDashoffset},
    {"stroke-opacity", Prop::StrokeOpacity},
    {"opacity", Prop::Opacity},
    {"display", Prop::Display},
    {"visibility", Prop::Visibility},
    {"color", Prop::Color},
    {"clip-path", Prop::ClipPath},
    {"clip-rule", Prop::ClipRule},
    {"stop-color", Prop::StopColor},
    {"stop-opacity", Prop::StopOpacity},
    {"overflow", Prop::Overflow},
};

// Properties that change what is drawn but are outside the subset: each is reported once per file.
// Rendering hints (shape-rendering, image-rendering, ...) and text properties are ignored silently:
// the picture is right without them, or there is no text to apply them to.
constexpr const char *kUnsupported[] = {
    "mask",        "filter",         "marker",    "marker-start", "marker-mid",    "marker-end",
    "paint-order", "mix-blend-mode", "isolation", "clip",         "vector-effect",
};

std::optional<Prop> find_prop(std::string_view name) {
  for (const auto &p : kProps)
    if (name == p.name) return p.prop;
  return std::nullopt;
}

bool is_unsupported(std::string_view name) {
  for (const char *u : kUnsupported)
    if (name == u) return true;
  return false;
}

// A number or a percentage, clamped to [0, 1].
bool parse_opacity(std::string_view s, double *out) {
  Cursor c(trim(s));
  double v;
  // NaN is rejected here because clamp would pass it through. Numbers outside the range are
  // accepted and clamped: "150%" becomes 1.5, then 1.
  if (!parse_number(c, &v) || std::isnan(v)) return false;
  if (c.peek() == '%') {
    ++c.p;
    v /= 100;
  }
  // Anything left after the number or the percent sign makes the value invalid, so "0.5x" does not
  // pass as 0.5.
  if (!c.done()) return false;
  *out = std::clamp(v, 0.0, 1.0);
  return true;
}

bool parse_paint(std::string_view s, PaintSpec *out) {
  s = trim(s);
  // Built in a local so that a failure halfway, such as a good url() followed by a bad fallback,
  // leaves *out untouched.
  PaintSpec p;
  if (s == "none") {
    p.kind = PaintSpec::Kind::None;
  } else if (s.substr(0, 4) == "url(") {
    std::string_view rest;
    if (!parse_url(s, &p.url, &rest)) return false;
    p.kind = PaintSpec::Kind::Url;
    rest = trim(rest);
    // An explicit "none" is stored as Kind::None, while an absent fallback leaves the default
    // Kind::Url, so the two stay distinguishable. For "url(#g) red" the rest is "red", which gives
    // Kind::Color.
    if (rest == "none") {
      p.fallback = PaintSpec::Kind::None;
    } else if (!rest.empty()) {
      ColorParse r = parse_color(rest, &p.fallback_color, &p.fallback_alpha);
      if (r == ColorParse::Invalid) return false;
      p.fallback = r == ColorParse::Color ? PaintSpec::Kind::Color : PaintSpec::Kind::CurrentColor;
    }
  } else {
    ColorParse r = parse_color(s, &p.color, &p.alpha);
    if (r == ColorParse::Invalid) return false;
    p.kind = r == ColorParse::Color ? PaintSpec::Kind::Color : PaintSpec::Kind::CurrentColor;
  }
  *out = std::move(p);
  return true;
}

bool parse_rule(std::string_view s, FillRule *out) {
  s = trim(s);
  if (s == "nonzero")
    *out = FillRule::NonZero;
  else if (s == "evenodd")
    *out = FillRule::EvenOdd;
  else
    return false;
  return true;
}

} // namespace

// *rest is a view into the caller's text and must not outlive it. For "url( '#a' ) none" the id is
// "a" and the rest is " none", still with its leading space. Both outputs are left alone on
// failure.
bool parse_url(std::string_view s, std::string *id, std::string_view *rest) {
  s = trim(s);
  if (s.substr(0, 4) != "url(") return false;
  size_t close = s.find(')');
  if (close == std::string_view::npos) return false;
  std::string_view inner = trim(s.substr(4, close - 4));
  // The length check keeps a lone quote character from counting as both the opening and the
  // closing one.
  if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') && inner.back() == inner.front())
    inner = trim(inner.substr(1, inner.size() - 2));
  // Needs the '#' and at least one character after it, so an empty id is never returned; callers
  // use an empty clip_path to mean none.
  if (inner.size() < 2 || inner.front() != '#') return false;
  *id = std::string(inner.substr(1));
  *rest = s.substr(close + 1);
  return true;
}

// Copies everything and then resets the exceptions, so a field added to ComputedStyle is inherited
// unless it is also reset here.
ComputedStyle inherit_from(const ComputedStyle &parent) {
  ComputedStyle s = parent;
  ComputedStyle initial;
  s.opacity = initial.opacity;
  s.display = initial.display;
  s.clip_path.clear();
  s.stop_color = initial.stop_color;
  s.stop_color_alpha = initial.stop_color_alpha;
  s.stop_current_color = false;
  s.stop_opacity = initial.stop_opacity;
  s.overflow_visible = initial.overflow_visible;
  return s;
}

// The parent is needed as well as *s, since by now *s may hold values from weaker declarations.
// With fill="red" on the element and "fill: inherit" in its style attribute, the red is already in
// s->fill and the parent's paint has to be copied back.
void apply(ComputedStyle *s, const ComputedStyle &parent, const PropValue &v) {
  std::string_view value = trim(v.value);
  if (value == "inherit") {
    switch (v.prop) {
    case Prop::Fill:
      s->fill = parent.fill;
      break;
    case Prop::FillRule:
      s->fill_rule = parent.fill_rule;
      break;
    case Prop::FillOpacity:
      s->fill_opacity = parent.fill_opacity;
      break;
    case Prop::Stroke:
      s->stroke = parent.stroke;
      break;
    case Prop::StrokeWidth:
      s->stroke_width = parent.stroke_width;
      break;
    case Prop::StrokeLinejoin:
      s->join = parent.join;
      break;
    case Prop::StrokeLinecap:
      s->cap = parent.cap;
      break;
    case Prop::StrokeMiterlimit:
      s->miter_limit = parent.miter_limit;
      break;
    case Prop::StrokeDasharray:
      s->dashes = parent.dashes;
      break;
    case Prop::StrokeDashoffset:
      s->dash_offset = parent.dash_offset;
      break;
    case Prop::StrokeOpacity:
      s->stroke_opacity = parent.stroke_opacity;
      break;
    case Prop::Opacity:
      s->opacity = parent.opacity;
      break;
    case Prop::Display:
      s->display = parent.display;
      break;
    case Prop::Visibility:
      s->visible = parent.visible;
      break;
    case Prop::Color:
      s->color = parent.color;
      s->color_alpha = parent.color_alpha;
      break;
    case Prop::ClipPath:
      s->clip_path = parent.clip_path;
      break;
    case Prop::ClipRule:
      s->clip_rule = parent.clip_rule;
      break;
    case Prop::StopColor:
      s->stop_color = parent.stop_color;
      s->stop_color_alpha = parent.stop_color_alpha;
      // The flag travels with the colour and its alpha; without it a parent's currentColor would
      // turn into whatever plain colour was stored beside it.
      s->stop_current_color = parent.stop_current_color;
      break;
    case Prop::StopOpacity:
      s->stop_opacity = parent.stop_opacity;
      break;
    case Prop::Overflow:
      s->overflow_visible = parent.overflow_visible;
      break;
    }
    // The keyword must not reach the switch below, where some cases take any text: "display:
    // inherit" would count as not "none" and show a child of a parent with display off.
    return;
  }
  switch (v.prop) {
  case Prop::Fill:
    parse_paint(value, &s->fill);
    break;
  case Prop::Stroke:
    parse_paint(value, &s->stroke);
    break;
  case Prop::FillRule:
    parse_rule(value, &s->fill_rule);
    break;
  case Prop::ClipRule:
    parse_rule(value, &s->clip_rule);
    break;
  case Prop::FillOpacity:
    parse_opacity(value, &s->fill_opacity);
    break;
  case Prop::StrokeOpacity:
    parse_opacity(value, &s->stroke_opacity);
    break;
  case Prop::Opacity:
    parse_opacity(value, &s->opacity);
    break;
  case Prop::StopOpacity:
    parse_opacity(value, &s->stop_opacity);
    break;
  case Prop::StrokeWidth: {
    Length l;
    // A negative width is an error; zero is valid and draws no stroke.
    if (parse_length(value, &l) && l.value >= 0) s->stroke_width = l;
    break;
  }
  case Prop::StrokeLinejoin:
    if (value == "miter" || value == "miter-clip" || value == "arcs")
      s->join = LineJoin::Miter;
    else if (value == "round")
      s->join = LineJoin::Round;
    else if (value == "bevel")
      s->join = LineJoin::Bevel;
    break;
  case Prop::StrokeLinecap:
    if (value == "butt")
      s->cap = LineCap::Butt;
    else if (value == "round")
      s->cap = LineCap::Round;
    else if (value == "square")
      s->cap = LineCap::Square;
    break;
  case Prop::StrokeMiterlimit: {
    double m;
    // Below 1 is an error in SVG: the declaration is ignored.
    if (parse_number(value, &m) && m >= 1 && std::isfinite(m)) s->miter_limit = m;
    break;
  }
  case Prop::StrokeDasharray: {
    // Parsed into a separate list so that text that is no length list keeps the earlier dashes. A
    // list such as "5 -2" does parse, and so replaces them with an empty list.
    std::vector<Length> list;
    if (value == "none") {
      s->dashes.clear();
    } else if (parse_length_list(value, &list)) {
      // A negative entry makes the whole list an error, which draws the stroke solid.
      bool negative = std::any_of(list.begin(), list.end(), [](const Length &l) { return l.value < 0; });
      s->dashes = negative ? std::vector<Length>() : std::move(list);
    }
    break;
  }
  case Prop::StrokeDashoffset: {
    Length l;
    // Unlike the stroke width, the offset may be negative.
    if (parse_length(value, &l)) s->dash_offset = l;
    break;
  }
  case Prop::Display:
    s->display = value != "none";
    break;
  case Prop::Visibility:
    if (value == "visible")
      s->visible = true;
    else if (value == "hidden" || value == "collapse")
      s->visible = false;
    break;
  case Prop::Color: {
    Color c;
    double alpha;
    ColorParse r = parse_color(value, &c, &alpha);
    if (r == ColorParse::Color) {
      s->color = c;
      s->color_alpha = alpha;
    } else if (r == ColorParse::CurrentColor) {
      // currentColor on the color property itself means the inherited colour, so it acts like
      // "inherit" and also undoes a weaker declaration.
      s->color = parent.color;
      s->color_alpha = parent.color_alpha;
    }
    break;
  }
  case Prop::ClipPath: {
    std::string id;
    std::string_view rest;
    if (value == "none")
      s->clip_path.clear();
    else if (parse_url(value, &id, &rest))
      s->clip_path = id;
    break;
  }
  case Prop::StopColor: {
    Color c;
    double alpha;
    ColorParse r = parse_color(value, &c, &alpha);
    if (r == ColorParse::Color) {
      s->stop_color = c;
      s->stop_color_alpha = alpha;
      // A weaker declaration may have set the flag, which would otherwise hide this colour.
      s->stop_current_color = false;
    } else if (r == ColorParse::CurrentColor) {
      // stop_color keeps its old value here, so the flag has to be checked before that colour is
      // used.
      s->stop_current_color = true;
    }
    break;
  }
  case Prop::Overflow:
    s->overflow_visible = value == "visible" || value == "auto";
    break;
  }
}

// Keeps a reference to the document and the warnings pointer, so both must outlive the Cascade.
Cascade::Cascade(const XmlDocument &doc, Warnings *warnings) : doc_(doc), warnings_(warnings) {
  for (const auto &e : doc.elements) {
    if (e.name != "style") continue;
    const std::string *type = e.attr("type");
    if (type && !type->empty() && *type != "text/css") continue;
    std::vector<std::string> dropped;
    parse_stylesheet(e.text, &sheet_, &dropped);
    for (const auto &sel : dropped) warnings_->warn("selector " + sel, "unsupported CSS selector '" + sel + "'");
  }
  // The sort must be stable: rules of equal specificity keep the order in which they were
  // collected, and declared() relies on this order without comparing specificity again.
  std::stable_sort(sheet_.rules.begin(), sheet_.rules.end(),
                   [](const CssRule &a, const CssRule &b) { return a.selector.specificity < b.selector.specificity; });
}

// A property can occur several times in the result; nothing is merged. For fill="red", a matching
// rule with "fill: blue !important" and style="fill: green", the list is red, green, blue, and
// blue wins when applied in turn.
std::vector<PropValue> Cascade::declared(uint32_t element) const {
  const XmlElement &e = doc_.elements[element];
  std::vector<PropValue> out;
  auto add = [&](std::string_view name, const std::string &value) {
    if (auto p = find_prop(name)) {
      out.push_back({*p, value});
    } else if (is_unsupported(name) && trim(value) != "none") {
      std::string key(name);
      warnings_->warn("property " + key, "unsupported property '" + key + "' ignored");
    }
  };
  // Every attribute goes through add; names that are not style properties, such as id, match
  // neither table and drop out silently.
  for (const auto &a : e.attrs) add(a.name, a.value);
  // Held back until the normal inline declarations are in. The pointers refer into sheet_, which
  // does not change during this call.
  std::vector<const Declaration *> important;
  for (const auto &rule : sheet_.rules) {
    if (!matches(rule.selector, doc_, element)) continue;
    for (const auto &d : rule.declarations) {
      if (d.important)
        important.push_back(&d);
      else
        add(d.name, d.value);
    }
  }
  // Walked twice, once for normal and once for important declarations, so that the sheet's
  // important ones can go in between.
  std::vector<Declaration> inline_decls;
  if (const std::string *style = e.attr("style")) parse_declarations(*style, &inline_decls);
  for (const auto &d : inline_decls)
    if (!d.important) add(d.name, d.value);
  for (const Declaration *d : important) add(d->name, d->value);
  for (const auto &d : inline_decls)
    if (d.important) add(d.name, d.value);
  return out;
}

} // namespace vekdraw
