// Shared decoding and checking for the libFuzzer targets.
//
// Every target reads its input through a Reader, which turns bytes into the
// values a hostile caller could pass: doubles drawn from a table of
// troublesome numbers (NaN, +-inf, 1e300, the smallest denormal, -0, values
// just off a grid, huge and tiny scales) or taken raw, ints from a table of
// limits or raw, enumeration values that name no enumerator, and paths of
// several contours, some repeated or reversed, on a grid or anywhere.  An
// exhausted reader returns zeros, so every input decodes to something.
//
// Checks abort through FUZZ_CHECK with the failed condition and a message,
// which libFuzzer records as a crash with the input that caused it.
#ifndef VEK_FUZZ_UTIL_H
#define VEK_FUZZ_UTIL_H

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libvek.h"
#include "svp_test_util.h"

// The sweep (intersector, booleans, stroke clean-up) still hangs or ends
// with invalid SVPs on some inputs, grid paths among them.  With VEK_FUZZ_SWEEP
// set to 1 (the default) the targets run it on every input and check its
// output.  With 0, the CI smoke run's setting until the sweep is hardened,
// they do not call it at all and fuzz only the rest of their entry points.
#ifndef VEK_FUZZ_SWEEP
#define VEK_FUZZ_SWEEP 1
#endif

#define FUZZ_CHECK(cond, ...)                                                                                          \
  do {                                                                                                                 \
    if (!(cond)) {                                                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                                    \
      std::fprintf(stderr, __VA_ARGS__);                                                                               \
      std::fprintf(stderr, "\n");                                                                                      \
      std::abort();                                                                                                    \
    }                                                                                                                  \
  } while (0)

namespace fuzz {

class Reader {
public:
  Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}

  bool empty() const { return p_ == end_; }

