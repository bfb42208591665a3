/*
 * Builds and edits wires through the links between half-edges, and answers questions about their
 * shape. A wire starts as a point wire, an edge without a curve from a vertex to itself. The first
 * extension or a closing connection turns that same edge into a real one, and later edges are
 * spliced into the ring of half-edges at a vertex. The editing steps find their place through a
 * vertex's single_edge and take a self-link as an open end, so each edit has to leave the links
 * around a vertex as a closed ring for the next call.
 */
#include "operations/edges/wire_building.h"

#include <algorithm>
#include <vector>

#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_wire_building("wire_building");

namespace {

// Null when the level is off and also when no debug file is open, so callers test just this one
// pointer before printing.
FILE *trace_at(unsigned level) { return trace_wire_building.at(level) ? g_debug_file : nullptr; }

void trace_verdict(const char *what, bool verdict) {
  if (FILE *out = trace_at(30)) std::fprintf(out, "wire_building: %s %d\n", what, verdict ? 1 : 0);
}

Vertex *new_vertex(PointEntity *point) {
  if (FILE *out = trace_at(10)) {
    const Point3 &p = point->position;
    std::fprintf(out, "wire_building: point %g %g %g\n", p.x, p.y, p.z);
  }
  return new Vertex(point);
}

// Neither pointer is checked: the vertex must already have an edge, and that edge a half-edge.
HalfEdge *first_half_edge_at(const Vertex *vertex) { return vertex->single_edge->half_edge; }

// The half-edge's link on the vertex's side: next at its end vertex, previous at its start.
bool link_is_next_at(const HalfEdge *half_edge, const Vertex *vertex) { return half_edge->end_vertex() == vertex; }
// On an edge closed at the vertex both ends match; the end vertex is tested first, so the answer
// is the next link.
HalfEdge *link_at(const HalfEdge *half_edge, const Vertex *vertex) {
  return link_is_next_at(half_edge, vertex) ? half_edge->next : half_edge->previous;
}
// The side is passed as a flag because wire_merge_vertices sets a link after the edge has left its
// old vertex, when link_is_next_at can no longer tell the side.
void set_link(HalfEdge *half_edge, bool next_side, HalfEdge *link) {
  if (next_side)
    half_edge->set_next(link);
  else
    half_edge->set_previous(link);
}

// On an edge between two vertices this marks both ends open; on an edge from a vertex to itself it
// is the whole closed loop.
void link_to_itself(HalfEdge *half_edge) {
  half_edge->set_next(half_edge);
  half_edge->set_previous(half_edge);
}

// Loses a point wire's half-edge, edge, vertex and Wire.
void point_wire_lose(Vertex *vertex) {
  // The wire is reached through the half-edge, which goes first, so every pointer is read before
  // anything is lost.
  Edge *edge = vertex->single_edge;
  HalfEdge *half_edge = edge->half_edge;
  Wire *wire = half_edge->wire();
  half_edge->lose();
  edge->lose();
  vertex->lose();
  if (wire != nullptr) wire_take_out_and_lose(wire);
}

}  // namespace

void wire_take_out_and_lose(Wire *wire) {
  // The list is singly linked, so unless the wire is the head its predecessor must be found to
  // close the gap. The body stays even when this was its last wire.
  if (Body *body = wire->body) {
    TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    if (body->first_wire == wire) {
      body->set_first_wire(wire->next);
    } else {
      for (Wire *before = body->first_wire; before != nullptr; before = before->next) {
        walk.step();
        if (before->next == wire) {
          before->set_next(wire->next);
          break;
        }
      }
    }
  }
  wire->lose();
}

Wire *wire_from_point(PointEntity *point) {
  Vertex *vertex = new_vertex(point);
  Edge *edge = new Edge(vertex, vertex, nullptr, 0);
  // Both links stay null until wire_extend or wire_connect sets them; vertex_is_point_wire accepts
  // that state.
  auto *half_edge = new HalfEdge(edge, 0, nullptr, nullptr);
  auto *wire = new Wire(half_edge, nullptr);
  half_edge->set_wire(wire);
  return wire;
}

