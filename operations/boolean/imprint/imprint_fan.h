#pragma once
// The pieces of topology that imprinting reads at a vertex: the pair attribute of a wire
// half-edge and what it says (free, attached), point edges, and the fan of half-edges round a
// vertex. The fan at a vertex V follows next links: a half-edge ending at V is followed by the
// next half-edge, which starts at V; the half-edge after X in the fan is the next of the
// half-edge of X's partner ring that ends at V.

class Edge;
class HalfEdge;
class PairAttribute;
class TraceOption;
class Vertex;

// The imprint trace: level 30 prints every splice, loop made and fan ordered, 35 the loops of
// every face split.
extern TraceOption trace_imprint;

// The half-edge's pair attribute, or null.
PairAttribute *imprint_pair(const HalfEdge *half_edge);
// A wire half-edge across a face: its pair attribute has a non-zero mode. Free: without
// attachment; attached: with one (the body half-edge at whose start it leaves the body loop).
bool imprint_is_free(const HalfEdge *half_edge);
bool imprint_is_attached(const HalfEdge *half_edge);
// The body half-edge the half-edge is attached to, or null.
HalfEdge *imprint_attachment(const HalfEdge *half_edge);
// Clears the attachment of the half-edge's pair attribute (logged); nothing without one.
void imprint_clear_attachment(HalfEdge *half_edge);
// An edge without a curve whose two ends are one vertex.
bool imprint_is_point_edge(const Edge *edge);
// The first half-edge of the partner ring of member that ends (starts) at vertex; with need_link
// set, only one that has a next (previous) half-edge counts. Null when there is none; 12001 for a
// ring that never closes.
HalfEdge *imprint_ring_ending_at(HalfEdge *member, const Vertex *vertex, bool need_link);
HalfEdge *imprint_ring_starting_at(HalfEdge *member, const Vertex *vertex, bool need_link);
// The half-edge after leaving in the fan at vertex: the next of the first half-edge of leaving's
// partner ring that ends at vertex (null when there is none or it has no next).
HalfEdge *imprint_fan_next(HalfEdge *leaving, const Vertex *vertex);
