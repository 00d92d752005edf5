// Affine matrix arithmetic.  Functions that allow dst to alias an input read
// every input element into locals before writing any output element.
#include "vek_affine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Degrees to radians, with the constant written out as the text fixes it.
constexpr double kPi = 3.141592653589793;
// Absolute tolerance of the predicates and the text conversion.
constexpr double kEpsilon = 1e-6;
// Radians to degrees for the rotate text.
constexpr double kRadToDeg = 57.29577951308232;

// Compact decimal text of x: at most six significant digits in total for
// |x| < 1e6, trailing zeros removed, "%g" beyond.  A fraction that would round
// up to a whole unit is written as nines rather than carried into the integer
// part.  Returns the length written before the NUL.
int vek_ftoa(char str[80], double x) {
  constexpr double eps = 5e-7;
  char *p = str;
  if (std::fabs(x) < eps) {
    std::strcpy(str, "0");
    return 1;
  }
  if (x < 0) {
    *p++ = '-';
    x = -x;
  }
  if (x + eps < 1) {
    *p++ = '0';
    *p++ = '.';
    std::snprintf(p, 7, "%06d", static_cast<int>(std::floor((x + eps) * 1000000)));
    int i = 6;
    while (i > 0 && p[i - 1] == '0') i--;
    if (i == 0) i = -1; // drop the '.' too
    p += i;
  } else if (x < 1000000) {
    int n = static_cast<int>(std::floor(x + eps));
    int d = std::snprintf(p, 8, "%d", n);
    p += d;
    if (d <= 5) {
      *p++ = '.';
      double f = x - std::floor(x + eps);
      for (int i = d; i < 6; i++) f *= 10;
      int pow10 = 1;
      for (int i = 0; i < d; i++) pow10 *= 10;
      int k = static_cast<int>(std::floor(f + 0.5)) * pow10;
      if (k == 1000000) k = 999999;
      char digits[16];
      std::snprintf(digits, sizeof digits, "%06d", k);
      int keep = 6 - d;
      while (keep > 0 && digits[keep - 1] == '0') keep--;
      if (keep == 0) {
        p--; // no fraction digits left: remove the '.'
      } else {
        std::memcpy(p, digits, keep);
        p += keep;
      }
    }
  } else {
    p += std::snprintf(p, 32, "%g", x);
  }
  *p = '\0';
  return static_cast<int>(p - str);
}

bool near(double a, double b) { return std::fabs(a - b) < kEpsilon; }

} // namespace

void vek_affine_point(VekPoint *dst, const VekPoint *src, const double matrix[6]) {
  double x = src->x, y = src->y;
  dst->x = x * matrix[0] + y * matrix[2] + matrix[4];
  dst->y = x * matrix[1] + y * matrix[3] + matrix[5];
}

void vek_affine_invert(double dst[6], const double src[6]) {
  double r = 1 / (src[0] * src[3] - src[1] * src[2]);
  dst[0] = src[3] * r;
  dst[1] = -src[1] * r;
  dst[2] = -src[2] * r;
  dst[3] = src[0] * r;
  dst[4] = -src[4] * dst[0] - src[5] * dst[2];
  dst[5] = -src[4] * dst[1] - src[5] * dst[3];
}

void vek_affine_flip(double dst[6], const double src[6], int horizontal, int vertical) {
  double m[6];
  std::memcpy(m, src, sizeof m);
  if (horizontal) {
    m[0] = -m[0];
    m[1] = -m[1];
    m[4] = -m[4];
  }
  if (vertical) {
    m[2] = -m[2];
    m[3] = -m[3];
    m[5] = -m[5];
  }
  std::memcpy(dst, m, sizeof m);
}

