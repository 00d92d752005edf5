/* Field offsets and sizes of the public records as a C compiler lays them
 * out; the C++ side of the foundation tests compares them with its own. */
#include "layout_items.h"

size_t vek_test_c_layout(size_t *out, size_t max);

size_t vek_test_c_layout(size_t *out, size_t max) {
  size_t n = 0;
#define X(e)                                                                                                           \
  if (n < max) out[n] = (e);                                                                                           \
  n++;
  VEK_LAYOUT_ITEMS(X)
#undef X
  return n;
}
