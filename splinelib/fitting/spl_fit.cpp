// Fitting: approximation of point lists to a tolerance by cubics with few spans (open and
// periodic), refitting a curve through samples, Hermite interpolation of derivative data,
// interpolation of mixed point and derivative conditions by banded collocation, least-squares
// control points, single spans from end derivatives and rational cubic segments.

#include <cmath>

#include "splinelib/fitting/spl_interpolate_internal.h"

using spl_detail::CurveGuard;
using spl_detail::KnotTable;
using spl_detail::node_step;
using spl_detail::PointerBlock;
using spl_detail::Scratch;

namespace {

constexpr int CUBIC = 3;
// Resample counts: coarse tolerances take RESAMPLE_MIN points, fine ones RESAMPLE_MAX, between
// them one half over the tolerance (the thresholds make the rule continuous).
constexpr int RESAMPLE_MIN = 17;
constexpr int RESAMPLE_MAX = 1025;
constexpr double RESAMPLE_COARSE = 0.5 / RESAMPLE_MIN;
constexpr double RESAMPLE_FINE = 0.5 / RESAMPLE_MAX;
// Parameters and basis values closer than this count as equal in the collocation routines.
constexpr double C_EQ = 1.0e-12;
// The least-squares band holds at most this many diagonals on one side.
constexpr int MAX_BAND = 19;
// Fixed work area of the Taylor pieces: derivative orders and coordinates per vector.
constexpr int TAYLOR_MAX_VECTORS = 26;
constexpr int TAYLOR_MAX_WIDTH = 4;
constexpr double PIVOT_FLOOR = 1.0e-14;
// Highest derivative order of Hermite data: the curve's degree 2n + 1 stays within the
// binomial table.
constexpr int HERMITE_MAX_ORDER = (SPL_BINOMIAL_ROWS - 2) / 2;
// Test points per interval of the reference curve in the span test: the knots alone miss the
// deviation between them.
constexpr int SPAN_TEST_STEPS = 4;

// Start span count of the approximations by amount of data (n = point count - 1).
int open_start_samples(int n) {
  // The result counts interior knots; the caller creates one span more. A list of 10 points (n =
  // 9) starts with 2 spans, one of 11 points with 4.
  if (n < 10) return 1;
  if (n < 100) return 3;
  if (n < 1000) return 7;
  return 15;
}
int closed_start_samples(int n) {
  // The smallest closed start is 2 interior knots, so a periodic cubic begins with at least 3
  // spans.
  if (n < 10) return 2;
  if (n < 100) return 3;
  if (n < 1000) return 7;
  return 15;
}

// Heap array of doubles through the library's allocator, released on scope exit.
class Doubles {
 public:
  // A request for zero or fewer values still allocates one, and n_ keeps the adjusted count
  // because the release needs the same number. n_ must stay declared before p_, whose initialiser
  // reads it. The values are not set here.
  explicit Doubles(int n) : n_(n > 0 ? n : 1), p_(spl_alloc_doubles(n_)) {}
  ~Doubles() { spl_free_doubles(&p_, n_); }
  Doubles(const Doubles &) = delete;
  Doubles &operator=(const Doubles &) = delete;
  double *get() { return p_; }
  double &operator[](int i) { return p_[i]; }

 private:
  int n_;
  double *p_;
};

// Samples of the reference curve at the knots t(0) .. t(m) of a curve (m its span count).
void sample_at_knots(SplCurve *target, SplCurve *reference, Doubles &values, PointerBlock &ptrs,
                     int count) {
  const int dim = reference->dimension;
  // The samples lie one after another in values, and ptrs[i] aims at sample i because the solvers
  // take an array of point pointers. The pointers are valid only as long as values lives.
  SplCurveNode *k = target->first_node;
  for (int i = 0; i < count && k != nullptr; ++i, k = k->next) {
    spl_curve_point_checked(*k->knot, reference, &values[i * dim]);
    ptrs[i] = &values[i * dim];
  }
}

// Banded LU without pivoting: the collocation and normal-equation matrices are totally positive
// or positive definite. band[i * width + (j - i + lower)] holds entry (i, j).
// Splits at its middle every one of the m spans of approx that strays more than tolerance from
// exact, through insert (the open or the periodic insertion); false when every span held.
bool refine_failing_spans(SplCurve *approx, SplCurve *exact, double tolerance, int m,
                          int (*insert)(double, int, SplCurve *, double)) {
  // All spans are tested before any is split, so the nodes walked stay those of this pass.
  Doubles mids(m);
  // At most one midpoint is stored per span, so m entries are enough.
  int failing = 0;
  SplCurveNode *node = approx->first_node;
  for (int i = 0; i < m; ++i, node = node->next) {
    // The span test reads its span from the cursor, so the cursor has to stand on the span's first
    // node before each call.
    approx->cursor = node;
    if (spl_curve_span_within(approx, exact, tolerance) == 0)
      mids[failing++] = 0.5 * (*node->knot + *node->next->knot);
  }
  // A failing span from 0.5 to 1 gets a knot at 0.75. The new knots call for a new solve, which
  // the callers do at the top of their next pass.
  for (int i = 0; i < failing; ++i) insert(mids[i], 1, approx, g_spl_tol_param);
  return failing != 0;
}

// Solves in place for dim right-hand sides at once: rhs enters with the data and leaves with the
// solution, and band is overwritten even when the solve fails. The answer is 1 on success and 0
// for a tiny or non-finite pivot or a non-finite solution. With lower = upper = 3 a row takes 7
// places, and entry (5, 4) is at 5 * 7 + 2 = 37.
int band_solve(double *band, int n, int lower, int upper, double *rhs, int dim) {
  const int width = lower + upper + 1;
  auto at = [&](int i, int j) -> double & { return band[i * width + (j - i + lower)]; };
  for (int k = 0; k < n; ++k) {
    double pivot = at(k, k);
    // Written as a negated comparison so that a NaN pivot is refused too; the second test catches
    // infinity.
    if (!(std::fabs(pivot) > PIVOT_FLOOR) || !std::isfinite(pivot)) return 0;
    // Rows are never exchanged, so elimination creates no entry outside the band and the loops can
    // stop at its edges.
    int last_row = k + lower < n - 1 ? k + lower : n - 1;
    int last_col = k + upper < n - 1 ? k + upper : n - 1;
    for (int i = k + 1; i <= last_row; ++i) {
      double m = at(i, k) / pivot;
      if (m == 0.0) continue;
      for (int j = k; j <= last_col; ++j) at(i, j) -= m * at(k, j);
      for (int c = 0; c < dim; ++c) rhs[i * dim + c] -= m * rhs[k * dim + c];
    }
  }
  // Back substitution runs from the last row up, since row i needs the solved values of the rows
  // below it.
  for (int i = n - 1; i >= 0; --i) {
    int last_col = i + upper < n - 1 ? i + upper : n - 1;
    for (int c = 0; c < dim; ++c) {
      double s = rhs[i * dim + c];
      for (int j = i + 1; j <= last_col; ++j) s -= at(i, j) * rhs[j * dim + c];
      rhs[i * dim + c] = s / at(i, i);
    }
  }
  // Pivots above the floor can still overflow the solution, so the result is checked before it is
  // accepted.
  for (int i = 0; i < n * dim; ++i)
    if (!std::isfinite(rhs[i])) return 0;
  return 1;
}

}  // namespace

