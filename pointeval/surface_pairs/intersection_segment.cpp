/*
 * Models the piece of an intersection curve between the current and the candidate pair of a trace
 * step and computes points on it. The constructor fits a curve in space to the end points,
 * tangents and curvatures, and keeps matching end parameters and directions on the surfaces.
 * curve_point uses these to predict surface parameters at a fraction s, then corrects the
 * prediction onto the surfaces. estimate_curvature differences the tangents of such points where
 * the pair yields no curvature. Evaluation works in the problem's pair_conic, so each call
 * overwrites the working pair.
 */
#include "pointeval/surface_pairs/intersection_segment.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/surface_pairs/trace_step.h"
#include "pointeval/evaluation/vector_values.h"

using vector_values::across;
using vector_values::difference;
using vector_values::scaled;

namespace {

// estimate_curvature's parameter step, pointing into the segment from the end it is nearer.
constexpr double ESTIMATE_STEP = 0.01;
constexpr double ESTIMATE_END_THRESHOLD = 0.5;
// Most curve points estimate_curvature takes to find one distinct from p.
constexpr int ESTIMATE_EVALUATIONS = 50;

void ensure_params(SurfacePoint &p) {
  if (p.uv.u == g_unset_double && p.level >= 0) p.locate(p.position);
}

Vector3 negated(const Vector3 &v) { return Vector3(-v.x, -v.y, -v.z); }

// The parameter direction of t at p scaled to the given length.
ParamVec2 scaled_direction(SurfacePoint &p, const Vector3 &t, double length) {
  Param2 d;
  p.param_direction(d, t);
  if (d.u == g_unset_double) return ParamVec2(0.0, 0.0);
  const double l = std::hypot(d.u, d.v);
  // A direction that is unset or has no length gives the zero vector, which makes curve_point's
  // prediction a blend of the end parameters without a tangent term there.
  return l > 0.0 ? ParamVec2(d.u * length / l, d.v * length / l) : ParamVec2(0.0, 0.0);
}

double param_distance(const Param2 &a, const Param2 &b) { return std::hypot(b.u - a.u, b.v - a.v); }

}  // namespace

IntersectionSegment::IntersectionSegment(SurfacePairProblem *problem_, TraceStep *step_,
                                         const UnitVector3 &t0_, const UnitVector3 &t1_)
    : problem(problem_), step(step_) {
  SurfacePointPair &a = step->current->pair, &b = step->candidate->pair;
  const Point3 p0 = a.midpoint(), p1 = b.midpoint();
  Vector3 k0 = a.curvature_vector(), k1 = b.curvature_vector();
  curvature_estimated = vector_is_unset(k0) || vector_is_unset(k1) ? 1 : 0;
  Vector3 t0 = t0_, t1 = t1_;
  // A backward trace runs against the given tangents, so both are turned to point along the
  // segment.
  if (step->mode == TRACE_BACKWARD) t0 = negated(t0), t1 = negated(t1);
  // An unset end curvature enters the first fit as none, until it is estimated below.
  set_ends(p0, t0, vector_is_unset(k0) ? g_zero_vector : k0, p1, t1, vector_is_unset(k1) ? g_zero_vector : k1,
           problem->tol);
  const double chord = vec3_length(C);
  ensure_params(a.first), ensure_params(b.first);
  first_a = a.first.uv, first_b = b.first.uv;
  // Parameter distance per unit of chord, which turns tangent lengths in space into parameter
  // lengths. With a chord of 2 and a parameter distance of 0.5 the ratio is 0.25, so a tangent
  // magnitude of 2 in curve_point becomes 0.5. A zero chord gives 0 instead of a division by zero.
  const double ratio = chord > 0.0 ? param_distance(first_a, first_b) / chord : 0.0;
  start_first = scaled_direction(a.first, t0, ratio);
  end_first = scaled_direction(b.first, t1, ratio);
  start_second = end_second = ParamVec2(0.0, 0.0);
  if (a.second.adaptor->surface->is_parametric() != 0) {
    ensure_params(a.second), ensure_params(b.second);
    second_a = a.second.uv, second_b = b.second.uv;
    const double ratio2 = chord > 0.0 ? param_distance(second_a, second_b) / chord : 0.0;
    start_second = scaled_direction(a.second, t0, ratio2);
    end_second = scaled_direction(b.second, t1, ratio2);
  }
  if (curvature_estimated == 0) return;
  // The estimates call curve_point, which needs the first fit and the parameter directions to be
  // in place already. Both are taken on that first fit before the ends are set again with the
  // completed curvatures.
  if (vector_is_unset(k0)) k0 = estimate_curvature(p0, t0, 0.0);
  if (vector_is_unset(k1)) k1 = estimate_curvature(p1, t1, 1.0);
  set_ends(p0, t0, k0, p1, t1, k1, problem->tol);
}

