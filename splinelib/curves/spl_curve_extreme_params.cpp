// Interior turning points of a curve's component along a direction: the roots of its
// derivative, per Bezier span in Bernstein form, isolated by subdivision and polished by Newton.

#include <algorithm>
#include <cmath>

#include "splinelib/core/spl_bezier_span_walk.h"
#include "splinelib/core/spl_internal.h"

namespace {

// Subdivision deeper than this leaves an interval narrower than the parameter resolution.
constexpr int SPL_EXTREME_MAX_DEPTH = 52;
constexpr int SPL_EXTREME_NEWTON_STEPS = 60;
// Coefficients smaller than this fraction of the span's largest count as zero.
constexpr double SPL_EXTREME_ZERO_FRACTION = 1.0e-13;

// The Bernstein polynomial of degree m at s by de Casteljau, with its derivative.
double bernstein_value(const double *c, int m, double s, double *derivative) {
  spl_detail::Scratch<64> w(m + 1);
  for (int i = 0; i <= m; ++i) w[i] = c[i];
  double d = 0.0;
  for (int r = 1; r <= m; ++r) {
    if (r == m) d = m * (w[1] - w[0]);
    for (int i = 0; i <= m - r; ++i) w[i] = (1.0 - s) * w[i] + s * w[i + 1];
  }
  if (derivative != nullptr) *derivative = d;
  return w[0];
}

struct RootSink {
  double *values;
  int capacity;
  int count;
  void add(double t) {
    if (count < capacity) values[count] = t;
    ++count;
  }
};

int sign_of(double value, double zero) { return value > zero ? 1 : value < -zero ? -1 : 0; }

// The single root of c on [lo, hi] (the ends of opposite signs) in span-local terms.
double single_root(const double *c, int m, double lo, double hi, int low_sign) {
  double a = 0.0, b = 1.0, s = 0.5;
  for (int step = 0; step < SPL_EXTREME_NEWTON_STEPS; ++step) {
    double derivative = 0.0;
    const double value = bernstein_value(c, m, s, &derivative);
    if (value == 0.0) break;
    if ((value > 0.0) == (low_sign > 0)) a = s; else b = s;
    double next = derivative != 0.0 ? s - value / derivative : 0.5 * (a + b);
    // Newton steps that leave the bracket give way to bisection.
    if (!(next > a && next < b)) next = 0.5 * (a + b);
    if (std::fabs(next - s) * (hi - lo) < 1.0e-15 * (1.0 + std::fabs(lo))) {
      s = next;
      break;
    }
    s = next;
  }
  return lo + s * (hi - lo);
}

// Roots of the Bernstein polynomial c (degree m) over the span-local interval [lo, hi].
void bernstein_roots(const double *c, int m, double lo, double hi, double zero, int depth,
                     double span_start, double span_length, RootSink *sink) {
  int changes = 0, previous = 0;
  for (int i = 0; i <= m; ++i) {
    const int s = sign_of(c[i], zero);
    if (s == 0) continue;
    if (previous != 0 && s != previous) ++changes;
    previous = s;
  }
  if (changes == 0) {
    // Still a root where an end coefficient (the value there) vanishes.
    if (sign_of(c[0], zero) == 0 && depth > 0) sink->add(span_start + lo * span_length);
    return;
  }
  const int first_sign = sign_of(c[0], zero), last_sign = sign_of(c[m], zero);
  if (changes == 1 && first_sign != 0 && last_sign != 0 && first_sign != last_sign) {
    sink->add(span_start + single_root(c, m, lo, hi, first_sign) * span_length);
    return;
  }
  if (depth >= SPL_EXTREME_MAX_DEPTH) {
    sink->add(span_start + 0.5 * (lo + hi) * span_length);
    return;
  }
  spl_detail::Scratch<64> left(m + 1), right(m + 1), w(m + 1);
  for (int i = 0; i <= m; ++i) w[i] = c[i];
  for (int r = 0; r <= m; ++r) {
    left[r] = w[0];
    right[m - r] = w[m - r];
    for (int i = 0; i < m - r; ++i) w[i] = 0.5 * (w[i] + w[i + 1]);
  }
  const double mid = 0.5 * (lo + hi);
  bernstein_roots(left.get(), m, lo, mid, zero, depth + 1, span_start, span_length, sink);
  bernstein_roots(right.get(), m, mid, hi, zero, depth + 1, span_start, span_length, sink);
}

// f'(t) = C'(t) . direction from the curve itself.
double rate_along(SplCurve *curve, double t, const double *direction) {
  const int d = curve->dimension;
  spl_detail::Scratch<16> point(d), d1(d);
  if (spl_curve_point_d1_checked(t, curve, point.get(), d1.get()) <= 0) return 0.0;
  double rate = 0.0;
  for (int k = 0; k < d; ++k) rate += d1[k] * direction[k];
  return rate;
}

}  // namespace

