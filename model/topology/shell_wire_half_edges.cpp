#include "model/topology/shell_wire_half_edges.h"

#include <vector>

#include "model/objects/class_type_codes.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/messages/message_codes.h"

namespace {

void add_if_shell_owned(ObjectList &list, HalfEdge *half_edge) {
  if (half_edge != nullptr && half_edge->owner != nullptr && half_edge->owner->type_code(1) == g_type_code_shell)
    list.add(half_edge);
}

}  // namespace

void shell_wire_half_edges(ObjectList &list, Shell *shell) {
  // A vertex's edges are looked through the first time a loop meets it; meeting it again would
  // list nothing new.
  ObjectList examined;
  std::vector<Edge *> edges;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      HalfEdge *first = loop->first_half_edge;
      for (HalfEdge *half_edge = first; half_edge != nullptr;) {
        ring.step();
        // In a closed loop a half-edge's end is the next one's start, met there.
        Vertex *end = half_edge->end_vertex();
        if (half_edge->next != nullptr && half_edge->next->start_vertex() == end) end = nullptr;
        for (Vertex *vertex : {half_edge->start_vertex(), end}) {
          if (vertex == nullptr) continue;
          const int examined_before = examined.count();
          if (examined.add(vertex) < examined_before) continue;
          vertex->edges(edges);
          for (Edge *edge : edges)
            if (edge != nullptr) add_if_shell_owned(list, edge->half_edge);
        }
        half_edge = half_edge->next;
        if (half_edge == first) break;
      }
    }
  }
  // The list grows as the walk follows the wire half-edges' neighbours; it keeps each once, so
  // the walk ends after every reachable wire half-edge has been listed.
  for (int i = 0; i < list.count(); ++i) {
    HalfEdge *half_edge = static_cast<HalfEdge *>(list.get(i));
    for (HalfEdge *neighbour : {half_edge->previous, half_edge->next})
      if (neighbour != nullptr && neighbour->partner == nullptr) add_if_shell_owned(list, neighbour);
  }
}
