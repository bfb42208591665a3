/*
 * Walks the boundary hits of two intersecting faces along their common curve and turns each
 * stretch that lies outside neither face into an edge of the wire body. The merge takes the hits
 * of both sides in order of curve parameter, keeps a running code per side and, between two
 * successive points, makes or finds the wire edge. Each new edge carries two partner rings, B's on
 * the edge itself and A's on its ring attribute, whose pair attributes tell which side of the
 * other body a face lies on. The new edge is then linked at its vertices to the wire edges already
 * there. The wire body is taken from g_bi_run, so a run must have set it before the merge starts.
 */
#include "operations/boolean/body_intersect/bi_wire_edges.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/attribute.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_edge_hits.h"
#include "operations/boolean/body_intersect/bi_point_match.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "operations/boolean/body_intersect/bi_shell_relations.h"
#include "operations/boolean/body_intersect/bi_wire_split.h"
#include "operations/edges/half_edge_surface_eval.h"
#include "runtime/messages/error.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"

namespace {

// The intersection's left and right codes as the surface intersection hands them on.
constexpr int SSI_CODE_BEHIND = 1;
constexpr int SSI_CODE_IN_FRONT = 2;
// These numbers overlap the half-edge codes below but do not agree with them: 4 here becomes 5
// there, and 3 becomes 3 or 4 by the intersection kind. Values must pass through bi_side_code and
// never be copied across.
constexpr int SSI_CODE_COINCIDENT = 3;
constexpr int SSI_CODE_STRETCH_END = 4;
constexpr int SSI_CODE_STRETCH_CUT = 5;

// The half-edge codes they become.
constexpr int PAIR_CODE_UNSET = 0;
constexpr int PAIR_CODE_FIRST_SIDE = 1;
constexpr int PAIR_CODE_SECOND_SIDE = 2;
constexpr int PAIR_CODE_COINCIDENT_OPPOSITE = 3;
constexpr int PAIR_CODE_COINCIDENT_SAME = 4;
constexpr int PAIR_CODE_STRETCH_END = 5;
constexpr int PAIR_CODE_STRETCH_CUT = 6;

// Intersection kinds of coincident surfaces.
constexpr int KIND_SAME_ORIENTATION = 1;
constexpr int KIND_OPPOSITE_ORIENTATION = 2;

// Face sidedness and side state.
constexpr int SIDEDNESS_DOUBLE = 1;
constexpr int SIDE_STATE_FIRST = 1;

// The pair attribute's mode along a model edge.
constexpr int PAIR_MODE_ALONG_EDGE = 0;

// Ring tangencies.
constexpr int TANGENCY_NONE = 0;
// Either two half-edges of opposite sense whose normals cancel at mid-edge, or a lone half-edge on
// a double-sided face.
constexpr int TANGENCY_BACK_TO_BACK = 1;
// A lone half-edge whose face is not double-sided.
constexpr int TANGENCY_LONE_FACE = 2;

PairAttribute *pair_of(const HalfEdge *half_edge) { return bi_pair_attribute(half_edge); }

// False also for the filler half-edges, which have a pair attribute without an entity.
bool names_face(const HalfEdge *half_edge) {
  const PairAttribute *pair = pair_of(half_edge);
  return pair != nullptr && pair->entity != nullptr;
}

Face *loop_face_of(const HalfEdge *half_edge) {
  const Loop *loop = half_edge->loop();
  return loop != nullptr ? loop->face : nullptr;
}

bool is_double_sided(const Face *face) { return face != nullptr && face->sidedness() == SIDEDNESS_DOUBLE; }

// The first half-edge of the ring whose sense is the given one, or null.
HalfEdge *first_of_sense(HalfEdge *ring, int sense) {
  HalfEdge *found = nullptr;
  // The walk has no early exit, so the test on found is what keeps the first match rather than the
  // last.
  for_each_partner(ring, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *half_edge) {
    if (found == nullptr && half_edge->sense == sense) found = half_edge;
  });
  return found;
}

HalfEdge *first_naming_face(HalfEdge *ring) {
  HalfEdge *found = nullptr;
  for_each_partner(ring, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *half_edge) {
    if (found == nullptr && names_face(half_edge)) found = half_edge;
  });
  return found;
}

// Searches by sense instead of taking the direct partner, since a ring may hold more than two
// half-edges. Relies on both senses being present, which the fillers of bi_make_edge_half_edges
// provide, and raises otherwise.
HalfEdge *opposite_partner(HalfEdge *half_edge) {
  HalfEdge *found = first_of_sense(half_edge, 1 - half_edge->sense);
  if (found == nullptr) raise_error(MSG_BOOL_RING_NO_OPPOSITE_HALF_EDGE);
  return found;
}

// An open chain ends where the link is null or loops back to the half-edge itself.
HalfEdge *linked_next(const HalfEdge *half_edge) {
  return half_edge->next != half_edge ? half_edge->next : nullptr;
}
HalfEdge *linked_previous(const HalfEdge *half_edge) {
  return half_edge->previous != half_edge ? half_edge->previous : nullptr;
}

// A new half-edge on the wire edge that is not yet in any partner ring: the caller chains it.
HalfEdge *detached_half_edge(Edge *wire_edge, int sense) {
  auto *half_edge = new HalfEdge(nullptr, sense, nullptr, nullptr);
  half_edge->set_edge(wire_edge);
  return half_edge;
}

