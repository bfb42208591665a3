/*
 * Intersects one face of A with one face of B and hands the resulting curves to the cutting that
 * makes wire edges. bi_intersect_faces gets the curves first, then has each face's edges met with
 * the other's surface; bi_bound_pair_curves turns those edge hits into one hit list per curve and
 * body, and bi_cut_curve_by_faces takes them curve by curve. When the surfaces coincide, the pair
 * goes into g_bi_run.face_pairs instead, and free edges go through bi_edge_against_face, which
 * stands a temporary wall surface on the edge so that the same bounding and cutting can be used.
 * The transfer functions run later over that pair list and recode wire edges already made.
 */
#include "operations/boolean/body_intersect/bi_face_pair.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/edge_wall_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/attribute.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/attributes/intersection_curve_attribute.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/debug_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell_relation.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "curveint/edge_face_intersect.h"
#include "operations/boolean/body_intersect/bi_param_tolerance.h"
#include "operations/boolean/body_intersect/bi_curve_cut.h"
#include "operations/boolean/body_intersect/bi_edge_hits.h"
#include "operations/boolean/body_intersect/bi_hits_attributes.h"
#include "operations/boolean/body_intersect/bi_module.h"
#include "operations/boolean/body_intersect/bi_point_match.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "operations/boolean/body_intersect/bi_shell_relations.h"
#include "operations/boolean/body_intersect/bi_wire_split.h"
#include "runtime/messages/error.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"
#include "surfint/general/ssi_support_edge_curves.h"
#include "surfint/records/ssi_trim_results.h"

namespace {

// The which word of a hit made at a curve end: neither side of the curve decided it.
constexpr int HIT_KIND_NEITHER = 1;
// The which word of a hit whose objects are exchanged.
constexpr int HIT_KIND_REVERSED = 2;

struct SurfaceDefDeleter {
  void operator()(SurfaceDef *surface) const { delete surface; }
};
using OwnedSurface = std::unique_ptr<SurfaceDef, SurfaceDefDeleter>;
using OwnedCurve = std::unique_ptr<CurveDef>;

// A list of intersection records owned until it is handed on.
struct RecordList {
  SurfaceIntersection *head = nullptr;
  RecordList() = default;
  RecordList(const RecordList &) = delete;
  RecordList &operator=(const RecordList &) = delete;
  ~RecordList() { lib_free_surface_intersections(&head); }
};

// One holder per record, each owning its hits until they are handed to the curve cutting.
struct SlotList {
  CurveSurfaceHitHolder *head = nullptr;
  SlotList() = default;
  SlotList(const SlotList &) = delete;
  SlotList &operator=(const SlotList &) = delete;
  ~SlotList() {
    while (head != nullptr) pop();
  }
  // Call once, on an empty list: head is overwritten, so holders already there would be lost.
  // Writing through the address of the last next pointer keeps the holders in order, and a count
  // of 0 leaves head null.
  void make(int count) {
    CurveSurfaceHitHolder **tail = &head;
    for (int i = 0; i < count; ++i) {
      *tail = new CurveSurfaceHitHolder{nullptr, nullptr};
      tail = &(*tail)->next;
    }
  }
  // Frees the first holder with the hits it still owns.
  void pop() {
    // head must not be null here. A holder whose first was exchanged for null loses nothing but
    // itself, which is how hits handed to the cutting escape being freed a second time.
    CurveSurfaceHitHolder *first = head;
    head = first->next;
    for (CurveSurfaceHit *hit = first->first; hit != nullptr;) {
      CurveSurfaceHit *next = hit->next;
      delete hit;
      hit = next;
    }
    delete first;
  }
};

int record_count(const SurfaceIntersection *records) {
  int count = 0;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const SurfaceIntersection *r = records; r != nullptr; r = r->next) {
    guard.step(r);
    ++count;
  }
  return count;
}

OwnedSurface face_surface_in_frame(const Face *face, const Transform *t) {
  return OwnedSurface(face->surface->transformed_definition(t, face->sense()));
}

