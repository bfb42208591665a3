// Curve points evaluated on demand, and the sampling of a curve by turning angle.

#include "pointeval/evaluation/curve_point.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "pointeval/evaluation/curve_split_node.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/evaluation/spline_third_derivatives.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"

namespace {

// The largest angle (radians) the unit tangent may turn through between two samples.
constexpr double TURNING_STEP = 0.2;
// A step is accepted once the tangents at its ends make a cosine at least this: a turn of
// half again the step angle.
const double COS_LIMIT = std::cos(1.5 * TURNING_STEP);
// Substitute angles where the cosine leaves the range arccos takes: above 1 by rounding, and
// nearly -1 (the tangent reverses, as at a cusp).
constexpr double ANGLE_ABOVE_ONE = 1e-3;
constexpr double REVERSAL_COSINE = -0.999999;
constexpr double ANGLE_AT_REVERSAL = 3.14159265358979323846;
// A rejected step is shrunk to a little less than the length that would turn by TURNING_STEP.
constexpr double SHRINK_FACTOR = 0.9;
// The shortest step, as a fraction of the range: a tangent kink inside a span would otherwise
// shrink the step for ever.
constexpr double STEP_FLOOR_FRACTION = 1e-6;
// Points the array grows by.
constexpr int SAMPLE_BLOCK = 100;

Vector3 unit_of(const Vector3 &v) {
  const double length = vec3_length(v);
  if (!(length > 0.0)) return g_zero_vector;
  Vector3 out;
  return vec3_scale(out, 1.0 / length, v);
}

}  // namespace

CurvePoint::CurvePoint() : t(g_unset_double) {}

CurvePoint::CurvePoint(CurveAdaptor *adaptor_, double t_) : adaptor(adaptor_), t(t_) {}

int CurvePoint::evaluate(int wanted) {
  const CurveDef *curve = adaptor->curve;
  if (wanted <= 0) {
    curve->point_at(&position, t, 0, 0);
    return level = 0;
  }
  if (wanted >= 3 && curve_is_exact_spline(curve) != 0) {
    spline_curve_third_derivatives(static_cast<const SplineCurveDef *>(curve), t, &position,
                                   &first, &second, &third);
    return level = 3;
  }
  curve->evaluate(t, &position, &first, wanted >= 2 ? &second : nullptr, 0, 0);
  if (wanted >= 3) third = g_zero_vector;
  return level = wanted >= 2 ? 2 : 1;
}

Vector3 &CurvePoint::tangent_derivative(Vector3 &out) {
  if (level < 2) evaluate(2);
  const double speed_sq = vec3_dot(first, first);
  Vector3 along;
  vec3_scale(along, vec3_dot(first, second) / speed_sq, first);
  vec3_sub(out, second, along);
  return vec3_scale(out, 1.0 / std::sqrt(speed_sq), out);
}

double CurvePoint::param_in_period() const {
  const CurveDef *curve = adaptor->curve;
  if (curve->is_periodic() == 0) return t;
  Interval r;
  curve->param_range(&r, nullptr);
  const double period = curve->period();
  double s = t;
  if (!(period > 0.0) || r.contains_value(s) != 0) return s;
  while (r.low > s) s += period;
  while (r.high < s) s -= period;
  return s;
}

CurveAdaptor::CurveAdaptor(const CurveDef *curve_, double low, double high)
    : curve(curve_), range(low, high) {}

CurveAdaptor &CurveAdaptor::operator=(const CurveAdaptor &other) {
  if (this == &other) return *this;
  delete tree;
  tree = nullptr;
  curve = other.curve;
  range = other.range;
  return *this;
}

CurveAdaptor::~CurveAdaptor() { delete tree; }

CurveSplitNode *CurveAdaptor::split_tree() {
  if (tree != nullptr || curve == nullptr || curve_is_spline(curve) == 0) return tree;
  const SplineCurveDef *spline_curve = static_cast<const SplineCurveDef *>(curve);
  const SplineCurveData *spline = spline_curve->spline();
  if (spline == nullptr) return nullptr;
  // The range is the definition's; a reversed definition runs its spline backwards.
  const bool reversed = spline_curve->is_reversed();
  const Interval spline_range = reversed ? Interval(-range.high, -range.low) : range;
  double fit_error = 0.0;
  SplineCurveData *piece = SplineCurveData::subcurve(spline, &spline_range, 0.0, &fit_error);
  if (piece == nullptr) piece = SplineCurveData::copy(spline);
  if (reversed) SplineCurveData::reverse(piece);
  tree = new CurveSplitNode(piece);
  return tree;
}

CurvePoint *CurveAdaptor::sample_by_turning(int *count) {
  int capacity = SAMPLE_BLOCK;
  CurvePoint *points = static_cast<CurvePoint *>(std::malloc(sizeof(CurvePoint) * capacity));
  if (points == nullptr) throw std::bad_alloc();
  int n = 0;
  points[n++] = CurvePoint(this, range.low);
  points[0].evaluate(1);
  const bool spline = curve_is_spline(curve) != 0;
  const double floor = STEP_FLOOR_FRACTION * range.length();
  while (points[n - 1].t < range.high) {
    CurvePoint &last = points[n - 1];
    const double t = last.t;
    double step = range.high - t;
    Vector3 turning;
    const double k = vec3_length(last.tangent_derivative(turning));
    if (k > g_direction_tolerance) step = std::fmax(TURNING_STEP / k, floor);
    double t1 = t + step;
    if (t1 > range.high - g_direction_tolerance) t1 = range.high;
    if (spline) t1 = spline_curve_next_knot(static_cast<const SplineCurveDef *>(curve), t, t1);
    const Vector3 tangent = unit_of(last.first);
    CurvePoint next(this, t1);
    for (;;) {
      next.t = t1;
      next.evaluate(1);
      const double c = vec3_dot(unit_of(next.first), tangent);
      if (c >= COS_LIMIT || t1 - t <= floor) break;
      const double a = c > 1.0                ? ANGLE_ABOVE_ONE
                       : c < REVERSAL_COSINE ? ANGLE_AT_REVERSAL
                                             : std::acos(std::fmax(c, -1.0));
      t1 = t + std::fmax((t1 - t) / a * TURNING_STEP * SHRINK_FACTOR, floor);
    }
    if (n == capacity) {
      capacity += SAMPLE_BLOCK;
      CurvePoint *grown =
          static_cast<CurvePoint *>(std::realloc(points, sizeof(CurvePoint) * capacity));
      if (grown == nullptr) {
        std::free(points);
        throw std::bad_alloc();
      }
      points = grown;
    }
    points[n++] = next;
  }
  *count = n;
  return points;
}