// Appends half_edge to the ring that starts at first (first itself when the ring is empty).
void append_to_ring(HalfEdge **first, HalfEdge **last, HalfEdge *half_edge) {
  // The ring is closed again after each append: the old last points to the new half-edge and that
  // one back to the first. A single half-edge ends up as its own partner.
  if (*first == nullptr) {
    *first = half_edge;
  } else {
    (*last)->set_partner(half_edge);
  }
  half_edge->set_partner(*first);
  *last = half_edge;
}

}  // namespace

// Frees a whole chain; a null list is fine. The successor is read before the node goes, and the
// guard raises on a list that loops instead of freeing a node twice.
void curve_surface_hit_list_free(CurveSurfaceHit *list) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  while (list != nullptr) {
    guard.step(list);
    CurveSurfaceHit *following = list->next;
    delete list;
    list = following;
  }
}

// The transformed curve is owned by the side and belongs to its present edge. Clearing the pointer
// makes the next user build it again from the edge the side has by then.
void boundary_side_drop_curve(BoundarySide *side) {
  delete side->edge_curve;
  side->edge_curve = nullptr;
}

// Translates an intersection code for one face into a half-edge code, with other the face it is
// measured against. A double-sided other face overrides the measured side: with side state 0 both
// BEHIND and IN_FRONT give code 2, with side state 1 both give code 1. For other faces BEHIND
// gives 1 and IN_FRONT gives 2. A coincident code of unknown kind gives 0, which later sends the
// decision to the geometry.
int bi_side_code(int code, int kind, const Face *other) {
  switch (code) {
    case SSI_CODE_BEHIND:
      return is_double_sided(other) && other->side_state() != SIDE_STATE_FIRST ? PAIR_CODE_SECOND_SIDE
                                                                                : PAIR_CODE_FIRST_SIDE;
    case SSI_CODE_IN_FRONT:
      return is_double_sided(other) && other->side_state() != 0 ? PAIR_CODE_FIRST_SIDE : PAIR_CODE_SECOND_SIDE;
    case SSI_CODE_COINCIDENT:
      if (kind == KIND_SAME_ORIENTATION) return PAIR_CODE_COINCIDENT_SAME;
      if (kind == KIND_OPPOSITE_ORIENTATION) return PAIR_CODE_COINCIDENT_OPPOSITE;
      return PAIR_CODE_UNSET;
    case SSI_CODE_STRETCH_END:
      return PAIR_CODE_STRETCH_END;
    case SSI_CODE_STRETCH_CUT:
      return PAIR_CODE_STRETCH_CUT;
    default:
      return PAIR_CODE_UNSET;
  }
}

// Keeps the attribute's hits in ascending parameter order; a record equal to others goes before
// them. With hits at 1, 3 and 3, a new 3 lands between the 1 and the first 3. Each record must
// already have its point, as the order is read from it.
void bi_insert_hit_by_param(CurveCurveHit *r, IntersectionPointAttribute *attribute) {
  CurveCurveHit *head = attribute->hits;
  const double t = r->point->parameter;
  if (head == nullptr || t <= head->point->parameter) {
    // The attribute's own field changes here, so it is backed up first. An insertion further down
    // changes only the neighbouring record.
    attribute->backup();
    r->next = head;
    attribute->hits = r;
    return;
  }
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  CurveCurveHit *before = head;
  while (before->next != nullptr && before->next->point->parameter < t) {
    guard.step(before);
    before = before->next;
  }
  r->next = before->next;
  before->next = r;
}

// Makes the two-half-edge ring for a face whose interior the wire edge crosses: the forward
// half-edge takes the left code, the backward one the right code. Returns the forward one, whose
// sense is 0.
HalfEdge *bi_make_face_half_edges(Edge *wire_edge, Face *face, int left, int right, const ParamCurveDef *pcurve,
                                  int pcurve_index, ModelObject *attachment_left, ModelObject *attachment_right) {
  HalfEdge *forward = detached_half_edge(wire_edge, 0);
  HalfEdge *backward = detached_half_edge(wire_edge, 1);
  forward->set_partner(backward);
  backward->set_partner(forward);
  new PairAttribute(forward, face, left, attachment_left, PAIR_MODE_BY_OTHER_ENTITY);
  // Without a curve the edge is a mere contact point, so the face is named once, on the forward
  // half-edge, and the backward one names none.
  new PairAttribute(backward, wire_edge->curve != nullptr ? face : nullptr, right, attachment_right,
                    PAIR_MODE_BY_OTHER_ENTITY);
  if (pcurve != nullptr) {
    forward->set_param_curve(new ParamCurveEntity(pcurve));
    // Each half-edge needs a parameter curve that runs its own way, so the backward one gets a
    // separate, reversed entity.
    auto *reversed = new ParamCurveEntity(pcurve);
    reversed->reverse();
    backward->set_param_curve(reversed);
  } else if (pcurve_index != 0 && wire_edge->curve != nullptr) {
    forward->set_param_curve(new ParamCurveEntity(wire_edge->curve, pcurve_index, 0, nullptr));
    // The negated index marks the same curve representation used backwards.
    backward->set_param_curve(new ParamCurveEntity(wire_edge->curve, -pcurve_index, 0, nullptr));
  }
  return forward;
}

