/*
 * Throws away cached facets together with the points they were built from. facet_discard_edge
 * works outwards from an edge to the faces round it, while facet_discard_face works inwards from a
 * face through its loops to half-edges and their edges. Releases of points and handles keep one
 * order: remember the pointer, store null through the logged setter, then free it. The functions
 * at the end only read a face's handle.
 */
#include "faceter/host/facet_discard.h"

#include "faceter/host/facet_attributes.h"
#include "faceter/model/mesh_handle.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"

namespace {

Face *face_of(const HalfEdge *half_edge) {
  if (half_edge == nullptr || !topology_is<Loop>(half_edge->owner)) return nullptr;
  return static_cast<const Loop *>(half_edge->owner)->face;
}

// Calls visit on every half-edge of the edge's partner ring; visit may change attributes but
// not the ring.
template <class Visit>
void for_each_partner(const Edge *edge, Visit visit) {
  HalfEdge *first = edge->half_edge;
  if (first == nullptr) return;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  HalfEdge *half_edge = first;
  do {
    guard.step(half_edge);
    // Read before the visit, so the walk does not depend on the half-edge afterwards. A null
    // partner ends the walk too, so a half-edge without one is visited once.
    HalfEdge *following = half_edge->partner;
    visit(half_edge);
    half_edge = following;
  } while (half_edge != nullptr && half_edge != first);
}

}  // namespace

void facet_discard_edge(Edge *edge) {
  if (edge == nullptr) return;
  for_each_partner(edge, [](HalfEdge *half_edge) {
    FacetHalfEdgeAttribute *attribute = facet_half_edge_attribute(half_edge);
    if (attribute == nullptr) return;
    if (attribute->points != nullptr) {
      FacetPointRingHolder *points = attribute->points;
      FacetHalfEdgeAttribute::set_points(attribute, nullptr);
      facet_point_ring_release(points);
    }
    // This half-edge's points are already gone, so it no longer counts as a user of the edge's
    // points when the face's loops are walked.
    facet_discard_face(face_of(half_edge));
  });
}

void facet_discard_face(Face *face) {
  FacetFaceAttribute *attribute = facet_face_attribute(face);
  if (attribute == nullptr) return;
  if (attribute->mesh != nullptr) {
    MeshHandle *handle = attribute->mesh;
    FacetFaceAttribute::set_mesh(attribute, nullptr);
    MeshHandle::discard(handle);
    // Only a face that had a mesh has its loops cleared; an attribute without one is just lost.
    facet_discard_loops(face, 1);
  }
  attribute->lose();
}

void facet_discard_loops(Face *face, int lose) {
  if (face == nullptr) return;
  TopologyCycleGuard loop_guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loop_guard.step(loop);
    HalfEdge *first = loop->first_half_edge;
    // An empty loop is passed over and the loops after it are still handled.
    if (first == nullptr) continue;
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *half_edge = first;
    do {
      guard.step(half_edge);
      facet_discard_half_edge(half_edge, lose);
      half_edge = half_edge->next;
    } while (half_edge != nullptr && half_edge != first);
  }
}

void facet_discard_half_edge(HalfEdge *half_edge, int lose) {
  if (half_edge == nullptr) return;
  if (FacetHalfEdgeAttribute *attribute = facet_half_edge_attribute(half_edge)) {
    if (attribute->points != nullptr) {
      FacetPointRingHolder *points = attribute->points;
      FacetHalfEdgeAttribute::set_points(attribute, nullptr);
      facet_point_ring_release(points);
    }
    if (lose) attribute->lose();
  }
  Edge *edge = half_edge->edge;
  if (edge == nullptr) return;
  // The edge's points stay while another face still builds on them.
  bool shared = false;
  // The half-edge's own points were dropped above, so only others can answer. With two faces on an
  // edge, discarding the first keeps the edge's points and attribute because the second half-edge
  // still holds points; discarding the second finds none left and releases them.
  for_each_partner(edge, [&shared](HalfEdge *other) {
    const FacetHalfEdgeAttribute *attribute = facet_half_edge_attribute(other);
    shared = shared || (attribute != nullptr && attribute->points != nullptr);
  });
  if (shared) return;
  if (FacetEdgeAttribute *attribute = facet_edge_attribute(edge)) {
    if (attribute->edge_points != nullptr) {
      FacetPointRingHolder *points = attribute->edge_points;
      FacetEdgeAttribute::set_points(attribute, nullptr);
      facet_point_ring_release(points);
    }
    if (lose) attribute->lose();
  }
}

void facet_face_mesh(const Face *face, MeshHandle **out) {
  const FacetFaceAttribute *attribute = facet_face_attribute(face);
  *out = attribute != nullptr ? attribute->mesh : nullptr;
}

int fct_face_mesh_flagged(const Face *face) {
  MeshHandle *handle = nullptr;
  facet_face_mesh(face, &handle);
  return handle != nullptr && (handle->flags & (FACET_HANDLE_SHARED_BOUNDARY | FACET_HANDLE_DEGENERATE_BOX)) != 0;
}

int fct_face_has_mesh(const Face *face) {
  MeshHandle *handle = nullptr;
  facet_face_mesh(face, &handle);
  // A handle without a mesh counts as none here, whereas facet_face_has_mesh asks only for the
  // handle.
  return handle != nullptr && handle->mesh != nullptr;
}