  uint8_t u8() { return p_ < end_ ? *p_++ : 0; }

  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = v << 8 | u8();
    return v;
  }

  // An int in [lo, hi] (lo <= hi, the span below 2^32).
  int range(int lo, int hi) {
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    uint32_t v = span <= 256 ? u8() : u32();
    return static_cast<int>(lo + static_cast<int64_t>(v % span));
  }

  // Any int, limits and small values likely.
  int any_int() {
    static const int table[] = {0, 1, -1, 2, 3, 7, 16, 17, 255, 256, 0x7fff, 65536, INT_MAX, INT_MIN, INT_MAX - 1};
    uint8_t k = u8();
    if (k < 128) return table[k % (sizeof table / sizeof *table)];
    if (k < 192) return static_cast<int>(static_cast<int8_t>(u8()));
    return static_cast<int>(u32());
  }

  // An enumeration value: mostly one of 0 .. n_enumerators - 1, sometimes
  // any int.
  template <class E> E enumeration(int n_enumerators) {
    uint8_t k = u8();
    if (k < 224) return static_cast<E>(k % n_enumerators);
    return static_cast<E>(any_int());
  }

  // A hostile double.
  double real() {
    static const double table[] = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   0.5,
                                   NAN,
                                   INFINITY,
                                   -INFINITY,
                                   1e300,
                                   -1e300,
                                   1e308,
                                   -1e308,
                                   1.34e154,
                                   1e150,
                                   2147483648.0,
                                   -2147483649.0,
                                   31.999999999,
                                   32.0,
                                   1e-5,
                                   1e-6,
                                   1.5e-6,
                                   4.9406564584124654e-324,
                                   -4.9406564584124654e-324,
                                   2.2250738585072014e-308,
                                   1e-300,
                                   1e17,
                                   1e11,
                                   100.0};
    uint8_t k = u8();
    if (k < 96) return table[k % (sizeof table / sizeof *table)];
    if (k < 176) return static_cast<double>(static_cast<int8_t>(u8()));              // grid point
    if (k < 208) return static_cast<double>(static_cast<int8_t>(u8())) + off_grid(); // near a grid point
    if (k < 232) return static_cast<double>(static_cast<int16_t>(u32())) / 256.0;
    uint64_t bits = static_cast<uint64_t>(u32()) << 32 | u32();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // A double that is finite, still hostile in scale.
  double finite() {
    double v = real();
    return std::isfinite(v) ? v : 0.0;
  }

  // A small, non-negative value mostly sensible for widths, flatness and
  // dash entries, with hostile ones mixed in.
  double size_value() {
    uint8_t k = u8();
    if (k < 160) return (1 + u8()) / 16.0;
    return real();
  }

  // An affine matrix: mostly a scale, rotation or shear of reasonable size,
  // sometimes six hostile numbers.
  void matrix(double m[6]) {
    uint8_t k = u8();
    if (k < 64) {
      vek_affine_identity(m);
      m[4] = static_cast<int8_t>(u8());
      m[5] = static_cast<int8_t>(u8());
    } else if (k < 160) {
      vek_affine_rotate(m, static_cast<int8_t>(u8()) * 3.0);
      double s = 1 + static_cast<int8_t>(u8()) / 64.0;
      m[0] *= s, m[1] *= s, m[2] *= s, m[3] *= s;
      m[4] = static_cast<int8_t>(u8()) / 4.0;
      m[5] = static_cast<int8_t>(u8()) / 4.0;
    } else {
      for (int i = 0; i < 6; i++) m[i] = real();
    }
  }

  // A polyline of up to max_contours contours: codes mostly MOVETO or
  // MOVETO_OPEN then LINETOs, sometimes any int; a contour may repeat the
  // previous one or run it backwards; closed contours mostly end on their
  // start point.  Coordinates are on a small grid (coincidences,
  // horizontals), anywhere, or hostile.
  std::vector<VekVpath> vpath(int max_contours = 6, int max_points = 24) {
    std::vector<VekVpath> out;
    int n_contours = range(0, max_contours);
    uint8_t style = u8();
    std::vector<VekVpath> prev;
    for (int c = 0; c < n_contours && !empty(); c++) {
      std::vector<VekVpath> cur;
      uint8_t how = u8();
      if (how < 24 && !prev.empty()) {
        cur = prev; // repeated
      } else if (how < 48 && !prev.empty()) {
        cur = prev; // reversed
        for (size_t i = 0; i < cur.size() / 2; i++) {
          std::swap(cur[i].x, cur[cur.size() - 1 - i].x);
          std::swap(cur[i].y, cur[cur.size() - 1 - i].y);
        }
      } else {
        int n = range(1, max_points);
        uint8_t start = u8();
        VekPathCode code0 = start < 128   ? VEK_MOVETO
                            : start < 240 ? VEK_MOVETO_OPEN
                                          : static_cast<VekPathCode>(any_int());
        for (int i = 0; i < n; i++) {
          VekPathCode code = VEK_LINETO;
          if (i == 0) code = code0;
          VekPoint p = point(style);
          cur.push_back({code, p.x, p.y});
        }
        if (code0 == VEK_MOVETO && u8() < 224) cur.push_back({VEK_LINETO, cur[0].x, cur[0].y});
        if (u8() >= 248) cur[range(0, static_cast<int>(cur.size()) - 1)].code = static_cast<VekPathCode>(any_int());
      }
      // A stray VEK_END inside would cut the path: keep it at the end only.
      for (VekVpath &e : cur)
        if (e.code == VEK_END) e.code = VEK_LINETO;
      out.insert(out.end(), cur.begin(), cur.end());
      prev = cur;
    }
    out.push_back({VEK_END, 0, 0});
    return out;
  }

  // The same as fills and the sweep take it: every contour starts with
  // MOVETO and goes on with LINETOs; those that started open are closed on
  // their first point, the others kept as they came (most of them closed).
  std::vector<VekVpath> closed_vpath(int max_contours = 6, int max_points = 24) {
    std::vector<VekVpath> v = vpath(max_contours, max_points);
    std::vector<VekVpath> out;
    size_t start = 0;
    bool open = false;
    for (size_t i = 0; i < v.size(); i++) {
      bool starts = i == 0 || v[i].code != VEK_LINETO;
      if (starts && open && !out.empty()) out.push_back({VEK_LINETO, out[start].x, out[start].y});
      if (v[i].code == VEK_END) break;
      if (starts) {
        start = out.size();
        open = v[i].code != VEK_MOVETO;
      }
      out.push_back({starts ? VEK_MOVETO : VEK_LINETO, v[i].x, v[i].y});
    }
    out.push_back({VEK_END, 0, 0});
    return out;
  }

  // A Bezier path: subpaths of LINETO and CURVETO elements.
  std::vector<VekBpath> bpath(int max_elements = 24) {
    std::vector<VekBpath> out;
    int n = range(0, max_elements);
    uint8_t style = u8();
    for (int i = 0; i < n && !empty(); i++) {
      uint8_t k = u8();
      VekPathCode code = i == 0 || k < 16 ? (k & 1 ? VEK_MOVETO_OPEN : VEK_MOVETO)
                         : k < 112        ? VEK_LINETO
                         : k < 248        ? VEK_CURVETO
                                          : static_cast<VekPathCode>(any_int());
      if (code == VEK_END) code = VEK_LINETO;
      VekPoint a = point(style), b = point(style), c = point(style);
      out.push_back({code, a.x, a.y, b.x, b.y, c.x, c.y});
    }
    out.push_back({VEK_END, 0, 0, 0, 0, 0, 0});
    return out;
  }

  // A point in one of the styles: 0 small grid, 1 fine grid, 2 hostile,
  // 3 mixed scales.
  VekPoint point(uint8_t style) {
    switch (style % 4) {
    case 0:
      return {static_cast<double>(u8() % 16), static_cast<double>(u8() % 16)};
    case 1:
      return {static_cast<int8_t>(u8()) / 4.0 + off_grid(), static_cast<int8_t>(u8()) / 4.0 + off_grid()};
    case 2:
      return {real(), real()};
    default:
      return {finite(), finite()};
    }
  }