// Mirrors the partner ring of a model edge onto the wire edge, one half-edge for each of the
// model's and in the same order. Flip turns the senses when the wire edge runs against the model
// edge. Returns null when the model edge has no half-edges.
HalfEdge *bi_make_edge_half_edges(Edge *wire_edge, Face *face, int left, int right, Edge *model_edge, int flip) {
  HalfEdge *first = nullptr, *last = nullptr;
  bool has_sense[2] = {false, false};
  for_each_partner(model_edge->half_edge, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *model_half_edge) {
    const int sense = flip != 0 ? 1 - model_half_edge->sense : model_half_edge->sense;
    HalfEdge *made = detached_half_edge(wire_edge, sense);
    append_to_ring(&first, &last, made);
    has_sense[sense] = true;
    Face *own_face = loop_face_of(model_half_edge);
    // Only the half-edges of the face being intersected are given its codes. Those of neighbouring
    // faces stay unset until bi_set_ring_codes fills them, when the neighbour's own intersection
    // comes along the same wire edge.
    const int code = own_face == face ? (sense == 1 ? right : left) : PAIR_CODE_UNSET;
    new PairAttribute(made, own_face, code, model_half_edge, PAIR_MODE_ALONG_EDGE);
  });
  // Adds a faceless half-edge for a sense the model ring lacks, because linking looks for both. A
  // sheet border with one half-edge of sense 0 and flip 1 gives a half-edge of sense 1, so a
  // filler of sense 0 follows.
  for (int sense = 0; sense < 2; ++sense) {
    if (first == nullptr || has_sense[sense]) continue;
    HalfEdge *filler = detached_half_edge(wire_edge, sense);
    append_to_ring(&first, &last, filler);
    new PairAttribute(filler, nullptr, PAIR_CODE_UNSET, nullptr, PAIR_MODE_ALONG_EDGE);
  }
  return first;
}

// Serves two lone faces that meet along a common border. Faces named by half-edges of the same
// sense keep their codes; with opposite senses each is put on the other's second side.
void bi_mark_opposed_rings(HalfEdge *ring, const Transform *, HalfEdge *other) {
  HalfEdge *own = first_naming_face(ring), *opposite = first_naming_face(other);
  if (own == nullptr || opposite == nullptr || own->sense == opposite->sense) return;
  pair_of(own)->set_relation(PAIR_CODE_SECOND_SIDE);
  pair_of(opposite)->set_relation(PAIR_CODE_SECOND_SIDE);
}

// Tells whether the faces around a model edge leave the codes from the surface intersection
// undecided, so that the other ring must be coded by turning about the edge.
int bi_ring_tangency(Edge *model_edge) {
  HalfEdge *first = model_edge->half_edge;
  if (first == nullptr) return TANGENCY_NONE;
  if (first->partner == nullptr || first->partner == first)
    return is_double_sided(loop_face_of(first)) ? TANGENCY_BACK_TO_BACK : TANGENCY_LONE_FACE;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  // Each pair of half-edges is compared once: later starts just after earlier, and the last
  // half-edge needs no turn of its own.
  for (HalfEdge *earlier = first; earlier->partner != first; earlier = earlier->partner) {
    walk.step();
    Vector3 normal;
    he_surface_normal_at_mid(&normal, earlier, nullptr, nullptr, nullptr);
    TopologyWalk later_walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    for (HalfEdge *later = earlier->partner; later != first; later = later->partner) {
      later_walk.step();
      if (later->sense == earlier->sense) continue;
      Vector3 later_normal;
      he_surface_normal_at_mid(&later_normal, later, nullptr, nullptr, nullptr);
      const Vector3 sum(normal.x + later_normal.x, normal.y + later_normal.y, normal.z + later_normal.z);
      // Opposite normals cancel: (0,0,1) and (0,0,-1) sum to length 0, a fold. A smooth edge gives
      // length 2 and a right angle about 1.41, so neither counts.
      if (vec3_length(sum) < g_resolution) return TANGENCY_BACK_TO_BACK;
    }
  }
  return TANGENCY_NONE;
}

// Splices the start of new_he, and with it the end of its opposite partner, into the chain at the
// vertex it shares with existing. Both half-edges must belong to rings of the same body, since A's
// and B's rings are chained separately.
void bi_link_wire_ends(HalfEdge *new_he, HalfEdge *existing) {
  HalfEdge *incoming, *outgoing;
  if (existing->end_vertex() == new_he->start_vertex()) {
    incoming = existing;
    outgoing = linked_next(existing);
    // At the open end of a chain the way out is back along the same edge. If f ends at the vertex
    // and has no next, the result is f, new_he on one side and the reverse of new_he, then the
    // opposite of f, on the other.
    if (outgoing == nullptr) outgoing = opposite_partner(existing);
  } else {
    outgoing = existing;
    incoming = linked_previous(existing);
    if (incoming == nullptr) incoming = opposite_partner(existing);
  }
  HalfEdge *reverse = opposite_partner(new_he);
  // Both neighbours were looked up before this point; setting the links earlier would make
  // linked_next and linked_previous return the new half-edges.
  incoming->set_next(new_he);
  new_he->set_previous(incoming);
  reverse->set_next(outgoing);
  outgoing->set_previous(reverse);
  // A half-edge with no owner is not in a wire yet, so its whole ring joins the wire of the chain
  // it was linked to.
  if (new_he->owner == nullptr) {
    Wire *wire = existing->wire();
    for_each_partner(new_he, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *half_edge) { half_edge->set_wire(wire); });
  }
}

// Closes an edge whose two ends are one vertex. As linked_next and linked_previous read a self
// link as an open end, another edge reaching that vertex later can still be spliced in.
void bi_close_ring_self(HalfEdge *ring) {
  for (int sense = 0; sense < 2; ++sense) {
    HalfEdge *half_edge = first_of_sense(ring, sense);
    if (half_edge == nullptr) continue;
    half_edge->set_next(half_edge);
    half_edge->set_previous(half_edge);
  }
}