// The half-edges of every loop of the face, in loop and ring order.
template <class Visit>
void for_each_face_half_edge(Face *face, Visit visit) {
  TopologyCycleGuard loop_guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loop_guard.step(loop);
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *first = loop->first_half_edge;
    for (HalfEdge *h = first; h != nullptr;) {
      guard.step(h);
      visit(h);
      // The step is taken after the visit, so the visitor must leave h alive and linked. A closed
      // ring stops on returning to first, an open one at null.
      h = h->next;
      if (h == first) break;
    }
  }
}

// True when the face is the face of A of a coincident pair.
bool face_in_a_pair(const Face *face) {
  for (const FacePairNode *pair = g_bi_run.face_pairs; pair != nullptr; pair = pair->next)
    if (pair->face_a == face) return true;
  return false;
}

CurveCurveHit *edge_hit_list(Edge *edge, Face *partner) {
  IntersectionPointAttribute *attribute = edge == nullptr ? nullptr : edge_hits_attribute(edge, partner);
  return attribute == nullptr ? nullptr : attribute->hits;
}

// The tolerance on the curve's parameter at t: g_resolution over the curve's speed there.
double curve_param_tolerance(const CurveDef *curve, double t) {
  return bi_param_tolerance(curve, t);
}

// Exchanges the codes of A and B in every code pair of the record.
void exchange_sides(SurfaceIntersection *record) {
  for (auto &half : record->relation) std::swap(half[0], half[1]);
  std::swap(record->contact_codes[0], record->contact_codes[1]);
}

// The attribute's curves, taken out before the attribute is lost.
SurfaceIntersection *take_curves(IntersectionCurveAttribute *attribute) {
  SurfaceIntersection *curves = attribute->curves;
  attribute->curves = nullptr;
  attribute->lose();
  return curves;
}

void trace_faces(const char *what, Face *a, Face *b) {
  FILE *stream = bi_trace(BI_TRACE_PAIRS);
  if (stream == nullptr) return;
  std::fprintf(stream, "body intersect %s:", what);
  topology_print_ref(stream, " face of A", a, 0);
  topology_print_ref(stream, ", face of B", b, 0);
  std::fprintf(stream, "\n");
}

// The curves of the pair, first match wins: a precomputed list on a for b, one on b for a when
// neither face is placed, none when only marked faces are intersected and a is unmarked, else the
// surfaces' intersection.
SurfaceIntersection *pair_curves(Face *a, Transform *ta, SurfaceDef *sa, Face *b, Transform *tb, SurfaceDef *sb,
                                 Box3 *box) {
  if (IntersectionCurveAttribute *kept = face_pair_curve_attribute(a, b)) {
    SurfaceIntersection *curves = take_curves(kept);
    // The split parameters were found for another box.
    for (SurfaceIntersection *r = curves; r != nullptr; r = r->next) {
      std::free(r->split_params);
      r->split_params = nullptr;
      r->split_count = 0;
    }
    return ssi_trim_results(curves, box);
  }
  if (ta == nullptr && tb == nullptr) {
    if (IntersectionCurveAttribute *kept = face_pair_curve_attribute(b, a)) {
      SurfaceIntersection *curves = take_curves(kept);
      for (SurfaceIntersection *r = curves; r != nullptr; r = r->next) exchange_sides(r);
      return curves;
    }
  }
  // The mark is an intersection curve attribute on a with a null partner. An unmarked face yields
  // no curves, so bi_intersect_faces stops before making hits.
  if (bi_marked_faces_only() && face_pair_curve_attribute(a, nullptr) == nullptr) return nullptr;
  if (SurfaceIntersection *shared = ssi_support_edge_curves(a, b, ta, tb)) return shared;
  return ssi_intersect(sa, a, ta, sb, b, tb, box);
}

// The hit record of the end point's pair of hits for the side, the pair made on first need.
CurveCurveHit *end_point_hit(IntersectionEndPoint *point, int side) { return point_hit_pair_of(point)->hits[side]; }

