#pragma once
// The two halves of moving a face into a body of its own: copying it, with every object it reaches,
// into a new body, and taking it out of its old body so that what is left stays valid. Every
// change is logged, so a failing step rolls back.

class Body;
class Face;
class HalfEdge;
class Vertex;

// A new body of one region, one shell and a copy of the face on a copy of its surface, with copies
// of its loops, edges, vertices, curves and points (the transform too); a seam keeps one edge with
// two half-edges. Every old object is announced to its copy (notify_split). The copy's loops come
// in the reverse order of the face's.
Body *face_copy_to_body(Face *face);

// Takes the face out of its body: half-edges whose edges other faces share leave their partner
// rings and are lost; the rest stay as lone half-edges of the shell and become wires of the body
// when their chains touch no other edge. An emptied shell, and then an emptied region, is lost.
void face_detach_edges(Face *face);

// Before the half-edge's loop goes: the vertex lists an edge of each part of its fan that the
// loss of the half-edge and its neighbour at the vertex could cut off.
void vertex_keep_fan_edges(Vertex *vertex, HalfEdge *half_edge);

// After the half-edge has become lone: its link at the vertex points at itself, and once no loop
// uses an edge at the vertex, the edges' first half-edges are linked round the vertex as a wire's
// and the vertex keeps only its first edge.
void vertex_relink_after_detach(Vertex *vertex, HalfEdge *half_edge);
