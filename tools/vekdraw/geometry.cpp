// Flattening builds one VekBpath array for the whole path (points mapped on
// the way) and hands it to vek_bez_path_to_vec; stroking flattens in user
// space, dashes there, strokes with vek_svp_vpath_stroke_raw and maps the
// outline.  Zero-length subpaths get the dot that SVG draws for round and
// square caps, which the outline function (having no direction to put a cap
// across) leaves out.
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "transform.h"

namespace vekdraw {
namespace {

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};
using VpathPtr = std::unique_ptr<VekVpath, FreeDeleter>;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The path's points mapped by m, or an empty vector when one of them is not
// finite after the mapping (a transform that overflows).
std::vector<Point> mapped_points(const PathData &path, const Affine &m) {
  std::vector<Point> out;
  out.reserve(path.points.size());
  for (Point p : path.points) {
    Point q = map_point(m, p);
    if (!finite(q)) return {};
    out.push_back(q);
  }
  return out;
}

// The device flatness for points spanning their bounding box plus `pen`
// pixels (the pen of a stroke reaches that far beyond them): kFlatness,
// grown in proportion beyond kFlatExtent (so a huge pen's round joins get a
// bounded number of pieces, as do huge curves).
double flatness_for(const std::vector<Point> &device_points, double pen) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (Point p : device_points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  const double extent = std::max(x1 - x0, y1 - y0) + pen;
  return extent > kFlatExtent ? kFlatness * (extent / kFlatExtent) : kFlatness;
}

// A stroke's joins and caps take their directions from the first and last
// pieces of each flattened curve, whose chords turn from the true tangents
// by up to half a piece's angle; on a miter that small turn moves the tip
// visibly.  So a stroked cubic is split at kTangentEnd and 1 - kTangentEnd
// of its parameter: the end pieces are too short to bend and run along the
// tangents, and the joins between them and the rest are straight enough
// not to show.
constexpr double kTangentEnd = 1e-3;

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// de Casteljau: the cubic p0 p1 p2 p3 cut at t into [0, t] (left) and
// [t, 1] (right).
void split_cubic(const Point p[4], double t, Point left[4], Point right[4]) {
  const Point a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
  const Point d = lerp(a, b, t), e = lerp(b, c, t), f = lerp(d, e, t);
  left[0] = p[0], left[1] = a, left[2] = d, left[3] = f;
  right[0] = f, right[1] = e, right[2] = c, right[3] = p[3];
}

void push_with_tangent_ends(std::vector<VekBpath> *bez, Point p0, Point c1, Point c2, Point e) {
  const Point whole[4] = {p0, c1, c2, e};
  Point head[4], rest[4], middle[4], tail[4];
  split_cubic(whole, kTangentEnd, head, rest);
  split_cubic(rest, (1 - 2 * kTangentEnd) / (1 - kTangentEnd), middle, tail);
  for (const Point *q : {head, middle, tail})
    bez->push_back({VEK_CURVETO, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y});
  bez->back().x3 = e.x; // the end point exactly, not a rounding of it
  bez->back().y3 = e.y;
}

// The path as a Bezier array over `pts` (the path's points, already mapped)
// and flattened at `flatness`; with tangent_ends every cubic keeps its end
// tangents (see push_with_tangent_ends).  Subpaths are closed when close_all is set or
// when they end with Close; a closed subpath gets a final line back to its
// start when it does not end there.  Zero-length subpaths are listed in
// *dots (by their point) when dots is not null.
Polyline flatten_points(const PathData &path, const std::vector<Point> &pts, bool close_all, double flatness,
                        bool tangent_ends, std::vector<Point> *dots) {
  std::vector<VekBpath> bez;
  bez.reserve(pts.size() + path.verbs.size() + 1);
  size_t ip = 0;
  const size_t n_verbs = path.verbs.size();
  size_t v = 0;
  while (v < n_verbs) {
    if (path.verbs[v] != Verb::Move) { // only after a Close; the invariants rule it out
      ip += point_count(path.verbs[v]);
      v++;
      continue;
    }
    // One subpath: verbs [v, end), closed when it ends with Close.
    size_t end = v + 1;
    while (end < n_verbs && path.verbs[end] != Verb::Move && path.verbs[end] != Verb::Close) end++;
    const bool has_close = end < n_verbs && path.verbs[end] == Verb::Close;
    const bool closed = close_all || has_close;
    const Point start = pts[ip];
    const size_t first = bez.size();
    bez.push_back({closed ? VEK_MOVETO : VEK_MOVETO_OPEN, 0, 0, 0, 0, start.x, start.y});
    ip++;
    Point last = start;
    bool moved = false; // some point differs from the start
    for (size_t k = v + 1; k < end; k++) {
      if (path.verbs[k] == Verb::Line) {
        last = pts[ip++];
        bez.push_back({VEK_LINETO, 0, 0, 0, 0, last.x, last.y});
      } else { // Cubic
        const Point c1 = pts[ip], c2 = pts[ip + 1], e = pts[ip + 2];
        ip += 3;
        moved = moved || c1.x != start.x || c1.y != start.y || c2.x != start.x || c2.y != start.y;
        if (tangent_ends)
          push_with_tangent_ends(&bez, last, c1, c2, e);
        else
          bez.push_back({VEK_CURVETO, c1.x, c1.y, c2.x, c2.y, e.x, e.y});
        last = e;
      }
      moved = moved || last.x != start.x || last.y != start.y;
    }
    if (!moved) {
      // A zero-length subpath has no area and no direction.
      bez.resize(first);
      if (dots != nullptr && (end > v + 1 || has_close)) dots->push_back(start);
    } else if (closed && (last.x != start.x || last.y != start.y)) {
      bez.push_back({VEK_LINETO, 0, 0, 0, 0, start.x, start.y});
    }
    v = has_close ? end + 1 : end;
  }
  if (bez.empty()) return Polyline(1, VekVpath{VEK_END, 0, 0});
  bez.push_back({VEK_END, 0, 0, 0, 0, 0, 0});
  VpathPtr flat(vek_bez_path_to_vec(bez.data(), flatness));
  Polyline out;
  for (const VekVpath *e = flat.get(); e->code != VEK_END; e++) out.push_back(*e);
  out.push_back({VEK_END, 0, 0});
  return out;
}

Polyline from_vpath(const VekVpath *vp, const Affine &m) {
  Polyline out;
  for (; vp->code != VEK_END; vp++) {
    Point q = map_point(m, Point{vp->x, vp->y});
    out.push_back({vp->code, q.x, q.y});
  }
  out.push_back({VEK_END, 0, 0});
  return out;
}

// Appends the closed polygon `pts` (first point not repeated) mapped by m.
void append_polygon(Polyline *out, const std::vector<Point> &pts, const Affine &m) {
  if (!out->empty()) out->pop_back();
  for (size_t i = 0; i <= pts.size(); i++) {
    Point q = map_point(m, pts[i % pts.size()]);
    out->push_back({i == 0 ? VEK_MOVETO : VEK_LINETO, q.x, q.y});
  }
  out->push_back({VEK_END, 0, 0});
}

// The dot of a zero-length subpath at p: a disc of the pen for round caps,
// a pen-wide square (axis-aligned in user space) for square caps.
void append_dot(Polyline *out, Point p, const Stroke &stroke, const Affine &m, double flatness) {
  const double h = stroke.width / 2;
  std::vector<Point> pts;
  if (stroke.cap == LineCap::Square) {
    pts = {{p.x - h, p.y - h}, {p.x - h, p.y + h}, {p.x + h, p.y + h}, {p.x + h, p.y - h}};
  } else {
    // Pieces so that the chord's sagitta h (1 - cos(pi / n)) stays within
    // the flatness; counter-clockwise on screen like every closed outline.
    double ratio = std::clamp(1 - flatness / h, -1.0, 1.0);
    int n = std::clamp(static_cast<int>(std::ceil(M_PI / std::acos(ratio))), 8, 1024);
    for (int i = 0; i < n; i++) {
      double a = -2 * M_PI * i / n;
      pts.push_back({p.x + h * std::cos(a), p.y + h * std::sin(a)});
    }
  }
  append_polygon(out, pts, m);
}

// A dash of length 0 still gets its two caps in SVG, turned along the path
// (a square or a dot at each "on" point of a "0 40" pattern).  The outline
// function draws no caps on a piece without length, so such a dash becomes
// one of kEmptyDash times the pen width, taken from the gap after it: the
// pattern keeps its period, and the caps cover the sliver.
constexpr double kEmptyDash = 1e-3;

void lengthen_empty_dashes(std::vector<double> *lengths, double width) {
  const size_t n = lengths->size();
  for (size_t i = 0; i < n; i += 2) {
    double &gap = (*lengths)[(i + 1) % n];
    const double sliver = std::min(kEmptyDash * width, gap / 2);
    if ((*lengths)[i] == 0 && sliver > 0) {
      (*lengths)[i] = sliver;
      gap -= sliver;
    }
  }
}

double polyline_length(const VekVpath *vp) {
  double length = 0;
  for (const VekVpath *e = vp; e->code != VEK_END; e++)
    if (e->code == VEK_LINETO && e != vp) length += std::hypot(e->x - e[-1].x, e->y - e[-1].y);
  return length;
}

// One Sutherland-Hodgman pass: the part of the closed polygon `in` on the
// side of the line coordinate[axis] = bound given by sign (+1: >= bound,
// -1: <= bound).
std::vector<Point> clip_half(const std::vector<Point> &in, int axis, double bound, double sign) {
  std::vector<Point> out;
  auto coord = [axis](Point p) { return axis == 0 ? p.x : p.y; };
  for (size_t i = 0; i < in.size(); i++) {
    Point a = in[i], b = in[(i + 1) % in.size()];
    double da = sign * (coord(a) - bound), db = sign * (coord(b) - bound);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      // The crossing lies on the line exactly, not a rounding off it (a
      // hair left of column 0 would count as left of the render).
      double t = da / (da - db);
      Point p = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      (axis == 0 ? p.x : p.y) = bound;
      out.push_back(p);
    }
  }
  return out;
}

} // namespace

