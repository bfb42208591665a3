/*
 * Cuts wire edges of an intersection where a curve ends in the middle of a model edge, and takes
 * out whole connected pieces of wire once a point on them is found outside. Both jobs work on
 * state shared through hit records: link names the wire edge over the stretch after a hit, and
 * result_vertex names the wire vertex at it. Bounding the curves inserts a hit into a model edge's
 * list and, if the stretch there already has a wire edge, splits that edge and redirects the
 * links. Marking hit states records inside or outside on a pair of hits, and an outside state
 * starts the removal, which clears those same pointers before the topology is deleted.
 */
#include "operations/boolean/body_intersect/bi_wire_split.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/attribute.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_constants.h"
#include "operations/boolean/body_intersect/bi_point_match.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

// The trace level at which every decision on a curve end is printed.
constexpr unsigned TRACE_DECISIONS = 30;

// Prints one decision for bi_bound_curves. Points rejected before their edge parameter is known
// are printed with 0, which is then not a real parameter.
void trace_curve_end(const Point3 &p, const char *decision, double param) {
  if (!trace_body_intersect.at(TRACE_DECISIONS) || g_debug_file == nullptr) return;
  std::fputs("bi bound curves: end at ", g_debug_file);
  point3_debug_print(p, g_debug_file);
  std::fprintf(g_debug_file, " %s (edge parameter %.17g)\n", decision, param);
}

RingAttribute *ring_attribute_of(const ModelObject *object) { return bi_ring_attribute(object); }
IntersectionVertexAttribute *vertex_attribute_of(const ModelObject *object) { return bi_vertex_attribute(object); }

// A model edge's hit marks a coincident stretch when either relation is 5 or 6.
bool on_coincident_stretch(const CurveCurveHit *hit) {
  // Looking at both neighbours makes the hit that opens a coincident stretch and the hit that
  // closes it count alike.
  const int before = hit->point->relation_before, after = hit->point->relation_after;
  return before == CS_ON || before == CS_ON_BEYOND_BOX || after == CS_ON || after == CS_ON_BEYOND_BOX;
}

// The hit records of the wire vertex that stand for the body on side: the attribute's first side
// is body B's, its second body A's.
void set_vertex_side(IntersectionVertexAttribute *attribute, int side, ModelObject *entity, double param,
                     CurveCurveHit *hit) {
  // Here side is 1 for body B and 0 for body A, the same index as into the pair's hits.
  // BoundarySide numbers its sides 1 and 2 instead, so the two must not be mixed.
  if (side == 1)
    attribute->set_side_a(entity, param, hit);
  else
    attribute->set_side_b(entity, param, hit);
}

// The edge of the half-edge linked before (after) the edge's first half-edge in that one's
// direction.
Edge *edge_linked_before(const Edge *edge) {
  // Before is meant in the edge's direction: a sense-0 half-edge runs with the edge, so its
  // previous lies there, while a sense-1 half-edge runs against it and reaches that place through
  // next. The edge must already have a half-edge; an unlinked end gives null.
  const HalfEdge *first = edge->half_edge;
  const HalfEdge *linked = first->sense == 0 ? first->previous : first->next;
  return linked != nullptr ? linked->edge : nullptr;
}
Edge *edge_linked_after(const Edge *edge) {
  const HalfEdge *first = edge->half_edge;
  const HalfEdge *linked = first->sense == 0 ? first->next : first->previous;
  return linked != nullptr ? linked->edge : nullptr;
}

