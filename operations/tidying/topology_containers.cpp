/*
 * Moves whole member lists between owners and takes single containers out of an owner's list; the
 * lists are singly linked chains. A take function walks from's chain once to set the new owner on
 * each member, then splices the chain in front of into's list through its last member. A merge
 * notifies the attributes while both objects still hold their contents, moves the contents,
 * unlinks from where it has an owner above, and loses it last. Unlinking can climb: an emptied
 * region, and then its body, may be lost too. The remaining functions answer questions about
 * points, edge parameters and the half-edges round a vertex.
 */
#include "operations/tidying/topology_containers.h"

#include <cmath>

#include "model/attributes/attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/body_walks.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/tidying/face_group_flatten.h"
#include "runtime/messages/message_codes.h"

int point3_within(const Point3 &a, const Point3 &b, double tolerance) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  // The box test rejects far points before anything is squared, but passing it is not enough. With
  // tolerance 1, a difference of (0.8, 0.8, 0) passes here and fails below, since 1.28 is not less
  // than 1; (1, 0, 0) fails too, as the comparison is strict.
  if (std::fabs(dx) > tolerance || std::fabs(dy) > tolerance || std::fabs(dz) > tolerance) return 0;
  return dx * dx + dy * dy + dz * dz < tolerance * tolerance ? 1 : 0;
}

Region *body_last_region(Body *body) {
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Region *last = body->first_region;
  while (last != nullptr && last->next != nullptr) {
    walk.step();
    last = last->next;
  }
  return last;
}

Shell *region_last_shell(Region *region) {
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Shell *last = region->first_shell;
  while (last != nullptr && last->next != nullptr) {
    walk.step();
    last = last->next;
  }
  return last;
}

void body_collect_faces(Body *body, ObjectList *faces) {
  for_each_body_face(body, [&](Face *face) { faces->add(face); });
}

Face *shell_last_face(Shell *shell) {
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Face *last = shell->first_face();
  while (last != nullptr) {
    Face *next = last->next_in_shell();
    if (next == nullptr) break;
    walk.step();
    last = next;
  }
  return last;
}

void shell_take_faces(Shell *into, Shell *from) {
  // The loop and the splice below see only the ungrouped list, so faces still held in groups would
  // otherwise stay behind.
  shell_flatten_groups(from);
  Face *last = nullptr;
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = from->first_ungrouped_face; face != nullptr; face = face->next) {
    walk.step();
    // The loop reads face->next after this call, so changing the owner must leave the link alone.
    face->set_shell(into);
    last = face;
  }
  if (last == nullptr) return;
  // into's old first face is hung on the chain before the head is replaced, or it would be cut
  // off. With A, B in into and C, D in from, the result is C, D, A, B. from's head is cleared last
  // because the line before still reads it.
  last->set_next(into->first_ungrouped_face);
  into->set_first_face(from->first_ungrouped_face);
  from->set_first_face(nullptr);
}

// The two regions must differ: with one region the last shell would be linked back to the first
// and the list would become a ring. region_merge_into returns early in that case.
void region_take_shells(Region *into, Region *from) {
  Shell *last = nullptr;
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = from->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    shell->set_region(into);
    last = shell;
  }
  if (last == nullptr) return;
  last->set_next(into->first_shell);
  into->set_first_shell(from->first_shell);
  from->set_first_shell(nullptr);
}

void body_take_regions(Body *into, Body *from) {
  Region *last = nullptr;
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = from->first_region; region != nullptr; region = region->next) {
    walk.step();
    region->set_body(into);
    last = region;
  }
  if (last == nullptr) return;
  last->set_next(into->first_region);
  into->set_first_region(from->first_region);
  from->set_first_region(nullptr);
}

void body_take_wires(Body *into, Body *from) {
  Wire *last = nullptr;
  TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = from->first_wire; wire != nullptr; wire = wire->next) {
    walk.step();
    wire->set_body(into);
    last = wire;
  }
  if (last == nullptr) return;
  last->set_next(into->first_wire);
  into->set_first_wire(from->first_wire);
  from->set_first_wire(nullptr);
}

