#include "model/topology/half_edge_rings.h"

#include "model/topology/half_edge.h"
#include "model/topology/topology_walk.h"

namespace {

template <class Step>
std::vector<HalfEdge *> gather_ring(HalfEdge *first, int code, Step step) {
  std::vector<HalfEdge *> ring;
  TopologyWalk walk(HalfEdge::s_pool, code);
  for (HalfEdge *member = first; member != nullptr;) {
    walk.step();
    ring.push_back(member);
    member = step(member);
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
