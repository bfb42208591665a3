/*
 * Turns wires round and takes single faces out of bodies, keeping the half-edge links consistent
 * as pieces disappear. Connected pieces are found by running an index over an ObjectList that
 * grows during the loop, which ends only if add ignores an object already listed. Extraction
 * copies the face first, then detaches the original, deletes the body's wires, removes the edges
 * nothing else uses and regroups the rest. The object at the end enters two of the functions in
 * g_operation_workers.
 */
#include "operations/building/wire_reverse.h"

#include <vector>

#include "model/objects/object_list.h"
#include "model/objects/operation_workers.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/tidying/body_transform.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/building/connected_split.h"
#include "operations/building/face_extraction.h"
#include "runtime/messages/message_codes.h"

void wire_reverse(Wire *wire) {
  if (wire == nullptr || wire->first_half_edge == nullptr) return;
  ObjectList reached;
  reached.add(wire->first_half_edge);
  // Only wire half-edges are followed: a loop's half-edge turned round would run against its loop.
  for (int i = 0; i < reached.count(); ++i) {
    auto *half_edge = static_cast<HalfEdge *>(reached.get(i));
    for (HalfEdge *link : {half_edge->next, half_edge->previous, half_edge->partner})
      if (link != nullptr && link->wire() != nullptr) reached.add(link);
  }
  // Turning starts only when the search is complete, so the search reads links that are still
  // unchanged. Each half-edge must be turned exactly once, as a second turn would undo the first.
  for (int i = 0; i < reached.count(); ++i) {
    auto *half_edge = static_cast<HalfEdge *>(reached.get(i));
    half_edge->reverse();
    // Saved because set_next overwrites it. At an open end, where B has previous A and next B, the
    // swap gives next A and previous B, so the self-link that marks the end moves to the other
    // side.
    HalfEdge *next = half_edge->next;
    half_edge->set_next(half_edge->previous);
    half_edge->set_previous(next);
  }
}

void body_reverse_wires(Body *body) {
  body_set_transform_entity(body, body->transform, 1);
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) {
    wires.step();
    wire_reverse(wire);
  }
}

void wire_list_forget_edges(Wire *first, ObjectList *edges) {
  if (first == nullptr || edges == nullptr || edges->count() == 0) return;
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = first; wire != nullptr; wire = wire->next) {
    wires.step();
    if (wire->first_half_edge == nullptr) continue;
    ObjectList reached;
    reached.add(wire->first_half_edge->edge);
    for (int i = 0; i < reached.count(); ++i) {
      auto *edge = static_cast<Edge *>(reached.get(i));
      // An edge without a half-edge leads nowhere, but it stays in reached and is still removed
      // from the caller's list.
      if (edge == nullptr || edge->half_edge == nullptr) continue;
      for (HalfEdge *link : {edge->half_edge->next, edge->half_edge->previous})
        if (link != nullptr) reached.add(link->edge);
    }
    reached.rewind();
    while (ModelObject *edge = reached.next()) edges->remove(edge);
  }
}

namespace {

// The vertex stops listing the lost edge and keeps the neighbour's edge when that ends there.
void vertex_swap_lost_edge(Vertex *vertex, Edge *lost, HalfEdge *neighbour, bool neighbour_meets) {
  // A vertex that does not list the lost edge is left untouched, and the neighbour's edge is added
  // only when it is not listed yet, so the list gets no duplicates.
  if (vertex == nullptr || vertex->has_edge(lost) == 0) return;
  vertex->remove_edge(lost);
  if (neighbour != nullptr && neighbour_meets && neighbour->edge != nullptr && vertex->has_edge(neighbour->edge) == 0)
    vertex->add_edge(neighbour->edge);
}

}  // namespace

void lone_half_edge_remove(HalfEdge *half_edge) {
  Vertex *start = half_edge->start_vertex();
  Vertex *end = half_edge->end_vertex();
  // A link to itself marks an open chain end. It is read as no neighbour, so that the half-edge
  // about to go is not relinked.
  HalfEdge *next = half_edge->next != half_edge ? half_edge->next : nullptr;
  HalfEdge *previous = half_edge->previous != half_edge ? half_edge->previous : nullptr;
  Edge *edge = half_edge->edge;
  // Each neighbour becomes an open end: taking B out of A, B, C leaves A with next A and C with
  // previous C.
  if (next != nullptr) next->set_previous(next);
  if (previous != nullptr) previous->set_next(previous);
  if (Wire *wire = half_edge->wire(); wire != nullptr && wire->first_half_edge == half_edge)
    wire->set_first_half_edge(next);
  // The swaps come before the edge counts below, so a vertex shared with a neighbour already lists
  // that neighbour's edge and survives.
  vertex_swap_lost_edge(start, edge, previous, previous != nullptr && previous->end_vertex() == start);
  vertex_swap_lost_edge(end, edge, next, next != nullptr && next->start_vertex() == end);
  if (start != nullptr && start->edge_count() == 0) start->lose();
  // A closed edge has the same vertex at both ends, and the comparison with start keeps it from
  // being lost twice.
  if (end != nullptr && end != start && end->edge_count() == 0) end->lose();
  if (edge != nullptr) {
    if (edge->half_edge == half_edge) edge->set_half_edge(nullptr);
    edge->lose();
  }
  half_edge->lose();
}

