/*
 * Turns a curve definition into a new 3-D spline over an interval, with one builder for each kind
 * of curve it can convert. Lines and ellipse arcs are built from control points and knots computed
 * here, while a spline definition has a piece cut from the spline it already holds. The kind
 * decides both the builder and the cast, so the two must stay matched in the switch.
 */
#include "geometry/spline/curve_def_approximate.h"

#include <cmath>
#include <memory>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"

namespace {

constexpr double QUARTER_TURN = 1.5707963267948966;

SplineCurveData *line_piece(const CurveDef &line, const Interval &range) {
  Point3 ends[2];
  line.point_at(&ends[0], range.low, 0, 0);
  line.point_at(&ends[1], range.high, 0, 0);
  // Doubled end knots make the degree 1 spline start and end on its two points.
  const double knots[4] = {range.low, range.low, range.high, range.high};
  return SplineCurveData::from_arrays(1, 0, 0, 0, 2, ends, nullptr, 0.0, 4, knots, g_numeric_tolerance, nullptr);
}

// Rational quadratic spans of equal angle, at most a quarter turn each: the exact image of the
// arc, whose knots stand at the span ends' angles.
SplineCurveData *ellipse_piece(const EllipseDef &ellipse, const Interval &range) {
  const double sweep = range.high - range.low;
  // The small subtraction keeps rounding from adding a span when the sweep is a whole number of
  // quarter turns: a half turn gives 2 spans, 5 points and 8 knots.
  int spans = static_cast<int>(std::ceil(sweep / QUARTER_TURN - 1.0e-12));
  // A zero sweep rounds up to 0 spans, which would divide by zero below.
  if (spans < 1) spans = 1;
  const double step = sweep / spans;
  // Half a step is at most an eighth of a turn, so this weight stays at about 0.707 or more and
  // can be divided by.
  const double middle_weight = std::cos(0.5 * step);
  const int point_count = 2 * spans + 1;
  std::unique_ptr<Point3[]> points(new Point3[point_count]);
  std::unique_ptr<double[]> weights(new double[point_count]);
  std::unique_ptr<double[]> knots(new double[point_count + 3]);
  const Vector3 minor = ellipse.minor_axis();
  for (int i = 0; i <= spans; ++i) {
    const double a = range.low + i * step;
    ellipse.point_at(&points[2 * i], a, 0, 0);
    weights[2 * i] = 1.0;
    if (i == spans) break;
    // The corner of the tangents at the span's ends.
    const double m = a + 0.5 * step;
    // For a span from 0 to a quarter turn both c and s are 1, which puts the corner at centre +
    // major + minor.
    const double c = std::cos(m) / middle_weight, s = std::sin(m) / middle_weight;
    const Point3 &o = ellipse.centre;
    const Vector3 &big = ellipse.major_axis;
    points[2 * i + 1] = Point3(o.x + c * big.x + s * minor.x, o.y + c * big.y + s * minor.y,
                               o.z + c * big.z + s * minor.z);
    weights[2 * i + 1] = middle_weight;
  }
  int k = 0;
  for (int r = 0; r < 3; ++r) knots[k++] = range.low;
  // Each inner knot is doubled, so the spline passes through the point shared by two spans.
  for (int i = 1; i < spans; ++i) {
    const double value = range.low + i * step;
    knots[k++] = value;
    knots[k++] = value;
  }
  for (int r = 0; r < 3; ++r) knots[k++] = range.high;
  return SplineCurveData::from_arrays(2, 1, 0, 0, point_count, points.get(), weights.get(), 0.0, k,
                                      knots.get(), g_numeric_tolerance, nullptr);
}

SplineCurveData *spline_piece(const SplineCurveDef &spline, const Interval &range) {
  // The handle's [t0, t1] is the implementation's [-t1, -t0] when reversed.
  const Interval own = spline.is_reversed() ? Interval(-range.high, -range.low) : range;
  double ignored = 0.0;
  SplineCurveData *piece = SplineCurveData::subcurve(spline.spline(), &own, 0.0, &ignored);
  // For a reversed handle asked for [2, 5], the piece was cut over [-5, -2] and is turned round
  // here to run the handle's way.
  if (piece != nullptr && spline.is_reversed()) SplineCurveData::reverse(piece);
  return piece;
}

}  // namespace

SplineCurveData *curve_def_approximate(const CurveDef *curve, const Interval &range,
                                       double, double *error) {
  if (curve == nullptr) return nullptr;
  SplineCurveData *result = nullptr;
  double achieved = 0.0;
  switch (curve->kind()) {
    case CURVE_LINE:
      result = line_piece(*curve, range);
      break;
    case CURVE_ELLIPSE:
      result = ellipse_piece(static_cast<const EllipseDef &>(*curve), range);
      break;
    case CURVE_SPLINE:
      result = spline_piece(static_cast<const SplineCurveDef &>(*curve), range);
      achieved = curve->fit_tolerance();
      break;
    case CURVE_END_DATA:
      return nullptr;
  }
  // A null curve or one of kind CURVE_END_DATA has returned before this, leaving *error untouched.
  if (error != nullptr) *error = achieved;
  return result;
}
