// The orientation curve of a moving-frame sweep: the curve carried by a vector, turned about
// the curve's tangent by a twist that grows along the parameter.
//
// The sweep reads the frame's reference direction at a path parameter as the orientation
// curve's point minus the path's point there. Without twist that difference is the vector at
// every parameter, so the orientation curve is the path moved by the vector, exactly (moving
// the control points moves the curve). With a twist the vector turns about the unit tangent by
// a (t - t0) / (t1 - t0): the turned sum is not a spline and is fitted within g_spl_tol_fit.

#include <cmath>

#include "splinelib/core/spl_internal.h"

namespace {

constexpr int DIMENSION = 3;
// The only operation of the routine.
constexpr int MODE_ORIENTATION = 1;

struct TwistContext {
  const double *vector;
  double twist;
  double t0;
  double span;
};

// Rodrigues' rotation of v about the unit axis u by angle, and its rate of change when the
// angle changes at the rate angle_rate and the axis at the rate u_rate.
void rotate_about(const double *v, const double *u, double angle, double angle_rate,
                  const double *u_rate, double *out, double *out_rate) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  double cross[DIMENSION];
  double cross_rate[DIMENSION];
  spl_vec_cross3(u, v, cross);
  spl_vec_cross3(u_rate, v, cross_rate);
  const double along = spl_vec_dot(u, v, DIMENSION);
  const double along_rate = spl_vec_dot(u_rate, v, DIMENSION);
  for (int k = 0; k < DIMENSION; ++k) {
    out[k] = v[k] * c + cross[k] * s + u[k] * along * (1.0 - c);
    out_rate[k] = angle_rate * (-v[k] * s + cross[k] * c + u[k] * along * s) +
                  cross_rate[k] * s + (u_rate[k] * along + u[k] * along_rate) * (1.0 - c);
  }
}

int twisted_point(void *context, SplCurve *source, double t, double *point, double *direction) {
  const auto *c = static_cast<const TwistContext *>(context);
  double p[DIMENSION];
  double d1[DIMENSION];
  double d2[DIMENSION];
  spl_curve_point_d2_checked(t, source, p, d1, d2);
  const double speed = spl_vec_length(d1, DIMENSION);
  if (!(speed > g_spl_tol_numeric)) return SPL_ERR_DERIVED_SPEED;
  double tangent[DIMENSION];
  spl_vec_scale(1.0 / speed, d1, tangent, DIMENSION);
  // The unit tangent turns at the rate of the normal part of C'' over the speed.
  double tangent_rate[DIMENSION];
  spl_vec_sub_scaled(d2, spl_vec_dot(d2, tangent, DIMENSION), tangent, tangent_rate, DIMENSION);
  spl_vec_scale(1.0 / speed, tangent_rate, tangent_rate, DIMENSION);
  double turned[DIMENSION];
  double turned_rate[DIMENSION];
  rotate_about(c->vector, tangent, c->twist * (t - c->t0) / c->span, c->twist / c->span,
               tangent_rate, turned, turned_rate);
  spl_vec_add(p, turned, point, DIMENSION);
  spl_vec_add(d1, turned_rate, direction, DIMENSION);
  if (spl_vec_normalise(direction, DIMENSION) == 0) return SPL_ERR_DERIVED_SPEED;
  return 0;
}

}  // namespace

SplCurve *spl_curve_vector_op(SplCurve *curve, const double *vector, double a, int mode,
                              int *status) {
  if (curve == nullptr || vector == nullptr || curve->dimension != DIMENSION ||
      curve->end_node == nullptr || mode != MODE_ORIENTATION || !std::isfinite(a)) {
    spl_report_error(SPL_ERR_DERIVED_ARGUMENT, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  if (a == 0.0) {
    SplCurve *moved = spl_curve_copy(curve, nullptr, nullptr);
    spl_curve_translate(moved, vector);
    return moved;
  }
  const double t0 = spl_detail::start_knot(curve);
  const double t1 = spl_detail::end_knot(curve);
  if (!(t1 > t0)) {
    spl_report_error(SPL_ERR_DERIVED_ARGUMENT, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  TwistContext context{vector, a, t0, t1 - t0};
  // The twist does not come back to its start, so even a closed path gives an open curve.
  return spl_detail::curve_fit_derived(curve, twisted_point, &context, g_spl_tol_fit, 0, status);
}