HalfEdge *wire_extend(Vertex *end, PointEntity *point, CurveEntity *curve) {
  Edge *edge = end->single_edge;
  HalfEdge *chain_end = edge->half_edge;
  Vertex *added = new_vertex(point);
  if (vertex_is_point_wire(end)) {
    trace_verdict("extend a point wire", true);
    // A point wire gains no second edge, its own is stretched: with points A and B the edge A to A
    // becomes A to B, open at both ends.
    edge->set_end_vertex(added);
    edge->set_curve(curve);
    // The new vertex was made without an edge, and the next call at it starts from its
    // single_edge.
    added->set_edge(edge);
    link_to_itself(chain_end);
    return chain_end;
  }
  const bool at_end_vertex = chain_end->end_vertex() == end;
  trace_verdict("extend at the chain's end vertex", at_end_vertex);
  // The edge runs from end to the new vertex in both cases. Sense 1 turns the half-edge round so
  // that it arrives at end, which keeps the chain running one way; the new vertex is then the
  // half-edge's start, not its end.
  auto *extension = new HalfEdge(new Edge(end, added, curve, 0), at_end_vertex ? 0 : 1, nullptr, nullptr);
  // The new half-edge continues the chain away from chain_end and is the new open end.
  if (at_end_vertex) {
    // At an open end this link is chain_end itself, so the two half-edges now form the ring at the
    // vertex. It must be read before the next line overwrites it.
    extension->set_previous(chain_end->next);
    chain_end->set_next(extension);
    extension->set_next(extension);
  } else {
    extension->set_next(chain_end->previous);
    chain_end->set_previous(extension);
    extension->set_previous(extension);
  }
  extension->set_wire(chain_end->wire());
  return extension;
}

HalfEdge *wire_connect(Vertex *a, Vertex *b, CurveEntity *curve) {
  HalfEdge *at_a = first_half_edge_at(a);
  if (a == b) {
    if (!vertex_is_point_wire(a)) raise_error(MSG_WIRE_JOIN_TO_ITSELF);
    link_to_itself(at_a);
    a->single_edge->set_curve(curve);
    a->single_edge->set_sense(0);
    return at_a;
  }
  HalfEdge *at_b = first_half_edge_at(b);
  auto *connection = new HalfEdge(new Edge(a, b, curve, 0), 0, nullptr, nullptr);
  connection->set_wire(at_a->wire());
  // The connection takes over the link at_a had at a, and at_a then points to the connection.
  // Closing a chain h0, h1 from its last vertex to its first gives h1, connection, h0 here and
  // below, with no self-link left.
  if (at_a->start_vertex() == a) {
    connection->set_previous(at_a->previous);
    at_a->set_previous(connection);
  } else {
    connection->set_previous(at_a->next);
    at_a->set_next(connection);
  }
  if (at_b->start_vertex() == b) {
    connection->set_next(at_b->previous);
    at_b->set_previous(connection);
  } else {
    connection->set_next(at_b->next);
    at_b->set_next(connection);
  }
  return connection;
}

// When into is the point wire, into is the vertex that is lost and from survives, so a caller must
// not go on using into without checking.
int wire_merge_vertices(Vertex *from, Vertex *into) {
  if (vertex_is_point_wire(from)) {
    trace_verdict("merge: the moved vertex is a point wire", true);
    point_wire_lose(from);
    return 1;
  }
  if (vertex_is_point_wire(into)) {
    trace_verdict("merge: the kept vertex is a point wire", true);
    point_wire_lose(into);
    return 1;
  }
  HalfEdge *at_from = first_half_edge_at(from);
  HalfEdge *at_into = first_half_edge_at(into);
  // Each member's side is read before its edge is moved, since moving it changes the answer.
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  HalfEdge *member = at_from;
  HalfEdge *last = nullptr;
  bool last_next_side = false;
  do {
    walk.step();
    const bool next_side = link_is_next_at(member, from);
    HalfEdge *following = next_side ? member->next : member->previous;
    Edge *edge = member->edge;
    if (edge->start_vertex == from)
      edge->set_start_vertex(into);
    else
      edge->set_end_vertex(into);
    last = member;
    last_next_side = next_side;
    member = following;
  } while (member != at_from);
  // The two rings become one: the last member of from's ring leads into into's ring.
  const bool into_next_side = link_is_next_at(at_into, into);
  HalfEdge *into_link = into_next_side ? at_into->next : at_into->previous;
  // If from's ring is f1, f2 and into's is k1, k2, then f2 leads to k2 and k1 to f1, giving k1,
  // f1, f2, k2. Two open ends simply come to point at each other.
  set_link(last, last_next_side, into_link);
  set_link(at_into, into_next_side, at_from);
  from->lose();
  return 1;
}

Body *make_wire_body(Body *body, int closed, int count, PointEntity *points[], CurveEntity *curves[]) {
  // points[0] is read unconditionally, so count must be at least 1. Curve i - 1 joins points i - 1
  // and i; a closed wire of three points uses curves 0 and 1 for extending and curve 2 to return
  // to the start.
  Wire *wire = wire_from_point(points[0]);
  Vertex *start = wire->first_half_edge->edge->start_vertex;
  Vertex *end = start;
  for (int i = 1; i < count; ++i) end = wire_extend(end, points[i], curves[i - 1])->end_vertex();
  if (closed != 0) wire_connect(end, start, curves[count - 1]);
  if (body == nullptr) body = new Body();
  wire->set_next(body->first_wire);
  body->set_first_wire(wire);
  wire->set_body(body);
  return body;
}

