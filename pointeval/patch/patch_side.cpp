// The end data, the corner set-up and the cross-boundary derivative of a patch side, and the
// Newton projection of a point onto it.

#include "pointeval/patch/patch_side.h"

#include <cmath>

#include "pointeval/evaluation/unset_value.h"
#include "pointeval/evaluation/vector_values.h"
#include "runtime/settings/tolerance.h"

using namespace vector_values;

namespace {

// A zero vector stays zero instead of being divided by its length. In the correction test below
// its dot product is then 0, so the correction is kept.
Vector3 unit_or_zero(const Vector3 &v) {
  const double length = vec3_length(v);
  return length > 0.0 ? scaled(1.0 / length, v) : Vector3(0, 0, 0);
}

// A domain coordinate this close to zero is stored as exactly zero, so that symmetric corners
// compare equal.
double snap_domain_zero(double x) { return std::fabs(x) <= g_direction_tolerance ? 0.0 : x; }

}  // namespace

PatchSide::PatchSide(double factor_)
    : factor(factor_),
      start_cross(0, 0, 0),
      end_cross(0, 0, 0),
      start_twist(0, 0, 0),
      end_twist(0, 0, 0),
      work_start_twist(0, 0, 0),
      work_end_twist(0, 0, 0) {}

// Default for sides whose normal has no second derivative to add; kind 2 overrides it.
Vector3 *PatchSide::normal_second_derivative(Vector3 *out) {
  *out = Vector3(0, 0, 0);
  return out;
}

// Makes both caches stale: level for the cross derivative, and the point itself through
// param_changed. Nothing is computed until evaluate or evaluate_point is called.
void PatchSide::set_param(double t_) {
  t = t_;
  level = -1;
  param_changed(t_);
}

void PatchSide::evaluate(int order) {
  // The cross derivative reads the side's normal, so the point is brought up first.
  evaluate_point(order);
  if (level < order) evaluate_cross(order);
}

// The copy is made before the slot is emptied, so a slot that holds this very side still works.
void PatchSide::clone_into(PatchSide **slot) const {
  PatchSide *copy = clone();
  delete *slot;
  *slot = copy;
}

// Leaves the side at the given end, evaluated to order 2 because transverse may read second
// derivatives. The cross vector must be stored before its twist is computed from it.
void PatchSide::set_corner(double at, const Vector3 *neighbour_tangent) {
  set_param(at);
  evaluate_point(2);
  // An exact comparison: setup_corners passes literal 0.0 and 1.0, and anything but 0.0 is treated
  // as the end. The previous tangent is reversed and the next one is not, so with sides running
  // head to tail both cross vectors lead away from the corner.
  if (at == 0.0) {
    start_point = *point();
    start_cross = scaled(-1.0, *neighbour_tangent);
    transverse(&start_twist, &start_cross);
  } else {
    end_point = *point();
    end_cross = *neighbour_tangent;
    Vector3 twist;
    transverse(&twist, &end_cross);
    // Stored negated, because the cubic in evaluate_cross takes minus the end twist as its slope
    // at t = 1.
    end_twist = scaled(-1.0, twist);
  }
}

// Gives the unit vector across the side, normal times tangent, at the current parameter, so the
// point must be evaluated to order 2 beforehand. A vanishing product gives a zero axis and a zero
// derivative.
void PatchSide::end_axis(Vector3 *axis, Vector3 *axis_derivative) {
  Vector3 n, c1;
  normal(&n);
  first_derivative(&c1);
  const Vector3 b = cross(n, c1);
  const double length = vec3_length(b);
  *axis = length > 0.0 ? scaled(1.0 / length, b) : Vector3(0, 0, 0);
  if (axis_derivative == nullptr) return;
  if (length <= 0.0) {
    *axis_derivative = Vector3(0, 0, 0);
    return;
  }
  Vector3 dn, c2;
  normal_derivative(&dn);
  second_derivative(&c2);
  // Product rule for b, followed by the derivative of b / |b|, which removes the part of db that
  // only changes the length.
  const Vector3 db = sum(cross(dn, c1), cross(n, c2));
  *axis_derivative = scaled(1.0 / (length * length),
                            difference(scaled(length, db), scaled(vec3_dot(db, b) / length, b)));
}

