#include "operations/boolean/body_intersect/bi_link_result.h"

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "model/attributes/attribute.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_hits_attributes.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "operations/faces/point_in_face.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"

namespace {

// A chain end: the link is missing, or loops back onto the half-edge itself.
bool linked(const HalfEdge *h, const HalfEdge *link) {
  // On an edge closed at one vertex a link to itself is the ring of a closed curve, not an end.
  const bool closed = h->edge != nullptr && h->edge->start_vertex == h->edge->end_vertex;
  return link != nullptr && (link != h || closed);
}

// The link of h at the edge's start (its previous for sense 0, its next for sense 1) or end.
HalfEdge *link_at_edge_start(const HalfEdge *h) { return h->sense == 0 ? h->previous : h->next; }
HalfEdge *link_at_edge_end(const HalfEdge *h) { return h->sense == 0 ? h->next : h->previous; }

HalfEdge *first_a_ring_half_edge(const Edge *edge) {
  RingAttribute *ring = edge == nullptr ? nullptr : bi_ring_attribute(edge);
  return ring == nullptr ? nullptr : ring->half_edges;
}

// Clears the result vertex of the hits that name vertex: every hit of an edge's lists, the first
// hit only of a model vertex's, whose list starts at its own hit.
void clear_result_vertex(ModelObject *object, Vertex *vertex) {
  if (object == nullptr) return;
  const bool whole_list = dynamic_cast<Edge *>(object) != nullptr;
  for_each_hits_attribute(object, [&](IntersectionPointAttribute *attribute) {
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    for (CurveCurveHit *hit = attribute->hits; hit != nullptr; hit = whole_list ? hit->next : nullptr) {
      guard.step(hit);
      if (hit->result_vertex == vertex) hit->result_vertex = nullptr;
    }
  });
}

void clear_result_edge(ModelObject *object, Edge *edge) {
  if (dynamic_cast<Edge *>(object) == nullptr) return;
  for_each_hits_attribute(object, [&](IntersectionPointAttribute *attribute) {
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    for (CurveCurveHit *hit = attribute->hits; hit != nullptr; hit = hit->next) {
      guard.step(hit);
      if (hit->link == edge) hit->link = nullptr;
    }
  });
}

// The first partner of h of the opposite sense whose link at the given side of its own direction
// is missing; null when there is none.
HalfEdge *free_opposite_partner(HalfEdge *h, bool lacking_next) {
  HalfEdge *found = nullptr;
  for_each_partner(h->partner, MSG_TOPOLOGY_LIST_TOO_LONG, [&](HalfEdge *member) {
    if (found != nullptr || member == h || member->sense == h->sense) return;
    if (!linked(member, lacking_next ? member->next : member->previous)) found = member;
  });
  return found;
}

}  // namespace

int bi_close_ring_ends(HalfEdge *h) {
  if (h == nullptr || h->edge == nullptr) return 0;
  int at_start = 0, at_end = 0;
  // h's own ring: the other body's ring of a wire edge is not the edge's partner ring.
  for_each_partner(h, MSG_TOPOLOGY_LIST_TOO_LONG, [&](HalfEdge *member) {
    if (linked(member, link_at_edge_start(member))) ++at_start;
    if (linked(member, link_at_edge_end(member))) ++at_end;
  });
  if (at_start == 1 || at_start > 2 || at_end == 1 || at_end > 2) return 0;
  if (at_start == 2 && at_end == 2) return 1;
  // The ends of h in its own direction of use.
  const int count_behind = h->sense == 0 ? at_start : at_end;
  const int count_ahead = h->sense == 0 ? at_end : at_start;
  if (!linked(h, h->previous) && count_behind == 0) {
    if (h->partner == nullptr || h->partner == h) return 0;
    HalfEdge *turn = free_opposite_partner(h, true);
    if (turn == nullptr) return 0;
    h->set_previous(turn);
    turn->set_next(h);
  }
  if (!linked(h, h->next) && count_ahead == 0) {
    if (h->partner == nullptr || h->partner == h) return 0;
    HalfEdge *turn = free_opposite_partner(h, false);
    if (turn == nullptr) return 0;
    h->set_next(turn);
    turn->set_previous(h);
  }
  return 1;
}

int bi_half_edge_start_in_face(HalfEdge *h, Transform *t) {
  PairAttribute *pair = h == nullptr ? nullptr : bi_pair_attribute(h);
  Face *face = pair == nullptr ? nullptr : dynamic_cast<Face *>(pair->entity);
  if (face == nullptr || h->edge == nullptr) return 1;
  const Point3 *start = h->edge->start_position();
  if (start == nullptr) return 1;
  Param2 hint;
  const Param2 *hint_used = nullptr;
  if (h->param_curve != nullptr) {
    ParamCurveDef definition;
    double s = 0.0;
    h->edge->start_param(&s);
    if (h->param_curve->definition(&definition) != nullptr && definition.implementation() != nullptr) {
      definition.uv_at(&hint, h->sense == 1 ? -s : s);
      hint_used = &hint;
    }
  }
  return point_in_face(start, face, t, hint_used) != PIF_OUTSIDE ? 1 : 0;
}

