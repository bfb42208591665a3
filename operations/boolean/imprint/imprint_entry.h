#pragma once
// The entry of the imprint stage: the edges of an intersection wire body become part of both bodies
// it was made from. The second body gets a twin of every wire (new vertices and edges on the same
// points and curves, linked to the first body's wires); body edges that wire vertices fall on are
// split there, the wires' attachments are re-aimed at the split pieces, and each side's loops are
// rebuilt along the imprinted edges; last, the faces whose loops changed are split along them.
//
// The two sides are the first and second pairs of the wire body's attributes: a wire edge's
// RingAttribute names the body edge or face it runs along or across on each side, a wire vertex's
// IntersectionVertexAttribute (its link) the body vertex, edge (with the parameter along the edge
// in the edge's own direction) or face it lies on, a wire half-edge's PairAttribute the body
// half-edge it leaves a loop at (other_entity). Every change is logged: an error leaves the work
// done so far to the roll-back.

class Body;
class Edge;
class ObjectList;
class TraceOption;
class Vertex;
class Wire;

// Level 10: the start; 20: the phases; 30: every copy, split and re-link; 40: the whole wire body.
extern TraceOption trace_imprint_wires;

// The parameter kept in a vertex link whose first side names a body vertex: never read.
constexpr double k_imprint_vertex_link_param = 0.0;

// Imprints the wires of the body on both sides and loses them. Null for an empty body (nothing
// intersected); else a new list, the caller's, of the wire edges that run inside faces of the
// first side and of the body edges that wire edges ran along. Refusals raise: 2025 null, 2018 not
// a body, 2039 placed at a non-number, 2023 a body with faces and no wires; then the codes below.
ObjectList *imprint_intersection_wires(Body *wires);

// The second side's twin of the wire, its vertices listed on the side they lie on and the edges
// that run inside first-side faces added to result. 4005: a wire edge without RingAttribute; 4030:
// a half-edge ring with a missing link; 4006: a wire vertex without link.
Wire *imprint_copy_wire(Wire *wire, ObjectList *side_a, ObjectList *side_b, ObjectList *result);

// Records the vertex as a split point of the edge at parameter t along it, in ascending order.
void edge_add_split_point(Edge *edge, Vertex *vertex, double t);

// Splits the body edges under the side's vertices, re-aims the attachments there and rebuilds the
// side's loops; result (or null) receives the body edges that wire edges ran along.
void imprint_side(ObjectList *side, ObjectList *result);

// Every listed vertex (others skipped) whose link's first side names an edge splits that edge at
// it. 4006: a listed vertex without link.
void imprint_split_edges(ObjectList *list);

// Splits the body edge at a new vertex on the wire vertex's point, which the link's first side then
// names; the edge's curve and its half-edges' parameter curves are cut there, and the split points
// after the wire vertex move to the new piece.
void split_edge_at_point(Edge *edge, Vertex *wire_vertex);

// Each wire half-edge leaving a listed vertex that is attached to a body half-edge not starting at
// the vertex's body vertex is attached to the one that does, along the body ring (4021 when none
// does); a wire edge along a body edge names that half-edge's edge.
void imprint_fix_pair_links(ObjectList *list);