void PatchSide::setup_corners(int i, double alpha, double cos_alpha,
                              const Vector3 *previous_tangent, const UnitVector3 *previous_axis,
                              const Vector3 *next_tangent, const UnitVector3 *next_axis) {
  // Side i faces the angle 2 i alpha, and its corner lies alpha before that at radius 1 / cos
  // alpha. For a triangle alpha is 60 degrees and the radius 2; side 2 has its corner at 180
  // degrees, (-2, 0), where the sine's rounding residue is snapped to zero.
  const double theta = 2.0 * i * alpha;
  sin_normal = std::sin(theta);
  cos_normal = std::cos(theta);
  sin_corner = std::sin(theta - alpha);
  cos_corner = std::cos(theta - alpha);
  corner = Param2(snap_domain_zero(cos_corner / cos_alpha), snap_domain_zero(sin_corner / cos_alpha));

  const bool corrected = previous_axis != nullptr || next_axis != nullptr;
  Vector3 b0(0, 0, 0), db0(0, 0, 0), b1(0, 0, 0), db1(0, 0, 0), c1_start(0, 0, 0), c1_end(0, 0, 0);
  // Each end_axis call must directly follow its own set_corner, since it reads the side at the
  // current parameter. On return the side stands at t = 1.
  set_corner(0.0, previous_tangent);
  if (corrected) {
    end_axis(&b0, previous_axis != nullptr ? &db0 : nullptr);
    first_derivative(&c1_start);
  }
  set_corner(1.0, next_tangent);
  if (corrected) {
    end_axis(&b1, next_axis != nullptr ? &db1 : nullptr);
    first_derivative(&c1_end);
  }
  work_start_twist = start_twist;
  work_end_twist = end_twist;

  if (corrected) {
    // Splits each cross vector into its component along the local axis and a remainder. Here delta
    // is the change of that component over the side, and v the change of the remainder.
    const double e0 = vec3_dot(start_cross, b0);
    const double e1 = vec3_dot(end_cross, b1);
    const double delta = e1 - e0;
    const Vector3 v = difference(difference(end_cross, scaled(e1, b1)),
                                 difference(start_cross, scaled(e0, b0)));
    // A correction that would turn the twist against the side's own tangent is dropped.
    const auto correction_factor = [&](const Vector3 &w, const Vector3 &tangent) {
      return vec3_dot(unit_or_zero(w), unit_or_zero(tangent)) < -g_direction_tolerance ? 0.0
                                                                                       : factor;
    };
    if (previous_axis != nullptr) {
      // The slope at the start if component and remainder vary linearly while the axis turns: the
      // turning axis gives e0 db0, the changing component delta b0, the remainder v. Only its part
      // along the previous side's axis enters the twist.
      const Vector3 w0 = sum(sum(scaled(e0, db0), scaled(delta, b0)), v);
      const double k = correction_factor(w0, c1_start);
      const Vector3 a = *previous_axis;
      work_start_twist = sum(start_twist, scaled(k * vec3_dot(w0, a), a));
    }
    if (next_axis != nullptr) {
      const Vector3 w1 = sum(sum(scaled(e1, db1), scaled(delta, b1)), v);
      const double k = correction_factor(w1, c1_end);
      const Vector3 a = *next_axis;
      // Subtracted where the start adds, because the end twist is stored with its sign reversed.
      work_end_twist = difference(end_twist, scaled(k * vec3_dot(w1, a), a));
    }
  }
  // The cubic still has the old corner data, so the next evaluate_cross must rebuild it.
  cubic_valid = 0;
}

void PatchSide::evaluate_cross(int order) {
  if (cubic_valid == 0) {
    // The Hermite cubic with value E, F and slope T0, -T1 at the ends.
    a0 = start_cross;
    a1 = work_start_twist;
    a3 = sum(scaled(2.0, difference(start_cross, end_cross)),
             difference(work_start_twist, work_end_twist));
    // Chosen so that the coefficients add up to the end value. In one component, with values 0 and
    // 1 and zero twists, a3 = -2 and a2 = 3, the usual 3t^2 - 2t^3.
    a2 = difference(difference(difference(end_cross, start_cross), work_start_twist), a3);
    cubic_valid = 1;
  }
  // The cubic, its slope and its second derivative at t; the ribbon normal's part is removed.
  const Vector3 c = sum(scaled(t, sum(scaled(t, sum(scaled(t, a3), a2)), a1)), a0);
  const Vector3 c1 = sum(scaled(t, sum(scaled(3.0 * t, a3), scaled(2.0, a2))), a1);
  const Vector3 c2 = sum(scaled(6.0 * t, a3), scaled(2.0, a2));
  // Derivatives of the normal are fetched only for the orders that use them: order 1 yields D,
  // order 2 adds D1 and order 3 adds D2.
  Vector3 n(0, 0, 0), dn(0, 0, 0), ddn(0, 0, 0);
  normal(&n);
  if (order >= 2) normal_derivative(&dn);
  if (order >= 3) normal_second_derivative(&ddn);
  const double cn = vec3_dot(c, n);
  if (order >= 1) D = difference(c, scaled(cn, n));
  if (order >= 2) {
    // D is c - (c . n) n, so D1 and D2 follow from the product rule, with cn1 and cn2 the
    // derivatives of c . n. D is perpendicular to the ribbon normal only because n has unit
    // length.
    const double cn1 = vec3_dot(c1, n) + vec3_dot(c, dn);
    D1 = difference(difference(c1, scaled(cn1, n)), scaled(cn, dn));
    if (order >= 3) {
      const double cn2 = vec3_dot(c2, n) + 2.0 * vec3_dot(c1, dn) + vec3_dot(c, ddn);
      D2 = difference(difference(difference(c2, scaled(cn2, n)), scaled(2.0 * cn1, dn)),
                      scaled(cn, ddn));
    }
  }
  level = order;
}

