/*
 * Meets the pieces of a chain with one another, cuts them at their crossings and builds new wires
 * from the parts that survive. The nodes move one by one into a working chain, where each new
 * piece is met with those before it. The outcome lives in the nodes' keep_start and keep_end
 * flags: crossings and inverted pieces clear them, and once the chain is complete two passes
 * spread the clearing to the nodes between. The rebuild takes the nodes with both flags set, in
 * chain order, and then loses what the body has stopped referencing.
 */
#include "operations/offsets/offset_trim.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "curveint/edge_intersect_edge.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/line_curve.h"
#include "model/attributes/attribute.h"
#include "model/attributes/object_ref_attribute.h"
#include "model/attributes/work_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/edges/edge_split.h"
#include "operations/tidying/object_tree.h"
#include "operations/offsets/offset_chain.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr int TRACE_CHAINS = 30;
// A piece whose start tangent makes a negative dot product with its source's runs against it.
constexpr double INVERTED_BELOW = 0.0;

FILE *trace_out() {
  return trace_offset_chain.at(TRACE_CHAINS) && g_debug_file != nullptr ? g_debug_file : nullptr;
}

double distance_between(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

Vector3 as_vector(const UnitVector3 &u) { return Vector3(u.x, u.y, u.z); }

bool has_curve(const OffsetNode *node) { return node->no_curve == 0 && node->piece->edge->curve != nullptr; }

// The last half-edge of a wire's ring.
HalfEdge *last_of(const Wire *wire) { return wire->first_half_edge->previous; }

// Makes vertex the one at h's start (end when at_start is 0); the former one stays for the
// caller's clean-up.
void take_vertex(HalfEdge *h, bool at_start, Vertex *vertex) {
  Edge *edge = h->edge;
  // Start and end are meant along the half-edge's travel. With sense 0 they are the edge's own;
  // with sense 1 they swap, so the start of h is the edge's end vertex.
  if (at_start == (h->sense == 0))
    edge->set_start_vertex(vertex);
  else
    edge->set_end_vertex(vertex);
}

void link(HalfEdge *a, HalfEdge *b) {
  a->set_next(b);
  b->set_previous(a);
}

void print_crossings(FILE *out, const std::vector<OffsetCrossing> &crossings, const std::vector<int> &second_order) {
  std::fprintf(out, "offset crossings along the earlier piece:\n");
  for (const OffsetCrossing &c : crossings)
    std::fprintf(out, "  codes %d %d at %g %g, (%g %g %g)\n", c.first_code, c.second_code, c.point.param_a,
                 c.point.param_b, c.point.position.x, c.point.position.y, c.point.position.z);
  std::fprintf(out, "offset crossings along the later piece:\n");
  for (int i : second_order)
    std::fprintf(out, "  codes %d %d at %g %g\n", crossings[i].first_code, crossings[i].second_code,
                 crossings[i].point.param_a, crossings[i].point.param_b);
}

// Clears the flags of every node between a node whose start is dropped and the next node whose end
// is dropped, walking from first to last (forward) or back.
void spread_drops(OffsetChain *chain, bool forward) {
  bool dropping = false;
  OffsetNode *end = forward ? &chain->tail : &chain->head;
  for (OffsetNode *node = forward ? chain->first() : chain->last(); node != end;
       node = forward ? node->next : node->previous) {
    const int entry = forward ? node->keep_start : node->keep_end;
    const int exit = forward ? node->keep_end : node->keep_start;
    if (!dropping && entry == 0) dropping = true;
    // The node whose exit is dropped ends the run without being cleared, as one flag at 0 already
    // keeps it out. Forward, start/end flags (0,1) (1,1) (1,0) (1,1) become (0,0) (0,0) (1,0)
    // (1,1), and only the last node survives. With no such node the run goes on to the end of the
    // list.
    if (exit == 0) dropping = false;
    if (dropping) {
      node->keep_start = 0;
      node->keep_end = 0;
    }
  }
}

// The wire before wire in body's list, or null when it is the first.
Wire *wire_before(const Body *body, const Wire *wire) {
  TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Wire *before = nullptr;
  for (Wire *member = body->first_wire; member != nullptr && member != wire; member = member->next) {
    walk.step();
    before = member;
  }
  return before;
}

// The half-edges of a wire's ring, and their edges and vertices, added to list.
void add_wire_objects(Wire *wire, ObjectList *list) {
  list->add(wire);
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *h = wire->first_half_edge;
  do {
    walk.step();
    list->add(h);
    list->add(h->edge);
    list->add(h->edge->start_vertex);
    list->add(h->edge->end_vertex);
    h = h->next != h ? h->next : wire->first_half_edge;
  } while (h != wire->first_half_edge);
}

}  // namespace