// The copy of one ring of the wire edge on its second part: one half-edge per half-edge of the
// ring, with its sense and wire, linked in right after it in the edge's direction, with a copy of
// its pair attribute; a parameter curve taken from the edge's curve by index follows each part's
// own curve. Returns the copy's first half-edge.
HalfEdge *copy_ring_onto(HalfEdge *ring, Edge *first_part, Edge *second_part) {
  HalfEdge *copy_first = nullptr, *copy_last = nullptr;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *x = ring; x != nullptr;) {
    walk.step();
    // The partners form a circle, so reaching ring again ends the walk.
    HalfEdge *following = x->partner == ring ? nullptr : x->partner;
    // The second part lies after x's part along the edge. A sense-0 half-edge therefore reaches
    // the copy after x, but a sense-1 half-edge passes the second part first, so its copy goes
    // between x->previous and x.
    HalfEdge *made = x->sense == 0 ? new HalfEdge(nullptr, 0, x, x->next) : new HalfEdge(nullptr, 1, x->previous, x);
    made->set_edge(second_part);
    made->set_wire(x->wire());
    if (copy_first == nullptr)
      copy_first = made;
    else
      copy_last->set_partner(made);
    // Pointing each new copy back at the first keeps the circle of partners closed at every step;
    // the next copy then replaces this link through copy_last.
    made->set_partner(copy_first);
    copy_last = made;
    // Only a parameter curve that refers to the edge's curve by index is carried over. Others stay
    // with x, and the copy gets none here.
    if (ParamCurveEntity *pcurve = x->param_curve; pcurve != nullptr && pcurve->reference_index() != 0) {
      const int index = pcurve->reference_index();
      const ParamVec2 offset = pcurve->offset();
      made->set_param_curve(new ParamCurveEntity(second_part->curve, index, 0, &offset));
      // The split may have given the first part a new curve entity, so a reference that still
      // names the former one is moved to it.
      if (pcurve->referenced_curve() != first_part->curve) pcurve->set_reference(first_part->curve, index, 0, &offset);
    }
    if (const PairAttribute *pair = bi_pair_attribute(x)) {
      auto *copied = new PairAttribute(made, pair);
      if (pair->mode == PAIR_MODE_WITH_OTHER_ENTITY) {
        // The face crossing is entered once: the part that comes second in the half-edge's own
        // direction starts inside the face.
        PairAttribute *second = x->sense == 0 ? copied : bi_pair_attribute(x);
        second->set_mode(PAIR_MODE_WITHOUT_OTHER_ENTITY);
        second->set_other_entity(nullptr);
      }
    }
    x = following;
  }
  return copy_first;
}

// Adds the edges of the half-edges linked before and after every half-edge of the edge's own ring.
void add_linked_edges(const Edge *edge, ObjectList *edges) {
  // Neighbours are taken from all half-edges of the ring, since a branch of the wire may be linked
  // to only some of them.
  HalfEdge *first = edge->half_edge;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *half_edge = first; half_edge != nullptr;) {
    walk.step();
    if (half_edge->previous != nullptr) edges->add(half_edge->previous->edge);
    if (half_edge->next != nullptr) edges->add(half_edge->next->edge);
    half_edge = half_edge->partner == first ? nullptr : half_edge->partner;
  }
}

// The hits of the model edge's attributes that name the wire edge as theirs forget it.
void clear_result_edge_on(ModelObject *model_object, const Edge *wire_edge) {
  if (!topology_is<Edge>(model_object)) return;
  for (Attribute *attribute =
           find_attribute(model_object, g_type_system_attribute, g_type_intersection_point_attribute, -1, -1);
       attribute != nullptr; attribute = find_next_of_same_class(attribute)) {
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    for (CurveCurveHit *hit = static_cast<IntersectionPointAttribute *>(attribute)->hits; hit != nullptr;
         hit = hit->next) {
      guard.step(hit);
      // Hits on the model edge outlive the wire edge, so a link left here would point at a deleted
      // object.
      if (hit->link == wire_edge) hit->link = nullptr;
    }
  }
}

// The outside mark of one vertex's hit on the side found outside; other is the hit of the body
// whose face was found outside there.
void mark_vertex_outside(CurveCurveHit *own, const CurveCurveHit *other, bool is_start_vertex) {
  if (other != nullptr && other->edge != nullptr) raise_error(MSG_BOOL_PIECE_TOUCHES_MODEL_EDGE);
  if (own == nullptr) return;
  if (own->relation == HIT_RELATION_OTHER_INSIDE) raise_error(MSG_BOOL_HIT_STATE_CONFLICT);
  // The start vertex may already carry the outside mark, because bi_mark_hit_states writes it
  // before calling the removal. At other vertices of the piece an existing mark is an error.
  if (own->relation == HIT_RELATION_OTHER_OUTSIDE && !is_start_vertex) raise_error(MSG_BOOL_PIECE_VERTEX_MARKED_TWICE);
  own->relation = HIT_RELATION_OTHER_OUTSIDE;
}

}  // namespace

// Shifts t by whole periods towards the range. With range 0 to 10 and period 10, -3 becomes 7 and
// 23 becomes 3. If the range is shorter than a period and no shift lands in it, the result ends
// below low: for range 2 to 5, 8 becomes -2. Callers must still check the bounds. A period of zero
// or less leaves t alone.
double bi_param_into_range(double t, double low, double high, double period) {
  if (period <= 0.0) return t;
  if (t < low) t += std::ceil((low - t) / period) * period;
  if (t > high) t -= std::ceil((t - high) / period) * period;
  return t;
}

