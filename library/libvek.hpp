// libvek for C++20: owners, value types, builders and views over the C
// interface of libvek.h, header-only.
//
//   const VekPoint tri[] = {{10, 10}, {40, 90}, {90, 30}};
//   vek::Svp svp = vek::fill(vek::polygon(tri));   // non-zero rule, closed
//   vek::draw_aa({buf, 100, 100, 300, vek::Format::rgb8}, svp, 0x000000, 0xffffff);
//
// What the layer guarantees:
//  - every record the library allocates comes back in a move-only owner that
//    releases it with the family's free function exactly once; a moved-from
//    owner is empty and releases nothing; get() lends the record to the C
//    interface, release() hands it over;
//  - where the library returns null (after its message on the standard error
//    stream) the owner is empty: explicit operator bool and empty() show it.
//    Seen through a view, an empty path or SVP owner is the empty shape, so
//    operations on it give empty results instead of reaching C with null;
//  - nothing throws: every function is noexcept, heap exhaustion in the
//    builders is reported through vek_die as in the library itself, and an
//    exception leaving a callback given to a C function ends the process at
//    the boundary instead of unwinding through C frames;
//  - the value types (Point, DRect, IRect, Affine) are layout-compatible
//    with their C records.  Affine products, inverses and mapped points and
//    rectangles call the C functions at run time, so results carry the same
//    bits; at compile time the same arithmetic is spelled out operation by
//    operation.  The rectangle algebra makes the C comparisons in the same
//    order;
//  - only the builders (PathBuilder, the gradients) allocate memory of their
//    own; everything else allocates only what the C call does.
//
// Views (SvpView, VpathView, BpathView, ImageView) borrow: they never own
// and must not outlive what they look at.
#ifndef LIBVEK_HPP
#define LIBVEK_HPP

#if __cplusplus < 202002L
#error "libvek.hpp needs C++20 (-std=c++20); older C++ uses the C interface, libvek.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "libvek.h"

namespace vek {

// ---- Points, rectangles, affine matrices -----------------------------------

// A point; a VekPoint with operators.  Being derived from the C record
// without adding members, a Point is a VekPoint wherever one is expected.
struct Point : VekPoint {
  constexpr Point() noexcept : VekPoint{0, 0} {}
  constexpr Point(double px, double py) noexcept : VekPoint{px, py} {}
  constexpr Point(const VekPoint &p) noexcept : VekPoint(p) {}

  constexpr Point &operator+=(Point o) noexcept { return x += o.x, y += o.y, *this; }
  constexpr Point &operator-=(Point o) noexcept { return x -= o.x, y -= o.y, *this; }
  constexpr Point &operator*=(double s) noexcept { return x *= s, y *= s, *this; }
  friend constexpr Point operator+(Point a, Point b) noexcept { return a += b; }
  friend constexpr Point operator-(Point a, Point b) noexcept { return a -= b; }
  friend constexpr Point operator-(Point a) noexcept { return {-a.x, -a.y}; }
  friend constexpr Point operator*(Point a, double s) noexcept { return a *= s; }
  friend constexpr Point operator*(double s, Point a) noexcept { return a *= s; }
  friend constexpr bool operator==(Point a, Point b) noexcept { return a.x == b.x && a.y == b.y; }
};

namespace detail {

// The rectangle algebra of vek_rect.h, the same comparisons in the same
// order (std::min and std::max spelled out, so NaN coordinates fall alike).
template <class R> constexpr R rect_union(const R &a, const R &b) noexcept {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {b.x0 < a.x0 ? b.x0 : a.x0, b.y0 < a.y0 ? b.y0 : a.y0, a.x1 < b.x1 ? b.x1 : a.x1, a.y1 < b.y1 ? b.y1 : a.y1};
}
template <class R> constexpr R rect_intersect(const R &a, const R &b) noexcept {
  return {a.x0 < b.x0 ? b.x0 : a.x0, a.y0 < b.y0 ? b.y0 : a.y0, b.x1 < a.x1 ? b.x1 : a.x1, b.y1 < a.y1 ? b.y1 : a.y1};
}
template <class R> constexpr bool rect_equal(const R &a, const R &b) noexcept {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

} // namespace detail

// A half-open pixel rectangle; empty when x1 <= x0 or y1 <= y0, never
// normalised.  | is the union (an empty side leaves the other), & the
// intersection, as vek_irect_union / vek_irect_intersect.
struct IRect : VekIRect {
  constexpr IRect() noexcept : VekIRect{0, 0, 0, 0} {}
  constexpr IRect(int rx0, int ry0, int rx1, int ry1) noexcept : VekIRect{rx0, ry0, rx1, ry1} {}
  constexpr IRect(const VekIRect &r) noexcept : VekIRect(r) {}

  constexpr bool empty() const noexcept { return x1 <= x0 || y1 <= y0; }
  constexpr int width() const noexcept { return x1 - x0; }
  constexpr int height() const noexcept { return y1 - y0; }
  constexpr bool contains(int x, int y) const noexcept { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  friend constexpr IRect operator|(const IRect &a, const IRect &b) noexcept { return detail::rect_union(a, b); }
  friend constexpr IRect operator&(const IRect &a, const IRect &b) noexcept { return detail::rect_intersect(a, b); }
  friend constexpr bool operator==(const IRect &a, const IRect &b) noexcept { return detail::rect_equal(a, b); }
};

// A half-open rectangle of doubles (user space), with the operators of
// IRect (vek_drect_union / vek_drect_intersect).
struct DRect : VekDRect {
  constexpr DRect() noexcept : VekDRect{0, 0, 0, 0} {}
  constexpr DRect(double rx0, double ry0, double rx1, double ry1) noexcept : VekDRect{rx0, ry0, rx1, ry1} {}
  constexpr DRect(const VekDRect &r) noexcept : VekDRect(r) {}

  // Ordered comparisons, so a NaN coordinate does not make it empty.
  constexpr bool empty() const noexcept { return x0 >= x1 || y0 >= y1; }
  constexpr double width() const noexcept { return x1 - x0; }
  constexpr double height() const noexcept { return y1 - y0; }
  // The smallest pixel rectangle holding it (vek_drect_to_irect).
  IRect to_irect() const noexcept {
    IRect r;
    vek_drect_to_irect(&r, this);
    return r;
  }
  friend constexpr DRect operator|(const DRect &a, const DRect &b) noexcept { return detail::rect_union(a, b); }
  friend constexpr DRect operator&(const DRect &a, const DRect &b) noexcept { return detail::rect_intersect(a, b); }
  friend constexpr bool operator==(const DRect &a, const DRect &b) noexcept { return detail::rect_equal(a, b); }
};

namespace detail {

// x, read into a register of its own.  The library stores a point's x and y
// one by one; copied back as a pair, the point is read with one 16-byte load,
// which the processor cannot forward from the two 8-byte stores and stalls
// on (in a loop of mapped points that costs more than the call itself).
// Taking x first keeps the two reads apart; the empty statement emits
// nothing.
inline double own_register(double x) noexcept {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
  __asm__("" : "+x"(x));
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
  __asm__("" : "+w"(x));
#endif
  return x;
}

} // namespace detail

// An affine matrix m0..m5: (x, y) maps to (m0 x + m2 y + m4, m1 x + m3 y + m5);
// angles in degrees.  Products read left to right in the order the maps
// apply: p * (a * b) == (p * a) * b, and a * b is vek_affine_multiply(a, b),
// "a followed by b".
struct Affine {
  double m[6] = {1, 0, 0, 1, 0, 0};