// The crossing of the face's boundary with the partner's surface at a vertex of the face at the
// point, or null. A contact at a single point has no curve for the boundary's crossings to be found
// on, so where it lies at a vertex (a surface touching a face at its corner) it takes the crossing's
// record there: the contact's wire vertex is then the one the curves through that corner end at.
CurveCurveHit *boundary_crossing_at(Face *face, Face *partner, const Point3 &point) {
  CurveCurveHit *found = nullptr;
  for_each_face_half_edge(face, [&](HalfEdge *h) {
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    for (CurveCurveHit *x = edge_hit_list(h->edge, partner); x != nullptr && found == nullptr; x = x->next) {
      guard.step(x);
      if (x->point != nullptr && x->vertex != nullptr && point3_distance(x->point->position, point) <= g_resolution)
        found = x;
    }
  });
  return found;
}

// Gives each record end inside box a hit, relying on the slot's hits running in ascending
// parameter. With a tolerance of 0.001 and start_param 0, a first hit at 0.0005 already stands for
// the start, while one at 0.2 gets a new hit at 0 put before it. The end is treated the same way
// against the last hit, which may be the start hit just added.
void bound_curve_ends(SurfaceIntersection *record, CurveSurfaceHitHolder *slot, int side, Box3 *box,
                      Face *face, Face *partner) {
  CurveSurfaceHit *start_hit = nullptr;
  CurveSurfaceHit *end_hit = nullptr;
  if (record->start != nullptr && Box3::contains_point(box, record->start->position) != 0) {
    const double e = curve_param_tolerance(record->curve, record->start_param);
    if (slot->first == nullptr || !(slot->first->param < record->start_param + e)) {
      CurveCurveHit *on_boundary = record->curve == nullptr && record->end == record->start
                                       ? boundary_crossing_at(face, partner, record->start->position)
                                       : nullptr;
      start_hit = new CurveSurfaceHit(record->start_param,
                                      on_boundary != nullptr ? on_boundary : end_point_hit(record->start, side),
                                      nullptr, BS_UNDECIDED, HIT_KIND_NEITHER);
      start_hit->next = slot->first;
      slot->first = start_hit;
    } else {
      start_hit = slot->first;
    }
  }
  if (record->end != nullptr && Box3::contains_point(box, record->end->position) != 0) {
    const double e = curve_param_tolerance(record->curve, record->end_param);
    CurveSurfaceHit *last = slot->first;
    while (last != nullptr && last->next != nullptr) last = last->next;
    // A contact point with the same parameter at both ends finds its start hit here as the last
    // one and reuses it, so no second hit is made.
    if (last == nullptr || last->param <= record->end_param - e) {
      end_hit = new CurveSurfaceHit(record->end_param, end_point_hit(record->end, side), nullptr, BS_UNDECIDED,
                                    HIT_KIND_NEITHER);
      if (record->start == record->end && start_hit != nullptr) {
        // A closed curve ends where it starts: the end repeats the start's records.
        end_hit->side_a.hit = start_hit->side_a.hit;
        end_hit->side_b.hit = start_hit->side_b.hit;
        end_hit->object_a = start_hit->object_a;
        end_hit->object_b = start_hit->object_b;
        end_hit->curve_param_a = start_hit->curve_param_a;
        end_hit->curve_param_b = start_hit->curve_param_b;
      }
      if (last == nullptr)
        slot->first = end_hit;
      else
        last->next = end_hit;
    } else {
      end_hit = last;
    }
  }
  // The curve does not exist before its start or past its end, so those outer sides are outside
  // the face. One hit standing for both ends of a curveless contact keeps its sides as they are,
  // since no stretch of curve lies between them.
  if (record->curve != nullptr || start_hit != end_hit) {
    if (start_hit != nullptr) start_hit->side_a.relation = BS_OUTSIDE;
    if (end_hit != nullptr) end_hit->side_b.relation = BS_OUTSIDE;
  }
}

bool relation_lies_in_surface(int relation) {
  return relation == CS_UNDECIDED || relation == CS_ON || relation == CS_ON_BEYOND_BOX;
}