// Records the states of the two hits at one point. An unset state changes nothing, an unset
// relation takes the new state, and a relation that is already set must agree with it.
void bi_mark_hit_states(CurveCurveHit *ra, int state_a, CurveCurveHit *rb, int state_b) {
  if (ra == nullptr && rb == nullptr) return;
  if (state_a == HIT_RELATION_UNSET && state_b == HIT_RELATION_UNSET) return;
  CurveCurveHit *records[2] = {ra, rb};
  const int states[2] = {state_a, state_b};
  for (int k = 0; k < 2; ++k) {
    if (records[k] == nullptr || states[k] == HIT_RELATION_UNSET) continue;
    if (records[k]->relation == HIT_RELATION_UNSET)
      records[k]->relation = states[k];
    else if (records[k]->relation != states[k])
      raise_error(MSG_BOOL_HIT_STATE_CONFLICT);
  }
  Vertex *vertex = ra != nullptr ? ra->result_vertex : rb->result_vertex;
  if (vertex == nullptr) return;
  // An inside state is only recorded. One outside state is enough to remove the wire connected to
  // this vertex.
  if (state_a != HIT_RELATION_OTHER_OUTSIDE && state_b != HIT_RELATION_OTHER_OUTSIDE) return;
  bi_remove_inner_piece(vertex, state_a, state_b);
}

// Works in three passes: collect the connected edges and vertices, then detach and delete the
// vertices, then the edges. Collecting must finish first because it follows half-edge links that
// the deletion destroys.
void bi_remove_inner_piece(Vertex *v, int state_a, int state_b) {
  ObjectList edges, vertices;
  edges.add(v->edge(0));
  edges.rewind();
  // The list grows while it is read: neighbours added below are visited in turn until the piece is
  // exhausted. This relies on add keeping one entry per object, since a closed wire leads back to
  // edges already listed.
  while (ModelObject *object = edges.next()) {
    auto *edge = static_cast<Edge *>(object);
    add_linked_edges(edge, &edges);
    vertices.add(edge->start_vertex);
    vertices.add(edge->end_vertex);
  }

  vertices.rewind();
  while (ModelObject *object = vertices.next()) {
    auto *vertex = static_cast<Vertex *>(object);
    IntersectionVertexAttribute *attribute = vertex_attribute_of(vertex);
    // The attribute's first side is body B's, its second body A's.
    CurveCurveHit *hit_b = attribute != nullptr ? attribute->side_a.hit : nullptr;
    CurveCurveHit *hit_a = attribute != nullptr ? attribute->side_b.hit : nullptr;
    // The hits belong to the model edges and stay, so they must let go of the vertex before it is
    // deleted.
    if (hit_a != nullptr) hit_a->result_vertex = nullptr;
    if (hit_b != nullptr) hit_b->result_vertex = nullptr;
    if (state_a == HIT_RELATION_OTHER_OUTSIDE) mark_vertex_outside(hit_a, hit_b, vertex == v);
    if (state_b == HIT_RELATION_OTHER_OUTSIDE) mark_vertex_outside(hit_b, hit_a, vertex == v);
    vertex->lose();
  }

  edges.rewind();
  while (ModelObject *object = edges.next()) {
    auto *edge = static_cast<Edge *>(object);
    // The ring attribute leads to the model edges whose hits link to this wire edge, so it has to
    // be used before the edge is lost.
    if (const RingAttribute *ring = ring_attribute_of(edge)) {
      clear_result_edge_on(ring->entity_a, edge);
      clear_result_edge_on(ring->entity_b, edge);
    }
    HalfEdge *first = edge->half_edge;
    // The wire object itself is kept, but it must not go on naming a half-edge that is about to be
    // deleted.
    if (first != nullptr && first->wire() != nullptr) first->wire()->set_first_half_edge(nullptr);
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    for (HalfEdge *half_edge = first; half_edge != nullptr;) {
      walk.step();
      // The next partner is read before this half-edge is lost. The comparison with first uses
      // only its address, as first is deleted in the opening round.
      HalfEdge *following = half_edge->partner == first ? nullptr : half_edge->partner;
      half_edge->lose();
      half_edge = following;
    }
    edge->lose();
  }
}

