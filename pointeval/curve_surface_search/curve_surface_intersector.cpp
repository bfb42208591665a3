// The curve-surface intersector: its signed-distance function with derivatives, the tracking of
// the domain sides an interval's ends lie on, and the classification of its solutions.

#include "pointeval/curve_surface_search/curve_surface_intersector.h"

#include <cmath>

#include "geometry/curves/curve_def.h"
#include "pointeval/curve_surface_search/curve_surface_constants.h"
#include "pointeval/curve_surface_search/curve_surface_span.h"
#include "pointeval/relations/distance_hessian.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/settings/tolerance.h"

namespace {

bool unset(double x) { return x == g_unset_double; }

// The cast is unchecked, so every record passed in must be a curve-surface one.
const CurveSurfacePointRecord *pair_of(const PointRecord *r) {
  return static_cast<const CurveSurfacePointRecord *>(r);
}

// The side a coincident piece from a to b runs along: one both ends lie on. The tracked side
// follows the interval prepared last, which for a piece ending at a corner may have been the
// corner alone, naming either of its two sides; then the side the two ends share is taken.
int piece_side(SurfaceAdaptor *surface, int tracked, const PointRecord *a, const PointRecord *b) {
  SurfacePoint at_a = pair_of(a)->surface_point;
  SurfacePoint at_b = pair_of(b)->surface_point;
  // The tracked side wins only if both ends still lie on it, so a stale value falls through to the
  // comparison below.
  if (tracked >= 0 && surface->on_boundary(tracked, &at_a, g_resolution) != 0 &&
      surface->on_boundary(tracked, &at_b, g_resolution) != 0)
    return tracked;
  int a0 = -1, a1 = -1, b0 = -1, b1 = -1;
  if (surface->boundary_of_point(&a0, &a1, &at_a, g_resolution) == 0 ||
      surface->boundary_of_point(&b0, &b1, &at_b, g_resolution) == 0)
    return -1;
  // With a on sides 0 and 2 and b on side 2 alone, a0 fails here and a1 gives 2. The test for side
  // >= 0 keeps two absent sides (-1) from matching each other.
  const auto at_end_b = [&](int side) { return side >= 0 && (side == b0 || side == b1); };
  if (at_end_b(a0)) return a0;
  return at_end_b(a1) ? a1 : -1;
}

}  // namespace

// Keeps the largest parameter given: records at 0.2, 0.4 and then 0.3 leave last_before at 0.4.
void IntersectorSolution::set_kind_before(const PointRecord *r) {
  RelationSolution::set_kind_before(r);
  if (unset(last_before) || last_before < r->t) last_before = r->t;
}

// The mirror case keeps the smallest parameter, so 0.9, 0.6 and then 0.7 leave 0.6.
void IntersectorSolution::set_kind_after(const PointRecord *r) {
  RelationSolution::set_kind_after(r);
  if (unset(first_after) || first_after > r->t) first_after = r->t;
}

CurveSurfaceIntersector::CurveSurfaceIntersector() = default;

CurveSurfaceIntersector::CurveSurfaceIntersector(CurveAdaptor *curve, SurfaceAdaptor *surface,
                                                 double tolerance_, double angle, int mode_)
    : CurveSurfaceRelation(curve, surface, tolerance_),
      mode(mode_),
      sin_min(angle != 0.0 ? std::sin(angle) : CSI_DEFAULT_SIN_MIN) {}

CurveSurfaceIntersector::~CurveSurfaceIntersector() { clear_spans(); }

// The casts to IntersectorSolution elsewhere in this class rely on solutions being created through
// this override.
RelationSolution *CurveSurfaceIntersector::new_solution(PointRecord *r) {
  return new IntersectorSolution(r);
}

void CurveSurfaceIntersector::set_solution(RelationSolution *s, int kind_before, int kind_after,
                                           PointRecord *end_record) {
  CurveSurfaceRelation::set_solution(s, kind_before, kind_after, end_record);
  if (end_record != nullptr)
    static_cast<IntersectorSolution *>(s)->boundary =
        piece_side(pair_record.surface_point.adaptor, first_side, s->record, end_record);
}

void CurveSurfaceIntersector::prepare_interval(const PointRecord *a, const PointRecord *b,
                                               int continuing) {
  CurveSurfaceRelation::prepare_interval(a, b, continuing);
  SurfaceAdaptor *surface = pair_record.surface_point.adaptor;
  // The sides are asked of copies: the records are the caller's and stay as they are.
  SurfacePoint at_a = pair_of(a)->surface_point;
  surface->boundary_of_point(&first_side, &second_side, &at_a, g_resolution);
  // With no distinct second end, both sides found at a stay tracked, even the two of a corner.
  if (b == nullptr || coincident_records(a, b) != 0) return;
  SurfacePoint at_b = pair_of(b)->surface_point;
  int b_first = -1;
  int b_second = -1;
  surface->boundary_of_point(&b_first, &b_second, &at_b, g_resolution);
  // An interval whose far end is on no side cannot run along one.
  if (b_first < 0) {
    first_side = -1;
    second_side = -1;
    return;
  }
  const auto on_b = [&](int side_index) { return side_index == b_first || side_index == b_second; };
  // The second side is tested first, so that only a side b also lies on can move up into
  // first_side. With a on sides 0 and 2 and b on 2, the result is first_side 2 and second_side -1.
  if (!on_b(second_side)) second_side = -1;
  if (!on_b(first_side)) {
    first_side = second_side;
    second_side = -1;
  }
}