// Tests the span at span_curve's cursor by projecting points of the reference onto it. The answer
// is 1 only when each tested point has a projection closer than the tolerance; a null curve, a
// vanishing reference tangent or a failed projection gives 0. The cursor must stand on a node that
// has a successor. The reference's own cursor is moved.
int spl_curve_span_within(SplCurve *span_curve, SplCurve *reference, double tolerance) {
  if (span_curve == nullptr || reference == nullptr) return 0;
  SplCurveNode *k = span_curve->cursor;
  const double t0 = *k->knot;
  const double t1 = *k->next->knot;
  const int dim = reference->dimension;
  // The reference's knots inside the span and SPAN_TEST_STEPS - 1 points between each two of
  // them (the span's own ends are shared by both curves and left out), tested in an order
  // that halves the gaps (coarse to fine) so that a bad span fails early.
  spl_curve_find_span(t0, reference);
  SplCurveNode *first = reference->cursor;
  int r = 0;
  // r counts the reference's knots before t1, starting after the node the cursor was set to. The
  // bound by span_count keeps the count finite.
  for (SplCurveNode *n = first->next; n != nullptr && *n->knot < t1 && r < reference->span_count;
       n = n->next)
    ++r;
  // Without an inner knot there are 3 tests, with one inner knot 7: four steps per interval, less
  // the span's own end.
  const int tests = SPAN_TEST_STEPS * (r + 1) - 1;
  Doubles params(tests);
  {
    double prev = t0;
    int i = 0;
    SplCurveNode *n = first->next;
    for (int j = 0; j <= r; ++j) {
      double next = j < r ? *n->knot : t1;
      // For a span from 0 to 1 without inner knots this stores 0.25, 0.5 and 0.75. The bound on i
      // drops the last value, t1. Inner knots are stored, as the final step of their interval.
      for (int q = 1; q <= SPAN_TEST_STEPS && i < tests; ++q)
        params[i++] = prev + (next - prev) * q / SPAN_TEST_STEPS;
      prev = next;
      if (j < r) n = n->next;
    }
  }
  SplCurve *work = spl_detail::span_to_bezier(span_curve, nullptr);
  CurveGuard guard(work);
  // The cursor is put back on the tested span, whatever the conversion did with it.
  span_curve->cursor = k;
  int d = 1;
  while (d <= tests) d <<= 1;
  Scratch<8> p(dim), d1(dim);
  const double tol_sq = tolerance * tolerance;
  // d is the smallest power of two above the test count. With 3 tests d is 4: step 4 reaches
  // nothing, step 2 tests position 1, and step 1 tests positions 0 and 2, so the parameters 0.25,
  // 0.5 and 0.75 are visited as 0.5, 0.25, 0.75.
  for (int step = d; step >= 1; step >>= 1) {
    for (int pos = step - 1; pos < tests; pos += step) {
      // Each position once: the ones of a coarser round are multiples of its step.
      if (step < d && ((pos + 1) % (2 * step)) == 0) continue;
      double s = params[pos];
      spl_curve_point_d1_checked(s, reference, p.get(), d1.get());
      // Where the reference has no tangent direction the span counts as failing, so the caller
      // splits it.
      if (spl_vec_normalise(d1.get(), dim) == 0) {
        // Each return below hands the work span back to the pool; the guard is there for an exit
        // by exception.
        SplCurve *w = guard.release();
        spl_curve_pool_put(&w);
        return 0;
      }
      double u = 0.0;
      int st = 0;
      bool found = spl_curve_project_single_span(work, p.get(), &u, &st) != 0 && st == 0;
      double e = 0.0;
      if (found) {
        Scratch<8> q(dim);
        spl_curve_point_checked(u, work, q.get());
        e = spl_vec_distance_sq(q.get(), p.get(), dim);
      }
      // Squared distances save the root. The comparison is strict and negated, so a distance equal
      // to the tolerance or a NaN fails, and a tolerance of zero fails each span.
      if (!found || !(e < tol_sq)) {
        SplCurve *w = guard.release();
        spl_curve_pool_put(&w);
        return 0;
      }
    }
  }
  SplCurve *w = guard.release();
  spl_curve_pool_put(&w);
  return 1;
}

