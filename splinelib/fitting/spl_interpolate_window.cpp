// Local re-interpolation of a periodic cubic: the control points of a window are solved again so
// that the curve passes through new data points at the window's knots, the control points
// outside the window staying as they are.

#include <cmath>

#include "splinelib/fitting/spl_interpolate_internal.h"

using spl_detail::KnotTable;
using spl_detail::node_step;
using spl_detail::PointerBlock;
using spl_detail::Scratch;

namespace {

constexpr int CUBIC = 3;
// A window solve needs at least this many spans (with fewer the fixed neighbours overlap).
constexpr int MIN_SPANS = 3;

// Re-spaces the knots t(i0) .. t(i1) between t(i0 - 1) and t(i1 + 1) in proportion to the chord
// lengths from the curve's point at t(i0 - 1) over the data to its point at t(i1 + 1).
void chord_knots(SplCurve *c, int i0, int i1, const double *const *data, int w) {
  SplCurveNode *before = node_step(c->first_node, i0 - 1);
  SplCurveNode *after = node_step(c->first_node, i1 + 1);
  const double a = *before->knot;
  const double b = *after->knot;
  Scratch<8> pa(w), pb(w);
  spl_curve_point_checked(a, c, pa.get());
  spl_curve_point_checked(b, c, pb.get());
  const int count = i1 - i0 + 1;
  Scratch<64> lengths(count + 1);
  const double *prev = pa.get();
  double total = 0.0;
  for (int j = 0; j < count; ++j) {
    total += spl_vec_distance(prev, data[j], c->dimension);
    lengths[j] = total;
    prev = data[j];
  }
  total += spl_vec_distance(prev, pb.get(), c->dimension);
  if (!(total > 0.0)) return;
  SplCurveNode *node = before->next;
  for (int j = 0; j < count; ++j, node = node->next) *node->knot = a + (b - a) * lengths[j] / total;
}

}  // namespace

int spl_curve_reinterpolate_window(SplCurve *curve, int i0, int i1, int recompute,
                                   SplPointNode *data, int *status) {
  if (curve == nullptr || data == nullptr || curve->degree != CUBIC ||
      curve->closure != SPL_PERIODIC || curve->span_count < MIN_SPANS)
    return 0;
  const int n = curve->span_count;
  if (i0 < 0 || i0 >= n || i1 < 0 || i1 >= n) return 0;
  const int count = i1 >= i0 ? i1 - i0 + 1 : n + i1 - i0 + 1;
  const int dim = curve->dimension;
  const int w = spl_detail::curve_width(curve);
  // The data points, converted like the curve to homogeneous form when it is rational.
  Scratch<64> values(count * w);
  PointerBlock ptr_store(count);
  const double **ptrs = ptr_store.get();
  SplPointNode *q = data;
  for (int j = 0; j < count; ++j, q = q->next) {
    if (q == nullptr) return 0;
    if (!spl_detail::all_finite(q->point, w)) {
      spl_detail::report_bad_data(status);
      return 0;
    }
    if (curve->rational == 1) {
      spl_vec_to_homogeneous(q->point, &values[j * w], dim);
    } else {
      spl_vec_copy(q->point, &values[j * w], w);
    }
    ptrs[j] = &values[j * w];
  }
  const bool plain = curve->rational == 1;
  if (recompute != 0 && i1 >= i0 && i0 >= 1 && i1 <= n - 1 && curve->rational == 0)
    chord_knots(curve, i0, i1, ptrs, w);
  if (plain) spl_curve_to_homogeneous(curve);
  spl_aux_release(&curve->aux);
  // Row j: the point at t(k), k = i0 + j (mod n), is N0 P(k) + N1 P(k + 1) + N2 P(k + 2); the
  // unknowns are P(k + 1) for the window, the neighbours P(i0) and P(i1 + 2) stay fixed.
  KnotTable knots(curve);
  Scratch<64> sub(count), diag(count), super(count), rhs(count * w);
  double N[CUBIC + 1];
  auto control = [&](int index) {  // P(index) with the period folded in
    int m = ((index % n) + n) % n;
    return node_step(curve->first_node, m)->point;
  };
  for (int j = 0; j < count; ++j) {
    int k = (i0 + j) % n;
    spl_basis_funs_deriv(knots.at(k), CUBIC, knots.value(k), N, 0);
    sub[j] = N[0];
    diag[j] = N[1];
    super[j] = N[2];
    spl_vec_copy(ptrs[j], &rhs[j * w], w);
  }
  int ok = 0;
  if (count >= n) {
    ok = count == n ? spl_detail::cyclic_tridiagonal_solve(sub.get(), diag.get(), super.get(),
                                                           rhs.get(), n, w)
                    : 0;
  } else {
    spl_vec_sub_scaled(&rhs[0], sub[0], control(i0), &rhs[0], w);
    const int last = count - 1;
    spl_vec_sub_scaled(&rhs[last * w], super[last], control(i0 + count + 1), &rhs[last * w], w);
    if (count == 1) {
      if (std::fabs(diag[0]) > 0.0) {
        spl_vec_scale(1.0 / diag[0], &rhs[0], &rhs[0], w);
        ok = 1;
      }
    } else {
      ok = spl_detail::tridiagonal_solve(sub.get(), diag.get(), super.get(), rhs.get(), count, w);
    }
  }
  if (ok != 0) {
    for (int j = 0; j < count; ++j) {
      int m = (i0 + j + 1) % n;
      spl_vec_copy(&rhs[j * w], node_step(curve->first_node, m)->point, w);
    }
    // The wrap: the solved values live on nodes 0 .. n - 1; P(n), P(n + 1), P(n + 2) copy them.
    SplCurveNode *pn = node_step(curve->first_node, n);
    spl_vec_copy(curve->first_node->point, pn->point, w);
    spl_vec_copy(curve->first_node->next->point, pn->next->point, w);
    spl_vec_copy(curve->first_node->next->next->point, pn->next->next->point, w);
  }
  if (plain) spl_curve_from_homogeneous(curve);
  spl_aux_release(&curve->aux);
  curve->cursor = curve->first_node;
  spl_curve_box(curve);
  return ok;
}
