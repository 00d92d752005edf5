// The tree walk.  Every node is drawn with its absolute transform followed
// by the view; a shape is filled, then stroked, each as one render; a group
// pushes its clip region onto the clip stack of its children and, with an
// opacity below 1, gives them a layer of their own.  Clip regions depend
// only on the clip record (their shapes carry absolute transforms), so each
// is built once, on first use, and kept for the rest of the walk.
#include "render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "paint.h"
#include "png_io.h"
#include "raster.h"
#include "transform.h"

namespace vekdraw {
namespace {

// Layers alive at once: at most kMaxLayers, holding at most kLayerBytes
// of pixels in all (8 layers of the largest canvas).  A group nested deeper
// than that is drawn without a layer of its own, its opacity multiplied into
// its children's paints (the same picture wherever the children do not
// overlap), so nesting cannot multiply the memory of a canvas without bound.
constexpr int kMaxLayers = 16;
constexpr long long kLayerBytes = 8 * kCanvasMaxPixels * 4;

PathData rect_path(const Rect &r) {
  PathData p;
  p.verbs = {Verb::Move, Verb::Line, Verb::Line, Verb::Line, Verb::Close};
  p.points = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  return p;
}

VekWindRule wind_rule(FillRule rule) {
  return rule == FillRule::EvenOdd ? VEK_WIND_RULE_ODDEVEN : VEK_WIND_RULE_NONZERO;
}

class Walker {
public:
  Walker(const Document &doc, const Affine &view, std::vector<std::string> *warnings)
      : doc_(doc), view_(view), warnings_(warnings), clips_(doc.clips.size()), clip_state_(doc.clips.size(), 0) {}

  void draw(Canvas *canvas, const Node &node, const ClipStack &clips, double opacity) {
    switch (node.kind) {
    case Node::Kind::Group:
      draw_group(canvas, node, clips, opacity);
      break;
    case Node::Kind::Shape:
      draw_shape(canvas, node, clips, opacity);
      break;
    case Node::Kind::Image:
      draw_image(canvas, node, clips, opacity);
      break;
    }
  }

private:
  void warn(const std::string &message) {
    if (reported_.insert(message).second) warnings_->push_back(message);
  }

  // The stack with one more region; false when that region clips
  // everything away.
  static bool push_region(ClipStack *stack, const VekSvp *region) {
    if (region == nullptr || region->n_segs == 0) return false;
    stack->regions.push_back(region);
    stack->box = intersect(stack->box, svp_box(region));
    return !stack->box.empty();
  }

  void draw_group(Canvas *canvas, const Node &node, const ClipStack &clips, double opacity) {
    const Group &g = node.group;
    if (!(g.opacity > 0) || g.children.empty()) return;
    ClipStack inner = clips;
    if (g.clip >= 0 && !push_region(&inner, clip(g.clip))) return;
    const long long layer_bytes = 4LL * canvas->width() * canvas->height();
    if (g.opacity >= 1 || layers_ >= kMaxLayers || (layers_ + 1) * layer_bytes > kLayerBytes) {
      for (const Node &child : g.children) draw(canvas, child, inner, opacity * std::min(1.0, g.opacity));
      return;
    }
    Canvas layer(canvas->width(), canvas->height());
    layers_++;
    ClipStack none;
    none.box = inner.box; // nothing outside the clips can show after compositing
    for (const Node &child : g.children) draw(&layer, child, none, 1);
    layers_--;
    composite_layer(canvas, layer, opacity * g.opacity, inner);
  }

  void draw_shape(Canvas *canvas, const Node &node, const ClipStack &clips, double opacity) {
    const Shape &s = node.shape;
    const Affine m = multiply(view_, node.transform);
    if (s.fill && s.fill->paint.kind != Paint::Kind::None) {
      Polyline path = flatten(s.path, m, true);
      limit_coordinates(&path, canvas->width(), canvas->height());
      paint(canvas, fill_area(path, wind_rule(s.fill->rule)), s.fill->paint, m, clips, opacity);
    }
    if (s.stroke && s.stroke->paint.kind != Paint::Kind::None) {
      std::string warning;
      Polyline outline = stroke_outline(s.path, *s.stroke, m, &warning);
      if (!warning.empty()) warn(warning);
      limit_coordinates(&outline, canvas->width(), canvas->height());
      paint(canvas, fill_area(outline, VEK_WIND_RULE_NONZERO), s.stroke->paint, m, clips, opacity);
    }
  }