// At a foot point the offset is along N, so the distance changes at the rate N . C'; the second
// derivative adds the surface's quadratic form to N . C''. For C = (t, 0, t * t) over the plane z
// = 0 with N up, t = 3 gives 9, 6 and 2. Derivatives that the result code does not support stay
// unset.
PointRecord *CurveSurfaceIntersector::evaluate_pair(CurvePoint *cp, SurfacePoint *sp) {
  double d = g_unset_double;
  double d1 = g_unset_double;
  double d2 = g_unset_double;
  cp->evaluate(2);
  DistanceHessian h;
  const int result = sp->distance_hessian(&d, &h, &cp->position);
  if (result < 2) {
    d1 = vec3_dot(h.normal, cp->first);
    if (result == 0) d2 = vec3_dot(h.normal, cp->second) + h.quadratic_form(cp->first);
  }
  pair_record.set(cp, sp, d, d1, d2, RECORD_SAMPLE);
  SurfaceAdaptor *surface = sp->adaptor;
  // A side is dropped at the first sample off it and comes back only through prepare_interval.
  if (second_side >= 0 && surface->on_boundary(second_side, sp, g_resolution) == 0)
    second_side = -1;
  if (first_side >= 0 && surface->on_boundary(first_side, sp, g_resolution) == 0) {
    first_side = second_side;
    second_side = -1;
  }
  // This is the relation's own record, overwritten by the next evaluation; callers that need it
  // longer copy it with keep_record.
  return &pair_record;
}

int CurveSurfaceIntersector::is_tangential(const PointRecord *r) {
  const CurveSurfacePointRecord *pair = pair_of(r);
  CurvePoint cp = pair->point;
  SurfacePoint sp = pair->surface_point;
  cp.evaluate(1);
  Vector3 n;
  sp.normal(n);
  const double along = vec3_dot(n, cp.first);
  // Compares the squared sine of the angle to the tangent plane without a root. A zero tangent
  // gives 0 < 0, hence not tangential.
  return along * along <
                 g_direction_tolerance * g_direction_tolerance * vec3_dot(cp.first, cp.first)
             ? 1
             : 0;
}

void CurveSurfaceIntersector::classify_solutions() {
  const CurveAdaptor *curve = record.point.adaptor;
  const double lo = curve->range.low;
  const double hi = curve->range.high;
  const double len = hi - lo;
  const bool periodic = curve->curve->is_periodic() != 0;
  for (RelationSolution *node = solutions; node != nullptr; node = node->next) {
    auto *n = static_cast<IntersectorSolution *>(node);
    auto *r = static_cast<CurveSurfacePointRecord *>(n->record);
    CurvePoint cp = r->point;
    cp.evaluate(1);
    const double speed = vec3_length(cp.first);
    Vector3 normal;
    r->surface_point.normal(normal);
    // The sine of the crossing angle: C' = (3, 0, 4) against the normal (0, 0, 1) gives 4 / 5 =
    // 0.8. A zero speed counts as 0.
    const double crossing = speed > 0.0 ? std::fabs(vec3_dot(cp.first, normal)) / speed : 0.0;
    const bool tangential =
        crossing < sin_min || (sin_min == 0.0 && r->flag == RECORD_TANGENTIAL);
    // A piece spanning the whole range leaves no curve on either side to walk.
    if (n->end != nullptr && n->end->t - r->t >= len - g_direction_tolerance) {
      n->kind_before = SIDE_IN_BAND_TO_END;
      n->kind_after = SIDE_IN_BAND_TO_END;
    } else {
      // Walks from the solution to the range's ends settle the sides the search left open and
      // bracket a touching solution by where the curve leaves the band.
      const auto walk_side = [&](int kind, double bracket, double target, bool before) {
        if (!(kind == SIDE_UNDETERMINED ||
              (kind != SIDE_IN_BAND_TO_END && tangential && unset(bracket))))
          return;
        prepare_interval(r, n->end, 1);
        const PointRecord *x = walk_root_to(r, target);
        // A failed walk leaves kind and bracket as they were; the abort code is cleared so that it
        // does not spoil the next walk.
        if (abort_code != RELATION_ABORT_NONE || x == nullptr) {
          abort_code = RELATION_ABORT_NONE;
          return;
        }
        // Out of the band, the record tells the side and sets the bracket; still in the band, the
        // walk got to its target without leaving the surface.
        if (!x->in_band(tolerance)) {
          if (before) {
            n->set_kind_before(x);
          } else {
            n->set_kind_after(x);
          }
        } else if (before) {
          n->kind_before = SIDE_IN_BAND_TO_END;
          n->last_before = target;
        } else {
          n->kind_after = SIDE_IN_BAND_TO_END;
          n->first_after = target;
        }
      };
      // A periodic curve is walked one full turn: with length 1 and a root at 0.25, the targets
      // are -0.75 and 1.25.
      walk_side(n->kind_before, n->last_before, periodic ? r->t - len : lo, true);
      walk_side(n->kind_after, n->first_after, periodic ? r->t + len : hi, false);
    }
    // Refinement follows a piece over its brackets when both are set, so crossing solutions must
    // not keep any.
    if (!tangential) {
      n->last_before = g_unset_double;
      n->first_after = g_unset_double;
    }
  }
}
