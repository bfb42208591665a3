#pragma once
// Cutting an edge in two at a new vertex the caller has made. Every use of the edge is cut with
// it, so that loops and wires stay closed chains and the partner ring of the new piece runs in the
// order of the old one. Both pieces keep the curve; their ranges follow from the vertices.

class Edge;
class ObjectList;
class TraceOption;
class Vertex;

// Level 30: the edge, the vertex, the new edge and the links of each half-edge cut.
extern TraceOption trace_edge_split;

// For edges of faces: the new half-edges join the loops of those they are cut from, and the
// attributes of the edge and of each half-edge are told of the split. Returns the new edge, which
// runs from vertex to the old end vertex.
Edge *edge_split_at_vertex(Edge *edge, Vertex *vertex);
// For edges of faces or wires: each new half-edge gets the loop or wire of the one it is cut from
// and is appended to new_half_edges; half-edge attributes are not told.
Edge *edge_split_at_vertex_listing(Edge *edge, Vertex *vertex, ObjectList *new_half_edges);
