#pragma once
// Closing a sweep along a closed path: both caps come out and the far side half-edges are joined
// to the near ones, so the swept pieces form a ring.

class Face;
class HalfEdge;
class Loop;
class ObjectList;

// Takes the half-edge out of its edge's partner ring (it must have a partner); returns its
// successor there.
HalfEdge *sweep_leave_partner_ring(HalfEdge *half_edge);

// Takes the face out of its shell's (or group's) face list; its next link is cleared.
void face_detach_from_shell(Face *face);

// Takes the loop's half-edges out of their edges' partner rings: each partner left behind goes to
// partners (when given); a half-edge that was its edge's only one drops the edge from its vertices
// and goes to partners when other holds it, else to lone (when given).
void sweep_detach_loop_half_edges(Loop *loop, ObjectList *partners, ObjectList *other, ObjectList *lone);

// Takes the cap loop's face out of its shell and its half-edges out of their partner rings, the
// lone ones to the sweep's lone list.
void sweep_detach_cap_loop(Loop *loop, ObjectList *partners, ObjectList *other);

// 1 when each half-edge starts within the resolution of where the other ends (0 when a vertex
// has no point).
int half_edges_coincide_reversed(const HalfEdge *a, const HalfEdge *b);
// 1 when both half-edges have edges and coincide reversed.
int sweep_half_edges_joinable(const HalfEdge *a, const HalfEdge *b);

// Joins every far side half-edge to a near one it meets and offers the joined edges and vertices
// to the final merge; the joining lists are emptied. Each candidate is tried once per half-edge.
void sweep_close_ring(ObjectList *edges, ObjectList *vertices);

// The whole closing at the last segment of a closed path: on the last loop both caps are then
// deleted.
void sweep_close_closed_path(int last_loop, ObjectList *edges, ObjectList *vertices);