private:
  // 0 or a tiny offset around the tolerances of the geometry.
  double off_grid() {
    static const double offsets[] = {0, 1e-7, -1e-7, 1e-6, -1e-6, 1e-5, -1e-5, 1e-9, 1e-12};
    return offsets[u8() % (sizeof offsets / sizeof *offsets)];
  }

  const uint8_t *p_, *end_;
};

// A gamma for vek_alphagamma_new: its table has 2^(8 gamma) entries, a
// gigabyte and half a minute of pow() at 3.75, so the targets stay at or
// below 2.5 (a megabyte); values it refuses now and then.
inline double gamma(Reader &r) {
  static const double refused[] = {0, -1, NAN, INFINITY, 3.76};
  return r.u8() < 240 ? r.range(1, 25) / 10.0 : refused[r.u8() % 5];
}

// With VEK_FUZZ_SHOW set in the environment, the targets print what they
// decoded (paths as "(code x y)" lists), to replay a finding as a test.
inline bool showing() { return std::getenv("VEK_FUZZ_SHOW") != nullptr; }

inline void show(const char *what, const std::vector<VekVpath> &v) {
  if (!showing()) return;
  std::fprintf(stderr, "%s:", what);
  for (const VekVpath &e : v) std::fprintf(stderr, " %s(%d %.17g %.17g)", &e == v.data() ? "" : "| ", e.code, e.x, e.y);
  std::fprintf(stderr, "\n");
}

inline void show(const char *what, double v) {
  if (showing()) std::fprintf(stderr, "%s: %.17g\n", what, v);
}

// Whether every coordinate of the path before its terminator lies within
// +-limit (NaN fails).
inline bool path_within(const std::vector<VekVpath> &v, double limit) {
  for (const VekVpath &e : v)
    if (e.code != VEK_END && !(std::fabs(e.x) <= limit && std::fabs(e.y) <= limit)) return false;
  return true;
}

// The largest magnitude of any coordinate of the SVP.
inline double extent(const VekSvp *svp) {
  double e = 0;
  for (int i = 0; i < svp->n_segs; i++)
    for (int j = 0; j < svp->segs[i].n_points; j++)
      e = std::fmax(e, std::fmax(std::fabs(svp->segs[i].points[j].x), std::fabs(svp->segs[i].points[j].y)));
  return e;
}

// Number of elements before the terminator.
inline int path_length(const VekVpath *p) {
  int n = 0;
  while (p[n].code != VEK_END) n++;
  return n;
}

// The structure every SVP must have, whoever made it: at least two points a
// segment, y non-decreasing along it, segments in order of their first
// point.  Empty when valid.
inline std::string svp_structure(const VekSvp *svp) { return svp_test::svp_check_valid(svp, 1e-6, false); }

// A heap SVP from the segments of a path: the construction every consumer of
// SVPs in these targets starts from, with its structure checked unless some
// coordinate is NaN (whose order is undefined).
inline VekSvp *checked_svp_from_vpath(const std::vector<VekVpath> &v) {
  VekSvp *svp = vek_svp_from_vpath(v.data());
  if (path_within(v, INFINITY)) {
    std::string err = svp_structure(svp);
    FUZZ_CHECK(err.empty(), "vek_svp_from_vpath: %s", err.c_str());
  }
  return svp;
}

// A buffer with guard bytes on both sides: writes outside [0, size) show up
// in check().  (AddressSanitizer sees only the heap block; the guards also
// catch writes that stay inside a larger caller's block.)
class Guarded {
public:
  explicit Guarded(size_t size, uint8_t fill = 0x5a) : buf_(size + 2 * kGuard, kPattern), size_(size) {
    std::memset(data(), fill, size);
  }
  uint8_t *data() { return buf_.data() + kGuard; }
  size_t size() const { return size_; }
  void check(const char *what) const {
    for (size_t i = 0; i < kGuard; i++) {
      FUZZ_CHECK(buf_[i] == kPattern, "%s wrote %zu bytes before its buffer", what, kGuard - i);
      FUZZ_CHECK(buf_[kGuard + size_ + i] == kPattern, "%s wrote at byte %zu past its buffer", what, i);
    }
  }

private:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kPattern = 0xa5;
  std::vector<uint8_t> buf_;
  size_t size_;
};

} // namespace fuzz

#endif
