#include "path_data.h"

#include <cmath>

#include "units.h"

namespace vekdraw {

void PathBuilder::ensure_subpath() {
  if (closed_ || !has_current_) {
    out_->verbs.push_back(Verb::Move);
    out_->points.push_back(start_);
    current_ = start_;
    has_current_ = true;
    closed_ = false;
  }
}

void PathBuilder::move_to(Point p) {
  // Consecutive moves: only the last one opens a subpath.
  if (has_current_ && !closed_ && !out_->verbs.empty() && out_->verbs.back() == Verb::Move) {
    out_->points.back() = p;
  } else {
    out_->verbs.push_back(Verb::Move);
    out_->points.push_back(p);
  }
  current_ = start_ = p;
  has_current_ = true;
  closed_ = false;
}

void PathBuilder::line_to(Point p) {
  ensure_subpath();
  out_->verbs.push_back(Verb::Line);
  out_->points.push_back(p);
  current_ = p;
}

void PathBuilder::cubic_to(Point c1, Point c2, Point p) {
  ensure_subpath();
  out_->verbs.push_back(Verb::Cubic);
  out_->points.insert(out_->points.end(), {c1, c2, p});
  current_ = p;
}

void PathBuilder::quad_to(Point c, Point p) {
  ensure_subpath();
  Point p0 = current_;
  cubic_to({p0.x + 2.0 / 3 * (c.x - p0.x), p0.y + 2.0 / 3 * (c.y - p0.y)},
           {p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y)}, p);
}

void PathBuilder::close() {
  if (!has_current_ || closed_) return;
  out_->verbs.push_back(Verb::Close);
  current_ = start_;
  closed_ = true;
}

// Endpoint-to-centre conversion after SVG 1.1 appendix F.6.5, with the radii scaled up by
// sqrt(lambda) when they cannot reach (F.6.6). The arc is then cut into pieces of at most 90 degrees,
// each approximated by the cubic whose control arms have length k = 4/3 tan(dtheta / 4) (relative to
// the unit circle), which is exact at both ends and at the middle.
void PathBuilder::arc_to(double rx, double ry, double rotation_deg, bool large_arc, bool sweep, Point p) {
  ensure_subpath();
  Point p0 = current_;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if ((p0.x == p.x && p0.y == p.y)) return; // an arc to its own start draws nothing
  if (rx == 0 || ry == 0) {
    line_to(p);
    return;
  }
  double phi = rotation_deg * M_PI / 180, cs = std::cos(phi), sn = std::sin(phi);
  double dx = (p0.x - p.x) / 2, dy = (p0.y - p.y) / 2;
  double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    double f = std::sqrt(lambda);
    rx *= f;
    ry *= f;
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double coef = den > 0 && num > 0 ? std::sqrt(num / den) : 0;
  if (large_arc == sweep) coef = -coef;
  double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  double cx = cs * cx1 - sn * cy1 + (p0.x + p.x) / 2, cy = sn * cx1 + cs * cy1 + (p0.y + p.y) / 2;
  double theta1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
  double theta2 = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
  double dtheta = theta2 - theta1;
  if (sweep && dtheta < 0) dtheta += 2 * M_PI;
  if (!sweep && dtheta > 0) dtheta -= 2 * M_PI;
  if (!std::isfinite(dtheta) || !std::isfinite(cx) || !std::isfinite(cy)) {
    line_to(p);
    return;
  }
  int pieces = int(std::ceil(std::fabs(dtheta) / (M_PI / 2) - 1e-9));
  if (pieces < 1) pieces = 1;
  double step = dtheta / pieces, k = 4.0 / 3 * std::tan(step / 4);
  // Point and derivative direction of the ellipse at angle t, in user space.
  auto at = [&](double t, double *ex, double *ey, double *tx, double *ty) {
    double c = std::cos(t), s = std::sin(t);
    *ex = cx + rx * c * cs - ry * s * sn;
    *ey = cy + rx * c * sn + ry * s * cs;
    *tx = -rx * s * cs - ry * c * sn;
    *ty = -rx * s * sn + ry * c * cs;
  };
  double t = theta1, ax, ay, atx, aty;
  at(t, &ax, &ay, &atx, &aty);
  for (int i = 0; i < pieces; ++i) {
    double bx, by, btx, bty;
    at(t + step, &bx, &by, &btx, &bty);
    // The last piece ends exactly on the given end point.
    Point end = i + 1 == pieces ? p : Point{bx, by};
    cubic_to({ax + k * atx, ay + k * aty}, {bx - k * btx, by - k * bty}, end);
    t += step;
    ax = bx, ay = by, atx = btx, aty = bty;
  }
}

