#pragma once
// Continuity of a spline curve at its knots and the spacing of its control polygon's
// inflections.

struct SplCurve;
struct SplineCurveData;

// One interior knot where the first derivative jumps. Runtime heap (std::malloc); the receiver
// frees the list.
struct SplineKnotBreak {
  double knot;
  int kind;  // SPLINE_BREAK_TANGENT or SPLINE_BREAK_SPEED
  SplineKnotBreak *next;
};

constexpr int SPLINE_BREAK_TANGENT = 0;  // the unit tangents differ across the knot
constexpr int SPLINE_BREAK_SPEED = 1;    // only the speed differs

// Appends a record for every interior knot value where the derivative is discontinuous and
// adds their number to *count.
void spline_curve_knot_breaks(SplCurve **curve, SplineKnotBreak **list, int *count);
// Compares the derivatives on both sides of the knot at the curve's cursor node: *speed_break
// and *tangent_break receive 1 or 0. 303001 when a side cannot be evaluated.
void spline_curve_knot_side_derivatives(SplCurve **curve, int *speed_break, int *tangent_break);
// A parameter attached to control point index: inside the knot span the point governs, toward
// its start for side 0, its end for side 1.
double spline_curve_node_param(const SplineCurveData *curve, int index, int side);
// The smallest parameter distance between consecutive inflections of the control polygon; the
// range's length when there is none; 0 without a curve.
double spline_curve_min_inflection_spacing(const SplineCurveData *curve);
// Frees a list of knot-break records.
void spline_knot_breaks_free(SplineKnotBreak **list);
