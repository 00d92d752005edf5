/*
 * Allocates or aborts: SVP blocks are sized by vek_svp_bytes and go through the same failure check
 * as plain requests.
 */
#include "vek_misc_private.h"

#include <cstdio>
#include <cstdlib>

void vek_out_of_memory(size_t size) {
  std::fprintf(stderr, "libvek: out of memory (request of %zu bytes)\n", size);
  std::abort();
}

void *vek_xmalloc(size_t size) {
  // malloc(0) may return null, which the check below would take for exhaustion.
  void *p = std::malloc(size ? size : 1);
  if (!p) vek_out_of_memory(size);
  return p;
}

void *vek_xrealloc(void *ptr, size_t size) {
  void *p = std::realloc(ptr, size ? size : 1);
  if (!p) vek_out_of_memory(size);
  return p;
}

VekSvp *vek_svp_new(int capacity) {
  VekSvp *svp = static_cast<VekSvp *>(vek_xmalloc(vek_svp_bytes(capacity)));
  svp->n_segs = 0;
  return svp;
}

// The block may move, so only the returned pointer stays valid; n_segs is not adjusted.
VekSvp *vek_svp_resize(VekSvp *svp, int capacity) {
  return static_cast<VekSvp *>(vek_xrealloc(svp, vek_svp_bytes(capacity)));
}
