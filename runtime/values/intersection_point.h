#pragma once
// IntersectionPoint: one point where a curve meets a surface (or another curve), with where the
// curve lies on either side of it. Records come from g_intersection_point_pool and form singly
// linked lists through next; a list handed out belongs to its receiver, who returns every record
// with delete or the whole list with lib_free_intersection_points.
#include <cstddef>
#include <cstdio>

#include "runtime/memory/block_pool.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

// Where the curve lies on one side of an intersection point. The inside of a surface is the side
// its normal points away from; a surface of reversed sense has the two exchanged.
enum ContainmentState : int {
  CS_UNDECIDED = 0,      // outside the bounds or the box, or no decision possible
  CS_INSIDE = 1,
  CS_OUTSIDE = 2,
  CS_TOUCH_INSIDE = 3,   // touches the surface at the point and stays inside
  CS_TOUCH_OUTSIDE = 4,  // touches the surface at the point and stays outside
  CS_ON = 5,             // runs in the surface (a coincident piece)
  CS_ON_BEYOND_BOX = 6,  // as CS_ON, the record lying outside the box of interest
};
constexpr int CONTAINMENT_STATE_COUNT = 7;

// The state's printed name; a fixed text for a code outside the table.
const char *containment_state_name(int state);

extern BlockPool g_intersection_point_pool;

struct IntersectionPoint {
  // A single point at t. An after state of 0 is derived from before: a crossing for CS_INSIDE
  // and CS_OUTSIDE, the same state on both sides otherwise. surface_param is left unset.
  // Inline, with the pool hooks: every curve-surface and curve-curve answer makes its records
  // through them, and a closed-form answer costs little more than its records.
  IntersectionPoint(IntersectionPoint *next_point, const Point3 &at, double t, int before, int after)
      : next(next_point),
        position(at),
        parameter(t),
        range_flag(0),
        range_low(t),
        range_high(t),
        relation_before(before),
        relation_after(after != CS_UNDECIDED ? after
                       : before == CS_INSIDE  ? CS_OUTSIDE
                       : before == CS_OUTSIDE ? CS_INSIDE
                                              : before) {}

  static void *operator new(std::size_t) { return g_intersection_point_pool.alloc(); }
  static void operator delete(void *memory) { g_intersection_point_pool.free(memory); }

  // One line: the position, the parameter (or the range of a spread contact) and both states.
  void debug_print(FILE *stream) const;

  IntersectionPoint *next;
  Point3 position;
  double parameter;
  Param2 surface_param;  // set only by the routines that find it on the surface
  int range_flag;        // 1: the curve stays within the resolution over [range_low, range_high]
  double range_low;
  double range_high;
  int relation_before;  // a ContainmentState
  int relation_after;
};

extern "C" {
// Returns every record of the list to the pool; the caller's pointer is left as it is. A list
// whose links close into a cycle has each record returned once.
void lib_free_intersection_points(IntersectionPoint *list);
}
