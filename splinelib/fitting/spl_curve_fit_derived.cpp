// Fitting a cubic to a curve derived point by point from a source curve (offsets, twisted
// orientation curves): exact samples, interpolation or periodic approximation, and a check of
// the fit against fresh exact points between the samples, with local refinement where it misses.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::END_TANGENT_GIVEN;
using spl_detail::Scratch;

namespace {

constexpr int MAX_DIMENSION = 4;
// Initial samples per source span: the derived curve of a cubic span is not polynomial, so one
// sample per span is too few even for gentle curves.
constexpr int INITIAL_STEPS_PER_SPAN = 4;
// Bound on the samples (and so on the work of one fit): a derived curve that needs more is
// refused rather than fitted for ever.
constexpr int MAX_SAMPLES = 1 << 14;
// Refinement passes; each halves every interval that missed, so the budget ends them first.
constexpr int MAX_PASSES = 16;
// Share of the tolerance left to the library's re-approximation of the exact interpolant; the
// rest covers the interpolant's own deviation from the derived curve.
constexpr double FIT_SHARE = 0.5;
// Check points per sample interval, as fractions of it (the samples themselves included: the
// re-approximation need not pass through them).
constexpr double CHECK_FRACTIONS[] = {0.0, 0.25, 0.5, 0.75};

// A growing array of doubles from the library's allocator.
class DoubleBuffer {
 public:
  DoubleBuffer() = default;
  ~DoubleBuffer() { release(); }
  DoubleBuffer(const DoubleBuffer &) = delete;
  DoubleBuffer &operator=(const DoubleBuffer &) = delete;
  void reserve(int n) {
    if (n <= capacity_) return;
    double *grown = spl_alloc_doubles(n);
    for (int i = 0; i < size_; ++i) grown[i] = data_[i];
    release();
    data_ = grown;
    capacity_ = n;
  }
  void push(double x) {
    if (size_ == capacity_) reserve(capacity_ > 0 ? 2 * capacity_ : 64);
    data_[size_++] = x;
  }
  void clear() { size_ = 0; }
  int size() const { return size_; }
  double &operator[](int i) { return data_[i]; }
  void swap(DoubleBuffer &other) {
    double *d = data_;
    int s = size_;
    int c = capacity_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = d;
    other.size_ = s;
    other.capacity_ = c;
  }

 private:
  void release() {
    if (data_ != nullptr) spl_free_doubles(&data_, capacity_);
    capacity_ = 0;
  }
  double *data_ = nullptr;
  int size_ = 0;
  int capacity_ = 0;
};

struct PointListGuard {
  SplPointList *list;
  ~PointListGuard() { spl_plist_destroy(&list); }
};

int report(int error_number, int *status) {
  // A warning: the failure is an answer of the geometry, which the caller turns into "none".
  spl_report_error(error_number, 1, SPL_CAT_DEGENERATE, 1, status);
  return error_number;
}

// Distinct knot values of the source from its start to its end.
void source_knots(const SplCurve *source, DoubleBuffer &out) {
  out.clear();
  for (const SplCurveNode *n = source->first_node; n != nullptr; n = n->next) {
    if (out.size() == 0 || *n->knot > out[out.size() - 1]) out.push(*n->knot);
    if (n == source->end_node) break;
  }
}

}  // namespace

double spl_detail::curve_foot_near(SplCurve *curve, const double *q, double *s, double s0,
                                   double s1) {
  const int dim = curve->dimension;
  Scratch<MAX_DIMENSION> c(dim), d1(dim), d2(dim), diff(dim);
  double t = *s;
  for (int k = 0; k < FOOT_STEPS; ++k) {
    spl_curve_point_d2_checked(t, curve, c.get(), d1.get(), d2.get());
    spl_vec_sub(c.get(), q, diff.get(), dim);
    const double g = spl_vec_dot(diff.get(), d1.get(), dim);
    const double speed_sq = spl_vec_dot(d1.get(), d1.get(), dim);
    // Away from a foot the second-order term can make the step climb: then a plain
    // gradient-scaled step.
    double h = speed_sq + spl_vec_dot(diff.get(), d2.get(), dim);
    if (!(h > 0.0)) h = speed_sq;
    if (!(h > 0.0)) break;
    double next = t - g / h;
    if (next < s0) next = s0;
    if (next > s1) next = s1;
    const bool settled = std::fabs(next - t) <= g_spl_tol_param * (1.0 + std::fabs(t));
    t = next;
    if (settled) break;
  }
  spl_curve_point_checked(t, curve, c.get());
  *s = t;
  return spl_vec_distance(c.get(), q, dim);
}