SplCurve *spl_curve_interpolate(SplPointList *list, double tolerance, const double *start_tangent,
                                int start_type, const double *end_tangent, int end_type, int rule,
                                int *status) {
  // Too short a list gives null without touching status, so callers have to test the pointer as
  // well as the status.
  if (list == nullptr || list->count < 2) return nullptr;
  if (!std::isfinite(tolerance)) {
    spl_detail::report_bad_data(status);
    return nullptr;
  }
  // The exact interpolant is the yardstick: the approximation below is measured against this
  // curve, not against the points themselves.
  SplCurve *exact = spl_curve_interpolate_cubic(list, start_tangent, start_type, end_tangent,
                                                end_type, rule, status);
  if (exact == nullptr) return nullptr;
  CurveGuard exact_guard(exact);
  const int dim = list->dimension;
  SplCurveNode *e0 = exact->first_node;
  SplCurveNode *e_last = spl_curve_last_node(exact);
  Scratch<8> d0(dim), d1(dim);
  spl_vec_sub(e0->next->point, e0->point, d0.get(), dim);
  spl_vec_sub(e_last->point, e_last->prev->point, d1.get(), dim);
  // An end leg of no length gives no end derivative to keep, so the fit is given up with null.
  if (spl_vec_negligible(d0.get(), g_spl_tol_numeric, dim) != 0 ||
      spl_vec_negligible(d1.get(), g_spl_tol_numeric, dim) != 0)
    return nullptr;
  // End derivatives of the exact interpolant: the approximation keeps them.
  const double h_start = *e0->next->knot - *e0->knot;
  const double h_end = *exact->end_node->knot - *exact->end_node->prev->knot;
  // A cubic's end derivative is 3 times the end leg over the span length: a leg of (1, 0) over a
  // span of 0.5 gives (6, 0). These are kept as derivatives because the approximation's end spans
  // have other lengths.
  spl_vec_scale(CUBIC / h_start, d0.get(), d0.get(), dim);
  spl_vec_scale(CUBIC / h_end, d1.get(), d1.get(), dim);

  const int n = list->count - 1;
  const int k = open_start_samples(n);
  const double end = *exact->end_node->knot;
  SplCurve *approx =
      spl_curve_create(dim, nullptr, nullptr, SPL_FORM_GENERAL, CUBIC, k + 1, 0, SPL_OPEN);
  CurveGuard approx_guard(approx);
  spl_curve_set_uniform_knots(*e0->knot, end, approx);
  // Refinement passes: each inserts at least one knot, and the exact interpolant's span count
  // ends them, so the loop is bounded by that count.
  for (int pass = 0; pass <= exact->span_count + 1; ++pass) {
    // With as many spans as the interpolant the approximation saves nothing, so the exact curve is
    // returned in its place. This also ends the refinement for tolerances that no coarser curve
    // meets.
    if (approx->span_count >= exact->span_count) return exact_guard.release();
    const int m = approx->span_count;
    Doubles values((m + 1) * dim);
    PointerBlock ptrs(m + 1);
    sample_at_knots(approx, exact, values, ptrs, m + 1);
    SplCurveNode *a0 = approx->first_node;
    // A cubic with m spans has m + 3 control points, so the last is m + 2 steps from the first.
    SplCurveNode *a_last = node_step(a0, m + 2);
    spl_vec_copy(ptrs[0], a0->point, dim);
    spl_vec_copy(ptrs[m], a_last->point, dim);
    const double ha = *a0->next->knot - *a0->knot;
    const double hb = *approx->end_node->knot - *approx->end_node->prev->knot;
    // The end derivatives are turned back into legs for the present end spans: a derivative of (6,
    // 0) over a span of 1 puts the second control point (2, 0) from the first. Lengths ha and hb
    // are read anew in each pass because a split can shorten the end spans.
    spl_vec_add_scaled(ptrs[0], ha / CUBIC, d0.get(), a0->next->point, dim);
    spl_vec_sub_scaled(ptrs[m], hb / CUBIC, d1.get(), a_last->prev->point, dim);
    approx->cursor = a0;
    // The two control points at each end are now set, and the solve finds the ones between them
    // from the samples at the knots. It has to come after them.
    if (spl_detail::cubic_interior_solve(approx, ptrs.get(), true, true) == 0) return nullptr;
    // The control points have just changed, so what aux holds is dropped before the curve is
    // tested.
    spl_aux_release(&approx->aux);
    if (!refine_failing_spans(approx, exact, tolerance, m, spl_curve_insert_knot_open)) break;
  }
  // Repeated after the loop because the last pass may have inserted knots without solving again;
  // such a curve must not be returned.
  if (approx->span_count >= exact->span_count) return exact_guard.release();
  approx->cursor = approx->first_node;
  // Closure and box are worked out last, from the final control points.
  spl_curve_update_closure(approx);
  spl_curve_box(approx);
  return approx_guard.release();
}

SplCurve *spl_curve_interpolate_default(SplPointList *list, double tolerance,
                                        const double *start_tangent, int start_type,
                                        const double *end_tangent, int end_type, int *status) {
  return spl_curve_interpolate(list, tolerance, start_tangent, start_type, end_tangent, end_type,
                               SPL_KNOTS_CHORD, status);
}

SplComposite *spl_ccurve_interpolate(SplPointList *list, double tolerance,
                                     const double *start_tangent, int start_type,
                                     const double *end_tangent, int end_type, int rule,
                                     int *status) {
  SplCurve *c = spl_curve_interpolate(list, tolerance, start_tangent, start_type, end_tangent,
                                      end_type, rule, status);
  // A failed fit is passed on as null and not wrapped in a composite.
  return c != nullptr ? spl_ccurve_from_curve(c) : nullptr;
}

SplComposite *spl_ccurve_interpolate_default(SplPointList *list, double tolerance,
                                             const double *start_tangent, int start_type,
                                             const double *end_tangent, int end_type, int *status) {
  return spl_ccurve_interpolate(list, tolerance, start_tangent, start_type, end_tangent, end_type,
                                SPL_KNOTS_CHORD, status);
}

