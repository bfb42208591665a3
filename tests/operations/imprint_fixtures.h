#pragma once
// Intersection wire pieces built by hand on the faces of a body, as the body intersection leaves
// them for imprinting: wire vertices linked to the body vertices they lie on, wire edges whose two
// half-edges carry pair attributes (the face they lie in, the body half-edge they leave a loop at)
// and turn back at open ends, ring attributes naming the body edge a wire edge runs along.

#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace imprint_fixture {

// A wire vertex at the point, linked to the body vertex it lies on; a vertex inside a face
// (on_body null) carries no link, as the imprint entry leaves it.
inline Vertex *wire_vertex(const Point3 &at, Vertex *on_body) {
  auto *vertex = new Vertex(new PointEntity(at));
  if (on_body != nullptr) new IntersectionVertexAttribute(vertex, on_body, 0.0, nullptr, nullptr, 0.0, nullptr);
  return vertex;
}

// One side of a wire edge: the face it lies in, its relation code, the body half-edge at whose
// start it leaves a body loop (or null), and its mode (0: along a body edge).
struct Side {
  Face *face = nullptr;
  int relation = 1;
  HalfEdge *attachment = nullptr;
  int mode = PAIR_MODE_BY_OTHER_ENTITY;
};

// The two half-edges of a wire edge, of sense 0 and 1, partners of each other.
struct WireEdge {
  Edge *edge = nullptr;
  HalfEdge *forward = nullptr;
  HalfEdge *backward = nullptr;
};

inline WireEdge wire_edge(Vertex *from, Vertex *to, CurveEntity *curve, const Side &forward, const Side &backward) {
  WireEdge made;
  made.edge = new Edge(from, to, curve, 0);
  from->add_edge(made.edge);
  if (to != from) to->add_edge(made.edge);
  made.forward = new HalfEdge(made.edge, 0, nullptr, nullptr);
  made.backward = new HalfEdge(made.edge, 1, nullptr, nullptr);
  new PairAttribute(made.forward, forward.face, forward.relation, forward.attachment, forward.mode);
  new PairAttribute(made.backward, backward.face, backward.relation, backward.attachment, backward.mode);
  auto *ring = new RingAttribute(made.edge, nullptr);
  ring->set_side_a(forward.face, 0);
  return made;
}

inline WireEdge line_wire_edge(Vertex *from, Vertex *to, const Side &forward, const Side &backward) {
  return wire_edge(from, to, topology_construction::line_between(from->point->position, to->point->position),
                   forward, backward);
}

inline void join(HalfEdge *before, HalfEdge *after) {
  before->set_next(after);
  after->set_previous(before);
}

// An open path of one edge turns back at both ends: forward then backward, round again.
inline void turn_back(const WireEdge &e) {
  join(e.forward, e.backward);
  join(e.backward, e.forward);
}

// A wire holding the chain from first.
inline Wire *wire_of(HalfEdge *first) {
  auto *wire = new Wire(first, nullptr);
  for (HalfEdge *member : topology_construction::ring_of(first)) member->set_wire(wire);
  for (HalfEdge *member : topology_construction::ring_of(first->partner)) member->set_wire(wire);
  return wire;
}

// The use of the edge from a to b in the face's loop (the half-edge that starts at a and ends at b).
inline HalfEdge *use_between(Face *face, const Vertex *a, const Vertex *b) {
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next)
    for (HalfEdge *member : topology_construction::ring_of(loop->first_half_edge))
      if (member->start_vertex() == a && member->end_vertex() == b) return member;
  return nullptr;
}

inline int loop_count(const Face *face) {
  int count = 0;
  for (Loop *loop = face->first_loop; loop != nullptr && count < 64; loop = loop->next) ++count;
  return count;
}

}  // namespace imprint_fixture