// A face without surface whose one loop holds one half-edge on the edge: the partner face the
// wall's hits are kept against. The half-edge names the edge but stays out of its partner ring:
// the ring is copied into the wire edges that run along the edge, and its faces are evaluated,
// while this face lives only for the length of one call.
struct WallFace {
  HalfEdge *half_edge = nullptr;
  Loop *loop = nullptr;
  Face *face = nullptr;
  WallFace(Edge *edge, int sense) {
    half_edge = new HalfEdge(nullptr, sense, nullptr, nullptr);
    half_edge->set_edge(edge);
    half_edge->set_next(half_edge);
    half_edge->set_previous(half_edge);
    loop = new Loop(half_edge, nullptr);
    face = new Face(loop, nullptr, nullptr, 0);
  }
  WallFace(const WallFace &) = delete;
  WallFace &operator=(const WallFace &) = delete;
  // Lost on the way out of an error too, within the step being rolled back.
  ~WallFace() {
    face->lose();
    loop->lose();
    half_edge->lose();
  }
};

// The partner face Q is no longer found on the partner's edges and vertices.
void forget_wall_hits(Face *partner, Face *wall) {
  auto forget = [wall](ModelObject *owner) {
    if (owner == nullptr) return;
    for_each_hits_attribute(owner, [wall](IntersectionPointAttribute *attribute) {
      // The attribute and its hits stay, only the pointer goes: the wall face is about to be lost,
      // and a later face made at the same address would otherwise be taken for it.
      if (attribute->partner_object == wall) attribute->partner_object = nullptr;
    });
  };
  for_each_face_half_edge(partner, [&](HalfEdge *h) {
    forget(h->edge);
    // A half-edge's start is its predecessor's end, so the start vertex needs a visit of its own
    // only at the head of an open chain.
    if (h->previous == nullptr) forget(h->start_vertex());
    forget(h->end_vertex());
  });
}

}  // namespace

// Matches by partner pointer, so a null partner asks for an attribute that names none, which
// pair_curves uses as the mark of a chosen face.
IntersectionCurveAttribute *face_pair_curve_attribute(Face *face, Face *partner) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Attribute *found = find_attribute(face, g_type_system_attribute, g_type_intersection_curve_attribute, -1, -1);
       found != nullptr;
       found = find_next_attribute(found, g_type_system_attribute, g_type_intersection_curve_attribute, -1, -1)) {
    guard.step(found);
    auto *attribute = static_cast<IntersectionCurveAttribute *>(found);
    if (attribute->partner_object == partner) return attribute;
  }
  return nullptr;
}

// Each boundary edge first bounds the curves with its hits, then has the hits filed as curve hits
// in the slots. The curve ends come after all half-edges are done, because bound_curve_ends
// decides by the first and last hit whether an end is already covered. The hits against partner
// must have been made by bi_face_pair_hits beforehand.
void bi_bound_pair_curves(Face *face, Transform *t, Face *partner, SurfaceIntersection *curves,
                          CurveSurfaceHitHolder *slots, int side, Box3 *box) {
  for_each_face_half_edge(face, [&](HalfEdge *h) {
    bi_bound_curves(h->edge, edge_hits_attribute(h->edge, partner), t, side, curves, box);
    // Read after the bounding, which may put a hit at the head of the edge's list.
    CurveCurveHit *hits = edge_hit_list(h->edge, partner);
    CurveCurveHit *next_hits = h->next == nullptr ? nullptr : edge_hit_list(h->next->edge, partner);
    edge_crossings_to_curve_hits(hits, h, t, next_hits, curves, slots, side);
  });
  CurveSurfaceHitHolder *slot = slots;
  for (SurfaceIntersection *record = curves; record != nullptr && slot != nullptr;
       record = record->next, slot = slot->next)
    bound_curve_ends(record, slot, side, box, face, partner);
  if (FILE *stream = bi_trace(BI_TRACE_POINTS))
    for (slot = slots; slot != nullptr; slot = slot->next) curve_surface_hits_print(slot->first, stream);
}