// Gives the face's half-edges in an existing ring the codes of one more intersection. Flip 1 says
// that the current curve runs against the wire edge, so left and right change places. Half-edges
// of other faces are left alone.
void bi_set_ring_codes(HalfEdge *ring, const Transform *t, Face *face, int left, int right, int flip, HalfEdge *other,
                       const Transform *other_t) {
  for_each_partner(ring, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *half_edge) {
    PairAttribute *pair = pair_of(half_edge);
    if (pair == nullptr || pair->entity != face) return;
    // With flip 0 the half-edge of sense 0 is on the left; with flip 1 it is the one of sense 1.
    const bool left_side = (half_edge->sense == 1) == (flip != 0);
    const int wanted = left_side ? left : right;
    if (half_edge->edge->curve != nullptr) {
      if (pair->relation == PAIR_CODE_UNSET)
        pair->set_relation(wanted);
      else if (pair->relation != wanted)
        pair->set_relation(bi_point_face_relation(half_edge, t, other, other_t));
    } else if (pair->relation != wanted) {
      // Without a curve there is no tangent to turn about, and bi_point_face_relation would raise;
      // a conflict therefore goes back to unset.
      pair->set_relation(PAIR_CODE_UNSET);
    }
  });
}

// Discards the codes from the surface intersection and decides each face's side from the geometry
// at mid-edge. The other ring must name at least one face, or bi_point_face_relation raises.
void bi_resolve_ring_codes(HalfEdge *ring, const Transform *t, HalfEdge *other, const Transform *other_t) {
  for_each_partner(ring, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *half_edge) {
    if (names_face(half_edge)) pair_of(half_edge)->set_relation(bi_point_face_relation(half_edge, t, other, other_t));
  });
}

void bi_mark_selected_half_edge(HalfEdge *ring, const Transform *t, HalfEdge *other, const Transform *other_t) {
  HalfEdge *reference = first_naming_face(other);
  if (reference == nullptr) return;
  // Turning backwards from the lone face, the first face met is the one that has it on its first
  // side; the rest of the ring gets the second side, fillers included. If none is selected, the
  // whole ring gets the second side.
  HalfEdge *selected = bi_select_half_edge_by_angle(reference, other_t, ring, t, 0);
  for_each_partner(ring, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *half_edge) {
    if (PairAttribute *pair = pair_of(half_edge))
      pair->set_relation(half_edge == selected ? PAIR_CODE_FIRST_SIDE : PAIR_CODE_SECOND_SIDE);
  });
}

// Makes the hit a side lacks where the other side has one and this side runs along a model edge.
// The other side's point is projected onto the edge's curve, and a record already there is reused.
CurveSurfaceHit *bi_make_side_hit(BoundarySide *side, CurveSurfaceHit *other_hit, Face *other_face) {
  const CurveCurveHit *other_record = other_hit->side_b.hit;
  // The point of the model-edge record is preferred, so that both records stand for the same
  // position.
  const Point3 point = other_record != nullptr && other_record->point != nullptr ? other_record->point->position
                                                                                : other_hit->position;
  Edge *edge = side->edge;
  if (side->edge_curve == nullptr) side->edge_curve = edge->curve->transformed_definition(side->transform, 0);
  const CurveDef *curve = side->edge_curve;
  double t = curve->param_of_point(&point, nullptr);
  // The model-space tolerance as a parameter distance: at speed 2 it is half of g_resolution. The
  // speed is taken before the sign change below, because the curve knows its own parameter only.
  const double e = g_resolution / curve->speed_at(t, 0, 0);
  // An edge of sense 1 has its range in negated parameters: curve parameter 3 is -3 to the edge.
  if (edge->sense == 1) t = -t;
  Interval range;
  edge->param_range(&range);
  // Brings the projection to the turn that the edge uses: with period 10 and a range of 8 to 12,
  // parameter 1 stands for 11.
  if (curve->is_periodic() != 0) t = bi_param_into_range(t, range.low - e, range.high + e, curve->period());
  // An end without a vertex does not bound the edge, so that end is not tested.
  if ((edge->start_vertex != nullptr && t < range.low - e) || (edge->end_vertex != nullptr && t > range.high + e))
    raise_error(MSG_BOOL_HIT_BEYOND_EDGE);

  IntersectionPointAttribute *attribute = edge_hits_attribute(edge, other_face);
  if (attribute == nullptr) attribute = new IntersectionPointAttribute(edge, other_face, nullptr, range.low, range.high);
  CurveCurveHit *record = nullptr;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (CurveCurveHit *hit = attribute->hits; hit != nullptr && record == nullptr; hit = hit->next) {
    guard.step(hit);
    // A record within the tolerance is the same point; a second one would give the edge two hits
    // where it has one.
    if (std::fabs(hit->point->parameter - t) <= e) record = hit;
  }
  if (record == nullptr) {
    auto *at = new IntersectionPoint(nullptr, point, t, CS_ON, CS_ON);
    record = CurveCurveHit::new_hit(nullptr, edge, at);
    bi_insert_hit_by_param(record, attribute);
  }
  // The hit keeps the other hit's parameter on the intersection curve, not t, which is the
  // parameter on the model edge.
  auto *made = new CurveSurfaceHit(other_hit->param, record, side->half_edge, BS_ON, side->which);
  return made;
}