void OffsetNode::drop_start_at_crossing(const OffsetCrossing &crossing, int side) {
  // The part that begins at the crossing is the one after it, so the second code decides. A touch
  // has code 2, which equals neither side and leaves the flag alone.
  if (keep_start != 0 && crossing.second_code == side) keep_start = 0;
}

void OffsetNode::drop_end_at_crossing(const OffsetCrossing &crossing, int side) {
  if (crossing.first_code == side) keep_end = 0;
}

int OffsetNode::split_at_crossing(const OffsetCrossing &crossing, int side) {
  Edge *edge = piece->edge;
  Interval range;
  edge->param_range(&range);
  // Half-edge parameters rise along travel, so a half-edge against its edge has the range negated
  // and swapped: an edge range of 2 to 5 gives start -5 and end -2.
  const double start = piece->sense != 0 ? -range.high : range.low;
  const double end = piece->sense != 0 ? -range.low : range.high;
  const double t = side == OFFSET_SIDE_EARLIER ? crossing.point.param_a : crossing.point.param_b;
  const double at_end = g_resolution * OFFSET_END_PARAM_FACTOR;
  // At its start the whole piece lies after the crossing, so only keep_start can be cleared; at
  // its end, below, only keep_end. Splitting there would leave a sliver of an edge.
  if (t <= start + at_end) {
    drop_start_at_crossing(crossing, side);
    return 0;
  }
  if (t >= end - at_end) {
    drop_end_at_crossing(crossing, side);
    return 0;
  }
  Point3 at;
  half_edge_point_at(&at, piece, t, nullptr);
  ObjectList made;
  edge_split_at_vertex_listing(edge, new Vertex(new PointEntity(at)), &made);
  // The split edge keeps the part from its start vertex: the part before the crossing for a piece
  // along its edge, the part after it for one against it.
  HalfEdge *cut = static_cast<HalfEdge *>(made.get(0));
  HalfEdge *later = cut;
  if (piece->sense != 0) {
    later = piece;
    piece = cut;
  }
  auto *part = new OffsetNode(later, source_vertex, source_half_edge);
  part->cap = cap;
  // The old end now belongs to the new part, so its flag moves there. The end made at the crossing
  // starts as kept, and the codes may then drop it.
  part->keep_end = keep_end;
  keep_end = 1;
  offset_node_insert_after(this, part);
  drop_end_at_crossing(crossing, side);
  part->drop_start_at_crossing(crossing, side);
  return 1;
}

