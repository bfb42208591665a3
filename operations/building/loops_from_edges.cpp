/*
 * Turns chains of existing edges into loops and puts those loops on new faces. Three builders
 * start from edge lists, from the free boundaries of a sheet, or from a body's wires; the first
 * two make each loop in make_loop_from_half_edges, while the two wire builders reuse the half-edge
 * rings as they stand. The delicate part is that next and previous mean different things by owner:
 * in a wire they link half-edges round a vertex, in a loop they give the order along the boundary.
 * Half-edges are therefore taken out of their vertex rings before loop links are written. Surfaces
 * are assigned last, once a face has its loops.
 */
#include "operations/building/loops_from_edges.h"

#include <algorithm>
#include <vector>

#include "geometry/entities/definition_entity_factory.h"
#include "model/attributes/attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/system_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/faces/face_surface_assignment.h"
#include "operations/edges/wire_building.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_loops_from_edges("loops_from_edges");

namespace {

// The relation a PairAttribute carries when it marks the side of a wire to keep.
constexpr int MARKED_SIDE_RELATION = 1;

// Gives null when the level is off, so callers test the returned stream once and format nothing
// when not tracing.
FILE *trace_at(unsigned level) { return trace_loops_from_edges.at(level) ? g_debug_file : nullptr; }

void trace_half_edge(const char *what, const HalfEdge *half_edge) {
  if (FILE *out = trace_at(40))
    std::fprintf(out, "loops_from_edges: %s %p edge %p sense %d next %p previous %p\n", what,
                 static_cast<const void *>(half_edge), static_cast<const void *>(half_edge->edge), half_edge->sense,
                 static_cast<const void *>(half_edge->next), static_cast<const void *>(half_edge->previous));
}

// True for a half-edge owned by a wire or directly by a shell, whose links run round vertices; one
// in a loop, one without an owner and null all give false.
bool is_wire_like(const HalfEdge *half_edge) {
  return half_edge != nullptr && (half_edge->wire() != nullptr || half_edge->shell() != nullptr);
}

bool edge_meets(const Edge *edge, const Vertex *vertex) {
  return edge->start_vertex == vertex || edge->end_vertex == vertex;
}

// A wire half-edge's link on a vertex's side: previous at its start vertex, else next.
bool link_is_previous_at(const HalfEdge *half_edge, const Vertex *vertex) {
  // On a closed edge both ends are the same vertex, so this test holds for both and only previous
  // is ever used there.
  return half_edge->start_vertex() == vertex;
}
HalfEdge *link_at(const HalfEdge *half_edge, const Vertex *vertex) {
  return link_is_previous_at(half_edge, vertex) ? half_edge->previous : half_edge->next;
}
void set_link_at(HalfEdge *half_edge, const Vertex *vertex, HalfEdge *link) {
  if (link_is_previous_at(half_edge, vertex))
    half_edge->set_previous(link);
  else
    half_edge->set_next(link);
}

// Goes with a flip of the sense, which exchanges start and end vertex. Swapping the links too
// keeps each one at its own vertex: for a half-edge from A to B, next belongs to B; once it runs
// from B to A, B is its start and the same link must be found in previous.
void swap_links(HalfEdge *half_edge) {
  HalfEdge *next = half_edge->next;
  half_edge->set_next(half_edge->previous);
  half_edge->set_previous(next);
}

// Climbs from whichever owner the half-edge has to the body. A null half-edge, a half-edge without
// owner and a gap anywhere on the way up all give null, so callers can ask about parts not yet
// attached.
Body *body_of_owner(const HalfEdge *half_edge) {
  if (half_edge == nullptr) return nullptr;
  if (const Loop *loop = half_edge->loop()) {
    const Face *face = loop->face;
    const Shell *shell = face != nullptr ? face->shell : nullptr;
    const Region *region = shell != nullptr ? shell->region : nullptr;
    return region != nullptr ? region->body : nullptr;
  }
  if (const Shell *shell = half_edge->shell()) return shell->region != nullptr ? shell->region->body : nullptr;
  if (const Wire *wire = half_edge->wire()) return wire->body;
  return nullptr;
}

Edge *first_edge(ObjectList *list) { return list->count() > 0 ? static_cast<Edge *>(list->get(0)) : nullptr; }

// The body the lists' edges belong to: that of the first edge's half-edge, else of the first listed
// edge whose half-edge has an owner; null when no listed edge is owned yet.
Body *body_of_lists(int count, ObjectList *lists[]) {
  for (int i = 0; i < count; ++i) {
    const int edges = lists[i]->count();
    for (int k = 0; k < edges; ++k)
      if (Body *body = body_of_owner(static_cast<Edge *>(lists[i]->get(k))->half_edge)) return body;
  }
  return nullptr;
}

// The old head is read into the face's next before the shell's head is replaced; the other order
// would link the face to itself.
void put_face_at_head(Face *face, Shell *shell) {
  face->set_next(shell->first_ungrouped_face);
  shell->set_first_face(face);
  face->set_shell(shell);
}

// Every half-edge reachable from the starts through ring, partner and vertex wire links that a
// wire owns passes to the shell.
void wire_half_edges_to_shell(const std::vector<HalfEdge *> &starts, Shell *shell) {
  // Serves as both queue and visited set. It grows while it is being walked, which is why the walk
  // goes by index and not by iterator.
  std::vector<HalfEdge *> visit;
  auto enqueue = [&visit](HalfEdge *half_edge) {
    if (half_edge != nullptr && std::find(visit.begin(), visit.end(), half_edge) == visit.end())
      visit.push_back(half_edge);
  };
  for (HalfEdge *start : starts) enqueue(start);
  // Every entry is distinct, so the visit ends after at most every half-edge once.
  for (std::size_t i = 0; i < visit.size(); ++i) {
    HalfEdge *visited = visit[i];
    enqueue(visited->next);
    enqueue(visited->previous);
    enqueue(visited->partner);
    // Links alone do not reach every wire half-edge at a vertex, so the edges listed there are
    // tried as well. Only first half-edges that a wire still owns are taken, which keeps the visit
    // from spreading into faces through the vertex lists.
    for (Vertex *vertex : {visited->start_vertex(), visited->end_vertex()}) {
      if (vertex == nullptr) continue;
      const int edges = vertex->edge_count();
      for (int k = 0; k < edges; ++k) {
        HalfEdge *first = vertex->edge(k)->half_edge;
        if (first != nullptr && first->wire() != nullptr) enqueue(first);
      }
    }
  }
  // Owners change only after the visit is complete, because the visit itself uses wire() to decide
  // which half-edges at a vertex to follow.
  for (HalfEdge *half_edge : visit)
    if (half_edge->wire() != nullptr) half_edge->set_shell(shell);
}

// A new face in a new shell of a new region, the body's only region.
Face *sheet_face_in_new_region(Body *body, Shell **shell_out) {
  // The new region becomes the body's first region without being linked to an earlier one, so the
  // body should come here with wires only.
  auto *face = new Face(nullptr, nullptr, nullptr, 0);
  auto *shell = new Shell(face, nullptr, nullptr);
  auto *region = new Region(shell, nullptr);
  body->set_first_region(region);
  region->set_body(body);
  *shell_out = shell;
  return face;
}

void lose_body_wires(Body *body) {
  TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (Wire *wire = body->first_wire) {
    walk.step();
    // The head moves on before the wire is lost, since the next wire can only be read from a wire
    // that still exists.
    body->set_first_wire(wire->next);
    wire->lose();
  }
  body->set_first_wire(nullptr);
}

// The sidedness and side state of the face on the other side of the face's first half-edge.
void copy_sides_from_across(Face *face) {
  // Needs the loops to be on the face and partnered. With no loop, no partner or no face across,
  // the face keeps the values it has; otherwise both are copied as they are, not reversed.
  const Loop *loop = face->first_loop;
  const HalfEdge *across = loop != nullptr && loop->first_half_edge != nullptr ? loop->first_half_edge->partner : nullptr;
  const Loop *other_loop = across != nullptr ? across->loop() : nullptr;
  const Face *other = other_loop != nullptr ? other_loop->face : nullptr;
  if (other == nullptr) return;
  face->set_sidedness(other->sidedness());
  face->set_side_state(other->side_state());
}

}  // namespace