  static constexpr Affine identity() noexcept { return {}; }
  static constexpr Affine scale(double sx, double sy) noexcept { return {{sx, 0, 0, sy, 0, 0}}; }
  static constexpr Affine scale(double s) noexcept { return scale(s, s); }
  static constexpr Affine translate(double tx, double ty) noexcept { return {{1, 0, 0, 1, tx, ty}}; }
  static constexpr Affine translate(Point t) noexcept { return translate(t.x, t.y); }
  static Affine rotate(double degrees) noexcept {
    Affine a;
    vek_affine_rotate(a.m, degrees);
    return a;
  }
  static Affine shear(double degrees) noexcept {
    Affine a;
    vek_affine_shear(a.m, degrees);
    return a;
  }
  static constexpr Affine from(const double src[6]) noexcept {
    return {{src[0], src[1], src[2], src[3], src[4], src[5]}};
  }

  constexpr const double *data() const noexcept { return m; }
  constexpr double *data() noexcept { return m; }
  constexpr double operator[](int i) const noexcept { return m[i]; }
  constexpr double &operator[](int i) noexcept { return m[i]; }

  // The inverse (vek_affine_invert); a singular matrix gives infinite or
  // NaN elements.
  constexpr Affine inverse() const noexcept {
    Affine d;
    if (std::is_constant_evaluated()) {
      double r = 1 / (m[0] * m[3] - m[1] * m[2]);
      d.m[0] = m[3] * r;
      d.m[1] = -m[1] * r;
      d.m[2] = -m[2] * r;
      d.m[3] = m[0] * r;
      d.m[4] = -m[4] * d.m[0] - m[5] * d.m[2];
      d.m[5] = -m[4] * d.m[1] - m[5] * d.m[3];
    } else {
      vek_affine_invert(d.m, m);
    }
    return d;
  }
  // vek_affine_flip: mirrored horizontally and / or vertically.
  constexpr Affine flipped(bool horizontal, bool vertical) const noexcept {
    Affine d = *this;
    if (horizontal) d.m[0] = -d.m[0], d.m[1] = -d.m[1], d.m[4] = -d.m[4];
    if (vertical) d.m[2] = -d.m[2], d.m[3] = -d.m[3], d.m[5] = -d.m[5];
    return d;
  }
  // Square root of the absolute determinant.
  double expansion() const noexcept { return vek_affine_expansion(m); }
  bool rectilinear() const noexcept { return vek_affine_rectilinear(m) != 0; }
  // All six elements within 1e-6 (vek_affine_equal); == compares exactly.
  bool near(const Affine &o) const noexcept { return vek_affine_equal(m, o.m) != 0; }
  // PostScript-style text of vek_affine_to_string, NUL-terminated.
  std::array<char, 95> to_string() const noexcept {
    std::array<char, 95> text{};
    vek_affine_to_string(text.data(), m);
    return text;
  }

