// Cubic interpolation with given end tangents and end curvatures: one knot is inserted in the
// middle of the first and of the last span, so that two control points at each end are free to
// carry the tangent and the curvature; the remaining ones make the curve pass through the data.

#include <cmath>

#include "splinelib/fitting/spl_interpolate_internal.h"

using spl_detail::CurveGuard;
using spl_detail::KnotTable;
using spl_detail::node_step;
using spl_detail::PointerBlock;
using spl_detail::Scratch;

namespace {

constexpr int CUBIC = 3;
// The inserted knot halves the end span.
constexpr double HALF = 0.5;
// Where a single span takes its two knots.
constexpr double THIRD = 1.0 / 3.0;
// A chord shorter than this multiple of the rounding level of its end points has no direction.
constexpr double CHORD_FACTOR = 16.0;
// Curvature at the end of a clamped cubic: kappa = CURVATURE_FACTOR (h1 / h2) B / A^2 for the
// legs A (along the tangent) and B (across it), h1 and h2 the first two knot intervals.
constexpr double CURVATURE_FACTOR = 2.0 / 3.0;
// The first leg is a third of the first knot interval at the chord's speed.
constexpr double LEG_FRACTION = 1.0 / 3.0;
// The two legs together stay within this fraction of the chord.
constexpr double LEG_LIMIT = 0.5;

}  // namespace

int spl_curve_end_control_points(double curvature, const double *p0, const double *p1,
                                 const double *v, double k0, double k1, double k2, double *q1,
                                 double *q2, int n, int mode, int *failed) {
  (void)mode;  // one construction serves both modes: the legs are sized from the chord
  if (failed != nullptr) *failed = 1;
  if (p0 == nullptr || p1 == nullptr || v == nullptr || q1 == nullptr || q2 == nullptr) return 0;
  Scratch<8> t(n), c(n), nrm(n);
  spl_vec_copy(v, t.get(), n);
  if (!(k2 > k0)) spl_vec_negate(t.get(), t.get(), n);
  if (spl_vec_normalise(t.get(), n) == 0) return 0;
  spl_vec_sub(p1, p0, c.get(), n);
  const double length = spl_vec_length(c.get(), n);
  const double eps = g_spl_tol_numeric;
  if (eps * (spl_vec_length(p1, n) + spl_vec_length(p0, n) + eps) * CHORD_FACTOR > length) return 0;
  spl_vec_scale(1.0 / length, c.get(), c.get(), n);
  const double gamma = spl_vec_dot(c.get(), t.get(), n);
  spl_vec_sub_scaled(c.get(), gamma, t.get(), nrm.get(), n);
  const double h1 = std::fabs(k1 - k0);
  const double h2 = std::fabs(k2 - k0);
  if (!(h1 > 0.0) || !(h2 > 0.0)) return 0;
  const double m = std::fabs(curvature) * h2 / (CURVATURE_FACTOR * h1);  // B = m A^2
  bool has_normal = spl_vec_normalise(nrm.get(), n) != 0;
  if (!has_normal && m > 0.0) return 0;  // a bend is asked for across a straight chord
  // First leg: a third of the first interval at the chord's speed over the span to P1, shortened
  // so that both legs stay within LEG_LIMIT of the chord (A + m A^2 <= LEG_LIMIT L).
  double a = LEG_FRACTION * h1 * length / h2;
  double limit = LEG_LIMIT * length;
  if (a + m * a * a > limit)
    a = m > 0.0 ? (std::sqrt(1.0 + 4.0 * m * limit) - 1.0) / (2.0 * m) : limit;
  const double b = m * a * a;
  spl_vec_add_scaled(p0, a, t.get(), q1, n);
  // The second leg continues along the tangent by as much again and bends by B towards P1.
  spl_vec_add_scaled(q1, a, t.get(), q2, n);
  if (has_normal) spl_vec_add_scaled(q2, b, nrm.get(), q2, n);
  if (failed != nullptr) *failed = 0;
  return 1;
}