// The ring at a vertex is followed one way only, so the half-edge that points at this one is found
// by going all the way round. In a ring a, b, c, taking out b walks b, c, a and then links a to c.
// The link of b itself still points to c, and the caller must overwrite it. A half-edge alone in
// its ring just keeps pointing at itself.
void detach_wire_half_edge(HalfEdge *half_edge, Vertex *vertex, int keep) {
  HalfEdge *successor = link_at(half_edge, vertex);
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *member = half_edge;
  int members = 0;
  for (;;) {
    walk.step();
    ++members;
    HalfEdge *link = link_at(member, vertex);
    // A ring at a vertex must close; a null link means that the walk could never get back to the
    // half-edge.
    if (link == nullptr) raise_error(MSG_TOPOLOGY_RING_BROKEN);
    if (link == half_edge) break;
    member = link;
  }
  set_link_at(member, vertex, successor);
  if (members > 1) {
    // The vertex must keep listing an edge of the ring that stays at it.
    bool listed = false;
    HalfEdge *rest = successor;
    TopologyWalk rest_walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    // Looks at the members minus one half-edges that remain, starting from the successor, and
    // stops at the first whose edge the vertex lists. If none is listed, the rest of the ring
    // could no longer be reached from the vertex.
    for (int i = 1; i < members && !listed; ++i) {
      rest_walk.step();
      listed = vertex->has_edge(rest->edge) != 0;
      rest = link_at(rest, vertex);
      if (rest == nullptr) break;
    }
    if (!listed) vertex->add_edge(successor->edge);
  }
  const bool listed = vertex->has_edge(half_edge->edge) != 0;
  // Handled apart from the remaining ring: keep settles only whether the detached edge stays
  // listed, and an edge already in the wanted state is left alone.
  if (keep != 0) {
    if (!listed) vertex->add_edge(half_edge->edge);
  } else if (listed) {
    vertex->remove_edge(half_edge->edge);
  }
}