// Only the neighbours' links change; the region keeps its own next and body pointers, so the
// callers lose it right afterwards. A region without a body is left alone.
void region_unlink(Region *region) {
  Body *body = region->body;
  if (body == nullptr) return;
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Region *previous = nullptr;
  for (Region *member = body->first_region; member != nullptr; member = member->next) {
    walk.step();
    if (member != region) {
      previous = member;
      continue;
    }
    if (previous != nullptr)
      previous->set_next(region->next);
    else
      body->set_first_region(region->next);
    break;
  }
  // A body that still has wires is still a body; only its region list empties.
  if (body->first_region == nullptr && body->first_wire == nullptr) body->lose();
}

void shell_unlink(Shell *shell) {
  Region *region = shell->region;
  if (region == nullptr) return;
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Shell *previous = nullptr;
  for (Shell *member = region->first_shell; member != nullptr; member = member->next) {
    walk.step();
    if (member != shell) {
      previous = member;
      continue;
    }
    if (previous != nullptr)
      previous->set_next(shell->next);
    else
      region->set_first_shell(shell->next);
    break;
  }
  if (region->first_shell != nullptr) return;
  // region_unlink finds the body and the following region through the region's own pointers, so it
  // has to run before the region is lost.
  region_unlink(region);
  region->lose();
}

void body_merge_into(Body *into, Body *from) {
  if (into == from) return;
  notify_merge(into, from);
  body_take_regions(into, from);
  // Losing from would strand its wires otherwise.
  body_take_wires(into, from);
  from->lose();
}

void region_merge_into(Region *into, Region *from) {
  if (into == from) return;
  notify_merge(into, from);
  region_take_shells(into, from);
  region_unlink(from);
  from->lose();
}

void shell_merge_into(Shell *into, Shell *from) {
  if (into == from) return;
  notify_merge(into, from);
  shell_take_faces(into, from);
  // When from was the last shell of its region, this loses the region as well, and possibly its
  // body. When into shares the region, the region survives because into is still listed.
  shell_unlink(from);
  from->lose();
}

// Searches breadth first, with reached serving as both queue and visited set. At a corner where
// three faces meet, the walk alternates between a face's neighbouring half-edge and its partner in
// the next face until all six half-edges are listed. Two fans that touch only at the vertex have
// no such link, so the result is 0.
int vertex_fan_connects(Vertex *vertex, HalfEdge *from, HalfEdge *to) {
  ObjectList reached;
  reached.add(from);
  int found = 0;
  // Every half-edge is listed once, so the walk ends with the list.
  for (int i = 0; i < reached.count() && found == 0; ++i) {
    HalfEdge *h = static_cast<HalfEdge *>(reached.get(i));
    if (h == to) {
      found = 1;
      break;
    }
    if (h->partner != nullptr) reached.add(h->partner);
    HalfEdge *next = h->next;
    // A half-edge that leaves the vertex has a next one that starts at the far end; without this
    // test the search would wander off round the whole face.
    if (next != nullptr && (next->start_vertex() == vertex || next->end_vertex() == vertex)) reached.add(next);
    HalfEdge *previous = h->previous;
    if (previous != nullptr && (previous->start_vertex() == vertex || previous->end_vertex() == vertex))
      reached.add(previous);
  }
  reached.clear();
  return found;
}

void vertex_drop_connected_edge(Vertex *vertex, HalfEdge *h) {
  const int count = vertex->edge_count();
  for (int i = 0; i < count; ++i) {
    Edge *edge = vertex->edge(i);
    if (edge == nullptr) return;
    if (vertex_fan_connects(vertex, h, edge->half_edge) != 0) {
      // Removing changes the list that count was taken from, so the function returns at once.
      vertex->remove_edge(edge);
      return;
    }
  }
}

void edge_param_ends(Edge *edge, double *start, double *end) {
  edge->start_param(start);
  edge->end_param(end);
  // A reversed edge with parameters 2 and 5 gives -2 and -5, so start is then the larger value;
  // callers that need a rising range must order the two themselves.
  if (edge->sense != 1) return;
  *start = -*start;
  *end = -*end;
}