  friend constexpr Affine operator*(const Affine &a, const Affine &b) noexcept {
    Affine d;
    if (std::is_constant_evaluated()) {
      d.m[0] = a.m[0] * b.m[0] + a.m[1] * b.m[2];
      d.m[1] = a.m[0] * b.m[1] + a.m[1] * b.m[3];
      d.m[2] = a.m[2] * b.m[0] + a.m[3] * b.m[2];
      d.m[3] = a.m[2] * b.m[1] + a.m[3] * b.m[3];
      d.m[4] = a.m[4] * b.m[0] + a.m[5] * b.m[2] + b.m[4];
      d.m[5] = a.m[4] * b.m[1] + a.m[5] * b.m[3] + b.m[5];
    } else {
      vek_affine_multiply(d.m, a.m, b.m);
    }
    return d;
  }
  constexpr Affine &operator*=(const Affine &b) noexcept { return *this = *this * b; }
  // The point (a Point or a VekPoint) mapped (vek_affine_point); *= maps it
  // in place, which in a loop over stored points saves the copy of the
  // result.
  friend constexpr Point operator*(const VekPoint &p, const Affine &a) noexcept {
    if (std::is_constant_evaluated())
      return {p.x * a.m[0] + p.y * a.m[2] + a.m[4], p.x * a.m[1] + p.y * a.m[3] + a.m[5]};
    VekPoint d;
    vek_affine_point(&d, &p, a.m);
    return {detail::own_register(d.x), d.y};
  }
  friend constexpr VekPoint &operator*=(VekPoint &p, const Affine &a) noexcept {
    if (std::is_constant_evaluated()) return p = p * a;
    vek_affine_point(&p, &p, a.m);
    return p;
  }
  // The bounding box of the rectangle's four corners mapped
  // (vek_drect_affine_transform).
  friend constexpr DRect operator*(const DRect &r, const Affine &a) noexcept {
    DRect d;
    if (std::is_constant_evaluated()) {
      const double xs[4] = {r.x0, r.x1, r.x0, r.x1}, ys[4] = {r.y0, r.y0, r.y1, r.y1};
      for (int i = 0; i < 4; i++) {
        double x = a.m[0] * xs[i] + a.m[2] * ys[i] + a.m[4];
        double y = a.m[1] * xs[i] + a.m[3] * ys[i] + a.m[5];
        if (i == 0 || x < d.x0) d.x0 = x;
        if (i == 0 || x > d.x1) d.x1 = x;
        if (i == 0 || y < d.y0) d.y0 = y;
        if (i == 0 || y > d.y1) d.y1 = y;
      }
    } else {
      vek_drect_affine_transform(&d, &r, a.m);
    }
    return d;
  }
  friend constexpr bool operator==(const Affine &a, const Affine &b) noexcept {
    for (int i = 0; i < 6; i++)
      if (!(a.m[i] == b.m[i])) return false;
    return true;
  }
};

static_assert(sizeof(Point) == sizeof(VekPoint) && std::is_standard_layout_v<Point>);
static_assert(sizeof(DRect) == sizeof(VekDRect) && std::is_standard_layout_v<DRect>);
static_assert(sizeof(IRect) == sizeof(VekIRect) && std::is_standard_layout_v<IRect>);
static_assert(sizeof(Affine) == 6 * sizeof(double) && std::is_standard_layout_v<Affine>);
static_assert(std::is_trivially_copyable_v<Point> && std::is_trivially_copyable_v<Affine>);

// ---- Ownership --------------------------------------------------------------

namespace detail {

inline void free_block(void *p) noexcept { std::free(p); }
// A rewinding writer that is dropped releases its collected SVP too.
inline void free_writer(VekSvpWriter *w) noexcept { vek_svp_free(vek_svp_writer_rewind_reap(w)); }

// Holds one record of type T and releases it with Free, once.
template <class T, auto Free> class Owner {
public:
  constexpr Owner() noexcept = default;
  constexpr explicit Owner(T *p) noexcept : p_(p) {}
  Owner(const Owner &) = delete;
  Owner &operator=(const Owner &) = delete;
  constexpr Owner(Owner &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  constexpr Owner &operator=(Owner &&o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ~Owner() {
    if (p_) Free(p_);
  }

  constexpr T *get() const noexcept { return p_; }
  constexpr T *operator->() const noexcept { return p_; }
  // Hands the record over; the owner is empty afterwards.
  [[nodiscard]] constexpr T *release() noexcept { return std::exchange(p_, nullptr); }
  // Releases the record held (if any) and takes p.
  void reset(T *p = nullptr) noexcept {
    T *old = std::exchange(p_, p);
    if (old) Free(old);
  }
  constexpr explicit operator bool() const noexcept { return p_ != nullptr; }
  constexpr bool empty() const noexcept { return p_ == nullptr; }

private:
  T *p_ = nullptr;
};

// A malloc'd array that grows by doubling, for the builders; out of memory
// is reported and ends the process, as everywhere in the library.
template <class T> class Buffer {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  Buffer() noexcept = default;
  Buffer(const Buffer &o) noexcept { append(o.data_, o.size_); }
  Buffer &operator=(const Buffer &o) noexcept {
    if (this != &o) size_ = 0, append(o.data_, o.size_);
    return *this;
  }
  Buffer(Buffer &&o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {}
  Buffer &operator=(Buffer &&o) noexcept {
    std::swap(data_, o.data_), std::swap(size_, o.size_), std::swap(capacity_, o.capacity_);
    return *this;
  }
  ~Buffer() { std::free(data_); }

  void push_back(const T &v) noexcept {
    reserve(size_ + 1);
    data_[size_++] = v;
  }
  void append(const T *v, std::size_t n) noexcept {
    if (n == 0) return;
    reserve(size_ + n);
    std::memcpy(static_cast<void *>(data_ + size_), v, n * sizeof(T));
    size_ += n;
  }
  void reserve(std::size_t n) noexcept {
    if (n <= capacity_) return;
    if (n > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T) / 2)
      vek_die("libvek.hpp: %zu elements exceed the address space\n", n);
    // Doubling from 16; a first request of more takes exactly that.
    std::size_t cap = capacity_ ? capacity_ : (n > 16 ? n : 16);
    while (cap < n) cap *= 2;
    void *p = std::realloc(data_, cap * sizeof(T));
    if (!p) vek_die("libvek.hpp: out of memory (%zu bytes)\n", cap * sizeof(T));
    data_ = static_cast<T *>(p), capacity_ = cap;
  }
  // Hands the array over (a malloc block, released with free()).
  [[nodiscard]] T *release() noexcept {
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
  }
  T *data() noexcept { return data_; }
  const T *data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  void pop_back() noexcept { size_--; }
  T &operator[](std::size_t i) noexcept { return data_[i]; }
  const T &operator[](std::size_t i) const noexcept { return data_[i]; }

private:
  T *data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

// Elements of a path array before its VEK_END terminator.
template <class E> constexpr std::size_t path_length(const E *p) noexcept {
  std::size_t n = 0;
  if (p)
    while (p[n].code != VEK_END) n++;
  return n;
}

} // namespace detail

// ---- Paths ------------------------------------------------------------------

// A path array released with free(): a polyline (Vpath, VekVpath elements)
// or a cubic Bezier path (Bpath, VekBpath elements), ending with VEK_END.
template <class E> class Path : public detail::Owner<E, &detail::free_block> {
public:
  using detail::Owner<E, &detail::free_block>::Owner;
  // The elements before the terminator (counted on each call).
  std::span<const E> elements() const noexcept { return {this->get(), detail::path_length(this->get())}; }
};
using Vpath = Path<VekVpath>;
using Bpath = Path<VekBpath>;

namespace detail {
// What a view of nothing (a null pointer, an empty owner) looks at: the
// empty path and the SVP without segments, so every operation on a view
// has a valid record and an empty input gives an empty result.
template <class E> inline constexpr E empty_path[1] = {{VEK_END, 0, 0}};
template <> inline constexpr VekBpath empty_path<VekBpath>[1] = {{VEK_END, 0, 0, 0, 0, 0, 0}};
inline constexpr VekSvp empty_svp = {0, {}};
} // namespace detail

// A borrowed path array ending with VEK_END; null stands for the empty path.
template <class E> class PathView {
public:
  constexpr PathView() noexcept = default;
  constexpr PathView(const E *p) noexcept : p_(p ? p : detail::empty_path<E>) {}
  constexpr PathView(const Path<E> &v) noexcept : PathView(v.get()) {}
  constexpr const E *get() const noexcept { return p_; }
  constexpr bool empty() const noexcept { return p_[0].code == VEK_END; }
  constexpr std::span<const E> elements() const noexcept { return {p_, detail::path_length(p_)}; }

private:
  const E *p_ = detail::empty_path<E>;
};
using VpathView = PathView<VekVpath>;
using BpathView = PathView<VekBpath>;

// A closed polygon through the points (a VEK_MOVETO subpath ending on its
// first point, the closing edge added when the last point differs); fewer
// than two points give an empty path (just the terminator).
inline Vpath polygon(std::span<const VekPoint> points) noexcept {
  VekVpath *v = nullptr;
  int n = 0, cap = 0;
  if (points.size() >= 2) {
    for (std::size_t i = 0; i < points.size(); i++)
      vek_vpath_add_point(&v, &n, &cap, i == 0 ? VEK_MOVETO : VEK_LINETO, points[i].x, points[i].y);
    const VekPoint &first = points.front(), &last = points.back();
    if (first.x != last.x || first.y != last.y) vek_vpath_add_point(&v, &n, &cap, VEK_LINETO, first.x, first.y);
  }
  vek_vpath_add_point(&v, &n, &cap, VEK_END, 0, 0);
  return Vpath(v);
}

// An open polyline (a VEK_MOVETO_OPEN subpath) through the points.
inline Vpath polyline(std::span<const VekPoint> points) noexcept {
  VekVpath *v = nullptr;
  int n = 0, cap = 0;
  for (std::size_t i = 0; i < points.size(); i++)
    vek_vpath_add_point(&v, &n, &cap, i == 0 ? VEK_MOVETO_OPEN : VEK_LINETO, points[i].x, points[i].y);
  vek_vpath_add_point(&v, &n, &cap, VEK_END, 0, 0);
  return Vpath(v);
}

// Builds paths element by element, in the manner of PostScript and cairo.
// move_to starts an open subpath; close() makes the current one closed (its
// first element becomes VEK_MOVETO) and adds the closing edge when the pen
// is not back on the start, so a closed subpath always ends on its first
// point.  Drawing without a current point starts a subpath there; drawing
// after close() starts a new open subpath at the closed one's start.
class PathBuilder {
public:
  PathBuilder &move_to(double x, double y) noexcept {
    if (open_ && start_ + 1 == elements_.size()) elements_.pop_back(); // a bare move_to only moves the pen
    start_ = elements_.size();
    push(VEK_MOVETO_OPEN, 0, 0, 0, 0, x, y);
    start_point_ = {x, y};
    open_ = true;
    return *this;
  }
  PathBuilder &move_to(Point p) noexcept { return move_to(p.x, p.y); }
  PathBuilder &line_to(double x, double y) noexcept {
    if (!open_) {
      Point s = elements_.size() ? start_point_ : Point{x, y};
      move_to(s.x, s.y);
    }
    push(VEK_LINETO, 0, 0, 0, 0, x, y);
    return *this;
  }
  PathBuilder &line_to(Point p) noexcept { return line_to(p.x, p.y); }
  // Lines through every point in turn.
  PathBuilder &line_to(std::span<const VekPoint> points) noexcept {
    for (const VekPoint &p : points) line_to(p.x, p.y);
    return *this;
  }
  PathBuilder &curve_to(double x1, double y1, double x2, double y2, double x3, double y3) noexcept {
    if (!open_) {
      Point s = elements_.size() ? start_point_ : Point{x1, y1};
      move_to(s.x, s.y);
    }
    push(VEK_CURVETO, x1, y1, x2, y2, x3, y3);
    curves_ = true;
    return *this;
  }
  PathBuilder &curve_to(Point c1, Point c2, Point p) noexcept { return curve_to(c1.x, c1.y, c2.x, c2.y, p.x, p.y); }
  PathBuilder &close() noexcept {
    if (!open_) return *this;
    elements_[start_].code = VEK_MOVETO;
    const VekBpath &last = elements_[elements_.size() - 1];
    if (last.x3 != start_point_.x || last.y3 != start_point_.y)
      push(VEK_LINETO, 0, 0, 0, 0, start_point_.x, start_point_.y);
    open_ = false;
    return *this;
  }
  // A closed polygon through the points, as a subpath of its own; fewer
  // than two points add nothing.
  PathBuilder &polygon(std::span<const VekPoint> points) noexcept {
    if (points.size() < 2) return *this;
    move_to(points[0].x, points[0].y);
    line_to(points.subspan(1));
    return close();
  }
  // An open polyline through the points, as a subpath of its own.
  PathBuilder &polyline(std::span<const VekPoint> points) noexcept {
    if (points.empty()) return *this;
    move_to(points[0].x, points[0].y);
    return line_to(points.subspan(1));
  }

  bool empty() const noexcept { return elements_.size() == 0; }
  bool has_curves() const noexcept { return curves_; }
  // The elements so far, without terminator.
  std::span<const VekBpath> elements() const noexcept { return {elements_.data(), elements_.size()}; }

  // The Bezier path with its terminator.
  Bpath bpath() const noexcept {
    detail::Buffer<VekBpath> out;
    out.reserve(elements_.size() + 1);
    out.append(elements_.data(), elements_.size());
    out.push_back({VEK_END, 0, 0, 0, 0, 0, 0});
    return Bpath(out.release());
  }
  // The polyline with its terminator; curves are flattened as
  // vek_bez_path_to_vec does at this flatness.
  Vpath vpath(double flatness = 0.25) const noexcept {
    if (curves_) return Vpath(vek_bez_path_to_vec(bpath().get(), flatness));
    detail::Buffer<VekVpath> out;
    out.reserve(elements_.size() + 1);
    for (std::size_t i = 0; i < elements_.size(); i++)
      out.push_back({elements_[i].code, elements_[i].x3, elements_[i].y3});
    out.push_back({VEK_END, 0, 0});
    return Vpath(out.release());
  }

private:
  void push(VekPathCode code, double x1, double y1, double x2, double y2, double x3, double y3) noexcept {
    elements_.push_back({code, x1, y1, x2, y2, x3, y3});
  }

  detail::Buffer<VekBpath> elements_;
  std::size_t start_ = 0; // index of the current subpath's first element
  Point start_point_;
  bool open_ = false; // a subpath is being drawn
  bool curves_ = false;
};

// A closed 128-edge polygon approximating the circle, counter-clockwise on
// screen (positive winding).
inline Vpath circle(double x, double y, double r) noexcept { return Vpath(vek_vpath_new_circle(x, y, r)); }
inline Vpath transform(VpathView v, const Affine &a) noexcept {
  return Vpath(vek_vpath_affine_transform(v.get(), a.m));
}
inline Bpath transform(BpathView b, const Affine &a) noexcept {
  return Bpath(vek_bpath_affine_transform(b.get(), a.m));
}
// Maps the points of from into to (as many as both hold), through
// vek_affine_point; from may be to.
inline void transform(std::span<const VekPoint> from, std::span<VekPoint> to, const Affine &a) noexcept {
  std::size_t n = from.size() < to.size() ? from.size() : to.size();
  for (std::size_t i = 0; i < n; i++) vek_affine_point(&to[i], &from[i], a.m);
}
// Bounding box of all points; (0, 0, 0, 0) for the empty path.
inline DRect bbox(VpathView v) noexcept {
  DRect r;
  vek_vpath_bbox_drect(v.get(), &r);
  return r;
}
inline IRect bbox_irect(VpathView v) noexcept {
  IRect r;
  vek_vpath_bbox_irect(v.get(), &r);
  return r;
}
inline Vpath perturb(VpathView v) noexcept { return Vpath(vek_vpath_perturb(v.get())); }
// Curves replaced by lines within flatness of each piece's chord.
inline Vpath flatten(BpathView b, double flatness = 0.25) noexcept {
  return Vpath(vek_bez_path_to_vec(b.get(), flatness));
}
// The dashed path: lengths alternate on and off, cyclically, every subpath
// starting offset units into the pattern.  A bad pattern is reported and
// gives the path undashed.
inline Vpath dash(VpathView v, std::span<const double> lengths, double offset = 0) noexcept {
  VekVpathDash d{offset, static_cast<int>(lengths.size()), const_cast<double *>(lengths.data())};
  return Vpath(vek_vpath_dash(v.get(), &d));
}
inline Vpath dash(VpathView v, const VekVpathDash &d) noexcept { return Vpath(vek_vpath_dash(v.get(), &d)); }

// ---- Sorted vector paths ----------------------------------------------------

// A borrowed SVP; null stands for the SVP without segments.
class SvpView {
public:
  constexpr SvpView() noexcept = default;
  constexpr SvpView(const VekSvp *p) noexcept : p_(p ? p : &detail::empty_svp) {}
  constexpr const VekSvp *get() const noexcept { return p_; }
  constexpr bool empty() const noexcept { return p_->n_segs == 0; }
  constexpr std::span<const VekSvpSeg> segments() const noexcept {
    return {p_->segs, static_cast<std::size_t>(p_->n_segs)};
  }

private:
  const VekSvp *p_ = &detail::empty_svp;
};

// A sorted vector path, released with vek_svp_free.
class Svp : public detail::Owner<VekSvp, &vek_svp_free> {
public:
  using Owner::Owner;
  constexpr operator SvpView() const noexcept { return get(); }
  std::span<const VekSvpSeg> segments() const noexcept { return SvpView(get()).segments(); }
};

// The points of one segment, top to bottom.
constexpr std::span<const VekPoint> points(const VekSvpSeg &seg) noexcept {
  return {seg.points, static_cast<std::size_t>(seg.n_points)};
}
// The union of the segments' bounding boxes; (0, 0, 0, 0) without segments.
inline DRect bbox(SvpView s) noexcept {
  DRect r;
  vek_drect_svp(&r, s.get());
  return r;
}

// The rewinding writer (vek_svp_writer_rewind_new only), for
// vek_svp_intersector; dropped unreaped, it releases what it collected.
class RewindWriter : public detail::Owner<VekSvpWriter, &detail::free_writer> {
public:
  using Owner::Owner;
  explicit RewindWriter(VekWindRule rule) noexcept : Owner(vek_svp_writer_rewind_new(rule)) {}
  // The SVP collected; the writer is gone afterwards.
  Svp reap() noexcept { return Svp(vek_svp_writer_rewind_reap(release())); }
};

// The SVP of a polyline under the plain signed sum of windings
// (vek_svp_from_vpath): no closing edge is added, and a region covered twice
// or clockwise is not what a winding rule would give.  Clean it with fill()
// or rewind(), or draw it under a rule (draw_aa(dst, svp, rule, ...) and the
// other rule renderers).
inline Svp to_svp(VpathView v) noexcept { return Svp(vek_svp_from_vpath(v.get())); }
// The clean SVP of s under rule, through the intersector.
inline Svp rewind(SvpView s, VekWindRule rule) noexcept {
  RewindWriter w(rule);
  vek_svp_intersector(s.get(), w.get());
  return w.reap();
}
// The area of a polyline's closed subpaths under a winding rule, whatever
// their orientation: the road to a fill.  A closed subpath must end on its
// first point (polygon() and PathBuilder::close() see to it); the library
// adds no closing edge.
inline Svp fill(VpathView v, VekWindRule rule = VEK_WIND_RULE_NONZERO) noexcept { return rewind(to_svp(v), rule); }
// The older two passes (vek_svp_uncross, vek_svp_rewind_uncrossed).
inline Svp uncross(SvpView s) noexcept { return Svp(vek_svp_uncross(s.get())); }
inline Svp rewind_uncrossed(SvpView s, VekWindRule rule) noexcept {
  return Svp(vek_svp_rewind_uncrossed(s.get(), rule));
}
// Closed contours chained from the segments (vek_vpath_from_svp).
inline Vpath outline(SvpView s) noexcept { return Vpath(vek_vpath_from_svp(s.get())); }

// Boolean operations on shapes of winding number 1 (what fill, rewind,
// stroke and these operations produce).
inline Svp unite(SvpView a, SvpView b) noexcept { return Svp(vek_svp_union(a.get(), b.get())); }
inline Svp intersect(SvpView a, SvpView b) noexcept { return Svp(vek_svp_intersect(a.get(), b.get())); }
inline Svp exclusive_or(SvpView a, SvpView b) noexcept { return Svp(vek_svp_diff(a.get(), b.get())); }
// The points of a outside b.  vek_svp_minus reverses b for the duration of
// the call, so b is taken as a record that may change (and is restored).
inline Svp minus(SvpView a, VekSvp *b) noexcept {
  return Svp(vek_svp_minus(a.get(), b ? b : const_cast<VekSvp *>(&detail::empty_svp)));
}
inline Svp minus(SvpView a, Svp &b) noexcept { return minus(a, b.get()); }
inline Svp minus(SvpView a, Svp &&b) noexcept { return minus(a, b.get()); }
inline Svp operator|(const Svp &a, const Svp &b) noexcept { return unite(a, b); }
inline Svp operator&(const Svp &a, const Svp &b) noexcept { return intersect(a, b); }
inline Svp operator^(const Svp &a, const Svp &b) noexcept { return exclusive_or(a, b); }
inline Svp operator-(const Svp &a, Svp &b) noexcept { return minus(a, b); }
inline Svp operator-(const Svp &a, Svp &&b) noexcept { return minus(a, b); }

// Point queries: the winding number at p, the distance from p to the
// nearest piece (1e12 without pieces), and whether p is inside under rule.
inline int wind(SvpView s, Point p) noexcept { return vek_svp_point_wind(s.get(), p.x, p.y); }
inline double distance(SvpView s, Point p) noexcept { return vek_svp_point_dist(s.get(), p.x, p.y); }
constexpr bool inside(int winding, VekWindRule rule) noexcept {
  switch (rule) {
  case VEK_WIND_RULE_NONZERO:
    return winding != 0;
  case VEK_WIND_RULE_INTERSECT:
    return winding > 1;
  case VEK_WIND_RULE_ODDEVEN:
    return winding % 2 != 0;
  case VEK_WIND_RULE_POSITIVE:
    return winding > 0;
  }
  return false;
}
inline bool contains(SvpView s, Point p, VekWindRule rule = VEK_WIND_RULE_NONZERO) noexcept {
  return inside(wind(s, p), rule);
}

// ---- Stroking -----------------------------------------------------------------

// How to stroke: the full pen width, joins, caps, the miter limit (as a
// multiple of the width) and the flatness of round joins and caps.
struct Stroke {
  double width = 1;
  VekStrokeJoin join = VEK_JOIN_MITER;
  VekStrokeCap cap = VEK_CAP_BUTT;
  double miter_limit = 4;
  double flatness = 0.25;
};
// The stroked area as a clean SVP (non-zero rule).
inline Svp stroke(VpathView v, const Stroke &s = {}) noexcept {
  return Svp(vek_svp_vpath_stroke(v.get(), s.join, s.cap, s.width, s.miter_limit, s.flatness));
}
// The raw outline, closed subpaths that may overlap: fill it non-zero.
inline Vpath stroke_raw(VpathView v, const Stroke &s = {}) noexcept {
  return Vpath(vek_svp_vpath_stroke_raw(v.get(), s.join, s.cap, s.width, s.miter_limit, s.flatness));
}

// ---- Images -------------------------------------------------------------------

// Pixel layouts of a caller's buffer: 8-bit samples, RGB, RGBA with
// straight alpha (alpha last), RGBA premultiplied, one gray byte.
enum class Format { rgb8, rgba8, rgba8_premultiplied, gray8 };

constexpr int bytes_per_pixel(Format f) noexcept {
  switch (f) {
  case Format::rgb8:
    return 3;
  case Format::rgba8:
  case Format::rgba8_premultiplied:
    return 4;
  case Format::gray8:
    return 1;
  }
  return 0;
}

// A caller's pixel buffer: pixels addresses pixel (x0, y0), the top-left of
// a width x height area in drawing coordinates; rows are stride bytes apart.
template <class Byte> struct BasicImageView {
  Byte *pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  Format format = Format::rgb8;
  int x0 = 0;
  int y0 = 0;

  constexpr IRect rect() const noexcept { return {x0, y0, x0 + width, y0 + height}; }
  constexpr bool empty() const noexcept { return pixels == nullptr || width <= 0 || height <= 0; }
  // The first byte of pixel (x, y), in drawing coordinates.
  constexpr Byte *at(int x, int y) const noexcept {
    return pixels + static_cast<std::ptrdiff_t>(y - y0) * stride +
           static_cast<std::ptrdiff_t>(x - x0) * bytes_per_pixel(format);
  }
  // The part of the view inside r (drawing coordinates).
  constexpr BasicImageView sub(const IRect &r) const noexcept {
    IRect c = r & rect();
    if (c.empty()) return {pixels, 0, 0, stride, format, x0, y0};
    return {at(c.x0, c.y0), c.width(), c.height(), stride, format, c.x0, c.y0};
  }
  constexpr operator BasicImageView<const Byte>() const noexcept requires(!std::is_const_v<Byte>) {
    return {pixels, width, height, stride, format, x0, y0};
  }
};
using ImageView = BasicImageView<std::uint8_t>;
using ConstImageView = BasicImageView<const std::uint8_t>;

namespace detail {
inline bool check_format(Format have, Format want, const char *who) noexcept {
  if (have == want) return true;
  vek_warn("%s: the image view has the wrong pixel format\n", who);
  return false;
}
} // namespace detail

// An alpha gamma table (vek_alphagamma_new), released with
// vek_alphagamma_free; empty when gamma lies outside (0, 3.75].
class AlphaGamma : public detail::Owner<VekAlphaGamma, &vek_alphagamma_free> {
public:
  using Owner::Owner;
  explicit AlphaGamma(double gamma) noexcept : Owner(vek_alphagamma_new(gamma)) {}
};

// Anti-aliased drawing of an SVP into a view; each returns false (with a
// message) when the view's format does not fit and draws nothing then.
//   draw_aa: every pixel between bg (no coverage) and fg (full), 0xRRGGBB,
//            into RGB; interpolated in the gamma table's linear scale
//            when one is given;
//   draw_alpha: 0xRRGGBBAA blended over RGB in proportion to coverage;
//   draw_gray: every pixel of a gray view set to its coverage.
inline bool draw_aa(const ImageView &dst, SvpView s, std::uint32_t fg, std::uint32_t bg,
                    const VekAlphaGamma *gamma = nullptr) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_aa")) return false;
  vek_rgb_svp_aa(s.get(), dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, fg, bg, dst.pixels, dst.stride,
                 gamma);
  return true;
}
inline bool draw_alpha(const ImageView &dst, SvpView s, std::uint32_t rgba) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_alpha")) return false;
  vek_rgb_svp_alpha(s.get(), dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, rgba, dst.pixels, dst.stride);
  return true;
}
inline bool draw_gray(const ImageView &dst, SvpView s) noexcept {
  if (!detail::check_format(dst.format, Format::gray8, "vek::draw_gray")) return false;
  vek_gray_svp_aa(s.get(), dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.pixels, dst.stride);
  return true;
}

// The same three with each pixel's coverage mapped through a winding rule
// (vek_rgb_svp_aa_rule, vek_rgb_svp_alpha_rule, vek_gray_svp_aa_rule), so a
// raw SVP (to_svp of a path, a stroke's raw outline) fills under that rule
// without the intersector.
inline bool draw_aa(const ImageView &dst, SvpView s, VekWindRule rule, std::uint32_t fg, std::uint32_t bg,
                    const VekAlphaGamma *gamma = nullptr) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_aa")) return false;
  vek_rgb_svp_aa_rule(s.get(), rule, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, fg, bg, dst.pixels,
                      dst.stride, gamma);
  return true;
}
inline bool draw_alpha(const ImageView &dst, SvpView s, VekWindRule rule, std::uint32_t rgba) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_alpha")) return false;
  vek_rgb_svp_alpha_rule(s.get(), rule, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, rgba, dst.pixels,
                         dst.stride);
  return true;
}
inline bool draw_gray(const ImageView &dst, SvpView s, VekWindRule rule) noexcept {
  if (!detail::check_format(dst.format, Format::gray8, "vek::draw_gray")) return false;
  vek_gray_svp_aa_rule(s.get(), rule, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.pixels, dst.stride);
  return true;
}

// One scan line of coverage: the coverage of column c is start plus the
// deltas of the steps with x <= c (one full pixel is 0xff0000, biased by
// 0x8000).  The steps belong to the library and last until the next step.
struct Scanline {
  int y;
  int start;
  std::span<const VekSvpRenderAAStep> steps;
};

namespace detail {
// Calls the function object behind data with the scan line.
template <class F> void scanline_trampoline(void *data, int y, int start, VekSvpRenderAAStep *steps, int n) noexcept {
  (*static_cast<std::remove_reference_t<F> *>(data))(Scanline{y, start, {steps, static_cast<std::size_t>(n)}});
}
} // namespace detail

// Calls f(const Scanline &) for every row of area, top to bottom
// (vek_svp_render_aa).
template <class F> void for_each_scanline(SvpView s, const IRect &area, F &&f) noexcept {
  vek_svp_render_aa(s.get(), area.x0, area.y0, area.x1, area.y1, detail::scanline_trampoline<F>,
                    const_cast<void *>(static_cast<const void *>(&f)));
}

// The same with each pixel's coverage mapped through a winding rule
// (vek_svp_render_aa_rule).
template <class F> void for_each_scanline(SvpView s, VekWindRule rule, const IRect &area, F &&f) noexcept {
  vek_svp_render_aa_rule(s.get(), rule, area.x0, area.y0, area.x1, area.y1, detail::scanline_trampoline<F>,
                         const_cast<void *>(static_cast<const void *>(&f)));
}

// The scan-line iterator (vek_svp_render_aa_iter), released with
// vek_svp_render_aa_iter_done; the SVP must outlive it.
class CoverageIter : public detail::Owner<VekSvpRenderAAIter, &vek_svp_render_aa_iter_done> {
public:
  using Owner::Owner;
  CoverageIter(SvpView s, const IRect &area) noexcept
      : Owner(vek_svp_render_aa_iter(s.get(), area.x0, area.y0, area.x1, area.y1)) {}
  // The iterator reads the SVP at every step: a temporary would be gone.
  CoverageIter(Svp &&, const IRect &) = delete;
  // The next scan line.
  Scanline step() noexcept {
    if (empty()) return {0, 0, {}};
    int y = get()->y, start = 0, n = 0;
    VekSvpRenderAAStep *steps = nullptr;
    vek_svp_render_aa_iter_step(get(), &start, &steps, &n);
    return {y, start, {steps, static_cast<std::size_t>(n)}};
  }
};

// A pixel buffer record (vek_pixbuf_*), released with vek_pixbuf_free.
class PixBuf : public detail::Owner<VekPixBuf, &vek_pixbuf_free> {
public:
  using Owner::Owner;
  // Buffers owning malloc'd pixels (released with free()).
  static PixBuf rgb(unsigned char *pixels, int width, int height, int stride) noexcept {
    return PixBuf(vek_pixbuf_new_rgb(pixels, width, height, stride));
  }
  static PixBuf rgba(unsigned char *pixels, int width, int height, int stride) noexcept {
    return PixBuf(vek_pixbuf_new_rgba(pixels, width, height, stride));
  }
  // Buffers over pixels that stay the caller's.
  static PixBuf borrow_rgb(const unsigned char *pixels, int width, int height, int stride) noexcept {
    return PixBuf(vek_pixbuf_new_const_rgb(pixels, width, height, stride));
  }
  static PixBuf borrow_rgba(const unsigned char *pixels, int width, int height, int stride) noexcept {
    return PixBuf(vek_pixbuf_new_const_rgba(pixels, width, height, stride));
  }
  // Buffers whose pixels are released by destroy(destroy_data, pixels).
  static PixBuf rgb(unsigned char *pixels, int width, int height, int stride, void *destroy_data,
                    VekDestroyNotify destroy) noexcept {
    return PixBuf(vek_pixbuf_new_rgb_dnotify(pixels, width, height, stride, destroy_data, destroy));
  }
  static PixBuf rgba(unsigned char *pixels, int width, int height, int stride, void *destroy_data,
                     VekDestroyNotify destroy) noexcept {
    return PixBuf(vek_pixbuf_new_rgba_dnotify(pixels, width, height, stride, destroy_data, destroy));
  }
  // A copy owning its own pixels.
  PixBuf duplicate() const noexcept { return PixBuf(vek_pixbuf_duplicate(get())); }
  // Releases the record but not the pixels (vek_pixbuf_free_shallow).
  void reset_shallow() noexcept { vek_pixbuf_free_shallow(release()); }
  ConstImageView view() const noexcept {
    if (empty()) return {};
    return {get()->pixels, get()->width, get()->height, get()->rowstride,
            get()->has_alpha ? Format::rgba8 : Format::rgb8};
  }
};

// Drawing images transformed by a matrix (source pixels to drawing
// coordinates) into an RGB view, nearest-neighbour:
//   draw_image: an RGB source copied, an RGBA one blended;
//   draw_mask_image: a gray source as the weights of one colour 0xRRGGBB;
//   draw_bitmap: a one-bit source (MSB leftmost) in 0xRRGGBBAA;
//   draw_pixbuf: a pixel buffer record.
// Each returns false (with a message) when a format does not fit.
inline bool draw_image(const ImageView &dst, const ConstImageView &src, const Affine &m) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_image")) return false;
  if (src.format == Format::rgb8) {
    vek_rgb_affine(dst.pixels, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.stride, src.pixels,
                   src.width, src.height, src.stride, m.m, VEK_FILTER_NEAREST, nullptr);
    return true;
  }
  if (!detail::check_format(src.format, Format::rgba8, "vek::draw_image")) return false;
  vek_rgb_rgba_affine(dst.pixels, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.stride, src.pixels,
                      src.width, src.height, src.stride, m.m, VEK_FILTER_NEAREST, nullptr);
  return true;
}
inline bool draw_mask_image(const ImageView &dst, const ConstImageView &src, std::uint32_t rgb,
                            const Affine &m) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_mask_image") ||
      !detail::check_format(src.format, Format::gray8, "vek::draw_mask_image"))
    return false;
  vek_rgb_a_affine(dst.pixels, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.stride, src.pixels,
                   src.width, src.height, src.stride, rgb, m.m, VEK_FILTER_NEAREST, nullptr);
  return true;
}
inline bool draw_bitmap(const ImageView &dst, const unsigned char *bits, int width, int height, int stride,
                        std::uint32_t rgba, const Affine &m) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_bitmap")) return false;
  vek_rgb_bitmap_affine(dst.pixels, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.stride, bits, width,
                        height, stride, rgba, m.m, VEK_FILTER_NEAREST, nullptr);
  return true;
}
inline bool draw_pixbuf(const ImageView &dst, const VekPixBuf *src, const Affine &m) noexcept {
  if (!detail::check_format(dst.format, Format::rgb8, "vek::draw_pixbuf")) return false;
  vek_rgb_pixbuf_affine(dst.pixels, dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.stride, src, m.m,
                        VEK_FILTER_NEAREST, nullptr);
  return true;
}

