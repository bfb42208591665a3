#pragma once
// The owner of a curve-surface intersection's hit list while the surface-pair routines read it:
// every record goes back to the pool however the reader is left.
#include "runtime/values/intersection_point.h"
#include "runtime/settings/tolerance.h"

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

// Drops every hit within g_resolution of the one kept before it (and, for the hits of a closed
// curve, a last hit within g_resolution of the first): a near-tangency reports one meeting more
// than once. A touching state of a dropped hit passes to the one kept.
inline void csi_merge_close_hits(IntersectionPoint *head, bool closed) {
  const auto touching = [](const IntersectionPoint *p) {
    return p->relation_before == CS_TOUCH_INSIDE || p->relation_before == CS_TOUCH_OUTSIDE;
  };
  const auto merge = [&](IntersectionPoint *kept, IntersectionPoint *duplicate) {
    if (touching(duplicate) && !touching(kept)) {
      kept->relation_before = duplicate->relation_before;
      kept->relation_after = duplicate->relation_after;
    }
  };
  for (IntersectionPoint *kept = head; kept != nullptr; kept = kept->next) {
    while (kept->next != nullptr) {
      Vector3 gap;
      if (vec3_length(point3_diff(gap, kept->next->position, kept->position)) >= g_resolution) break;
      IntersectionPoint *duplicate = kept->next;
      kept->next = duplicate->next;
      merge(kept, duplicate);
      delete duplicate;
    }
  }
  if (!closed || head == nullptr || head->next == nullptr) return;
  IntersectionPoint *before_last = head;
  while (before_last->next->next != nullptr) before_last = before_last->next;
  Vector3 gap;
  if (vec3_length(point3_diff(gap, before_last->next->position, head->position)) >= g_resolution) return;
  merge(head, before_last->next);
  delete before_last->next;
  before_last->next = nullptr;
}
