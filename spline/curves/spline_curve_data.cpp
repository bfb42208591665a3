// The 3-D spline curve holder: closure, range, evaluation, splitting, sub-curves, joining,
// equality and the in-place edits.

#include "spline/curves/spline_curve_data.h"

#include <cmath>
#include <new>

#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spl_param_tolerance_scope.h"
#include "splinelib/spline_library.h"

// Implements the operations on a holder that pairs a library curve with a closure kind. Many of
// them check for null and pass the work to the shared holder helpers or the library, while point,
// derivative, tangent and curvature queries all go through evaluate. transform and split move
// control points and refresh the curve afterwards. split also uses the derivatives to set its
// parameter tolerances, and it divides ownership of the resulting curves between the old holder
// and a new one.
extern TraceOption trace_spline_curve_data;

namespace {

constexpr int DIMENSION = 3;
constexpr int TRACE_SPLIT = 30;

// g_resolution over the speed, or the numeric tolerance where the curve stands still (a zero
// end speed would otherwise make every parameter "at the end").
double param_tolerance_at(double t, const SplineCurveData *holder) {
  Vector3 d;
  SplineCurveData::derivative_at(d, t, holder);
  const double speed = vec3_length(d);
  // Written as a negated comparison so that a NaN speed also takes the fallback.
  if (!(speed > g_resolution)) return g_numeric_tolerance;
  return g_resolution / speed;
}

}  // namespace

SplineCurveData *SplineCurveData::make(SplCurve *curve, int closure) {
  return spl_holder_make<SplineCurveData>(curve, closure);
}

SplineCurveData *SplineCurveData::copy(const SplineCurveData *holder) {
  return spl_holder_copy(holder);
}

int SplineCurveData::is_closed(const SplineCurveData *holder) {
  return holder != nullptr ? spl_holder_is_closed(holder->closure) : 0;
}

int SplineCurveData::is_periodic(const SplineCurveData *holder) {
  return holder != nullptr ? spl_holder_is_periodic(holder->closure) : 0;
}

// A null holder yields a default Interval, not an error.
Interval &SplineCurveData::param_range(Interval &out, const SplineCurveData *holder) {
  return holder != nullptr ? spl_holder_param_range(out, holder->curve) : (out = Interval());
}

double SplineCurveData::period(const SplineCurveData *holder) {
  return holder != nullptr ? spl_holder_period(holder->curve, holder->closure) : 0.0;
}

// Grows the box stored on the curve by margin on all sides. Without a stored box the result is a
// default Box3 and margin is ignored.
Box3 &SplineCurveData::box(Box3 &out, const SplineCurveData *holder, double margin) {
  if (holder == nullptr || holder->curve == nullptr || holder->curve->box == nullptr)
    return out = Box3();
  const SplBox *b = holder->curve->box;
  return out = Box3(Point3(b->min[0] - margin, b->min[1] - margin, b->min[2] - margin),
                    Point3(b->max[0] + margin, b->max[1] + margin, b->max[2] + margin));
}

// Unlike the range and closure queries, this one needs a non-null holder.
int SplineCurveData::is_rational(const SplineCurveData *holder) {
  return holder->curve != nullptr && holder->curve->rational == 1 ? 1 : 0;
}

int SplineCurveData::is_clamped(const SplineCurveData *holder) {
  if (holder == nullptr || holder->curve == nullptr) return 0;
  return spl_curve_is_clamped(holder->curve) == 1 ? 1 : 0;
}

// Returns the library's result, or 0 when there is no curve to work on.
int SplineCurveData::clamp_ends(SplineCurveData *holder) {
  if (holder == nullptr || holder->curve == nullptr) return 0;
  return spl_curve_clamp_ends(holder->curve, 0);
}

void SplineCurveData::map_range(double a, double b, SplineCurveData *holder) {
  if (holder != nullptr) spl_holder_map_range(holder->curve, a, b);
}

void SplineCurveData::shift_params(double delta, SplineCurveData *holder) {
  if (holder != nullptr) spl_holder_shift_params(holder->curve, delta);
}

void SplineCurveData::reverse(SplineCurveData *holder) {
  if (holder != nullptr && holder->curve != nullptr) spl_curve_reverse(holder->curve);
}

void SplineCurveData::transform(SplineCurveData *holder, const Transform *t) {
  if (holder == nullptr || holder->curve == nullptr) return;
  SplCurve *curve = holder->curve;
  for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next) {
    // Nodes without a control point are passed over.
    if (n->point == nullptr) continue;
    Point3 p = spl_holder_control_point(curve, n->point);
    point3_transform_in_place(p, t);
    spl_holder_set_control_point(curve, n->point, p);
  }
  // One refresh after the loop covers all the moved points.
  spl_holder_refresh(curve);
}

// Sets the flags on the curve and the holder together so that they agree. The geometry is neither
// changed nor tested, so the caller must know that the ends match.
void SplineCurveData::mark_periodic(SplineCurveData *holder) {
  if (holder->curve != nullptr) holder->curve->closure = 1;
  holder->closure = CLOSURE_PERIODIC;
}

