/*
 * Walks the topology tree downward, one function per level, each calling the callback on its own
 * members and then handing the same callback, data and filter to the level below. Two small
 * predicates decide from the filter whether a level is reported and whether the walk descends past
 * it. The walkers return nothing, so a callback result of 0 stops only the list being walked.
 * Shared edges and vertices have no list of their own to walk; they are reported through the one
 * owner they name as first.
 */
#include "operations/tidying/topology_visit.h"

#include "model/objects/class_type_codes.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_topology_visit("topology_visit");

namespace {

// Type codes are positive, so a filter of 0 selects no level. A negative filter selects each level
// the walk reaches, and goes_below is what stops it at the wanted depth.
bool level_selected(int type, int filter) { return filter == type || filter < 0; }
// Only the negative filter stops the descent. With the plain face code, the walk still runs
// through loops, half-edges and edges below each face, without calling the callback there. With a
// negative code of a level above the start, the stop is never met and the walk runs down to the
// vertices.
bool goes_below(int type, int filter) { return filter != -type; }

// Calls visit on child when its level is selected: false when that ends the list.
bool visit_child(ModelObject *child, int type, TopologyVisitFn visit, void *data, int filter) {
  // An unselected level counts as a success, so the list goes on and its children are still
  // walked.
  return !level_selected(type, filter) || visit(child, data) != 0;
}

}  // namespace

void visit_body_regions(Body *body, TopologyVisitFn visit, void *data, int filter) {
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // The link to the next region is read after the callback and the walk below it, so the callback
  // must not unlink or lose the object it is given. The other list walks depend on the same rule.
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    if (!visit_child(region, g_type_code_region, visit, data, filter)) return;
    if (goes_below(g_type_code_region, filter)) visit_region_shells(region, visit, data, filter);
  }
}

void visit_region_shells(Region *region, TopologyVisitFn visit, void *data, int filter) {
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    if (!visit_child(shell, g_type_code_shell, visit, data, filter)) return;
    if (goes_below(g_type_code_shell, filter)) visit_shell_faces(shell, visit, data, filter);
  }
}

void visit_shell_faces(Shell *shell, TopologyVisitFn visit, void *data, int filter) {
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    walk.step();
    if (!visit_child(face, g_type_code_face, visit, data, filter)) return;
    if (goes_below(g_type_code_face, filter)) visit_face_loops(face, visit, data, filter);
  }
}

void visit_face_loops(Face *face, TopologyVisitFn visit, void *data, int filter) {
  TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    walk.step();
    if (!visit_child(loop, g_type_code_loop, visit, data, filter)) return;
    if (goes_below(g_type_code_loop, filter)) visit_loop_half_edges(loop, visit, data, filter);
  }
}

void visit_loop_half_edges(Loop *loop, TopologyVisitFn visit, void *data, int filter) {
  HalfEdge *first = loop->first_half_edge;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *half_edge = first; half_edge != nullptr;) {
    walk.step();
    if (!visit_child(half_edge, g_type_code_half_edge, visit, data, filter)) return;
    if (goes_below(g_type_code_half_edge, filter)) visit_half_edge_edge(half_edge, visit, data, filter);
    // A closed ring comes back to first and an open chain runs out at null; both end the loop
    // here, so each half-edge is taken once.
    half_edge = half_edge->next != first ? half_edge->next : nullptr;
  }
}

void visit_half_edge_edge(HalfEdge *half_edge, TopologyVisitFn visit, void *data, int filter) {
  Edge *edge = half_edge->edge;
  // An edge shared by two faces is passed over from the half-edge that it does not name as its
  // first. A walk started at a single face or loop therefore leaves out edges whose first
  // half-edge lies elsewhere, along with the vertices reached through them.
  if (edge == nullptr || (edge->half_edge != half_edge && edge->half_edge != nullptr)) return;
  if (!visit_child(edge, g_type_code_edge, visit, data, filter)) return;
  if (goes_below(g_type_code_edge, filter)) visit_edge_vertices(edge, visit, data, filter);
}

void visit_edge_vertices(Edge *edge, TopologyVisitFn visit, void *data, int filter) {
  // A vertex where three edges meet is reported only from the edge at index 0 of its list, so the
  // other two skip it. This depends on that edge being part of the walk.
  auto reached_here = [edge](const Vertex *vertex) {
    return vertex != nullptr && (vertex->edge_count() == 0 || vertex->edge(0) == edge);
  };
  if (reached_here(edge->start_vertex) && !visit_child(edge->start_vertex, g_type_code_vertex, visit, data, filter))
    return;
  if (edge->end_vertex != edge->start_vertex && reached_here(edge->end_vertex))
    visit_child(edge->end_vertex, g_type_code_vertex, visit, data, filter);
}

void visit_body(Body *body, TopologyVisitFn visit, int filter) {
  // The callback receives a pointer into the body's own transform, not a copy, and the same
  // pointer is handed down to every level below.
  void *placement = body->transform != nullptr ? &body->transform->placement : nullptr;
  if (level_selected(g_type_code_body, filter) && visit(body, placement) == 0) return;
  if (goes_below(g_type_code_body, filter)) visit_body_regions(body, visit, placement, filter);
}

void visit_object(ModelObject *object, TopologyVisitFn visit, int filter) {
  const int type = object->type_code(0);
  // A negative filter for a deeper level does not report the start object here, whereas visit_body
  // reports the body for any negative filter. The result is dropped, so a 0 does not stop the
  // levels below.
  if (filter == type || filter == -type) visit(object, nullptr);
  if (!goes_below(type, filter)) return;
  if (type == g_type_code_body)
    visit_body_regions(static_cast<Body *>(object), visit, nullptr, filter);
  else if (type == g_type_code_region)
    visit_region_shells(static_cast<Region *>(object), visit, nullptr, filter);
  else if (type == g_type_code_shell)
    visit_shell_faces(static_cast<Shell *>(object), visit, nullptr, filter);
  else if (type == g_type_code_face)
    visit_face_loops(static_cast<Face *>(object), visit, nullptr, filter);
  else if (type == g_type_code_loop)
    visit_loop_half_edges(static_cast<Loop *>(object), visit, nullptr, filter);
  else if (type == g_type_code_half_edge)
    visit_half_edge_edge(static_cast<HalfEdge *>(object), visit, nullptr, filter);
  else if (type == g_type_code_edge)
    visit_edge_vertices(static_cast<Edge *>(object), visit, nullptr, filter);
}
