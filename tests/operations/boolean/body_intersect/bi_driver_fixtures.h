#pragma once
// Bodies for the tests of the body intersection driver, built from the topology classes: blocks
// (prisms over rectangles), and the hand-built cylinder and torus of the faceter's fixtures. A
// change-log step must be open.
#include <vector>

#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "operations/tidying/body_transform.h"
#include "runtime/values/transform.h"
#include "tests/model/topology/prism_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace bi_driver_fixture {

// Moves the body's geometry by t, leaving it without placement.
inline void move_by_hand(Body *body, const Transform &t) {
  body_apply_transform(body, &t);
  body_set_transform_entity(body, nullptr, 0);
}

inline Transform translation(double x, double y, double z) {
  Transform t;
  transform_make_translation(t, Vector3(x, y, z));
  return t;
}

// The block [lo, hi], its geometry in place (no placement).
inline Body *block_body(const Point3 &lo, const Point3 &hi) {
  PrismModel prism = prism_build({{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}}, hi.z - lo.z);
  if (lo.z != 0.0) move_by_hand(prism.body, translation(0.0, 0.0, lo.z));
  return prism.body;
}

// Every face of the body in region, shell and shell order.
inline std::vector<Face *> faces_of(const Body *body) {
  std::vector<Face *> faces;
  for (Region *region = body->first_region; region != nullptr; region = region->next)
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next)
      for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) faces.push_back(face);
  return faces;
}

// One straight wire edge with its own ring (one half-edge of each sense, unlinked) on face_b,
// and an A ring of the same shape on face_a reached through its ring attribute.
struct WireEdge {
  Edge *edge;
  HalfEdge *own[2];
  HalfEdge *a_ring[2];
};

inline WireEdge wire_edge(Vertex *from, Vertex *to, Face *face_a, Face *face_b) {
  WireEdge w{};
  w.edge = new Edge(from, to, topology_construction::line_between(from->point->position, to->point->position), 0);
  for (Vertex *v : {from, to})
    if (v->has_edge(w.edge) == 0) v->add_edge(w.edge);
  for (int sense = 0; sense < 2; ++sense) {
    w.own[sense] = new HalfEdge(w.edge, sense, nullptr, nullptr);
    new PairAttribute(w.own[sense], face_b, 0, nullptr, PAIR_MODE_BY_OTHER_ENTITY);
    w.a_ring[sense] = new HalfEdge(nullptr, sense, nullptr, nullptr);
    w.a_ring[sense]->set_edge(w.edge);
    new PairAttribute(w.a_ring[sense], face_a, 0, nullptr, PAIR_MODE_BY_OTHER_ENTITY);
  }
  w.a_ring[0]->set_partner(w.a_ring[1]);
  w.a_ring[1]->set_partner(w.a_ring[0]);
  RingAttribute *ring = new RingAttribute(w.edge, nullptr);
  ring->set_side_a(face_b, 0);
  ring->set_side_b(face_a, 0);
  ring->set_half_edges(w.a_ring[0]);
  return w;
}

// A wire vertex lying inside both faces: its attribute names no model object.
inline Vertex *wire_vertex(const Point3 &at) {
  Vertex *v = new Vertex(new PointEntity(at));
  new IntersectionVertexAttribute(v, nullptr, 0.0, nullptr, nullptr, 0.0, nullptr);
  return v;
}

// Links a chain of sense-0 half-edges forward and the sense-1 ones back, as a wire runs.
inline void link_forward(std::vector<WireEdge> &chain, bool closed) {
  const size_t n = chain.size();
  for (size_t i = 0; i + 1 < n || (closed && i < n); ++i) {
    WireEdge &here = chain[i], &after = chain[(i + 1) % n];
    here.own[0]->set_next(after.own[0]);
    after.own[0]->set_previous(here.own[0]);
    after.own[1]->set_next(here.own[1]);
    here.own[1]->set_previous(after.own[1]);
  }
}

// The face of the block on its lowest plane.
inline Face *bottom_face(Body *block) {
  for (Face *face : faces_of(block)) {
    Box3 box;
    face_box(&box, face, nullptr);
    if (box.z.high < 0.5) return face;
  }
  return nullptr;
}

}  // namespace bi_driver_fixture
