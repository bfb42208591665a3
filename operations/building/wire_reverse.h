#pragma once
// Reversing a body's wires, and moving one face out of its body into a body of its own. Every
// change is logged, so a failing step rolls back.

class Body;
class Face;
class HalfEdge;
class ObjectList;
class Wire;

// Turns the wire round in place: every wire half-edge reached from its first one through next,
// previous and partner links flips its sense and parameter curve and swaps its links. Half-edges
// owned by a loop or a shell are left alone, so a face never has a half-edge turned against its
// loop. The wire keeps its first half-edge; a wire without one is left as it is.
void wire_reverse(Wire *wire);
// Applies the body's own placement turning it over, then reverses each wire in list order.
void body_reverse_wires(Body *body);

// A new single-face body holding a copy of the face (and of its body's placement); the face itself
// is taken out of its old body, which is regrouped into connected shells and regions.
Body *face_extract_to_body(Face *face);
// Takes the face out of its body: its edges no other face uses go, the body's wires are deleted
// with the edges and vertices only they use, and the faces left behind are regrouped into
// connected shells and regions.
void face_extract_cleanup(Face *face);
// Takes out of edges every edge reachable from the wires of the chain starting at first, going
// along each edge's first half-edge's next and previous links.
void wire_list_forget_edges(Wire *first, ObjectList *edges);
// Loses a half-edge that is the only use of its edge, with the edge and any vertex left without
// edges; its chain neighbours end at themselves and the vertices keep the neighbours' edges.
void lone_half_edge_remove(HalfEdge *half_edge);
