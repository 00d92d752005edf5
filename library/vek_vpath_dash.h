/* Dashing of polylines. */
#ifndef VEK_VPATH_DASH_H
#define VEK_VPATH_DASH_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* A dash pattern, owned by the caller.  lengths[0] is drawn, lengths[1]
 * skipped, lengths[2] drawn and so on, cyclically; on and off alternate with
 * every entry, so with an odd n_lengths the second pass swaps their roles.
 * Every subpath starts offset units into the pattern. */
typedef struct {
  double offset;
  int n_lengths;
  double *lengths;
} VekVpathDash;

/* A new path holding the pieces of every subpath of vpath that the pattern
 * leaves visible, mostly as open subpaths; a subpath that fits wholly in the
 * first dash is copied unchanged.  A pattern with no entries, a negative or
 * NaN entry, no positive total or an infinite offset, and one that would cut
 * the path into more than 2^22 points, is reported through vek_warn and the
 * path comes back undashed.  Free the result with free(). */
VEK_API VekVpath *vek_vpath_dash(const VekVpath *vpath, const VekVpathDash *dash);

VEK_END_DECLS

#endif
