/*
 * Holds the walks, the freeing and the printing of point lists, together with two geometric tests
 * used while lists are built and refined. The walks advance with point_list_step, which ends them
 * at a null next, at the list's own head or at the other list's head, so open, closed and joined
 * lists need no separate code.
 */
#include "surfint/records/intersection_point_node.h"

#include "runtime/messages/debug_print.h"

IntersectionPointNode::IntersectionPointNode(IntersectionPointNode *next_node, const Point3 &at,
                                             const Vector3 *tangent)
    : next(next_node), point(at), direction(tangent != nullptr ? *tangent : g_zero_vector) {}

IntersectionPointNode *point_list_last(IntersectionPointNode *head, const IntersectionPointNode *other_head) {
  if (head == nullptr) return nullptr;
  IntersectionPointNode *node = head;
  for (IntersectionPointNode *after; (after = point_list_step(node, head, other_head)) != nullptr;) node = after;
  return node;
}

int point_list_length(const IntersectionPointNode *head, const IntersectionPointNode *other_head) {
  int n = 0;
  for (const IntersectionPointNode *node = head; node != nullptr; node = point_list_step(node, head, other_head)) ++n;
  return n;
}

void point_list_free(IntersectionPointNode **head, const IntersectionPointNode *other_head) {
  IntersectionPointNode *node = *head;
  while (node != nullptr) {
    // The next node is read before the current one is deleted. *head keeps its value until the
    // loop ends, because a closed list is recognised by comparing with it.
    IntersectionPointNode *after = point_list_step(node, *head, other_head);
    delete node;
    node = after;
  }
  *head = nullptr;
}

PointListPair::~PointListPair() {
  // A list 2 that runs back into list 1 is cut off it first, so that no walk meets a freed head.
  IntersectionPointNode *last2 = point_list_last(head2, head1);
  if (last2 != nullptr && head1 != nullptr && last2->next == head1) last2->next = nullptr;
  // The walk of list 1 stops at head2 without freeing it, so a list 2 that list 1 runs into is
  // freed once, by the next call.
  point_list_free(&head1, head2);
  point_list_free(&head2, nullptr);
}

// Solves for the closest points of the two lines through the common normal n = d0 × d1. With p0 at
// the origin, d0 = (1, 0, 0), p1 = (2, 2, 0) and d1 = (0, 1, 0), s is 2 and u is -2, both points
// are (2, 0, 0) and the answer is 1.
int ssi_tangent_lines_meet(const Point3 &p0, const Vector3 &d0, const Point3 &p1, const Vector3 &d1, Point3 *q0,
                           Point3 *q1) {
  Vector3 n, gap, across;
  vec3_cross(n, d0, d1);
  const double nn = vec3_dot(n, n);
  // Returns before dividing by nn, leaving q0 and q1 unwritten. The directions are not normalised
  // here, so the length compared is the sine of their angle times both lengths.
  if (std::sqrt(nn) < g_direction_tolerance) return 0;
  point3_diff(gap, p1, p0);
  const double s = vec3_dot(gap, vec3_cross(across, d1, n)) / nn;
  const double u = vec3_dot(gap, vec3_cross(across, d0, n)) / nn;
  Vector3 step;
  point3_add_vec(*q0, p0, vec3_scale(step, s, d0));
  point3_add_vec(*q1, p1, vec3_scale(step, u, d1));
  return s >= 0.0 && u <= 0.0 ? 1 : 0;
}

// Each state is judged by itself: inside then outside gives 0, while a third state on either side
// gives 1.
int csi_hit_is_not_crossing(const IntersectionPoint *hit) {
  auto clean = [](int state) { return state == CS_INSIDE || state == CS_OUTSIDE; };
  return clean(hit->relation_before) && clean(hit->relation_after) ? 0 : 1;
}

namespace {

void print_list(const char *label, const IntersectionPointNode *head, const IntersectionPointNode *other_head,
                FILE *stream) {
  std::fprintf(stream, "%s:%s\n", label, head == nullptr ? " empty" : "");
  const IntersectionPointNode *node = head;
  for (const IntersectionPointNode *after; node != nullptr; node = after) {
    std::fputs("  point ", stream);
    point3_debug_print(node->point, stream);
    std::fputs(" param ", stream);
    debug_print_double(node->param, stream);
    std::fputs(node->state == POINT_NODE_OUTSIDE ? " outside" : " ordinary", stream);
    if (node->slab_event_a != SLAB_NONE) std::fprintf(stream, " slab a %d", node->slab_event_a);
    if (node->slab_event_b != SLAB_NONE) std::fprintf(stream, " slab b %d", node->slab_event_b);
    std::fputc('\n', stream);
    after = point_list_step(node, head, other_head);
    // Leaves the loop with node still on the last node, whose next then tells how the list ends.
    if (after == nullptr) break;
  }
  if (node == nullptr) return;
  if (node->next == nullptr) {
    std::fputs("  open\n", stream);
  } else if (node->next == head) {
    std::fputs("  closed\n", stream);
  } else {
    std::fputs("  runs into the other list\n", stream);
  }
}

}  // namespace

void point_lists_debug_print(const IntersectionPointNode *head1, const IntersectionPointNode *head2, FILE *stream) {
  if (stream == nullptr) return;
  print_list("list 1", head1, head2, stream);
  // The heads change places so that each walk stops where it would enter the other list.
  print_list("list 2", head2, head1, stream);
}