double max_stretch(const Affine &m) {
  // Largest singular value of [[m0, m2], [m1, m3]]: the square root of the
  // larger eigenvalue of its Gram matrix.
  const double a = m[0] * m[0] + m[1] * m[1], c = m[2] * m[2] + m[3] * m[3], b = m[0] * m[2] + m[1] * m[3];
  const double mean = (a + c) / 2, radius = std::hypot((a - c) / 2, b);
  return std::sqrt(mean + radius);
}

Polyline flatten(const PathData &path, const Affine &m, bool close_all) {
  std::vector<Point> pts = mapped_points(path, m);
  if (pts.size() != path.points.size()) return Polyline(1, VekVpath{VEK_END, 0, 0});
  return flatten_points(path, pts, close_all, flatness_for(pts, 0), false, nullptr);
}

Polyline stroke_outline(const PathData &path, const Stroke &stroke, const Affine &m, std::string *warning) {
  Polyline empty(1, VekVpath{VEK_END, 0, 0});
  const double stretch = max_stretch(m);
  std::vector<Point> device = mapped_points(path, m);
  if (!(stretch > 0) || !std::isfinite(stretch) || !std::isfinite(stroke.width * stretch) ||
      device.size() != path.points.size())
    return empty;
  // Tolerances in user units that become the device flatness after m.
  const double flatness = flatness_for(device, stroke.width * stretch) / stretch;
  std::vector<Point> dots;
  Polyline user = flatten_points(path, path.points, false, flatness, true, &dots);

  VpathPtr dashed;
  const VekVpath *line = user.data();
  if (!stroke.dashes.empty() && !polyline_empty(user)) {
    double sum = 0;
    for (double d : stroke.dashes) sum += d;
    const double count = polyline_length(line) / sum * static_cast<double>(stroke.dashes.size());
    if (!(count <= kMaxDashes)) {
      *warning = "stroke-dasharray too fine for the path; drawn solid";
    } else {
      // The pattern starts dash_offset into itself, counted modulo its
      // length (a negative offset starts that far before the start).
      double offset = std::fmod(stroke.dash_offset, sum);
      if (offset < 0) offset += sum;
      std::vector<double> lengths = stroke.dashes;
      if (stroke.cap != LineCap::Butt) lengthen_empty_dashes(&lengths, stroke.width);
      VekVpathDash dash = {offset, static_cast<int>(lengths.size()), lengths.data()};
      dashed.reset(vek_vpath_dash(line, &dash));
      line = dashed.get();
      dots.clear(); // a zero-length subpath falls in a gap or a dash alike: SVG leaves it out when dashed
    }
  }

  static constexpr VekStrokeJoin kJoins[] = {VEK_JOIN_MITER, VEK_JOIN_ROUND, VEK_JOIN_BEVEL};
  static constexpr VekStrokeCap kCaps[] = {VEK_CAP_BUTT, VEK_CAP_ROUND, VEK_CAP_SQUARE};
  Polyline out;
  if (line->code != VEK_END) {
    VpathPtr outline(vek_svp_vpath_stroke_raw(line, kJoins[static_cast<int>(stroke.join)],
                                              kCaps[static_cast<int>(stroke.cap)], stroke.width, stroke.miter_limit,
                                              flatness));
    out = from_vpath(outline.get(), m);
    for (const VekVpath &e : out)
      if (!std::isfinite(e.x) || !std::isfinite(e.y)) return empty;
  } else {
    out = empty;
  }
  if (stroke.cap != LineCap::Butt)
    for (Point p : dots) append_dot(&out, p, stroke, m, flatness);
  return out;
}

