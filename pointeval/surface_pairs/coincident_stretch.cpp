// Coincident boundary stretches of a surface pair.

#include "pointeval/surface_pairs/coincident_stretch.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "pointeval/curve_surface_search/boundary_contact_relation.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "runtime/settings/tolerance.h"

namespace {

bool spline_empty(const CurveDef *curve) {
  return static_cast<const SplineCurveDef *>(curve)->implementation() == nullptr;
}

}  // namespace

CurveDef *split_off_piece(CurveDef **rest, const Interval &range, double t, const Point3 *at) {
  CurveDef *curve = *rest;
  if (curve == nullptr) return nullptr;
  if (curve->kind() == CURVE_SPLINE) {
    CurveDef *piece = curve->split_at(t, at);
    if (piece != nullptr && spline_empty(piece)) {
      delete piece;
      piece = nullptr;
    }
    if (spline_empty(curve)) {
      delete curve;
      *rest = nullptr;
    }
    return piece;
  }
  if (t <= range.low + g_direction_tolerance) return nullptr;
  if (t >= range.high - g_direction_tolerance) {
    *rest = nullptr;
    return curve;
  }
  return curve->clone();
}

namespace {

// Sign tests of the stretch compare with this; the arcs of its cuts merge within it.
constexpr double STRETCH_SIGN_THRESHOLD = 0.0;

using RecordHolder = std::unique_ptr<BoundaryPointRecord>;

// The rest of the boundary curve still to be cut, deleted on every way out unless handed on.
struct RestCurve {
  explicit RestCurve(CurveDef *curve_) : curve(curve_) {}
  RestCurve(const RestCurve &) = delete;
  RestCurve &operator=(const RestCurve &) = delete;
  ~RestCurve() { delete curve; }
  CurveDef *release() {
    CurveDef *c = curve;
    curve = nullptr;
    return c;
  }
  CurveDef *curve;
};

BoundaryPointRecord *kept_record(BoundaryContactRelation &relation, CurvePoint *cp,
                                 SurfacePoint *sp) {
  PointRecord *r = relation.evaluate_pair(cp, sp);
  return static_cast<BoundaryPointRecord *>(relation.keep_record(r));
}

// The stretch of one side being cut: the problem, the side and which pair point is whose.
struct StretchCut {
  SurfacePairProblem *problem;
  LinearParamMap *side;
  bool side_on_first;
  SurfacePoint *own;
  SurfacePoint *other;

  StretchCut(SurfacePairProblem *problem_, LinearParamMap *side_)
      : problem(problem_), side(side_) {
    SurfacePointPair &pair = problem->pair_conic.pair;
    side_on_first = side->adaptor->surface == pair.first.adaptor->surface;
    own = side_on_first ? &pair.first : &pair.second;
    other = side_on_first ? &pair.second : &pair.first;
  }

  // The working pair at a boundary record, its conic built; 0 when the conic cannot be had.
  int place_at(const BoundaryPointRecord &r) {
    problem->pair_conic.pair.clear_tangent();
    *other = r.surface_point;
    *own = r.own_point;
    return problem->local_conic();
  }

  // The orientation flag of a piece turned for records kept in surface A's sense and for an
  // own surface whose normal runs against Su x Sv.
  bool oriented(bool flag) const {
    if (side->adaptor->surface != problem->adaptor_a->surface) flag = !flag;
    if (own->adaptor->surface->is_left_handed() != 0) flag = !flag;
    return flag;
  }

  // The side's unit direction in the first surface's normalised parameters at the own point.
  ParamVec2 side_direction() {
    const ParamVec2 d = side->derivative();
    Param2 first;
    if (side_on_first) {
      first = Param2(d.du, d.dv);
    } else {
      SurfacePoint &second = *own;
      second.evaluate(1);
      Vector3 along;
      vec3_add(along, Vector3(d.du * second.Su.x, d.du * second.Su.y, d.du * second.Su.z),
               Vector3(d.dv * second.Sv.x, d.dv * second.Sv.y, d.dv * second.Sv.z));
      problem->pair_conic.pair.first.param_direction(first, along);
      if (first.u == g_unset_double) return ParamVec2(0.0, 0.0);
    }
    return ParamDir2(first.u / problem->u_len, first.v / problem->v_len);
  }

  // The slots of the arc that continue along the boundary.
  void attach_boundary(ConicArc *node, const RelationSolution *s) {
    if (node->kind == ARC_KIND_POINT_LIKE) {
      node->attach(s->kind_before == SIDE_NOT_POSITIVE ? 1 : 0, g_arc_slot_boundary);
      node->attach(s->kind_after == SIDE_POSITIVE ? 1 : 0, g_arc_slot_boundary);
      return;
    }
    const ParamVec2 d = side_direction();
    const double across0 = std::fabs(param_vec2_cross(node->branch_direction(0), d));
    const double across1 = std::fabs(param_vec2_cross(node->branch_direction(1), d));
    const int s0 = across1 <= across0 ? 1 : 0;
    node->set_slot(s0, g_arc_slot_boundary);
    node->set_slot(s0 + 2, g_arc_slot_boundary);
  }

  // piece over [a, b] recorded in its orientation: reversed (and its bounds negated) for flag.
  void emit(CurveDef *piece, double a, double b, int e, bool flag, FoundPointNode *start,
            FoundPointNode *end) {
    if (flag) {
      piece->reverse();
      problem->add_boundary_piece(&piece, -b, -a, e, end, start);
    } else {
      problem->add_boundary_piece(&piece, a, b, e, start, end);
    }
  }
};

}  // namespace