namespace {

// The state one side's matched record takes from the other side at the point: 2 when the other
// side's hit lies on one of its model edges; else from the code of the other face on the stretch
// before the point (the one after when that was only assumed), 1 for outside and 2 otherwise;
// from the other side's running code when it has no hit here.
int state_from_other(const CurveSurfaceHit *other, const BoundarySide *other_side) {
  if (other == nullptr) {
    // A set flag marks a code that was only assumed, so nothing can be concluded from it.
    if (other_side->flag != 0) return HIT_RELATION_UNSET;
    return other_side->code == BS_OUTSIDE ? HIT_RELATION_OTHER_OUTSIDE : HIT_RELATION_OTHER_INSIDE;
  }
  if (other->aux != nullptr && other->aux->edge != nullptr) return HIT_RELATION_OTHER_INSIDE;
  int code = other->side_a.relation;
  if (other->side_a.flag != 0) {
    if (other->side_b.flag != 0) return HIT_RELATION_UNSET;
    code = other->side_b.relation;
  }
  return code == BS_OUTSIDE ? HIT_RELATION_OTHER_OUTSIDE : HIT_RELATION_OTHER_INSIDE;
}

// A zero-length stretch between a head and a follower at the same parameter lies outside.
void mark_zero_stretch(CurveSurfaceHit *head) {
  CurveSurfaceHit *follower = head->next;
  // The comparison is exact on purpose: hits that are merely close keep the stretch between them
  // and its code.
  if (follower == nullptr || follower->param != head->param) return;
  follower->side_a.relation = BS_OUTSIDE;
  follower->side_a.flag = 1;
  head->side_b.relation = BS_OUTSIDE;
  head->side_b.flag = 1;
}

bool followed_at_same_param(const CurveSurfaceHit *head) {
  return head->next != nullptr && head->next->param == head->param;
}

double merge_tolerance(const CurveDef *curve, double t) {
  return curve != nullptr ? g_resolution / curve->speed_at(t, 0, 0) : g_resolution;
}

// The hit record at the start of the stretch in the direction of the side's model edge.
CurveCurveHit *record_in_edge_direction(const BoundarySide *side) {
  // Picks the record at the end where the model edge's own direction starts: the previous hit when
  // the walk runs with the edge, the current one when it runs against it. Two face pairs that
  // follow one model edge in opposite directions thus reach the same record, and through its link
  // the same wire edge.
  if (side->sense != 0) return side->current != nullptr ? side->current->side_a.hit : nullptr;
  return side->previous != nullptr ? side->previous->side_b.hit : nullptr;
}

// A point edge: no curve, both ends at one vertex.
bool is_point_edge(const Edge *edge) { return edge->curve == nullptr && edge->start_vertex == edge->end_vertex; }

// The first half-edge of the wire edge's A ring.
HalfEdge *a_ring_of(const Edge *edge) {
  const RingAttribute *ring = bi_ring_attribute(edge);
  return ring != nullptr ? ring->half_edges : nullptr;
}

// An earlier contact's point edge at the vertex gives way to the wire edge that reaches it.
void replace_point_edge(Edge *point_edge, Vertex *vertex, Edge *wire_edge) {
  HalfEdge *first = point_edge->half_edge;
  // The wire must let go of the half-edge before the ring is destroyed, and the vertex of the edge
  // before the edge is.
  if (first != nullptr && first->wire() != nullptr) first->wire()->set_first_half_edge(nullptr);
  for_each_partner(first, MSG_TOPOLOGY_RING_BROKEN, [](HalfEdge *half_edge) { half_edge->lose(); });
  vertex->remove_edge(point_edge);
  if (vertex->has_edge(wire_edge) == 0) vertex->add_edge(wire_edge);
  point_edge->lose();
}

// The state of one merge: the faces, the sides and the curve pieces.
struct MergeWalk {
  Face *a;
  const Transform *ta;
  BoundarySide *sa;
  Face *b;
  const Transform *tb;
  BoundarySide *sb;
  SurfaceIntersection *c;
  std::unique_ptr<CurveDef> piece_curve;  // the clone that is cut down piece by piece
  CurveEntity *whole_curve = nullptr;     // made from the clone on first need
  int left_a, right_a, left_b, right_b;
  // Both ends of the present stretch, as parameters of the intersection curve.
  double previous_param = 0.0;
  double current_param = 0.0;
  // The holders of the previous and current hit of each side (A, B), which also take the hits
  // made for a side along a model edge.
  HitListOwner *previous_owner[2] = {nullptr, nullptr};
  HitListOwner *current_owner[2] = {nullptr, nullptr};

  CurveEntity *whole_curve_entity() {
    if (whole_curve == nullptr && piece_curve != nullptr) whole_curve = curve_def_make_entity(piece_curve.get());
    return whole_curve;
  }

  // The attachment a face ring takes from a hit: its first object when the face's placement
  // reflects, else its second.
  static ModelObject *attachment_of(const CurveSurfaceHit *hit, const Transform *t) {
    if (hit == nullptr) return nullptr;
    return t != nullptr && t->reflection != 0 ? hit->object_a : hit->object_b;
  }

