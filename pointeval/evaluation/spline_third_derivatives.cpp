// Third derivatives of spline surfaces and curves, and the knot walk of curve sampling.

#include "pointeval/evaluation/spline_third_derivatives.h"

#include <cmath>

#include "geometry/spline/spline_curve_def.h"
#include "platform/runtime_support.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace {

// The library's evaluation work area and the holders' shared derivative grid grow on demand
// and live as long as the library. Registered after the spline library's own shut-down, this
// runs before it at detach, while the library can still free them and its pool of span patches.
int surface_work_release() {
  spl_surf_work_free();
  if (g_surface_eval_grid != nullptr) spl_grid_free_nodes(&g_surface_eval_grid, 3);
  g_surface_eval_grid_order = -1;
  return spl_surf_pool_flush();
}

struct SurfaceWorkModule {
  SurfaceWorkModule() { runtime_at_exit(surface_work_release); }
} g_surface_work_module;

Vector3 vector_of(const double v[3]) { return Vector3(v[0], v[1], v[2]); }

// Partial derivatives of order up to three: 4 + 3 + 2 + 1.
constexpr int SURFACE_DERIVATIVES_TO_THIRD = 10;

}  // namespace

void spline_surface_third_derivatives(const Param2 &uv, SplineSurfaceData *surface,
                                      Point3 *position, Vector3 first[2], Vector3 second[3],
                                      Vector3 third[4]) {
  if (surface == nullptr || surface->surface == nullptr)
    raise_error(MSG_SPLINE_SURFACE_EVALUATION_FAILED);
  const int order = third != nullptr ? 3 : second != nullptr ? 2 : first != nullptr ? 1 : 0;
  const Param2 w = spline_surface_wrap_param(uv, surface);
  // Straight from the basis functions of the span: a point layer that moves across spans at
  // every step would otherwise rebuild the span patch at each evaluation.
  spl_surf_locate(w.u, w.v, surface->surface);
  double values[SURFACE_DERIVATIVES_TO_THIRD][3];
  double *out[SURFACE_DERIVATIVES_TO_THIRD];
  for (int k = 0; k < SURFACE_DERIVATIVES_TO_THIRD; ++k) out[k] = values[k];
  int status = 0;
  if (spl_surf_eval_derivs_checked(w.u, w.v, order, order, surface->surface, out, &status) == 0 ||
      status != 0)
    raise_error(MSG_SPLINE_SURFACE_EVALUATION_FAILED);
  // The set runs j-major: D(i, j) for i + j <= order, i fastest.
  auto at = [&](int i, int j) {
    int index = 0;
    for (int jj = 0; jj < j; ++jj) index += order - jj + 1;
    return vector_of(values[index + i]);
  };
  if (position != nullptr) *position = Point3(values[0][0], values[0][1], values[0][2]);
  if (first != nullptr) {
    first[0] = at(1, 0);
    first[1] = at(0, 1);
  }
  if (second != nullptr) {
    second[0] = at(2, 0);
    second[1] = at(1, 1);
    second[2] = at(0, 2);
  }
  if (third != nullptr) {
    third[0] = at(3, 0);
    third[1] = at(2, 1);
    third[2] = at(1, 2);
    third[3] = at(0, 3);
  }
}

void spline_curve_derivatives(double t, const SplineCurveData *spline, Point3 *position,
                              Vector3 *first, Vector3 *second, Vector3 *third) {
  if (spline == nullptr || spline->curve == nullptr)
    raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  const int order = third != nullptr ? 3 : second != nullptr ? 2 : first != nullptr ? 1 : 0;
  SplHolderEvaluation e;
  // Outside an open range the library continues the end span, which the caller asked for.
  if (!spl_holder_evaluate(spline->curve, spline->closure, t, order, e) || e.located < 0)
    raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  if (position != nullptr) *position = Point3(e.values[0][0], e.values[0][1], e.values[0][2]);
  if (first != nullptr) *first = vector_of(e.values[1]);
  if (second != nullptr) *second = vector_of(e.values[2]);
  if (third != nullptr) *third = vector_of(e.values[3]);
}

void spline_curve_third_derivatives(const SplineCurveDef *curve, double t, Point3 *position,
                                    Vector3 *first, Vector3 *second, Vector3 *third) {
  // Without data the range is empty and the end continuation would have no end to start from.
  const SplineCurveData *spline = curve->spline();
  if (spline == nullptr || spline->curve == nullptr)
    raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  if (curve->is_periodic() == 0) {
    Interval range;
    curve->param_range(&range, nullptr);
    const double end = t < range.low - g_direction_tolerance    ? range.low
                       : t > range.high + g_direction_tolerance ? range.high
                                                                : t;
    if (end != t) {
      Point3 end_point;
      Vector3 end_first;
      spline_curve_third_derivatives(curve, end, &end_point, &end_first, nullptr, nullptr);
      if (position != nullptr) {
        Vector3 step;
        point3_add_vec(*position, end_point, vec3_scale(step, t - end, end_first));
      }
      if (first != nullptr) *first = end_first;
      if (second != nullptr) *second = g_zero_vector;
      if (third != nullptr) *third = g_zero_vector;
      return;
    }
  }
  const bool reversed = curve->is_reversed();
  spline_curve_derivatives(reversed ? -t : t, spline, position, first, second, third);
  if (reversed) {
    if (first != nullptr) vec3_neg(*first, *first);
    if (third != nullptr) vec3_neg(*third, *third);
  }
}

double spline_curve_next_knot(const SplineCurveDef *curve, double a, double b) {
  const SplineCurveData *spline = curve->spline();
  if (spline == nullptr || spline->curve == nullptr) return b;
  const SplCurve *c = spline->curve;
  const int n = c->span_count;
  const SplCurveNode *first = c->first_node;
  if (n < 0 || first == nullptr) return b;
  // The knots t(0) .. t(n) in increasing order of the definition's parameter: a reversed
  // definition walks them backwards, negated.
  const SplCurveNode *last = first;
  for (int i = 0; i < n && last->next != nullptr; ++i) last = last->next;
  const bool reversed = curve->is_reversed();
  for (const SplCurveNode *node = reversed ? last : first; node != nullptr;
       node = reversed ? (node == first ? nullptr : node->prev)
                       : (node == last ? nullptr : node->next)) {
    const double k = reversed ? -*node->knot : *node->knot;
    if (k < a) continue;
    if (k + g_direction_tolerance > b) return b;
    if (k - g_direction_tolerance > a) return k;
  }
  return b;
}
