#pragma once
// The owner of a curve-surface intersection's hit list while the surface-pair routines read it:
// every record goes back to the pool however the reader is left.
#include "runtime/intersection_point.h"

struct CsiHitList {
  IntersectionPoint *head = nullptr;
  CsiHitList() = default;
  explicit CsiHitList(IntersectionPoint *list) : head(list) {}
  CsiHitList(const CsiHitList &) = delete;
  CsiHitList &operator=(const CsiHitList &) = delete;
  ~CsiHitList() { lib_free_intersection_points(head); }
  int count() const {
    int n = 0;
    for (const IntersectionPoint *p = head; p != nullptr; p = p->next) ++n;
    return n;
  }
};
