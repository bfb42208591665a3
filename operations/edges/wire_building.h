#pragma once
// Wires a vertex at a time, wire bodies from points and curves, and the questions other builders
// ask of wires. A wire half-edge's next link belongs to its end vertex and its previous link to its
// start vertex; the half-edges meeting at a vertex form a ring through their links on that side,
// and an open end links to itself. Vertex arguments have exactly one edge (Vertex::single_edge).

class Body;
class CurveEntity;
class HalfEdge;
class ObjectList;
class PointEntity;
class TraceOption;
class Vertex;
class Wire;

// Level 10: each new point; level 30: the cases chosen and the verdicts.
extern TraceOption trace_wire_building;

// A point wire at point (one edge without curve from a vertex to itself), in no body yet.
Wire *wire_from_point(PointEntity *point);
// An edge on curve from the free end `end` to a new vertex at point; its half-edge.
HalfEdge *wire_extend(Vertex *end, PointEntity *point, CurveEntity *curve);
// An edge on curve from a to b in a's wire; a == b closes a point wire, else raises 36004.
HalfEdge *wire_connect(Vertex *a, Vertex *b, CurveEntity *curve);
// Moves every wire edge end at `from` to `into` and loses `from`; returns 1. A point wire on
// either side is lost instead, its Wire taken out of its body's list.
int wire_merge_vertices(Vertex *from, Vertex *into);
// A wire through count points on count - 1 curves (count when closed), at the head of body's wire
// list (a new body when null); returns the body.
Body *make_wire_body(Body *body, int closed, int count, PointEntity *points[], CurveEntity *curves[]);
// Takes the wire out of its body's wire list (when it has a body) and loses it.
void wire_take_out_and_lose(Wire *wire);

bool vertex_is_point_wire(const Vertex *vertex);
bool vertex_is_wire_end(const Vertex *vertex);
// One closed chain (a closed single-edge wire included).
bool wire_is_single_loop(const Wire *wire);
// Some vertex meets more than two edges, or two of which one is closed.
bool wire_has_branch(const Wire *wire);
// Appends the first half-edge of each of the vertex's edges whose owner is a shell.
void vertex_shell_half_edges(Vertex *vertex, ObjectList *half_edges);
