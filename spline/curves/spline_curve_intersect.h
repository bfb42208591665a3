#pragma once
// Where two spline curves meet, and where one meets itself, as lists of CurvePairPoint records:
// isolated points (relations 0) and coincident pieces (a start and an end record, relations 3).

#include "runtime/values/curve_pair_point.h"

struct SplineCurveData;

// The intersections of the two curves: the isolated points first, then the pieces; null when
// they do not meet or the library fails. The caller owns the list.
CurvePairPoint *spline_curve_intersect(SplineCurveData **a, SplineCurveData **b);
// The same search with its resolution raised to the tolerance (never below g_resolution): points
// closer than it count as meetings.
CurvePairPoint *spline_data_intersect(const SplineCurveData *a, const SplineCurveData *b, double tolerance);
// The places where the curve meets itself, sorted by parameter; both parameters of a record
// are parameters of the curve (a closed curve reports its start at both ends of its range).
CurvePairPoint *spline_curve_self_intersect(SplineCurveData **a);
// Sorts records[lo..hi] in place by the parameter on the first curve, ascending.
void curve_pair_point_sort(CurvePairPoint *records[], int lo, int hi);
