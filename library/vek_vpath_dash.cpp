// Dashing: the pieces of a polyline that a repeating on/off pattern leaves
// visible.
//
// The pattern state is (on, index, phase): entry `index` of the lengths is
// being walked, `phase` of it is used up, and `on` tells whether it is drawn.
// Every entry flips `on`, so with an odd count the roles swap on each pass.
// Every subpath starts from the same state, that of `offset`:
//
//   on = true, index = 0, phase = offset
//   while phase >= lengths[index]: phase -= lengths[index], flip on, index++
//
// A subpath that fits in what is left of the first entry is copied whole
// (closed ones stay closed) or dropped.  Otherwise its segments are walked:
//
//   seg i:   start ------------+---------------+------- end
//                  <-- dist -->|<-- remaining of entry -->
//
// when the rest of the segment (len[i] - dist) is strictly longer than the
// rest of the entry (lengths[index] - phase), the entry ends inside the
// segment: a dash ends (on) or begins (off) at dist += rest of entry, and the
// next entry starts at phase 0.  Otherwise the segment ends first: phase
// grows by the rest of the segment and, when on, its end vertex joins the
// dash.  An entry ending exactly on a vertex is thus switched at distance 0
// of the next segment, at the same point.
//
// Patterns on which the starting loop could not end (no entries, a negative
// or NaN entry, no positive total, an infinite offset) are reported and the
// path is returned undashed, as a solid line.  So is a pattern that would cut
// the path into more than kMaxDashPoints points (entries tiny beside the
// path): the walk is run twice, first only counting its points, stopping as
// soon as the count passes the bound, then writing them into an output of
// exactly that size.
#include "vek_vpath_dash.h"

#include <cmath>
#include <cstdlib>

#include "vek_misc_private.h"
#include "vek_vpath.h"

namespace {

// The starting loop subtracts entries one by one, and its rounding is part of
// the state it yields (0.1 and 0.2 are not exact: 20 subtracted down entry by
// entry and 20 reduced by whole cycles end a few ulps apart).  It is run as it
// stands whenever it takes at most this many steps.  A longer walk, which a
// huge offset would need (offset / period steps, and no end at all once
// phase - lengths[index] == phase), first drops whole cycles with fmod,
// which is exact.
constexpr double kMaxLoopSteps = 1 << 24;

// Most points (terminator not counted) one call writes: 2^22, 96 MiB of
// elements.  A dash pattern is meant to be seen; at this many points it
// holds two million dashes, more than a 1000 x 1000 canvas shows at one dash
// per pixel of perimeter, while the stroke of the result needs several times
// its size again.  Patterns of entries tiny beside the path (1e-300 over 100
// units asks for 1e302 dashes) would otherwise exhaust the heap.
constexpr int kMaxDashPoints = 1 << 22;

struct DashState {
  bool on;
  int index;
  double phase;
};

// False, after a message naming the caller, when the starting loop could not
// end on the pattern.
bool pattern_is_usable(const VekVpathDash *dash) {
  if (dash->n_lengths < 1) {
    vek_warn("vek_vpath_dash: n_lengths = %d, need at least 1; path left undashed\n", dash->n_lengths);
    return false;
  }
  double sum = 0;
  for (int i = 0; i < dash->n_lengths; i++) {
    if (dash->lengths[i] < 0) {
      vek_warn("vek_vpath_dash: lengths[%d] = %g is negative; path left undashed\n", i, dash->lengths[i]);
      return false;
    }
    sum += dash->lengths[i];
  }
  if (!(sum > 0)) {
    vek_warn("vek_vpath_dash: lengths have no positive sum; path left undashed\n");
    return false;
  }
  if (dash->offset == INFINITY) {
    vek_warn("vek_vpath_dash: offset is infinite; path left undashed\n");
    return false;
  }
  return true;
}

DashState starting_state(const VekVpathDash *dash) {
  DashState s = {true, 0, dash->offset};
  double sum = 0;
  for (int i = 0; i < dash->n_lengths; i++) sum += dash->lengths[i];
  // One full cycle returns to (on, 0): two passes when the count is odd.
  double cycle = dash->n_lengths % 2 ? 2 * sum : sum;
  double cycle_steps = dash->n_lengths % 2 ? 2.0 * dash->n_lengths : dash->n_lengths;
  if (s.phase / cycle * cycle_steps > kMaxLoopSteps) s.phase = std::fmod(s.phase, cycle);
  // Bound: a cycle of steps lowers phase by its entries, all but those below
  // half an ulp of phase; if every entry were that small, phase / cycle
  // would exceed 2^53 / n_lengths and the fmod above would have run.  So
  // each cycle lowers phase by at least about sum / (2 n_lengths), and the
  // loop takes at most about 2 * kMaxLoopSteps * n_lengths steps.
  while (s.phase >= dash->lengths[s.index]) {
    s.on = !s.on;
    s.phase -= dash->lengths[s.index];
    if (++s.index == dash->n_lengths) s.index = 0;
  }
  return s;
}

// Element-for-element copy, terminator (0, 0) included.
VekVpath *copy_path(const VekVpath *vpath) {
  int n = 0;
  while (vpath[n].code != VEK_END) n++;
  VekVpath *out = vek_new<VekVpath>(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; i++) out[i] = vpath[i];
  out[n] = {VEK_END, 0, 0};
  return out;
}

} // namespace

