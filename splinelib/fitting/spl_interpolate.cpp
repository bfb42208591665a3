// Exact cubic interpolation of point lists: open curves with end conditions (estimated or given
// tangents, or free ends with zero second derivative) and periodic curves through closed lists.
// Both solve the tridiagonal systems of cubic B-spline collocation at the knots.

#include <cmath>

#include "splinelib/fitting/spl_interpolate_internal.h"

using spl_detail::END_FREE;
using spl_detail::END_TANGENT_GIVEN;
using spl_detail::CurveGuard;
using spl_detail::node_step;
using spl_detail::PointerBlock;
using spl_detail::Scratch;

namespace {

constexpr int CUBIC = 3;
// Pivots of the tridiagonal elimination below this (relative to the row) mean a singular system.
constexpr double PIVOT_FLOOR = 1.0e-14;

}  // namespace

namespace spl_detail {

bool plist_finite(const SplPointList *list) {
  const SplPointNode *n = list->head;
  for (int i = 0; i < list->count && n != nullptr; ++i, n = n->next)
    if (!all_finite(n->point, list->dimension)) return false;
  return true;
}

bool plist_has_duplicates(const SplPointList *list) {
  const SplPointNode *n = list->head;
  for (int i = 0; i + 1 < list->count && n != nullptr && n->next != nullptr; ++i, n = n->next)
    if (spl_points_equal_sq(n->point, n->next->point, g_spl_tol_point_sq, list->dimension) != 0)
      return true;
  return false;
}

int report_bad_data(int *status) {
  spl_report_error(SPL_ERR_BAD_DATA, 1, SPL_CAT_DEGENERATE, 2, status);
  return 0;
}

KnotTable::KnotTable(const SplCurve *c) : count_(0), data_(nullptr), offset_(c->degree - 1) {
  for (const SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next) ++count_;
  data_ = spl_alloc_doubles(count_ > 0 ? count_ : 1);
  int i = 0;
  for (const SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next)
    data_[i++] = *n->knot;
}
KnotTable::~KnotTable() { spl_free_doubles(&data_, count_ > 0 ? count_ : 1); }

int tridiagonal_solve(double *sub, double *diag, double *super, double *rhs, int n, int dim) {
  // Thomas elimination; collocation matrices of B-splines are totally positive, so no pivoting
  // is needed, but a vanishing pivot is still caught.
  for (int i = 1; i < n; ++i) {
    double scale = std::fabs(diag[i - 1]) + std::fabs(super[i - 1]);
    if (!(std::fabs(diag[i - 1]) > PIVOT_FLOOR * scale)) return 0;
    double m = sub[i] / diag[i - 1];
    diag[i] -= m * super[i - 1];
    for (int c = 0; c < dim; ++c) rhs[i * dim + c] -= m * rhs[(i - 1) * dim + c];
  }
  double scale = std::fabs(diag[n - 1]) + std::fabs(sub[n - 1]);
  if (!(std::fabs(diag[n - 1]) > PIVOT_FLOOR * scale) || diag[n - 1] == 0.0) return 0;
  for (int c = 0; c < dim; ++c) rhs[(n - 1) * dim + c] /= diag[n - 1];
  for (int i = n - 2; i >= 0; --i)
    for (int c = 0; c < dim; ++c)
      rhs[i * dim + c] = (rhs[i * dim + c] - super[i] * rhs[(i + 1) * dim + c]) / diag[i];
  for (int i = 0; i < n * dim; ++i)
    if (!std::isfinite(rhs[i])) return 0;
  return 1;
}

int cyclic_tridiagonal_solve(double *sub, double *diag, double *super, double *rhs, int n,
                             int dim) {
  // Row 0 holds sub[0] in the last column, row n - 1 super[n - 1] in the first. The corner terms
  // are removed by the Sherman-Morrison correction with u = (g, 0 .. 0, sub[0]) style vectors.
  if (n < 3) return 0;
  double alpha = super[n - 1];  // (n - 1, 0)
  double beta = sub[0];         // (0, n - 1)
  double gamma = -diag[0];
  Scratch<64> d2(n), u(n), s2(n), p2(n);
  for (int i = 0; i < n; ++i) {
    d2[i] = diag[i];
    s2[i] = sub[i];
    p2[i] = super[i];
    u[i] = 0.0;
  }
  d2[0] = diag[0] - gamma;
  d2[n - 1] = diag[n - 1] - alpha * beta / gamma;
  u[0] = gamma;
  u[n - 1] = alpha;
  if (tridiagonal_solve(s2.get(), d2.get(), p2.get(), rhs, n, dim) == 0) return 0;
  for (int i = 0; i < n; ++i) {
    d2[i] = diag[i];
    s2[i] = sub[i];
    p2[i] = super[i];
  }
  d2[0] = diag[0] - gamma;
  d2[n - 1] = diag[n - 1] - alpha * beta / gamma;
  if (tridiagonal_solve(s2.get(), d2.get(), p2.get(), u.get(), n, 1) == 0) return 0;
  double den = 1.0 + u[0] + beta * u[n - 1] / gamma;
  if (!(std::fabs(den) > PIVOT_FLOOR)) return 0;
  for (int c = 0; c < dim; ++c) {
    double f = (rhs[c] + beta * rhs[(n - 1) * dim + c] / gamma) / den;
    for (int i = 0; i < n; ++i) rhs[i * dim + c] -= f * u[i];
  }
  return 1;
}

// Interior control points P(1) .. P(n + 1) of a clamped cubic with n spans so that it passes
// through data[1 .. n - 1] at its knots; P(0) and P(n + 2) hold the end points. A fixed end keeps
// its second control point; a free end gets a zero second derivative.
int cubic_interior_solve(SplCurve *c, const double *const *data, bool start_fixed, bool end_fixed) {
  const int n = c->span_count;
  const int dim = c->dimension;
  const int unknowns = n + 1;
  KnotTable knots(c);
  Scratch<64> sub(unknowns), diag(unknowns), super(unknowns), rhs(unknowns * dim);
  SplCurveNode *node0 = c->first_node;
  SplCurveNode *last = node_step(node0, n + 2);
  double N[CUBIC + 1];
  // Start row.
  if (start_fixed) {
    sub[0] = 0.0;
    diag[0] = 1.0;
    super[0] = 0.0;
    spl_vec_copy(node0->next->point, &rhs[0], dim);
  } else {
    spl_basis_funs_deriv(knots.at(0), CUBIC, knots.value(0), N, 2);
    sub[0] = 0.0;
    diag[0] = N[1];
    super[0] = N[2];
    spl_vec_scale(-N[0], node0->point, &rhs[0], dim);
  }
  // Interior rows: the point at knot t(i) uses P(i) .. P(i + 2).
  for (int i = 1; i <= n - 1; ++i) {
    spl_basis_funs_deriv(knots.at(i), CUBIC, knots.value(i), N, 0);
    sub[i] = N[0];
    diag[i] = N[1];
    super[i] = N[2];
    spl_vec_copy(data[i], &rhs[i * dim], dim);
    if (i == n - 1) spl_vec_sub_scaled(&rhs[i * dim], N[3], last->point, &rhs[i * dim], dim);
  }
  // End row.
  if (end_fixed) {
    sub[n] = 0.0;
    diag[n] = 1.0;
    super[n] = 0.0;
    spl_vec_copy(last->prev->point, &rhs[n * dim], dim);
  } else {
    spl_basis_funs_deriv(knots.at(n - 1), CUBIC, knots.value(n), N, 2);
    sub[n] = N[1];
    diag[n] = N[2];
    super[n] = 0.0;
    spl_vec_scale(-N[3], last->point, &rhs[n * dim], dim);
  }
  if (tridiagonal_solve(sub.get(), diag.get(), super.get(), rhs.get(), unknowns, dim) == 0)
    return 0;
  SplCurveNode *x = node0->next;
  for (int j = 0; j < unknowns; ++j, x = x->next) spl_vec_copy(&rhs[j * dim], x->point, dim);
  return 1;
}

int periodic_solve(SplCurve *c, const double *const *data) {
  const int n = c->span_count;
  const int dim = c->dimension;
  KnotTable knots(c);
  Scratch<64> sub(n), diag(n), super(n), rhs(n * dim);
  double N[CUBIC + 1];
  // Row i: the point at t(i) is N0 P(i) + N1 P(i + 1) + N2 P(i + 2); unknowns P(1) .. P(n) with
  // P(0) = P(n) and P(n + 1) = P(1).
  for (int i = 0; i < n; ++i) {
    spl_basis_funs_deriv(knots.at(i), CUBIC, knots.value(i), N, 0);
    sub[i] = N[0];
    diag[i] = N[1];
    super[i] = N[2];
    spl_vec_copy(data[i], &rhs[i * dim], dim);
  }
  if (cyclic_tridiagonal_solve(sub.get(), diag.get(), super.get(), rhs.get(), n, dim) == 0)
    return 0;
  SplCurveNode *x = c->first_node->next;
  for (int j = 0; j < n; ++j, x = x->next) spl_vec_copy(&rhs[j * dim], x->point, dim);
  // The wrap: P(0) = P(n), P(n + 1) = P(1), P(n + 2) = P(2).
  SplCurveNode *pn = node_step(c->first_node, n);
  spl_vec_copy(pn->point, c->first_node->point, dim);
  spl_vec_copy(c->first_node->next->point, pn->next->point, dim);
  spl_vec_copy(c->first_node->next->next->point, pn->next->next->point, dim);
  return 1;
}

void lagrange_end_derivative(const double *x, const double *const *p, int m, double *out, int dim) {
  spl_vec_zero(out, dim);
  for (int k = 0; k < m; ++k) {
    double w = 0.0;
    if (k == 0) {
      for (int j = 1; j < m; ++j) w += 1.0 / (x[0] - x[j]);
    } else {
      double num = 1.0;
      double den = 1.0;
      for (int j = 0; j < m; ++j) {
        if (j == k) continue;
        den *= x[k] - x[j];
        if (j != 0) num *= x[0] - x[j];
      }
      w = num / den;
    }
    spl_vec_add_scaled(out, w, p[k], out, dim);
  }
}

}  // namespace spl_detail