void IntersectionSegment::curve_point(Point3 &point, Vector3 &tangent, Vector3 *curvature, double s) {
  SurfacePointPair &pair = problem->pair_conic.pair;
  const Point3 h_point = point_at(s);
  const double a = vec3_length(M0), b = vec3_length(M1);
  const double s2 = s * s, s3 = s2 * s;
  // Cubic Hermite weights: h moves the value from the first end to the second, h10 and h11 weigh
  // the end tangents. At s = 0.5 they are 0.5, 0.125 and -0.125; at s = 0 and s = 1 the end
  // parameters come out exactly.
  const double h = 3.0 * s2 - 2.0 * s3, h10 = s3 - 2.0 * s2 + s, h11 = s3 - s2;
  const auto predict = [&](const Param2 &uv_a, const Param2 &uv_b, const ParamVec2 &d0, const ParamVec2 &d1) {
    return Param2((1.0 - h) * uv_a.u + h * uv_b.u + a * h10 * d0.du + b * h11 * d1.du,
                  (1.0 - h) * uv_a.v + h * uv_b.v + a * h10 * d0.dv + b * h11 * d1.dv);
  };
  pair.clear_tangent();
  pair.first.set_param(predict(first_a, first_b, start_first, end_first));
  pair.first.evaluate(2);
  const bool second_parametric = pair.second.adaptor->surface->is_parametric() != 0;
  if (second_parametric) {
    pair.second.set_param(predict(second_a, second_b, start_second, end_second));
    pair.second.evaluate(2);
  }
  if (step->mode == TRACE_TANGENCY) {
    // The surfaces touch along the curve: its points are the turning points of the local conics,
    // and the tangent follows the principal axis nearest the chord.
    if (pair.second.foot_point_newton(pair.first.position) != 0 && problem->local_conic() != 0) {
      Conic2 *turning = problem->find_turning_point(&problem->pair_conic, step->direction, &step->box);
      if (turning != nullptr) {
        const Param2 &from = step->current->origin, &to = step->candidate->origin;
        const ParamDir2 axis = turning->principal_axis_point(ParamVec2(to.u - from.u, to.v - from.v));
        // The axis is in normalised parameters, so it is scaled back to real ones before Su and Sv
        // carry it into space.
        const ParamDir2 own(problem->u_len * axis.du, problem->v_len * axis.dv);
        pair.first.evaluate(1);
        pair.set_tangent(
            UnitVector3(vector_values::sum(scaled(own.du, pair.first.Su), scaled(own.dv, pair.first.Sv))));
      }
    }
  } else if (curvature_estimated != 0) {
    // While end curvatures are estimated, the point is sought on the local conic and not pulled to
    // h_point, so it may drift along the curve.
    if (pair.second.foot_point_newton(pair.first.position) != 0 && problem->local_conic() != 0)
      problem->find_curve_point(&problem->pair_conic, &step->box);
  } else {
    pair.first.foot_point_newton(h_point);
    if (second_parametric) pair.second.foot_point_newton(h_point);
    pair.relax(h_point);
  }
  point = pair.midpoint();
  const UnitVector3 t = pair.tangent();
  tangent = vector_is_unset(t) ? Vector3(T0) : Vector3(t);
  Vector3 k;
  if (curvature != nullptr) {
    k = pair.curvature_vector();
    // The recursion ends after one level, since estimate_curvature asks curve_point for no
    // curvature. It moves the working pair, which is why point and tangent are copied out
    // beforehand.
    if (vector_is_unset(k)) k = estimate_curvature(point, tangent, s);
  }
  if (step->mode == TRACE_BACKWARD) tangent = negated(tangent);
  if (curvature == nullptr) return;
  *curvature = k;
  // Takes out the drift from h_point along the tangent and keeps the offset across it: an offset
  // of (0.3, 0.1, 0) with a tangent along x moves the point back by 0.3. The sign of the tangent
  // does not matter, as it enters twice.
  if (curvature_estimated != 0) {
    Vector3 off;
    point3_diff(off, point, h_point);
    point3_sub_vec_in_place(point, scaled(vec3_dot(off, tangent), tangent));
  }
}

Vector3 IntersectionSegment::estimate_curvature(const Point3 &p, const Vector3 &t, double s) {
  // From s = 0 the steps go up by 0.01, from s = 1 down. Even 50 of them cover only half the
  // segment, so a start within [0, 1] does not leave it.
  const double delta = s >= ESTIMATE_END_THRESHOLD ? -ESTIMATE_STEP : ESTIMATE_STEP;
  double at = s;
  Point3 q;
  Vector3 tq, gap;
  double distance = 0.0;
  for (int i = 0; i < ESTIMATE_EVALUATIONS && distance <= g_direction_tolerance; ++i) {
    at += delta;
    curve_point(q, tq, nullptr, at);
    distance = vec3_length(point3_diff(gap, q, p));
  }
  // No distinct point was found, so there is no distance to divide by and the curve is taken as
  // straight here.
  if (distance <= g_direction_tolerance) return g_zero_vector;
  // The sign makes a difference taken backwards count as one along increasing s: with distance
  // 0.02 and a tangent change of (0, -0.001, 0), a backward step gives (0, 0.05, 0).
  Vector3 k = scaled((delta < 0.0 ? -1.0 : 1.0) / distance, difference(tq, t));
  const double length = vec3_length(k);
  const Vector3 unit_t = scaled(1.0 / vec3_length(t), t);
  k = across(k, unit_t);
  const double remainder = vec3_length(k);
  // Restores the length k had before across was applied: a length of 0.05 with a remainder of 0.04
  // is scaled by 1.25. A remainder within the tolerance is left as it is, since scaling would only
  // magnify rounding noise.
  return remainder > g_direction_tolerance ? scaled(length / remainder, k) : k;
}
