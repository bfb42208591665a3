// The surface-pair problem's step services for the tracer: the length of the next step, the
// acceptance ratio of a tried step (turning in the parameter plane, turning in space, and the
// deviation of the Hermite segment between its ends), and the re-check of a step with given
// tangent magnitudes.

#include <cmath>
#include <initializer_list>

#include "pointeval/local_models/domain_cell.h"
#include "pointeval/surface_pairs/intersection_segment.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/surface_pairs/trace_step.h"
#include "pointeval/evaluation/vector_values.h"

using vector_values::scaled;
using vector_values::sum;

namespace {

// The step length in normalised parameters when no cell or curvature bounds it.
constexpr double STEP_DEFAULT_SIZE = 0.1;
// Factors of the curvature step length: of the default-size length (q1, q3), of the conic's
// distance to its turning (q2, negative because that distance is measured against the
// gradient), and of the plain length where the curve has no curvature (qs). q2 is large enough
// that the step's box (half as long again as the step) reaches past a singular point ahead, so
// the trace can find it and stop there instead of creeping up to it in ever shorter steps.
constexpr double STEP_Q1 = 1.0;
constexpr double STEP_Q2 = -0.75;
constexpr double STEP_Q3 = 1.0;
constexpr double STEP_QS = 1.0;
// Leg factors of the turning polygon: along each end direction, and across it by the curvature.
constexpr double TURN_QT = 0.2;
constexpr double TURN_QN = 0.1;
// parabola_extent takes the chord itself below this multiple of g_direction_tolerance.
constexpr double PARABOLA_NEGLIGIBLE = 10.0;

double cross2(const ParamVec2 &a, const ParamVec2 &b) { return a.du * b.dv - a.dv * b.du; }
double dot2(const ParamVec2 &a, const ParamVec2 &b) { return a.du * b.du + a.dv * b.dv; }
ParamVec2 vec(const ParamDir2 &d) { return ParamVec2(d.du, d.dv); }
ParamVec2 unit2(const ParamVec2 &v) {
  const double l = std::hypot(v.du, v.dv);
  return l > 0.0 ? ParamVec2(v.du / l, v.dv / l) : ParamVec2(0.0, 0.0);
}
ParamVec2 plus2(const ParamVec2 &a, const ParamVec2 &b) { return ParamVec2(a.du + b.du, a.dv + b.dv); }
ParamVec2 minus2(const ParamVec2 &a, const ParamVec2 &b) { return ParamVec2(a.du - b.du, a.dv - b.dv); }
ParamVec2 times2(double s, const ParamVec2 &a) { return ParamVec2(s * a.du, s * a.dv); }

double clamped_acos(double c) { return std::acos(std::fmax(-1.0, std::fmin(1.0, c))); }

// The unit tangent made from a normalised direction at the pair's first point; it becomes the
// pair's override.
UnitVector3 tangent_from_direction(SurfacePairProblem *problem, SurfacePointPair &pair, const ParamDir2 &d,
                                   bool negate) {
  const double sign = negate ? -1.0 : 1.0;
  const ParamDir2 own(sign * problem->u_len * d.du, sign * problem->v_len * d.dv);
  if (pair.first.level < 1) pair.first.evaluate(1);
  const UnitVector3 t(sum(scaled(own.du, pair.first.Su), scaled(own.dv, pair.first.Sv)));
  pair.set_tangent(t);
  return t;
}

// The end tangents of a step, in the pairs' own orientation.
void end_tangents(SurfacePairProblem *problem, TraceStep *step, UnitVector3 &t0, UnitVector3 &t1) {
  const bool backward = step->mode == TRACE_BACKWARD;
  SurfacePointPair &a = step->current->pair, &b = step->candidate->pair;
  t0 = a.tangent();
  if (step->from_arc != 0 || step->mode == TRACE_TANGENCY || vector_is_unset(t0))
    t0 = tangent_from_direction(problem, a, step->direction, backward);
  t1 = b.tangent();
  if (step->kind == TRACE_STEP_REACHES_ARC || step->kind == TRACE_STEP_REACHES_POINT_ARC ||
      step->mode == TRACE_TANGENCY || vector_is_unset(t1))
    t1 = tangent_from_direction(problem, b, step->end_direction, backward);
}

}  // namespace

double param_dir_angle(const ParamDir2 &a, const ParamDir2 &b) {
  return clamped_acos(a.du * b.du + a.dv * b.dv);
}

double parabola_extent(double k, double h) {
  const double kh2 = k * k * h * h;
  if (std::fabs(k) <= g_direction_tolerance || kh2 < PARABOLA_NEGLIGIBLE * g_direction_tolerance) return h;
  return std::sqrt(2.0 * (std::sqrt(1.0 + kh2) - 1.0)) / std::fabs(k);
}