// ---- Microtile arrays ---------------------------------------------------------

// A rectangle list of vek_rect_list_from_uta, released with free().
class RectList {
public:
  RectList() noexcept = default;
  RectList(VekIRect *rects, int n) noexcept : rects_(rects), n_(rects && n > 0 ? n : 0) {}
  RectList(RectList &&o) noexcept : rects_(std::exchange(o.rects_, nullptr)), n_(std::exchange(o.n_, 0)) {}
  RectList &operator=(RectList &&o) noexcept {
    if (this != &o) {
      std::free(rects_);
      rects_ = std::exchange(o.rects_, nullptr), n_ = std::exchange(o.n_, 0);
    }
    return *this;
  }
  ~RectList() { std::free(rects_); }

  const VekIRect *begin() const noexcept { return rects_; }
  const VekIRect *end() const noexcept { return rects_ + n_; }
  std::span<const VekIRect> rects() const noexcept { return {rects_, static_cast<std::size_t>(n_)}; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(n_); }
  bool empty() const noexcept { return n_ == 0; }
  explicit operator bool() const noexcept { return n_ != 0; }
  const VekIRect *get() const noexcept { return rects_; }
  [[nodiscard]] VekIRect *release() noexcept { return n_ = 0, std::exchange(rects_, nullptr); }

private:
  VekIRect *rects_ = nullptr;
  int n_ = 0;
};

