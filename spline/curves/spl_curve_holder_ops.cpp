// Steps shared by the 3-D and the 2-D spline curve holders.

#include "spline/curves/spl_curve_holder_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spline_closure.h"
#include "splinelib/spline_library.h"

// Works on the library curve record that both holder types wrap: it reads the parameter range,
// moves knots and control points, evaluates, and compares two curves. The functions that need a
// range get it from spl_holder_range, and its 0 for a curve without nodes becomes an empty
// interval, a no-op or a false result. The holder's closure is passed in separately from the
// record's own closure word, which evaluation overrides for the length of one library call. Steps
// that change knots finish by releasing the record's derived data.
SplHolderArrays::~SplHolderArrays() {
  std::free(points);
  std::free(weights);
  std::free(knots);
}

SplLibraryClosureScope::SplLibraryClosureScope(SplCurve *c, int value)
    : curve(c), saved(c->closure) {
  c->closure = value;
}

SplLibraryClosureScope::~SplLibraryClosureScope() { curve->closure = saved; }

// Leaves t0 and t1 untouched when it returns 0. A missing end node gives a range of zero length,
// which the t1 > t0 tests in the callers then catch.
int spl_holder_range(const SplCurve *curve, double *t0, double *t1) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  *t0 = *curve->first_node->knot;
  *t1 = curve->end_node != nullptr ? *curve->end_node->knot : *t0;
  return 1;
}

int spl_holder_is_closed(int closure) {
  return closure == CLOSURE_CLOSED || closure == CLOSURE_PERIODIC ? 1 : 0;
}

int spl_holder_is_periodic(int closure) { return closure == CLOSURE_PERIODIC ? 1 : 0; }

Interval &spl_holder_param_range(Interval &out, const SplCurve *curve) {
  double t0 = 0.0;
  double t1 = 0.0;
  if (spl_holder_range(curve, &t0, &t1) == 0) return out = Interval();
  return out = Interval(t0, t1);
}

double spl_holder_period(const SplCurve *curve, int closure) {
  if (spl_holder_is_periodic(closure) == 0) return 0.0;
  Interval range;
  spl_holder_param_range(range, curve);
  return range.is_empty() ? 0.0 : range.high - range.low;
}

void spl_holder_map_range(SplCurve *curve, double a, double b) {
  double t0 = 0.0;
  double t1 = 0.0;
  // The negated comparisons also turn away NaN bounds, and t1 > t0 keeps the division below from a
  // zero divisor.
  if (!(b > a) || spl_holder_range(curve, &t0, &t1) == 0 || !(t1 > t0)) return;
  // Taking [0, 2] onto [10, 14] gives c = 2 and d = 10, so a knot at 1 moves to 12.
  const double c = (b - a) / (t1 - t0);
  const double d = a - t0 * c;
  // The last node of each run of equal knots carries the change, so a shared value moves once.
  for (SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next) {
    if (n->knot == nullptr) continue;
    // This compares addresses, not values: nodes may point at one stored double. Without the skip,
    // a knot at 1 shared by two nodes would go to 12 and then on to 34 in the example above.
    if (n->next != nullptr && n->next->knot == n->knot) continue;
    *n->knot = d + c * *n->knot;
  }
  // The library caches derived data keyed on the knots.
  spl_aux_release(&curve->aux);
}

double *spl_holder_first_point(const SplCurve *curve) {
  return curve != nullptr && curve->first_node != nullptr ? curve->first_node->point : nullptr;
}

double *spl_holder_last_point(const SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return nullptr;
  return spl_curve_last_node(curve)->point;
}

double spl_holder_weight(const SplCurve *curve, const double *point) {
  return curve->rational != 0 ? point[curve->dimension] : 1.0;
}

// Only a negative rational flag means premultiplied coordinates: a stored (2, 4, 6) with weight 2
// is the point (1, 2, 3). A positive flag keeps a weight too, but its coordinates are used as they
// stand.
double spl_holder_homogeneous_scale(const SplCurve *curve, const double *stored) {
  return curve->rational < 0 ? stored[curve->dimension] : 1.0;
}

Point3 spl_holder_control_point(const SplCurve *curve, const double *stored) {
  const double w = spl_holder_homogeneous_scale(curve, stored);
  return Point3(stored[0] / w, stored[1] / w, stored[2] / w);
}

