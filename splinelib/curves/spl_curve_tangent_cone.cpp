// The cone of a curve's tangent directions from its Bezier spans' hodographs.

#include <cmath>

#include "splinelib/core/spl_bezier_span_walk.h"
#include "splinelib/core/spl_internal.h"

namespace {

constexpr double SPL_CONE_FULL = 3.14159265358979323846;

// Calls visit(vector) for every hodograph control vector of every span: consecutive differences
// of the control points, or for a rational span every difference P_j - P_i with j > i, whose cone
// holds the tangents when the weights are positive. Stops early when visit answers false.
template <class Visit>
bool for_each_hodograph_vector(spl_detail::BezierSpanWalk &walk, Visit visit) {
  const int d = walk.dimension();
  const int p = walk.degree();
  spl_detail::Scratch<16> a(d), b(d), v(d);
  while (walk.next()) {
    for (int i = 0; i < p; ++i) {
      walk.point(i, a.get());
      const int last = walk.rational() ? p : i + 1;
      for (int j = i + 1; j <= last; ++j) {
        walk.point(j, b.get());
        for (int k = 0; k < d; ++k) v[k] = b[k] - a[k];
        if (!visit(v.get())) return false;
      }
    }
  }
  return true;
}

double norm(const double *v, int d) {
  double s = 0.0;
  for (int k = 0; k < d; ++k) s += v[k] * v[k];
  return std::sqrt(s);
}

}  // namespace

int spl_curve_tangent_cone(const SplCurve *curve, double *axis, double *half_angle) {
  *half_angle = SPL_CONE_FULL;
  spl_detail::BezierSpanWalk walk(curve);
  if (!walk.ok()) return 1;
  const int d = walk.dimension();
  for (int k = 0; k < d; ++k) axis[k] = k == 0 ? 1.0 : 0.0;
  spl_detail::Scratch<16> sum(d);
  for (int k = 0; k < d; ++k) sum[k] = 0.0;
  bool any = false;
  // A vanishing control vector lets the tangent point anywhere near it.
  const bool all_usable = for_each_hodograph_vector(walk, [&](const double *v) {
    const double length = norm(v, d);
    if (!(length > g_spl_tol_point)) return false;
    for (int k = 0; k < d; ++k) sum[k] += v[k] / length;
    any = true;
    return true;
  });
  const double sum_length = norm(sum.get(), d);
  if (!all_usable || !any || !(sum_length > g_spl_tol_numeric)) return 0;
  for (int k = 0; k < d; ++k) axis[k] = sum[k] / sum_length;
  double least_cos = 1.0;
  spl_detail::BezierSpanWalk again(curve);
  for_each_hodograph_vector(again, [&](const double *v) {
    double dot = 0.0;
    for (int k = 0; k < d; ++k) dot += v[k] * axis[k];
    const double c = dot / norm(v, d);
    if (c < least_cos) least_cos = c;
    return true;
  });
  // Vectors beyond a right angle of the mean fill more than a half-space: no useful cone.
  if (least_cos < 0.0) return 0;
  *half_angle = std::acos(least_cos > 1.0 ? 1.0 : least_cos);
  return 0;
}