bool vertex_is_point_wire(const Vertex *vertex) {
  const Edge *edge = vertex->single_edge;
  // The curve decides first, because an open wire of one edge links to itself on both sides just
  // as a point wire may.
  if (edge->curve != nullptr) return false;
  const HalfEdge *half_edge = edge->half_edge;
  return (half_edge->next == nullptr && half_edge->previous == nullptr) ||
         (half_edge->next == half_edge && half_edge->previous == half_edge);
}

bool vertex_is_wire_end(const Vertex *vertex) {
  if (vertex_is_point_wire(vertex)) return false;
  const HalfEdge *half_edge = first_half_edge_at(vertex);
  if (half_edge->start_vertex() == half_edge->end_vertex()) return false;
  const HalfEdge *neighbour = link_at(half_edge, vertex);
  // Edges are compared, not half-edges, so a link to another half-edge of the same edge also
  // counts as an open end.
  return neighbour != nullptr && neighbour->edge == half_edge->edge;
}

bool wire_is_single_loop(const Wire *wire) {
  const HalfEdge *first = wire->first_half_edge;
  // Self-links on both sides mean either a closed edge or one with two open ends; only the
  // vertices tell them apart.
  if (first->next == first && first->previous == first) {
    const bool closed = first->edge->start_vertex == first->edge->end_vertex;
    trace_verdict("single loop of one edge", closed);
    return closed;
  }
  std::vector<const Edge *> seen{first->edge};
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  const HalfEdge *left = nullptr;
  const HalfEdge *member = first;
  for (;;) {
    walk.step();
    // A missing link (a point wire not linked yet) ends the chain as an open end does.
    if (member->next == nullptr || member->previous == nullptr || member->next == member ||
        member->previous == member) {
      trace_verdict("single loop: an open end", false);
      return false;
    }
    // Neighbouring half-edges may run in opposite directions, so the walk leaves by whichever link
    // it did not come in by. In a loop of two edges both links are equal and lead back to the
    // first.
    const HalfEdge *following = member->next != left ? member->next : member->previous;
    left = member;
    member = following;
    if (member == first || std::find(seen.begin(), seen.end(), member->edge) != seen.end()) {
      trace_verdict("single loop", true);
      return true;
    }
    seen.push_back(member->edge);
  }
}

bool wire_has_branch(const Wire *wire) {
  std::vector<const HalfEdge *> visit{wire->first_half_edge};
  auto listed = [](const std::vector<const HalfEdge *> &list, const HalfEdge *half_edge) {
    return std::find(list.begin(), list.end(), half_edge) != list.end();
  };
  // Every list holds distinct half-edges, so the visit ends; each ring walk has its own bound.
  for (std::size_t i = 0; i < visit.size(); ++i) {
    // Visited by index, since the list grows inside the loop and growth would invalidate
    // iterators.
    const HalfEdge *visited = visit[i];
    for (const Vertex *vertex : {visited->start_vertex(), visited->end_vertex()}) {
      TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      std::vector<const HalfEdge *> around{visited};
      std::vector<const Edge *> edges;
      for (std::size_t k = 0; k < around.size(); ++k) {
        walk.step();
        const HalfEdge *member = around[k];
        if (std::find(edges.begin(), edges.end(), member->edge) == edges.end()) edges.push_back(member->edge);
        const HalfEdge *link = link_at(member, vertex);
        if (link != nullptr && !listed(around, link)) around.push_back(link);
      }
      // A closed edge meets the vertex with both ends, so together with one other edge three edge
      // ends meet there although only two edges are counted.
      const bool closed_among_two =
          edges.size() == 2 && (edges[0]->start_vertex == edges[0]->end_vertex ||
                                edges[1]->start_vertex == edges[1]->end_vertex);
      if (edges.size() > 2 || closed_among_two) {
        trace_verdict("branch", true);
        return true;
      }
      for (const HalfEdge *member : around)
        if (!listed(visit, member)) visit.push_back(member);
    }
  }
  trace_verdict("branch", false);
  return false;
}

void vertex_shell_half_edges(Vertex *vertex, ObjectList *half_edges) {
  // Goes through the vertex's whole edge list rather than single_edge, so it also suits vertices
  // with several edges or none; edges without a half-edge are skipped.
  const int count = vertex->edge_count();
  for (int i = 0; i < count; ++i) {
    HalfEdge *half_edge = vertex->edge(i)->half_edge;
    if (half_edge != nullptr && half_edge->shell() != nullptr) half_edges->add(half_edge);
  }
}
