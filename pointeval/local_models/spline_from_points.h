#pragma once
// Cubic B-spline curves from chained Bezier samples: a start point, then for every further
// sample the control points around it, the sample parameters becoming the knots.

struct Point3;
struct Param2;
struct SplineCurveData;
struct ParamCurveData;

// count knots (count >= 2, increasing) and multiplicity 2 or 3 at the interior samples: the
// control points number 2 * count for multiplicity 2 and 3 * count - 2 for multiplicity 3, in
// node order. The new holder's closure is CLOSURE_UNKNOWN: the caller writes the closure it
// wants. Null for a count or multiplicity outside these; 16005 when the holder cannot be had.
SplineCurveData *spline_curve_from_points(int count, const Point3 points[], const double knots[],
                                          int multiplicity);
// The same in a parameter plane (dimension 2).
ParamCurveData *param_spline_from_points(int count, const Param2 points[], const double knots[],
                                         int multiplicity);