  void make_missing_side_hits();
  Edge *existing_edge(int *flip) const;
  CurveEntity *stretch_curve(Vertex *start, Vertex *end);
  HalfEdge *make_ring(Edge *wire_edge, const BoundarySide *side, Face *face, const Transform *t, int left, int right,
                      const ParamCurveDef *pcurve, int pcurve_index, int *tangency);
  void make_stretch_edge();
};

// Ensures that a side along a model edge has a record at both ends of the stretch, which the links
// and the vertices rest on. If A follows its edge while B's border crosses at 2.0, A gets a hit at
// 2.0 on that edge, matched with B's.
void MergeWalk::make_missing_side_hits() {
  BoundarySide *sides[2] = {sa, sb};
  Face *faces[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    BoundarySide *own = sides[k], *other = sides[1 - k];
    if (own->code != BS_ON) continue;
    // A stretch along a model edge needs the edge's curve to follow.
    if (own->edge == nullptr || own->edge->curve == nullptr) raise_error(MSG_BOOL_HIT_CODE_DISCONTINUOUS);
    if (own->edge_curve == nullptr) own->edge_curve = own->edge->curve->transformed_definition(own->transform, 0);
    if (own->previous == nullptr && other->previous != nullptr) {
      // The owner's head is empty here, as it is set and cleared together with the side's pointer,
      // so the new hit displaces none.
      own->previous = previous_owner[k]->head = bi_make_side_hit(own, other->previous, faces[1 - k]);
      bi_match_points(sa->previous, a, sb->previous, b);
    }
    if (own->current == nullptr && other->current != nullptr) {
      own->current = current_owner[k]->head = bi_make_side_hit(own, other->current, faces[1 - k]);
      bi_match_points(sa->current, a, sb->current, b);
    }
  }
  // When both sides follow model edges the records facing this stretch are paired as well: side_b
  // of the previous hit and side_a of the current one. These are the pairs that share a wire edge.
  if (sa->code == BS_ON && sb->code == BS_ON) {
    if (sa->previous != nullptr && sb->previous != nullptr)
      bi_match_points_2(sa->previous->side_b.hit, sb->previous->side_b.hit);
    if (sa->current != nullptr && sb->current != nullptr)
      bi_match_points_2(sa->current->side_a.hit, sb->current->side_a.hit);
  }
}

// Finds the wire edge that an earlier face pair made along the same model edge. Flip becomes 1
// when this walk and the one that made the edge run opposite ways along the model edge: side sense
// 1 with link flag 1 gives 0, sense 1 with flag 0 gives 1.
Edge *MergeWalk::existing_edge(int *flip) const {
  for (const BoundarySide *side : {sa, sb}) {
    if (side->code != BS_ON) continue;
    const CurveCurveHit *record = record_in_edge_direction(side);
    if (record == nullptr || record->link == nullptr) continue;
    *flip = side->sense != 0 ? 1 : 0;
    if (record->link_flag != 0) *flip = 1 - *flip;
    return static_cast<Edge *>(record->link);
  }
  return nullptr;
}

// The piece of curve from start to end cut from the clone, or the whole curve when the stretch
// closes on itself or the curve does not split.
CurveEntity *MergeWalk::stretch_curve(Vertex *start, Vertex *end) {
  if (piece_curve == nullptr) return nullptr;
  if (end != start) {
    // Each split hands back the part before the parameter and leaves the rest in the clone, so
    // stretches must come in ascending order. For a stretch from 2 to 5, the first split drops
    // what lies before 2, the second returns 2 to 5, and the clone goes on from 5.
    delete piece_curve->split_at(previous_param, &start->point->position);
    std::unique_ptr<CurveDef> piece(piece_curve->split_at(current_param, &end->point->position));
    if (piece != nullptr) return curve_def_make_entity(piece.get());
  }
  return whole_curve_entity();
}

HalfEdge *MergeWalk::make_ring(Edge *wire_edge, const BoundarySide *side, Face *face, const Transform *t, int left,
                               int right, const ParamCurveDef *pcurve, int pcurve_index, int *tangency) {
  if (side->code == BS_ON) {
    const int reflects = t != nullptr && t->reflection != 0 ? 1 : 0;
    *tangency = bi_ring_tangency(side->edge);
    // The ring is flipped when exactly one of two things holds: the placement reflects, or the
    // walk runs against the model edge. Both together cancel.
    return bi_make_edge_half_edges(wire_edge, face, left, right, side->edge, reflects != side->sense ? 1 : 0);
  }
  *tangency = TANGENCY_NONE;
  const CurveDef *own_curve = wire_edge->curve != nullptr ? wire_edge->curve->definition() : nullptr;
  // The curve's own representation is used only if no separate parameter curve is given and the
  // curve has one under this index.
  const int index = pcurve == nullptr && own_curve != nullptr && own_curve->has_param_curve(pcurve_index) != 0
                        ? pcurve_index
                        : 0;
  return bi_make_face_half_edges(wire_edge, face, left, right, pcurve, index, attachment_of(side->previous, t),
                                 attachment_of(side->current, t));
}

// Makes the wire edge between the previous and the current point, or brings an existing one up to
// date. The order matters: missing hits first, as they carry the links and vertices, then both
// rings, then the codes that need both rings, and the linking last.
void MergeWalk::make_stretch_edge() {
  make_missing_side_hits();

  int flip = 0;
  if (Edge *found = existing_edge(&flip)) {
    HalfEdge *ring_a = a_ring_of(found);
    bi_set_ring_codes(ring_a, ta, a, left_a, right_a, flip, found->half_edge, tb);
    bi_set_ring_codes(found->half_edge, tb, b, left_b, right_b, flip, ring_a, ta);
    return;
  }

  Vertex *start = bi_vertex_at_point(sa->previous, sb->previous);
  Vertex *end = bi_vertex_at_point(sa->current, sb->current);
  // Read before the new edge is made, so these are edges that were at the vertices earlier, or
  // null.
  Edge *at_start = start->edge(0);
  Edge *at_end = end->edge(0);
  CurveEntity *curve = stretch_curve(start, end);

  // A contact at a point already reached adds no edge. A point edge there merges the codes; a wire
  // edge with extent already stands for the point.
  if (curve == nullptr && end == start && at_start != nullptr) {
    if (is_point_edge(at_start)) {
      bi_set_ring_codes(a_ring_of(at_start), ta, a, left_a, right_a, 0, at_start->half_edge, tb);
      bi_set_ring_codes(at_start->half_edge, tb, b, left_b, right_b, 0, a_ring_of(at_start), ta);
    }
    return;
  }

  auto *wire_edge = new Edge(start, end, curve, 0);
  for (const BoundarySide *side : {sa, sb}) {
    if (side->code != BS_ON) continue;
    if (CurveCurveHit *record = record_in_edge_direction(side)) {
      record->link = wire_edge;
      // Stored with the link so that existing_edge can tell later whether another walk runs the
      // same way.
      record->link_flag = side->sense;
    }
  }
  auto *ring = new RingAttribute(wire_edge, nullptr);
  // The attribute's first side is body B's, its second body A's.
  ring->set_side_a(sb->code == BS_ON ? static_cast<ModelObject *>(sb->edge) : b, sb->sense);
  ring->set_side_b(sa->code == BS_ON ? static_cast<ModelObject *>(sa->edge) : a, sa->sense);

  int tangency_a, tangency_b;
  HalfEdge *ring_a = make_ring(wire_edge, sa, a, ta, left_a, right_a, c->param_curve_a, 1, &tangency_a);
  ring->set_half_edges(ring_a);
  HalfEdge *ring_b = make_ring(wire_edge, sb, b, tb, left_b, right_b, c->param_curve_b, 2, &tangency_b);
  wire_edge->set_half_edge(ring_b);

  // The tangency of one body's ring decides how the other body's ring is coded. Two lone faces are
  // compared by sense alone; otherwise a lone face selects one half-edge, and a fold or an unset
  // code has the other ring resolved by angle.
  if (tangency_a == TANGENCY_LONE_FACE && tangency_b == TANGENCY_LONE_FACE) {
    bi_mark_opposed_rings(ring_b, tb, ring_a);
  } else {
    const bool curve_given = piece_curve != nullptr;
    if (tangency_a == TANGENCY_LONE_FACE)
      bi_mark_selected_half_edge(ring_b, tb, ring_a, ta);
    else if (tangency_a == TANGENCY_BACK_TO_BACK || (curve_given && (left_a == 0 || right_a == 0)))
      bi_resolve_ring_codes(ring_b, tb, ring_a, ta);
    if (tangency_b == TANGENCY_LONE_FACE)
      bi_mark_selected_half_edge(ring_a, ta, ring_b, tb);
    else if (tangency_b == TANGENCY_BACK_TO_BACK || (curve_given && (left_b == 0 || right_b == 0)))
      bi_resolve_ring_codes(ring_a, ta, ring_b, tb);
  }

  if (at_start != nullptr) {
    if (!is_point_edge(at_start)) {
      // The half-edge of sense 0 leaves the start vertex and the one of sense 1 leaves the end
      // vertex, so each is the one to splice at its end.
      bi_link_wire_ends(first_of_sense(ring_b, 0), at_start->half_edge);
      bi_link_wire_ends(first_of_sense(ring_a, 0), a_ring_of(at_start));
    } else {
      replace_point_edge(at_start, start, wire_edge);
      // On a closed stretch at_end is the point edge just removed and must not be used again.
      if (end == start) at_end = nullptr;
      // With the point edge gone nothing is left to link to at the start, and a closed stretch
      // goes on to be closed on itself below.
      at_start = nullptr;
    }
  }
  if (at_end != nullptr) {
    if (!is_point_edge(at_end)) {
      bi_link_wire_ends(first_of_sense(ring_b, 1), at_end->half_edge);
      bi_link_wire_ends(first_of_sense(ring_a, 1), a_ring_of(at_end));
    } else {
      replace_point_edge(at_end, end, wire_edge);
    }
  }
  if (at_start == nullptr && end == start) {
    bi_close_ring_self(ring_b);
    bi_close_ring_self(ring_a);
  }

  HalfEdge *forward = first_of_sense(ring_b, 0);
  // Still without an owner, the edge met no existing chain at either end and starts a wire of its
  // own at the head of the body's list.
  if (forward != nullptr && forward->owner == nullptr) {
    Body *wire_body = g_bi_run.result_body;
    auto *wire = new Wire(forward, wire_body->first_wire);
    wire_body->set_first_wire(wire);
    wire->set_body(wire_body);
    for_each_partner(ring_b, MSG_TOPOLOGY_RING_BROKEN, [&](HalfEdge *half_edge) { half_edge->set_wire(wire); });
  }
}

}  // namespace