// The stored weight is kept, so only the coordinates change.
void spl_holder_set_control_point(const SplCurve *curve, double *stored, const Point3 &p) {
  const double w = spl_holder_homogeneous_scale(curve, stored);
  stored[0] = p.x * w;
  stored[1] = p.y * w;
  stored[2] = p.z * w;
}

void spl_holder_refresh(SplCurve *curve) {
  spl_aux_release(&curve->aux);
  spl_curve_box(curve);
}

void spl_holder_shift_params(SplCurve *curve, double delta) {
  if (curve == nullptr || curve->first_node == nullptr) return;
  // The library call is given the new start value, not the offset, hence the first knot is added
  // to delta.
  spl_curve_shift(*spl_curve_first_node(curve)->knot + delta, curve);
  spl_aux_release(&curve->aux);
}

bool spl_holder_evaluate(SplCurve *curve, int closure, double t, int order,
                         SplHolderEvaluation &out) {
  double t0 = 0.0;
  double t1 = 0.0;
  if (spl_holder_range(curve, &t0, &t1) == 0) return false;
  out.periods = 0;
  // The periodic range is half open: on [0, 4], t = 9 becomes 1 with periods 2, t = -1 becomes 3
  // with periods -1, and t = 4 becomes 0 with periods 1.
  if (closure == CLOSURE_PERIODIC && t1 > t0) {
    const double T = t1 - t0;
    if (t < t0) {
      while (t < t0 && out.periods > -SPL_HOLDER_MAX_PERIOD_STEPS) {
        t += T;
        --out.periods;
      }
    } else {
      while (t >= t1 && out.periods < SPL_HOLDER_MAX_PERIOD_STEPS) {
        t -= T;
        ++out.periods;
      }
    }
    // Catches NaN, which enters neither loop, and values still outside after the step limit. t1
    // itself is accepted because adding T to a t just below t0 can round to it.
    if (!(t >= t0 && t <= t1)) return false;
  }
  // The floor of 1.0 keeps the allowance from shrinking towards zero for ranges close to 0.
  const double rounding =
      SPL_HOLDER_END_ROUNDING_ULPS * std::numeric_limits<double>::epsilon() * std::max({1.0, std::fabs(t0), std::fabs(t1)});
  if (t > t1 && t - t1 <= rounding) t = t1;
  if (t < t0 && t0 - t <= rounding) t = t0;
  double *values[4] = {out.values[0], out.values[1], out.values[2], out.values[3]};
  // The library would wrap a closed curve's parameter itself; the holder has done so by its own
  // closure already.
  SplLibraryClosureScope scope(curve, 0);
  out.located = spl_curve_derivs_array_checked(t, order, curve, values);
  // True means only that the parameter was usable; the library's own outcome is in out.located.
  return true;
}

int spl_holder_curves_equal(const SplCurve *a, const SplCurve *b, int compare_dimension,
                            double point_tolerance) {
  // The flags must match exactly, so a homogeneous curve and one with plain weights differ even
  // when they trace the same shape.
  if (a->degree != b->degree || a->rational != b->rational || a->span_count != b->span_count)
    return 0;
  const SplCurveNode *na = spl_curve_first_node(a);
  const SplCurveNode *nb = spl_curve_first_node(b);
  for (; na != nullptr && nb != nullptr; na = na->next, nb = nb->next)
    if (std::fabs(*na->knot - *nb->knot) > g_direction_tolerance) return 0;
  if (na != nullptr || nb != nullptr) return 0;
  // The knot walk began at the head of the chain; control points are compared from first_node on.
  na = a->first_node;
  nb = b->first_node;
  for (; na != nullptr && nb != nullptr; na = na->next, nb = nb->next) {
    double sum = 0.0;
    const double wa = spl_holder_homogeneous_scale(a, na->point);
    const double wb = spl_holder_homogeneous_scale(b, nb->point);
    for (int i = 0; i < compare_dimension; ++i) {
      const double d = na->point[i] / wa - nb->point[i] / wb;
      sum += d * d;
    }
    // The tolerance bounds the distance between the points, not each coordinate: differences of 3
    // and 4 count as 5.
    if (std::sqrt(sum) > point_tolerance) return 0;
    if (a->rational != 0 &&
        std::fabs(na->point[a->dimension] - nb->point[b->dimension]) > g_direction_tolerance)
      return 0;
  }
  return na == nullptr && nb == nullptr ? 1 : 0;
}
