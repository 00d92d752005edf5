// Helpers shared by the modules of the library; nothing here is exported.
//
// Allocation: every heap block the library hands out or keeps comes from
// vek_xmalloc / vek_xrealloc.  When the heap refuses, they write one message
// to the standard error stream and abort, so no function ever returns a
// partly built record.  Blocks remain plain malloc blocks: callers release
// them with free() or the family's free function.
#ifndef VEK_MISC_PRIVATE_H
#define VEK_MISC_PRIVATE_H

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vek_misc.h"

// Reports heap exhaustion for a request of `size` bytes and aborts.
[[noreturn]] void vek_out_of_memory(size_t size);

// malloc / realloc that never return null.  A request of 0 bytes allocates
// one byte so that a valid, freeable block always comes back.
void *vek_xmalloc(size_t size);
void *vek_xrealloc(void *ptr, size_t size);

// Typed forms: room for n elements of T.  n is an element count; the byte
// count is checked for overflow.
template <typename T> inline T *vek_new(size_t n) {
  if (n > SIZE_MAX / sizeof(T)) vek_out_of_memory(SIZE_MAX);
  return static_cast<T *>(vek_xmalloc(n * sizeof(T)));
}

template <typename T> inline T *vek_renew(T *ptr, size_t n) {
  if (n > SIZE_MAX / sizeof(T)) vek_out_of_memory(SIZE_MAX);
  return static_cast<T *>(vek_xrealloc(ptr, n * sizeof(T)));
}

// Byte size of an SVP block with room for `capacity` segments behind its
// n_segs header.
inline size_t vek_svp_bytes(int capacity) {
  size_t n = capacity > 1 ? static_cast<size_t>(capacity) : 1;
  return offsetof(VekSvp, segs) + n * sizeof(VekSvpSeg);
}

// A new SVP block with n_segs 0 and room for `capacity` segments.
VekSvp *vek_svp_new(int capacity);

// Grows (or shrinks) an SVP block to room for `capacity` segments.
VekSvp *vek_svp_resize(VekSvp *svp, int capacity);

// Converts a double to int without undefined behaviour: values beyond the
// int range saturate to INT_MIN / INT_MAX and NaN becomes 0.  The fraction is
// truncated towards zero, as a plain cast would for in-range values.
inline int vek_double_to_int(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

// Stable bottom-up merge sort of n records with a qsort-style comparison.
// Unlike qsort or std::sort it stays inside its two buffers and terminates
// whatever the comparison answers, so comparisons that are not a strict
// weak order (tolerances, or one that never returns 0 and calls two
// collinear segments each smaller than the other) are safe; records the
// comparison does not order keep their input order.
template <typename T, typename Compare> void vek_merge_sort(T *recs, size_t n, Compare cmp) {
  if (n < 2) return;
  T *tmp = vek_new<T>(n);
  T *src = recs, *dst = tmp;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = cmp(&src[j], &src[i]) < 0 ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    T *t = src;
    src = dst;
    dst = t;
  }
  if (src != recs)
    for (size_t i = 0; i < n; i++) recs[i] = src[i];
  std::free(tmp);
}

// floor / ceil to int with the same saturation.
inline int vek_floor_to_int(double v) { return vek_double_to_int(std::floor(v)); }
inline int vek_ceil_to_int(double v) { return vek_double_to_int(std::ceil(v)); }

#endif