// Newton iteration on the offset's component along the unit tangent, which is zero at a foot.
// Returns 1 with the side left at the foot. Returns 0 on a vanishing tangent, a flat slope, too
// many passes or retries, or when it keeps leaving the range.
int PatchSide::project_point(const Point3 *x, double start) {
  double param = start < 0.0 ? 0.0 : (start > 1.0 ? 1.0 : start);
  bool left_range = start < 0.0 || start > 1.0;
  double previous = g_unset_double;
  double shortening = 1.0;
  int shortened = 0;
  double base = param;
  double step = 0.0;
  for (int pass = 0; pass < g_side_project_iteration_cap;) {
    set_param(param);
    evaluate(2);
    Vector3 tangent, second;
    first_derivative(&tangent);
    second_derivative(&second);
    const Vector3 w = displacement(*x, *point());
    const double speed = vec3_length(tangent);
    if (speed <= 0.0) return 0;
    const Vector3 unit_tangent = scaled(1.0 / speed, tangent);
    const double along = vec3_dot(w, unit_tangent);
    const double e = along * along;
    if (e >= previous) {
      // The last step overshot: retry it shortened, without counting the pass.
      if (++shortened > g_side_project_backtrack_cap) return 0;
      // As e is at least previous, the step shrinks to half or less: previous 1 and e 3 leave a
      // quarter. The retry starts again from base, the last parameter that brought an improvement.
      shortening *= previous / (previous + e);
    } else {
      ++pass;
      base = param;
      previous = e;
      if (e < g_resolution * g_resolution) return 1;
      // The derivative of the unit tangent, needed because the iteration measures along that unit
      // vector.
      const Vector3 unit_derivative =
          scaled(1.0 / (speed * speed * speed),
                 difference(scaled(speed * speed, second), scaled(vec3_dot(tangent, second), tangent)));
      // Minus the derivative of along, so the step is along / q. On a straight side with speed 4
      // and an offset of 2 this gives 0.5, exact in one step. A q near zero would send the step
      // far away, so the search ends.
      const double q = speed - vec3_dot(w, unit_derivative);
      if (std::fabs(q) <= g_direction_tolerance) return 0;
      step = along / q;
      shortening = 1.0;
      shortened = 0;
      if (pass == g_side_project_iteration_cap) return 0;
    }
    param = base + shortening * step;
    // The first step outside is clamped to the nearer end; a second in a row means the foot lies
    // beyond the side. A start outside the range already counts as the first.
    if (param < 0.0 || param > 1.0) {
      if (left_range) return 0;
      left_range = true;
      param = param < 0.0 ? 0.0 : 1.0;
    } else {
      left_range = false;
    }
  }
  return 0;
}

// Returns the foot's parameter, or -1 if x is nearer to the start point and 2 otherwise, ties
// included. The end points must have been set by setup_corners.
double PatchSide::locate_point(const Point3 *x, double start) {
  const int found = project_point(x, start);
  Vector3 d;
  const double d0 = vec3_dot(point3_diff(d, *x, start_point), d);
  const double d1 = vec3_dot(point3_diff(d, *x, end_point), d);
  // The current point is read only after a successful projection, since a failed one need not
  // leave the side at a foot. The foot must be strictly nearer than both ends, so a projection
  // exactly onto an end gives -1 or 2.
  if (found != 0) {
    const double foot = vec3_dot(point3_diff(d, *x, *point()), d);
    if (foot < d0 && foot < d1) return t;
  }
  return d1 > d0 ? -1.0 : 2.0;
}
