#pragma once
// IntersectionPointNode: one point of an intersection branch in an ordered point list, with the
// branch's tangent there. The analytic surface-pair intersectors describe a branch that has no
// closed form by such a list, refine it until a curve can be fitted through it, and fit it.
//
// Lists come in three shapes, and every walk accepts all three: open (the last next is null),
// closed (the last next is the list's own head; one node may point to itself) and joined (list 1
// runs into list 2's head, and list 2 may run back into list 1's). A walk starts at a head and
// stops at a null next, back at its own head, or at the other list's head. Nodes live on the
// general heap and are owned by the list that holds them.
#include <cstdio>

#include "runtime/values/intersection_point.h"
#include "runtime/values/vector_types.h"

// What a node says of the box slab of one surface.
enum SlabEvent : int {
  SLAB_NONE = 0,
  SLAB_ENTERS = 1,  // the branch enters the slab at the node
  SLAB_LEAVES = 2,  // the branch leaves it
};

enum PointNodeState : int {
  POINT_NODE_ORDINARY = 1,
  POINT_NODE_OUTSIDE = 2,  // outside the region of interest: no chord from it is refined
};

struct IntersectionPointNode {
  // A null direction leaves the direction zero, to be set later.
  IntersectionPointNode(IntersectionPointNode *next_node, const Point3 &at, const Vector3 *tangent);

  IntersectionPointNode *next;
  Point3 point;
  Vector3 direction;  // along the branch's running sense; its length means nothing
  double param = 0.0;  // on the surface that orders the list (an angle on a torus or cone)
  int not_crossing = 0;  // set by the cone generator search: the hit was not a clean crossing
  int slab_event_a = SLAB_NONE;
  int slab_event_b = SLAB_NONE;
  int state = POINT_NODE_ORDINARY;
};

// The node after node in a walk of the list headed by head, with other_head (or null) the head of
// the list it may be joined to: null at the end of the walk.
inline IntersectionPointNode *point_list_step(const IntersectionPointNode *node, const IntersectionPointNode *head,
                                              const IntersectionPointNode *other_head) {
  IntersectionPointNode *after = node->next;
  return after == head || (after != nullptr && after == other_head) ? nullptr : after;
}

// The last node of a walk of the list (null for an empty list).
IntersectionPointNode *point_list_last(IntersectionPointNode *head, const IntersectionPointNode *other_head);
// The number of nodes a walk of the list meets.
int point_list_length(const IntersectionPointNode *head, const IntersectionPointNode *other_head);

// Deletes every node of a walk of the list headed by *head (ended by other_head, which may be
// null) and sets *head to null.
void point_list_free(IntersectionPointNode **head, const IntersectionPointNode *other_head);

// Owner of a pair of lists, freeing both when an error unwinds through their maker.
struct PointListPair {
  IntersectionPointNode *head1 = nullptr;
  IntersectionPointNode *head2 = nullptr;
  PointListPair() = default;
  PointListPair(const PointListPair &) = delete;
  PointListPair &operator=(const PointListPair &) = delete;
  ~PointListPair();
};

// 1 when the tangent line from p0 along d0 and the one from p1 along d1 come closest at
// q0 = p0 + s d0 and q1 = p1 + u d1 with s >= 0 and u <= 0 (the lines meet ahead of p0 and behind
// p1), else 0; 0 too when the tangents are parallel within g_direction_tolerance. The points are
// written either way when the tangents are not parallel.
int ssi_tangent_lines_meet(const Point3 &p0, const Vector3 &d0, const Point3 &p1, const Vector3 &d1, Point3 *q0,
                           Point3 *q1);

// 1 unless the curve crosses the surface at the hit: both of its states, before and after, are
// CS_INSIDE or CS_OUTSIDE.
int csi_hit_is_not_crossing(const IntersectionPoint *hit);

// Each node of both lists (point, parameter, state, and the slab events that are set) and how
// each list ends: open, closed, or running into the other. A null stream prints nothing.
void point_lists_debug_print(const IntersectionPointNode *head1, const IntersectionPointNode *head2, FILE *stream);