Loop *make_loop_from_half_edges(ObjectList *edges) {
  const int n = edges->count();
  if (n == 0) raise_error(MSG_LOOP_EMPTY_EDGE_LIST);
  if (FILE *out = trace_at(30)) std::fprintf(out, "loops_from_edges: loop of %d edges\n", n);
  auto *loop = new Loop();
  std::vector<HalfEdge *> ring;
  ring.reserve(static_cast<std::size_t>(n));
  // This pass fixes senses and empties the vertex rings but writes no loop links. The rings are
  // read through next and previous, so linking a member into the loop now would lead the detaching
  // of later members astray.
  for (int i = 0; i < n; ++i) {
    Edge *edge = static_cast<Edge *>(edges->get(i));
    // The index wraps round, so the last edge is checked against the first and the chain has to
    // close.
    const Edge *following = static_cast<Edge *>(edges->get((i + 1) % n));
    HalfEdge *existing = edge->half_edge;
    int sense;
    // Take edges AB, BC and CA, each named from start to end vertex. For AB the next edge BC does
    // not touch A but does touch B, so the sense is 0. Had the first edge been stored as BA, its
    // start B would meet BC and the sense would be 1.
    if (n > 2) {
      if (edge_meets(following, edge->start_vertex))
        sense = 1;
      else if (edge_meets(following, edge->end_vertex))
        sense = 0;
      else
        raise_error(MSG_LOOP_EDGES_NOT_CONNECTED);
    } else {
      // With one or two edges the next edge touches both ends, so vertices cannot decide the
      // direction. A wire-like half-edge is then turned every time, because the sense is by
      // construction the opposite of its own.
      sense = existing != nullptr ? 1 - existing->sense : 0;
    }
    HalfEdge *member;
    if (is_wire_like(existing)) {
      member = existing;
      if (member->sense != sense) {
        swap_links(member);
        member->set_sense(sense);
      }
      const HalfEdge *before = static_cast<Edge *>(edges->get((i - 1 + n) % n))->half_edge;
      Vertex *start = member->start_vertex();
      Vertex *end = member->end_vertex();
      // Owners are not changed until the second pass, so a predecessor already visited still
      // counts as wire-like here. When all edges come from wires, each member stays listed at its
      // start vertex and is removed at its end vertex, which leaves every vertex of the loop with
      // the one loop edge that starts there.
      detach_wire_half_edge(member, start, is_wire_like(before) ? 1 : 0);
      // On a closed edge the first call has already dealt with the only vertex; a second would
      // work on the same ring again.
      if (end != start) detach_wire_half_edge(member, end, 0);
      trace_half_edge("reused", member);
    } else {
      member = new HalfEdge(edge, sense, nullptr, nullptr);
      trace_half_edge("new", member);
    }
    ring.push_back(member);
  }
  // All members are out of their vertex rings by now, so next and previous can take on their loop
  // meaning and the owner can change to the loop.
  for (int i = 0; i < n; ++i) {
    HalfEdge *member = ring[static_cast<std::size_t>(i)];
    member->set_next(ring[static_cast<std::size_t>((i + 1) % n)]);
    member->set_previous(ring[static_cast<std::size_t>((i - 1 + n) % n)]);
    member->set_loop(loop);
  }
  loop->set_first_half_edge(ring[0]);
  return loop;
}