SplCurve *spl_curve_interpolate_curvature(SplPointList *list, const double *start_tangent,
                                          double start_curvature, const double *end_tangent,
                                          double end_curvature, int rule, int *status) {
  if (list == nullptr || list->count < 2 || list->head == nullptr) return nullptr;
  const int dim = list->dimension;
  if (!spl_detail::plist_finite(list) || start_tangent == nullptr || end_tangent == nullptr ||
      !spl_detail::all_finite(start_tangent, dim) || !spl_detail::all_finite(end_tangent, dim) ||
      !std::isfinite(start_curvature) || !std::isfinite(end_curvature)) {
    spl_detail::report_bad_data(status);
    return nullptr;
  }
  if (spl_detail::plist_has_duplicates(list)) return nullptr;
  const int d = list->count;
  SplCurve *c =
      spl_curve_create(dim, nullptr, nullptr, SPL_FORM_GENERAL, CUBIC, d - 1, 0, SPL_OPEN);
  CurveGuard guard(c);
  for (SplCurveNode *x = c->first_node; x != nullptr; x = x->next) spl_vec_zero(x->point, dim);
  spl_curve_make_knots(c, list->head, rule);
  double first_mid = HALF * (*c->first_node->knot + *c->first_node->next->knot);
  double last_mid = HALF * (*c->end_node->prev->knot + *c->end_node->knot);
  if (d == 2) {
    // One span: its middle would take both knots; thirds keep them apart.
    const double a = *c->first_node->knot;
    const double b = *c->end_node->knot;
    first_mid = a + (b - a) * THIRD;
    last_mid = b - (b - a) * THIRD;
  }
  spl_curve_insert_knot_open(first_mid, 1, c, g_spl_tol_param);
  spl_curve_insert_knot_open(last_mid, 1, c, g_spl_tol_param);
  const int spans = c->span_count;  // d + 1
  PointerBlock data(d);
  data.take_points(list->head, d);
  // End control points: P0, Q1, Q2 at the start and their mirror at the end.
  SplCurveNode *n0 = c->first_node;
  SplCurveNode *last = node_step(n0, spans + 2);
  spl_vec_copy(data[0], n0->point, dim);
  int failed = 1;
  const double *next_start = data[1];
  spl_curve_end_control_points(start_curvature, data[0], next_start, start_tangent, *n0->knot,
                               *n0->next->knot, *n0->next->next->knot, n0->next->point,
                               n0->next->next->point, dim, 2, &failed);
  if (failed != 0) return nullptr;
  spl_vec_copy(data[d - 1], last->point, dim);
  SplCurveNode *e = c->end_node;
  spl_curve_end_control_points(end_curvature, data[d - 1], data[d - 2], end_tangent, *e->knot,
                               *e->prev->knot, *e->prev->prev->knot, last->prev->point,
                               last->prev->prev->point, dim, 2, &failed);
  if (failed != 0) return nullptr;
  // Interior data P(j) at node j + 1 uses control points P(j + 1) .. P(j + 3); the unknowns are
  // P(3) .. P(d), the others are fixed and move to the right-hand side.
  const int unknowns = d - 2;
  if (unknowns > 0) {
    KnotTable knots(c);
    Scratch<64> sub(unknowns), diag(unknowns), super(unknowns), rhs(unknowns * dim);
    double N[CUBIC + 1];
    for (int j = 1; j <= d - 2; ++j) {
      const int row = j - 1;
      const int node = j + 1;
      spl_basis_funs_deriv(knots.at(node), CUBIC, knots.value(node), N, 0);
      sub[row] = N[0];
      diag[row] = N[1];
      super[row] = N[2];
      spl_vec_copy(data[j], &rhs[row * dim], dim);
      if (j == 1)
        spl_vec_sub_scaled(&rhs[row * dim], N[0], node_step(n0, 2)->point, &rhs[row * dim], dim);
      if (j == d - 2)
        spl_vec_sub_scaled(&rhs[row * dim], N[2], node_step(n0, d + 1)->point, &rhs[row * dim],
                           dim);
    }
    if (spl_detail::tridiagonal_solve(sub.get(), diag.get(), super.get(), rhs.get(), unknowns,
                                      dim) == 0)
      return nullptr;
    SplCurveNode *x = node_step(n0, 3);
    for (int k = 0; k < unknowns; ++k, x = x->next) spl_vec_copy(&rhs[k * dim], x->point, dim);
  }
  spl_aux_release(&c->aux);
  c->cursor = c->first_node;
  spl_curve_update_closure(c);
  spl_curve_box(c);
  return guard.release();
}

SplComposite *spl_ccurve_interpolate_curvature(SplPointList *list, const double *start_tangent,
                                               double start_curvature, const double *end_tangent,
                                               double end_curvature, int rule, int *status) {
  SplCurve *c = spl_curve_interpolate_curvature(list, start_tangent, start_curvature, end_tangent,
                                                end_curvature, rule, status);
  return c != nullptr ? spl_ccurve_from_curve(c) : nullptr;
}
