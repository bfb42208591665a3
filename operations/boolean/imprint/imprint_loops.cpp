#include "operations/boolean/imprint/imprint_loops.h"

#include <cstdio>
#include <vector>

#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/edges/half_edge_surface_eval.h"
#include "operations/boolean/imprint/imprint_fan.h"
#include "operations/boolean/imprint/imprint_next_half_edge.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

ObjectList *g_imprint_region_list = nullptr;
Vertex *g_imprint_current_vertex = nullptr;

namespace {

constexpr unsigned IMPRINT_TRACE = 30;

void trace(const char *what, ModelObject *a, ModelObject *b) {
  if (!trace_imprint.at(IMPRINT_TRACE) || g_debug_file == nullptr) return;
  std::fprintf(g_debug_file, "imprint: %s\n", what);
  if (a != nullptr) topology_print_ref(g_debug_file, "", a, 0);
  if (b != nullptr) topology_print_ref(g_debug_file, "", b, 0);
}

bool is_vertex(ModelObject *object) { return object->type_code(1) == g_type_code_vertex; }
bool is_wire(ModelObject *object) { return object->type_code(1) == g_type_code_wire; }

Face *as_face(ModelObject *object) {
  return object != nullptr && object->type_code(1) == g_type_code_face ? static_cast<Face *>(object) : nullptr;
}

// The face the half-edge's pair attribute names, or null.
Face *pair_face(const HalfEdge *half_edge) {
  const PairAttribute *pair = imprint_pair(half_edge);
  return pair != nullptr ? as_face(pair->entity) : nullptr;
}

// A pair attribute that names a face comes to name face instead.
void rename_face(HalfEdge *half_edge, Face *face) {
  PairAttribute *pair = imprint_pair(half_edge);
  if (pair != nullptr && as_face(pair->entity) != nullptr && pair->entity != face) pair->set_entity(face);
}

IntersectionVertexAttribute *vertex_link(const Vertex *vertex) {
  return static_cast<IntersectionVertexAttribute *>(
      find_attribute_of_class(vertex, g_type_intersection_vertex_attribute));
}

void link(HalfEdge *before, HalfEdge *after) {
  before->set_next(after);
  after->set_previous(before);
}

void list_face(Face *face) {
  if (g_imprint_region_list != nullptr && face != nullptr) g_imprint_region_list->add(face);
}

std::vector<HalfEdge *> next_ring(HalfEdge *first) { return half_edge_next_ring(first, MSG_TOPOLOGY_RING_BROKEN); }

std::vector<HalfEdge *> partner_ring(HalfEdge *first) {
  return half_edge_partner_ring(first, MSG_TOPOLOGY_RING_BROKEN);
}

// A new loop of face for first, at the head of the face's loops, announced as cut from source.
Loop *new_loop_for(HalfEdge *first, Face *face, Loop *source) {
  auto *loop = new Loop();
  loop->set_face(face);
  loop->set_first_half_edge(first);
  loop->set_next(face->first_loop);
  face->set_first_loop(loop);
  notify_split(source, loop);
  trace("new loop", loop, first);
  return loop;
}

// The wire half-edge leaving vertex after member, for the splice's next path; null once the walk
// comes back to member.
HalfEdge *next_path(HalfEdge *member, const Vertex *vertex) {
  HalfEdge *next = imprint_fan_next(member, vertex);
  return next == member ? nullptr : next;
}

// A wire edge without pair attributes lies off this body: it and its half-edges go.
void drop_wire_edge(Edge *edge) {
  const std::vector<HalfEdge *> ring = partner_ring(edge->half_edge);
  if (edge->start_vertex != nullptr) edge->start_vertex->remove_edge(edge);
  if (edge->end_vertex != nullptr && edge->end_vertex != edge->start_vertex) edge->end_vertex->remove_edge(edge);
  edge->lose();
  for (HalfEdge *member : ring) member->lose();
}

// A wire edge along body edge E: E takes the ring attribute, is turned to run the way the wire
// edge ran, and each body half-edge takes the pair attribute (and the sense) of the wire half-edge
// attached to it.
void take_over_body_edge(HalfEdge *along, ObjectList *coincident_edges) {
  auto *ring = static_cast<RingAttribute *>(find_attribute_of_class(along->edge, g_type_ring_attribute));
  if (ring == nullptr || ring->entity_a == nullptr || ring->entity_a->type_code(1) != g_type_code_edge)
    raise_error(MSG_IMPRINT_COINCIDENT_NOT_EDGE);
  auto *body_edge = static_cast<Edge *>(ring->entity_a);
  ring->move_to(body_edge);
  if (ring->flag_a == 1) {
    Vertex *start = body_edge->start_vertex;
    body_edge->set_start_vertex(body_edge->end_vertex);
    body_edge->set_end_vertex(start);
    body_edge->set_sense(1 - body_edge->sense);
    ring->set_side_a(body_edge, 0);
  }
  for (HalfEdge *member : partner_ring(along)) {
    PairAttribute *pair = imprint_pair(member);
    if (pair == nullptr) continue;
    ModelObject *attached = pair->other_entity;
    pair->set_other_entity(nullptr);
    if (attached == nullptr || attached->type_code(1) != g_type_code_half_edge) {
      pair->lose();
      continue;
    }
    pair->move_to(attached);
    static_cast<HalfEdge *>(attached)->set_sense(member->sense);
  }
  if (coincident_edges != nullptr) coincident_edges->add(body_edge);
  trace("along", body_edge, nullptr);
}

// The fan of wire half-edges arriving at the wire vertex from outgoing on is merged into the body
// vertex; returns the last of them.
HalfEdge *merge_fan(HalfEdge *outgoing, Vertex *wire_vertex, Vertex *body_vertex) {
  HalfEdge *arriving = outgoing->partner;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (true) {
    walk.step();
    if (arriving == nullptr) raise_error(MSG_STITCH_RING_LINK_MISSING);
    // A closed edge has both its ends at the wire vertex.
    Edge *edge = arriving->edge;
    if (edge->end_vertex == wire_vertex) edge->set_end_vertex(body_vertex);
    if (edge->start_vertex == wire_vertex) edge->set_start_vertex(body_vertex);
    // Each vertex lists the edges that meet it, so the body vertex takes the wire edge too.
    if (body_vertex->has_edge(edge) == 0) body_vertex->add_edge(edge);
    HalfEdge *next = arriving->next;
    if (next == nullptr || !imprint_is_free(next)) return arriving;
    arriving = next->partner;
  }
}

void splice_attached(HalfEdge *outgoing, Vertex *wire_vertex, ObjectList *vertices, HalfEdge **next_outgoing) {
  HalfEdge *body = imprint_attachment(outgoing);
  if (body == nullptr) raise_error(MSG_IMPRINT_EDGE_WITHOUT_HALF_EDGE);
  Vertex *body_vertex = body->start_vertex();
  g_imprint_current_vertex = body_vertex;
  HalfEdge *incoming = merge_fan(outgoing, wire_vertex, body_vertex);
  *next_outgoing = incoming->next;
  if (*next_outgoing != nullptr) (*next_outgoing)->set_previous(nullptr);
  Loop *loop = body->loop();
  if (loop == nullptr) raise_error(MSG_IMPRINT_PARTNER_WITHOUT_OWNER);
  trace("splice", outgoing, body);
  if (body->edge->curve != nullptr) {
    link(body->previous, outgoing);
    link(incoming, body);
  } else {
    // A point edge holding a loop of one vertex: the path replaces its ring.
    link(incoming, outgoing);
    Edge *point_edge = body->edge;
    body_vertex->remove_edge(point_edge);
    if (body_vertex->has_edge(outgoing->edge) == 0) body_vertex->add_edge(outgoing->edge);
    loop->set_first_half_edge(outgoing);
    point_edge->lose();
    body->lose();
  }
  imprint_clear_attachment(outgoing);
  if (outgoing->edge->curve == nullptr && incoming == outgoing) {
    HalfEdge *partner = outgoing->partner;
    if (partner != nullptr && partner != outgoing) {
      if (outgoing->edge->half_edge == partner) outgoing->edge->set_half_edge(outgoing);
      partner->lose();
    }
    outgoing->set_partner(nullptr);
    outgoing->set_loop(loop);
    return;
  }
  imprint_close_loops(outgoing, incoming, loop, vertices);
}

// The half-edge a splice at the wire vertex starts from: one that leaves it, follows another
// and is not free, so that it heads its group of ordered wire half-edges (a vertex lists all its
// edges, so the group's head cannot simply be made its first edge).
HalfEdge *first_path(const Vertex *vertex) {
  auto heads = [vertex](const HalfEdge *member) {
    return member->start_vertex() == vertex && member->previous != nullptr && !imprint_is_free(member);
  };
  for (int e = 0; e < vertex->edge_count(); ++e) {
    Edge *edge = vertex->edge(e);
    for (HalfEdge *member : partner_ring(edge->half_edge))
      if (heads(member)) return member;
  }
  // A splice at the curve's other end can leave the vertex listing only edges whose half-edges
  // here are free (a curve through a pole, both halves leaving the loop at the seam's end): the
  // head is then found round the fan.
  for (int e = 0; e < vertex->edge_count(); ++e) {
    for (HalfEdge *member : partner_ring(vertex->edge(e)->half_edge)) {
      if (member->start_vertex() != vertex || member->previous == nullptr) continue;
      TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
      for (HalfEdge *at = imprint_fan_next(member, vertex); at != nullptr && at != member;
           at = imprint_fan_next(at, vertex)) {
        walk.step();
        if (heads(at)) return at;
      }
    }
  }
  return nullptr;
}

}  // namespace

