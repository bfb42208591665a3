#pragma once
// Deleting a topology object with everything it owns, each object through its logged lose, so a
// failed step brings them back. The caller has taken the object out of its owner's list. Below the
// face level the rest of the model is kept consistent (partner rings, vertex rings, vertex edge
// lists); from the shell up everything met is lost wholesale.

class Body;
class Edge;
class Face;
class HalfEdge;
class Loop;
class ModelObject;
class ObjectList;
class Region;
class Shell;
class TraceOption;
class Vertex;
class Wire;

// Level 30: each deleter names what it deletes.
extern TraceOption trace_delete_by_type;

// True when the object is a body, region, shell, face, loop, half-edge, edge, vertex or wire and
// was deleted; false, deleting nothing, for any other class.
bool delete_by_type(ModelObject *object);
void delete_body(Body *body);
void delete_region(Region *region);
void delete_shell(Shell *shell);
void delete_face(Face *face);
void delete_loop(Loop *loop);
void delete_half_edge(HalfEdge *half_edge);
// Leaves the edge's half-edges to the caller.
void delete_edge(Edge *edge);
void delete_vertex(Vertex *vertex);
void delete_wire(Wire *wire);
// The listed half-edges and every half-edge connected to them, with the edges and vertices that
// lose their last use.
void delete_wire_half_edges(ObjectList *half_edges);