void bi_lose_result_edge(Edge *edge) {
  if (RingAttribute *ring = bi_ring_attribute(edge)) {
    clear_result_edge(ring->entity_a, edge);
    clear_result_edge(ring->entity_b, edge);
  }
  edge->lose();
}

void bi_lose_result_vertex(Vertex *vertex) {
  if (IntersectionVertexAttribute *sides = bi_vertex_attribute(vertex)) {
    clear_result_vertex(sides->side_a.entity, vertex);
    clear_result_vertex(sides->side_b.entity, vertex);
  }
  vertex->lose();
}

namespace {

struct Piece {
  ObjectList half_edges;
  bool a_free = true;  // no vertex of the piece lies on a model object of A
  bool b_free = true;
};

// Gathers the connected piece of first into wire, turning back its dangling ends.
void collect_piece(Piece &piece, HalfEdge *first, Wire *wire) {
  piece.half_edges.add(first);
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  piece.half_edges.rewind();
  for (ModelObject *object = piece.half_edges.next(); object != nullptr; object = piece.half_edges.next()) {
    walk.step();
    auto *h = static_cast<HalfEdge *>(object);
    Wire *owner = h->wire();
    if (owner != wire) {
      if (owner != nullptr) owner->set_first_half_edge(nullptr);
      h->set_wire(wire);
    }
    if ((!linked(h, h->previous) || !linked(h, h->next)) && bi_close_ring_ends(h) != 0)
      bi_close_ring_ends(first_a_ring_half_edge(h->edge));
    piece.half_edges.add(h->previous);
    piece.half_edges.add(h->next);
    piece.half_edges.add(h->partner);
    if (h->edge == nullptr) continue;
    for (Vertex *vertex : {h->edge->start_vertex, h->edge->end_vertex}) {
      IntersectionVertexAttribute *sides = vertex == nullptr ? nullptr : bi_vertex_attribute(vertex);
      if (sides == nullptr) continue;
      if (sides->side_a.entity != nullptr) piece.b_free = false;
      if (sides->side_b.entity != nullptr) piece.a_free = false;
      sides->clear_hit_a();
      sides->clear_hit_b();
    }
  }
}

// A piece of one point edge whose vertex lies on no vertex of either body: two faces touching at
// a point inside them or on an edge. The faces go on unchanged through it, so it would only leave
// a loop of one vertex on each that no closed shell can hold.
bool piece_is_lone_contact_point(Piece &piece) {
  const Edge *edge = nullptr;
  for (int i = 0; i < piece.half_edges.count(); ++i) {
    const Edge *own = static_cast<HalfEdge *>(piece.half_edges.get(i))->edge;
    if (own == nullptr || (edge != nullptr && own != edge)) return false;
    edge = own;
  }
  if (edge == nullptr || edge->curve != nullptr || edge->start_vertex != edge->end_vertex) return false;
  const IntersectionVertexAttribute *sides = bi_vertex_attribute(edge->start_vertex);
  if (sides == nullptr) return false;
  return dynamic_cast<Vertex *>(sides->side_a.entity) == nullptr &&
         dynamic_cast<Vertex *>(sides->side_b.entity) == nullptr;
}

bool piece_off_face(Piece &piece, Transform *t) {
  auto *first = static_cast<HalfEdge *>(piece.half_edges.get(0));
  if (piece.a_free && bi_half_edge_start_in_face(first_a_ring_half_edge(first->edge), t) == 0) return true;
  return piece.b_free && bi_half_edge_start_in_face(first, nullptr) == 0;
}

// Each half-edge, then each distinct edge, then each distinct vertex is lost once, however often
// the piece meets it.
void delete_piece(Piece &piece) {
  ObjectList edges, vertices;
  const int count = piece.half_edges.count();
  for (int i = 0; i < count; ++i) {
    auto *h = static_cast<HalfEdge *>(piece.half_edges.get(i));
    if (h->edge == nullptr) continue;
    edges.add(h->edge);
    vertices.add(h->edge->start_vertex);
    vertices.add(h->edge->end_vertex);
  }
  for (int i = 0; i < count; ++i) piece.half_edges.get(i)->lose();
  for (int i = 0; i < edges.count(); ++i) bi_lose_result_edge(static_cast<Edge *>(edges.get(i)));
  for (int i = 0; i < vertices.count(); ++i) bi_lose_result_vertex(static_cast<Vertex *>(vertices.get(i)));
}

}  // namespace

void bi_link_result_edges(Body *wire_body, Transform *t) {
  Wire *previous = nullptr;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = wire_body->first_wire; wire != nullptr;) {
    guard.step(wire);
    Wire *following = wire->next;
    if (wire->first_half_edge != nullptr) {
      Piece piece;
      collect_piece(piece, wire->first_half_edge, wire);
      if (piece_is_lone_contact_point(piece) || piece_off_face(piece, t)) {
        delete_piece(piece);
        wire->set_first_half_edge(nullptr);
      }
    }
    if (wire->first_half_edge == nullptr) {
      if (previous != nullptr)
        previous->set_next(following);
      else
        wire_body->set_first_wire(following);
      wire->lose();
    } else {
      previous = wire;
    }
    wire = following;
  }
}
