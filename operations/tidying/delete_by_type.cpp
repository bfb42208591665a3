/*
 * Deletes topology objects from the top down, using two strategies. Deleting a face, loop,
 * half-edge or edge repairs what stays behind: partner rings are closed, neighbours unlinked, and
 * a vertex that listed a deleted edge gets another one or goes too. Shells, and regions and bodies
 * through them, skip those repairs: faces are lost first while their half-edges, edges and
 * vertices are gathered and lost at the end. Wires are followed link by link from their first
 * half-edge. The list walks read an object's successor before losing it, and delete_by_type picks
 * the deleter from the type code.
 */
#include "operations/tidying/delete_by_type.h"

#include <cstdio>

#include "model/objects/class_type_codes.h"
#include "model/objects/object_list.h"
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
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_delete_by_type("delete_by_type");

namespace {

void trace_delete(const char *kind, const ModelObject *object) {
  if (trace_delete_by_type.at(30))
    std::fprintf(g_debug_file, "delete_by_type: %s %p\n", kind, static_cast<const void *>(object));
}

void lose_all(ObjectList &objects) {
  for (int i = 0; i < objects.count(); ++i) objects.get(i)->lose();
}

// The half-edges, edges and vertices met while a shell's faces are lost, lost after the shell.
struct ShellLeftovers {
  ObjectList half_edges, edges, vertices;
};

// The loops of faces lost before may already be gone, so a half-edge's owner is only compared with
// the shell, never read.
void collect_and_delete_face(Face *face, const Shell *shell, ShellLeftovers &left) {
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop, *next_loop = nullptr; loop != nullptr; loop = next_loop) {
    loops.step();
    next_loop = loop->next;
    HalfEdge *first = loop->first_half_edge;
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (HalfEdge *half_edge = first; half_edge != nullptr;) {
      ring.step();
      // Only gathered here. Faces still to come share edges and vertices with this one and read
      // them, so none may be lost yet.
      left.half_edges.add(half_edge);
      Edge *edge = half_edge->edge;
      // An edge between two faces is met twice but taken up only from its first half-edge, and
      // each end vertex only through an edge it lists.
      if (edge != nullptr && edge->half_edge == half_edge) {
        left.edges.add(edge);
        for (Vertex *vertex : {edge->start_vertex, edge->end_vertex}) {
          if (vertex == nullptr || vertex->has_edge(edge) == 0) continue;
          bool wire_inside = false;
          for (int i = 0; i < vertex->edge_count() && !wire_inside; ++i) {
            HalfEdge *use = vertex->edge(i)->half_edge;
            if (use != nullptr && use->owner == shell) {
              // A wire edge lying in the shell goes at once, with its whole wire structure.
              ObjectList wire_half_edges;
              wire_half_edges.add(use);
              delete_wire_half_edges(&wire_half_edges);
              wire_inside = true;
            }
          }
          if (!wire_inside) left.vertices.add(vertex);
        }
      }
      // The walk ends on coming back to first, or at a null link in an open chain.
      half_edge = half_edge->next != first ? half_edge->next : nullptr;
    }
    loop->lose();
  }
  face->lose();
}

void delete_group(FaceGroup *group, const Shell *shell, ShellLeftovers &left) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = group->first_own_face, *next = nullptr; face != nullptr; face = next) {
    faces.step();
    next = face->next;
    collect_and_delete_face(face, shell, left);
  }
  TopologyWalk children(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (FaceGroup *child = group->first_child, *next = nullptr; child != nullptr; child = next) {
    children.step();
    next = child->next;
    // Child groups are lost before the group that contains them.
    delete_group(child, shell, left);
  }
  group->lose();
}