void imprint_rebuild_loops(ObjectList *items, ObjectList *coincident_edges) {
  ObjectList vertices;
  const int count = items->count();
  for (int i = 0; i < count; ++i) {
    ModelObject *item = items->get(i);
    if (item == OBJECT_LIST_REMOVED || item == nullptr) continue;
    if (is_vertex(item)) {
      imprint_link_vertex(static_cast<Vertex *>(item), &vertices);
    } else if (is_wire(item)) {
      imprint_wire_to_loops(static_cast<Wire *>(item));
    } else {
      raise_error(MSG_IMPRINT_ITEM_NOT_VERTEX_OR_WIRE);
    }
  }
  for (int i = 0; i < count; ++i) {
    ModelObject *item = items->get(i);
    if (item != OBJECT_LIST_REMOVED && item != nullptr && is_vertex(item))
      imprint_splice_at_vertex(static_cast<Vertex *>(item), &vertices, coincident_edges);
  }
  for (int i = 0; i < count; ++i) {
    ModelObject *item = items->get(i);
    if (item == OBJECT_LIST_REMOVED || item == nullptr || !is_vertex(item)) continue;
    vertices.remove(item);
    item->lose();
  }
  // Round each vertex where paths were linked, whatever the splices left unowned becomes loops.
  for (int i = 0; i < vertices.count(); ++i) {
    ModelObject *entry = vertices.get(i);
    if (entry == OBJECT_LIST_REMOVED || entry == nullptr) continue;
    auto *vertex = static_cast<Vertex *>(entry);
    ObjectList work;
    for (int e = 0; e < vertex->edge_count(); ++e) work.add(vertex->edge(e));
    for (int w = 0; w < work.count(); ++w) {
      auto *edge = static_cast<Edge *>(work.get(w));
      HalfEdge *first = edge->half_edge;
      if (first == nullptr || first->shell() != nullptr) continue;
      for (HalfEdge *member : partner_ring(first)) {
        if (member->start_vertex() == vertex) {
          if (member->loop() == nullptr) imprint_chain_to_loops(member);
          if (member->previous != nullptr) work.add(member->previous->edge);
        } else if (member->next != nullptr) {
          work.add(member->next->edge);
        }
      }
    }
  }
}

