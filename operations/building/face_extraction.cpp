/*
 * Copies a single face into a new body, or takes a face out of its body while keeping the edges
 * that no other face uses. The copy goes loop by loop through one FaceCopy, so shared vertices,
 * edges and curves stay shared, and the old and new objects are announced in pairs once the copy
 * is complete. Detaching first mends the edge lists of the vertices, then releases half-edges with
 * partners and turns the lone ones into wires or leaves them in the shell. The vertex functions
 * depend on being called while the ring's neighbour links can still be read.
 */
#include "operations/building/face_extraction.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "model/attributes/attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "model/topology/topology_refs.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/building/edge_from_geometry.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "runtime/messages/message_codes.h"

namespace {

// Trace levels of the edge building module: each call, then each wire made or undone.
constexpr unsigned EXTRACT_TRACE_CALLS = 10;
constexpr unsigned EXTRACT_TRACE_WIRES = 30;

void extract_trace(unsigned level, const char *what, ModelObject *object) {
  FILE *stream = trace_edge_from_geometry.at(level) ? g_debug_file : nullptr;
  if (stream == nullptr) return;
  std::fputs(what, stream);
  topology_print_ref(stream, "", object, 0);
  std::fputc('\n', stream);
}

// The copies made so far, and every (old, new) pair in the order made, to be announced at the end.
struct FaceCopy {
  // Holds what may be met again during the copy: vertices, edges and curves. Objects made once,
  // such as half-edges and loops, go into pairs alone. Null is not recorded, so looking up null
  // gives null.
  std::unordered_map<const ModelObject *, ModelObject *> copies;
  std::vector<std::pair<ModelObject *, ModelObject *>> pairs;

  template <class T>
  T *copy_of(const T *old) const {
    auto found = copies.find(old);
    return found == copies.end() ? nullptr : static_cast<T *>(found->second);
  }
  void record(ModelObject *old, ModelObject *made) {
    copies[old] = made;
    pairs.emplace_back(old, made);
  }
};

// The point is not entered in the map, so each copied vertex gets a point of its own; recording
// the vertex itself is left to the caller.
Vertex *new_vertex_like(const Vertex *old, FaceCopy &copy) {
  if (old == nullptr || old->point == nullptr) return new Vertex();
  auto *point = new PointEntity(old->point->position);
  copy.pairs.emplace_back(old->point, point);
  return new Vertex(point);
}

// Edges lying on one curve entity share one copy of it as well.
CurveEntity *curve_copy(CurveEntity *old, FaceCopy &copy) {
  if (old == nullptr) return nullptr;
  if (CurveEntity *made = copy.copy_of(old)) return made;
  CurveEntity *made = curve_def_make_entity(old->definition());
  copy.record(old, made);
  return made;
}

// A reference to the copied edge's own stored parameter curve stays a reference, to the new curve;
// any other parameter curve is copied as the definition it stands for.
ParamCurveEntity *param_curve_copy(const ParamCurveEntity *old, const CurveEntity *old_curve, CurveEntity *new_curve) {
  // The sign of the index carries the direction: -2 becomes stored curve 2 with the reversed flag
  // set to 1. Index 0 means the curve has its own definition.
  const int index = old->reference_index();
  if (index != 0 && old->referenced_curve() == old_curve && new_curve != nullptr)
    return new ParamCurveEntity(new_curve, std::abs(index), index < 0 ? 1 : 0, &old->offset());
  ParamCurveDef definition;
  old->definition(&definition);
  return new ParamCurveEntity(&definition);
}

// The loop must have a half-edge, as the ring's front is read at once. For a cylinder side with
// the ring bottom circle, seam up, top circle, seam down, the 4 half-edges give 3 edges and 2
// vertices: the second seam use finds its edge in the map, and the last end finds the first
// vertex.
void copy_loop(const Loop *loop, Face *new_face, FaceCopy &copy) {
  const std::vector<HalfEdge *> ring = loop_ring(loop);
  Vertex *old_start = ring.front()->start_vertex();
  Vertex *first_vertex = copy.copy_of(old_start);
  if (first_vertex == nullptr) {
    first_vertex = new_vertex_like(old_start, copy);
    if (old_start != nullptr) copy.record(old_start, first_vertex);
  }
  HalfEdge *first = nullptr;
  HalfEdge *previous = nullptr;
  Vertex *at = first_vertex;
  for (size_t i = 0; i < ring.size(); ++i) {
    HalfEdge *old = ring[i];
    Vertex *old_end = old->end_vertex();
    Vertex *end = copy.copy_of(old_end);
    if (end == nullptr) {
      // Reached when the lookup finds no copy. With null vertices, for example, start and end
      // compare equal, and the half-edge closes on the ring's first vertex instead of getting
      // another one.
      if (old_end == old->start_vertex() || i + 1 == ring.size()) {
        end = first_vertex;
      } else {
        end = new_vertex_like(old_end, copy);
      }
      if (old_end != nullptr) copy.record(old_end, end);
    }
    Edge *old_edge = old->edge;
    Edge *edge = old_edge != nullptr ? copy.copy_of(old_edge) : nullptr;
    if (old_edge != nullptr && edge == nullptr) {
      CurveEntity *curve = curve_copy(old_edge->curve, copy);
      // A half-edge with sense set runs against its edge, so the ends are swapped to give the new
      // edge the old one's direction along the curve.
      edge = old->sense == 0 ? new Edge(at, end, curve, old_edge->sense) : new Edge(end, at, curve, old_edge->sense);
      copy.record(old_edge, edge);
    }
    auto *made = new HalfEdge(edge, old->sense, previous, nullptr);
    if (old->param_curve != nullptr)
      made->set_param_curve(param_curve_copy(old->param_curve, old_edge != nullptr ? old_edge->curve : nullptr,
                                             old_edge != nullptr ? copy.copy_of(old_edge->curve) : nullptr));
    copy.pairs.emplace_back(old, made);
    if (first == nullptr) first = made;
    previous = made;
    at = end;
  }
  // Closing the ring; a ring of one half-edge links to itself.
  previous->set_next(first);
  first->set_previous(previous);
  // Each loop goes in at the head, so loops 1, 2, 3 of the old face stand as 3, 2, 1 in the copy.
  auto *made_loop = new Loop(first, new_face->first_loop);
  made_loop->set_face(new_face);
  new_face->set_first_loop(made_loop);
  copy.pairs.emplace_back(const_cast<Loop *>(loop), made_loop);
}

}  // namespace

