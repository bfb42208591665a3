#pragma once
// Imprinting the edges of an intersection wire body on the faces of one body: wire vertices are
// merged into the body vertices they lie on, wire half-edges are spliced into the loops of the
// faces they cross, wire edges that run along body edges give way to those edges, loops are split
// and merged as the new edges require, and closed wires inside a face become loops of their own.
// Every change is logged, so a failed operation rolls back. The faces whose loops changed are
// added to g_imprint_region_list, which imprint_region_edges then splits.
//
// The wire body is the one the body intersection leaves, seen from this body: each wire
// half-edge's PairAttribute names the face of this body it lies in (entity), a mode (0: the wire
// edge runs along a body edge; else it crosses a face) and, for one that leaves a body loop, the
// body half-edge at whose start it does so (other_entity, the attachment); each wire edge along a
// body edge carries a RingAttribute whose first side names that edge (flag 1: it runs the other
// way); each wire vertex an IntersectionVertexAttribute whose first side names the body vertex it
// lies on (null inside a face).

class Face;
class HalfEdge;
class Loop;
class ObjectList;
class Vertex;
class Wire;

// The faces whose loops the rebuilding changed; set by the imprint driver around the work (null:
// the faces are not listed).
extern ObjectList *g_imprint_region_list;
// The body vertex at which a splice is under way; null otherwise.
extern Vertex *g_imprint_current_vertex;

// items: wire vertices that lie on body vertices and wires that lie inside faces (4008 for
// anything else). coincident_edges (or null) receives the body edges that wire edges ran along.
// The wire vertices are lost.
void imprint_rebuild_loops(ObjectList *items, ObjectList *coincident_edges);

// Merges the wire vertex into its body vertex and splices each wire path leaving it into the body
// loop it leaves (4016 for a wire edge along a body object that is not an edge, or without ring
// attribute; 4033 for a wire half-edge that neither runs along a body edge nor leaves a body loop).
void imprint_splice_at_vertex(Vertex *vertex, ObjectList *vertices, ObjectList *coincident_edges);
// Settles the loops after the path from outgoing to incoming was spliced into body_loop: the
// path's half-edges join body_loop or cut a new loop from it, loops the path joins are merged.
void imprint_close_loops(HalfEdge *outgoing, HalfEdge *incoming, Loop *body_loop, ObjectList *vertices);
// From half_edge along next (previous) links, the half-edges that share half_edge's owner take
// loop, up to an attached wire half-edge (forward: before it; backward: it included).
void imprint_set_loop_forward(HalfEdge *half_edge, Loop *loop);
void imprint_set_loop_backward(HalfEdge *half_edge, Loop *loop);
// half_edge takes loop, then so does each unowned free wire half-edge after (before) it; a vertex
// passed is closed (imprint_close_vertex). Backward, an attached wire half-edge (half_edge itself
// included) is taken last.
void imprint_claim_chain_forward(HalfEdge *half_edge, Loop *loop, ObjectList *vertices);
void imprint_claim_chain_backward(HalfEdge *half_edge, Loop *loop, ObjectList *vertices);
// At the end vertex of half_edge, inside a face: the fan's faces become face (when given), and
// a vertex where more than one wire path meets is linked (imprint_link_vertex) once.
void imprint_close_vertex(HalfEdge *half_edge, ObjectList *vertices, Face *face);
// Unlinks the loop from its face's list and loses it; 4015 (after losing it) when the face does
// not list it.
void loop_remove_from_face(Loop *loop);

// The loops of a closed wire: one for each side that names a face, given to that face.
void imprint_wire_to_loops(Wire *wire);
void imprint_chain_to_loops(HalfEdge *half_edge);
// The loops of the unowned half-edges round the listed vertices, chained latest first.
Loop *imprint_collect_loops(ObjectList *vertices);
// A loop on half_edge's ring when its pair attribute names a face; else the ring is dissolved and
// lost, and the result is null.
Loop *imprint_make_loop(HalfEdge *half_edge, ObjectList *vertices);

// Puts the wire half-edges at a wire vertex into angular order (imprint_next_half_edge): inside a
// face (the first leaving half-edge is free) all of them about the first; at a body vertex each
// group that leaves a body loop at one body half-edge about that half-edge, only the group's first
// keeping its attachment. A path that only turns back at a body vertex is opened there instead.
void imprint_link_vertex(Vertex *vertex, ObjectList *vertices);
// imprint_next_half_edge at body's start for the wire half-edges attached like wire, with the
// normal of wire's face there; 4033 for a null body or wire.
HalfEdge *imprint_link_at_half_edge(HalfEdge *body, HalfEdge *wire, HalfEdge *stop, ObjectList *vertices);