void imprint_splice_at_vertex(Vertex *vertex, ObjectList *vertices, ObjectList *coincident_edges) {
  Edge *first_edge = vertex->edge(0);
  if (first_edge == nullptr) return;
  HalfEdge *outgoing = first_path(vertex);
  if (outgoing == nullptr) outgoing = imprint_ring_starting_at(first_edge->half_edge, vertex, true);
  if (outgoing == nullptr) outgoing = imprint_ring_starting_at(first_edge->half_edge, vertex, false);
  if (outgoing != nullptr && outgoing->previous != nullptr) outgoing->previous->set_next(nullptr);
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (outgoing != nullptr) {
    walk.step();
    const PairAttribute *pair = imprint_pair(outgoing);
    if (pair == nullptr) {
      HalfEdge *next = next_path(outgoing, vertex);
      drop_wire_edge(outgoing->edge);
      outgoing = next;
    } else if (pair->mode == 0) {
      take_over_body_edge(outgoing, coincident_edges);
      outgoing = next_path(outgoing, vertex);
    } else {
      HalfEdge *next = nullptr;
      splice_attached(outgoing, vertex, vertices, &next);
      outgoing = next;
    }
  }
  g_imprint_current_vertex = nullptr;
  IntersectionVertexAttribute *link_attribute = vertex_link(vertex);
  if (link_attribute != nullptr && link_attribute->side_a.entity != nullptr)
    link_attribute->move_to(link_attribute->side_a.entity);
}

