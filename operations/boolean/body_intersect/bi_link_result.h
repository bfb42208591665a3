#pragma once
// The last clean-up of the intersection wire body: the half-edges of each connected piece are
// gathered into one wire, dangling ends are turned back along the other half-edge of their edge,
// and a piece that touches no edge of a body and starts outside that body's face is deleted.
class Body;
class Edge;
class HalfEdge;
struct Transform;
class Vertex;

// t places A's faces in the wire body's frame (null: identity).
void bi_link_result_edges(Body *wire_body, Transform *t);

// Turns a dangling end of h's wire back along a partner of opposite sense. 1 when both ends of
// h's edge are linked twice, or when the missing link was made; 0 when an end has one link or
// more than two, or no partner can take the link.
int bi_close_ring_ends(HalfEdge *h);

// 1 unless the start of h's edge lies outside the face its pair attribute names (placed by t);
// a half-edge naming no face counts as inside.
int bi_half_edge_start_in_face(HalfEdge *h, Transform *t);

// Clears the hits on the model edges the wire edge runs along that name it, then loses it.
void bi_lose_result_edge(Edge *edge);
// Clears the hits on the model objects the wire vertex lies on that name it, then loses it.
void bi_lose_result_vertex(Vertex *vertex);