// Works on the hits that bi_face_pair_hits has already put on the edge. The edge becomes a curve
// record of its own, the partner face's boundary is met with a wall surface along the edge, and
// both hit lists go to the same cutting as ordinary curves. Nothing happens without a curve,
// without overlap with box, or with fewer than two hits, since a stretch needs two ends.
void bi_edge_against_face(HalfEdge *he, SurfaceDef *surf_a, Face *a, Transform *ta, SurfaceDef *surf_b, Face *b,
                          Transform *tb, int side, int opposite, Box3 *box) {
  Edge *edge = he->edge;
  Transform *own_t = side == 0 ? ta : tb;
  Face *partner = side == 0 ? b : a;
  Transform *partner_t = side == 0 ? tb : ta;
  SurfaceDef *own_surface = side == 0 ? surf_a : surf_b;
  SurfaceDef *partner_surface = side == 0 ? surf_b : surf_a;
  CurveCurveHit *hits = edge_hit_list(edge, partner);
  if (hits == nullptr || edge->curve == nullptr) return;
  Box3 working;
  edge_box(&working, edge, own_t);
  if (box3_overlap(&working, box) == 0) return;
  box3_intersect(working, &working, box);
  if (hits->next == nullptr) return;
  CurveCurveHit *first = hits;
  CurveCurveHit *last = hits;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  // The first and last hits are exempt, because the edge may leave the surface beyond them. With
  // three hits only the middle one is tested, with two none is, and last ends up on the final hit.
  for (CurveCurveHit *hit = hits->next; hit != nullptr; hit = hit->next) {
    guard.step(hit);
    if (hit->next != nullptr &&
        (!relation_lies_in_surface(hit->point->relation_before) ||
         !relation_lies_in_surface(hit->point->relation_after)))
      return;  // the edge really crosses the partner's surface there
    last = hit;
  }

  OwnedCurve wall_curve(edge->curve->transformed_definition(own_t, edge->sense != he->sense ? 1 : 0));
  std::unique_ptr<ParamCurveDef> own_pcurve(
      he->param_curve == nullptr ? nullptr : he->param_curve->transformed_definition(own_t, 0));
  OwnedSurface wall(make_curve_surface_intersector(wall_curve.get(), own_surface, own_pcurve.get()));
  if (wall == nullptr) return;
  const bool reflects = own_t != nullptr && own_t->reflection != 0;
  if (reflects) wall->reverse();

  // The wall's half-edge takes the opposite sense to he, as a neighbour face across the edge
  // would. The partner's hits are filed against q.face, and bi_bound_pair_curves finds them again
  // under it.
  WallFace q(edge, 1 - he->sense);
  bi_face_pair_hits(partner, partner_t, wall.get(), q.face, own_t, &working);
  // The wall was built from wall_curve, so it goes before that curve is reversed and released to
  // the record.
  wall.reset();

  Point3 start_at, end_at;
  point3_transform(start_at, he->start_vertex()->point->position, own_t);
  point3_transform(end_at, he->end_vertex()->point->position, own_t);
  Interval range;
  edge->param_range(&range);
  // Running a curve backwards negates its parameter: an edge range of [0, 2] becomes [-2, 0] for a
  // half-edge against the edge, with low still below high.
  if (he->sense == 1) range = Interval(-range.high, -range.low);
  // Without a mirroring placement the curve is reversed for side 0 with equal orientation and for
  // side 1 with opposite orientation; a mirroring one swaps the cases. For side 0, opposite 1 and
  // no mirror, the inner test gives true and reverse is false.
  const bool reverse = !(((side == 0) != (opposite == 0)) != reflects);
  if (reverse) {
    wall_curve->reverse();
    std::swap(start_at, end_at);
    range = Interval(-range.high, -range.low);
  }
  auto *start = new IntersectionEndPoint(start_at);
  auto *end = new IntersectionEndPoint(end_at);
  RecordList record;
  record.head = new SurfaceIntersection(wall_curve.release(), nullptr, start, end);
  SurfaceIntersection *k = record.head;
  k->start_param = range.low;
  k->end_param = range.high;
  if (partner_surface->needs_param_curves() != 0) {
    auto image = std::make_unique<ParamCurveDef>();
    image->from_projection(k->curve, partner_surface, g_resolution);
    (side == 1 ? k->param_curve_a : k->param_curve_b) = image.release();
  }

  SlotList own_slot, other_slot;
  own_slot.make(1);
  other_slot.make(1);
  const int which = reverse ? HIT_KIND_REVERSED : 0;
  double first_param = first->point->parameter;
  double last_param = last->point->parameter;
  CurveCurveHit *lead = first;
  CurveCurveHit *trail = last;
  // True when the record's curve runs against the edge, whose hit parameters then change sign and
  // order. Hits at 0.2 and 0.9 become -0.9 and -0.2, and the hit from 0.9 leads.
  if (reverse == (he->sense == 0)) {
    first_param = -first_param;
    last_param = -last_param;
    std::swap(first_param, last_param);
    std::swap(lead, trail);
  }
  auto *lead_hit = new CurveSurfaceHit(first_param, lead, he, BS_ON, which);
  auto *trail_hit = new CurveSurfaceHit(last_param, trail, he, BS_ON, which);
  lead_hit->next = trail_hit;
  own_slot.head->first = lead_hit;
  // Outward of the stretch the curve counts as outside, before the leading hit and after the
  // trailing one.
  lead_hit->side_a.relation = BS_OUTSIDE;
  trail_hit->side_b.relation = BS_OUTSIDE;

  // The partner belongs to the other body, hence 1 - side, and q.face is the key its hits were
  // filed under.
  bi_bound_pair_curves(partner, partner_t, q.face, k, other_slot.head, 1 - side, &working);
  CurveSurfaceHitHolder *slot_a = side == 0 ? own_slot.head : other_slot.head;
  CurveSurfaceHitHolder *slot_b = side == 0 ? other_slot.head : own_slot.head;
  // The lists leave their slots before the cutting, so the slot destructors do not free them
  // again.
  CurveSurfaceHit *hits_a = std::exchange(slot_a->first, nullptr);
  CurveSurfaceHit *hits_b = std::exchange(slot_b->first, nullptr);
  bi_cut_curve_by_faces(a, ta, b, tb, &working, k, hits_a, hits_b);
  // Has to run while q is still alive, as its destructor loses the face at the end of the
  // function.
  forget_wall_hits(partner, q.face);
}