Face *make_face_from_edge_lists(int count, ObjectList *lists[], const SurfaceDef *surface, ObjectList *faces) {
  if (count <= 0) raise_error(MSG_LOOP_EMPTY_EDGE_LIST);
  // All lists are checked before anything is created or changed; first_edge below relies on none
  // being empty.
  for (int i = 0; i < count; ++i)
    if (lists[i] == nullptr || lists[i]->count() == 0) raise_error(MSG_LOOP_EMPTY_EDGE_LIST);
  Body *body = body_of_lists(count, lists);
  if (body == nullptr) body = new Body();
  Region *region = body->first_region;
  if (region == nullptr) {
    region = new Region(nullptr, nullptr);
    body->set_first_region(region);
    region->set_body(body);
  }
  Shell *shell = region->first_shell;
  if (shell == nullptr) {
    shell = new Shell(nullptr, nullptr, nullptr);
    region->set_first_shell(shell);
    shell->set_region(region);
  }
  if (FILE *out = trace_at(30)) std::fprintf(out, "loops_from_edges: face from %d edge lists\n", count);

  const bool has_wires = body->first_wire != nullptr;
  // Wires and starting half-edges are noted before the loops are built, because afterwards the
  // reused half-edges belong to a loop and no longer lead to their wire. Each wire is kept once,
  // even if several lists start on it, since it is lost once per entry.
  std::vector<Wire *> listed_wires;
  std::vector<HalfEdge *> starts;
  for (int i = 0; i < count; ++i) {
    HalfEdge *start = first_edge(lists[i])->half_edge;
    if (start == nullptr) continue;
    starts.push_back(start);
    Wire *wire = start->wire();
    if (has_wires && wire != nullptr && std::find(listed_wires.begin(), listed_wires.end(), wire) == listed_wires.end())
      listed_wires.push_back(wire);
  }

  SurfaceEntity *entity = surface != nullptr ? surface_def_make_entity(surface) : nullptr;
  auto *face = new Face(nullptr, nullptr, entity, 0);
  put_face_at_head(face, shell);
  for (int i = 0; i < count; ++i) {
    Loop *loop = make_loop_from_half_edges(lists[i]);
    loop->set_face(face);
    loop->set_next(face->first_loop);
    face->set_first_loop(loop);
  }
  if (has_wires) {
    // The remaining wire half-edges must have the shell as owner before their wires are lost.
    wire_half_edges_to_shell(starts, shell);
    for (Wire *wire : listed_wires) wire_take_out_and_lose(wire);
  }
  face_assign_surface(face, surface, faces);
  return face;
}

// A partner alone does not decide it: a lone half-edge of a wire or shell has none either, but
// bounds no face.
bool half_edge_is_free(const HalfEdge *half_edge) {
  return half_edge->partner == nullptr && half_edge->loop() != nullptr;
}

// Each candidate ends at the start vertex of half_edge. If it has a partner, that partner starts
// at this vertex on the neighbouring face, and the partner's previous ends there again, so the
// walk moves across one face per step. With previous p1 partnered by q, and q's previous p2
// without partner, the result is p2.
HalfEdge *previous_free_half_edge(HalfEdge *half_edge) {
  HalfEdge *previous = half_edge->previous;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (previous != nullptr && previous->partner != nullptr) {
    walk.step();
    previous = previous->partner->previous;
  }
  if (previous == nullptr || !half_edge_is_free(previous)) raise_error(MSG_LOOP_BOUNDARY_NOT_FREE);
  return previous;
}

