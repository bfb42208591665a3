#pragma once
// Any curve definition as a 3-D spline curve over a parameter interval.

#include "runtime/values/interval.h"

class CurveDef;
struct SplineCurveData;

// A new spline following the curve from range.low to range.high within the tolerance, starting
// and ending at the curve's points there and running over the same interval; the caller owns
// it. A line is exact at degree 1 and an ellipse arc exact as rational quadratic spans of at most
// a quarter turn (error 0); a spline definition gives its spline's piece over the range (a
// reversed handle's mapped), its error the definition's fit tolerance. A curve known only at its
// ends has none: null. error, when given, receives the largest distance between the spline and
// the curve.
SplineCurveData *curve_def_approximate(const CurveDef *curve, const Interval &range,
                                       double tolerance, double *error);