SplCurve *spl_curve_approximate(SplPointList *list, double tolerance, int rule, int *status) {
  // At least four points are needed; a shorter list gives null without a status.
  if (list == nullptr || list->count <= 3) return nullptr;
  if (!std::isfinite(tolerance)) {
    spl_detail::report_bad_data(status);
    return nullptr;
  }
  // The closed counterpart of spl_curve_interpolate: the same start from few spans and the same
  // refinement, but with no end tangents to keep.
  SplCurve *exact = spl_curve_interpolate_periodic(list, rule, status);
  if (exact == nullptr) return nullptr;
  CurveGuard exact_guard(exact);
  const int dim = list->dimension;
  const int n = list->count - 1;
  const int k = closed_start_samples(n);
  const double s = *exact->first_node->knot;
  const double e = *exact->end_node->knot;
  const double h = (e - s) / (k + 1);
  SplCurve *approx =
      spl_curve_create(dim, nullptr, nullptr, SPL_FORM_GENERAL, CUBIC, k + 1, 0, SPL_PERIODIC);
  CurveGuard approx_guard(approx);
  {
    SplCurveNode *node = spl_curve_first_node(approx);
    // The knots before the start are set too: i begins at -2, so two knots lie ahead of the start
    // s. With s = 0, e = 4 and k = 3 the step is 1 and they are -2 and -1. Knot k + 1 takes e
    // itself, so rounding in s + i * h cannot shift the end of the period.
    for (int i = 1 - CUBIC; node != nullptr; ++i, node = node->next)
      node->knot = spl_knot_create(i == k + 1 ? e : s + i * h);
  }
  for (int pass = 0; pass <= exact->span_count + 1; ++pass) {
    if (approx->span_count >= exact->span_count) return exact_guard.release();
    const int m = approx->span_count;
    // One sample per span is enough: the end of the period is the same point as its start, so
    // unlike the open case there is no sample m.
    Doubles values(m * dim);
    PointerBlock ptrs(m);
    sample_at_knots(approx, exact, values, ptrs, m);
    approx->cursor = approx->first_node;
    if (spl_detail::periodic_solve(approx, ptrs.get()) == 0) return nullptr;
    spl_aux_release(&approx->aux);
    if (!refine_failing_spans(approx, exact, tolerance, m, spl_curve_insert_knot_periodic)) break;
  }
  // As in the open case, a curve whose knots were inserted after its last solve is not returned.
  if (approx->span_count >= exact->span_count) return exact_guard.release();
  approx->closure = SPL_PERIODIC;
  approx->cursor = approx->first_node;
  spl_curve_box(approx);
  return approx_guard.release();
}

SplCurve *spl_curve_approximate_default(SplPointList *list, double tolerance, int *status) {
  return spl_curve_approximate(list, tolerance, SPL_KNOTS_CHORD, status);
}

SplComposite *spl_ccurve_approximate(SplPointList *list, double tolerance, int rule, int *status) {
  SplCurve *c = spl_curve_approximate(list, tolerance, rule, status);
  if (c == nullptr) return nullptr;
  SplComposite *x = spl_ccurve_from_curve(c);
  // The composite is marked periodic here, to agree with the closed curve it is made from.
  x->state = SPL_PERIODIC;
  return x;
}

SplComposite *spl_ccurve_approximate_default(SplPointList *list, double tolerance, int *status) {
  return spl_ccurve_approximate(list, tolerance, SPL_KNOTS_CHORD, status);
}

// A tolerance of 0.1 gives 17 samples, 0.01 gives 50 and 0.0001 gives 1025. Testing the limits
// first also keeps the quotient within the range of int.
int spl_curve_resample_count(double tolerance) {
  if (tolerance > RESAMPLE_COARSE) return RESAMPLE_MIN;
  if (tolerance < RESAMPLE_FINE) return RESAMPLE_MAX;
  return static_cast<int>(0.5 / tolerance);
}

SplCurve *spl_curve_resample(SplCurve *curve, double tolerance, int *status) {
  // The negated comparison turns away a NaN tolerance along with zero and negative ones.
  if (curve == nullptr || !(tolerance > 0.0)) return nullptr;
  const int count = spl_curve_resample_count(tolerance);
  const int dim = curve->dimension;
  const double s = *curve->first_node->knot;
  const double e = spl_detail::end_knot(curve);
  SplPointList *samples = spl_plist_create(nullptr, nullptr, 0, dim);
  struct ListGuard {
    SplPointList *l;
    ~ListGuard() { spl_plist_destroy(&l); }
  } list_guard{samples};
  Scratch<8> p(dim);
  for (int i = 0; i < count; ++i) {
    double u = count == 1 ? 1.0 : static_cast<double>(i) / (count - 1);
    if (u > 1.0) u = 1.0;
    // This blend gives s exactly at u = 0 and e exactly at u = 1. In between, rounding could carry
    // t just past an end, which the two clamps below prevent.
    double t = (1.0 - u) * s + u * e;
    if (t < s) t = s;
    if (t > e) t = e;
    spl_curve_point_checked(t, curve, p.get());
    spl_plist_append_point(samples, p.get(), dim);
  }
  int st = 0;
  // An open curve is fitted with no tangents given, a closed one by the periodic fit so that the
  // result closes as well.
  SplCurve *fitted =
      curve->closure <= SPL_OPEN
          ? spl_curve_interpolate(samples, tolerance, nullptr, 0, nullptr, 0, SPL_KNOTS_CHORD, &st)
          : spl_curve_approximate(samples, tolerance, SPL_KNOTS_CHORD, &st);
  // A failed fit is destroyed and its status handed on. On other paths the caller's status is left
  // as it was, even if the fit gives null.
  if (st != 0) {
    if (status != nullptr) *status = st;
    if (fitted != nullptr) spl_curve_destroy(&fitted);
    return nullptr;
  }
  return fitted;
}