void imprint_close_loops(HalfEdge *outgoing, HalfEdge *incoming, Loop *body_loop, ObjectList *vertices) {
  Loop *loop_a = outgoing->loop();
  Loop *loop_x = incoming->loop();
  Loop *loop = body_loop;
  Face *face = loop->face;
  loop->set_box(nullptr);
  {
    const Vertex *vertex = outgoing->start_vertex();
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    for (HalfEdge *at = outgoing; at != nullptr;) {
      walk.step();
      rename_face(at, face);
      HalfEdge *back = imprint_ring_ending_at(at, vertex, false);
      if (back == nullptr) break;
      rename_face(back, face);
      if (back == incoming) break;
      at = back->next;
      if (at == outgoing) break;
    }
  }
  auto owned_by = [](const HalfEdge *half_edge, const Loop *owner) {
    return half_edge != nullptr && half_edge->loop() == owner;
  };
  if (loop_a == nullptr && loop_x == nullptr) {
    imprint_claim_chain_forward(outgoing, loop, vertices);
    if (incoming->loop() != nullptr) {
      list_face(face);
      return;
    }
    // Round the body loop from the path's end: back at its start, the path hangs in the loop as
    // a spur; stopped by another path, it cuts the loop in two.
    HalfEdge *at = incoming->next;
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    while (at != nullptr && at != outgoing && at->loop() == loop && !imprint_is_attached(at)) {
      walk.step();
      at = at->next;
    }
    if (at == outgoing) {
      imprint_claim_chain_backward(incoming, loop, vertices);
    } else {
      loop->set_first_half_edge(outgoing);
      Loop *cut = new_loop_for(incoming, face, loop);
      imprint_set_loop_forward(incoming->next, cut);
      imprint_claim_chain_backward(incoming, cut, vertices);
    }
  } else if (loop_a == nullptr && loop_x == loop) {
    loop->set_first_half_edge(incoming);
    Loop *cut = new_loop_for(outgoing, face, loop);
    imprint_set_loop_backward(outgoing->previous, cut);
    imprint_claim_chain_forward(outgoing, cut, vertices);
    list_face(face);
  } else if (loop_a == nullptr) {
    loop->set_first_half_edge(outgoing);
    imprint_claim_chain_forward(outgoing, loop, vertices);
    imprint_set_loop_forward(incoming->next, loop_x);
    if (outgoing->loop() != loop) loop_remove_from_face(loop);
  } else if (loop_a == loop) {
    loop->set_first_half_edge(outgoing);
    if (loop_x == nullptr) {
      Loop *cut = new_loop_for(incoming, face, loop);
      imprint_set_loop_forward(incoming->next, cut);
      imprint_claim_chain_backward(incoming, cut, vertices);
    } else if (loop_x == loop) {
      auto *cut = new Loop(incoming, face->first_loop);
      cut->set_face(face);
      face->set_first_loop(cut);
      notify_split(loop, cut);
      trace("new loop", cut, incoming);
    } else {
      imprint_set_loop_forward(incoming->next, loop_x);
    }
    list_face(face);
  } else {
    imprint_set_loop_backward(outgoing->previous, loop_a);
    // The body loop is lost only after the half-edges it still owns have been handed on: their
    // owner is read on the way, and a lost loop is freed.
    const bool next_in_a = owned_by(incoming->next, loop_a);
    if (loop_x == nullptr) {
      if (!next_in_a) loop->set_first_half_edge(incoming);
      imprint_claim_chain_backward(incoming, next_in_a ? loop_a : loop, vertices);
      if (next_in_a) loop_remove_from_face(loop);
    } else if (loop_x == loop) {
      loop->set_first_half_edge(incoming);
      list_face(face);
    } else {
      if (!next_in_a) {
        imprint_set_loop_forward(incoming->next, loop_x);
      } else if (loop_x == loop_a) {
        list_face(face);
      } else {
        imprint_set_loop_backward(incoming, loop_a);
        loop_remove_from_face(loop_x);
      }
      loop_remove_from_face(loop);
    }
  }
}