// Only loops of faces are searched, so lone half-edges of the shell are not found. A loop ends at
// its first half-edge or at a null next.
Edge *find_free_edge(Region *region) {
  TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    shells.step();
    TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
      faces.step();
      TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
        loops.step();
        TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
        HalfEdge *member = loop->first_half_edge;
        while (member != nullptr) {
          ring.step();
          if (member->partner == nullptr) return member->edge;
          member = member->next;
          if (member == loop->first_half_edge) break;
        }
      }
    }
  }
  return nullptr;
}

// Walking backwards puts the edges in the order the opposite loop needs. For a boundary AB, BC, CA
// with all senses 0, starting at AB, the list is AB, CA, BC. In make_loop_from_half_edges the
// start A of AB then meets CA, which gives sense 1, and the other two come out the same way, each
// opposite to its existing half-edge.
void collect_free_boundary(Edge *edge, ObjectList *edges) {
  HalfEdge *start = edge->half_edge;
  HalfEdge *member = start;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  do {
    walk.step();
    edges->add(member->edge);
    member = previous_free_half_edge(member);
  } while (member != start);
}

void cover_free_boundaries(Body *body, const SurfaceDef *surface, ObjectList *faces) {
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    // The face stays out of the shell while boundaries are being found, so find_free_edge walks
    // only the faces that were there before. If no boundary turns up it is lost again.
    auto *face = new Face(nullptr, nullptr, nullptr, 0);
    Loop *last = nullptr;
    // Each pass gives every edge of one free boundary its second half-edge, so the search ends.
    while (Edge *free_edge = find_free_edge(region)) {
      ObjectList boundary;
      collect_free_boundary(free_edge, &boundary);
      if (FILE *out = trace_at(30))
        std::fprintf(out, "loops_from_edges: free boundary of %d edges\n", boundary.count());
      Loop *loop = make_loop_from_half_edges(&boundary);
      loop->set_face(face);
      // Loops are appended here, so they stand in the order their boundaries were found.
      if (last == nullptr)
        face->set_first_loop(loop);
      else
        last->set_next(loop);
      last = loop;
    }
    if (last == nullptr) {
      face->lose();
      continue;
    }
    // At least one loop was made, so a free edge was found in some shell and the region has a
    // first shell.
    put_face_at_head(face, region->first_shell);
    // Taken anew for each region: if the list holds 2 faces and this call adds 1, only index 2 is
    // treated below, and faces listed for earlier regions or by the caller keep their sides.
    const int listed_before = faces != nullptr ? faces->count() : 0;
    face_assign_surface(face, surface, faces);
    // Only the faces this call made take their sides from the face across their boundary.
    if (faces == nullptr) {
      copy_sides_from_across(face);
      continue;
    }
    for (int i = listed_before; i < faces->count(); ++i) copy_sides_from_across(static_cast<Face *>(faces->get(i)));
  }
}

// Goes through all pair attributes of the half-edge, as one with another relation may come before
// the mark.
bool half_edge_is_marked(const HalfEdge *half_edge) {
  for (Attribute *found = find_attribute(half_edge, g_type_system_attribute, g_type_pair_attribute, -1, -1);
       found != nullptr; found = find_next_attribute(found, g_type_system_attribute, g_type_pair_attribute, -1, -1))
    if (static_cast<PairAttribute *>(found)->relation == MARKED_SIDE_RELATION) return true;
  return false;
}

void half_edge_clear_marks(HalfEdge *half_edge) {
  // The marks are gathered first and lost afterwards, because the search for the next attribute
  // continues from the one just found.
  std::vector<Attribute *> marks;
  for (Attribute *found = find_attribute(half_edge, g_type_system_attribute, g_type_pair_attribute, -1, -1);
       found != nullptr; found = find_next_attribute(found, g_type_system_attribute, g_type_pair_attribute, -1, -1))
    if (static_cast<PairAttribute *>(found)->relation == MARKED_SIDE_RELATION) marks.push_back(found);
  for (Attribute *mark : marks) mark->lose();
}

