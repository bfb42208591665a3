// Single-span work curves: Bezier extraction by blossoming, power-basis conversion and the
// small evaluation and box helpers the projection and fitting routines share.

#include "splinelib/core/spl_span_work.h"

#include <cmath>

namespace spl_detail {

// Takes one span out of a curve as a polynomial piece of its own, and measures and counts spans in
// place. The span at the curve's cursor becomes a Bezier piece here; bezier_to_power_unit then
// rewrites that piece's points, and power_unit_eval reads the result, so the three run in that
// order. The cursor must be set first. The work curve comes from a pool and can be passed back in
// for the next span.
SplCurve *span_to_bezier(SplCurve *curve, SplCurve *work) {
  const int p = curve->degree;
  const int hw = curve_width(curve);
  const int rational = curve->rational != 0 ? -1 : 0;
  if (work == nullptr || work->degree != p || curve_width(work) != hw) {
    if (work != nullptr) spl_curve_pool_put(&work);
    work = spl_curve_pool_get(p, rational, SPL_FORM_GENERAL, curve->dimension);
  }
  work->rational = rational;
  work->dimension = curve->dimension;
  work->form = SPL_FORM_GENERAL;
  // A reused work curve may still carry data cached for its former span, which must go before the
  // points change.
  spl_aux_release(&work->aux);
  SplCurveNode *k = curve->cursor;
  const double t0 = *k->knot;
  const double t1 = k->next != nullptr ? *k->next->knot : t0;
  Scratch<32> args(p > 0 ? p : 1);
  SplCurveNode *d = work->first_node;
  for (int i = 0; i <= p && d != nullptr; ++i, d = d->next) {
    // Control point i takes p - i arguments at t0 and i at t1: for degree 3, point 1 is the
    // blossom at (t0, t0, t1).
    for (int j = 0; j < p; ++j) args[j] = j < p - i ? t0 : t1;
    span_blossom(curve, k, args.get(), d->point);
  }
  *work->first_node->knot = t0;
  if (work->end_node != nullptr) *work->end_node->knot = t1;
  work->cursor = work->first_node;
  work->closure = SPL_OPEN;
  (void)hw;
  return work;
}

void bezier_to_power_unit(SplCurve *span) {
  const int p = span->degree;
  const int hw = curve_width(span);
  constexpr int MAX_NODES = SPL_POOL_MAX_DEGREE + 1;
  double *b[MAX_NODES];
  SplCurveNode *n = span->first_node;
  for (int i = 0; i <= p && i < MAX_NODES; ++i, n = n->next) b[i] = n->point;
  // a_k = C(p, k) * sum_i (-1)^(k - i) C(k, i) b_i, computed from the top so that every b_i
  // with i < k is still the Bezier value when coefficient k is formed.
  Scratch<32> acc(hw);
  // Bezier values 1, 3, 2 at degree 2 become 1, 4, -3: a_2 = 1 - 6 + 2, then a_1 = 2 * (3 - 1).
  // b_0 is already the constant term.
  for (int k = p; k >= 1; --k) {
    spl_vec_zero(acc.get(), hw);
    for (int i = 0; i <= k; ++i) {
      double c = spl_binomial(k, i) * (((k - i) & 1) != 0 ? -1.0 : 1.0);
      spl_vec_add_scaled(acc.get(), c, b[i], acc.get(), hw);
    }
    spl_vec_scale(spl_binomial(p, k), acc.get(), b[k], hw);
  }
  span->form = SPL_FORM_POWER_UNIT;
}

int power_unit_eval(SplCurve *span, double s, double *point, double *d1, double *d2) {
  // The list and its items live on the stack, linked in the order point, d1, d2.
  SplListItem third{nullptr, nullptr, d2};
  SplListItem second{&third, nullptr, d1};
  SplListItem first{&second, nullptr, point};
  SplList list{3, &first, &third};
  return spl_curve_eval_mapped(s, eval_order(d1, d2), span, &list);
}

double span_box_dist_sq(const SplCurve *curve, const SplCurveNode *node, const double *p) {
  const int dim = curve->dimension;
  // One walk over the span's control points, all coordinates at once.
  Scratch<16> lo(dim), hi(dim);
  for (int c = 0; c < dim; ++c) {
    lo[c] = SPL_BOX_EMPTY_MIN;
    hi[c] = SPL_BOX_EMPTY_MAX;
  }
  const bool weighted = curve->rational == -1;
  const SplCurveNode *n = node;
  for (int i = 0; i <= curve->degree && n != nullptr; ++i, n = n->next) {
    const double *q = n->point;
    // Homogeneous points carry the weight after the coordinates: (4, 6, 2) in the plane is the
    // point (2, 3).
    const double inv = weighted ? 1.0 / q[dim] : 1.0;
    for (int c = 0; c < dim; ++c) {
      double x = weighted ? q[c] * inv : q[c];
      if (x < lo[c]) lo[c] = x;
      if (x > hi[c]) hi[c] = x;
    }
  }
  double sum = 0.0;
  for (int c = 0; c < dim; ++c) {
    double g = spl_box_coord_dist(p[c], lo[c], hi[c]);
    sum += g * g;
  }
  return sum;
}

int nonempty_span_count(const SplCurve *curve) {
  int count = 0;
  const SplCurveNode *n = curve->first_node;
  // Knots 0, 0, 1, 1, 2 make four spans, of which two count.
  for (int i = 0; i < curve->span_count && n != nullptr && n->next != nullptr; ++i, n = n->next)
    if (*n->knot < *n->next->knot) ++count;
  return count;
}

bool all_finite(const double *v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace spl_detail