  void paint(Canvas *canvas, const Area &area, const Paint &p, const Affine &m, const ClipStack &clips,
             double opacity) {
    paint_area(
        canvas, area, [&](VekRender *render) { return attach_paint(render, p, doc_.gradients, m); },
        opacity * p.opacity, clips);
  }

  void draw_image(Canvas *canvas, const Node &node, const ClipStack &clips, double opacity) {
    const Image &image = node.image;
    RgbaImage picture;
    std::string error;
    if (!png_decode(image.png.data(), image.png.size(), &picture, &error)) {
      warn("image not drawn: " + error);
      return;
    }
    const Rect &vp = image.viewport;
    const Affine user = multiply(view_, node.transform);
    const Affine fit = view_box_transform(Rect{0, 0, double(picture.width), double(picture.height)}, image.aspect,
                                          vp.width, vp.height);
    const Affine m = multiply(user, multiply(translate(vp.x, vp.y), fit));
    ClipStack inner = clips;
    SvpHandle viewport;
    if (image.aspect.slice) {
      // A sliced image overflows its viewport: clip it there.
      Polyline path = flatten(rect_path(vp), user, true);
      limit_coordinates(&path, canvas->width(), canvas->height());
      viewport = clip_region(path, VEK_WIND_RULE_NONZERO);
      if (!push_region(&inner, viewport.get())) return;
    }
    draw_picture(canvas, picture.pixels.data(), picture.width, picture.height, m, opacity, inner);
  }

  // The device region of clip `index`, built on first use; null (clipping
  // everything away) for a clip that refers back to itself.
  const VekSvp *clip(int index) {
    if (index < 0 || static_cast<size_t>(index) >= clips_.size()) return nullptr;
    const size_t i = static_cast<size_t>(index);
    if (clip_state_[i] == 2) return clips_[i].get();
    if (clip_state_[i] == 1) return nullptr;
    clip_state_[i] = 1;
    const Clip &c = doc_.clips[i];
    SvpHandle region;
    for (const ClipShape &shape : c.shapes) {
      Polyline path = flatten(shape.path, multiply(view_, shape.transform), true);
      limit_coordinates(&path, kCanvasMaxSide, kCanvasMaxSide);
      SvpHandle part = clip_region(path, wind_rule(shape.rule));
      if (shape.clip >= 0) {
        const VekSvp *inner = clip(shape.clip);
        if (inner == nullptr) continue;
        part = region_intersect(part.get(), inner);
      }
      region = region == nullptr ? std::move(part) : region_union(region.get(), part.get());
    }
    if (region != nullptr && c.clip >= 0) {
      const VekSvp *outer = clip(c.clip);
      region = outer == nullptr ? nullptr : region_intersect(region.get(), outer);
    }
    clips_[i] = std::move(region);
    clip_state_[i] = 2;
    return clips_[i].get();
  }

  const Document &doc_;
  const Affine view_;
  std::vector<std::string> *warnings_;
  std::set<std::string> reported_;
  std::vector<SvpHandle> clips_;
  std::vector<int> clip_state_; // 0 not built, 1 being built, 2 built
  int layers_ = 0;
};

} // namespace

bool output_size(const Document &doc, const SizeRequest &request, OutputSize *out, std::string *error) {
  double w = doc.width, h = doc.height;
  if (request.width > 0 && request.height > 0) {
    w = request.width;
    h = request.height;
  } else if (request.width > 0) {
    h = h * request.width / w;
    w = request.width;
  } else if (request.height > 0) {
    w = w * request.height / h;
    h = request.height;
  }
  w *= request.zoom;
  h *= request.zoom;
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
    *error = "image size is not positive and finite";
    return false;
  }
  // A size a hair above an integer (from the unit conversions) does not get
  // a column of its own.
  auto pixels = [](double v) { return v > 1e12 ? 1000000000000LL : static_cast<long long>(std::ceil(v - 1e-6)); };
  const long long pw = std::max(1LL, pixels(w)), ph = std::max(1LL, pixels(h));
  if (!canvas_size_ok(pw, ph, error)) return false;
  out->width = static_cast<int>(pw);
  out->height = static_cast<int>(ph);
  out->view = multiply(scale(w / doc.width, h / doc.height),
                       view_box_transform(doc.view_box, doc.aspect, doc.width, doc.height));
  return true;
}

void render_document(const Document &doc, const Affine &view, Canvas *canvas, std::vector<std::string> *warnings) {
  Walker walker(doc, view, warnings);
  ClipStack clips;
  walker.draw(canvas, doc.root, clips, 1);
}

} // namespace vekdraw
