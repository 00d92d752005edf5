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

// floor / ceil to int with the same saturation.
inline int vek_floor_to_int(double v) { return vek_double_to_int(std::floor(v)); }
inline int vek_ceil_to_int(double v) { return vek_double_to_int(std::ceil(v)); }

#endif
