#include "surfint/pair_curve_hits/csi_hits.h"

#include "runtime/settings/tolerance.h"

namespace {

bool is_undecided(const IntersectionPoint *p) {
  return p->relation_before == CS_UNDECIDED && p->relation_after == CS_UNDECIDED;
}

bool is_on_run(const IntersectionPoint *p) { return p->relation_before == CS_ON && p->relation_after == CS_ON; }

bool is_touching_or_on(int state) {
  return state == CS_TOUCH_INSIDE || state == CS_TOUCH_OUTSIDE || state == CS_ON;
}

// The state on the other side of a point with state on one side: a crossing for CS_INSIDE and
// CS_OUTSIDE, the same state otherwise.
int state_across(int state) {
  if (state == CS_INSIDE) return CS_OUTSIDE;
  if (state == CS_OUTSIDE) return CS_INSIDE;
  return state;
}

bool positions_close(const IntersectionPoint *a, const IntersectionPoint *b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a->position, b->position)) < g_resolution;
}

void empty_record(IntersectionPoint *p) { p->relation_before = p->relation_after = CS_UNDECIDED; }

// Joins last (the last record before a joint) and first (the first after it); before_last is the
// record before last, or null. A record left with both states undecided carries nothing and is
// dropped by the caller.
void csi_hits_join(IntersectionPoint *before_last, IntersectionPoint *last, IntersectionPoint *first) {
  const bool last_decided = last->relation_after != CS_UNDECIDED;
  const bool first_decided = first->relation_before != CS_UNDECIDED;
  if (last_decided && first_decided) return;
  if (last_decided) {
    if (last->relation_after != CS_ON && !positions_close(last, first)) {
      first->relation_before = state_across(first->relation_after);
      return;
    }
    last->position = first->position;
    last->relation_after = CS_UNDECIDED;
  } else if (first_decided) {
    if (first->relation_before != CS_ON && !positions_close(last, first)) {
      last->relation_after = state_across(last->relation_before);
      return;
    }
    first->position = last->position;
    first->relation_before = CS_UNDECIDED;
  }
  // The two records are one meeting: last carries it on.
  last->relation_after = first->relation_after;
  first->relation_after = CS_UNDECIDED;
  IntersectionPoint *after_first = first->next;
  if (last->relation_before == CS_ON) {
    if (last->relation_after == CS_ON) return;  // inside a run along the surface
    if (before_last != nullptr && before_last->relation_before != CS_ON) {
      // The run from before_last to here is a touching contact at before_last.
      before_last->relation_before = state_touching(before_last->relation_before);
      before_last->relation_after = state_touching(last->relation_after);
      empty_record(last);
    } else {
      last->relation_after = state_touching(last->relation_after);
    }
  } else if (last->relation_after == CS_ON) {
    if (after_first != nullptr && after_first->relation_after != CS_ON) {
      after_first->relation_before = state_touching(last->relation_before);
      after_first->relation_after = state_touching(after_first->relation_after);
      empty_record(last);
    } else {
      last->relation_before = state_touching(last->relation_before);
    }
  } else if (is_touching_or_on(last->relation_before)) {
    last->relation_after = state_touching(last->relation_after);
  } else if (is_touching_or_on(last->relation_after)) {
    last->relation_before = state_touching(last->relation_before);
  } else if (last->relation_before == last->relation_after) {
    // The curve returns to the side it came from.
    last->relation_before = last->relation_after = state_touching(last->relation_before);
  }
}

// The list without the given records (each may be null, two may be the same); those go back to
// the pool.
IntersectionPoint *remove_records(IntersectionPoint *list, IntersectionPoint *a, IntersectionPoint *b,
                                  IntersectionPoint *c) {
  IntersectionPoint **link = &list;
  while (*link != nullptr) {
    IntersectionPoint *p = *link;
    if (p == a || p == b || p == c) {
      *link = p->next;
      delete p;
    } else {
      link = &p->next;
    }
  }
  return list;
}

}  // namespace

int state_touching(int state) {
  if (state == CS_INSIDE) return CS_TOUCH_INSIDE;
  if (state == CS_OUTSIDE) return CS_TOUCH_OUTSIDE;
  return state;
}

IntersectionPoint *csi_hits_merge(IntersectionPoint *a, IntersectionPoint *b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  IntersectionPoint *before_last = nullptr, *last = a;
  while (last->next != nullptr) {
    before_last = last;
    last = last->next;
  }
  csi_hits_join(before_last, last, b);
  // A record inside a run along the surface is dropped with the empty ones: the run is told by the
  // records at its ends.
  IntersectionPoint *drop_before_last = before_last != nullptr && is_on_run(before_last) ? before_last : nullptr;
  IntersectionPoint *drop_last = is_undecided(last) || is_on_run(last) ? last : nullptr;
  b = remove_records(b, is_undecided(b) ? b : nullptr, nullptr, nullptr);
  a = remove_records(a, drop_before_last, drop_last, nullptr);
  if (a == nullptr) return b;
  IntersectionPoint *end = a;
  while (end->next != nullptr) end = end->next;
  end->next = b;
  return a;
}

IntersectionPoint *csi_hits_close_seam(IntersectionPoint *list) {
  if (list == nullptr || list->next == nullptr) return list;
  IntersectionPoint *before_last = list, *last = list->next;
  while (last->next != nullptr) {
    before_last = last;
    last = last->next;
  }
  csi_hits_join(before_last, last, list);
  IntersectionPoint *drop_before_last = is_on_run(before_last) ? before_last : nullptr;
  IntersectionPoint *drop_last = is_undecided(last) || is_on_run(last) ? last : nullptr;
  IntersectionPoint *drop_first = is_undecided(list) || is_on_run(list) ? list : nullptr;
  return remove_records(list, drop_before_last, drop_last, drop_first);
}

void csi_hits_collapse_leading_on(IntersectionPoint *head) {
  if (head == nullptr || head->next == nullptr) return;
  IntersectionPoint *second = head->next;
  if (head->relation_before != CS_UNDECIDED || head->relation_after != CS_ON || second->relation_after == CS_UNDECIDED)
    return;
  head->relation_after = state_touching(second->relation_after);
  head->next = second->next;
  delete second;
}