namespace {

using spl_detail::lagrange_end_derivative;

// The tangent estimate at the first of m points (3 or 4), along chord-length parameters, scaled
// to the curve's parameter over the first knot interval. 0 when it has no length.
int end_tangent_estimate(const double *const *p, int m, double knot_step, double *out, int dim,
                         int *status) {
  double x[4] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 1; k < m; ++k) x[k] = x[k - 1] + spl_vec_distance(p[k - 1], p[k], dim);
  lagrange_end_derivative(x, p, m, out, dim);
  if (spl_vec_normalise(out, dim) == 0 || !spl_detail::all_finite(out, dim)) {
    spl_report_error(SPL_ERR_END_DIRECTION, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  // The curve's speed there: chord over knot interval (1 for chord-length knots).
  if (knot_step > 0.0) spl_vec_scale(x[1] / knot_step, out, out, dim);
  return 1;
}

}  // namespace

SplCurve *spl_curve_interpolate_cubic(SplPointList *list, const double *start_tangent,
                                      int start_type, const double *end_tangent, int end_type,
                                      int rule, int *status) {
  if (list == nullptr || list->count < 2 || list->head == nullptr) return nullptr;
  const int n = list->count - 1;
  const int dim = list->dimension;
  if (!spl_detail::plist_finite(list)) {
    spl_detail::report_bad_data(status);
    return nullptr;
  }
  if (spl_detail::plist_has_duplicates(list)) return nullptr;
  if ((start_type == END_TANGENT_GIVEN && start_tangent != nullptr &&
       !spl_detail::all_finite(start_tangent, dim)) ||
      (end_type == END_TANGENT_GIVEN && end_tangent != nullptr &&
       !spl_detail::all_finite(end_tangent, dim))) {
    spl_detail::report_bad_data(status);
    return nullptr;
  }
  PointerBlock data(n + 1);
  data.take_points(list->head, n + 1);

  SplCurve *c = spl_curve_create(dim, nullptr, nullptr, SPL_FORM_GENERAL, CUBIC, n, 0, SPL_OPEN);
  CurveGuard guard(c);
  spl_curve_make_knots(c, list->head, rule);
  const double h0 = *c->first_node->next->knot - *c->first_node->knot;
  const double h1 = *c->end_node->knot - *c->end_node->prev->knot;
  Scratch<8> t0(dim), t1(dim);
  bool start_fixed = start_type < END_FREE;
  bool end_fixed = end_type < END_FREE;
  if (n == 1 && start_type >= END_FREE && end_type >= END_FREE) {
    // Both chords: a straight single span.
    start_fixed = true;
    end_fixed = true;
  }
  if (start_fixed) {
    if (start_type == END_TANGENT_GIVEN && start_tangent != nullptr) {
      spl_vec_copy(start_tangent, t0.get(), dim);
    } else if (n == 1 || start_type >= END_FREE) {
      const double *pts[2] = {data[0], data[1]};
      if (end_tangent_estimate(pts, 2, h0, t0.get(), dim, status) == 0) return nullptr;
    } else {
      int m = start_type == 1 && n >= 3 ? 4 : 3;
      if (end_tangent_estimate(data.get(), m, h0, t0.get(), dim, status) == 0) return nullptr;
    }
  }
  if (end_fixed) {
    const double *rev[4];
    int avail = n + 1 < 4 ? n + 1 : 4;
    for (int k = 0; k < avail; ++k) rev[k] = data[n - k];
    if (end_type == END_TANGENT_GIVEN && end_tangent != nullptr) {
      spl_vec_copy(end_tangent, t1.get(), dim);
    } else {
      int m = n == 1 || end_type >= END_FREE ? 2 : (end_type == 1 && n >= 3 ? 4 : 3);
      if (end_tangent_estimate(rev, m, h1, t1.get(), dim, status) == 0) return nullptr;
      spl_vec_negate(t1.get(), t1.get(), dim);
    }
  }
  // End control points.
  SplCurveNode *node0 = c->first_node;
  SplCurveNode *last = node_step(node0, n + 2);
  spl_vec_copy(data[0], node0->point, dim);
  spl_vec_copy(data[n], last->point, dim);
  if (start_fixed) spl_vec_add_scaled(data[0], h0 / CUBIC, t0.get(), node0->next->point, dim);
  if (end_fixed) spl_vec_sub_scaled(data[n], h1 / CUBIC, t1.get(), last->prev->point, dim);
  c->cursor = c->first_node;
  if (spl_detail::cubic_interior_solve(c, data.get(), start_fixed, end_fixed) == 0) return nullptr;
  spl_curve_update_closure(c);
  spl_curve_box(c);
  return guard.release();
}

SplCurve *spl_curve_interpolate_tangents(SplPointList *list, const double *start_tangent,
                                         int start_type, const double *end_tangent, int end_type,
                                         int *status) {
  return spl_curve_interpolate_cubic(list, start_tangent, start_type, end_tangent, end_type,
                                     SPL_KNOTS_CHORD, status);
}

SplComposite *spl_ccurve_interpolate_cubic(SplPointList *list, const double *start_tangent,
                                           int start_type, const double *end_tangent, int end_type,
                                           int rule, int *status) {
  SplCurve *c = spl_curve_interpolate_cubic(list, start_tangent, start_type, end_tangent, end_type,
                                            rule, status);
  return c != nullptr ? spl_ccurve_from_curve(c) : nullptr;
}

SplComposite *spl_ccurve_interpolate_tangents(SplPointList *list, const double *start_tangent,
                                              int start_type, const double *end_tangent,
                                              int end_type, int *status) {
  return spl_ccurve_interpolate_cubic(list, start_tangent, start_type, end_tangent, end_type,
                                      SPL_KNOTS_CHORD, status);
}

namespace {

// Gives the count nodes beyond anchor (outward through next when forward, else prev) the knots
// of the nodes from source on, in the same direction, moved by offset. A node that shares its
// value with the node inside it gets a value of its own; a value it owns is overwritten, so
// that none is lost when the knots were periodic already.
void continue_knots(SplCurveNode *anchor, SplCurveNode *source, double offset, int count,
                    bool forward) {
  auto outward = [forward](SplCurveNode *n) { return forward ? n->next : n->prev; };
  double *inner = anchor->knot;
  SplCurveNode *node = outward(anchor);
  for (int i = 0; i < count && node != nullptr && source != nullptr;
       ++i, node = outward(node), source = outward(source)) {
    double *own = node->knot;
    double value = *source->knot + offset;
    if (own == nullptr || own == inner) {
      node->knot = spl_knot_create(value);
    } else {
      *own = value;
    }
    inner = own;
  }
}

}  // namespace

int spl_curve_periodic_knots(SplCurve *curve) {
  if (curve == nullptr || curve->end_node == nullptr) return 0;
  const int p = curve->degree;
  const double period = *curve->end_node->knot - *curve->first_node->knot;
  // Phantoms before node 0 mirror the nodes before the end node; nodes after the end node
  // continue those after node 0.
  continue_knots(curve->first_node, curve->end_node->prev, -period, p - 1, false);
  continue_knots(curve->end_node, curve->first_node->next, period, p - 1, true);
  return 1;
}

SplCurve *spl_curve_interpolate_periodic(SplPointList *list, int rule, int *status) {
  if (list == nullptr || list->count <= 3 || list->head == nullptr) return nullptr;
  if (!spl_detail::plist_finite(list)) {
    spl_detail::report_bad_data(status);
    return nullptr;
  }
  if (spl_detail::plist_has_duplicates(list)) return nullptr;
  const int n = list->count - 1;
  const int dim = list->dimension;
  PointerBlock data(n);
  data.take_points(list->head, n);
  SplCurve *c =
      spl_curve_create(dim, nullptr, nullptr, SPL_FORM_GENERAL, CUBIC, n, 0, SPL_PERIODIC);
  CurveGuard guard(c);
  spl_curve_make_knots(c, list->head, rule);
  spl_curve_periodic_knots(c);
  if (spl_detail::periodic_solve(c, data.get()) == 0) return nullptr;
  c->closure = SPL_PERIODIC;
  c->cursor = c->first_node;
  spl_curve_box(c);
  return guard.release();
}

SplCurve *spl_curve_interpolate_periodic_default(SplPointList *list, int *status) {
  return spl_curve_interpolate_periodic(list, SPL_KNOTS_CHORD, status);
}

SplComposite *spl_ccurve_interpolate_periodic(SplPointList *list, int rule, int *status) {
  SplCurve *c = spl_curve_interpolate_periodic(list, rule, status);
  if (c == nullptr) return nullptr;
  SplComposite *x = spl_ccurve_from_curve(c);
  x->state = SPL_PERIODIC;
  return x;
}

SplComposite *spl_ccurve_interpolate_periodic_default(SplPointList *list, int *status) {
  return spl_ccurve_interpolate_periodic(list, SPL_KNOTS_CHORD, status);
}
