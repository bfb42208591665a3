#pragma once
// The half-edges of a ring gathered into a list before a caller changes or loses any of them.

#include <vector>

class HalfEdge;
class Loop;

// The ring from first along next (along partner), first first, to just before it comes back to
// first or reaches a null link; empty for a null first. A ring that runs on past the half-edge
// pool's count raises code.
std::vector<HalfEdge *> half_edge_next_ring(HalfEdge *first, int code);
std::vector<HalfEdge *> half_edge_partner_ring(HalfEdge *first, int code);

// Visits the ring from first along partner, gathered first, so that the visit may change or lose
// its members.
template <class Visit>
void for_each_partner(HalfEdge *first, int code, Visit visit) {
  for (HalfEdge *member : half_edge_partner_ring(first, code)) visit(member);
}

// The half-edges of a loop's ring from its first, gathered before any is changed or lost.
std::vector<HalfEdge *> loop_ring(const Loop *loop);
// Takes a half-edge that has a partner out of its edge's partner ring: its predecessor takes its
// partner, the edge's first half-edge moves on when it was this one, and a partner left alone gets
// none. The half-edge's own fields stay.
void leave_partner_ring(HalfEdge *half_edge);