void shell_split_faces_into_regions(Shell *shell) {
  Region *home = shell->region;
  Body *body = home != nullptr ? home->body : nullptr;
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // Runs while at least two faces are left. With faces A, B, C, first A and then B go to the head
  // of the region list, giving B, A and then the home region, which keeps C.
  while (shell->first_ungrouped_face != nullptr && shell->first_ungrouped_face->next != nullptr) {
    walk.step();
    Face *face = shell->first_ungrouped_face;
    shell->set_first_face(face->next);
    // Cuts the face off from its old list; otherwise the new shell would hold the faces after it
    // as well.
    face->set_next(nullptr);
    auto *region = new Region(new Shell(face, nullptr, nullptr), nullptr);
    if (body != nullptr) {
      region->set_next(body->first_region);
      body->set_first_region(region);
      region->set_body(body);
    }
  }
}

void sheet_from_marked_wires(Body *body, const SurfaceDef *surface, ObjectList *faces) {
  Shell *shell = nullptr;
  Face *face = sheet_face_in_new_region(body, &shell);
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) {
    wires.step();
    // The mark may be on either side, so the partner is tried when the first half-edge has none.
    // The choice is made once per wire, and every half-edge on that side must then be marked.
    HalfEdge *side = wire->first_half_edge;
    if (!half_edge_is_marked(side)) {
      side = side->partner;
      if (side == nullptr || !half_edge_is_marked(side)) raise_error(MSG_LOOP_WIRE_NOT_MARKED);
    }
    auto *loop = new Loop(side, face->first_loop);
    face->set_first_loop(loop);
    loop->set_face(face);
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    HalfEdge *member = side;
    do {
      ring.step();
      if (!half_edge_is_marked(member)) raise_error(MSG_LOOP_WIRE_SIDE_UNMARKED);
      member->set_param_curve(nullptr);
      // The unmarked side is dropped, leaving each edge with the one half-edge a sheet boundary
      // has. The link to it is cleared before it is lost, so the kept half-edge never points at a
      // lost one.
      if (HalfEdge *other = member->partner) {
        member->set_partner(nullptr);
        other->lose();
      }
      member->set_loop(loop);
      // Clearing marks during the walk is harmless to the check above, because the loop stops on
      // reaching side again before testing it a second time.
      half_edge_clear_marks(member);
      // The edge may have listed the half-edge just lost as its first, so it is pointed at the one
      // that stays.
      member->edge->set_half_edge(member);
      member = member->next;
    } while (member != nullptr && member != side);
  }
  // The wires go only now, because the walk above still reads their next.
  lose_body_wires(body);
  face_assign_surface(face, surface, faces);
  shell_split_faces_into_regions(shell);
}

void sheet_from_wire_loops(Body *body, const SurfaceDef *surface, ObjectList *faces) {
  Shell *shell = nullptr;
  Face *face = sheet_face_in_new_region(body, &shell);
  Loop *last = nullptr;
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Wire *wire = body->first_wire;
  while (wire != nullptr) {
    wires.step();
    if (!wire_is_single_loop(wire)) raise_error(MSG_LOOP_WIRE_NOT_SINGLE_LOOP);
    if (wire_has_branch(wire)) raise_error(MSG_LOOP_WIRE_BRANCHES);
    // Wire half-edges may run either way along the chain; turn those that meet the one before at
    // its end, so that the loop runs one way.
    HalfEdge *first = wire->first_half_edge;
    // The first half-edge is never turned, so it sets the direction of the whole loop.
    HalfEdge *before = first;
    HalfEdge *member = first->next;
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    // Besides coming round to the first, the walk stops at a half-edge linked to itself. A wire of
    // one closed edge, whose next is itself, never enters the loop.
    while (member != nullptr && member != first && member->next != member && member->previous != member) {
      ring.step();
      // If before runs from A to B and member from C to B, both end at B and member's next leads
      // back to before. After the turn member runs from B to C and its next leads on past C, so
      // the step below relies on the turn having been made.
      if (member->end_vertex() == before->end_vertex()) {
        swap_links(member);
        member->set_sense(1 - member->sense);
        trace_half_edge("turned", member);
      }
      before = member;
      member = member->next;
    }
    // Each loop takes the one before as its next, so wires W1, W2, W3 give a face whose first loop
    // comes from W3.
    last = new Loop(first, last);
    last->set_face(face);
    // Read before the wire is lost, as the list is walked and emptied at the same time.
    Wire *following = wire->next;
    wire->lose();
    wire = following;
  }
  // The body still points at its first wire, which is lost by now.
  body->set_first_wire(nullptr);
  face->set_first_loop(last);
  face_assign_surface(face, surface, faces);
  shell_split_faces_into_regions(shell);
}