// A microtile array, released with vek_uta_free.
class Uta : public detail::Owner<VekUta, &vek_uta_free> {
public:
  using Owner::Owner;
  // The empty tiles x0 <= tx < x1, y0 <= ty < y1 (tile coordinates).
  static Uta tiles(int x0, int y0, int x1, int y1) noexcept { return Uta(vek_uta_new(x0, y0, x1, y1)); }
  // The empty tiles holding pixels x0 .. x1, y0 .. y1, ends included.
  static Uta coords(int x0, int y0, int x1, int y1) noexcept { return Uta(vek_uta_new_coords(x0, y0, x1, y1)); }
  // Exactly the pixels of r.
  static Uta from(const IRect &r) noexcept { return Uta(vek_uta_from_irect(&r)); }
  // The area of closed MOVETO / LINETO subpaths; empty for other elements.
  static Uta from(VpathView v) noexcept { return Uta(vek_uta_from_vpath(v.get())); }
  static Uta from(SvpView s) noexcept { return Uta(vek_uta_from_svp(s.get())); }

  // Widens the tiles the line crosses (vek_uta_add_line, no winding buffer).
  void add_line(double x0, double y0, double x1, double y1) noexcept {
    if (get()) vek_uta_add_line(get(), x0, y0, x1, y1, nullptr, 0);
  }
  // Rectangles covering every box, each within max_width x max_height
  // (single tiles whole).
  RectList rects(int max_width, int max_height) const noexcept {
    if (empty()) return {};
    int n = 0;
    VekIRect *r = vek_rect_list_from_uta(get(), max_width, max_height, &n);
    return RectList(r, n);
  }
  // The union; an empty side leaves (a copy of) the other.
  friend Uta operator|(const Uta &a, const Uta &b) noexcept {
    if (a.empty() && b.empty()) return {};
    return Uta(vek_uta_union(a ? a.get() : b.get(), b ? b.get() : a.get()));
  }
};

