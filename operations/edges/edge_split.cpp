#include "operations/edges/edge_split.h"

#include <cstdio>

#include "model/attributes/attribute.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_edge_split("edge_split");

namespace {

FILE *trace_out() { return trace_edge_split.at(30) ? g_debug_file : nullptr; }

void trace_links(const char *when, const HalfEdge *half_edge) {
  if (FILE *out = trace_out())
    std::fprintf(out, "edge_split:   %c %s previous %p next %p\n", half_edge->sense != 0 ? 'R' : 'F', when,
                 static_cast<const void *>(half_edge->previous), static_cast<const void *>(half_edge->next));
}

// The old half-edge's owner given to the new one, by its kind: a loop or a wire, else none.
void take_owner(HalfEdge *cut, const HalfEdge *from) {
  ModelObject *owner = from->owner;
  if (owner == nullptr) return;
  const int kind = owner->type_code(0);
  if (kind == g_type_code_loop)
    cut->set_loop(from->loop());
  else if (kind == g_type_code_wire)
    cut->set_wire(from->wire());
}

Edge *split(Edge *edge, Vertex *vertex, ObjectList *new_half_edges) {
  Vertex *end = edge->end_vertex;
  const bool closed = edge->start_vertex == end;
  auto *piece = new Edge(vertex, end, edge->curve, edge->sense);
  if (FILE *out = trace_out())
    std::fprintf(out, "edge_split: edge %p at vertex %p, new edge %p\n", static_cast<void *>(edge),
                 static_cast<void *>(vertex), static_cast<void *>(piece));
  notify_split(edge, piece);
  if (end->has_edge(edge) != 0) {
    end->remove_edge(edge);
    end->add_edge(piece);
  }
  edge->set_end_vertex(vertex);
  // The cached box still covers the piece cut off.
  edge->set_box(nullptr);

  HalfEdge *first = edge->half_edge;
  HalfEdge *made_last = nullptr;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *use = first; use != nullptr;) {
    walk.step();
    trace_links("before", use);
    // The constructor makes the first cut piece's first half-edge; the partner links are set
    // below, since it would put each later one right after the first, out of the old ring's order.
    auto *cut = new HalfEdge(piece, use->sense, nullptr, nullptr);
    // At an open chain's end the half-edge links to itself; the cut piece becomes the end then.
    // A closed edge's lone half-edge links to itself as a ring, which the cut joins.
    if (use->sense == 0) {
      HalfEdge *after = use->next == use && !closed ? cut : use->next;
      cut->set_previous(use);
      cut->set_next(after);
      if (after != nullptr && after != cut) after->set_previous(cut);
      use->set_next(cut);
    } else {
      HalfEdge *before = use->previous == use && !closed ? cut : use->previous;
      cut->set_previous(before);
      cut->set_next(use);
      if (before != nullptr && before != cut) before->set_next(cut);
      use->set_previous(cut);
    }
    take_owner(cut, use);
    if (new_half_edges != nullptr)
      new_half_edges->add(cut);
    else
      notify_split(use, cut);
    trace_links("after", use);
    if (made_last != nullptr) made_last->set_partner(cut);
    made_last = cut;
    use = use->partner != first ? use->partner : nullptr;
  }
  if (made_last != nullptr) {
    HalfEdge *piece_first = first->sense != 0 ? first->previous : first->next;
    // A single use has no partner, as an edge's only half-edge never has.
    made_last->set_partner(made_last == piece_first ? nullptr : piece_first);
  }
  vertex->set_edge(piece);
  return piece;
}

}  // namespace

Edge *edge_split_at_vertex(Edge *edge, Vertex *vertex) { return split(edge, vertex, nullptr); }

Edge *edge_split_at_vertex_listing(Edge *edge, Vertex *vertex, ObjectList *new_half_edges) {
  return split(edge, vertex, new_half_edges);
}
