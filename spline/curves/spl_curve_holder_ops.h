#pragma once
// Steps that the 3-D and 2-D spline curve holders share, on the held library record. Internal
// to the spline geometry.

#include <new>

#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "splinelib/spline_library.h"

struct Point3;

// Bound on the whole periods a parameter is moved by: beyond it the parameter is not a number
// or so far away that the period is lost in its rounding.
constexpr int SPL_HOLDER_MAX_PERIOD_STEPS = 1 << 20;
// A parameter this many units in the last place of the range's size beyond an end is that end:
// low + length * k / n at k = n can round past the high end.
constexpr double SPL_HOLDER_END_ROUNDING_ULPS = 16.0;

// Sets the library closure for the scope and puts it back when the scope unwinds.
struct SplLibraryClosureScope {
  SplCurve *curve;
  int saved;
  SplLibraryClosureScope(SplCurve *c, int value);
  ~SplLibraryClosureScope();
  SplLibraryClosureScope(const SplLibraryClosureScope &) = delete;
  SplLibraryClosureScope &operator=(const SplLibraryClosureScope &) = delete;
};

// What spl_holder_evaluate gives: values[k] holds the first dimension coordinates of the k-th
// derivative; periods is the signed count of whole periods taken off the parameter; located is
// the library's result.
struct SplHolderEvaluation {
  double values[4][3];
  int periods;
  int located;
};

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
// Degree, rational flag and span count equal, knots in step within direction_tolerance,
// control points within point_tolerance (first compare_dimension coordinates), weights within
// direction_tolerance. 1 when all hold.
int spl_holder_curves_equal(const SplCurve *a, const SplCurve *b, int compare_dimension,
                            double point_tolerance);
// Weight of a control point (1 for a polynomial curve).
double spl_holder_weight(const SplCurve *curve, const double *point);
// The factor a stored control point carries on its coordinates: its weight for homogeneous
// storage (rational -1), else 1.
double spl_holder_homogeneous_scale(const SplCurve *curve, const double *stored);
// A 3-D curve's stored control point as a model-space point, and the write back.
Point3 spl_holder_control_point(const SplCurve *curve, const double *stored);
void spl_holder_set_control_point(const SplCurve *curve, double *stored, const Point3 &p);
// Drops the library's derived data and recomputes the box after the control points moved.
void spl_holder_refresh(SplCurve *curve);
// Moves the parameters by delta (nothing for a curve without nodes).
void spl_holder_shift_params(SplCurve *curve, double delta);
// Position and derivatives up to order (0..2) at t, read with the library closure open. A
// periodic closure first brings t into the range by whole periods; a parameter beyond an end by
// rounding only is taken as that end. false when the curve has no range or t cannot be brought
// into it; out.located then is not set.
bool spl_holder_evaluate(SplCurve *curve, int closure, double t, int order,
                         SplHolderEvaluation &out);

// A new holder of curve (taken over) with the closure; null, with the curve destroyed, when the
// record cannot be had.
template <class Holder>
Holder *spl_holder_make(SplCurve *curve, int closure);
// A copy with its own curve; null for null.
template <class Holder>
Holder *spl_holder_copy(const Holder *holder);
// The first step of joining second onto first: second's record is consumed and its curve
// returned (null when it had none). Both holders non-null.
template <class Holder>
SplCurve *spl_holder_take_curve(Holder *second);
// The part of holder over range through two splits of a copy; for a periodic holder the part
// before the range's start moves one period up and joins behind. destroy frees a holder.
template <class Holder>
Holder *spl_holder_subcurve(const Holder *holder, const Interval *range, double *fit_error,
                            void (*destroy)(Holder **));

// --- Template definitions ---

template <class Holder>
Holder *spl_holder_make(SplCurve *curve, int closure) {
  auto *holder = new (std::nothrow) Holder;
  if (holder == nullptr) {
    spl_curve_destroy(&curve);
    return nullptr;
  }
  holder->curve = curve;
  holder->closure = closure;
  return holder;
}

template <class Holder>
Holder *spl_holder_copy(const Holder *holder) {
  if (holder == nullptr) return nullptr;
  SplCurve *curve =
      holder->curve != nullptr ? spl_curve_copy(holder->curve, nullptr, nullptr) : nullptr;
  return spl_holder_make<Holder>(curve, holder->closure);
}

template <class Holder>
SplCurve *spl_holder_take_curve(Holder *second) {
  SplCurve *tail = second->curve;
  second->curve = nullptr;
  delete second;
  return tail;
}

template <class Holder>
Holder *spl_holder_subcurve(const Holder *holder, const Interval *range, double *fit_error,
                            void (*destroy)(Holder **)) {
  if (fit_error != nullptr) *fit_error = 0.0;
  if (holder == nullptr) return nullptr;
  if (range == nullptr) return Holder::copy(holder);
  Interval whole;
  Holder::param_range(whole, holder);
  const bool periodic = Holder::is_periodic(holder) != 0;
  if (periodic) {
    if (range->high - range->low > whole.high - whole.low - g_direction_tolerance)
      return Holder::copy(holder);
  } else if (interval_overlap(*range, whole) == 0) {
    return nullptr;
  }
  Holder *work = Holder::copy(holder);
  if (work == nullptr) return nullptr;
  Holder *front = Holder::split(&work, range->low, nullptr, {});
  if (front != nullptr) {
    if (periodic && work != nullptr) {
      // The start part moves one period up in parameter; the join carries a 2-D part onto the
      // end in the plane too.
      Holder::shift_params(whole.high - whole.low, front);
      work = Holder::append(work, front);
    } else {
      destroy(&front);
    }
  }
  Holder *result = Holder::split(&work, range->high, nullptr, {});
  destroy(&work);
  return result;
}
