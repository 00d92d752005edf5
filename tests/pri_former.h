// The event queue of the intersector as it was before its slots held
// integer y keys and its removal took two levels a step: (y, x) copied
// beside each event, one level at a time; the code as it was, in a record.
// The oracle of the order in which events of equal key come out (the
// sweep's writer calls follow it), and the baseline of the queue's
// benchmark.
#ifndef VEK_TEST_PRI_FORMER_H
#define VEK_TEST_PRI_FORMER_H

#include <cstddef>
#include <cstdlib>

#include "vek_misc_private.h"
#include "vek_pri_private.h"

namespace vek_test {

struct FormerPriQ {
  struct Item {
    double y, x;
    VekPriPoint *point;
  };
  int n_items = 0;
  int n_items_max = 16;
  Item *items = vek_new<Item>(16);

  FormerPriQ() = default;
  FormerPriQ(const FormerPriQ &) = delete;
  FormerPriQ &operator=(const FormerPriQ &) = delete;
  ~FormerPriQ() { std::free(items); }

  // Slot `vacant` is empty: climb while the parent comes strictly after
  // `missing`, then put `missing` there.
  void bubble_up(int vacant, Item missing) {
    while (vacant > 0) {
      int parent = (vacant - 1) >> 1;
      const Item &p = items[parent];
      if (!(p.y > missing.y || (p.y == missing.y && p.x > missing.x))) break;
      items[vacant] = p;
      vacant = parent;
    }
    items[vacant] = missing;
  }

  void insert(VekPriPoint *point) {
    if (n_items == n_items_max) {
      n_items_max = n_items_max ? 2 * n_items_max : 1;
      items = vek_renew(items, static_cast<size_t>(n_items_max));
    }
    bubble_up(n_items++, Item{point->y, point->x, point});
  }

  // Slot 0 is empty and n_items already excludes `missing`: move the
  // earlier child up level by level (the right child wins ties), then place
  // `missing` from the vacant slot upwards.
  void sift_down_from_root(Item missing) {
    int n = n_items;
    int vacant = 0;
    int child = 2;
    while (child < n) {
      const Item &l = items[child - 1], &r = items[child];
      if (l.y < r.y || (l.y == r.y && l.x < r.x)) child--;
      items[vacant] = items[child];
      vacant = child;
      child = 2 * vacant + 2;
    }
    if (child == n) {
      items[vacant] = items[n - 1];
      vacant = n - 1;
    }
    bubble_up(vacant, missing);
  }

  VekPriPoint *choose() {
    VekPriPoint *result = items[0].point;
    n_items--;
    if (n_items > 0) sift_down_from_root(items[n_items]);
    return result;
  }
};

} // namespace vek_test

#endif
