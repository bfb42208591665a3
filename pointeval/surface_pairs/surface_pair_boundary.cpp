// The boundary walk of the general surface-pair intersector.

#include "pointeval/surface_pairs/surface_pair_boundary.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/curve_point.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/evaluation/surface_point.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/tolerance.h"

namespace {

// The samples of a stretch lie at these fractions of it, 1 to 4 times this one: all inside.
constexpr double STRETCH_SAMPLE_FRACTION = 0.2;
constexpr int STRETCH_SAMPLES = 4;

void place_if_unset(SurfacePoint *point) {
  if (point->is_unset() != 0) point->locate(point->position);
}

}  // namespace

double periodic_param_into_range(double t, double period, double low, double high) {
  // A non-positive period cannot move t: only the clamping applies.
  if (period > 0.0) {
    while (t < low - g_direction_tolerance) t += period;
    while (t > high + g_direction_tolerance) t -= period;
  }
  if (t < low) t = low;
  if (t > high) t = high;
  return t;
}

int stretch_boundary_index(LinearParamMap *side, const Interval &stretch, SurfacePoint *start,
                           SurfacePoint *end) {
  SurfaceAdaptor *other = start->adaptor;
  place_if_unset(start);
  place_if_unset(end);
  int a0 = -1, a1 = -1, b0 = -1, b1 = -1;
  if (other->boundary_of_point(&a0, &a1, start, g_resolution) == 0) return -1;
  if (other->boundary_of_point(&b0, &b1, end, g_resolution) == 0) return -1;
  const auto at_end = [&](int index) { return index >= 0 && (index == b0 || index == b1); };
  int candidate = -1;
  int spare = -1;
  if (at_end(a0)) {
    candidate = a0;
    spare = a1;
  } else if (at_end(a1)) {
    candidate = a1;
  } else {
    return -1;
  }
  const Param2 from = start->uv;
  const Param2 to = end->uv;
  const double length = stretch.high - stretch.low;
  for (int i = 1; i <= STRETCH_SAMPLES; ++i) {
    const double fraction = i * STRETCH_SAMPLE_FRACTION;
    CurvePoint cp(side->curve, stretch.low + fraction * length);
    cp.evaluate(0);
    SurfacePoint sample(other, Param2(from.u + fraction * (to.u - from.u),
                                      from.v + fraction * (to.v - from.v)));
    if (sample.foot_point_newton(cp.position) == 0) return -1;
    int s0 = -1, s1 = -1;
    if (other->boundary_of_point(&s0, &s1, &sample, g_resolution) == 0) return -1;
    const auto on_sample = [&](int index) { return index >= 0 && (index == s0 || index == s1); };
    if (on_sample(candidate)) continue;
    if (!on_sample(spare)) return -1;
    candidate = spare;
    spare = -1;
  }
  return candidate;
}

// --- the boundary walk ---------------------------------------------------------------------------

const ParamBox g_unit_param_box(Param2(0.0, 0.0), Param2(1.0, 1.0));

namespace {

// Sign tests of the walk compare with this, and a hit without a known spread merges within it.
constexpr double BOUNDARY_SIGN_THRESHOLD = 0.0;
// The smallest crossing angle the curve-surface intersector treats as a crossing: its default.
constexpr double BOUNDARY_CROSSING_ANGLE = 0.0;
// The boundary curves are searched in the intersector's single-curve mode.
constexpr int BOUNDARY_INTERSECTOR_MODE = 1;

// What the walk needs of one hit, from either intersector.
struct BoundaryHit {
  bool behind_before = false, front_before = false;
  bool behind_after = false, front_after = false;
  // The boundary curve enters the other surface's front side here (the crossing's direction).
  bool enters = false;
  // The touching test's sense is turned.
  bool touch_inverted = false;
  bool tangential = false;
  // The list intersector's crossings are wrapped into the square before they are filed.
  bool prepare_crossing = false;
  double radius = BOUNDARY_SIGN_THRESHOLD;
};

// The list of the curve-surface intersector, returned to its pool on every way out.
struct HitList {
  explicit HitList(IntersectionPoint *first) : head(first) {}
  HitList(const HitList &) = delete;
  HitList &operator=(const HitList &) = delete;
  ~HitList() { lib_free_intersection_points(head); }
  IntersectionPoint *head;
};

// The walk over one side: the problem, the side and which pair point is whose.
struct BoundaryWalk {
  SurfacePairProblem *problem;
  LinearParamMap *side;
  bool side_on_first;
  SurfacePoint *own;
  SurfacePoint *other;
  Interval range;

