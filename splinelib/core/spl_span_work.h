#pragma once
// Single-span work curves for the projection, arc-length and fitting routines: the span at a
// curve's cursor as a Bezier piece, its power form over [0, 1], and plain evaluation helpers.

#include "splinelib/core/spl_internal.h"

namespace spl_detail {

// Copies the span at curve->cursor into a pooled single-span curve in Bezier form with the
// span's knots (homogeneous coordinates, rational -1, for a rational curve). work may be a
// curve of the same degree and width from an earlier call, or null; returns the work curve.
SplCurve *span_to_bezier(SplCurve *curve, SplCurve *work);

// Turns a single Bezier span into power-basis coefficients over [0, 1] (form 102). Rational
// spans must hold homogeneous coordinates (rational -1): the coefficients are homogeneous too.
void bezier_to_power_unit(SplCurve *span);

// Point and first derivative (either may be null) of a form-102 span at s in [0, 1]; 0 on success.
int power_unit_eval(SplCurve *span, double s, double *point, double *d1, double *d2);

// Squared distance from p to the box of the first dimension coordinates of the span's
// degree + 1 control points starting at node (plain coordinates).
double span_box_dist_sq(const SplCurve *curve, const SplCurveNode *node, const double *p);

// Number of spans with distinct knots (non-empty spans).
int nonempty_span_count(const SplCurve *curve);

// Every value finite.
bool all_finite(const double *v, int n);

}  // namespace spl_detail