Body *face_copy_to_body(Face *face) {
  FaceCopy copy;
  SurfaceEntity *surface = face->surface != nullptr ? surface_def_make_entity(face->surface->definition()) : nullptr;
  auto *new_face = new Face(nullptr, nullptr, surface, face->sense());
  new_face->set_sidedness(face->sidedness());
  new_face->set_side_state(face->side_state());
  auto *shell = new Shell(new_face, nullptr, nullptr);
  auto *region = new Region(shell, nullptr);
  auto *body = new Body(region);
  copy.pairs.emplace_back(face, new_face);
  if (surface != nullptr) copy.pairs.emplace_back(face->surface, surface);
  if (Shell *old_shell = face->shell) {
    copy.pairs.emplace_back(old_shell, shell);
    if (Region *old_region = old_shell->region) {
      copy.pairs.emplace_back(old_region, region);
      if (Body *old_body = old_region->body) {
        copy.pairs.emplace_back(old_body, body);
        if (TransformEntity *placement = old_body->transform) {
          // The geometry is copied in the body's own coordinates, so the new body needs the same
          // placement to lie where the old face does.
          auto *made = new TransformEntity(placement->transform());
          body->set_transform(made);
          copy.pairs.emplace_back(placement, made);
        }
      }
    }
  }
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const Loop *loop = face->first_loop; loop != nullptr && loop->first_half_edge != nullptr; loop = loop->next) {
    loops.step();
    copy_loop(loop, new_face, copy);
  }
  // Announced after the last loop is in place, so that whoever is notified finds the new body's
  // topology complete.
  for (const auto &[old, made] : copy.pairs) notify_split(old, made);
  extract_trace(EXTRACT_TRACE_CALLS, "face copied to a body of its own:", face);
  return body;
}