void SurfacePairProblem::add_coincident_stretch(LinearParamMap *side, const Interval &stretch,
                                                CurvePoint *cp0, SurfacePoint *sp0,
                                                CurvePoint *cp1, SurfacePoint *sp1) {
  StretchCut cut(this, side);
  SurfaceAdaptor *other_adaptor = cut.other->adaptor;
  BoundaryContactRelation contact(side, other_adaptor);
  RecordHolder s0(kept_record(contact, cp0, sp0));
  RecordHolder s1(kept_record(contact, cp1, sp1));
  // Without both ends the sense of the stretch is unknown: it is left to the later stages.
  if (s0 == nullptr || s1 == nullptr) return;
  contact.solve_between(s0.get(), s1.get());

  double t0 = stretch.low, t1 = stretch.high;
  const CurveDef *curve = side->curve->curve;
  const Interval range = side->curve->range;
  const bool wraps = curve->is_periodic() != 0 && t0 < range.low + g_direction_tolerance &&
                     t1 > range.high - g_direction_tolerance;
  RestCurve holder(curve->clone());
  CurveDef *&rest = holder.curve;
  if (curve->kind() == CURVE_SPLINE && !wraps) {
    delete split_off_piece(&rest, Interval(t0, t1), t0, nullptr);
    CurveDef *inside = split_off_piece(&rest, Interval(t0, t1), t1, nullptr);
    delete rest;
    rest = inside;
  }

  int e = 0;
  BoundaryCurvatureRelation curvature(side, other_adaptor);
  PointRelation *cuts = &contact;
  const RelationSolution *only = contact.solutions;
  if (only != nullptr && only->next == nullptr && only->end != nullptr &&
      only->end->t - only->record->t >= t1 - t0 - g_direction_tolerance) {
    // Tangent all along: where the normal curvatures cross over decides the cuts.
    for (BoundaryPointRecord *r : {s0.get(), s1.get()}) {
      const PointRecord *k = curvature.evaluate_pair(&r->point, &r->surface_point);
      if (k == nullptr) continue;
      r->value = k->value;
      r->first = k->first;
      r->second = k->second;
      r->flag = RECORD_SAMPLE;
    }
    curvature.solve_between(s0.get(), s1.get());
    cuts = &curvature;
    Vector3 own_normal, other_normal;
    s0->own_point.normal(own_normal);
    s0->surface_point.normal(other_normal);
    e = vec3_dot(own_normal, other_normal) > STRETCH_SIGN_THRESHOLD ? 1 : -1;
    if (cuts->solutions != nullptr && cuts->solutions->end != nullptr) {
      if (rest != nullptr) {
        CurveDef *whole = holder.release();
        add_boundary_piece(&whole, t0, t1, e, nullptr, nullptr);
      }
      return;
    }
  }

  double a = t0, join_end = t1;
  FoundPointNode *previous = nullptr, *join = nullptr;
  bool emitted_node = false;
  int last_kind_after = SIDE_UNDETERMINED;
  bool wrapping = wraps;
  for (const RelationSolution *s = cuts->solutions; s != nullptr; s = s->next) {
    const auto &r = *static_cast<const BoundaryPointRecord *>(s->record);
    const double b = r.t;
    if (cut.place_at(r) == 0) continue;
    ConicArc *node = add_conic(&pair_conic, STRETCH_SIGN_THRESHOLD);
    if (node == nullptr) continue;
    if (e == 0) cut.attach_boundary(node, s);
    Point3 at = r.point.position;
    const bool had_rest = rest != nullptr;
    CurveDef *piece = had_rest ? split_off_piece(&rest, Interval(t0, t1), b, &at) : nullptr;
    if (wrapping) {
      // The loop is opened at its first cut: the last piece runs on past the seam to this node,
      // so whatever was split off before it is part of that piece.
      wrapping = false;
      join = node;
      join_end = b + (t1 - t0);
      if (rest == nullptr)
        rest = piece;
      else
        delete piece;
      piece = nullptr;
      Interval opened;
      if (rest != nullptr) {
        rest->param_range(&opened, nullptr);
        t0 = opened.low;
        t1 = opened.high;
      }
    } else if (had_rest && (piece == nullptr || rest == nullptr)) {
      // The cut lies at an end of the stretch: its arc moves onto that end exactly.
      const BoundaryPointRecord &end = piece == nullptr ? *s0 : *s1;
      if (cut.place_at(end) != 0) node->reset_from(&pair_conic, node->merge_radius);
    }
    if (piece != nullptr) {
      if (e == 0 && s->kind_before != SIDE_POSITIVE && s->kind_before != SIDE_NOT_POSITIVE) {
        delete piece;
      } else {
        const bool flag = e == 0 && cut.oriented(s->kind_before == SIDE_NOT_POSITIVE);
        cut.emit(piece, a, b, e, flag, previous, node);
      }
    }
    a = b;
    previous = node;
    emitted_node = true;
    last_kind_after = s->kind_after;
  }
  if (rest == nullptr) return;
  bool flag = false;
  if (e == 0) flag = cut.oriented(emitted_node ? last_kind_after == SIDE_NOT_POSITIVE : s1->value < 0.0);
  cut.emit(holder.release(), a, join_end, e, flag, previous, join);
}
