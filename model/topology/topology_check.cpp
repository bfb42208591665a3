/*
 * Walks the links that start at one model object and raises an error where they break or do not
 * end, without changing the model. The object's class picks the walks, and each walk follows one
 * kind of link: the members of a list are stepped over, not checked themselves. A whole model is
 * therefore covered only when each of its objects goes through the table version, which is
 * installed as the restore hook at load.
 */
#include "model/topology/topology_check.h"

#include "model/attributes/attribute.h"
#include "model/files/restore_hooks.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/wire.h"

// A next-linked list that must end at null.
template <class T>
static void check_list_ends(const T *head) {
  TopologyWalk walk(T::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // Null is the loop's only exit of its own, so on a cyclic list it is walk.step() that has to
  // raise.
  for (const T *item = head; item != nullptr; item = item->next) walk.step();
}

// A loop's ring: closes at its first half-edge, each step's previous pointing back.
static void check_loop_ring(const Loop *loop) {
  const HalfEdge *first = loop->first_half_edge;
  if (first == nullptr) return;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  const HalfEdge *half_edge = first;
  do {
    walk.step();
    const HalfEdge *following = half_edge->next;
    // The back link is compared at each step, so a ring that misses its start is caught here: in
    // A, B, C, B the step from C finds that B's previous is A and raises. A lone half-edge passes
    // when its next and previous are both itself.
    if (following == nullptr || following->previous != half_edge) raise_error(MSG_TOPOLOGY_RING_BROKEN);
    half_edge = following;
  } while (half_edge != first);
}

// A wire's chain: ends at null or comes back to its first half-edge.
static void check_wire_chain(const Wire *wire) {
  const HalfEdge *first = wire->first_half_edge;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (const HalfEdge *half_edge = first; half_edge != nullptr;) {
    walk.step();
    half_edge = half_edge->next;
    // Tested after advancing, because at the start half_edge equals first. A chain A, B, C, B
    // never meets A again, and only walk.step() ends it.
    if (half_edge == first) return;
  }
}

// An edge's partner ring: its only half-edge has no partner; two or more close at the first.
static void check_partner_ring(const Edge *edge) {
  const HalfEdge *first = edge->half_edge;
  if (first == nullptr || first->partner == nullptr) return;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  const HalfEdge *half_edge = first;
  do {
    walk.step();
    half_edge = half_edge->partner;
    // Once the first half-edge has a partner, a null further on is an error: A to B to null
    // raises.
    if (half_edge == nullptr) raise_error(MSG_TOPOLOGY_RING_BROKEN);
  } while (half_edge != first);
}

static void check_parent_chain(const FaceGroup *group) {
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const FaceGroup *ancestor = group->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    walk.step();
    // Finds a cycle that runs through group itself; one further up that never returns to group is
    // left to walk.step().
    if (ancestor == group) raise_error(MSG_TOPOLOGY_LIST_TOO_LONG);
  }
}

static void check_attribute_list(const ModelObject *object) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const Attribute *a = static_cast<const Attribute *>(object->first_attribute); a != nullptr; a = a->next) {
    guard.step(a);
  }
}

void topology_check_object(const ModelObject *object) {
  if (object == nullptr) return;
  // check_attribute_list casts the list head without a test, so its class is established here
  // first.
  if (object->first_attribute != nullptr && topology_is<Attribute>(object->first_attribute)) {
    check_attribute_list(object);
  }
  if (topology_is<Body>(object)) {
    const auto *body = static_cast<const Body *>(object);
    check_list_ends(body->first_region);
    check_list_ends(body->first_wire);
  } else if (topology_is<Region>(object)) {
    check_list_ends(static_cast<const Region *>(object)->first_shell);
  } else if (topology_is<Shell>(object)) {
    const auto *shell = static_cast<const Shell *>(object);
    check_list_ends(shell->first_group);
    check_list_ends(shell->first_ungrouped_face);
  } else if (topology_is<FaceGroup>(object)) {
    const auto *group = static_cast<const FaceGroup *>(object);
    check_parent_chain(group);
    check_list_ends(group->first_child);
    check_list_ends(group->first_own_face);
  } else if (topology_is<Face>(object)) {
    check_list_ends(static_cast<const Face *>(object)->first_loop);
  } else if (topology_is<Loop>(object)) {
    check_loop_ring(static_cast<const Loop *>(object));
  } else if (topology_is<Wire>(object)) {
    check_wire_chain(static_cast<const Wire *>(object));
  } else if (topology_is<Edge>(object)) {
    check_partner_ring(static_cast<const Edge *>(object));
  }
}

void topology_check_objects(ModelObject **table, int count) {
  for (int i = 0; i < count; ++i) topology_check_object(table[i]);
}

// Every restored file is checked before its objects are handed out.
static const bool g_topology_restore_check_installed = [] {
  // The bool exists only so that this assignment runs during static initialization.
  g_restore_check_hook = &topology_check_objects;
  return true;
}();