void imprint_set_loop_forward(HalfEdge *half_edge, Loop *loop) {
  if (half_edge == nullptr || half_edge->loop() == loop) return;
  const Loop *old_owner = half_edge->loop();
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *at = half_edge; at != nullptr && at->loop() == old_owner && !imprint_is_attached(at);
       at = at->next) {
    walk.step();
    at->set_loop(loop);
  }
}

void imprint_set_loop_backward(HalfEdge *half_edge, Loop *loop) {
  if (half_edge == nullptr || half_edge->loop() == loop) return;
  const Loop *old_owner = half_edge->loop();
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *at = half_edge; at != nullptr && at->loop() == old_owner; at = at->previous) {
    walk.step();
    at->set_loop(loop);
    if (imprint_is_attached(at)) break;
  }
}

void imprint_claim_chain_forward(HalfEdge *half_edge, Loop *loop, ObjectList *vertices) {
  Face *face = pair_face(half_edge);
  half_edge->set_loop(loop);
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *at = half_edge; at->next != nullptr && at->next->loop() == nullptr && imprint_is_free(at->next);) {
    walk.step();
    imprint_close_vertex(at, vertices, face);
    at = at->next;
    at->set_loop(loop);
  }
}

void imprint_claim_chain_backward(HalfEdge *half_edge, Loop *loop, ObjectList *vertices) {
  Face *face = pair_face(half_edge);
  half_edge->set_loop(loop);
  // An attached wire half-edge starts its path at a body loop: the chain ends with it, whether it
  // is the first half-edge claimed or one met on the way.
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *at = half_edge;
       !imprint_is_attached(at) && at->previous != nullptr && at->previous->loop() == nullptr;) {
    walk.step();
    HalfEdge *before = at->previous;
    if (!imprint_is_attached(before) && !imprint_is_free(before)) break;
    imprint_close_vertex(before, vertices, face);
    before->set_loop(loop);
    at = before;
  }
}

void imprint_close_vertex(HalfEdge *half_edge, ObjectList *vertices, Face *face) {
  HalfEdge *next = half_edge->next;
  if (next == nullptr) return;
  Vertex *vertex = half_edge->end_vertex();
  if (vertex == nullptr || vertex == g_imprint_current_vertex || vertex_link(vertex) != nullptr) return;
  if (face != nullptr) {
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    for (HalfEdge *arriving = half_edge; arriving != nullptr;) {
      walk.step();
      rename_face(arriving, face);
      HalfEdge *leaving = arriving->next;
      if (leaving == nullptr) break;
      rename_face(leaving, face);
      arriving = imprint_ring_ending_at(leaving, vertex, true);
      if (arriving == half_edge) break;
    }
  }
  const HalfEdge *back = next->partner;
  if (back != nullptr && half_edge->partner != nullptr && back == half_edge->partner->previous) return;
  if (vertices != nullptr) {
    if (vertices->index_of(vertex) >= 0) return;
    vertices->add(vertex);
  }
  imprint_link_vertex(vertex, vertices);
}

void loop_remove_from_face(Loop *loop) {
  Face *face = loop->face;
  const bool listed = face != nullptr && face_unlink_loop(face, loop);
  trace("loop removed", loop, face);
  loop->lose();
  if (!listed) raise_error(MSG_IMPRINT_LOOP_NOT_IN_FACE);
}

void imprint_wire_to_loops(Wire *wire) {
  if (wire->first_half_edge != nullptr) imprint_chain_to_loops(wire->first_half_edge);
}

void imprint_chain_to_loops(HalfEdge *half_edge) {
  Face *face = pair_face(half_edge);
  ObjectList vertices;
  Loop *first = imprint_make_loop(half_edge, &vertices);
  if (first == nullptr) return;
  Loop *last = first;
  HalfEdge *partner = half_edge->partner;
  if (partner != nullptr && partner != half_edge && partner->loop() == nullptr) {
    if (Loop *second = imprint_make_loop(partner, &vertices)) {
      last->set_next(second);
      last = second;
    }
  }
  if (Loop *collected = imprint_collect_loops(&vertices)) {
    last->set_next(collected);
    TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    while (last->next != nullptr) {
      walk.step();
      last = last->next;
    }
  }
  TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = first; loop != nullptr; loop = loop->next) {
    walk.step();
    loop->set_face(face);
  }
  last->set_next(face->first_loop);
  face->set_first_loop(first);
  list_face(face);
}