  BoundaryWalk(SurfacePairProblem *problem_, LinearParamMap *side_)
      : problem(problem_), side(side_), range(side_->curve->range) {
    SurfacePointPair &pair = problem->pair_conic.pair;
    side_on_first = side->adaptor->surface == pair.first.adaptor->surface;
    own = side_on_first ? &pair.first : &pair.second;
    other = side_on_first ? &pair.second : &pair.first;
  }

  const CurveDef *curve() const { return side->curve->curve; }
  bool periodic() const { return curve()->is_periodic() != 0; }
  double into_range(double t) const {
    return periodic_param_into_range(t, curve()->period(), range.low, range.high);
  }
  // Only a stretch along one of the second surface's sides that the done array holds marks it:
  // the index of a stretch found on the second surface's own sides names a side of the first.
  void mark_second_side(int index) {
    const int held = static_cast<int>(std::size(problem->second_boundary_done));
    if (side_on_first && index >= 0 && index < held) problem->second_boundary_done[index] = 1;
  }
  void stretch(double t, double t_end, CurvePoint *cp0, SurfacePoint *sp0, CurvePoint *cp1,
               SurfacePoint *sp1, int index);
  // Classifies and files a hit once the working pair has been placed at it.
  void file_hit(const BoundaryHit &hit, const CurvePoint &at);
  void walk_spline_solutions(CurveSurfaceIntersector &intersector);
  void walk_hit_list(IntersectionPoint *first);
};

// An unwrapped end of a periodic stretch lies after its start: an end before it moves one period
// on, or the start one period back when it lies in the upper half of the range.
void unwrap_stretch(const BoundaryWalk &walk, double *t, double *t_end) {
  if (!walk.periodic()) return;
  *t_end = walk.into_range(*t_end);
  if (*t_end >= *t) return;
  if (*t > walk.range.mid())
    *t -= walk.curve()->period();
  else
    *t_end += walk.curve()->period();
}

void BoundaryWalk::stretch(double t, double t_end, CurvePoint *cp0, SurfacePoint *sp0,
                           CurvePoint *cp1, SurfacePoint *sp1, int index) {
  // A stretch whose contact could not be sampled adds nothing and covers no side.
  const SurfaceIntersection *before = problem->results;
  problem->add_coincident_stretch(side, Interval(t, t_end), cp0, sp0, cp1, sp1);
  if (problem->results != before) mark_second_side(index);
}

void BoundaryWalk::file_hit(const BoundaryHit &hit, const CurvePoint &at) {
  SurfacePairConic &conic = problem->pair_conic;
  SurfacePointPair &pair = conic.pair;
  if (pair.first.adaptor->is_outside(&pair.first, g_resolution) != 0 ||
      pair.second.adaptor->is_outside(&pair.second, g_resolution) != 0)
    return;
  if (problem->local_conic() == 0) return;
  const double r = hit.radius;
  if (hit.tangential || conic.gradient_squared() < g_direction_tolerance * g_direction_tolerance) {
    Conic2 *kept = conic.clone();
    if (kept == nullptr) return;
    Conic2 *q = problem->find_singular_point(&conic, &g_unit_param_box);
    if (q != nullptr && std::fabs(q->c0) <= g_resolution) {
      const DiagonalConic2 &frame = q->principal();
      const bool elliptic = std::fabs(frame.A) >= g_direction_tolerance &&
                            std::fabs(frame.C) >= g_direction_tolerance &&
                            frame.A * frame.C > BOUNDARY_SIGN_THRESHOLD;
      if (elliptic && frame.A * frame.A + frame.C * frame.C >= g_resolution * g_resolution)
        problem->add_isolated_point(q, r);
      else
        problem->add_conic(q, r);
      delete kept;
      return;
    }
    conic = *static_cast<SurfacePairConic *>(kept);
    delete kept;
  }
  const bool left_handed = side->adaptor->surface->is_left_handed() != 0;
  if (hit.behind_before != hit.behind_after || hit.front_before != hit.front_after) {
    if (hit.prepare_crossing) problem->prepare_point(&conic);
    bool d = hit.enters;
    if (side->forward == 0) d = !d;
    if (left_handed) d = !d;
    if (side_on_first) d = !d;
    if (d)
      problem->add_forward_start(&conic, r);
    else
      problem->add_backward_start(&conic, r);
    return;
  }
  bool k = side->forward != 0;
  if (left_handed) k = !k;
  if (side_on_first) k = !k;
  if (hit.touch_inverted) k = !k;
  CurvePoint tangent_at = at;
  tangent_at.evaluate(1);
  Vector3 n1, n2, across;
  pair.first.normal(n1);
  pair.second.normal(n2);
  vec3_cross(across, n1, n2);
  if (vec3_dot(across, tangent_at.first) < BOUNDARY_SIGN_THRESHOLD) k = !k;
  if (!k) {
    // The boundary only touches the other surface from outside the face.
    problem->add_isolated_point(&conic, r);
    return;
  }
  const Param2 origin = conic.origin;
  Conic2 *on_curve = problem->find_curve_point(&conic, &g_unit_param_box);
  if (on_curve == nullptr) on_curve = problem->conic_at(origin);
  if (on_curve != nullptr) problem->add_point(on_curve, r);
}

bool is_strictly_inside(SurfacePoint *p) {
  return p->adaptor->is_strictly_inside(p, g_resolution) != 0;
}

void BoundaryWalk::walk_spline_solutions(CurveSurfaceIntersector &intersector) {
  for (RelationSolution *s = intersector.solutions; s != nullptr; s = s->next) {
    auto *solution = static_cast<IntersectorSolution *>(s);
    auto *start = static_cast<CurveSurfacePointRecord *>(solution->record);
    auto *end = static_cast<CurveSurfacePointRecord *>(solution->end);
    double t = start->t;
    if (periodic()) t = into_range(t);
    if (end != nullptr &&
        (solution->kind_before == SIDE_IN_BAND_TO_END || !is_strictly_inside(&start->surface_point)) &&
        (solution->kind_after == SIDE_IN_BAND_TO_END || !is_strictly_inside(&end->surface_point))) {
      double t_end = end->t;
      unwrap_stretch(*this, &t, &t_end);
      if (std::fabs(t - t_end) <= g_direction_tolerance) continue;
      stretch(t, t_end, &start->point, &start->surface_point, &end->point, &end->surface_point,
              solution->boundary);
      continue;
    }
    if (range.contains_value(t) == 0) continue;
    problem->pair_conic.pair.clear_tangent();
    *other = start->surface_point;
    own->set_param(side->eval(t));
    BoundaryHit hit;
    hit.behind_before = solution->kind_before == SIDE_NOT_POSITIVE;
    hit.front_before = solution->kind_before == SIDE_POSITIVE;
    hit.behind_after = solution->kind_after == SIDE_NOT_POSITIVE;
    hit.front_after = solution->kind_after == SIDE_POSITIVE;
    hit.enters = hit.front_before || hit.behind_after;
    hit.touch_inverted = solution->kind_before != SIDE_NOT_POSITIVE;
    hit.tangential = start->flag == RECORD_TANGENTIAL || intersector.is_tangential(start) != 0;
    if (solution->last_before != g_unset_double && solution->first_after != g_unset_double) {
      hit.radius = std::max(solution->first_after - start->t, start->t - solution->last_before);
      if (hit.radius != 0.0) hit.radius /= range.length();
    }
    file_hit(hit, start->point);
  }
}

bool behind_code(int code) { return code == CS_INSIDE || code == CS_TOUCH_INSIDE; }
bool front_code(int code) { return code == CS_OUTSIDE || code == CS_TOUCH_OUTSIDE; }
bool stretch_code(int code) { return code == CS_ON || code == CS_ON_BEYOND_BOX; }

void BoundaryWalk::walk_hit_list(IntersectionPoint *first) {
  for (IntersectionPoint *h = first; h != nullptr; h = h->next) {
    const int before = h->relation_before, after = h->relation_after;
    double t = h->parameter;
    if (before == CS_ON_BEYOND_BOX)
      t = range.low;
    else if (periodic())
      t = into_range(t);
    if (stretch_code(before) && stretch_code(after)) {
      const bool to_high = before == CS_ON_BEYOND_BOX || h->next == nullptr;
      double t_end = to_high ? range.high : h->next->parameter;
      unwrap_stretch(*this, &t, &t_end);
      if (range.contains_value(t) == 0) t = range.low;
      if (range.contains_value(t_end) == 0) t_end = range.high;
      // A stretch that begins here ends at the next hit, which is not a hit of its own.
      IntersectionPoint *end_hit = before == CS_ON ? h->next : nullptr;
      if (end_hit != nullptr) h = end_hit;
      if (std::fabs(t - t_end) <= g_direction_tolerance) continue;
      // The ends on the other surface are known by their positions: not every intersector
      // leaves the surface parameters in its records.
      CurvePoint cp0(side->curve, t), cp1(side->curve, t_end);
      cp0.evaluate(0);
      cp1.evaluate(0);
      SurfacePoint sp0(other->adaptor, cp0.position), sp1(other->adaptor, cp1.position);
      stretch(t, t_end, &cp0, &sp0, &cp1, &sp1,
              stretch_boundary_index(side, Interval(t, t_end), &sp0, &sp1));
      continue;
    }
    if (range.contains_value(t) == 0) continue;
    problem->pair_conic.pair.clear_tangent();
    other->set_param(g_unset_param2);
    if (other->locate(h->position) == 0) other->foot_point_newton(h->position);
    own->set_param(side->eval(t));
    own->foot_point_newton(h->position);
    BoundaryHit hit;
    // A touching hit stays on one side: its codes count as behind and in front.
    hit.behind_before = behind_code(before);
    hit.front_before = front_code(before);
    hit.behind_after = behind_code(after);
    hit.front_after = front_code(after);
    hit.enters = before == CS_OUTSIDE || after == CS_INSIDE;
    hit.touch_inverted = front_code(before);
    hit.tangential = before == CS_TOUCH_INSIDE || before == CS_TOUCH_OUTSIDE ||
                     after == CS_TOUCH_INSIDE || after == CS_TOUCH_OUTSIDE;
    if (h->range_flag != 0) {
      hit.radius = std::max(h->range_high - t, t - h->range_low);
      if (hit.radius != 0.0) hit.radius /= range.length();
    }
    hit.prepare_crossing = true;
    file_hit(hit, CurvePoint(side->curve, t));
  }
}

}  // namespace

void intersect_boundary_curve(SurfacePairProblem *problem, LinearParamMap *side) {
  // A side whose surface cannot make its curve has nothing to intersect.
  if (side == nullptr || side->curve == nullptr || side->curve->curve == nullptr) return;
  BoundaryWalk walk(problem, side);
  CurveSurfaceIntersector intersector(side->curve, walk.other->adaptor, g_resolution,
                                      BOUNDARY_CROSSING_ANGLE, BOUNDARY_INTERSECTOR_MODE);
  if (intersector.intersect_splines() != 0) {
    intersector.refine_at_boundaries();
    walk.walk_spline_solutions(intersector);
    return;
  }
  CurvePoint start(side->curve, walk.range.low), end(side->curve, walk.range.high);
  start.evaluate(0);
  end.evaluate(0);
  CurveBounds bounds(&start.position, start.t, &end.position, end.t);
  HitList hits(g_csi_intersect(walk.curve(), walk.other->adaptor->surface, &bounds, nullptr));
  walk.walk_hit_list(hits.head);
}
