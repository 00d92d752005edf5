// Priority queue of the intersector's sweep events.
//
// A binary min-heap of event pointers keyed by (y, x): the parent of slot i
// is slot (i - 1) / 2, its children 2i + 1 and 2i + 2, and no parent comes
// after its children.  Events of equal key come out in an order that only
// the heap's shape decides, and that order decides the order of the sweep's
// writer calls; so the moves below are fixed, not just the key order:
//  - insertion climbs from the new last slot while the parent comes strictly
//    after the new event;
//  - removal takes slot 0, moves the earlier child up level by level down to
//    a leaf (the right child when the two are equal), then places the last
//    event from the vacant leaf upwards as insertion does.
//
// A slot holds the event's y as an integer of the same order (vek_pri_y_key)
// beside the event: 16 bytes, four slots to a cache line, and a comparison
// of two integers where doubles needed a test for unordered values.  The x
// is read from the events themselves, only when the y are equal.  So an
// event's x and y must not change while it is queued (the sweep sets them
// before it queues the event), and they are never NaN (the sweep takes
// finite coordinates only, and the points it computes lie on its pieces).
// The queue never allocates, copies or frees events.
#ifndef VEK_PRI_PRIVATE_H
#define VEK_PRI_PRIVATE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vek_misc_private.h"

// A sweep event; user_data is the active record it belongs to, or null for
// the start of the next input segment.
struct VekPriPoint {
  double x;
  double y;
  void *user_data;
};

// A queued event and its y key.
struct VekPriItem {
  uint64_t y_key;
  VekPriPoint *point;
};

struct VekPriQ {
  size_t n_items;
  size_t n_items_max;
  VekPriItem *items;
};

// Starting room of the queue.
constexpr size_t kPriInitialItems = 16;

// An integer that orders as y does among doubles that are not NaN: the bits
// of a positive double grow with it, so setting the sign bit puts them above
// every negative one, whose bits, all inverted, grow as it does.  -0 is
// taken as +0, as the two compare equal.
inline uint64_t vek_pri_y_key(double y) {
  if (y == 0) y = 0;
  uint64_t u;
  std::memcpy(&u, &y, sizeof u);
  return u >> 63 ? ~u : u | (uint64_t{1} << 63);
}

// 1 when a's event comes strictly before b's: smaller y, or the same y and
// smaller x.
inline int vek_pri_before(const VekPriItem &a, const VekPriItem &b) {
  if (a.y_key == b.y_key) [[unlikely]]
    return a.point->x < b.point->x;
  return a.y_key < b.y_key;
}

inline VekPriQ *vek_pri_new() {
  VekPriQ *pq = vek_new<VekPriQ>(1);
  pq->n_items = 0;
  pq->n_items_max = kPriInitialItems;
  pq->items = vek_new<VekPriItem>(kPriInitialItems);
  return pq;
}

inline void vek_pri_free(VekPriQ *pq) {
  std::free(pq->items);
  std::free(pq);
}

inline int vek_pri_empty(const VekPriQ *pq) { return pq->n_items == 0; }

// Slot `vacant` is empty: climb while the parent comes strictly after
// `missing`, then put `missing` there.  Bound: the height of the heap.
inline void vek_pri_bubble_up(VekPriQ *pq, size_t vacant, VekPriItem missing) {
  VekPriItem *items = pq->items;
  while (vacant > 0) {
    size_t parent = (vacant - 1) >> 1;
    if (!vek_pri_before(missing, items[parent])) break;
    items[vacant] = items[parent];
    vacant = parent;
  }
  items[vacant] = missing;
}

inline void vek_pri_insert(VekPriQ *pq, VekPriPoint *point) {
  if (pq->n_items == pq->n_items_max) {
    pq->n_items_max *= 2;
    pq->items = vek_renew(pq->items, pq->n_items_max);
  }
  vek_pri_bubble_up(pq, pq->n_items++, VekPriItem{vek_pri_y_key(point->y), point});
}

// Slot 0 is empty and n_items already excludes `missing`: move the earlier
// child up level by level (the right child wins ties), then place `missing`
// from the vacant slot upwards.  Bound: twice the height of the heap.
//
// One level is
//
//   child -= vek_pri_before(items[child - 1], items[child]);
//   items[vacant] = items[child];
//   vacant = child, child = 2 * vacant + 2;
//
// and each comparison waits for the one above it to know which pair to
// read.  While all four grandchildren exist, a step takes two levels: the
// children and both pairs of grandchildren are compared at once (none of
// the three depends on another), and the outcome picks child c and its
// earlier child g without a branch; the same slots and moves as two single
// levels.
inline void vek_pri_sift_down_from_root(VekPriQ *pq, VekPriItem missing) {
  VekPriItem *items = pq->items;
  size_t n = pq->n_items;
  size_t vacant = 0;
  // Bound: the height of the heap, two levels a pass.
  while (4 * vacant + 6 < n) {
    size_t left_first = vek_pri_before(items[2 * vacant + 1], items[2 * vacant + 2]);
    size_t first_of_left = vek_pri_before(items[4 * vacant + 3], items[4 * vacant + 4]);
    size_t first_of_right = vek_pri_before(items[4 * vacant + 5], items[4 * vacant + 6]);
    size_t c = 2 * vacant + 2 - left_first;
    // left_first ? 4 vacant + 4 - first_of_left : 4 vacant + 6 - first_of_right
    size_t g = 4 * vacant + 6 - first_of_right - left_first * (2 + first_of_left - first_of_right);
    items[vacant] = items[c];
    items[c] = items[g];
    vacant = g;
  }
  size_t child = 2 * vacant + 2;
  // Bound: the two levels left at most.
  while (child < n) {
    child -= vek_pri_before(items[child - 1], items[child]);
    items[vacant] = items[child];
    vacant = child;
    child = 2 * vacant + 2;
  }
  if (child == n) {
    items[vacant] = items[n - 1];
    vacant = n - 1;
  }
  vek_pri_bubble_up(pq, vacant, missing);
}

// The first event.  The queue must not be empty.
//
// The sweep reads each event it takes, then the record the event names:
// two loads that miss the cache more often than not.  So while it handles
// this event, the cache fetches the record of the next one (whose event was
// fetched as a child of the top the time before) and the events of the two
// after it.  Only prefetches: nothing is read through user_data.
inline VekPriPoint *vek_pri_choose(VekPriQ *pq) {
  VekPriItem *items = pq->items;
  VekPriPoint *result = items[0].point;
  size_t n = --pq->n_items;
  if (n > 0) {
    vek_pri_sift_down_from_root(pq, items[n]);
    __builtin_prefetch(items[0].point->user_data);
    if (n > 2) {
      __builtin_prefetch(items[1].point);
      __builtin_prefetch(items[2].point);
    }
  }
  return result;
}

#endif