namespace {

// The half-edge's neighbour at the vertex: its previous when it starts there, else its next.
HalfEdge *neighbour_at(const HalfEdge *half_edge, const Vertex *vertex) {
  // The vertex must be one of the half-edge's ends. On a closed edge, which both starts and ends
  // there, the previous is taken.
  return half_edge->start_vertex() == vertex ? half_edge->previous : half_edge->next;
}

void set_link_at(HalfEdge *half_edge, const Vertex *vertex, HalfEdge *target) {
  if (half_edge->start_vertex() == vertex)
    half_edge->set_previous(target);
  else
    half_edge->set_next(target);
}

// The edges reached from edge round the vertex through partner rings and each member's neighbour
// at the vertex, never stepping through the two excluded half-edges.
void fan_walk(Edge *edge, const Vertex *vertex, const HalfEdge *skip_a, const HalfEdge *skip_b, ObjectList &reached) {
  reached.add(edge);
  // The list is queue and visited set in one: the count is read again on each turn, so edges added
  // here are visited later. The end of the loop relies on add keeping an object once.
  for (int k = 0; k < reached.count(); ++k) {
    auto *member_edge = static_cast<Edge *>(reached.get(k));
    HalfEdge *first = member_edge->half_edge;
    TopologyWalk partners(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (HalfEdge *use = first; use != nullptr;) {
      partners.step();
      if (use != skip_a && use != skip_b) {
        HalfEdge *neighbour = neighbour_at(use, vertex);
        if (neighbour != nullptr && neighbour->edge != nullptr) reached.add(neighbour->edge);
      }
      use = use->partner != first ? use->partner : nullptr;
    }
  }
}

}  // namespace

// Run before the half-edge leaves, this asks whether the fan falls apart without the face. At a
// cube corner the other two faces still link the three edges, so nothing changes. In an open fan
// of faces A, B, C, removing B leaves the edge shared by B and C out of reach from A's side, so
// that edge is added and both remaining parts are listed at the vertex.
void vertex_keep_fan_edges(Vertex *vertex, HalfEdge *half_edge) {
  if (vertex == nullptr) return;
  HalfEdge *other = neighbour_at(half_edge, vertex);
  Edge *own_edge = half_edge->edge;
  Edge *other_edge = other != nullptr ? other->edge : nullptr;
  bool own_reached = false;
  bool other_reached = false;
  std::vector<Edge *> listed;
  for (int i = 0; i < vertex->edge_count(); ++i) listed.push_back(vertex->edge(i));
  for (Edge *start : listed) {
    ObjectList reached;
    fan_walk(start, vertex, half_edge, other, reached);
    const bool has_own = reached.index_of(own_edge) >= 0;
    const bool has_other = other_edge == nullptr || reached.index_of(other_edge) >= 0;
    if (has_own && has_other) return;
    own_reached = own_reached || has_own;
    other_reached = other_reached || has_other;
  }
  const Loop *loop = half_edge->loop();
  const bool first_of_loop = loop != nullptr && loop->first_half_edge == half_edge;
  if (!own_reached && half_edge->partner != nullptr) vertex->add_edge(own_edge);
  // When face_detach_edges is past the first half-edge of a ring, the previous one has been
  // handled already and may have left its partner ring, so its partner is consulted for the loop's
  // first half-edge alone.
  if (!other_reached && other_edge != nullptr && (!first_of_loop || other->partner != nullptr))
    vertex->add_edge(other_edge);
}

void vertex_relink_after_detach(Vertex *vertex, HalfEdge *half_edge) {
  if (vertex == nullptr) return;
  Edge *edge = half_edge->edge;
  // Cutting the link below separates this edge from its neighbour at the vertex, so both must be
  // listed: the neighbour's edge is added if this edge stood for the two, otherwise this edge is.
  if (vertex->has_edge(edge) != 0) {
    HalfEdge *neighbour = neighbour_at(half_edge, vertex);
    if (half_edge->partner == nullptr && neighbour != nullptr && neighbour != half_edge && neighbour->edge != nullptr &&
        vertex->has_edge(neighbour->edge) == 0)
      vertex->add_edge(neighbour->edge);
  } else {
    vertex->add_edge(edge);
  }
  // A link to itself marks a half-edge with no neighbour at this end.
  set_link_at(half_edge, vertex, half_edge);
  std::vector<Edge *> listed;
  for (int i = 0; i < vertex->edge_count(); ++i) listed.push_back(vertex->edge(i));
  for (Edge *member : listed)
    if (member->half_edge != nullptr && member->half_edge->loop() != nullptr) return;
  // No loop is left at the vertex: its edges meet there as a wire's do.
  for (size_t i = 0; i < listed.size(); ++i) {
    // Each use is linked to the one listed before it, the first to the last: with three edges, 0
    // to 2, 1 to 0 and 2 to 1. A single edge links to itself. Adding the size before subtracting
    // keeps index 0 from wrapping below zero.
    HalfEdge *use = listed[i]->half_edge;
    HalfEdge *before = listed[(i + listed.size() - 1) % listed.size()]->half_edge;
    if (use != nullptr) set_link_at(use, vertex, before);
  }
  if (!listed.empty()) vertex->set_edge(listed.front());
}

void face_detach_edges(Face *face) {
  extract_trace(EXTRACT_TRACE_CALLS, "face detached from its body:", face);
  Shell *shell = face->shell;
  Region *region = shell != nullptr ? shell->region : nullptr;
  Body *body = region != nullptr ? region->body : nullptr;
  std::vector<HalfEdge *> lone;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr;) {
    loops.step();
    Loop *next_loop = loop->next;
    std::vector<HalfEdge *> lost;
    if (loop->first_half_edge != nullptr) {
      for (HalfEdge *half_edge : loop_ring(loop)) {
        vertex_keep_fan_edges(half_edge->start_vertex(), half_edge);
        if (half_edge->partner != nullptr) {
          leave_partner_ring(half_edge);
          lost.push_back(half_edge);
        } else {
          // The owner changes before the relinking, which looks for edges still in a loop. While a
          // neighbour is still in this loop the relinking stops early, and the later call for that
          // neighbour completes it.
          half_edge->set_shell(shell);
          lone.push_back(half_edge);
          vertex_relink_after_detach(half_edge->start_vertex(), half_edge);
          vertex_relink_after_detach(half_edge->end_vertex(), half_edge);
        }
      }
    }
    // Put off until the ring is done, because the next half-edge still reads the one before it as
    // its neighbour.
    for (HalfEdge *half_edge : lost) half_edge->lose();
    loop->lose();
    loop = next_loop;
  }
  // The shell goes with its last face; lone half-edges then have no shell to go back to.
  const bool shell_kept = shell != nullptr && (shell->first_face() != face || face->next_in_shell() != nullptr);
  face->set_first_loop(nullptr);
  unhook_face(face);
  if (body == nullptr) return;
  // Each chain of lone half-edges becomes a wire unless it meets another edge at a vertex.
  ObjectList handled;
  for (HalfEdge *start : lone) {
    if (handled.index_of(start) >= 0) continue;
    ObjectList chain;
    chain.add(start);
    // The chain grows while it is walked, following the links in both directions; half-edges
    // linked to themselves add nothing new.
    for (int k = 0; k < chain.count(); ++k) {
      auto *member = static_cast<HalfEdge *>(chain.get(k));
      handled.add(member);
      if (member->next != nullptr) chain.add(member->next);
      if (member->previous != nullptr) chain.add(member->previous);
    }
    auto *wire = new Wire(start, body->first_wire);
    wire->set_body(body);
    body->set_first_wire(wire);
    bool meets_other_edge = false;
    for (int k = 0; k < chain.count(); ++k) {
      auto *member = static_cast<HalfEdge *>(chain.get(k));
      member->set_wire(wire);
      for (Vertex *end : {member->start_vertex(), member->end_vertex()})
        if (end != nullptr && end->edge_count() > 1) meets_other_edge = true;
    }
    // For a lone square sheet the four half-edges form one chain and the shell goes with the face,
    // so the wire stays whatever its vertices list. The wire is undone only when another edge is
    // met and the shell still exists to take the half-edges back.
    if (!meets_other_edge || !shell_kept) {
      extract_trace(EXTRACT_TRACE_WIRES, "detached edges make a wire:", wire);
      continue;
    }
    extract_trace(EXTRACT_TRACE_WIRES, "detached edges touch other edges; they stay in the shell:", start);
    body->set_first_wire(wire->next);
    wire->lose();
    for (int k = 0; k < chain.count(); ++k) static_cast<HalfEdge *>(chain.get(k))->set_shell(shell);
  }
}