SplCurve *spl_curve_hermite(int count, int order, int dimension, const double *t,
                            const SplPointGrid *grid) {
  // A grid smaller than count rows of order + 1 vectors would be read past its end, and
  // parameters that do not increase would make a knot vector no curve can have.
  if (count < 2 || order < 0 || order > HERMITE_MAX_ORDER || dimension < 1 || t == nullptr ||
      grid == nullptr || grid->corner == nullptr || grid->rows < count ||
      grid->columns < order + 1 || grid->dimension < dimension)
    return nullptr;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(t[i]) || (i > 0 && !(t[i] > t[i - 1]))) return nullptr;
  const int n = order;
  // Value and n derivatives at both ends of an interval are 2n + 2 conditions, hence degree 2n +
  // 1: order 1 gives cubics, order 2 quintics.
  const int p = 2 * n + 1;
  // Empty spans at repeated knots are counted. Three parameters with order 1 give 3 spans and 3 +
  // 3 = 6 control points, which is order + 1 for each row.
  const int spans = (n + 1) * (count - 2) + 1;
  SplCurve *c =
      spl_curve_create(dimension, nullptr, nullptr, SPL_FORM_GENERAL, p, spans, 0, SPL_OPEN);
  CurveGuard guard(c);
  // Knots: every parameter, multiplicity p at the ends and n + 1 inside.
  SplCurveNode *node = spl_curve_first_node(c);
  for (int i = 0; i < count && node != nullptr; ++i) {
    int mult = (i == 0 || i == count - 1) ? p : n + 1;
    // The nodes of a multiple knot share one value, so the run can be recognised by its pointer,
    // as spl_curve_set_side does.
    double *value = spl_knot_create(t[i]);
    for (int m = 0; m < mult && node != nullptr; ++m, node = node->next) node->knot = value;
  }
  // Control points: the blossom at (t(i-1) x (n - j), t(i) x (n + 1), t(i+1) x j) of the Taylor
  // polynomial of row i, from the row's derivatives.
  SplCurveNode *target = c->first_node;
  const SplGridNode *row = grid->corner;
  Scratch<8> sum(dimension);
  for (int i = 0; i < count; ++i, row = row->up) {
    if (row == nullptr) return nullptr;
    // Signed distances from the row's parameter to its neighbours; dminus is negative. An end row
    // has no neighbour on one side, and its 0 is then raised only to the power 0, which gives 1.
    const double dplus = i + 1 < count ? t[i + 1] - t[i] : 0.0;
    const double dminus = i > 0 ? t[i - 1] - t[i] : 0.0;
    const double *derivs[HERMITE_MAX_ORDER + 1];
    const SplGridNode *g = row;
    for (int k = 0; k <= n; ++k, g = g->right) {
      // The grid is walked by its links, so a row shorter than its stated size is caught here and
      // not read past.
      if (g == nullptr) return nullptr;
      derivs[k] = g->vector;
    }
    for (int j = 0; j <= n && target != nullptr; ++j, target = target->next) {
      // These count the blossom arguments taken from the previous and the next parameter. The
      // first row uses none from the left, the last row none from the right.
      const int left = i == 0 ? 0 : n - j;
      const int right = i + 1 < count ? j : 0;
      spl_vec_zero(sum.get(), dimension);
      for (int a = 0; a <= left; ++a) {
        for (int b = 0; b <= right; ++b) {
          // C(left, a) C(right, b) dminus^a dplus^b (p - a - b)! / p!
          double f = spl_binomial(left, a) * spl_binomial(right, b) * std::pow(dminus, a) *
                     std::pow(dplus, b);
          // Divides by p (p - 1) ... one factor at a time, which avoids large factorials. For a
          // cubic on a first interval of length h, j = 1 gives C + (h / 3) C', the usual second
          // Bezier point.
          for (int q = p - a - b + 1; q <= p; ++q) f /= q;
          spl_vec_add_scaled(sum.get(), f, derivs[a + b], sum.get(), dimension);
        }
      }
      spl_vec_copy(sum.get(), target->point, dimension);
    }
  }
  c->cursor = c->first_node;
  spl_curve_box(c);
  return guard.release();
}

SplComposite *spl_ccurve_hermite(int count, int order, int dimension, const double *t,
                                 const SplPointGrid *grid) {
  SplCurve *c = spl_curve_hermite(count, order, dimension, t, grid);
  return c != nullptr ? spl_ccurve_from_curve(c) : nullptr;
}

namespace {

// The pointers refer to the arrays being sorted, so comparisons follow the swaps. The size of a
// code is the derivative order; a negative code asks for the limit from the left.
struct ConditionOrder {
  const double *t;
  const int *code;
  double middle;
};

// Parameters in order; equal ones: below the middle knot left limits first then lower orders,
// above it higher orders first.
bool condition_less(const ConditionOrder &o, int a, int b) {
  if (std::fabs(o.t[a] - o.t[b]) > g_spl_tol_param) return o.t[a] < o.t[b];
  int ca = o.code[a];
  int cb = o.code[b];
  // At the start of a clamped curve the value involves the first control point alone and the first
  // derivative the first two, so low orders first keep the diagonal filled. At the end this is
  // mirrored: the value belongs in the last row. Codes 1, 0, -1 come out as -1, 0, 1 on the lower
  // side, and 0, 1, 2 as 2, 1, 0 on the upper.
  if (o.t[a] <= o.middle) {
    bool la = ca < 0;
    bool lb = cb < 0;
    if (la != lb) return la;
    return std::abs(ca) < std::abs(cb);
  }
  return std::abs(ca) > std::abs(cb);
}

}  // namespace

// Works in place: t, v and code are reordered, and v ends up holding the count control points. A
// return of 0 goes with result 2 (a condition touches no basis function), 3 (an entry falls
// outside the band) or 4 (the matrix cannot be solved).
int spl_collocation_solve(double *t, double *v, int dimension, int *code, int count,
                          const double *knots, int degree, int *result) {
  const int p = degree;
  const int n = count - p;  // spans
  if (result != nullptr) *result = 0;
  // knots: t(1 - p) .. t(n + p - 1), node 1 - p first.
  const double *k0 = knots + (p - 1);
  // The dividing parameter is the centre of the last span, so the high-orders-first rule applies
  // to conditions in its second half, above all those at the end of the curve.
  ConditionOrder order{t, code, 0.5 * (k0[count - p - 1] + k0[count - p])};
  // Insertion sort of the conditions (parameters, codes and vectors move together).
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && condition_less(order, j, j - 1); --j) {
      std::swap(t[j], t[j - 1]);
      std::swap(code[j], code[j - 1]);
      spl_vec_swap(&v[j * dimension], &v[(j - 1) * dimension], dimension);
    }
  }
  const int width = 2 * p + 1;
  Doubles band(count * width);
  for (int i = 0; i < count * width; ++i) band[i] = 0.0;
  Scratch<32> N(p + 1);
  int span = 0;
  for (int i = 0; i < count; ++i) {
    const bool left = code[i] < 0;
    const int a = std::abs(code[i]);
    double x = t[i];
    // The shift decides which span owns a knot. With knots 0, 1, 2 and x = 1, a left limit stays
    // in the span from 0 to 1, and a right one moves on to the span from 1 to 2.
    const double shift = left ? C_EQ : -C_EQ;
    // Move to the span that holds the limit, skipping empty spans, within the range.
    for (int guard = 0; guard < 2 * count + 2; ++guard) {
      if (span > 0 && x < k0[span] + shift) {
        --span;
      } else if (span < n - 1 && x > k0[span + 1] + shift) {
        ++span;
      } else if (span < n - 1 && k0[span + 1] - k0[span] < C_EQ) {
        ++span;
      } else {
        break;
      }
    }
    // Snaps a parameter within C_EQ of the chosen span's end onto the knot itself, so that the
    // basis is not evaluated a hair outside the span.
    if (left && std::fabs(x - k0[span + 1]) < C_EQ) x = k0[span + 1];
    if (!left && std::fabs(x - k0[span]) < C_EQ) x = k0[span];
    spl_basis_funs_deriv(k0 + span, p, x, N.get(), a);
    // Finds the first and last basis value that is not negligible. Zeros outside them are left
    // out, since they could fall outside the band and refuse a system that fits.
    int lo = -1;
    int hi = -1;
    for (int j = 0; j <= p; ++j) {
      if (std::fabs(N[j]) > C_EQ) {
        if (lo < 0) lo = j;
        hi = j;
      }
    }
    // With no basis value left the row would be zero and the system singular.
    if (lo < 0) {
      if (result != nullptr) *result = 2;
      return 0;
    }
    for (int j = lo; j <= hi; ++j) {
      int col = span + j;
      // N[j] belongs to control point span + j. For a cubic, row 5 in span 3 covers columns 3 to
      // 6, which are offsets -2 to 1.
      int off = col - i;
      // An offset beyond the degree means the conditions are spread too unevenly over the knots
      // for the band to hold them.
      if (off < -p || off > p) {
        if (result != nullptr) *result = 3;
        return 0;
      }
      band[i * width + off + p] = N[j];
    }
  }
  if (band_solve(band.get(), count, p, p, v, dimension) == 0) {
    if (result != nullptr) *result = 4;
    return 0;
  }
  return 1;
}