// The edges reached around vertex from edge through partner rings and each half-edge's neighbour
// at the vertex, into reached; true as soon as target is among them.
bool fan_reaches(Edge *edge, Vertex *vertex, const Edge *target, ObjectList &reached) {
  // reached is both queue and result: the loop runs on while edges are appended. It relies on add
  // ignoring an object already listed, or a closed fan would never end.
  reached.add(edge);
  for (int k = 0; k < reached.count(); ++k) {
    auto *member_edge = static_cast<Edge *>(reached.get(k));
    HalfEdge *first = member_edge->half_edge;
    TopologyWalk partners(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (HalfEdge *use = first; use != nullptr;) {
      partners.step();
      // A half-edge that starts at the vertex meets its neighbour there through previous, one that
      // ends there through next.
      HalfEdge *neighbour = use->start_vertex() == vertex ? use->previous : use->next;
      if (neighbour != nullptr && neighbour->edge != nullptr) {
        // Leaving early makes reached incomplete, so callers can use it as the whole fan only
        // after false.
        if (neighbour->edge == target) return true;
        reached.add(neighbour->edge);
      }
      use = use->partner != first ? use->partner : nullptr;
    }
  }
  return false;
}

}  // namespace

void delete_vertex(Vertex *vertex) {
  trace_delete("vertex", vertex);
  vertex->lose();
}

void delete_edge(Edge *edge) {
  trace_delete("edge", edge);
  HalfEdge *first = edge->half_edge;
  // At each end the neighbouring half-edge's edge keeps the fan listed at the vertex.
  auto release_end = [&](Vertex *vertex, bool start_side) {
    // One listed edge can stand for a whole fan, so an end that does not list this edge has
    // nothing to release.
    if (vertex == nullptr || vertex->has_edge(edge) == 0) return;
    vertex->remove_edge(edge);
    HalfEdge *replacement = nullptr;
    if (first != nullptr) {
      // A forward half-edge begins at the edge's start vertex, so its neighbour there is previous;
      // a reversed one finishes there, so it is next. For the start of a forward edge, true is
      // compared with false, which gives previous; for its end, false with false gives next.
      const bool reversed = first->sense != 0;
      replacement = start_side == reversed ? first->next : first->previous;
    }
    // When first is its own neighbour the loop has a single edge, which leaves nothing to list in
    // its place. The vertex then goes too, unless it lists edges of other fans.
    if (replacement != nullptr && replacement != first && replacement->edge != nullptr)
      vertex->add_edge(replacement->edge);
    else if (vertex->edge_count() == 0)
      delete_vertex(vertex);
  };
  release_end(edge->start_vertex, true);
  // On a closed edge both ends are the same vertex, which the first release may already have
  // deleted.
  if (edge->end_vertex != edge->start_vertex) release_end(edge->end_vertex, false);
  edge->lose();
}