void offset_nodes_intersect(OffsetNode *earlier, OffsetNode *later, double distance, const Vector3 &direction) {
  // Every piece meets every later one: most pairs lie apart, which their boxes tell cheaply.
  Box3 box_a, box_b;
  if (box3_overlap(edge_box(&box_a, earlier->piece->edge, nullptr), edge_box(&box_b, later->piece->edge, nullptr)) ==
      0)
    return;
  CurvePairPoint *list = nullptr;
  if (edge_intersect_edge(earlier->piece->edge, later->piece->edge, &list, g_resolution, g_direction_tolerance) != 0 ||
      list == nullptr)
    return;
  // Curve parameters to parameters along the half-edges.
  const double sign_a = earlier->piece->sense != earlier->piece->edge->sense ? -1.0 : 1.0;
  const double sign_b = later->piece->sense != later->piece->edge->sense ? -1.0 : 1.0;
  std::vector<OffsetCrossing> crossings;
  for (const CurvePairPoint *p = list; p != nullptr; p = p->next) {
    OffsetCrossing crossing{OFFSET_CROSSING_TOUCH, OFFSET_CROSSING_TOUCH,
                            CurvePairPoint(nullptr, p->position, sign_a * p->param_a, sign_b * p->param_b)};
    crossings.push_back(crossing);
  }
  intersection_list_free(&list);
  std::stable_sort(crossings.begin(), crossings.end(), [](const OffsetCrossing &x, const OffsetCrossing &y) {
    return x.point.param_a < y.point.param_a;
  });
  // Consecutive pieces meet at their shared vertex, which is no crossing.
  if (earlier->piece->end_vertex() == later->piece->start_vertex()) crossings.pop_back();
  // A vertex shared at the earlier piece's start has the smallest param_a, hence the first entry.
  // The test for empty is needed because the line above may have taken the only crossing.
  if (!crossings.empty() && later->piece->end_vertex() == earlier->piece->start_vertex())
    crossings.erase(crossings.begin());
  if (crossings.empty()) return;

  for (OffsetCrossing &c : crossings) {
    UnitVector3 ta, tb;
    half_edge_tangent_at(&ta, earlier->piece, c.point.param_a, nullptr);
    half_edge_tangent_at(&tb, later->piece, c.point.param_b, nullptr);
    Vector3 turn;
    // With direction +z and distance 1, tangents +x on the earlier and +y on the later piece give
    // s = 1: the earlier loses its part before the crossing, the later its part after it. Distance
    // -1 swaps the roles. Nearly parallel tangents keep s within the resolution and the codes at
    // touch.
    const double s = vec3_dot(vec3_cross(turn, as_vector(ta), as_vector(tb)), direction) * distance;
    if (s > g_resolution) {
      c.first_code = OFFSET_SIDE_EARLIER;
      c.second_code = OFFSET_SIDE_LATER;
    } else if (s < -g_resolution) {
      c.first_code = OFFSET_SIDE_LATER;
      c.second_code = OFFSET_SIDE_EARLIER;
    }
  }
  const int count = static_cast<int>(crossings.size());
  std::vector<int> second_order(count);
  // The later piece can pass the crossings in another order, so it gets indices sorted by param_b:
  // values 5 and 2 give the order 1, 0. The crossings themselves stay in param_a order for the
  // earlier piece.
  for (int i = 0; i < count; ++i) second_order[i] = i;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (crossings[second_order[j]].point.param_b < crossings[second_order[i]].point.param_b)
        std::swap(second_order[i], second_order[j]);

  // Crossings are taken in rising parameter order, so after a split the remaining ones lie on the
  // part after it, which is the next node.
  OffsetNode *part = earlier;
  for (const OffsetCrossing &c : crossings)
    if (part->split_at_crossing(c, OFFSET_SIDE_EARLIER) != 0) part = part->next;
  part = later;
  for (int i : second_order)
    if (part->split_at_crossing(crossings[i], OFFSET_SIDE_LATER) != 0) part = part->next;
  if (FILE *out = trace_out()) print_crossings(out, crossings, second_order);
}

void OffsetChain::append_and_trim(OffsetNode *node) {
  offset_node_insert_after(last(), node);
  OffsetNode *previous = node->previous;
  Vector3 start(0.0, 0.0, 0.0);
  if (node->piece->edge->curve != nullptr) {
    UnitVector3 tangent;
    start = as_vector(*half_edge_start_tangent(&tangent, node->piece, nullptr));
  } else {
    // A piece without a curve cannot be met with others and is dropped outright. Its start vector
    // stays zero, so the dot product tested further down is 0 and it does not count as inverted.
    node->keep_start = 0;
    node->keep_end = 0;
  }
  // This value stands for a corner piece that is a line, or when no source tangent is at hand;
  // start times itself is not negative, so such a piece is not inverted.
  Vector3 reference = start;
  UnitVector3 tangent;
  if (node->source_vertex != nullptr) {
    if (previous != &head && previous->source_half_edge != nullptr &&
        dynamic_cast<LineCurve *>(node->piece->edge->curve) == nullptr)
      reference = as_vector(*half_edge_end_tangent(&tangent, previous->source_half_edge, nullptr));
  } else if (node->source_half_edge != nullptr) {
    reference = as_vector(*half_edge_start_tangent(&tangent, node->source_half_edge, nullptr));
  }
  if (vec3_dot(reference, start) < INVERTED_BELOW) {
    // An inverted piece also drops the neighbouring ends: here that of the piece before it, and at
    // the next append the start of the piece after it. The spreading then clears outward from
    // both.
    if (previous != &head) previous->keep_end = 0;
    node->keep_start = 0;
    node->keep_end = 0;
    node->inverted = 1;
  }
  if (previous != &head && previous->inverted != 0) node->keep_start = 0;
  if (node->inverted != 0 || !has_curve(node)) return;
  // Split parts of an earlier piece follow it in the list and are met in turn; those of the new
  // piece follow it to the end of the list.
  for (OffsetNode *earlier = first(); earlier != node; earlier = earlier->next) {
    if (earlier->inverted != 0 || !has_curve(earlier)) continue;
    for (OffsetNode *part = node; part != &tail; part = part->next)
      offset_nodes_intersect(earlier, part, distance, direction);
  }
}