// Result is 1 for bad arguments or too few distinct parameters, 2 when no parameters remain for
// the end, 3 when those left are not the end group, 4 for an interior group larger than the
// degree, and 5 for non-finite data or a failed solve. The caller's arrays stay unchanged.
SplCurve *spl_curve_interpolate_conditions(int count, int dimension, const double *t,
                                           const double *v, const int *code, int degree,
                                           int *result) {
  if (result != nullptr) *result = 0;
  const int p = degree;
  // A curve with n spans has n + p control points, so this choice gives as many unknowns as
  // conditions.
  const int n = count - p;
  if (count < 2 || p < 1 || n < 1 || t == nullptr || v == nullptr || code == nullptr) {
    if (result != nullptr) *result = 1;
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(t[i]) || !spl_detail::all_finite(&v[i * dimension], dimension)) {
      if (result != nullptr) *result = 5;
      return nullptr;
    }
  }
  Doubles sorted(count);
  for (int i = 0; i < count; ++i) sorted[i] = t[i];
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && sorted[j] < sorted[j - 1]; --j) std::swap(sorted[j], sorted[j - 1]);
  SplCurve *c = spl_curve_create(dimension, nullptr, nullptr, SPL_FORM_GENERAL, p, n, 0, SPL_OPEN);
  CurveGuard guard(c);
  for (SplCurveNode *x = c->first_node; x != nullptr; x = x->next)
    spl_vec_zero(x->point, dimension);
  // Knots: the first parameter clamps the start, the last the end; groups in between give
  // the interior knots with their multiplicities.
  double *start = spl_knot_create(sorted[0]);
  // Walks backwards from the first node, so that the knots ahead of the start are clamped to the
  // same value.
  for (SplCurveNode *x = c->first_node; x != nullptr; x = x->prev) x->knot = start;
  int i = 1;
  while (i < count && std::fabs(sorted[i] - sorted[0]) <= C_EQ) ++i;
  SplCurveNode *node = c->first_node->next;
  int index = 1;
  // A cubic with parameters 0, 0, 1, 2, 3, 3 has 3 spans: the start group uses two entries, 1 and
  // 2 become the interior knots, and the two entries at 3 are left for the end.
  while (index < n) {
    if (i >= count) {
      if (result != nullptr) *result = 1;
      return nullptr;
    }
    int group = 1;
    while (i + group < count && std::fabs(sorted[i + group] - sorted[i]) <= C_EQ) ++group;
    // Interior knots may be repeated at most p times.
    if (group > p) {
      if (result != nullptr) *result = 4;
      return nullptr;
    }
    double *value = spl_knot_create(sorted[i]);
    for (int g = 0; g < group && index < n; ++g, ++index, node = node->next) node->knot = value;
    // A group that runs past the end leaves its value on the nodes it reached.
    i += group;
  }
  // At least one parameter has to remain to supply the end knot.
  if (i >= count) {
    if (result != nullptr) *result = 2;
    return nullptr;
  }
  // The remaining parameters are sorted, so comparing the first of them with the last proves that
  // they form one group.
  if (std::fabs(sorted[i] - sorted[count - 1]) > C_EQ) {
    if (result != nullptr) *result = 3;
    return nullptr;
  }
  double *end = spl_knot_create(sorted[count - 1]);
  for (SplCurveNode *x = c->end_node; x != nullptr; x = x->next) x->knot = end;
  // The conditions are sorted in copies; the solve leaves the control points in the vectors.
  const int total_knots = n + 2 * p - 1;
  Doubles knots(total_knots);
  // The address passed is the place of t(0); the p - 1 entries ahead of it are for the knots
  // before the start.
  spl_curve_get_knots(c, knots.get() + (p - 1));
  Doubles tt(count);
  Doubles vv(count * dimension);
  Scratch<64> cc(count);
  struct Codes {
    int *p;
    int n;
    // Frees the code copy on each way out, including the failed solve below.
    ~Codes() {
      void *b = p;
      spl_free(&b, static_cast<int>(sizeof(int)) * n);
    }
  } codes{static_cast<int *>(spl_alloc(static_cast<int>(sizeof(int)) * count)), count};
  for (int j = 0; j < count; ++j) {
    tt[j] = t[j];
    codes.p[j] = code[j];
  }
  for (int j = 0; j < count * dimension; ++j) vv[j] = v[j];
  int solve_result = 0;
  if (spl_collocation_solve(tt.get(), vv.get(), dimension, codes.p, count, knots.get(), p,
                            &solve_result) == 0) {
    // The solver's own codes 2 to 4 are folded into 5, because 2 to 4 have other meanings for this
    // function's callers.
    if (result != nullptr) *result = 5;
    return nullptr;
  }
  SplCurveNode *x = c->first_node;
  for (int j = 0; j < count && x != nullptr; ++j, x = x->next)
    spl_vec_copy(&vv[j * dimension], x->point, dimension);
  c->cursor = c->first_node;
  spl_curve_box(c);
  return guard.release();
}