double SurfacePairProblem::curvature_step_length(TraceStep *step, int *limited) {
  double ra = STEP_DEFAULT_SIZE, rb = STEP_DEFAULT_SIZE;
  if (current_cell != nullptr) {
    ParamBox cell;
    current_cell->box(&cell);
    ra = std::fmin(cell.u.length(), ra);
    rb = std::fmin(cell.v.length(), rb);
  }
  const ParamDir2 &da = step->direction;
  const double d = std::fmax(std::fabs(da.du * ra), std::fabs(da.dv * rb));
  double s1 = d * STEP_Q1;
  if (step->from_arc == 0 && step->mode != TRACE_TANGENCY) {
    const Conic2 *c = step->current;
    const double f = da.du * (c->c3 * c->c1 + c->c4 * c->c2) + da.dv * (c->c4 * c->c1 + c->c5 * c->c2);
    s1 = f < -g_direction_tolerance ? c->gradient_squared() / f * STEP_Q2 : d;
  }
  double s2 = d * STEP_Q3;
  if (step->k0 != g_unset_double && std::fabs(step->k0) > g_direction_tolerance)
    s2 = sin_max_turn / std::fabs(step->k0);
  const double h = d >= s2 ? std::fmin(s2, s1) : std::fmin(d, s1);
  *limited = std::fabs(h - s2) <= g_resolution ? 1 : 0;
  return h;
}

double SurfacePairProblem::step_length(TraceStep *step, int *limited) {
  const double a = curvature_step_length(step, limited);
  if (step->from_arc != 0 || step->mode == TRACE_TANGENCY) return a;
  SurfacePointPair &pair = step->current->pair;
  const Vector3 v = pair.curvature_vector();
  if (vector_is_unset(v)) return a;
  double s = a * STEP_QS;
  const double kappa = vec3_length(v);
  if (kappa > g_direction_tolerance) {
    // The arc that turns by about the largest angle, in normalised parameters.
    const UnitVector3 t = pair.tangent();
    Param2 d;
    pair.first.param_direction(d, t);
    if (d.u == g_unset_double) return a;
    s = sin_max_turn / kappa * std::hypot(d.u / u_len, d.v / v_len);
  }
  if (s <= a) {
    *limited = 0;
    return s;
  }
  return a;
}

double SurfacePairProblem::step_turning_ratio(TraceStep *step) {
  const ParamVec2 c(step->candidate->origin.u - step->current->origin.u,
                    step->candidate->origin.v - step->current->origin.v);
  const double h = std::hypot(c.du, c.dv);
  const ParamVec2 da = vec(step->direction), db = vec(step->end_direction);
  const double sign = step->mode == TRACE_BACKWARD ? -1.0 : 1.0;
  const double k0 = sign * (step->k0 == g_unset_double ? 0.0 : step->k0);
  const double k1 = sign * (step->k1 == g_unset_double ? 0.0 : step->k1);
  double alpha;
  if ((k0 > 0.0 && k1 > 0.0 && cross2(da, c) < 0.0 && cross2(c, db) < 0.0) ||
      (k0 < 0.0 && k1 < 0.0 && cross2(da, c) > 0.0 && cross2(c, db) > 0.0)) {
    // Both ends bend the same way and the chord lies inside the bend.
    alpha = param_dir_angle(step->direction, step->end_direction);
  } else {
    const auto rot = [](const ParamVec2 &d) { return ParamVec2(d.dv, -d.du); };
    const double x0 = parabola_extent(k0, h), x1 = parabola_extent(k1, h);
    const ParamVec2 a0 = times2(TURN_QT * x0, da), b0 = times2(TURN_QN * k0 * x0 * x0, rot(da));
    const ParamVec2 a1 = times2(TURN_QT * x1, db), b1 = times2(TURN_QN * k1 * x1 * x1, rot(db));
    const ParamVec2 v0 = plus2(a0, b0), v1 = minus2(a1, b1);
    const ParamVec2 w = minus2(minus2(minus2(minus2(c, a0), v0), v1), a1);
    const ParamVec2 u1 = unit2(v0), u2 = unit2(w), u3 = unit2(v1);
    double q = dot2(da, db);
    for (const ParamVec2 &u : {u1, u2, u3}) q = std::fmin(q, std::fmin(dot2(db, u), dot2(da, u)));
    alpha = q > 1.0 ? 0.0 : (q < -1.0 ? M_PI : std::acos(q));
  }
  return alpha / max_turn_angle;
}

double SurfacePairProblem::step_ratio(TraceStep *step) {
  double r = step_turning_ratio(step);
  if (r > 1.0 + g_direction_tolerance) return r;
  UnitVector3 t0, t1;
  end_tangents(this, step, t0, t1);
  const double c = vec3_dot(t0, t1);
  if (c < cos_max_turn) {
    r = clamped_acos(c) / max_turn_angle;
    if (r > 1.0 + g_direction_tolerance) return r;
  }
  align_periods(step->current, step->candidate);
  IntersectionSegment segment(this, step, t0, t1);
  segment.match_curvatures();
  r = std::fmax(r, segment.refine_magnitudes());
  if (r < 1.0 + g_direction_tolerance) {
    last_start_magnitude = vec3_length(segment.M0);
    last_end_magnitude = vec3_length(segment.M1);
  }
  return r;
}

double SurfacePairProblem::check_step_magnitudes(TraceStep *step, double a, double b) {
  UnitVector3 t0, t1;
  end_tangents(this, step, t0, t1);
  IntersectionSegment segment(this, step, t0, t1);
  segment.set_magnitudes(a, b);
  if (segment.measured_deviation == g_unset_double) segment.measure_deviation();
  return segment.measured_deviation / tol;
}
