#pragma once
// Steps that the 3-D and 2-D spline curve holders share, on the held library record. Internal
// to the spline geometry.

#include "runtime/interval.h"

struct SplCurve;
struct Point3;

// The arrays that the holders' to_arrays hand out (runtime heap), freed when the owner goes.
struct SplHolderArrays {
  Point3 *points = nullptr;
  double *weights = nullptr;
  double *knots = nullptr;
  SplHolderArrays() = default;
  ~SplHolderArrays();
  SplHolderArrays(const SplHolderArrays &) = delete;
  SplHolderArrays &operator=(const SplHolderArrays &) = delete;
};

// Closure predicates of a holder's closure word (1 or 0).
int spl_holder_is_closed(int closure);
int spl_holder_is_periodic(int closure);
// The curve's parameter interval; the empty interval for a curve without nodes.
Interval &spl_holder_param_range(Interval &out, const SplCurve *curve);
// The length of the parameter interval of a periodic curve; 0 otherwise.
double spl_holder_period(const SplCurve *curve, int closure);

// The range [knot of node 0, knot of node span count]; 0 for a curve without nodes.
int spl_holder_range(const SplCurve *curve, double *t0, double *t1);
// Linear re-parameterisation onto [a, b]: each distinct knot value changes once. Nothing when
// b is not greater than a or the curve has no range.
void spl_holder_map_range(SplCurve *curve, double a, double b);
// The point of the first control node, and of the last node of the chain.
double *spl_holder_first_point(const SplCurve *curve);
double *spl_holder_last_point(const SplCurve *curve);
// Moves every control point and the box by the first dimension coordinates of offset (the
// weight of a rational point stays; homogeneous points move by the offset times their weight).
void spl_holder_translate(SplCurve *curve, const double *offset);
// Degree, rational flag and span count equal, knots in step within direction_tolerance,
// control points within point_tolerance (first compare_dimension coordinates), weights within
// direction_tolerance. 1 when all hold.
int spl_holder_curves_equal(const SplCurve *a, const SplCurve *b, int compare_dimension,
                            double point_tolerance);
// Weight of a control point (1 for a polynomial curve).
double spl_holder_weight(const SplCurve *curve, const double *point);