// The most elements from one subpath start (or index 0) to the next start or
// the terminator: an upper bound on the segments of any subpath.
static int vek_vpath_dash_max_subpath(const VekVpath *vpath) {
  int max_subpath = 0, start = 0, i;
  for (i = 0; vpath[i].code != VEK_END; i++) {
    if (vpath[i].code == VEK_MOVETO || vpath[i].code == VEK_MOVETO_OPEN) {
      if (i - start > max_subpath) max_subpath = i - start;
      start = i;
    }
  }
  if (i - start > max_subpath) max_subpath = i - start;
  return max_subpath;
}

// The dashing walk over every subpath of vpath, handing each output point
// (terminator excluded) to emit(code, x, y); stops early, returning false, as
// soon as emit returns false.  dists holds vek_vpath_dash_max_subpath doubles.
//
// Bounds: the subpath loops run to the terminator.  Each pass of the segment
// walk either moves to the next segment or emits a point, so it makes at most
// n_segs + (points emitted) passes, and the caller caps the points.
template <class Emit>
static bool dash_walk(const VekVpath *vpath, const VekVpathDash *dash, DashState start, double *dists, Emit emit) {
  const double *lengths = dash->lengths;
  for (int i = 0; vpath[i].code != VEK_END;) {
    // The subpath is elements i .. end - 1: a start and the LINETOs after it.
    int end = i + 1;
    while (vpath[end].code == VEK_LINETO) end++;
    int n_segs = end - i - 1;
    double total = 0;
    for (int k = 0; k < n_segs; k++) {
      double dx = vpath[i + k + 1].x - vpath[i + k].x, dy = vpath[i + k + 1].y - vpath[i + k].y;
      dists[k] = std::sqrt(dx * dx + dy * dy);
      total += dists[k];
    }

    if (total <= lengths[start.index] - start.phase) {
      if (start.on)
        for (int k = i; k < end; k++)
          if (!emit(vpath[k].code, vpath[k].x, vpath[k].y)) return false;
      i = end;
      continue;
    }

    DashState s = start;
    double dist = 0; // covered on segment k
    if (s.on && !emit(VEK_MOVETO_OPEN, vpath[i].x, vpath[i].y)) return false;
    for (int k = 0; k < n_segs;) {
      const VekVpath &a = vpath[i + k], &b = vpath[i + k + 1];
      double seg = dists[k];
      // A segment of infinite or NaN length (non-finite or overflowing
      // coordinates) has no point at which an entry could end; the current
      // entry takes it whole and the state stays, so the walk goes on.
      if (std::isfinite(seg) && seg - dist > lengths[s.index] - s.phase) {
        dist += lengths[s.index] - s.phase;
        double t = dist / seg;
        if (!emit(s.on ? VEK_LINETO : VEK_MOVETO_OPEN, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y))) return false;
        s.on = !s.on;
        if (++s.index == dash->n_lengths) s.index = 0;
        s.phase = 0;
      } else {
        if (std::isfinite(seg)) s.phase += seg - dist;
        dist = 0;
        k++;
        if (s.on && !emit(VEK_LINETO, b.x, b.y)) return false;
      }
    }
    i = end;
  }
  return true;
}

VekVpath *vek_vpath_dash(const VekVpath *vpath, const VekVpathDash *dash) {
  if (!pattern_is_usable(dash)) return copy_path(vpath);
  DashState start = starting_state(dash);
  int max_subpath = vek_vpath_dash_max_subpath(vpath);
  double *dists = vek_new<double>(static_cast<size_t>(max_subpath > 0 ? max_subpath : 1));

  int n_points = 0;
  bool bounded =
      dash_walk(vpath, dash, start, dists, [&](VekPathCode, double, double) { return ++n_points <= kMaxDashPoints; });
  if (!bounded) {
    std::free(dists);
    vek_warn("vek_vpath_dash: pattern gives more than %d points; path left undashed\n", kMaxDashPoints);
    return copy_path(vpath);
  }

  // Room for every point and the terminator: the writes below never grow it.
  int n_out = 0, n_out_max = n_points + 1;
  VekVpath *out = vek_new<VekVpath>(static_cast<size_t>(n_out_max));
  dash_walk(vpath, dash, start, dists, [&](VekPathCode code, double x, double y) {
    vek_vpath_add_point(&out, &n_out, &n_out_max, code, x, y);
    return true;
  });
  vek_vpath_add_point(&out, &n_out, &n_out_max, VEK_END, 0, 0);
  std::free(dists);
  return out;
}
