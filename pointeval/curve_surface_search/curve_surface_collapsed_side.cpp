// The route of the curve-surface intersector past a collapsed side of a spline surface: the
// nearest point of the curve to the pole, the walks from there that tell a curve passing the
// pole from one crossing it or lying in the surface through it, the surface without the pole's
// neighbourhood, and the moving of solutions back onto the intersector's own adaptors.

#include "pointeval/curve_surface_search/curve_surface_collapsed_side.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "geometry/spline/spline_surface_def.h"
#include "pointeval/relations/curve_closest_point.h"
#include "pointeval/curve_surface_search/curve_surface_constants.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/relations/relation_constants.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

void delete_solutions(RelationSolution *list) {
  while (list != nullptr) {
    RelationSolution *next = list->next;
    delete list;
    list = next;
  }
}

double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

double speed_at(CurveAdaptor *curve, double t) {
  CurvePoint p(curve, t);
  p.evaluate(1);
  return vec3_length(p.first);
}

// The cosine between the non-vanishing first derivative of the point (on a collapsed side) and d.
double side_cosine(const SurfacePoint &p, const Vector3 &d) {
  SurfacePoint q = p;
  q.evaluate(1);
  const bool u_free = p.status == SURFACE_POINT_V_LOW_SIDE || p.status == SURFACE_POINT_V_HIGH_SIDE;
  const Vector3 &along = u_free ? q.Sv : q.Su;
  return vec3_dot(along, d) / (vec3_length(along) * vec3_length(d));
}

