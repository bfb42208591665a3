#pragma once
// Joining edges that an earlier stage marked as one edge seen from two sides: each listed edge
// finds its partner through the ring of its RingAttribute, takes over the partner's half-edges
// (their parameter curves re-mapped onto its own range) and vertices, the shells and regions the
// join connects are merged, and the partner goes. Afterwards the vertices are tidied, the
// half-edges round each joined edge put in radial order, and shells and regions split into their
// connected pieces again. Every change is logged, so an error leaves the work to the roll-back.

class Body;
class Edge;
class HalfEdge;
class ObjectList;
class TraceOption;
class Vertex;

// Level 10: the start; 30: each pairing, merge and split; 35: the vertex pairs.
extern TraceOption trace_stitch_attributes;

// Joins each listed edge with its partner (4005: no partner through the ring; 4027: an end
// without vertex); with a null list only the regions are split into connected pieces. The body.
Body *stitch_by_attributes(ObjectList *edges, Body *body);

// The shell and region of from merge into those of into (nothing when either is missing or they
// are one); a half-edge without owner is placed through its start vertex's first edge.
void stitch_merge_shells(HalfEdge *from, HalfEdge *into);
// The edges met round vertex from edge, through the neighbours of their half-edges there, take
// vertex as the end they share with it (edges carrying a RingAttribute are left alone).
void stitch_reattach_edges(Vertex *vertex, Edge *edge);
// Per fan of edges round the vertex, one real edge stays in its list and the others leave it;
// point edges in the fan are taken out of their loops and lost. 4033: an edge of a fan without
// half-edge; 4032: a point edge with a half-edge outside a loop.
void stitch_tidy_vertex(Vertex *vertex);
