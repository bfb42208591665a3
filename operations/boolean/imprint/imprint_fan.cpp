/*
 * Classifies wire half-edges by their pair attribute and steps round the half-edges at a vertex.
 * The predicates and the attachment reader all look the attribute up afresh, so a cleared
 * attachment shows at once. Fan stepping rests on one ring search, which finds the partner
 * arriving at the vertex and then takes its next link.
 */
#include "operations/boolean/imprint/imprint_fan.h"

#include "model/attributes/attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_imprint("trace_imprint");

PairAttribute *imprint_pair(const HalfEdge *half_edge) {
  return static_cast<PairAttribute *>(find_attribute_of_class(half_edge, g_type_pair_attribute));
}

// Not the opposite of attached: a half-edge without pair attribute, or with mode 0, is neither.
bool imprint_is_free(const HalfEdge *half_edge) {
  const PairAttribute *pair = imprint_pair(half_edge);
  return pair != nullptr && pair->mode != 0 && pair->other_entity == nullptr;
}

bool imprint_is_attached(const HalfEdge *half_edge) {
  const PairAttribute *pair = imprint_pair(half_edge);
  return pair != nullptr && pair->mode != 0 && pair->other_entity != nullptr;
}

// Mode is not looked at, so a half-edge running along a body edge (mode 0) yields its attachment
// too.
HalfEdge *imprint_attachment(const HalfEdge *half_edge) {
  const PairAttribute *pair = imprint_pair(half_edge);
  if (pair == nullptr || pair->other_entity == nullptr) return nullptr;
  if (pair->other_entity->type_code(1) != g_type_code_half_edge) return nullptr;
  return static_cast<HalfEdge *>(pair->other_entity);
}

void imprint_clear_attachment(HalfEdge *half_edge) {
  PairAttribute *pair = imprint_pair(half_edge);
  if (pair != nullptr && pair->other_entity != nullptr) pair->set_other_entity(nullptr);
}

bool imprint_is_point_edge(const Edge *edge) {
  // A closed curve also starts and ends at one vertex; only the missing curve tells a point edge
  // apart.
  return edge != nullptr && edge->curve == nullptr && edge->start_vertex == edge->end_vertex;
}

namespace {

// A closed edge's member both starts and ends at its vertex; the one sought is then the member
// on the other side of the ring, so member itself is looked at last.
HalfEdge *ring_member_at(HalfEdge *member, const Vertex *vertex, bool need_link, bool at_end) {
  if (member == nullptr) return nullptr;
  auto matches = [&](const HalfEdge *at) {
    const Vertex *end = at_end ? at->end_vertex() : at->start_vertex();
    const HalfEdge *link = at_end ? at->next : at->previous;
    return end == vertex && (!need_link || link != nullptr);
  };
  const bool closed = member->edge != nullptr && member->edge->start_vertex == member->edge->end_vertex;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  // In a closed edge's ring of A and B, a search from A tries B first and falls back to A only if
  // B fails, say for want of a link.
  HalfEdge *at = closed && member->partner != nullptr ? member->partner : member;
  do {
    walk.step();
    if (matches(at)) return at;
    at = at->partner;
  } while (at != nullptr && at != member);
  return closed && matches(member) ? member : nullptr;
}

}  // namespace

HalfEdge *imprint_ring_ending_at(HalfEdge *member, const Vertex *vertex, bool need_link) {
  return ring_member_at(member, vertex, need_link, true);
}

HalfEdge *imprint_ring_starting_at(HalfEdge *member, const Vertex *vertex, bool need_link) {
  return ring_member_at(member, vertex, need_link, false);
}

HalfEdge *imprint_fan_next(HalfEdge *leaving, const Vertex *vertex) {
  // With a lone open edge at the vertex, the arriving partner's next is leaving itself, so walks
  // must stop on coming back to their start.
  HalfEdge *arriving = imprint_ring_ending_at(leaving, vertex, true);
  return arriving != nullptr ? arriving->next : nullptr;
}