// Each output pointer may be null, and the highest derivative asked for sets the evaluation order.
// Outputs are written after both checks, so a refused parameter leaves them untouched.
void SplineCurveData::evaluate(double t, const SplineCurveData *holder, Point3 *point, Vector3 *d1,
                               Vector3 *d2) {
  const int order = d2 != nullptr ? 2 : (d1 != nullptr ? 1 : 0);
  SplHolderEvaluation e;
  if (holder == nullptr || !spl_holder_evaluate(holder->curve, holder->closure, t, order, e))
    raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  // Outside the range of an open curve the library extrapolates its nearest span: refused.
  if (e.located <= 0) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  if (point != nullptr) *point = Point3(e.values[0][0], e.values[0][1], e.values[0][2]);
  if (d1 != nullptr) *d1 = Vector3(e.values[1][0], e.values[1][1], e.values[1][2]);
  if (d2 != nullptr) *d2 = Vector3(e.values[2][0], e.values[2][1], e.values[2][2]);
}

Point3 &SplineCurveData::point_at(Point3 &out, double t, const SplineCurveData *holder) {
  evaluate(t, holder, &out, nullptr, nullptr);
  return out;
}

Vector3 &SplineCurveData::derivative_at(Vector3 &out, double t, const SplineCurveData *holder) {
  evaluate(t, holder, nullptr, &out, nullptr);
  return out;
}

UnitVector3 &SplineCurveData::unit_tangent_at(UnitVector3 &out, double t,
                                              const SplineCurveData *holder) {
  Vector3 d;
  derivative_at(d, t, holder);
  // A derivative this short has no reliable direction, so a default UnitVector3 is returned
  // instead of normalizing it.
  if (vec3_length(d) < g_direction_tolerance) return out = UnitVector3();
  return out = UnitVector3(d);
}

// Computes (d1 x d2) x d1 / |d1|^4, the curvature vector, which does not depend on the speed of
// the parameterization. On a circle of radius 2 with d1 = (0,2,0) and d2 = (-2,0,0), the products
// give (0,0,4) and then (-8,0,0); dividing by 16 leaves (-0.5,0,0), of length 1/2 and pointing to
// the centre.
Vector3 &SplineCurveData::curvature_at(Vector3 &out, double t, const SplineCurveData *holder) {
  Vector3 d1;
  Vector3 d2;
  evaluate(t, holder, nullptr, &d1, &d2);
  const double speed_sq = vec3_dot(d1, d1);
  Vector3 b;
  vec3_cross(b, d1, d2);
  vec3_cross(out, b, d1);
  // Where the curve stands still the division is impossible, and the result is the zero vector.
  if (!(speed_sq > 0.0)) return out = Vector3(0.0, 0.0, 0.0);
  const double s = 1.0 / (speed_sq * speed_sq);
  out = Vector3(out.x * s, out.y * s, out.z * s);
  return out;
}