SplCurve *spl_detail::curve_fit_derived(SplCurve *source, DerivedPointFn derived, void *context,
                                        double tolerance, int periodic, int *status) {
  if (source == nullptr || source->end_node == nullptr || !(tolerance > 0.0) ||
      source->dimension > MAX_DIMENSION) {
    report(SPL_ERR_DERIVED_ARGUMENT, status);
    return nullptr;
  }
  const int dim = source->dimension;
  DoubleBuffer params;
  {
    DoubleBuffer knots;
    source_knots(source, knots);
    if (knots.size() < 2) {
      report(SPL_ERR_DERIVED_ARGUMENT, status);
      return nullptr;
    }
    for (int i = 0; i + 1 < knots.size(); ++i)
      for (int k = 0; k < INITIAL_STEPS_PER_SPAN; ++k)
        params.push(knots[i] + (knots[i + 1] - knots[i]) * k / INITIAL_STEPS_PER_SPAN);
    params.push(knots[knots.size() - 1]);
  }
  DoubleBuffer points;
  DoubleBuffer chord;
  DoubleBuffer refined;
  Scratch<MAX_DIMENSION> q(dim), direction(dim), start_tangent(dim), end_tangent(dim);
  for (int pass = 0; pass < MAX_PASSES; ++pass) {
    const int n = params.size();
    points.clear();
    points.reserve(n * dim);
    for (int i = 0; i < n; ++i) {
      const int failed = derived(context, source, params[i], q.get(), direction.get());
      if (failed != 0) {
        report(failed, status);
        return nullptr;
      }
      if (i == 0) spl_vec_copy(direction.get(), start_tangent.get(), dim);
      if (i == n - 1) spl_vec_copy(direction.get(), end_tangent.get(), dim);
      for (int k = 0; k < dim; ++k) points.push(q[k]);
    }
    // Chord-length parameters, as the interpolation gives its knots.
    chord.clear();
    chord.push(0.0);
    for (int i = 1; i < n; ++i) {
      const double step = spl_vec_distance(&points[(i - 1) * dim], &points[i * dim], dim);
      if (!(step > g_spl_tol_point)) {
        report(SPL_ERR_DERIVED_SPEED, status);
        return nullptr;
      }
      chord.push(chord[i - 1] + step);
    }
    PointListGuard list{spl_plist_create(nullptr, nullptr, 0, dim)};
    for (int i = 0; i < n; ++i) spl_plist_append_point(list.list, &points[i * dim], dim);
    int fit_status = 0;
    SplCurve *fitted =
        periodic != 0
            ? spl_curve_approximate(list.list, FIT_SHARE * tolerance, SPL_KNOTS_CHORD, &fit_status)
            : spl_curve_interpolate(list.list, FIT_SHARE * tolerance, start_tangent.get(),
                                    END_TANGENT_GIVEN, end_tangent.get(), END_TANGENT_GIVEN,
                                    SPL_KNOTS_CHORD, &fit_status);
    if (fitted == nullptr || fit_status != 0) {
      spl_curve_destroy(&fitted);
      report(SPL_ERR_DERIVED_FIT, status);
      return nullptr;
    }
    spl_detail::CurveGuard guard(fitted);
    const double s0 = start_knot(fitted);
    const double s1 = end_knot(fitted);
    // Fresh exact points against the fit; an interval that misses is halved for the next pass.
    refined.clear();
    int missed = 0;
    for (int i = 0; i + 1 < n; ++i) {
      refined.push(params[i]);
      bool miss = false;
      for (double f : CHECK_FRACTIONS) {
        const double t = params[i] + f * (params[i + 1] - params[i]);
        const int failed = derived(context, source, t, q.get(), direction.get());
        if (failed != 0) {
          report(failed, status);
          return nullptr;
        }
        double s = chord[i] + f * (chord[i + 1] - chord[i]);
        if (spl_detail::curve_foot_near(fitted, q.get(), &s, s0, s1) > tolerance) {
          miss = true;
          break;
        }
      }
      if (miss) {
        refined.push(0.5 * (params[i] + params[i + 1]));
        ++missed;
      }
    }
    refined.push(params[n - 1]);
    double s_end = s1;
    if (missed == 0 &&
        spl_detail::curve_foot_near(fitted, &points[(n - 1) * dim], &s_end, s0, s1) <= tolerance) {
      fitted->cursor = fitted->first_node;
      return guard.release();
    }
    if (missed == 0 || refined.size() > MAX_SAMPLES) break;
    params.swap(refined);
  }
  report(SPL_ERR_DERIVED_FIT, status);
  return nullptr;
}