int spl_curve_extreme_params(const SplCurve *curve, const double *direction, double *params,
                             int *kinds, int capacity) {
  spl_detail::BezierSpanWalk walk(curve);
  if (!walk.ok()) return 0;
  const int d = walk.dimension();
  const int p = walk.degree();
  bool any_direction = false;
  for (int k = 0; k < d; ++k) any_direction = any_direction || direction[k] != 0.0;
  if (!any_direction) return 0;
  // f = N / W per span; the roots of f' are those of N' W - N W' (of N' alone when W is 1).
  const int m = walk.rational() ? 2 * p - 1 : p - 1;
  spl_detail::Scratch<64> n(p + 1), w(p + 1), coefficients(m + 1), point(d);
  // Room for the roots of every span and the duplicates found at their meeting points.
  const int bound = curve->span_count * 4 * p + 4;
  spl_detail::Scratch<64> candidates(bound > 0 ? bound : 1);
  RootSink sink{candidates.get(), bound, 0};
  double range_start = 0.0, range_end = 0.0;
  bool first_span = true;
  while (walk.next()) {
    if (first_span) range_start = walk.start();
    first_span = false;
    range_end = walk.end();
    for (int i = 0; i <= p; ++i) {
      walk.point(i, point.get());
      double along = 0.0;
      for (int k = 0; k < d; ++k) along += point[k] * direction[k];
      w[i] = walk.weight(i);
      n[i] = along * w[i];
    }
    if (!walk.rational()) {
      for (int i = 0; i < p; ++i) coefficients[i] = n[i + 1] - n[i];
    } else {
      for (int k = 0; k <= m; ++k) coefficients[k] = 0.0;
      // Products of Bernstein polynomials of degrees p - 1 and p.
      for (int i = 0; i < p; ++i)
        for (int j = 0; j <= p; ++j) {
          const double factor = spl_binomial(p - 1, i) * spl_binomial(p, j) / spl_binomial(m, i + j);
          coefficients[i + j] += factor * ((n[i + 1] - n[i]) * w[j] - (w[i + 1] - w[i]) * n[j]);
        }
    }
    double scale = 0.0;
    for (int k = 0; k <= m; ++k) scale = std::max(scale, std::fabs(coefficients[k]));
    if (!(scale > 0.0)) continue;  // f is constant on the span
    bernstein_roots(coefficients.get(), m, 0.0, 1.0, scale * SPL_EXTREME_ZERO_FRACTION, 0,
                    walk.start(), walk.end() - walk.start(), &sink);
  }
  const int found = std::min(sink.count, bound);
  std::sort(candidates.get(), candidates.get() + found);
  // Distinct interior roots first; then each is classified by the sign of f' halfway to its
  // neighbours (or the ends), which no root lies between.
  const double merge = 1.0e-12 * (range_end - range_start);
  int distinct = 0;
  for (int i = 0; i < found; ++i) {
    const double t = candidates[i];
    if (t - range_start <= merge || range_end - t <= merge) continue;
    if (distinct > 0 && t - candidates[distinct - 1] <= merge) continue;
    candidates[distinct++] = t;
  }
  int count = 0;
  double before = distinct > 0 ? rate_along(walk.curve(), 0.5 * (range_start + candidates[0]), direction) : 0.0;
  for (int i = 0; i < distinct; ++i) {
    const double next = i + 1 < distinct ? candidates[i + 1] : range_end;
    const double after = rate_along(walk.curve(), 0.5 * (candidates[i] + next), direction);
    int kind = 0;
    if (before < 0.0 && after > 0.0) kind = 1;
    if (before > 0.0 && after < 0.0) kind = 2;
    before = after;
    if (kind == 0) continue;  // f' touches zero without turning
    if (count < capacity) {
      params[count] = candidates[i];
      kinds[count] = kind;
    }
    ++count;
  }
  return count;
}
