// How far a Hermite segment strays from its curve, and the refinement of its magnitudes.

#include <algorithm>
#include <cmath>

#include "pointeval/local_models/hermite_segment.h"
#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/evaluation/unset_value.h"
#include "pointeval/evaluation/vector_values.h"

namespace {

const Vector3 ZERO(0.0, 0.0, 0.0);

using vector_values::across;
using vector_values::difference;
using vector_values::scaled;
using vector_values::sum;

// The second derivative of the deviation at an end, where the cubic matches the curve's point
// and tangent: from the segment's own data, without a curve sample.
Vector3 end_second_derivative(const Vector3 &h2, const Vector3 &t, double magnitude, const Vector3 &k) {
  return difference(sum(scaled(vec3_dot(h2, t), t), scaled(magnitude * magnitude, k)), h2);
}

}  // namespace

DeviationSample HermiteSegment::deviation_sample(double s) {
  Point3 p;
  Vector3 t, k;
  curve_point(p, t, &k, s);
  const Point3 h = point_at(s);
  const Vector3 h1 = derivative_at(s), h2 = second_derivative_at(s);
  DeviationSample out;
  out.s = s;
  point3_diff(out.D, p, h);
  // The curve point is the foot of the perpendicular from the cubic's point: the curve's arc
  // length moves at sigma1 per unit s (the derivative of the curvature vector is neglected).
  const double stretch = 1.0 + vec3_dot(out.D, k);
  const double sigma1 = vec3_dot(h1, t) / stretch;
  out.D1 = difference(scaled(sigma1, t), h1);
  const double sigma2 = (vec3_dot(h2, t) + 2.0 * sigma1 * vec3_dot(h1, k)) / stretch;
  out.D2 = difference(sum(scaled(sigma2, t), scaled(sigma1 * sigma1, k)), h2);
  return out;
}

int HermiteSegment::bound_deviation(Vector3 &most_negative, Vector3 &most_positive, const DeviationSample &a,
                                    const DeviationSample &b) {
  return bound_deviation_to_depth(most_negative, most_positive, a, b, 0);
}

