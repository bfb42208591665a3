/*
 * Deletes double-sided faces ahead of a merge and keeps the edge and vertex lists in step with
 * what remains. For each such face three steps follow in a fixed order: the vertices' own edge
 * lists are repaired, the edges and vertices about to vanish leave the merge lists, and the face
 * is deleted. Whether something vanishes is decided by walking partner rings in search of a use
 * outside the face, which needs the face still in place.
 */
#include "operations/boolean/merge_filter.h"

#include <cstdio>
#include <vector>

#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/topology_refs.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/tidying/merge_redundant.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "runtime/messages/message_codes.h"

namespace {

// Trace level of the merge module for each double-sided face deleted.
constexpr unsigned MERGE_FILTER_TRACE = 30;

// True when a half-edge of the edge lies outside the face's loops, so the edge outlives the face.
bool edge_outlives(const Edge *edge, const Face *face) {
  // The walk ends at a missing partner or on coming back to the first use. A half-edge without a
  // loop counts as outside the face; an edge with no half-edge does not outlive it.
  const HalfEdge *first = edge->half_edge;
  TopologyWalk partners(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const HalfEdge *use = first; use != nullptr;) {
    partners.step();
    const Loop *loop = use->loop();
    if (loop == nullptr || loop->face != face) return true;
    use = use->partner != first ? use->partner : nullptr;
  }
  return false;
}

// True when every edge the vertex lists goes with the face: the deletion then loses the vertex.
bool vertex_goes(const Vertex *vertex, const Face *face) {
  for (int i = 0; i < vertex->edge_count(); ++i)
    if (edge_outlives(vertex->edge(i), face)) return false;
  return true;
}

// The vertex lists replacement in place of listed.
void vertex_swap_edge(Vertex *vertex, Edge *listed, Edge *replacement) {
  if (vertex == nullptr || vertex->has_edge(listed) == 0) return;
  vertex->remove_edge(listed);
  vertex->add_edge(replacement);
}

// The vertex lists of the loop's ends are brought up to date before the half-edge or its edge go.
void keep_lists_at_end(HalfEdge *half_edge, const Face *face, ObjectList *edges) {
  Vertex *end = half_edge->end_vertex();
  HalfEdge *next = half_edge->next;
  if (half_edge->partner != nullptr) {
    if (edge_outlives(half_edge->edge, face)) edges->add(half_edge->edge);
    if (next != nullptr && next->partner != nullptr) {
      // Both edges have partners, so the face may be the only link between two parts of the fan at
      // this vertex. around holds what can be reached without the face; an edge missing from it
      // needs its own entry.
      ObjectList around;
      vertex_edges_off_face(end, face, &around);
      for (Edge *kept : {half_edge->edge, next->edge})
        if (around.index_of(kept) < 0) end->add_edge(kept);
    } else if (next != nullptr) {
      // The next edge has no other use and goes with the face, so the partnered edge takes its
      // place in the vertex list.
      vertex_swap_edge(end, next->edge, half_edge->edge);
    }
    return;
  }
  if (next == nullptr || next->partner == nullptr) {
    end->add_edge(half_edge->edge);
    if (next != nullptr) end->add_edge(next->edge);
  } else {
    vertex_swap_edge(end, half_edge->edge, next->edge);
  }
}

}  // namespace

void vertex_edges_off_face(Vertex *vertex, const Face *face, ObjectList *out) {
  if (vertex == nullptr) return;
  for (int i = 0; i < vertex->edge_count(); ++i) out->add(vertex->edge(i));
  // out is also the work list: it grows while being read, so the search runs until no edge brings
  // in a new one. This depends on add not listing an edge twice.
  for (int k = 0; k < out->count(); ++k) {
    auto *edge = static_cast<Edge *>(out->get(k));
    if (edge == OBJECT_LIST_REMOVED || edge == nullptr) continue;
    HalfEdge *first = edge->half_edge;
    TopologyWalk partners(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (HalfEdge *use = first; use != nullptr;) {
      partners.step();
      const Loop *loop = use->loop();
      if (loop == nullptr || loop->face != face) {
        // For a half-edge that starts at the vertex the neighbour there is the previous one, for
        // one that ends there the next; a closed half-edge gives both.
        if (use->start_vertex() == vertex && use->previous != nullptr && use->previous->edge != nullptr)
          out->add(use->previous->edge);
        if (use->end_vertex() == vertex && use->next != nullptr && use->next->edge != nullptr)
          out->add(use->next->edge);
      }
      use = use->partner != first ? use->partner : nullptr;
    }
  }
}

int merge_remove_double_sided_face(Face *face, ObjectList *edges, ObjectList *vertices) {
  if (face->sidedness() == 0) return 0;
  std::vector<HalfEdge *> half_edges;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    if (loop->first_half_edge == nullptr) continue;
    for (HalfEdge *half_edge : loop_ring(loop))
      if (half_edge->edge != nullptr) half_edges.push_back(half_edge);
  }
  // The repair must come first: vertex_goes reads the vertex lists, and a vertex that listed only
  // a vanishing edge would seem lost although a surviving edge still meets it.
  for (HalfEdge *half_edge : half_edges) keep_lists_at_end(half_edge, face, edges);
  // What the deletion loses leaves the lists first, so that no list names a lost object.
  for (HalfEdge *half_edge : half_edges) {
    Edge *edge = half_edge->edge;
    if (edge_outlives(edge, face)) continue;
    edges->remove(edge);
    for (Vertex *end : {edge->start_vertex, edge->end_vertex})
      if (end != nullptr && vertex_goes(end, face)) vertices->remove(end);
  }
  if (FILE *stream = trace_merge_redundant.at(MERGE_FILTER_TRACE) ? g_debug_file : nullptr) {
    topology_print_ref(stream, "merge filter deletes double-sided", face, 0);
    std::fputc('\n', stream);
  }
  boolean_delete_face(face);
  return 1;
}

void merge_filter_faces(ObjectList *faces, ObjectList *edges, ObjectList *vertices) {
  std::vector<Face *> listed;
  faces->rewind();
  while (ModelObject *object = faces->next()) listed.push_back(static_cast<Face *>(object));
  for (Face *face : listed)
    if (merge_remove_double_sided_face(face, edges, vertices) != 0) faces->remove(face);
}