// Gives the inserted hit its wire vertex and shares the wire edge of the preceding hit between the
// two. If the point already has a wire vertex, the edge was cut earlier and only records are
// updated; otherwise the edge is cut here. In that second case before->link must be set.
void bi_split_result_edge(CurveCurveHit *before, CurveCurveHit *inserted, int side, IntersectionEndPoint *end_point) {
  PointHitPair *pair = point_hit_pair_of(end_point);
  const double param = inserted->point->parameter;
  if (Vertex *vertex = pair->hits[side]->result_vertex) {
    inserted->result_vertex = vertex;
    Edge *first = vertex->edge(0);
    Edge *ending, *starting;
    // The vertex may list either of the two wire edges that meet at it; the other one is found
    // through the half-edge links.
    if (first->start_vertex == vertex) {
      ending = edge_linked_before(first);
      starting = first;
    } else {
      ending = first;
      starting = edge_linked_after(first);
    }
    const RingAttribute *ring = ring_attribute_of(first);
    if (ring != nullptr && ring->flag_b != 0) {
      before->link = starting;
      inserted->link = ending;
    } else {
      before->link = ending;
      inserted->link = starting;
    }
    inserted->link_flag = before->link_flag;
    if (IntersectionVertexAttribute *attribute = vertex_attribute_of(vertex)) {
      // The entity stays as it was; only the parameter and the hit are replaced by those of the
      // inserted record.
      const IntersectionVertexSide &kept = side == 1 ? attribute->side_a : attribute->side_b;
      set_vertex_side(attribute, side, kept.entity, param, inserted);
    }
    return;
  }

  auto *edge = static_cast<Edge *>(before->link);
  RingAttribute *ring = ring_attribute_of(edge);
  // Each side of the ring attribute may name something other than an edge, in which case that body
  // contributes no model edge to the new vertex.
  Edge *model_b = ring != nullptr && topology_is<Edge>(ring->entity_a) ? static_cast<Edge *>(ring->entity_a) : nullptr;
  Edge *model_a = ring != nullptr && topology_is<Edge>(ring->entity_b) ? static_cast<Edge *>(ring->entity_b) : nullptr;
  const int sense_used = ring == nullptr ? 0 : (model_b != nullptr ? ring->flag_a : ring->flag_b);

  const Point3 &position = end_point->position;
  auto *split_vertex = new Vertex(new PointEntity(position));
  pair->hits[0]->result_vertex = split_vertex;
  // Both hits of the pair get the vertex, so a later call for the other body's model edge at this
  // point finds it and does not cut the wire a second time.
  pair->hits[1]->result_vertex = split_vertex;
  new IntersectionVertexAttribute(split_vertex, model_b, param, side == 1 ? inserted : pair->hits[1], model_a, param,
                                  side == 1 ? pair->hits[0] : inserted);
  inserted->result_vertex = split_vertex;

  auto *second = new Edge(nullptr, nullptr, edge->curve, edge->sense);
  if (edge->curve != nullptr) {
    Interval range;
    // The range must be read before the curve is cut, since the cuts below change the definition
    // in place.
    edge->param_range(&range);
    CurveDef *curve = edge->curve->definition_for_update();
    if (edge->start_vertex == edge->end_vertex)
      delete curve->split_at(edge->sense == 1 ? -range.high : range.low, nullptr);
    double t = curve->param_of_point(&position, nullptr);
    // The parameter is brought into the edge's direction to be compared with range, then negated
    // again for the cut. On the reversed edge with range -6 to -2, curve parameter 3 becomes -3,
    // stays in range, and the cut is made at 3.
    if (edge->sense == 1) t = -t;
    if (curve->period() != k_bi_no_period) t = bi_param_into_range(t, range.low, range.high, curve->period());
    std::unique_ptr<CurveDef> part(curve->split_at(edge->sense == 1 ? -t : t, &position));
    if (part != nullptr) {
      CurveEntity *part_entity = curve_def_make_entity(part.get());
      // The part split off is the low side of the curve. That is the first part of an edge running
      // with its curve, but the second part of a reversed one; the other edge keeps the shortened
      // original.
      if (edge->sense == 0)
        edge->set_curve(part_entity);
      else
        second->set_curve(part_entity);
    }
  }

  Vertex *end = edge->end_vertex;
  second->set_end_vertex(end);
  if (end != nullptr && end->has_edge(edge) != 0) {
    // On a closed edge the end vertex is also the start, so it must go on listing the first part
    // as well. This test has to come before the end vertex is replaced below.
    if (end != edge->start_vertex) end->remove_edge(edge);
    end->add_edge(second);
  }
  // The stored box was that of the whole edge, which is now shorter.
  edge->set_box(nullptr);
  edge->set_end_vertex(split_vertex);
  second->set_start_vertex(split_vertex);
  split_vertex->add_edge(edge);

  auto *second_ring = new RingAttribute(second, nullptr);
  if (ring != nullptr) {
    second_ring->set_side_a(ring->entity_a, ring->flag_a);
    second_ring->set_side_b(ring->entity_b, ring->flag_b);
  }
  // If the wire runs P to R with the model edge and is cut at Q, the hit at P keeps the first part
  // and the hit at Q gets the second. If it runs against the model edge, the preceding hit sits at
  // R, so it takes the second part and the inserted hit the first.
  if (sense_used != 0) {
    inserted->link = edge;
    before->link = second;
  } else {
    inserted->link = second;
  }
  inserted->link_flag = before->link_flag;

  // The rings are copied only after both parts have their final curves, because the copied
  // parameter curves refer to them.
  second->set_half_edge(copy_ring_onto(edge->half_edge, edge, second));
  if (ring != nullptr && ring->half_edges != nullptr)
    second_ring->set_half_edges(copy_ring_onto(ring->half_edges, edge, second));
}

