/* Alpha gamma tables: 8-bit colour values of a given gamma to a finer
 * linear scale and back.
 *
 * Invariants of a record made by vek_alphagamma_new: from_linear has
 * 2^linear_bits entries; to_linear[0] is 0, to_linear[255] is
 * 2^linear_bits - 1 and to_linear is non-decreasing, so every value between
 * two to_linear entries indexes from_linear within its bounds. */
#ifndef VEK_ALPHAGAMMA_H
#define VEK_ALPHAGAMMA_H

#include <stdint.h>

#include "vek_misc.h"

VEK_BEGIN_DECLS

typedef struct _VekAlphaGamma VekAlphaGamma;

/* One heap block: the fixed fields followed by the 2^linear_bits bytes of
 * from_linear.  Release it with vek_alphagamma_free. */
struct _VekAlphaGamma {
  double gamma;           /* the gamma the tables were made for */
  int linear_bits;        /* log2 of the number of entries of from_linear, at least 10 */
  int to_linear[256];     /* 8-bit value -> linear value, 0 .. 2^linear_bits - 1 */
  uint8_t from_linear[1]; /* linear value -> 8-bit value; 2^linear_bits entries */
};

/* Builds the tables for gamma, with linear_bits = max(10, ceil(8 * gamma)).
 * Gamma must lie in (0, 3.75] (above that the table length leaves the int
 * range); otherwise a message is written and null returned. */
VEK_API VekAlphaGamma *vek_alphagamma_new(double gamma);
/* Releases the block; null is accepted. */
VEK_API void vek_alphagamma_free(VekAlphaGamma *alphagamma);

VEK_END_DECLS

#endif