// The pole point turned so that its non-vanishing derivative runs along +d: the walk from the
// pole seeds its foot points from there, and a seed on the opposite meridian would lead them
// through the pole, out of the domain. orient_at_degenerate finds the line of d; where it chose
// the opposite sense, the free parameter is scanned for the right one and refined by
// golden-section search.
void orient_pole_along(SurfacePoint *pole, const Vector3 &d) {
  pole->orient_at_degenerate(d);
  if (side_cosine(*pole, d) >= 0.0) return;
  const int status = pole->status;
  const bool u_free = status == SURFACE_POINT_V_LOW_SIDE || status == SURFACE_POINT_V_HIGH_SIDE;
  const Interval range = u_free ? pole->adaptor->box.u : pole->adaptor->box.v;
  const auto cosine_at = [&](double w) {
    SurfacePoint q = *pole;
    q.set_param(u_free ? w : q.uv.u, u_free ? q.uv.v : w);
    q.status = status;
    return side_cosine(q, d);
  };
  const double step = (range.high - range.low) / CSI_POLE_SENSE_SAMPLES;
  double best_w = range.low;
  double best = -2.0;
  for (int k = 0; k <= CSI_POLE_SENSE_SAMPLES; ++k) {
    const double c = cosine_at(range.low + k * step);
    if (c > best) {
      best = c;
      best_w = range.low + k * step;
    }
  }
  double lo = std::fmax(range.low, best_w - step);
  double hi = std::fmin(range.high, best_w + step);
  constexpr double golden = 0.618033988749894848;
  for (int k = 0; k < CSI_POLE_SENSE_ITERATIONS && hi - lo > g_direction_tolerance; ++k) {
    const double m1 = hi - golden * (hi - lo);
    const double m2 = lo + golden * (hi - lo);
    if (cosine_at(m1) > cosine_at(m2)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  const double w = 0.5 * (lo + hi);
  pole->set_param(u_free ? w : pole->uv.u, u_free ? pole->uv.v : w);
}

// The walk from the pole towards one end of the curve.
constexpr int POLE_NOT_WALKED = 0;  // at that end already, or the walk aborted
constexpr int POLE_IN_BAND = 1;     // the curve still lies in the surface at the end
constexpr int POLE_LEFT_BAND = 2;

}  // namespace

void CollapsedSidePlan::release() {
  delete trimmed;
  delete before;
  delete after;
  delete_solutions(solutions);
  trimmed = nullptr;
  before = nullptr;
  after = nullptr;
  solutions = nullptr;
  done = 0;
}

PoleApproach::~PoleApproach() { delete_solutions(solutions); }

void curve_piece_beyond(CurveAdaptor *curve, double tc, double radius, double tol,
                        std::optional<Interval> *out, int after) {
  const double speed = speed_at(curve, tc);
  const double r = radius / speed;
  const double tol_t = tol / speed;
  const Interval &range = curve->range;
  if (after != 0) {
    if (range.high - (tc + r) >= tol_t) *out = Interval(tc + r, range.high);
  } else if ((tc - r) - range.low >= tol_t) {
    *out = Interval(range.low, tc - r);
  }
}

ParamBox *param_box_from_intervals(ParamBox *out, const Interval *u, const Interval *v) {
  *out = ParamBox(*u, *v);
  return out;
}

double greville_abscissa(const double *knots, int i, int degree) {
  double sum = 0.0;
  for (int k = 1; k <= degree; ++k) sum += knots[i + k];
  return degree > 0 ? sum / degree : knots[i];
}

double pointlist_max_distance(const SplineCurveData *curve, const Point3 &p) {
  int dimension = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *knots = nullptr;
  SplineCurveData::to_arrays(curve, &dimension, &degree, &rational, &count, &points, &weights,
                             &knot_count, &knots);
  double largest = CSI_POLE_START_DISTANCE;
  for (int i = 0; i < count; ++i) largest = std::fmax(largest, distance(points[i], p));
  std::free(points);
  std::free(weights);
  std::free(knots);
  return largest;
}

double pointlist_max_distance_in_range(const SplineSurfaceData *surface, const Point3 &p,
                                       double limit, int above, int along_u) {
  int dimension = 0, rational_u = 0, rational_v = 0, closure_u = 0, closure_v = 0;
  int flags_u = 0, flags_v = 0;
  int count_u = 0, count_v = 0, degree_u = 0, degree_v = 0, u_knot_count = 0, v_knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *u_knots = nullptr;
  double *v_knots = nullptr;
  SplineSurfaceData::to_arrays(surface, &dimension, &rational_u, &rational_v, &closure_u,
                               &closure_v, &flags_u, &flags_v, &count_u, &count_v, &points, &weights,
                               &degree_u, &u_knot_count, &u_knots, &degree_v, &v_knot_count,
                               &v_knots);
  double largest = CSI_POLE_START_DISTANCE;
  for (int i = 0; i < count_u; ++i)
    for (int j = 0; j < count_v; ++j) {
      const double g = along_u != 0 ? greville_abscissa(u_knots, i, degree_u)
                                    : greville_abscissa(v_knots, j, degree_v);
      if (above != 0 ? g > limit : g < limit)
        largest = std::fmax(largest, distance(points[i * count_v + j], p));
    }
  std::free(points);
  std::free(weights);
  std::free(u_knots);
  std::free(v_knots);
  return largest;
}

SurfaceAdaptor *adaptor_without_collapsed_side(SurfaceAdaptor *adaptor, double radius,
                                               const DegenerateSide *side) {
  const bool u_side = side->kind == DEGENERATE_U_LOW || side->kind == DEGENERATE_U_HIGH;
  const bool v_side = side->kind == DEGENERATE_V_LOW || side->kind == DEGENERATE_V_HIGH;
  if (!u_side && !v_side) return nullptr;
  const SurfaceDef *surface = adaptor->surface;
  if (surface->is_parametric() == 0) return nullptr;
  const SplineSurfaceData *spline = static_cast<const SplineSurfaceDef *>(surface)->spline();
  if (spline == nullptr) return nullptr;
  const bool at_low = side->kind == DEGENERATE_U_LOW || side->kind == DEGENERATE_V_LOW;
  // across: the parameter that runs away from the pole; along: the one the side runs in.
  const Interval across = u_side ? adaptor->box.u : adaptor->box.v;
  const Interval along = u_side ? adaptor->box.v : adaptor->box.u;
  const double side_param = at_low ? across.low : across.high;
  double largest_speed = 0.0;
  for (int k = 0; k < CSI_SIDE_SAMPLES; ++k) {
    const double w = along.low + k * CSI_SIDE_SAMPLE_STEP * (along.high - along.low);
    SurfacePoint p(adaptor, u_side ? side_param : w, u_side ? w : side_param);
    p.evaluate(1);
    largest_speed = std::fmax(largest_speed, vec3_length(u_side ? p.Su : p.Sv));
  }
  if (largest_speed <= 0.0) return nullptr;
  double step = CSI_POLE_STEP_FACTOR * radius / largest_speed;
  for (int pass = 0; pass < CSI_POLE_PASSES; ++pass, step *= CSI_POLE_PASS_FACTOR) {
    const double cut = at_low ? across.low + step : across.high - step;
    if (!(cut > across.low && cut < across.high)) continue;
    std::unique_ptr<SplineCurveData, void (*)(SplineCurveData *)> iso(
        u_side ? SplineCurveData::from_surface_at_u(spline, cut)
               : SplineCurveData::from_surface_at_v(spline, cut),
        [](SplineCurveData *c) { spl_host_curve_holder_destroy(&c); });
    if (!iso) return nullptr;
    double reach = pointlist_max_distance(iso.get(), side->point);
    // The iso curve bounds the cut; the control points between it and the pole bound the part
    // cut off.
    if (reach < radius)
      reach = std::fmax(reach, pointlist_max_distance_in_range(spline, side->point, cut,
                                                               at_low ? 0 : 1, u_side ? 1 : 0));
    if (reach > radius) continue;
    const Interval kept = at_low ? Interval(cut, across.high) : Interval(across.low, cut);
    ParamBox box;
    param_box_from_intervals(&box, u_side ? &kept : &along, u_side ? &along : &kept);
    return make_surface_adaptor(surface, &box);
  }
  return nullptr;
}

void surface_point_rebase(SurfacePoint *p, SurfaceAdaptor *adaptor) {
  if (p->uv.u == g_unset_double) p->locate(p->position);
  *p = SurfacePoint(adaptor, p->uv);
}

void curve_point_rebase(CurvePoint *p, CurveAdaptor *adaptor) { *p = CurvePoint(adaptor, p->t); }

void relation_solution_rebase(RelationSolution *s, CurveAdaptor *curve, SurfaceAdaptor *surface) {
  for (PointRecord *r : {s->record, s->end}) {
    if (r == nullptr) continue;
    auto *pair = static_cast<CurveSurfacePointRecord *>(r);
    curve_point_rebase(&pair->point, curve);
    surface_point_rebase(&pair->surface_point, surface);
  }
}

// --- the route ---------------------------------------------------------------------------

int CurveSurfaceIntersector::intersect_near_collapsed_side() {
  CurveAdaptor *curve = record.point.adaptor;
  SurfaceAdaptor *surface = pair_record.surface_point.adaptor;
  if (surface->sides_collected == 0) surface->collect_degenerate_sides();
  if (surface->degenerate_sides == nullptr || surface->degenerate_sides->first == nullptr)
    return 0;
  CollapsedSidePlan plan;
  if (plan_collapsed_side(surface->degenerate_sides->first, &plan) == 0) return 0;
  const auto take_over = [&](RelationSolution *list) {
    for (RelationSolution *s = list; s != nullptr; s = s->next)
      relation_solution_rebase(s, curve, surface);
    merge_solutions(list);
  };
  if (plan.solutions != nullptr) {
    RelationSolution *list = plan.solutions;
    plan.solutions = nullptr;
    take_over(list);
  }
  if (plan.done != 0) return 1;
  if (plan.trimmed == nullptr) return 0;
  const double piece_angle = sin_min != 0.0 ? std::asin(sin_min) : CSI_POLE_DEFAULT_ANGLE;
  for (CurveAdaptor *piece : {plan.before, plan.after}) {
    if (piece == nullptr) continue;
    CurveSurfaceIntersector piece_search(piece, plan.trimmed, tolerance, piece_angle, 0);
    piece_search.intersect_splines();
    if (piece_search.incomplete != 0) incomplete = 1;
    RelationSolution *list = piece_search.solutions;
    piece_search.solutions = nullptr;
    take_over(list);
  }
  return 1;
}

int CurveSurfaceIntersector::plan_collapsed_side(DegenerateSide *side, CollapsedSidePlan *plan) {
  CurveAdaptor *curve = record.point.adaptor;
  SurfaceAdaptor *surface = pair_record.surface_point.adaptor;
  double d = 0.0;
  double tc = curve->range.low;
  curve_closest_point(curve, &side->point, &d, &tc, tolerance * CSI_POLE_CLOSEST_FACTOR);
  if (!(d < tolerance)) {
    // The curve stays away from the pole: the whole of it against the surface without a
    // neighbourhood of the pole smaller than the curve's distance.
    plan->trimmed = adaptor_without_collapsed_side(surface, d, side);
    plan->before = new CurveAdaptor(curve->curve, curve->range.low, curve->range.high);
    return 1;
  }
  PoleApproach approach;
  approach.pole_point = SurfacePoint(surface, side->param);
  approach.approach = CurvePoint(curve, tc);
  approach.approach.evaluate(1);
  approach.pole_point.classify();
  orient_pole_along(&approach.pole_point, approach.approach.first);
  solve_at_pole(&approach);
  plan->solutions = approach.solutions;
  approach.solutions = nullptr;
  if (approach.coincident != 0) {
    plan->done = 1;
    return 1;
  }
  const double radius =
      std::fmax(std::fabs(approach.radius), tolerance * CSI_POLE_MIN_RADIUS_FACTOR);
  plan->trimmed = adaptor_without_collapsed_side(surface, radius, side);
  if (approach.before) plan->before = new CurveAdaptor(curve->curve, approach.before->low,
                                                       approach.before->high);
  if (approach.after)
    plan->after = new CurveAdaptor(curve->curve, approach.after->low, approach.after->high);
  return 1;
}

int CurveSurfaceIntersector::solve_at_pole(PoleApproach *approach) {
  CurveAdaptor *curve = record.point.adaptor;
  const double lo = curve->range.low;
  const double hi = curve->range.high;
  const double tol = tolerance;
  const double tc = approach->approach.param_in_period();
  const bool at_lo = tc - lo <= tol / speed_at(curve, lo);
  const bool at_hi = hi - tc <= tol / speed_at(curve, hi);
  std::unique_ptr<PointRecord> v(keep_record(evaluate_pair(&approach->approach,
                                                           &approach->pole_point)));
  // The walk towards lo leaves the pole against the curve's tangent: its own pole record.
  SurfacePoint pole_back = approach->pole_point;
  Vector3 backwards;
  orient_pole_along(&pole_back, vec3_neg(backwards, approach->approach.first));
  CurvePoint approach_back = approach->approach;
  std::unique_ptr<PointRecord> v_back(keep_record(evaluate_pair(&approach_back, &pole_back)));
  // One walk from the pole to an end: its state and the record where it stopped. Without an
  // end record the foot points are seeded from the last one found, never across the pole.
  const auto walk_to = [&](PointRecord *from, double target, bool at_end,
                           std::unique_ptr<PointRecord> *stop) {
    if (!at_end) {
      prepare_interval(from, nullptr, 1);
      const PointRecord *x = walk_root_to(from, target);
      if (abort_code == RELATION_ABORT_NONE && x != nullptr) {
        stop->reset(keep_record(x));
        return std::fabs(x->value) < tol ? POLE_IN_BAND : POLE_LEFT_BAND;
      }
      abort_code = RELATION_ABORT_NONE;
    }
    stop->reset(keep_record(v.get()));
    return POLE_NOT_WALKED;
  };
  std::unique_ptr<PointRecord> hi_stop;
  std::unique_ptr<PointRecord> lo_stop;
  const int state_hi = walk_to(v.get(), hi, at_hi, &hi_stop);
  const int state_lo = walk_to(v_back.get(), lo, at_lo, &lo_stop);
  approach->coincident = (at_hi && state_lo == POLE_IN_BAND) ||
                                 (at_lo && state_hi == POLE_IN_BAND) ||
                                 (state_lo == POLE_IN_BAND && state_hi == POLE_IN_BAND)
                             ? 1
                             : 0;
  const double speed = speed_at(curve, tc);
  const double pole_radius = tol * CSI_POLE_RADIUS_FACTOR;
  const auto add_solution_at = [&](PointRecord *start, PointRecord *end_rec, int before,
                                   int after) {
    RelationSolution *s = new_solution(start);
    set_solution(s, before, after, end_rec);
    s->next = approach->solutions;
    approach->solutions = s;
    return static_cast<IntersectorSolution *>(s);
  };
  // The part of the curve from a walk's stop to its end of the range, when it is long enough.
  const auto piece_from_stop = [&](const PointRecord *stop, bool towards_hi) {
    const double from = stop->t;
    if (towards_hi) {
      if (hi - from > tol / speed) approach->after = Interval(from, hi);
    } else if (from - lo > tol / speed) {
      approach->before = Interval(lo, from);
    }
  };
  // A side's kind from where its walk left the band.
  const auto kind_from = [](int state, const PointRecord *stop) {
    if (state == POLE_NOT_WALKED) return SIDE_UNDETERMINED;
    if (stop->value == 0.0) return SIDE_IN_BAND_TO_END;
    return stop->value <= 0.0 ? SIDE_NOT_POSITIVE : SIDE_POSITIVE;
  };
  const bool lo_quiet = state_lo == POLE_NOT_WALKED || at_lo;
  const bool hi_quiet = state_hi == POLE_NOT_WALKED || at_hi;
  if (lo_quiet && hi_quiet) {
    add_solution_at(v.release(), nullptr, at_lo ? SIDE_IN_BAND_TO_END : SIDE_UNDETERMINED,
                    at_hi ? SIDE_IN_BAND_TO_END : SIDE_UNDETERMINED);
    approach->radius = pole_radius;
    curve_piece_beyond(curve, tc, approach->radius, tol, &approach->before, 0);
    curve_piece_beyond(curve, tc, approach->radius, tol, &approach->after, 1);
  } else if (approach->coincident != 0) {
    IntersectorSolution *s = add_solution_at(lo_stop.release(), hi_stop.release(),
                                             SIDE_IN_BAND_TO_END, SIDE_IN_BAND_TO_END);
    s->last_before = s->record->t;
    s->first_after = s->end->t;
  } else if (state_lo == POLE_IN_BAND) {
    // The curve lies in the surface on the lo side only.
    const int kind_after = kind_from(state_hi, hi_stop.get());
    piece_from_stop(lo_stop.get(), false);
    add_solution_at(lo_stop.release(), v.release(), SIDE_IN_BAND_TO_END, kind_after);
    approach->radius = pole_radius;
    curve_piece_beyond(curve, tc, approach->radius, tol, &approach->after, 1);
  } else if (state_hi == POLE_IN_BAND) {
    const int kind_before = kind_from(state_lo, lo_stop.get());
    piece_from_stop(hi_stop.get(), true);
    add_solution_at(v.release(), hi_stop.release(), kind_before, SIDE_IN_BAND_TO_END);
    approach->radius = pole_radius;
    curve_piece_beyond(curve, tc, approach->radius, tol, &approach->before, 0);
  } else {
    // The curve crosses the pole's neighbourhood. A side that left the band is followed on
    // while |f| grows, so that the neighbourhood cut off reaches where the foot points are
    // well defined again; the march doubles its step from the first one, and is left out where
    // it could run past the end of the range.
    const auto march_on = [&](PointRecord *from, std::unique_ptr<PointRecord> *stop, double end) {
      const double first = (*stop)->t - from->t;
      const double reach = std::ldexp(std::fabs(first), RELATION_MARCH_STEPS + 1);
      if (std::fabs(end - (*stop)->t) <= reach) return;
      // Foot points seeded on from the walk's stop, whichever side was walked last.
      prepare_interval(stop->get(), nullptr, 1);
      const PointRecord *x = march_while_growing(from, stop->get(), tol * CSI_POLE_MARCH_LEVEL,
                                                 tol * CSI_POLE_MARCH_GIVE_UP);
      if (x != nullptr) stop->reset(keep_record(x));
    };
    if (state_hi == POLE_LEFT_BAND) march_on(v.get(), &hi_stop, hi);
    if (state_lo == POLE_LEFT_BAND) march_on(v_back.get(), &lo_stop, lo);
    const int kind_before = kind_from(state_lo, lo_stop.get());
    const int kind_after = kind_from(state_hi, hi_stop.get());
    if (state_lo == POLE_LEFT_BAND && state_hi == POLE_LEFT_BAND)
      approach->radius = std::fmin(std::fabs(lo_stop->value), std::fabs(hi_stop->value));
    else if (at_lo && state_hi == POLE_LEFT_BAND)
      approach->radius = std::fabs(hi_stop->value);
    else if (at_hi && state_lo == POLE_LEFT_BAND)
      approach->radius = std::fabs(lo_stop->value);
    else
      approach->radius = pole_radius;
    if (state_lo == POLE_LEFT_BAND) {
      piece_from_stop(lo_stop.get(), false);
    } else {
      curve_piece_beyond(curve, tc, approach->radius, tol, &approach->before, 0);
    }
    if (state_hi == POLE_LEFT_BAND) {
      piece_from_stop(hi_stop.get(), true);
    } else {
      curve_piece_beyond(curve, tc, approach->radius, tol, &approach->after, 1);
    }
    add_solution_at(v.release(), nullptr, kind_before, kind_after);
  }
  return 1;
}
