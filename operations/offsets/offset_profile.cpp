/*
 * Builds a parallel copy of each wire of a body, piece by piece, and passes the result on for
 * trimming. The direction is first brought into the body's own frame. Each wire is then walked
 * from its start, one new half-edge is made per source half-edge, and neighbours are linked and
 * joined at their corner. The pieces are also recorded in an OffsetChain per wire, which carries
 * the distance and direction. The new body has to exist before the trim, which finds it through
 * the wires of the recorded pieces.
 */
#include "operations/offsets/offset_profile.h"

#include <memory>
#include <vector>

#include "model/topology/body.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/wire.h"
#include "operations/offsets/offset_chain.h"
#include "operations/offsets/offset_curve.h"
#include "operations/offsets/offset_trim.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"

namespace {

void link(HalfEdge *a, HalfEdge *b) {
  a->set_next(b);
  b->set_previous(a);
}

// The profile half-edges of the wire's chain in order: from its start along next, up to an open
// end (next is itself) or back at the start.
std::vector<HalfEdge *> profile_chain(const Wire *wire) {
  std::vector<HalfEdge *> chain;
  HalfEdge *start = wire_chain_start(wire);
  if (start == nullptr) return chain;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *h = start;;) {
    walk.step();
    chain.push_back(h);
    // A ring of one half-edge also has next equal to itself, so it ends here after one entry, just
    // like an open end.
    if (h->next == h || h->next == start) break;
    h = h->next;
  }
  return chain;
}

// Offsets one profile wire into a new wire of pieces joined at the corners, filling chain's node
// list on the way. Null for a wire without half-edges.
Wire *offset_profile_wire(const Wire *wire, OffsetChain *chain, int corner_mode) {
  const std::vector<HalfEdge *> sources = profile_chain(wire);
  if (sources.empty()) return nullptr;
  const double d = chain->distance;
  Wire *offset = new Wire();
  HalfEdge *first = half_edge_offset_piece(sources[0], d, chain->direction);
  first->set_wire(offset);
  OffsetNode *current = new OffsetNode(first, sources[0]);
  offset_node_insert_after(&chain->head, current);
  HalfEdge *previous = first;
  for (size_t i = 1; i < sources.size(); ++i) {
    HalfEdge *piece = half_edge_offset_piece(sources[i], d, chain->direction);
    piece->set_wire(offset);
    link(previous, piece);
    // The join takes current by address so that it can move it past nodes it adds for the corner;
    // the piece's own node then goes in after them, which keeps the list in travel order.
    offset_corner_join(chain, &current, previous, sources[i - 1]->end_vertex(), d, corner_mode);
    OffsetNode *node = new OffsetNode(piece, sources[i]);
    offset_node_insert_after(current, node);
    current = node;
    previous = piece;
  }
  // An open start and a single closed half-edge both have previous equal to itself; only a ring of
  // two or more has a corner between its last and first piece.
  if (sources[0]->previous != sources[0]) {
    link(previous, first);
    offset_corner_join(chain, &current, previous, sources.back()->end_vertex(), d, corner_mode);
  }
  offset->set_first_half_edge(first);
  return offset;
}

}  // namespace

Body *sweep_segment_side_edges(Body *profile, double distance, const Vector3 &direction, int corner_mode,
                               int keep_source_references) {
  const Transform *placement = profile->transform != nullptr ? profile->transform->transform() : nullptr;
  Vector3 n = direction;
  if (placement != nullptr) {
    Transform inverse;
    transform_inverse(placement, inverse);
    UnitVector3 in_frame;
    unit3_transform(in_frame, UnitVector3(direction), &inverse);
    const UnitVector3 normalised(Vector3(in_frame.x, in_frame.y, in_frame.z));
    n = Vector3(normalised.x, normalised.y, normalised.z);
  }
  int count = 0;
  for (Wire *wire = profile->first_wire; wire != nullptr; wire = wire->next) ++count;
  // The chains hold their nodes until the call ends, also when an error unwinds it.
  std::unique_ptr<OffsetChain[]> chains(new OffsetChain[count]);
  std::vector<Wire *> wires;
  int index = 0;
  for (const Wire *wire = profile->first_wire; wire != nullptr; wire = wire->next, ++index) {
    OffsetChain &chain = chains[index];
    chain.distance = distance;
    chain.direction = n;
    chain.keep_source_references = keep_source_references;
    // A wire without half-edges leaves its chain empty, and the trim skips it.
    Wire *offset = offset_profile_wire(wire, &chain, corner_mode);
    if (offset != nullptr) wires.push_back(offset);
  }
  for (size_t i = 1; i < wires.size(); ++i) wires[i - 1]->set_next(wires[i]);
  Body *body = new Body(wires.empty() ? nullptr : wires[0]);
  if (placement != nullptr) body->set_transform(new TransformEntity(placement));
  offset_chain_trim_and_rebuild(chains.get(), count);
  return body;
}