// Order matters: the curves come first, so a pair without any returns before hits are put on its
// edges, and the hits must exist before either the coincident branch or the bounding reads them.
void bi_intersect_faces(Face *a, Transform *ta, Face *b, Transform *tb, Box3 *box) {
  trace_faces("pair", a, b);
  if (a->surface == nullptr || b->surface == nullptr) {
    raise_warning(MSG_BOOL_FACE_WITHOUT_SURFACE);
    return;
  }
  OwnedSurface sa = face_surface_in_frame(a, ta);
  OwnedSurface sb = face_surface_in_frame(b, tb);
  RecordList curves;
  curves.head = pair_curves(a, ta, sa.get(), b, tb, sb.get(), box);
  if (curves.head == nullptr) return;

  bi_face_pair_hits(a, ta, sb.get(), b, tb, box);
  bi_face_pair_hits(b, tb, sa.get(), a, ta, box);

  SurfaceIntersection *only = curves.head;
  // Coincident faces show as a single record with no curve whose first code is REL_ON. A single
  // curveless record with another code goes on to the bounding like any curve.
  if (only->next == nullptr && only->curve == nullptr && only->relation[0][0] == REL_ON) {
    const int mode = only->kind == SSI_SAME_NORMALS ? BI_COINCIDENT_SAME : BI_COINCIDENT_OPPOSITE;
    bi_face_pair_push(a, b, mode);
    for (int side = 0; side < 2; ++side)
      for_each_face_half_edge(side == 0 ? a : b, [&](HalfEdge *h) {
        if (h->partner == nullptr && h->edge != nullptr && h->edge->curve != nullptr)
          bi_edge_against_face(h, sa.get(), a, ta, sb.get(), b, tb, side, mode == BI_COINCIDENT_OPPOSITE ? 1 : 0, box);
      });
    return;
  }

  sa.reset();
  sb.reset();
  const int count = record_count(curves.head);
  SlotList slots_a, slots_b;
  // Both bodies get one holder per record, so the curve list and the two slot lists can be
  // consumed head by head.
  slots_a.make(count);
  slots_b.make(count);
  bi_bound_pair_curves(a, ta, b, curves.head, slots_a.head, 0, box);
  bi_bound_pair_curves(b, tb, a, curves.head, slots_b.head, 1, box);
  for (int index = 1; curves.head != nullptr; ++index) {
    if (count > 1)
      if (FILE *stream = bi_trace(BI_TRACE_POINTS)) std::fprintf(stream, "body intersect curve %d\n", index);
    SurfaceIntersection *record = curves.head;
    CurveSurfaceHit *hits_a = std::exchange(slots_a.head->first, nullptr);
    CurveSurfaceHit *hits_b = std::exchange(slots_b.head->first, nullptr);
    bi_cut_curve_by_faces(a, ta, b, tb, box, record, hits_a, hits_b);
    // The record leaves the list only after the cut, so an error during it still finds the record
    // owned by curves. Clearing next keeps the free from taking the rest of the list.
    curves.head = record->next;
    record->next = nullptr;
    lib_free_surface_intersections(&record);
    slots_a.pop();
    slots_b.pop();
  }
}