namespace {

// Takes the half-edge out of its edge's partner ring, which keeps at least one other member.
void partner_ring_unlink(HalfEdge *half_edge) {
  Edge *edge = half_edge->edge;
  // Partner links run one way, so the member before this one is found by going round the ring.
  HalfEdge *before = half_edge->partner;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (before->partner != half_edge) {
    ring.step();
    before = before->partner;
  }
  HalfEdge *after = half_edge->partner;
  // In a ring of two, before and after are the same half-edge, which gets a null partner as a
  // single use. In A, B, C without B, A is linked to C.
  before->set_partner(after == before ? nullptr : after);
  // The edge must not keep pointing at a half-edge that has left its ring, so the member before it
  // takes over.
  if (edge->half_edge == half_edge) edge->set_half_edge(before);
  half_edge->set_partner(nullptr);
}

// Loses the wire with its half-edges, and with the edges and vertices only it uses. Deleting
// everything reachable from it would take the faces sharing its vertices or edges along.
void wire_delete(Wire *wire) {
  // Unlike wire_reverse, this search does not follow partners and stays within the given wire, so
  // uses of the same edges by faces are not collected.
  ObjectList chain;
  chain.add(wire->first_half_edge);
  for (int i = 0; i < chain.count(); ++i) {
    auto *half_edge = static_cast<HalfEdge *>(chain.get(i));
    if (half_edge == nullptr) continue;
    for (HalfEdge *link : {half_edge->next, half_edge->previous})
      if (link != nullptr && link->wire() == wire) chain.add(link);
  }
  chain.rewind();
  while (ModelObject *object = chain.next()) {
    auto *half_edge = static_cast<HalfEdge *>(object);
    // Evaluated afresh for each half-edge, since earlier rounds shrink the rings. When a wire uses
    // an edge twice and nothing else does, the first use is unlinked and the second then counts as
    // alone and takes the edge with it.
    if (half_edge->partner == nullptr || half_edge->partner == half_edge) {
      lone_half_edge_remove(half_edge);
      continue;
    }
    HalfEdge *next = half_edge->next != half_edge ? half_edge->next : nullptr;
    HalfEdge *previous = half_edge->previous != half_edge ? half_edge->previous : nullptr;
    if (next != nullptr) next->set_previous(next);
    if (previous != nullptr) previous->set_next(previous);
    partner_ring_unlink(half_edge);
    half_edge->lose();
  }
  wire->set_body(nullptr);
  wire->lose();
}

}  // namespace

void face_extract_cleanup(Face *face) {
  // The owners are read into locals before the face is detached, because the later steps still
  // need the body.
  Shell *shell = face->shell;
  Region *region = shell != nullptr ? shell->region : nullptr;
  Body *body = region != nullptr ? region->body : nullptr;
  if (body != nullptr) body->set_box(nullptr);
  if (region != nullptr) region->set_box(nullptr);
  if (shell != nullptr) shell->set_box(nullptr);
  if (face->face_group != nullptr) face->face_group->set_box(nullptr);

  // Collected while the face's loops still lead to their edges, that is before face_detach_edges.
  ObjectList edges;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    for (HalfEdge *half_edge : loop_ring(loop)) edges.add(half_edge->edge);
  }
  face_detach_edges(face);
  // Without a body there are no wires to delete and nothing to regroup, but the face has been
  // detached all the same.
  if (body == nullptr) return;

  // Edges reached from the wires leave the list here because wire_delete may lose them, and the
  // last loop would otherwise visit lost edges.
  wire_list_forget_edges(body->first_wire, &edges);
  if (Wire *wires = body->first_wire) {
    body->set_first_wire(nullptr);
    TopologyWalk chain(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Wire *wire = wires; wire != nullptr;) {
      chain.step();
      // Read before wire_delete, which loses the wire holding the link.
      Wire *following = wire->next;
      wire_delete(wire);
      wire = following;
    }
  }
  // Edges whose only half-edge the shell took back were used by this face alone.
  edges.rewind();
  while (ModelObject *object = edges.next()) {
    auto *edge = static_cast<Edge *>(object);
    if (edge->half_edge != nullptr && edge->half_edge->shell() != nullptr) lone_half_edge_remove(edge->half_edge);
  }
  // Removing the face can cut a shell in two. Shells are divided before regions, since regions are
  // made up of them.
  split_shells_into_connected(body);
  split_regions_into_connected(body);
}

Body *face_extract_to_body(Face *face) {
  // A face outside a body has nothing to be moved out of.
  if (face->shell == nullptr || face->shell->region == nullptr || face->shell->region->body == nullptr) return nullptr;
  // The copy takes a copy of the old body's placement with it.
  Body *made = face_copy_to_body(face);
  // The copy is made while the face is still whole, and a failed copy returns before the old body
  // has been changed.
  if (made == nullptr) return nullptr;
  face_extract_cleanup(face);
  return made;
}

namespace {

// The constructor of the single object below fills the table during static initialisation, so
// callers can go through g_operation_workers without naming these functions.
struct InstallFaceToBodyWorkers {
  InstallFaceToBodyWorkers() {
    g_operation_workers.body_reverse_wires = body_reverse_wires;
    g_operation_workers.face_extract_to_body = face_extract_to_body;
  }
};
const InstallFaceToBodyWorkers g_install_face_to_body_workers;

}  // namespace