// ---- Render pipeline ----------------------------------------------------------

// A colour on the 16-bit scale, premultiplied: three samples and alpha from
// 0xRRGGBBAA.
constexpr std::array<std::uint16_t, 4> rgba16(std::uint32_t rgba) noexcept {
  std::uint32_t a = (rgba & 0xff) * 257;
  auto channel = [a](std::uint32_t c8) { return static_cast<std::uint16_t>((c8 * 257 * a + 32767) / 65535); };
  return {channel(rgba >> 24), channel((rgba >> 16) & 0xff), channel((rgba >> 8) & 0xff),
          static_cast<std::uint16_t>(a)};
}

// The stops of a gradient: offsets in 0 to 1, non-decreasing; each colour
// n_chan premultiplied samples then alpha, on the 16-bit scale.
class GradientStops {
public:
  // A stop of n samples (colour then alpha), at most VEK_RENDER_MAX_CHANNELS + 1.
  GradientStops &stop(double offset, std::span<const std::uint16_t> samples) noexcept {
    VekGradientStop s{};
    s.offset = offset;
    std::size_t n = samples.size() < VEK_RENDER_MAX_CHANNELS + 1 ? samples.size() : VEK_RENDER_MAX_CHANNELS + 1;
    for (std::size_t i = 0; i < n; i++) s.color[i] = samples[i];
    stops_.push_back(s);
    return *this;
  }
  GradientStops &stop(double offset, std::initializer_list<std::uint16_t> samples) noexcept {
    return stop(offset, std::span<const std::uint16_t>(samples.begin(), samples.size()));
  }
  // A stop of 0xRRGGBBAA, for three-channel renders.
  GradientStops &stop_rgba(double offset, std::uint32_t rgba) noexcept { return stop(offset, rgba16(rgba)); }
  int size() const noexcept { return static_cast<int>(stops_.size()); }
  VekGradientStop *data() const noexcept { return const_cast<VekGradientStop *>(stops_.data()); }

private:
  detail::Buffer<VekGradientStop> stops_;
};

