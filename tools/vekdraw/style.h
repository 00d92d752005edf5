// Style resolution: the cascade of presentation attributes, <style> rules and style attributes into
// one list of declarations per element, and the computed style that the converter carries down the
// tree, inheriting what SVG inherits.
//
// Cascade order, later wins: presentation attributes; sheet rules by specificity, then document
// order; the style attribute; !important sheet rules by specificity and order; !important declarations
// of the style attribute. A value that does not parse is ignored (the property keeps its inherited or
// initial value), as CSS ignores an invalid declaration; "inherit" takes the parent's value, for
// inherited and non-inherited properties alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "css.h"
#include "document.h"
#include "units.h"
#include "warnings.h"
#include "xml.h"

namespace vekdraw {

enum class Prop : uint8_t {
  Fill,
  FillRule,
  FillOpacity,
  Stroke,
  StrokeWidth,
  StrokeLinejoin,
  StrokeLinecap,
  StrokeMiterlimit,
  StrokeDasharray,
  StrokeDashoffset,
  StrokeOpacity,
  Opacity,
  Display,
  Visibility,
  Color,
  ClipPath,
  ClipRule,
  StopColor,
  StopOpacity,
  Overflow,
};

struct PropValue {
  Prop prop;
  std::string value;
};

// The paint of fill or stroke as specified: resolved to a Paint by the converter, which knows the
// element's colour and the gradients.
struct PaintSpec {
  enum class Kind : uint8_t { None, Color, CurrentColor, Url } kind = Kind::None;
  Color color;
  double alpha = 1; // Kind::Color: the colour's own alpha (rgba(), #rrggbbaa, transparent)
  std::string url;  // Kind::Url: the id referenced
  // For Url: what to paint when the reference is not a usable gradient. Kind::Url here means "no
  // fallback given", which paints nothing.
  Kind fallback = Kind::Url;
  Color fallback_color;
  double fallback_alpha = 1;
};

struct ComputedStyle {
  // Inherited.
  PaintSpec fill{PaintSpec::Kind::Color, Color{0, 0, 0}, 1, {}, PaintSpec::Kind::Url, {}, 1};
  PaintSpec stroke;
  FillRule fill_rule = FillRule::NonZero;
  FillRule clip_rule = FillRule::NonZero;
  double fill_opacity = 1, stroke_opacity = 1;
  Length stroke_width{1, Unit::None};
  LineJoin join = LineJoin::Miter;
  LineCap cap = LineCap::Butt;
  double miter_limit = 4;
  std::vector<Length> dashes; // empty: none
  Length dash_offset{0, Unit::None};
  Color color{0, 0, 0};
  double color_alpha = 1;
  bool visible = true;
  // Not inherited.
  double opacity = 1;
  bool display = true;
  std::string clip_path; // referenced id, empty: none
  Color stop_color{0, 0, 0};
  double stop_color_alpha = 1;
  bool stop_current_color = false;
  double stop_opacity = 1;
  bool overflow_visible = false;
};

// Style sheets of the document with the per-element cascade.
class Cascade {
public:
  // Collects every <style> element's sheet (type text/css or none given).
  Cascade(const XmlDocument &doc, Warnings *warnings);
  // The declared values of one element, in cascade order (apply them in turn).
  std::vector<PropValue> declared(uint32_t element) const;

private:
  const XmlDocument &doc_;
  Warnings *warnings_;
  StyleSheet sheet_;
};

// The style of a child before its own declarations: inherited properties copied, the others reset.
ComputedStyle inherit_from(const ComputedStyle &parent);
// Applies one declared value.
void apply(ComputedStyle *style, const ComputedStyle &parent, const PropValue &v);

// "url(#id)", "url('#id')" ...; returns false for other syntax or for a reference outside the file.
bool parse_url(std::string_view s, std::string *id, std::string_view *rest);

} // namespace vekdraw
