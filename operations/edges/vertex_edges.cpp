#include "operations/edges/vertex_edges.h"

#include "model/objects/object_list.h"
#include "model/objects/operation_workers.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/messages/message_codes.h"

void vertex_edges(Vertex *vertex, ObjectList *edges) {
  // The vertex lists one edge per fan, and the rest of each fan is reached through the partner
  // rings and, at this vertex, each half-edge's neighbour on its side.
  ObjectList fan;
  const int listed = vertex->edge_count();
  for (int i = 0; i < listed; ++i) {
    Edge *edge = vertex->edge(i);
    // An edge not yet used by any half-edge still meets the vertex.
    if (edge->half_edge == nullptr)
      edges->add(edge);
    else
      fan.add(edge->half_edge);
  }
  for (int i = 0; i < fan.count(); ++i) {
    auto *half_edge = static_cast<HalfEdge *>(fan.get(i));
    edges->add(half_edge->edge);
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (HalfEdge *partner = half_edge->partner; partner != nullptr && partner != half_edge;
         partner = partner->partner) {
      walk.step();
      fan.add(partner);
    }
    HalfEdge *neighbour = half_edge->start_vertex() == vertex ? half_edge->previous : half_edge->next;
    if (neighbour != nullptr) fan.add(neighbour);
  }
}

namespace {

// The outside operation lies below this layer and reaches the worker through its hook.
struct InstallVertexEdgesWorker {
  InstallVertexEdgesWorker() { g_operation_workers.vertex_edges = vertex_edges; }
} g_install_vertex_edges_worker;

}  // namespace