// A linear gradient from position 0 at p0 to 1 at p1 (pixel coordinates).
class LinearGradient : public GradientStops {
public:
  LinearGradient(Point p0, Point p1, VekGradientSpread spread = VEK_GRADIENT_PAD) noexcept : spread_(spread) {
    double dx = p1.x - p0.x, dy = p1.y - p0.y, len2 = dx * dx + dy * dy;
    a_ = len2 > 0 ? dx / len2 : 0;
    b_ = len2 > 0 ? dy / len2 : 0;
    c_ = -(a_ * p0.x + b_ * p0.y);
  }
  LinearGradient &stop_rgba(double offset, std::uint32_t rgba) noexcept {
    GradientStops::stop_rgba(offset, rgba);
    return *this;
  }
  // The C record; it points at this object's stops.
  VekLinearGradient record() const noexcept { return {a_, b_, c_, spread_, size(), data()}; }

private:
  double a_, b_, c_;
  VekGradientSpread spread_;
};

// A radial gradient: 0 at the focus, 1 on the circle (pixel coordinates);
// the focus must lie strictly inside the circle.
class RadialGradient : public GradientStops {
public:
  RadialGradient(Point centre, double radius, Point focus) noexcept {
    double s = 1 / radius;
    record_ = {
        {s, 0, 0, s, -centre.x * s, -centre.y * s}, (focus.x - centre.x) * s, (focus.y - centre.y) * s, 0, nullptr};
  }
  RadialGradient(Point centre, double radius) noexcept : RadialGradient(centre, radius, centre) {}
  RadialGradient &stop_rgba(double offset, std::uint32_t rgba) noexcept {
    GradientStops::stop_rgba(offset, rgba);
    return *this;
  }
  VekRadialGradient record() const noexcept {
    VekRadialGradient r = record_;
    r.n_stops = size(), r.stops = data();
    return r;
  }

private:
  VekRadialGradient record_;
};