// Moves the free control points to fit m samples q at parameters t; the first f0 and last f1 keep
// their places. It returns 1 on success. Result 1 means the degree is too high for the band, 2
// non-finite samples or a system without a solution. On failure the curve is unchanged.
int spl_curve_least_squares(SplCurve *curve, int m, const double *t, const double *q, int f0,
                            int f1, int *result) {
  if (result != nullptr) *result = 0;
  if (curve == nullptr || t == nullptr || q == nullptr || m < 1) return 0;
  const int p = curve->degree;
  const int dim = curve->dimension;
  const int width_pts = spl_detail::curve_width(curve);
  const int c = curve->span_count + p;
  if (p > MAX_BAND) {
    if (result != nullptr) *result = 1;
    return 0;
  }
  for (int i = 0; i < m; ++i) {
    if (!std::isfinite(t[i]) || !spl_detail::all_finite(&q[i * dim], dim)) {
      if (result != nullptr) *result = 2;
      return 0;
    }
  }
  const int width = 2 * p + 1;
  Doubles band(c * width);
  Doubles rhs(c * dim);
  for (int i = 0; i < c * width; ++i) band[i] = 0.0;
  for (int i = 0; i < c * dim; ++i) rhs[i] = 0.0;
  KnotTable knots(curve);
  Scratch<32> N(p + 1);
  // The span is carried from sample to sample. Sorted parameters make the search short, but it
  // steps both ways, so they may come in any order.
  int span = 0;
  const int n = curve->span_count;
  // With 7 control points and f0 = f1 = 1, indices 1 to 5 are free.
  auto free_index = [&](int r) { return r >= f0 && r < c - f1; };
  for (int i = 0; i < m; ++i) {
    // Span j with t(j) <= t < t(j + 1), the last span closed.
    while (span < n - 1 && t[i] >= knots.value(span + 1)) ++span;
    while (span > 0 && t[i] < knots.value(span)) --span;
    spl_basis_funs_deriv(knots.at(span), p, t[i], N.get(), 0);
    for (int a = 0; a <= p; ++a) {
      // Negligible basis values are skipped, so they cannot give a row a pivot made of rounding
      // noise.
      if (!(N[a] > C_EQ)) continue;
      int r = span + a;
      if (!free_index(r)) continue;
      spl_vec_add_scaled(&rhs[r * dim], N[a], &q[i * dim], &rhs[r * dim], dim);
      // Adds the sample's share to the normal equations at row r, column span + b. Both indices
      // come from the same p + 1 functions, so they differ by at most p and stay inside the band.
      for (int b = 0; b <= p; ++b) band[r * width + (span + b - r) + p] += N[a] * N[b];
    }
  }
  SplCurveNode *node = curve->first_node;
  for (int r = 0; r < c && node != nullptr; ++r, node = node->next) {
    if (free_index(r)) continue;
    // A fixed row becomes the equation "point = its present value". The free rows keep their
    // entries in that column, so elimination moves the fixed point's effect to their right-hand
    // sides.
    for (int j = 0; j < width; ++j) band[r * width + j] = 0.0;
    band[r * width + p] = 1.0;
    spl_vec_copy(node->point, &rhs[r * dim], dim);
  }
  // A free control point that no sample reaches has an empty row and ends here with result 2.
  if (band_solve(band.get(), c, p, p, rhs.get(), dim) == 0) {
    if (result != nullptr) *result = 2;
    return 0;
  }
  node = curve->first_node;
  for (int r = 0; r < c && node != nullptr; ++r, node = node->next)
    if (free_index(r)) spl_vec_copy(&rhs[r * dim], node->point, dim);
  (void)width_pts;
  spl_aux_release(&curve->aux);
  spl_curve_box(curve);
  return 1;
}

// Builds a single span from derivatives, the value counting as order 0: start_count of them at the
// start and the other degree + 1 - start_count at the end. A cubic with start_count 2 is the
// Hermite cubic. A null curve is replaced by one from the pool, so the caller must keep the
// returned pointer.
SplCurve *spl_curve_from_end_derivs(SplCurve *curve, const double *start, const double *end,
                                    int start_count, int degree, int dimension) {
  const int p = degree;
  if (curve == nullptr) curve = spl_curve_pool_get(p, 0, SPL_FORM_GENERAL, dimension);
  const double h = spl_detail::end_knot(curve) - *curve->first_node->knot;
  const int s = start_count;
  // P_i from the start: the i-th derivative is c_i / h^i times the i-th forward difference.
  SplCurveNode *nodes[SPL_POOL_MAX_DEGREE + 2];
  SplCurveNode *x = curve->first_node;
  for (int i = 0; i <= p && i <= SPL_POOL_MAX_DEGREE && x != nullptr; ++i, x = x->next)
    nodes[i] = x;
  double ci = 1.0;
  for (int i = 0; i < s && i <= p; ++i) {
    // Builds p (p - 1) ... / h^i step by step: for a cubic with h = 1 it is 1, 3, 6, 6.
    if (i > 0) ci *= static_cast<double>(p - i + 1) / h;
    double *out = nodes[i]->point;
    spl_vec_scale(1.0 / ci, &start[i * dimension], out, dimension);
    // Solves the forward difference for its newest point, so the earlier points must be set
    // already. For i = 2 this adds 2 P1 - P0 to the scaled derivative.
    for (int j = 1; j <= i; ++j) {
      double f = spl_binomial(i, j) * ((j & 1) != 0 ? 1.0 : -1.0);
      spl_vec_add_scaled(out, f, nodes[i - j]->point, out, dimension);
    }
  }
  // From the end: P_{p - i} with the backward differences.
  ci = 1.0;
  // Runs over the p + 1 - s points the start left open, from the last inwards. With s = p + 1 it
  // does nothing.
  for (int i = 0; i <= p - s; ++i) {
    if (i > 0) ci *= static_cast<double>(p - i + 1) / h;
    double *out = nodes[p - i]->point;
    // The direction is reversed, so odd orders change sign: the point before the last is P_p minus
    // the scaled first derivative.
    spl_vec_scale(((i & 1) != 0 ? -1.0 : 1.0) / ci, &end[i * dimension], out, dimension);
    for (int j = 1; j <= i; ++j) {
      double f = spl_binomial(i, j) * ((j & 1) != 0 ? 1.0 : -1.0);
      spl_vec_add_scaled(out, f, nodes[p - i + j]->point, out, dimension);
    }
  }
  curve->cursor = curve->first_node;
  spl_curve_box(curve);
  return curve;
}

