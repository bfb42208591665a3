/*
 * Collects ring members into vectors and unlinks a half-edge from the uses of its edge. Both kinds
 * of ring share one gathering routine that differs only in the link it follows.
 */
#include "model/topology/half_edge_rings.h"

#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

namespace {

template <class Step>
std::vector<HalfEdge *> gather_ring(HalfEdge *first, int code, Step step) {
  std::vector<HalfEdge *> ring;
  TopologyWalk walk(HalfEdge::s_pool, code);
  for (HalfEdge *member = first; member != nullptr;) {
    walk.step();
    ring.push_back(member);
    member = step(member);
    // Only a return to first closes the ring; links that circle back to a later member are stopped
    // by the walk's budget.
    if (member == first) break;
  }
  return ring;
}

}  // namespace

std::vector<HalfEdge *> half_edge_next_ring(HalfEdge *first, int code) {
  return gather_ring(first, code, [](const HalfEdge *member) { return member->next; });
}

std::vector<HalfEdge *> half_edge_partner_ring(HalfEdge *first, int code) {
  return gather_ring(first, code, [](const HalfEdge *member) { return member->partner; });
}

std::vector<HalfEdge *> loop_ring(const Loop *loop) {
  return half_edge_next_ring(loop->first_half_edge, MSG_TOPOLOGY_LIST_TOO_LONG);
}

void leave_partner_ring(HalfEdge *half_edge) {
  Edge *edge = half_edge->edge;
  HalfEdge *partner = half_edge->partner;
  if (edge->half_edge == half_edge) edge->set_half_edge(partner);
  // In a ring of two, the one left gets null, not itself, as partner.
  if (partner->partner == half_edge) {
    partner->set_partner(nullptr);
    return;
  }
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  HalfEdge *before = partner;
  // Partner links run one way, so the predecessor is found by going round. Removing C from A, C, B
  // starts at B, steps to A, and points A at B.
  while (before->partner != half_edge) {
    walk.step();
    before = before->partner;
    if (before == nullptr) raise_error(MSG_TOPOLOGY_RING_BROKEN);
  }
  before->set_partner(partner);
}