// A render object (vek_render_new) and the builder of its sources.  It is
// released with vek_render_free unless invoke() painted, which releases it
// in the library; after that the owner is empty.  Everything attached must
// stay valid until invoke() returns: SVP masks and mask buffers are not
// copied (gradients are).  Calls on an empty render do nothing.
class Render : public detail::Owner<VekRender, &vek_render_free> {
public:
  using Owner::Owner;
  // A render over the whole view; empty (with a message) for a format or
  // rectangle the pipeline cannot take.
  static Render into(const ImageView &dst, const VekAlphaGamma *gamma = nullptr) noexcept {
    int n_chan = dst.format == Format::gray8 ? 1 : 3;
    VekAlphaType alpha = dst.format == Format::rgba8                 ? VEK_ALPHA_STRAIGHT
                         : dst.format == Format::rgba8_premultiplied ? VEK_ALPHA_PREMULTIPLIED
                                                                     : VEK_ALPHA_NONE;
    return Render(vek_render_new(dst.x0, dst.y0, dst.x0 + dst.width, dst.y0 + dst.height, dst.pixels, dst.stride,
                                 n_chan, 8, alpha, const_cast<VekAlphaGamma *>(gamma)));
  }

  // A clear to samples on the 16-bit scale (n_chan, plus alpha when the
  // destination has it), or to 0xRRGGBB on three-channel renders.
  Render &clear(std::span<const std::uint16_t> samples) noexcept {
    if (get() && enough(samples, get()->dest_alpha != VEK_ALPHA_NONE, "vek::Render::clear"))
      vek_render_clear(get(), samples.data());
    return *this;
  }
  Render &clear_rgb(std::uint32_t rgb) noexcept {
    if (get()) vek_render_clear_rgb(get(), rgb);
    return *this;
  }
  // Multiplies the global opacity by a 16.16 fraction (0x10000 is 1).
  Render &opacity(std::uint32_t opacity) noexcept {
    if (get()) vek_render_mask_solid(get(), opacity);
    return *this;
  }
  // Image sources: an opaque colour (n_chan samples, 16-bit scale, or
  // 0xRRGGBB), a linear or a radial gradient.
  Render &solid(std::span<const std::uint16_t> samples) noexcept {
    if (get() && enough(samples, false, "vek::Render::solid")) vek_render_image_solid(get(), samples.data());
    return *this;
  }
  Render &solid_rgb(std::uint32_t rgb) noexcept {
    const std::uint16_t c[3] = {static_cast<std::uint16_t>(((rgb >> 16) & 0xff) * 257),
                                static_cast<std::uint16_t>(((rgb >> 8) & 0xff) * 257),
                                static_cast<std::uint16_t>((rgb & 0xff) * 257)};
    return solid(c);
  }
  Render &gradient(const LinearGradient &g) noexcept {
    VekLinearGradient r = g.record();
    if (get()) vek_render_gradient_linear(get(), &r);
    return *this;
  }
  Render &gradient(const RadialGradient &g) noexcept {
    VekRadialGradient r = g.record();
    if (get()) vek_render_gradient_radial(get(), &r);
    return *this;
  }
  // Mask sources: the coverage of an SVP, an 8-bit gray view.
  Render &mask(SvpView s) noexcept {
    if (get()) vek_render_svp(get(), s.get());
    return *this;
  }
  // The coverage of an SVP mapped through a winding rule
  // (vek_render_svp_rule): a raw SVP fills under that rule.
  Render &mask(SvpView s, VekWindRule rule) noexcept {
    if (get()) vek_render_svp_rule(get(), s.get(), rule);
    return *this;
  }
  // The SVP is read during invoke(): a temporary would be gone by then.
  Render &mask(Svp &&) = delete;
  Render &mask(Svp &&, VekWindRule) = delete;
  Render &mask(const ConstImageView &m) noexcept {
    if (get() && detail::check_format(m.format, Format::gray8, "vek::Render::mask"))
      vek_render_mask(get(), m.x0, m.y0, m.x0 + m.width, m.y0 + m.height, m.pixels, m.stride);
    return *this;
  }
  // A source of the caller's, handed over to the render.
  Render &add_image_source(VekImageSource *source) noexcept {
    if (get()) vek_render_add_image_source(get(), source);
    return *this;
  }
  Render &add_mask_source(VekMaskSource *source) noexcept {
    if (get()) vek_render_add_mask_source(get(), source);
    return *this;
  }
  // Paints and releases the render with its sources; true when it painted.
  // Without an image source the library paints nothing and the render
  // stays here (released by the owner).
  bool invoke() noexcept {
    if (empty()) return false;
    bool paints = get()->image_source != nullptr;
    vek_render_invoke(paints ? release() : get());
    return paints;
  }

private:
  // Whether samples holds a colour of the render (n_chan samples, plus
  // alpha when with_alpha); a short one is reported and ignored.
  bool enough(std::span<const std::uint16_t> samples, bool with_alpha, const char *who) const noexcept {
    std::size_t need = static_cast<std::size_t>(get()->n_chan) + (with_alpha ? 1 : 0);
    if (samples.size() >= need) return true;
    vek_warn("%s: %zu samples given, the render needs %zu\n", who, samples.size(), need);
    return false;
  }
};

} // namespace vek

#endif
