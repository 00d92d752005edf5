// Polyline basics.  vek_vpath_add_point is the one growth function through
// which the path-producing modules append elements: doubling keeps appends
// amortised constant time.
#include "vek_vpath.h"

#include <cmath>
#include <cstdlib>

#include "vek_misc_private.h"
#include "vek_rect.h"

namespace {

// 2*pi / 128: the circle is a regular 128-gon.
constexpr double kCircleStep = 0.04908738521234052;
constexpr int kCircleSegments = 128;

// Half-width of the perturbation box, and the generator's guaranteed range.
constexpr double kPerturb = 0.001;
constexpr double kRandMax = 32767;

int count_elements(const VekVpath *path) {
  int n = 0;
  while (path[n].code != VEK_END) n++;
  return n;
}

// The next generator value, reduced to 0..32767 whatever RAND_MAX is.
int next_random() { return std::rand() & 0x7fff; }

} // namespace

void vek_vpath_add_point(VekVpath **path_ref, int *count_ref, int *capacity_ref, VekPathCode code, double x,
                         double y) {
  int i = (*count_ref)++;
  if (i == *capacity_ref) {
    if (i == 0) {
      *capacity_ref = 1;
      *path_ref = vek_new<VekVpath>(1);
    } else {
      *capacity_ref = i * 2;
      *path_ref = vek_renew(*path_ref, static_cast<size_t>(i) * 2);
    }
  }
  (*path_ref)[i].code = code;
  (*path_ref)[i].x = x;
  (*path_ref)[i].y = y;
}

VekVpath *vek_vpath_new_circle(double x, double y, double r) {
  VekVpath *vec = vek_new<VekVpath>(kCircleSegments + 2);
  for (int i = 0; i < kCircleSegments + 1; i++) {
    double theta = (i & (kCircleSegments - 1)) * kCircleStep;
    vec[i].code = i ? VEK_LINETO : VEK_MOVETO;
    vec[i].x = x + r * std::cos(theta);
    vec[i].y = y - r * std::sin(theta);
  }
  vec[kCircleSegments + 1].code = VEK_END;
  vec[kCircleSegments + 1].x = 0;
  vec[kCircleSegments + 1].y = 0;
  return vec;
}

VekVpath *vek_vpath_affine_transform(const VekVpath *src, const double matrix[6]) {
  int n = count_elements(src);
  VekVpath *dst = vek_new<VekVpath>(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; i++) {
    double x = src[i].x, y = src[i].y;
    dst[i].code = src[i].code;
    dst[i].x = matrix[0] * x + matrix[2] * y + matrix[4];
    dst[i].y = matrix[1] * x + matrix[3] * y + matrix[5];
  }
  dst[n].code = VEK_END;
  dst[n].x = 0;
  dst[n].y = 0;
  return dst;
}

void vek_vpath_bbox_drect(const VekVpath *vpath, VekDRect *drect) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (vpath[0].code != VEK_END) {
    x0 = x1 = vpath[0].x;
    y0 = y1 = vpath[0].y;
    for (int i = 1; vpath[i].code != VEK_END; i++) {
      if (vpath[i].x < x0) x0 = vpath[i].x;
      if (vpath[i].x > x1) x1 = vpath[i].x;
      if (vpath[i].y < y0) y0 = vpath[i].y;
      if (vpath[i].y > y1) y1 = vpath[i].y;
    }
  }
  drect->x0 = x0;
  drect->y0 = y0;
  drect->x1 = x1;
  drect->y1 = y1;
}

void vek_vpath_bbox_irect(const VekVpath *vpath, VekIRect *irect) {
  VekDRect box;
  vek_vpath_bbox_drect(vpath, &box);
  vek_drect_to_irect(irect, &box);
}

VekVpath *vek_vpath_perturb(const VekVpath *src) {
  int n = count_elements(src);
  VekVpath *dst = vek_new<VekVpath>(static_cast<size_t>(n) + 1);
  double x_start = 0, y_start = 0;
  bool open = false;
  for (int i = 0; i < n; i++) {
    dst[i].code = src[i].code;
    // Two draws per element, x first: the sequence is part of the contract.
    double x = src[i].x + 2 * kPerturb * next_random() / kRandMax - kPerturb;
    double y = src[i].y + 2 * kPerturb * next_random() / kRandMax - kPerturb;
    if (src[i].code == VEK_MOVETO) {
      x_start = x;
      y_start = y;
      open = false;
    } else if (src[i].code == VEK_MOVETO_OPEN) {
      open = true;
    }
    // The last point of a closed subpath lands exactly on its perturbed start.
    if (!open && (i + 1 == n || src[i + 1].code != VEK_LINETO)) {
      x = x_start;
      y = y_start;
    }
    dst[i].x = x;
    dst[i].y = y;
  }
  dst[n].code = VEK_END;
  dst[n].x = 0;
  dst[n].y = 0;
  return dst;
}