void vek_affine_to_string(char *str, const double src[6]) {
  char tmp[80];
  int i, ix;
  if (std::fabs(src[4]) < kEpsilon && std::fabs(src[5]) < kEpsilon) {
    // No translation: identity, scale or rotation have short forms.
    if (std::fabs(src[1]) < kEpsilon && std::fabs(src[2]) < kEpsilon) {
      if (near(src[0], 1) && near(src[3], 1)) {
        str[0] = '\0';
        return;
      }
      ix = vek_ftoa(str, src[0]);
      str[ix++] = ' ';
      ix += vek_ftoa(str + ix, src[3]);
      std::strcpy(str + ix, " scale");
      return;
    }
    // Rotation: the unit-length test is deliberately twice as tolerant.
    if (near(src[0], src[3]) && std::fabs(src[1] + src[2]) < kEpsilon &&
        std::fabs(src[0] * src[0] + src[1] * src[1] - 1) < 2 * kEpsilon) {
      double theta = kRadToDeg * std::atan2(src[1], src[0]);
      vek_ftoa(tmp, theta);
      std::sprintf(str, "%s rotate", tmp);
      return;
    }
  } else if (near(src[0], 1) && std::fabs(src[1]) < kEpsilon && std::fabs(src[2]) < kEpsilon &&
             near(src[3], 1)) {
    ix = vek_ftoa(str, src[4]);
    str[ix++] = ' ';
    ix += vek_ftoa(str + ix, src[5]);
    std::strcpy(str + ix, " translate");
    return;
  }
  // General form: "[ m0 m1 m2 m3 m4 m5 ] concat".
  ix = 0;
  str[ix++] = '[';
  str[ix++] = ' ';
  for (i = 0; i < 6; i++) {
    ix += vek_ftoa(str + ix, src[i]);
    str[ix++] = ' ';
  }
  std::strcpy(str + ix, "] concat");
}

void vek_affine_multiply(double dst[6], const double src1[6], const double src2[6]) {
  const double *a = src1, *b = src2;
  double d0 = a[0] * b[0] + a[1] * b[2];
  double d1 = a[0] * b[1] + a[1] * b[3];
  double d2 = a[2] * b[0] + a[3] * b[2];
  double d3 = a[2] * b[1] + a[3] * b[3];
  double d4 = a[4] * b[0] + a[5] * b[2] + b[4];
  double d5 = a[4] * b[1] + a[5] * b[3] + b[5];
  dst[0] = d0;
  dst[1] = d1;
  dst[2] = d2;
  dst[3] = d3;
  dst[4] = d4;
  dst[5] = d5;
}

void vek_affine_identity(double dst[6]) {
  dst[0] = 1;
  dst[1] = 0;
  dst[2] = 0;
  dst[3] = 1;
  dst[4] = 0;
  dst[5] = 0;
}

void vek_affine_scale(double dst[6], double sx, double sy) {
  dst[0] = sx;
  dst[1] = 0;
  dst[2] = 0;
  dst[3] = sy;
  dst[4] = 0;
  dst[5] = 0;
}

void vek_affine_rotate(double dst[6], double theta) {
  double r = theta * kPi / 180;
  double s = std::sin(r), c = std::cos(r);
  dst[0] = c;
  dst[1] = s;
  dst[2] = -s;
  dst[3] = c;
  dst[4] = 0;
  dst[5] = 0;
}

void vek_affine_shear(double dst[6], double theta) {
  double t = std::tan(theta * kPi / 180);
  dst[0] = 1;
  dst[1] = 0;
  dst[2] = t;
  dst[3] = 1;
  dst[4] = 0;
  dst[5] = 0;
}

void vek_affine_translate(double dst[6], double tx, double ty) {
  dst[0] = 1;
  dst[1] = 0;
  dst[2] = 0;
  dst[3] = 1;
  dst[4] = tx;
  dst[5] = ty;
}

double vek_affine_expansion(const double src[6]) {
  return std::sqrt(std::fabs(src[0] * src[3] - src[1] * src[2]));
}

int vek_affine_rectilinear(const double src[6]) {
  return (std::fabs(src[1]) < kEpsilon && std::fabs(src[2]) < kEpsilon) ||
         (std::fabs(src[0]) < kEpsilon && std::fabs(src[3]) < kEpsilon);
}

int vek_affine_equal(const double matrix1[6], const double matrix2[6]) {
  for (int i = 0; i < 6; i++)
    if (!(std::fabs(matrix1[i] - matrix2[i]) < kEpsilon)) return 0;
  return 1;
}