namespace {

// An arc flag is a single '0' or '1', which may be followed directly by the next number.
bool parse_flag(Cursor &c, bool *out) {
  skip_space(c);
  char ch = c.peek();
  if (ch != '0' && ch != '1') return false;
  *out = ch == '1';
  ++c.p;
  skip_comma_space(c);
  return true;
}

bool read_numbers(Cursor &c, double *v, int n) {
  for (int i = 0; i < n; ++i) {
    skip_space(c);
    if (!parse_number(c, &v[i]) || !std::isfinite(v[i])) return false;
    skip_comma_space(c);
  }
  return true;
}

int argument_count(char cmd) {
  switch (cmd | 0x20) {
  case 'm':
  case 'l':
  case 't':
    return 2;
  case 'h':
  case 'v':
    return 1;
  case 'c':
    return 6;
  case 's':
  case 'q':
    return 4;
  case 'a':
    return 7;
  case 'z':
    return 0;
  default:
    return -1;
  }
}

} // namespace

bool parse_path_data(std::string_view s, PathData *out) {
  Cursor c(s);
  PathBuilder b(out);
  Point cur{0, 0};
  Point last_control{0, 0}; // reflected by S and T
  char prev = 0;            // the previous command, upper-case for absolute
  char cmd = 0;
  skip_space(c);
  while (true) {
    skip_space(c);
    if (c.done()) return true;
    char ch = c.peek();
    if (argument_count(ch) >= 0) {
      cmd = ch;
      ++c.p;
    } else if (cmd == 0 || argument_count(cmd) == 0) {
      return false; // numbers with no command to repeat, or after Z
    }
    // else: an implicit repetition of cmd
    if (prev == 0 && (cmd | 0x20) != 'm') return false;
    bool rel = cmd >= 'a';
    char up = char(cmd & ~0x20);
    double v[7];
    bool flags[2] = {false, false};
    if (up == 'A') {
      if (!read_numbers(c, v, 3) || !parse_flag(c, &flags[0]) || !parse_flag(c, &flags[1]) ||
          !read_numbers(c, v + 5, 2))
        return false;
    } else if (!read_numbers(c, v, argument_count(cmd))) {
      return false;
    }
    Point base = rel ? cur : Point{0, 0};
    auto pt = [&](int i) { return Point{base.x + v[i], base.y + v[i + 1]}; };
    switch (up) {
    case 'M':
      cur = pt(0);
      b.move_to(cur);
      // Pairs after a moveto are implicit linetos of the same relativity.
      cmd = rel ? 'l' : 'L';
      up = 'M';
      break;
    case 'L':
      b.line_to(cur = pt(0));
      break;
    case 'H':
      b.line_to(cur = {base.x + v[0], cur.y});
      break;
    case 'V':
      b.line_to(cur = {cur.x, base.y + v[0]});
      break;
    case 'C':
      last_control = pt(2);
      b.cubic_to(pt(0), last_control, cur = pt(4));
      break;
    case 'S': {
      Point c1 = (prev == 'C' || prev == 'S') ? Point{2 * cur.x - last_control.x, 2 * cur.y - last_control.y} : cur;
      last_control = pt(0);
      b.cubic_to(c1, last_control, cur = pt(2));
      break;
    }
    case 'Q':
      last_control = pt(0);
      b.quad_to(last_control, cur = pt(2));
      break;
    case 'T': {
      Point c1 = (prev == 'Q' || prev == 'T') ? Point{2 * cur.x - last_control.x, 2 * cur.y - last_control.y} : cur;
      last_control = c1;
      b.quad_to(c1, cur = pt(0));
      break;
    }
    case 'A':
      b.arc_to(v[0], v[1], v[2], flags[0], flags[1], cur = pt(5));
      break;
    case 'Z':
      b.close();
      cur = b.current();
      break;
    }
    prev = up;
  }
}

} // namespace vekdraw