void limit_coordinates(Polyline *path, int width, int height) {
  double extreme = 0, left = 0;
  for (const VekVpath &e : *path)
    if (e.code != VEK_END) {
      extreme = std::max({extreme, std::fabs(e.x), std::fabs(e.y)});
      left = std::min(left, e.x);
    }
  if (extreme <= kCoordLimit && left >= 0) return;
  // The canvas's left edge, and two pixels beyond its other edges: the
  // edges the clip adds never touch a pixel that is drawn.
  const double margin = 2;
  Polyline out;
  std::vector<Point> ring;
  auto flush = [&]() {
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
    ring = clip_half(ring, 0, 0, 1);
    ring = clip_half(ring, 0, width + margin, -1);
    ring = clip_half(ring, 1, -margin, 1);
    ring = clip_half(ring, 1, height + margin, -1);
    if (ring.size() >= 3) append_polygon(&out, ring, kIdentity);
    ring.clear();
  };
  for (const VekVpath &e : *path) {
    if (e.code == VEK_END) break;
    if (e.code == VEK_MOVETO || e.code == VEK_MOVETO_OPEN) flush();
    ring.push_back({e.x, e.y});
  }
  flush();
  if (out.empty()) out.push_back({VEK_END, 0, 0});
  *path = std::move(out);
}

} // namespace vekdraw