// Gives the Taylor polynomial of the curve at t as a single Bezier span of degree order. The span
// has length 1 and ends at t when at_end is set, else it starts there. A work curve of another
// shape is given up to the pool, so the caller must go on with the returned curve.
SplCurve *spl_curve_taylor_piece(SplCurve *curve, int order, double t, int at_end, SplCurve *work,
                                 int *status) {
  if (curve == nullptr) return nullptr;
  const int dim = curve->dimension;
  // The derivatives live in a fixed work area: refuse requests beyond it.
  if (order < 0 || order + 1 > TAYLOR_MAX_VECTORS || dim > TAYLOR_MAX_WIDTH ||
      order > SPL_POOL_MAX_DEGREE) {
    spl_report_error(SPL_ERR_WORK_AREA, 1, SPL_CAT_BUFFER_FULL, 2, status);
    return nullptr;
  }
  double store[TAYLOR_MAX_VECTORS * TAYLOR_MAX_WIDTH];
  double *out[TAYLOR_MAX_VECTORS];
  // Vectors are packed dim apart, the spacing at which spl_curve_from_end_derivs reads them.
  for (int i = 0; i <= order; ++i) out[i] = &store[i * dim];
  spl_curve_derivs_array_checked(t, order, curve, out);
  if (work != nullptr && (work->degree != order || work->dimension != dim)) {
    spl_curve_pool_put(&work);
  }
  if (work == nullptr) work = spl_curve_pool_get(order, 0, SPL_FORM_GENERAL, dim);
  *work->first_node->knot = at_end != 0 ? t - 1.0 : t;
  if (work->end_node != nullptr) *work->end_node->knot = at_end != 0 ? t : t + 1.0;
  if (at_end != 0) {
    // The same array is passed for both ends, but the count lets just one be read: 0 takes all the
    // vectors at the end, order + 1 takes them at the start.
    spl_curve_from_end_derivs(work, store, store, 0, order, dim);
  } else {
    spl_curve_from_end_derivs(work, store, store, order + 1, order, dim);
  }
  return work;
}

SplCurve *spl_curve_taylor_piece_on(SplCurve *curve, int order, double t, double a, double b,
                                    SplCurve *work, int *status) {
  // The expansion point is taken as the end of the piece when it is nearer to b, or equally far
  // from both: t = 0.9 on 0 to 1 sets at_end.
  int at_end = std::fabs(t - a) >= std::fabs(t - b) ? 1 : 0;
  SplCurve *piece = spl_curve_taylor_piece(curve, order, t, at_end, work, status);
  if (piece != nullptr) spl_curve_set_range(piece, a, b);
  return piece;
}

// Turns the value and first k - 1 derivatives at one end into the k control points nearest that
// end, for the curve's own knots. With null vectors the derivatives are read from the control
// points themselves. It works on the stored width, so for a rational curve the weight is converted
// too.
int spl_curve_end_derivs_to_points(SplCurve *curve, int k, double *vectors, int at_end) {
  if (curve == nullptr || k < 1) return 0;
  const int p = curve->degree;
  const int w = spl_detail::curve_width(curve);
  Doubles v(k * w);
  SplCurveNode *end = at_end != 0 ? spl_curve_last_node(curve) : curve->first_node;
  SplCurveNode *x = end;
  for (int i = 0; i < k && x != nullptr; ++i, x = at_end != 0 ? x->prev : x->next)
    spl_vec_copy(vectors != nullptr ? &vectors[i * w] : x->point, &v[i * w], w);
  const double ke = at_end != 0 ? spl_detail::end_knot(curve) : *curve->first_node->knot;
  SplCurveNode *kn = at_end != 0 ? curve->end_node : curve->first_node;
  for (int l = 1; l <= k - 1; ++l) {
    kn = at_end != 0 ? kn->prev : kn->next;
    if (kn == nullptr) break;
    double kl = *kn->knot;
    // For k = 2 this is P1 = P0 + (t1 - t0) / p * D1. Higher orders drop by one derivative per
    // round of l. i runs downwards because v[i] needs the previous round's v[i - 1]. At the far
    // end kl - ke is negative, which supplies the sign.
    for (int i = k - 1; i >= l; --i) {
      double f = (kl - ke) / (p - (i - l));
      spl_vec_add_scaled(&v[(i - 1) * w], f, &v[i * w], &v[i * w], w);
    }
  }
  x = end;
  for (int i = 0; i < k && x != nullptr; ++i, x = at_end != 0 ? x->prev : x->next) {
    if (vectors != nullptr) {
      // The swap leaves the former control points in vectors, so the caller can put them back; the
      // copy after it then writes the new ones.
      spl_vec_swap(&vectors[i * w], x->point, w);
      spl_vec_copy(&v[i * w], x->point, w);
    } else {
      spl_vec_copy(&v[i * w], x->point, w);
    }
  }
  return 1;
}

SplCurve *spl_curve_rational_cubic(const double *p0, const double *p1, const double *p2,
                                   const double *p3, double w1, double w2, double start, double end,
                                   int dimension) {
  // The end weights are 1, so just the two inner ones are free.
  SplCurve *c = spl_curve_create_span(dimension, SPL_FORM_GENERAL, CUBIC, 1, SPL_OPEN);
  const double *pts[4] = {p0, p1, p2, p3};
  const double weights[4] = {1.0, w1, w2, 1.0};
  SplCurveNode *x = c->first_node;
  for (int i = 0; i < 4; ++i, x = x->next) {
    spl_vec_copy(pts[i], x->point, dimension);
    // The weight sits right after the coordinates, which are stored as given.
    x->point[dimension] = weights[i];
  }
  *c->first_node->knot = start;
  *c->end_node->knot = end;
  c->cursor = c->first_node;
  // Closure and box follow the points and knots they are worked out from.
  spl_curve_update_closure(c);
  spl_curve_box(c);
  return c;
}

SplComposite *spl_ccurve_rational_cubic(const double *p0, const double *p1, const double *p2,
                                        const double *p3, double w1, double w2, double start,
                                        double end, int dimension) {
  return spl_ccurve_from_curve(
      spl_curve_rational_cubic(p0, p1, p2, p3, w1, w2, start, end, dimension));
}