void OffsetChain::close_wrap() {
  if (empty()) return;
  OffsetNode *start = first();
  // The first piece was appended with nothing before it, so in a closed chain the effect of an
  // inverted last piece on it is applied here. Previous equal to itself marks an open start.
  if (start->piece->previous != start->piece && last()->inverted != 0) start->keep_start = 0;
}

void offset_chain_trim_and_rebuild(OffsetChain *chains, int count) {
  for (int i = 0; i < count; ++i) {
    OffsetChain &chain = chains[i];
    if (chain.empty()) continue;
    const Wire *wire = chain.first()->piece->wire();
    if (wire == nullptr || wire->body == nullptr) continue;
    Body *body = wire->body;
    OffsetChain working(chain.distance, chain.direction, chain.keep_source_references);
    offset_chain_end_caps(&chain);
    for (OffsetNode *node = chain.first(); node != &chain.tail;) {
      OffsetNode *following = node->next;
      working.append_and_trim(node);
      node = following;
    }
    working.close_wrap();
    chain.reset();
    // The last piece appended can still clear flags on the earliest ones, so the spreading waits
    // until the chain is complete. The forward pass begins at dropped starts, the backward one at
    // dropped ends.
    spread_drops(&working, true);
    spread_drops(&working, false);
    if (FILE *out = trace_out()) working.debug_print(out);
    offset_chain_rebuild_wires(body, &working);
  }
}

void offset_chain_rebuild_wires(Body *body, OffsetChain *chain) {
  if (chain->empty()) return;
  // Read first, because kept pieces are moved to new wires below and then no longer lead to the
  // old one.
  Wire *replaced = chain->first()->piece->wire();
  ObjectList before;
  collect_referenced_objects(body, &before);
  // The caps only cut the pieces that run past the profile's ends.
  while (!chain->empty() && chain->first()->cap != 0) {
    OffsetNode *cap = chain->first();
    offset_node_unlink(cap);
    delete cap;
  }
  while (!chain->empty() && chain->last()->cap != 0) {
    OffsetNode *cap = chain->last();
    offset_node_unlink(cap);
    delete cap;
  }
  // Judged on the whole chain without its caps, dropped pieces included; an emptied chain counts
  // as open.
  const int closed =
      !chain->empty() && distance_between(half_edge_start(chain->first()->piece), half_edge_end(chain->last()->piece)) <= g_resolution
          ? 1
          : 0;
  Wire *first = nullptr;
  Wire *current = nullptr;
  for (OffsetNode *node = chain->first(); node != &chain->tail; node = node->next) {
    if (node->keep_start == 0 || node->keep_end == 0) continue;
    HalfEdge *piece = node->piece;
    if (chain->keep_source_references != 0) {
      ModelObject *source = node->source_half_edge != nullptr ? static_cast<ModelObject *>(node->source_half_edge)
                                                              : static_cast<ModelObject *>(node->source_vertex);
      new ObjectRefAttribute(piece, source, nullptr);
    }
    if (first == nullptr) {
      // While being built each wire is a full ring, even if its ends lie apart, because last_of
      // takes the first half-edge's previous as the last one. offset_wires_close opens the ring
      // later where needed.
      link(piece, piece);
      first = current = new Wire(piece, nullptr);
      piece->set_wire(first);
      piece->start_vertex()->set_edge(piece->edge);
      piece->end_vertex()->set_edge(piece->edge);
    } else {
      offset_wire_append_piece(&current, first, piece);
    }
  }
  offset_wires_close(&first, &before, closed);

  // The new wires take the place of the one that held the pieces.
  Wire *after = replaced != nullptr ? replaced->next : nullptr;
  Wire *last = nullptr;
  for (Wire *w = first; w != nullptr; w = w->next) {
    w->set_body(body);
    last = w;
  }
  if (last != nullptr) last->set_next(after);
  // With wires A, B, C in the body and B replaced by X and Y, the list becomes A, X, Y, C; when no
  // wire is left from the rebuild it becomes A, C.
  Wire *head = first != nullptr ? first : after;
  Wire *previous = replaced != nullptr ? wire_before(body, replaced) : nullptr;
  if (previous != nullptr)
    previous->set_next(head);
  else
    body->set_first_wire(head);

  ObjectList now;
  collect_referenced_objects(body, &now);
  const int listed = before.count();
  for (int i = 0; i < listed; ++i) {
    ModelObject *object = before.get(i);
    if (object != nullptr && object != OBJECT_LIST_REMOVED && now.index_of(object) < 0) object->lose();
  }
}