// Returns the part before t in a new holder and leaves the part after t in *holder. If nothing
// lies before t, the result is null and *holder keeps the whole curve; if nothing lies after, the
// whole curve moves to the result and *holder becomes null. On an open curve, a t outside the
// range falls into one of these two cases.
SplineCurveData *SplineCurveData::split(SplineCurveData **holder, double t, const Point3 *point,
                                        const Vector3 *tangent) {
  if (holder == nullptr || *holder == nullptr) return nullptr;
  SplineCurveData *h = *holder;
  double t0 = 0.0;
  double t1 = 0.0;
  if (spl_holder_range(h->curve, &t0, &t1) == 0) return nullptr;
  if (trace_spline_curve_data.at(TRACE_SPLIT) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "spline curve split at %.14g of [%.14g, %.14g], %s\n", t, t0, t1,
                 spl_closure_name(h->closure));
  // Measured at each end separately, because the same distance in space is a different parameter
  // step where the speed differs.
  const double tol0 = param_tolerance_at(t0, h);
  const double tol1 = param_tolerance_at(t1, h);
  int closure = h->closure;
  // Moves the curve's own range by whole periods until it contains t. For the range [0, 4] and t =
  // 9, s grows to 8 and the range becomes [8, 12]. The step limit bounds the loop for a far-off t.
  // The shift is kept, so the resulting parts carry the shifted parameters.
  if (h->closure == CLOSURE_PERIODIC && t1 > t0) {
    const double T = t1 - t0;
    double s = 0.0;
    int steps = 0;
    if (t < t0 - tol0) {
      while (t0 + s - tol0 > t && steps++ < SPL_HOLDER_MAX_PERIOD_STEPS) s -= T;
    } else if (t >= t1 + tol1) {
      while (t1 + s + tol1 <= t && steps++ < SPL_HOLDER_MAX_PERIOD_STEPS) s += T;
    }
    if (s != 0.0) {
      shift_params(s, h);
      t0 += s;
      t1 += s;
    }
    // Holds when t falls on an end and the curve stays in one piece; a real cut below replaces it
    // with CLOSURE_OPEN.
    closure = CLOSURE_CLOSED;
  }
  SplCurve *before = nullptr;
  SplCurve *after = h->curve;
  const char *what = "both parts";
  if (t < t0 + tol0) {
    what = "nothing before the parameter";
  } else if (t > t1 - tol1) {
    before = h->curve;
    after = nullptr;
    what = "nothing after the parameter";
  } else {
    {
      // The tolerance is worked out while h still holds the uncut curve, and the inner block
      // limits the scope object to the split call.
      SplParamToleranceScope scope(param_tolerance_at(t, h));
      before = spl_curve_split(h->curve, t);
    }
    // Links each part to itself, so neither stays chained to the other.
    after->next = after->prev = after;
    if (before != nullptr) before->next = before->prev = before;
    // The library may hand back the same curve, meaning no cut was made. It is then treated as
    // lying wholly before t, so that two holders never own one curve.
    if (before == after) {
      after = nullptr;
    } else if (before != nullptr) {
      closure = CLOSURE_OPEN;
    }
  }
  if (trace_spline_curve_data.at(TRACE_SPLIT) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "spline curve split: %s\n", what);
  // Puts the ends of both parts exactly on the given point. With a tangent, the neighbouring
  // control points are set along it as well, so both parts share one direction there. This also
  // applies to a curve that was left whole.
  if (point != nullptr) {
    if (before != nullptr) {
      SplCurveNode *last = spl_curve_last_node(before);
      const Point3 old_last = spl_holder_control_point(before, last->point);
      spl_holder_set_control_point(before, last->point, *point);
      if (tangent != nullptr && last->prev != nullptr && last->prev->point != nullptr) {
        const Point3 old_prev = spl_holder_control_point(before, last->prev->point);
        Vector3 old_leg, new_leg;
        // The old leg length is kept, which assumes a unit tangent. With a leg of 3, point (5,0,0)
        // and tangent (1,0,0), the neighbour goes to (2,0,0) here and to (8,0,0) in the part
        // after.
        const double leg = vec3_length(point3_diff(old_leg, old_prev, old_last));
        Point3 moved;
        point3_sub_vec(moved, *point, vec3_scale(new_leg, leg, *tangent));
        spl_holder_set_control_point(before, last->prev->point, moved);
      }
      spl_holder_refresh(before);
    }
    if (after != nullptr) {
      SplCurveNode *first = after->first_node;
      const Point3 old_first = spl_holder_control_point(after, first->point);
      spl_holder_set_control_point(after, first->point, *point);
      if (tangent != nullptr && first->next != nullptr) {
        const Point3 old_second = spl_holder_control_point(after, first->next->point);
        Vector3 old_leg, new_leg;
        const double leg = vec3_length(point3_diff(old_leg, old_second, old_first));
        Point3 moved;
        point3_add_vec(moved, *point, vec3_scale(new_leg, leg, *tangent));
        spl_holder_set_control_point(after, first->next->point, moved);
      }
      spl_holder_refresh(after);
    }
  }
  // Must come before the holder is destroyed: when after is null, this detaches the curve that
  // before now refers to.
  h->curve = after;
  h->closure = closure;
  if (after == nullptr) {
    spl_host_curve_holder_destroy(holder);
    *holder = nullptr;
  }
  if (before == nullptr) return nullptr;
  return make(before, closure);
}

// The unnamed double has no effect on the result.
SplineCurveData *SplineCurveData::subcurve(const SplineCurveData *holder, const Interval *range,
                                           double, double *fit_error) {
  return spl_holder_subcurve(holder, range, fit_error, &spl_host_curve_holder_destroy);
}

// Joins second's curve to the end of first and returns first. If one argument is null, the other
// comes back unchanged; if second holds no curve, first keeps its closure.
SplineCurveData *SplineCurveData::append(SplineCurveData *first, SplineCurveData *second) {
  if (first == nullptr) return second;
  if (second == nullptr) return first;
  SplCurve *tail = spl_holder_take_curve(second);
  if (tail == nullptr) return first;
  if (first->curve == nullptr) {
    first->curve = tail;
  } else {
    spl_curve_append(first->curve, &tail);
  }
  // A joined 3-D curve is closed at most: whether its derivatives match is not tested here.
  first->closure = first->curve->closure != 0 ? CLOSURE_CLOSED : CLOSURE_OPEN;
  return first;
}

// Both holders must be non-null. Differing closure kinds settle the answer before any geometry is
// compared, and two holders without curves count as equal.
int SplineCurveData::equals(const SplineCurveData *a, const SplineCurveData *b, double tolerance) {
  if (a->closure != b->closure) return 0;
  if (a->curve == nullptr || b->curve == nullptr) return a->curve == b->curve ? 1 : 0;
  // Raises a zero or very small tolerance to g_resolution.
  const double point_tolerance = tolerance > g_resolution ? tolerance : g_resolution;
  return spl_holder_curves_equal(a->curve, b->curve, DIMENSION, point_tolerance);
}