int HermiteSegment::bound_deviation_to_depth(Vector3 &most_negative, Vector3 &most_positive,
                                             const DeviationSample &a, const DeviationSample &b, int depth) {
  const double h = b.s - a.s;
  // Control points of the second-order expansions from both ends; at an end of the segment the
  // deviation and its derivative vanish, and only the second-order point counts.
  const bool at_start = a.s == 0.0, at_finish = b.s == 1.0;
  const Vector3 b0 = at_start ? ZERO : a.D;
  const Vector3 b1 = at_start ? ZERO : sum(a.D, scaled(h / 2.0, a.D1));
  const Vector3 b2 = at_start ? scaled(h * h / 2.0, a.D2) : sum(sum(a.D, scaled(h, a.D1)), scaled(h * h / 2.0, a.D2));
  const Vector3 c0 = at_finish ? ZERO : b.D;
  const Vector3 c1 = at_finish ? ZERO : difference(b.D, scaled(h / 2.0, b.D1));
  const Vector3 c2 =
      at_finish ? scaled(h * h / 2.0, b.D2) : sum(difference(b.D, scaled(h, b.D1)), scaled(h * h / 2.0, b.D2));
  const Vector3 *points[] = {&b0, &b1, &b2, &c0, &c1, &c2};
  double largest = 0.0, positive = 0.0, negative = 0.0;
  bool found_positive = false, found_negative = false;
  for (const Vector3 *p : points) {
    largest = std::max(largest, vec3_length(*p));
    const double along = vec3_dot(*p, n);
    if (along > positive && along > g_resolution) {
      positive = along;
      most_positive = *p;
      found_positive = true;
    }
    if (along < negative && along < -g_resolution) {
      negative = along;
      most_negative = *p;
      found_negative = true;
    }
  }
  const int code = found_positive ? (found_negative ? 2 : 1) : (found_negative ? -1 : 0);

  const bool may_hide = largest > tolerance && vec3_length(a.D) < tolerance && vec3_length(b.D) < tolerance &&
                        depth < HERMITE_SUBDIVIDE_DEPTH_CAP;
  // A bound well beyond the deviation at the interval's other end may hide a bulge there.
  auto hides_bulge = [&](double far_end) {
    return code == 2 || (code == 1 && positive * HERMITE_MIDDLE_PARAM > far_end) ||
           (code == -1 && negative * HERMITE_MIDDLE_PARAM < far_end);
  };
  double split;
  if (may_hide && at_start && b.s > HERMITE_SUBDIVIDE_MIN_LENGTH && hides_bulge(vec3_dot(b.D, n))) {
    const double l0 = vec3_length(c0), l1 = vec3_length(c1), l2 = vec3_length(c2), lb = vec3_length(b2);
    split = b.s * (HERMITE_SPLIT_WEIGHT_C2 * l2 + HERMITE_SPLIT_WEIGHT_C1 * l1 + HERMITE_SPLIT_WEIGHT_B2 * lb + l0) /
            (l0 + l1 + l2 + lb);
  } else if (may_hide && at_finish && a.s < HERMITE_SUBDIVIDE_MAX_START && hides_bulge(vec3_dot(a.D, n))) {
    const double l0 = vec3_length(b0), l1 = vec3_length(b1), l2 = vec3_length(b2), lc = vec3_length(c2);
    const double fraction = (HERMITE_SPLIT_WEIGHT_C2 * lc + HERMITE_SPLIT_WEIGHT_B2 * l2 + 0.5 * l1) / (lc + l2 + l1 + l0);
    split = a.s + (1.0 - a.s) * fraction;
  } else {
    return code;
  }

  const DeviationSample m = deviation_sample(split);
  most_negative = most_positive = ZERO;
  const int first = bound_deviation_to_depth(most_negative, most_positive, a, m, depth + 1);
  Vector3 second_negative = ZERO, second_positive = ZERO;
  const int second = bound_deviation_to_depth(second_negative, second_positive, m, b, depth + 1);
  if ((second == -1 || second == 2) && vec3_dot(second_negative, n) < vec3_dot(most_negative, n))
    most_negative = second_negative;
  if ((second == 1 || second == 2) && vec3_dot(second_positive, n) > vec3_dot(most_positive, n))
    most_positive = second_positive;
  if (first == 0) return second;
  if (second == 0 || second == first) return first;
  return 2;
}

void HermiteSegment::measure_deviation() {
  E[0] = E[2] = ZERO;
  const DeviationSample middle = deviation_sample(HERMITE_MIDDLE_PARAM);
  E[1] = middle.D;
  measured_deviation = vec3_length(E[1]);
  if (measured_deviation > tolerance) return;  // the segment fails anyway

  const double a = vec3_length(M0), b = vec3_length(M1);
  const DeviationSample start{0.0, ZERO, ZERO, end_second_derivative(second_derivative_at(0.0), T0, a, K0)};
  const DeviationSample finish{1.0, ZERO, ZERO, end_second_derivative(second_derivative_at(1.0), T1, b, K1)};
  const double d = vec3_dot(E[1], n);
  measured_deviation = 0.0;

  Vector3 negative, positive;
  int code = bound_deviation(negative, positive, start, middle);
  if (code == -1 || code == 2) {
    E[d < 0.0 ? 1 : 0] = negative;
    measured_deviation = vec3_length(negative);
  }
  if (code == 1 || code == 2) {
    E[d < 0.0 ? 0 : 1] = positive;
    measured_deviation = std::max(measured_deviation, vec3_length(positive));
  }
  code = bound_deviation(negative, positive, middle, finish);
  if (code == -1 || code == 2) {
    if (d > 0.0)
      E[2] = negative;
    else if (vec3_dot(negative, n) < vec3_dot(E[1], n))
      E[1] = negative;
    measured_deviation = std::max(measured_deviation, vec3_length(negative));
  }
  if (code == 1 || code == 2) {
    if (d < 0.0)
      E[2] = positive;
    else if (vec3_dot(positive, n) > vec3_dot(E[1], n))
      E[1] = positive;
    measured_deviation = std::max(measured_deviation, vec3_length(positive));
  }
}