// Merges the two hit lists, each sorted by parameter on the intersection curve, and makes the wire
// edges between successive points. It takes over both lists. On entry each side's code must be
// that of the stretch before its first hit; on return it is that of the stretch after its last.
void bi_merge_hit_lists(Face *a, const Transform *ta, BoundarySide *sa, Face *b, const Transform *tb,
                        BoundarySide *sb, SurfaceIntersection *c, CurveSurfaceHit *hits_a, CurveSurfaceHit *hits_b) {
  HitListOwner list_a(hits_a), list_b(hits_b);
  MergeWalk walk{a, ta, sa, b, tb, sb, c, nullptr, nullptr, 0, 0, 0, 0};
  // A clone, because cutting out stretches uses the curve up, while c->curve is still needed whole
  // for the tolerance.
  if (c->curve != nullptr) walk.piece_curve.reset(c->curve->clone());
  // The codes of A's half-edges are judged against face b, and those of B's against face a.
  walk.left_a = bi_side_code(c->relation[0][0], c->kind, b);
  walk.right_a = bi_side_code(c->relation[1][0], c->kind, b);
  walk.left_b = bi_side_code(c->relation[0][1], c->kind, a);
  walk.right_b = bi_side_code(c->relation[1][1], c->kind, a);
  sa->previous = sb->previous = nullptr;
  // The hits taken off the lists stay owned until they are returned to the pool.
  HitListOwner previous_a(nullptr), previous_b(nullptr), current_a(nullptr), current_b(nullptr);
  walk.previous_owner[0] = &previous_a;
  walk.previous_owner[1] = &previous_b;
  walk.current_owner[0] = &current_a;
  walk.current_owner[1] = &current_b;

  // Every round takes at least one head off the lists and adds a copy only when it takes two, so
  // the walk ends once the lists are known to end. Their nodes are checked here, before any goes
  // back to the pool: a freed node's address may come back as a new hit's.
  for (const CurveSurfaceHit *list : {hits_a, hits_b}) {
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    for (const CurveSurfaceHit *hit = list; hit != nullptr; hit = hit->next) guard.step(hit);
  }
  while (list_a.head != nullptr || list_b.head != nullptr) {
    CurveSurfaceHit *&head_a = list_a.head;
    CurveSurfaceHit *&head_b = list_b.head;
    // Hits closer than this count as one point. With e 0.01, heads at 1.000 and 1.005 are taken
    // together; with heads at 1.0 and 1.5 only the first is taken, and the other side has no hit
    // in this round.
    const double e = merge_tolerance(c->curve, (head_a != nullptr ? head_a : head_b)->param);
    const bool take_a = head_b == nullptr || (head_a != nullptr && head_b->param + e > head_a->param);
    const bool take_b = head_a == nullptr || (head_b != nullptr && head_a->param + e > head_b->param);
    // The code before a hit must continue the code after the last one; a break means that a hit is
    // lacking or out of order.
    if (take_a && sa->code != head_a->side_a.relation) raise_error(MSG_BOOL_HIT_CODE_DISCONTINUOUS);
    if (take_b && sb->code != head_b->side_a.relation) raise_error(MSG_BOOL_HIT_CODE_DISCONTINUOUS);

    if (take_a && take_b && followed_at_same_param(head_a) != followed_at_same_param(head_b)) {
      // Both sides get the zero-length stretch, so that they stay in step.
      CurveSurfaceHit *doubled = followed_at_same_param(head_a) ? head_b : head_a;
      // Copied before mark_zero_stretch changes the codes, so the copy keeps the true code after
      // the point while the original gets the outside code between the two.
      auto *copy = new CurveSurfaceHit(*doubled);
      copy->next = doubled->next;
      doubled->next = copy;
    }
    sa->current = sb->current = nullptr;
    if (take_a) {
      mark_zero_stretch(head_a);
      sa->current = head_a;
      head_a = head_a->next;
      // Cut off from the list, since the current owner would otherwise free the remaining hits as
      // well.
      sa->current->next = nullptr;
      current_a.head = sa->current;
    }
    if (take_b) {
      mark_zero_stretch(head_b);
      sb->current = head_b;
      head_b = head_b->next;
      sb->current->next = nullptr;
      current_b.head = sb->current;
    }
    walk.current_param = sa->current != nullptr ? sa->current->param : sb->current->param;
    bi_match_points(sa->current, a, sb->current, b);

    // Runs before the sides take their new codes: for a side without a hit here, state_from_other
    // reads the running code, which must be that of the stretch just ended.
    const int state_a = sa->current != nullptr ? state_from_other(sb->current, sb) : HIT_RELATION_UNSET;
    const int state_b = sb->current != nullptr ? state_from_other(sa->current, sa) : HIT_RELATION_UNSET;
    bi_mark_hit_states(sa->current != nullptr ? sa->current->aux : nullptr, state_a,
                       sb->current != nullptr ? sb->current->aux : nullptr, state_b);

    // The first point has no previous hit on either side and so ends no stretch. One previous hit
    // is enough, because the other side may have passed that point without a hit.
    if ((sa->previous != nullptr || sb->previous != nullptr) && sa->code != BS_OUTSIDE && sb->code != BS_OUTSIDE) {
      walk.make_stretch_edge();
    }

    // The hits at the start of the stretch are released only now, as the edge just made read its
    // records and attachments from them.
    curve_surface_hit_list_free(previous_a.release());
    curve_surface_hit_list_free(previous_b.release());
    previous_a.head = current_a.release();
    previous_b.head = current_b.release();
    // A side without a hit at this point gets null here, so its previous hit always belongs to the
    // latest point and not to an older one.
    sa->previous = sa->current;
    sb->previous = sb->current;
    walk.previous_param = walk.current_param;

    for (BoundarySide *side : {sa, sb}) {
      const CurveSurfaceHit *hit = side->current;
      if (hit == nullptr) continue;
      side->code = hit->side_b.relation;
      side->flag = hit->side_b.flag;
      if (side->code != BS_ON) continue;
      // A side that now runs along its border needs the half-edge it follows; the hit's kind tells
      // which of its two objects that is.
      auto *half_edge = static_cast<HalfEdge *>(hit->hit_kind != 0 ? hit->object_a : hit->object_b);
      if (half_edge == nullptr) raise_error(MSG_BOOL_HIT_CODE_DISCONTINUOUS);
      side->half_edge = half_edge;
      side->which = hit->hit_kind;
      if (half_edge->edge != side->edge) {
        side->edge = half_edge->edge;
        // The sense is 1 when the walk runs against the model edge. With which 0 it equals the
        // half-edge's sense; otherwise it is the reverse, so which 1 and half-edge sense 1 give 0.
        side->sense = half_edge->sense == (side->which == 0 ? 1 : 0) ? 1 : 0;
        boundary_side_drop_curve(side);
      }
    }
    sa->current = sb->current = nullptr;
  }
  // The sides outlive this call but the hits do not, so no pointer to them may remain.
  sa->previous = sb->previous = nullptr;
}