void bi_transfer_edge_hits(Face *a, Face *b, Transform *t, int mode) {
  for (Face *face : {a, b})
    for_each_face_half_edge(face, [&](HalfEdge *h) {
      for_each_hits_attribute(h->edge, [&](IntersectionPointAttribute *attribute) {
        TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
        for (CurveCurveHit *hit = attribute->hits; hit != nullptr; hit = hit->next) {
          guard.step(hit);
          if (auto *wire_edge = dynamic_cast<Edge *>(hit->link)) bi_transfer_pair_codes(wire_edge, a, b, t, mode);
        }
      });
    });
}

// Pairs each half-edge s on a, from the edge's separate ring, with a half-edge g on b from the
// edge's own partner ring. An edge lacking the separate ring, or an s with no fitting g, is left
// unchanged.
void bi_transfer_pair_codes(Edge *wire_edge, Face *a, Face *b, Transform *t, int mode) {
  RingAttribute *ring = bi_ring_attribute(wire_edge);
  if (ring == nullptr) return;
  for_each_partner(ring->half_edges, MSG_TOPOLOGY_LIST_TOO_LONG, [&](HalfEdge *s) {
    PairAttribute *s_pair = bi_pair_attribute(s);
    if (s_pair == nullptr || s_pair->entity != a) return;
    HalfEdge *g = nullptr;
    for_each_partner(wire_edge->half_edge, MSG_TOPOLOGY_LIST_TOO_LONG, [&](HalfEdge *member) {
      if (g != nullptr) return;
      PairAttribute *pair = bi_pair_attribute(member);
      // Faces of equal orientation use the edge in the same sense, opposite ones in opposite
      // senses; the first fitting member is taken.
      const bool sense_fits = mode == BI_COINCIDENT_SAME ? member->sense == s->sense : member->sense != s->sense;
      if (pair != nullptr && pair->entity == b && sense_fits) g = member;
    });
    if (g == nullptr) return;
    HalfEdge *s_partner = s->partner;
    PairAttribute *partner_pair = s_partner == nullptr ? nullptr : bi_pair_attribute(s_partner);
    // Has to happen before s_pair takes mode, because the test compares the old codes. If s and
    // its partner shared one first or second side code, the partner's is worked out afresh against
    // g, and a changed code is accepted only on a face listed as face_a of a coincident pair.
    if (partner_pair != nullptr && partner_pair != s_pair && partner_pair->relation == s_pair->relation &&
        (s_pair->relation == SHELL_RELATION_FIRST_SIDE || s_pair->relation == SHELL_RELATION_SECOND_SIDE)) {
      const int code = bi_point_face_relation(s_partner, t, g, nullptr);
      if (code != partner_pair->relation) {
        if (!face_in_a_pair(dynamic_cast<Face *>(partner_pair->entity)))
          raise_error(MSG_FACE_CODE_WITHOUT_PARTNER);
        partner_pair->set_relation(code);
      }
    }
    PairAttribute *g_pair = bi_pair_attribute(g);
    s_pair->set_relation(mode);
    g_pair->set_relation(mode);
    s_pair->set_partner(g_pair);
    g_pair->set_partner(s_pair);
  });
}
