/* Sweep-line intersector, winding rules and the rewinding writer. */
#ifndef VEK_SVP_INTERSECT_H
#define VEK_SVP_INTERSECT_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* When a region of winding number w counts as inside. */
typedef enum VEK_ENUM_INT {
  VEK_WIND_RULE_NONZERO = 0,   /* w != 0 */
  VEK_WIND_RULE_INTERSECT = 1, /* w > 1 */
  VEK_WIND_RULE_ODDEVEN = 2,   /* w odd (negative odd numbers too) */
  VEK_WIND_RULE_POSITIVE = 3   /* w > 0 */
} VekWindRule;

typedef struct _VekSvpWriter VekSvpWriter;

/* Sink of the intersector's output segments. */
struct _VekSvpWriter {
  /* Starts a segment at (x, y); wind_left is the winding number left of it,
   * wind_left + delta_wind the one right of it.  Returns its id, or -1 when
   * the writer discards it. */
  int (*add_segment)(VekSvpWriter *self, int wind_left, int delta_wind, double x, double y);
  /* Appends a point (non-decreasing y) to segment seg_id. */
  void (*add_point)(VekSvpWriter *self, int seg_id, double x, double y);
  /* No further points follow for seg_id. */
  void (*close_segment)(VekSvpWriter *self, int seg_id);
};

/* The rewinding writer: keeps the pieces that separate inside from outside
 * under `rule`, orients them (dir 1 when the inside lies to the right) and
 * collects them, in the order of their add_segment calls, into `svp`.
 * Invariants while it lives: svp has room for n_segs_max segments and
 * svp->n_segs <= n_segs_max; n_points_max[i] is the room of segment i's point
 * array; every kept segment has at least one point and a bbox spanning its
 * points (y0 the first point's y, y1 the last one's). */
typedef struct {
  VekSvpWriter super;
  int rule;
  VekSvp *svp;
  int n_segs_max;
  int *n_points_max;
} VekSvpWriterRewind;

/* A writer that keeps the pieces separating inside from outside under rule
 * and orients them accordingly.  The result points at the VekSvpWriterRewind
 * record's super member (the same address). */
VEK_API VekSvpWriter *vek_svp_writer_rewind_new(VekWindRule rule);
/* Frees the writer and returns the SVP it collected (free with vek_svp_free);
 * a null writer gives NULL. */
VEK_API VekSvp *vek_svp_writer_rewind_reap(VekSvpWriter *writer);

/* Resolves all crossings, touches and overlaps of in and reports the clean
 * pieces to out.  Neither argument is freed. */
VEK_API void vek_svp_intersector(const VekSvp *in, VekSvpWriter *out);

VEK_END_DECLS

#endif