Loop *imprint_collect_loops(ObjectList *vertices) {
  Loop *chain = nullptr;
  for (int i = 0; i < vertices->count(); ++i) {
    ModelObject *entry = vertices->get(i);
    if (entry == OBJECT_LIST_REMOVED || entry == nullptr) continue;
    auto *vertex = static_cast<Vertex *>(entry);
    for (int e = 0; e < vertex->edge_count(); ++e) {
      Edge *edge = vertex->edge(e);
      if (edge->half_edge == nullptr || edge->half_edge->shell() != nullptr) continue;
      HalfEdge *start = imprint_ring_starting_at(edge->half_edge, vertex, false);
      TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
      for (HalfEdge *at = start; at != nullptr;) {
        walk.step();
        HalfEdge *following = imprint_fan_next(at, vertex);
        if (at->loop() == nullptr) {
          Loop *loop = imprint_make_loop(at, vertices);
          if (loop == nullptr) break;
          loop->set_next(chain);
          chain = loop;
        }
        at = following;
        if (at == start) break;
      }
    }
  }
  return chain;
}

Loop *imprint_make_loop(HalfEdge *half_edge, ObjectList *vertices) {
  Face *face = pair_face(half_edge);
  const std::vector<HalfEdge *> ring = next_ring(half_edge);
  for (HalfEdge *member : ring) imprint_close_vertex(member, vertices, face);
  if (face != nullptr) {
    auto *loop = new Loop(half_edge, nullptr);
    trace("closed wire loop", loop, face);
    return loop;
  }
  // No face on this side: the ring lies off the body.
  for (HalfEdge *member : ring) {
    Edge *edge = member->edge;
    const std::vector<HalfEdge *> partners = partner_ring(member);
    if (partners.size() > 1) {
      HalfEdge *before = partners.back();
      before->set_partner(partners.size() == 2 ? nullptr : member->partner);
      if (edge->half_edge == member) edge->set_half_edge(partners[1]);
    } else if (edge->half_edge == member) {
      edge->set_half_edge(nullptr);
    }
    member->lose();
  }
  return nullptr;
}

void imprint_link_vertex(Vertex *vertex, ObjectList *vertices) {
  Edge *first_edge = vertex->edge(0);
  if (first_edge == nullptr) return;
  HalfEdge *outgoing = imprint_ring_starting_at(first_edge->half_edge, vertex, true);
  if (outgoing == nullptr) return;
  if (imprint_is_free(outgoing)) {
    // Inside a face, where no body loop is left: the wire half-edges are ordered about the first.
    imprint_link_at_half_edge(outgoing, imprint_fan_next(outgoing, vertex), outgoing, vertices);
    return;
  }
  HalfEdge *arriving = imprint_ring_ending_at(outgoing, vertex, true);
  if (arriving != nullptr && arriving->next == outgoing) {
    outgoing->set_previous(nullptr);
    arriving->set_next(nullptr);
    return;
  }
  // Round the fan, each group of wire half-edges that leave the body loop at one body half-edge
  // is put in angular order from that half-edge; the walk passes over the group's members.
  HalfEdge *stop = outgoing;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *at = outgoing;
  while (at != nullptr) {
    walk.step();
    const PairAttribute *pair = imprint_pair(at);
    if (pair != nullptr && pair->mode != 0) {
      HalfEdge *anchor = imprint_link_at_half_edge(imprint_attachment(at), at, stop, vertices);
      if (at == stop) {
        // Later walks enter the fan at the half-edge that now stands first.
        anchor->edge->set_half_edge(anchor);
        stop = anchor;
      }
      at = imprint_fan_next(anchor, vertex);
      while (at != nullptr && at != stop && imprint_is_free(at)) {
        walk.step();
        at = imprint_fan_next(at, vertex);
      }
    } else {
      at = imprint_fan_next(at, vertex);
    }
    if (at == stop) break;
  }
}

HalfEdge *imprint_link_at_half_edge(HalfEdge *body, HalfEdge *wire, HalfEdge *stop, ObjectList *vertices) {
  if (body == nullptr || wire == nullptr) raise_error(MSG_IMPRINT_EDGE_WITHOUT_HALF_EDGE);
  Vector3 normal;
  he_surface_safe_normal_at_start(&normal, body, nullptr, pair_face(wire), nullptr);
  return imprint_next_half_edge(body, imprint_attachment(wire), &normal, wire, stop, vertices);
}