// Adds a hit to the model edge for each curve end that lies strictly inside it, on the curve and
// in the box, where no hit exists yet. Edges without a hit on a coincident stretch are left alone.
void bi_bound_curves(Edge *model_edge, IntersectionPointAttribute *hits, const Transform *t, int side,
                     SurfaceIntersection *curves, const Box3 *box) {
  if (hits == nullptr || model_edge->curve == nullptr) return;
  bool coincident = false;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const CurveCurveHit *hit = hits->hits; hit != nullptr && !coincident; hit = hit->next) {
    guard.step(hit);
    coincident = on_coincident_stretch(hit);
  }
  if (!coincident) return;

  // The distinct end points, compared by identity, in list order.
  std::vector<IntersectionEndPoint *> points;
  TopologyCycleGuard curve_guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (SurfaceIntersection *curve = curves; curve != nullptr; curve = curve->next) {
    curve_guard.step(curve);
    // Neighbouring curves may share an end point object, so it is collected once. Separate objects
    // at the same place are caught later by the parameter comparison.
    for (IntersectionEndPoint *point : {curve->start, curve->end})
      if (point != nullptr && std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
  }

  Interval range;
  model_edge->param_range(&range);
  for (IntersectionEndPoint *point : points) {
    const Point3 &p = point->position;
    if (!Box3::contains_point(box, p)) {
      trace_curve_end(p, "outside the box", 0.0);
      continue;
    }
    // The curve is reversed for a sense-1 edge, so that s is measured in the edge's direction like
    // the hit parameters and range.
    std::unique_ptr<CurveDef> curve(model_edge->curve->transformed_definition(t, model_edge->sense == 1 ? 1 : 0));
    double s;
    if (curve->contains_point(&p, k_bi_on_curve_tolerance, nullptr, &s) == 0) {
      trace_curve_end(p, "off the edge", 0.0);
      continue;
    }
    // Turns the length tolerance into a parameter tolerance at this point: with a resolution of
    // 1e-6 and a speed of 4, e is 2.5e-7.
    const double e = g_resolution / curve->speed_at(s, 0, 0);
    if (curve->is_periodic() != 0) s = bi_param_into_range(s, range.low, range.high, curve->period());
    curve.reset();
    // This also rejects a periodic parameter that no whole number of turns could bring into the
    // range.
    if (s < range.low + e || s > range.high - e) {
      trace_curve_end(p, "at an end of the edge", s);
      continue;
    }

    CurveCurveHit *preceding = nullptr, *following = hits->hits;
    TopologyCycleGuard hit_guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    // Stops at the first hit that is not clearly before the point. With s = 2 and e = 0.001, a hit
    // at 1.9995 counts as the same point, while one at 2.002 becomes the following hit.
    while (following != nullptr && following->point->parameter < s - e) {
      hit_guard.step(following);
      preceding = following;
      following = following->next;
    }
    // A point inside the edge must have a hit at or after it; running off the end means the list
    // does not cover the edge.
    if (following == nullptr) raise_error(MSG_BOOL_HIT_STATE_CONFLICT);
    if (following->point->parameter <= s + e) {
      trace_curve_end(p, "at a hit", s);
      continue;
    }

    auto *at = new IntersectionPoint(nullptr, p, s, CS_ON, CS_ON);
    CurveCurveHit *inserted = CurveCurveHit::new_hit(following, model_edge, at);
    inserted->face = preceding != nullptr ? preceding->face : following->face;
    if (preceding == nullptr) {
      // Only a new list head changes the attribute itself, so only this branch calls backup, and
      // it does so before the write.
      hits->backup();
      hits->hits = inserted;
    } else {
      preceding->next = inserted;
    }
    trace_curve_end(p, preceding != nullptr && preceding->link != nullptr ? "inserted, wire edge split" : "inserted", s);
    // Without a wire edge on the preceding stretch the new hit is enough. After a split the links
    // are up to date, so a further point on the same stretch finds the part it lies on.
    if (preceding != nullptr && preceding->link != nullptr) bi_split_result_edge(preceding, inserted, side, point);
  }
}