void delete_half_edge(HalfEdge *half_edge) {
  trace_delete("half-edge", half_edge);
  Edge *edge = half_edge->edge;
  // Read before the edge may be lost.
  Vertex *start = half_edge->start_vertex();
  Vertex *end = half_edge->end_vertex();
  HalfEdge *before = nullptr;  // the partner-ring member whose partner is half_edge
  if (half_edge->partner != nullptr && half_edge->partner != half_edge) {
    TopologyWalk partners(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    // Partners are linked one way, so the predecessor has to be searched for: in a ring a, b, c,
    // deleting a finds c.
    for (HalfEdge *member = half_edge->partner; member != nullptr && member != half_edge; member = member->partner) {
      partners.step();
      if (member->partner == half_edge) {
        before = member;
        break;
      }
    }
  }
  const bool sole = before == nullptr;
  if (sole) {
    // The last half-edge takes its edge along. delete_edge picks replacement edges through this
    // half-edge's next and previous, so it has to run before those links are cut below.
    if (edge != nullptr) delete_edge(edge);
  } else {
    // The edge must not keep pointing at a half-edge that is about to be lost.
    if (edge->half_edge == half_edge) edge->set_half_edge(before);
    // Ring a, b, c without a leaves c pointing to b. In a ring of two the survivor would become
    // its own partner, so it gets null instead.
    before->set_partner(half_edge->partner != before ? half_edge->partner : nullptr);
  }

  if (half_edge->loop() != nullptr) {
    for (bool next_side : {false, true}) {
      HalfEdge *neighbour = next_side ? half_edge->next : half_edge->previous;
      if (neighbour == nullptr) continue;
      if (next_side) {
        half_edge->set_next(nullptr);
        if (neighbour->previous == half_edge) neighbour->set_previous(nullptr);
      } else {
        half_edge->set_previous(nullptr);
        if (neighbour->next == half_edge) neighbour->set_next(nullptr);
      }
      // If the edge is gone, delete_edge has already dealt with the vertex lists. Otherwise the
      // edge is still at the vertex, but cutting this link may have separated it from the
      // neighbour's edge.
      if (sole || neighbour->edge == nullptr) continue;
      Vertex *vertex = next_side ? end : start;
      if (vertex == nullptr) continue;
      ObjectList reached;
      if (fan_reaches(edge, vertex, neighbour->edge, reached)) continue;
      // The fan at the vertex has split in two: the vertex lists one edge of each part.
      bool edge_part_listed = false;
      // reached now holds the whole part that contains the edge. If the vertex lists one of those
      // edges, the neighbour's part is the one that may need an entry; otherwise the edge is added
      // to stand for its own part.
      for (int i = 0; i < vertex->edge_count() && !edge_part_listed; ++i)
        edge_part_listed = reached.index_of(vertex->edge(i)) >= 0;
      if (edge_part_listed) {
        if (vertex->has_edge(neighbour->edge) == 0) vertex->add_edge(neighbour->edge);
      } else if (vertex->has_edge(edge) == 0) {
        vertex->add_edge(edge);
      }
    }
  } else if (half_edge->owner != nullptr) {
    // Half-edges outside loops are linked in a ring around each vertex. With h, a, b at a vertex,
    // deleting h makes b link to a; with only h and a, a is left alone there and gets null. Both
    // ends are treated in turn.
    for (bool next_side : {false, true}) {
      HalfEdge *neighbour = next_side ? half_edge->next : half_edge->previous;
      if (neighbour == nullptr || neighbour == half_edge) continue;
      const Vertex *vertex = next_side ? end : start;
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      for (HalfEdge *member = neighbour; member != nullptr;) {
        ring.step();
        // Which of a member's two links belongs to this vertex depends on which of its ends lies
        // there.
        const bool member_next_side = member->end_vertex() == vertex;
        HalfEdge *link = member_next_side ? member->next : member->previous;
        if (link == half_edge) {
          HalfEdge *target = member == neighbour ? nullptr : neighbour;
          if (member_next_side)
            member->set_next(target);
          else
            member->set_previous(target);
          break;
        }
        member = link != neighbour ? link : nullptr;
      }
    }
  }
  half_edge->lose();
}

void delete_loop(Loop *loop) {
  trace_delete("loop", loop);
  HalfEdge *first = loop->first_half_edge;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *half_edge = first; half_edge != nullptr;) {
    ring.step();
    // Read first, because delete_half_edge cuts the links. Take a triangle a, b, c without
    // partners whose vertices each list the edge starting there: deleting a makes its start vertex
    // list c instead, and b and c then find no neighbour at the cut ends, so the three vertices go
    // with them.
    HalfEdge *next = half_edge->next;
    delete_half_edge(half_edge);
    half_edge = next != first ? next : nullptr;
  }
  loop->lose();
}

void delete_face(Face *face) {
  trace_delete("face", face);
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop, *next = nullptr; loop != nullptr; loop = next) {
    loops.step();
    next = loop->next;
    // Going through delete_loop keeps adjoining faces intact: their half-edges stay and take over
    // the shared edges.
    delete_loop(loop);
  }
  face->lose();
}

