/*
 * Edits the singly linked lists of records where a curve meets a surface, and builds the records
 * for a curve that lies in it. Routines that return a list hand back the head to use from then on,
 * because the old first record may have been freed or may no longer come first. Clipping to a
 * bounded piece moves a periodic list into the window round the piece, snaps records onto ends
 * known to lie on the surface, then cuts below the start and beyond the end. It depends on records
 * ascending in parameter and on the bound ends having been classified beforehand.
 */
#include "curveint/csi_hit_lists.h"

#include <cmath>

#include "curveint/csi_constants.h"
#include "curveint/csi_trace.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

namespace {

// A coincident side counts whether or not the box holds the point, so cutting by parameter treats
// both states alike.
bool is_on(int state) { return state == CS_ON || state == CS_ON_BEYOND_BOX; }

IntersectionPoint *last_of(IntersectionPoint *list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Without a range flag the range collapses onto the new parameter; a flagged record keeps the
// range it had.
void set_point(IntersectionPoint *r, const Point3 &at, double t) {
  r->position = at;
  r->parameter = t;
  if (r->range_flag == 0) r->range_low = r->range_high = t;
}

void shift(IntersectionPoint *r, double by) {
  r->parameter += by;
  r->range_low += by;
  r->range_high += by;
}

// A copy of r moved by one period (by), linked to next.
IntersectionPoint *shifted_copy(const IntersectionPoint *r, double by, IntersectionPoint *next) {
  IntersectionPoint *copy = new IntersectionPoint(*r);
  copy->next = next;
  shift(copy, by);
  return copy;
}

// Only an end still marked BOUND_POINT is tested, so an unbounded or already classified end keeps
// its kind and a repeated call changes nothing. An end on the surface but outside the box becomes
// BOUND_OFF.
void classify_end(CurveBoundEnd &end, const Box3 *box, const SurfaceDef *surface) {
  if (end.kind != BOUND_POINT) return;
  const bool on = Box3::contains_point(box, end.point) &&
                  surface->contains_point(&end.point, CSI_ON_TOLERANCE, nullptr, nullptr) != 0;
  end.kind = on ? BOUND_ON : BOUND_OFF;
}

// A coincidence record at a bounded end: on inside the box, beyond it outside, where the outer
// side is undecided.
IntersectionPoint *coincident_end(const CurveBoundEnd &end, const Box3 *box, bool is_start, IntersectionPoint *next) {
  const bool inside = Box3::contains_point(box, end.point) != 0;
  const int state = inside ? CS_ON : CS_ON_BEYOND_BOX;
  IntersectionPoint *r = new IntersectionPoint(next, end.point, end.parameter, state, state);
  if (!inside) (is_start ? r->relation_before : r->relation_after) = CS_UNDECIDED;
  return r;
}

int end_state(const CurveBoundEnd &end) { return end.kind == BOUND_ON ? CS_ON : CS_ON_BEYOND_BOX; }

// Records below lo go, except the last one when it starts a coincident piece running into the
// bounded piece: that one is cut at lo.
IntersectionPoint *clip_start(IntersectionPoint *list, double lo) {
  // With lo = 2 and records at 0.5 and 1.5, the first is freed because its successor is also below
  // lo. The one at 1.5 moves to 2 if the curve is in the surface after it, and is freed otherwise.
  while (list != nullptr && list->parameter < lo) {
    const bool last_below = list->next == nullptr || list->next->parameter >= lo;
    if (last_below && is_on(list->relation_after)) {
      set_point(list, list->position, lo);
      list->relation_before = CS_UNDECIDED;
      break;
    }
    csi_remove_after(&list, nullptr);
  }
  return list;
}

// Keeps the records up to hi and frees the rest. A coincident piece that runs across hi is cut
// there: with hi = 5 and records at 3 and 7, the one at 7 moves to 5 if its side before is on the
// surface. The result is null when nothing remains.
IntersectionPoint *clip_end(IntersectionPoint *list, double hi) {
  IntersectionPoint *keep = nullptr;
  for (IntersectionPoint *r = list; r != nullptr && r->parameter <= hi; r = r->next) keep = r;
  IntersectionPoint *beyond = keep != nullptr ? keep->next : list;
  // The exact comparison suffices because snapping has written the bound's own parameter into a
  // record at an end on the surface; such a record already closes the piece.
  if ((keep == nullptr || keep->parameter != hi) && beyond != nullptr && is_on(beyond->relation_before)) {
    set_point(beyond, beyond->position, hi);
    beyond->relation_after = CS_UNDECIDED;
    keep = beyond;
  }
  IntersectionPoint *rest = keep != nullptr ? keep->next : list;
  if (keep != nullptr) keep->next = nullptr;
  lib_free_intersection_points(rest);
  return keep != nullptr ? list : nullptr;
}

// The interval within which a point merges with r.
bool merges_with(const IntersectionPoint *r, double t, double dt) {
  // A flagged record merges over its own range and ignores dt, so a spread contact absorbs points
  // further away than dt.
  return r->range_flag != 0 ? r->range_low <= t && t <= r->range_high
                            : r->parameter - dt <= t && t <= r->parameter + dt;
}

}  // namespace

// A null prev removes the head, which is why the list is passed by address. The result is the
// record that followed the deleted one, or null if there was nothing to delete or nothing
// followed.
IntersectionPoint *csi_remove_after(IntersectionPoint **list, IntersectionPoint *prev) {
  IntersectionPoint **link = prev != nullptr ? &prev->next : list;
  IntersectionPoint *gone = *link;
  if (gone == nullptr) return nullptr;
  *link = gone->next;
  delete gone;
  return *link;
}

// Must run before clipping to bounds, since snapping acts on BOUND_ON ends and leaves BOUND_POINT
// ones alone.
void csi_classify_bound_ends(CurveBounds *bounds, const Box3 *box, const SurfaceDef *surface) {
  if (bounds == nullptr) raise_error(MSG_CURVE_BOUNDS_MISSING);
  classify_end(bounds->start, box, surface);
  classify_end(bounds->end, box, surface);
}

IntersectionPoint *csi_coincident_result(const Box3 *box, const CurveBounds *bounds) {
  if (!bounds->start.bounded() && !bounds->end.bounded())
    return new IntersectionPoint(nullptr, bounds->start.point, bounds->start.parameter, CS_ON_BEYOND_BOX,
                                 CS_ON_BEYOND_BOX);
  HitList list;
  // The end record is made first because the start record is then linked in front of it, giving
  // ascending order.
  if (bounds->end.bounded()) list.head = coincident_end(bounds->end, box, false, nullptr);
  if (bounds->start.bounded()) list.head = coincident_end(bounds->start, box, true, list.head);
  return list.release();
}

// Needs a non-null record and ascending parameters, and searches forwards only. With records at 4
// and 6, t = 5.2 gives 6 (0.8 away against 1.2), while t = 5 is a tie and stays at 4.
IntersectionPoint *csi_nearest_hit(IntersectionPoint *from, double t) {
  IntersectionPoint *r = from;
  while (r->next != nullptr &&
         (t >= r->next->parameter || std::fabs(t - r->next->parameter) < std::fabs(t - r->parameter)))
    r = r->next;
  return r;
}

void csi_snap_to_bound_ends(IntersectionPoint *list, const CurveBounds *bounds) {
  if (list == nullptr) return;
  const CurveBoundEnd &start = bounds->start, &end = bounds->end;
  if (list->next == nullptr && is_on(list->relation_before) && is_on(list->relation_after)) {
    // The curve lies in the surface but only one point was reported: one record at each end.
    const int end_on = end_state(end);
    list->next = new IntersectionPoint(nullptr, end.point, end.parameter, end_on, end_on);
    // The flag must be cleared first, or set_point would leave the old range in place.
    list->range_flag = 0;
    set_point(list, start.point, start.parameter);
    list->relation_before = list->relation_after = end_state(start);
    return;
  }
  if (start.kind == BOUND_ON) {
    IntersectionPoint *first = csi_nearest_hit(list, start.parameter);
    if (end.kind == BOUND_ON) {
      // Searching from the start's record keeps the end's record from landing in front of it.
      IntersectionPoint *last = csi_nearest_hit(first, end.parameter);
      if (last == first) {
        // One record serves both ends: the piece between lies in the surface.
        last = new IntersectionPoint(*first);
        last->next = first->next;
        first->next = last;
        last->relation_before = last->relation_after = CS_ON;
        first->relation_before = first->relation_after = CS_ON;
      }
      set_point(last, end.point, end.parameter);
    }
    set_point(first, start.point, start.parameter);
  } else if (end.kind == BOUND_ON) {
    set_point(csi_nearest_hit(list, end.parameter), end.point, end.parameter);
  }
}

// Shifts the list by whole periods into a window one period long, centred on the middle of lo and
// hi. For lo = 1, hi = 3 and period 6 the window is -1 to 5, and a first record at 8 moves by -6
// to 2. The list must span no more than one period, because records past the window are moved back
// only once.
IntersectionPoint *csi_normalise_periodic(IntersectionPoint *list, double lo, double hi, double period) {
  if (list == nullptr || period <= 0.0) return list;
  const double window_low = (lo + hi - period) * CSI_HALF;
  const double window_high = window_low + period;
  double by = 0.0;
  if (list->parameter < window_low)
    by = std::ceil((window_low - list->parameter) / period) * period;
  else if (list->parameter > window_high)
    by = -std::ceil((list->parameter - window_high) / period) * period;
  if (by != 0.0)
    for (IntersectionPoint *r = list; r != nullptr; r = r->next) shift(r, by);

  // The records past the window go one period back, in front of the others.
  IntersectionPoint *front_last = list;
  while (front_last->next != nullptr && front_last->next->range_low < window_high) front_last = front_last->next;
  // The split goes by range_low, so a spread contact that straddles the window's upper edge stays
  // with the front part.
  IntersectionPoint *moved = front_last->next;
  if (moved == nullptr) return list;
  front_last->next = nullptr;
  IntersectionPoint *moved_last = moved;
  for (IntersectionPoint *r = moved;; r = r->next) {
    shift(r, -period);
    moved_last = r;
    if (r->next == nullptr) break;
  }
  csi_trace_list(CSI_TRACE_STAGES, "periodic window, moved part", moved);
  csi_trace_list(CSI_TRACE_STAGES, "periodic window, front part", list);
  if (std::fabs(list->parameter - moved_last->parameter) < g_resolution) {
    // One point seen from both sides of the seam.
    moved_last->range_high = list->range_high;
    csi_remove_after(&list, nullptr);
  }
  moved_last->next = list;
  return moved;
}

IntersectionPoint *csi_clip_to_bounds(IntersectionPoint *list, const CurveBounds *bounds, double period) {
  if (bounds == nullptr || list == nullptr) return list;
  const CurveBoundEnd &start = bounds->start, &end = bounds->end;
  if (!start.bounded() && !end.bounded()) return list;
  // The holder owns the list from here on, and release() gives it back to the caller.
  HitList hits(list);
  csi_trace_list(CSI_TRACE_STAGES, "clip to bounds", hits.head);
  if (period != 0.0 && start.bounded() && end.bounded()) {
    hits.head = csi_normalise_periodic(hits.head, start.parameter, end.parameter, period);
    if (start.kind == BOUND_ON && end.kind == BOUND_ON) {
      // A closed piece on the surface: the records at both ends of the period must exist.
      IntersectionPoint *first = hits.head, *last = last_of(hits.head);
      // Both tests are made before the list changes, and last still names the original last record
      // when the copy for the front is taken. For a piece from 0 to 6 with period 6 and a single
      // record at 0, only a copy at 6 is added.
      const bool append = last->range_high < end.parameter;
      const bool prepend = first->range_low > start.parameter;
      if (append) last->next = shifted_copy(first, period, nullptr);
      if (prepend) hits.head = shifted_copy(last, -period, hits.head);
    }
    csi_trace_list(CSI_TRACE_STAGES, "periodic", hits.head);
  }
  // Snapping has to come before cutting: a record that rounding left just outside an end on the
  // surface would otherwise be dropped by the exact comparisons below.
  csi_snap_to_bound_ends(hits.head, bounds);
  if (start.bounded()) hits.head = clip_start(hits.head, start.parameter);
  if (end.bounded()) hits.head = clip_end(hits.head, end.parameter);
  csi_trace_list(CSI_TRACE_STAGES, "clipped", hits.head);
  return hits.release();
}

// Isolated hits outside the box are freed. Coincident ones stay, because the piece they delimit
// may still run through the box.
IntersectionPoint *csi_clip_to_box(IntersectionPoint *list, const Box3 *box) {
  if (box == nullptr) return list;
  IntersectionPoint **link = &list;
  while (*link != nullptr) {
    IntersectionPoint *r = *link;
    if (box->contains_point(r->position)) {
      link = &r->next;
    } else if (is_on(r->relation_before) || is_on(r->relation_after)) {
      // Each side is judged separately: CS_OUTSIDE before and CS_ON after become CS_UNDECIDED and
      // CS_ON_BEYOND_BOX.
      r->relation_before = is_on(r->relation_before) ? CS_ON_BEYOND_BOX : CS_UNDECIDED;
      r->relation_after = is_on(r->relation_after) ? CS_ON_BEYOND_BOX : CS_UNDECIDED;
      link = &r->next;
    } else {
      *link = r->next;
      delete r;
    }
  }
  return list;
}

IntersectionPoint *csi_reverse_hits(IntersectionPoint *list) {
  IntersectionPoint *reversed = nullptr;
  while (list != nullptr) {
    IntersectionPoint *r = list;
    list = list->next;
    const double low = r->range_low;
    r->parameter = -r->parameter;
    r->range_low = -r->range_high;
    r->range_high = -low;
    const int before = r->relation_before;
    r->relation_before = r->relation_after;
    r->relation_after = before;
    r->next = reversed;
    reversed = r;
  }
  return reversed;
}

// Coincident and undecided states have no opposite side and come back unchanged.
int csi_swapped_state(int state) {
  switch (state) {
    case CS_INSIDE: return CS_OUTSIDE;
    case CS_OUTSIDE: return CS_INSIDE;
    case CS_TOUCH_INSIDE: return CS_TOUCH_OUTSIDE;
    case CS_TOUCH_OUTSIDE: return CS_TOUCH_INSIDE;
    default: return state;
  }
}

IntersectionPoint *csi_swap_sides(IntersectionPoint *list) {
  for (IntersectionPoint *r = list; r != nullptr; r = r->next) {
    r->relation_before = csi_swapped_state(r->relation_before);
    r->relation_after = csi_swapped_state(r->relation_after);
  }
  return list;
}

// Updates the first record the point merges with, then deletes any followers within dt of it;
// without a match a new record goes in by parameter. Across the seam, with period 10 and dt 0.1, a
// point at 9.97 merges with a first record at 0.02, which then gets the parameter -0.03.
IntersectionPoint *csi_insert_hit(IntersectionPoint *list, const Point3 &position, double t, double dt, double period,
                                  int before, int after) {
  IntersectionPoint *prev = nullptr;
  for (IntersectionPoint *r = list; r != nullptr; prev = r, r = r->next) {
    // The first and last records are also tried one period away, across the seam; the record
    // keeps the parameter of its own period so the list stays ascending.
    double at = t;
    bool found = merges_with(r, t, dt);
    if (!found && period != 0.0 && r == list && merges_with(r, t - period, dt)) found = true, at = t - period;
    if (!found && period != 0.0 && r->next == nullptr && merges_with(r, t + period, dt)) found = true, at = t + period;
    if (found) {
      // CS_ON on a side, whether recorded or passed in, leaves that side of the record as it was,
      // so a known coincidence is not overwritten by a crossing or touching state.
      if (before != CS_ON && r->relation_before != CS_ON) r->relation_before = before;
      if (after != CS_ON && r->relation_after != CS_ON) r->relation_after = after;
      r->position = position;
      r->parameter = at;
      while (r->next != nullptr && std::fabs(r->next->parameter - at) <= dt) csi_remove_after(&list, r);
      return list;
    }
    if (r->parameter > t) {
      IntersectionPoint *added = new IntersectionPoint(r, position, t, before, after);
      if (prev != nullptr) prev->next = added;
      return prev != nullptr ? list : added;
    }
  }
  // Reached when no record lies above t, or when the list is empty and the new record becomes its
  // head.
  IntersectionPoint *added = new IntersectionPoint(nullptr, position, t, before, after);
  if (prev != nullptr) prev->next = added;
  return prev != nullptr ? list : added;
}
