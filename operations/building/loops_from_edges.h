#pragma once
// Face boundaries from existing edges. A loop is made through an ordered closed chain of edges,
// reusing the half-edges of wire edges and adding a half-edge to edges that already bound a face;
// faces, the other side of an open sheet and one-face sheets from wire bodies are built on it.
// Each builder hands its new faces to face_assign_surface with surface (null: one is fitted),
// which lists them in faces. Errors are raised; the caller's change step rolls everything back.

class Body;
class Edge;
class Face;
class HalfEdge;
class Loop;
class ObjectList;
class Region;
class Shell;
class SurfaceDef;
class TraceOption;
class Vertex;

// Level 30: list sizes and steps; level 40: each half-edge and link.
extern TraceOption trace_loops_from_edges;

// A loop (not yet on a face) through the listed edges in order. The loop's sense of each edge:
// for three or more edges, against the edge when its start vertex meets the next edge, along it
// when its end vertex does, else 6001; for one or two, against its existing half-edge. A wire
// edge's half-edge joins the loop itself; an edge on a face gains a new half-edge, and so does
// an edge that has none yet (sense 0 for one or two edges). 6003 for an empty list.
Loop *make_loop_from_half_edges(ObjectList *edges);
// A new face at the head of the body's first shell, with one loop per edge list (the last list's
// loop first), on a surface entity of surface when given. The body is that of the first listed
// edge whose half-edge has an owner (a new body when none has); wire half-edges reached from the lists pass
// to the shell and the wires of the lists' first edges are lost. Returns the face.
Face *make_face_from_edge_lists(int count, ObjectList *lists[], const SurfaceDef *surface, ObjectList *faces);
// For each region of the body, one new face whose loops run along the region's free boundaries
// (edges used by one face only); each new face takes the sidedness and side state of the face
// across its first half-edge. A region without free edges gains nothing.
void cover_free_boundaries(Body *body, const SurfaceDef *surface, ObjectList *faces);
// A wire body whose wires carry a marked side (PairAttribute of relation 1) becomes a one-face
// sheet: 6004 when neither side of a wire is marked, 6002 for an unmarked half-edge on it.
void sheet_from_marked_wires(Body *body, const SurfaceDef *surface, ObjectList *faces);
// A wire body of simple closed chains becomes a one-face sheet, one loop per wire: 6007 for a
// wire that is not one closed chain, 6008 for one that branches.
void sheet_from_wire_loops(Body *body, const SurfaceDef *surface, ObjectList *faces);

// The edge of the first half-edge without partner in the region, in shell order; null for none.
Edge *find_free_edge(Region *region);
// Appends the edges of the free boundary through edge, walking backwards from its half-edge.
void collect_free_boundary(Edge *edge, ObjectList *edges);
bool half_edge_is_free(const HalfEdge *half_edge);
// The free half-edge before half_edge along the free boundary, turning about the shared vertex
// across partnered half-edges; 6006 when the one reached has a partner or no loop.
HalfEdge *previous_free_half_edge(HalfEdge *half_edge);
bool half_edge_is_marked(const HalfEdge *half_edge);
// Loses every marking attribute of the half-edge.
void half_edge_clear_marks(HalfEdge *half_edge);
// Takes half_edge out of the wire ring at vertex, keeping the vertex's edge list right: with keep
// set its edge stays listed at the vertex, else it is removed there.
void detach_wire_half_edge(HalfEdge *half_edge, Vertex *vertex, int keep);
// Moves all but the shell's last face, one by one, into a new shell of a new region at the head
// of the body's region list.
void shell_split_faces_into_regions(Shell *shell);