void offset_wire_append_piece(Wire **current, Wire *first, HalfEdge *h) {
  const Point3 start = half_edge_start(h);
  auto ends_at_start = [&start](const Wire *wire) {
    return distance_between(half_edge_end(last_of(wire)), start) <= g_resolution;
  };
  Wire *target = nullptr;
  if (*current != nullptr && ends_at_start(*current)) {
    target = *current;
  } else {
    TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Wire *wire = first; wire != nullptr && target == nullptr; wire = wire->next) {
      walk.step();
      if (ends_at_start(wire)) target = wire;
    }
  }
  if (target != nullptr) {
    HalfEdge *last = last_of(target);
    link(last, h);
    link(h, target->first_half_edge);
    h->set_wire(target);
    // Ends that only agree in position are made to share one vertex; the former start vertex of h
    // is left for the rebuild's clean-up.
    if (h->start_vertex() != last->end_vertex()) take_vertex(h, true, last->end_vertex());
  } else {
    link(h, h);
    Wire *wire = new Wire(h, nullptr);
    h->set_wire(wire);
    Wire *end = first;
    TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    // Here first must not be null; the rebuild makes the first wire itself before it calls this.
    while (end->next != nullptr) {
      walk.step();
      end = end->next;
    }
    end->set_next(wire);
    *current = wire;
    h->start_vertex()->set_edge(h->edge);
  }
  h->end_vertex()->set_edge(h->edge);
}

void offset_wires_close(Wire **first, ObjectList *dropped, int source_closed) {
  Wire *previous = nullptr;
  TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = *first; wire != nullptr;) {
    walk.step();
    Wire *following = wire->next;
    HalfEdge *f = wire->first_half_edge;
    HalfEdge *l = last_of(wire);
    if (distance_between(half_edge_start(f), half_edge_end(l)) <= g_resolution) {
      if (f->start_vertex() != l->end_vertex()) {
        take_vertex(l, false, f->start_vertex());
        f->start_vertex()->set_edge(l->edge);
      }
    } else if (source_closed == 0) {
      // Ends that point at themselves mark an open wire. From here on last_of no longer gives the
      // far end of a longer wire, which is why l was taken before.
      f->set_previous(f);
      l->set_next(l);
    } else {
      if (previous != nullptr)
        previous->set_next(following);
      else
        *first = following;
      wire->set_next(nullptr);
      // A closed source leaves no open remnant in the list. The objects of this wire go into
      // dropped, which the rebuild compares with what the body still references, so anything
      // shared with a kept wire survives.
      wire_drop_source_refs(wire);
      add_wire_objects(wire, dropped);
      wire = following;
      continue;
    }
    previous = wire;
    wire = following;
  }
}

void wire_drop_source_refs(Wire *wire) {
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *h = wire->first_half_edge;
  do {
    walk.step();
    while (Attribute *ref = find_attribute(h, g_type_work_attribute, g_type_object_ref_attribute, 0, 0)) ref->lose();
    h = h->next != h ? h->next : wire->first_half_edge;
  } while (h != wire->first_half_edge);
}