double HermiteSegment::refine_magnitudes() {
  const double tol = g_direction_tolerance;
  // The directions along which each magnitude moves the middle without the other interfering:
  // a moves it along T0, which has no part along K1 (across T1); b along T1, none along K0.
  const Vector3 x0 = std::fabs(vec3_dot(T1, K0)) <= tol ? across(C, T0) : K0;
  const Vector3 x1 = std::fabs(vec3_dot(T0, K1)) <= tol ? across(C, T1) : K1;
  const double p0 = vec3_dot(T1, x0), p1 = vec3_dot(T0, x1);
  double a = vec3_length(M0), b = vec3_length(M1);
  const double chord = vec3_length(C);
  const double low = chord * HERMITE_MIN_MAGNITUDE_FACTOR, high = chord * HERMITE_MAX_MAGNITUDE_FACTOR;
  if (measured_deviation == g_unset_double) measure_deviation();

  double previous = 0.0, da = 0.0, db = 0.0;
  for (int pass = 0; pass < HERMITE_NEWTON_CAP; ++pass) {
    const double dev = measured_deviation;
    if (dev < tolerance || dev > tolerance * HERMITE_HOPELESS_FACTOR) break;
    if (pass > 0 && dev > previous) {
      set_magnitudes(a - da, b - db);
      return previous / tolerance;
    }
    const double e0 = vec3_dot(E[0], n), e1 = vec3_dot(E[1], n), e2 = vec3_dot(E[2], n);
    // Both flanks bulge against the middle beyond the tolerance: no magnitudes fix that shape.
    if (e1 * e0 < 0.0 && e2 * e1 < 0.0 && vec3_length(E[0]) > tolerance && vec3_length(E[1]) > tolerance &&
        vec3_length(E[2]) > tolerance)
      break;
    Vector3 target = E[1];
    if (std::fabs(e1) < tolerance) {
      // The middle is within tolerance while a flank is not: aim past the middle towards the
      // larger bulge.
      double largest = e1;
      if (std::fabs(e0) > std::fabs(largest)) largest = e0;
      if (std::fabs(e2) > std::fabs(largest)) largest = e2;
      const double sign = largest < 0.0 ? -1.0 : 1.0;
      target = sum(target, scaled(sign * tolerance * HERMITE_TARGET_PUSH, n));
    }
    da = db = 0.0;
    if (!parallel) {
      // A direction that the magnitude cannot move the middle along gives no correction.
      if (std::fabs(p1) > tol) da = HERMITE_CROSS_GAIN_A * vec3_dot(target, x1) / p1;
      if (std::fabs(p0) > tol) db = HERMITE_CROSS_GAIN_B * vec3_dot(target, x0) / p0;
      if (std::fabs(da) < a * HERMITE_MIN_CORRECTION) da = 0.0;
      if (std::fabs(db) < b * HERMITE_MIN_CORRECTION) db = 0.0;
    }
    if (da == 0.0 && db == 0.0) {
      da = HERMITE_ALONG_GAIN_A * vec3_dot(target, T0);
      db = HERMITE_ALONG_GAIN_B * vec3_dot(target, T1);
    }
    const double limit_a = a * HERMITE_STEP_LIMIT_FACTOR, limit_b = b * HERMITE_STEP_LIMIT_FACTOR;
    da = std::clamp(da, -limit_a, limit_a);
    db = std::clamp(db, -limit_b, limit_b);
    // The magnitudes stay in the range matching gives them; the step is what was applied.
    const double new_a = std::clamp(a + da, low, high), new_b = std::clamp(b + db, low, high);
    da = new_a - a;
    db = new_b - b;
    a = new_a;
    b = new_b;
    set_magnitudes(a, b);
    measure_deviation();
    previous = dev;
  }
  return measured_deviation / tolerance;
}