void delete_shell(Shell *shell) {
  trace_delete("shell", shell);
  ShellLeftovers left;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_ungrouped_face, *next = nullptr; face != nullptr; face = next) {
    faces.step();
    next = face->next;
    collect_and_delete_face(face, shell, left);
  }
  TopologyWalk groups(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (FaceGroup *group = shell->first_group, *next = nullptr; group != nullptr; group = next) {
    groups.step();
    next = group->next;
    delete_group(group, shell, left);
  }
  // The gathered half-edges, edges and vertices outlive every face and group of the shell, because
  // neighbouring faces share them.
  shell->lose();
  lose_all(left.half_edges);
  lose_all(left.edges);
  lose_all(left.vertices);
}

void delete_region(Region *region) {
  trace_delete("region", region);
  TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell, *next = nullptr; shell != nullptr; shell = next) {
    shells.step();
    next = shell->next;
    delete_shell(shell);
  }
  region->lose();
}

void delete_wire_half_edges(ObjectList *half_edges) {
  ObjectList edges, vertices;
  // The list grows while it is walked, so count is read anew each time, and the caller's list ends
  // up holding the whole connected set. As in fan_reaches, this ends because add keeps an object
  // listed once.
  for (int i = 0; i < half_edges->count(); ++i) {
    auto *half_edge = static_cast<HalfEdge *>(half_edges->get(i));
    for (HalfEdge *connected : {half_edge->partner, half_edge->previous, half_edge->next})
      if (connected != nullptr) half_edges->add(connected);
    Edge *edge = half_edge->edge;
    if (edge != nullptr && edge->half_edge == half_edge) {
      edges.add(edge);
      for (Vertex *vertex : {edge->start_vertex, edge->end_vertex}) {
        if (vertex == nullptr || vertex->has_edge(edge) == 0) continue;
        vertex->remove_edge(edge);
        // A vertex that still lists another edge, such as one of a face, stays.
        if (vertex->edge_count() == 0) vertices.add(vertex);
      }
    }
    // Its links and edge have been read by now, so nothing more is needed from it.
    half_edge->lose();
  }
  // Edges wait until here because their other half-edges still read edge->half_edge to see whether
  // they come first.
  lose_all(edges);
  lose_all(vertices);
}

void delete_wire(Wire *wire) {
  trace_delete("wire", wire);
  ObjectList half_edges;
  // A wire without half-edges is simply lost.
  if (wire->first_half_edge != nullptr) {
    half_edges.add(wire->first_half_edge);
    delete_wire_half_edges(&half_edges);
  }
  wire->lose();
}

void delete_body(Body *body) {
  trace_delete("body", body);
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region, *next = nullptr; region != nullptr; region = next) {
    regions.step();
    next = region->next;
    delete_region(region);
  }
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = body->first_wire, *next = nullptr; wire != nullptr; wire = next) {
    wires.step();
    next = wire->next;
    delete_wire(wire);
  }
  body->lose();
}

bool delete_by_type(ModelObject *object) {
  // The casts below check nothing, so this code alone vouches for the class. An object that
  // matches none of the nine codes is left untouched.
  const int type = object->type_code(1);
  if (type == g_type_code_body)
    delete_body(static_cast<Body *>(object));
  else if (type == g_type_code_region)
    delete_region(static_cast<Region *>(object));
  else if (type == g_type_code_shell)
    delete_shell(static_cast<Shell *>(object));
  else if (type == g_type_code_face)
    delete_face(static_cast<Face *>(object));
  else if (type == g_type_code_loop)
    delete_loop(static_cast<Loop *>(object));
  else if (type == g_type_code_half_edge)
    delete_half_edge(static_cast<HalfEdge *>(object));
  else if (type == g_type_code_edge)
    delete_edge(static_cast<Edge *>(object));
  else if (type == g_type_code_vertex)
    delete_vertex(static_cast<Vertex *>(object));
  else if (type == g_type_code_wire)
    delete_wire(static_cast<Wire *>(object));
  else
    return false;
  return true;
}
