// Points and curves that pairs and triples of curves determine: the least-squares common point
// of three curves, the cubic blend between two curves, the closest pair of points of two curves
// and the parameters of a curve between two points.

#include <algorithm>
#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::end_knot;
using spl_detail::start_knot;

namespace {

constexpr int DIMENSION = 3;
// Bounds on the iterations; an iteration that has not settled by then reports so.
constexpr int MAX_COMMON_POINT_STEPS = 100;
constexpr int MAX_PAIR_STEPS = 50;
constexpr int MAX_STEP_HALVINGS = 30;
// The iterations settle when the residual along the tangents (or the step) falls below this
// fraction of the point tolerance.
constexpr double SETTLE_FRACTION = 0.01;
// A 2x2 or 3x3 system whose determinant is below this fraction of the product of its diagonal
// is treated as singular.
constexpr double SINGULAR_FRACTION = 1.0e-12;
// Ends a curve's contribution can be pinned to.
constexpr int PIN_START = 0;
constexpr int PIN_END = 1;

double range_low(const SplCurve *c) { return start_knot(c); }
double range_high(const SplCurve *c) { return end_knot(c); }

double clamp(double t, const SplCurve *c) { return std::clamp(t, range_low(c), range_high(c)); }

bool usable(const SplCurve *c) {
  return c != nullptr && c->dimension == DIMENSION && c->end_node != nullptr;
}

double det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// 3x3 solve by Cramer's rule; false when singular.
bool solve3(const double m[3][3], const double r[3], double x[3]) {
  const double det = det3(m);
  const double scale = std::fabs(m[0][0] * m[1][1] * m[2][2]);
  if (!(std::fabs(det) > SINGULAR_FRACTION * scale) || !(std::fabs(det) > 0.0)) return false;
  for (int col = 0; col < 3; ++col) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] = j == col ? r[i] : m[i][j];
    x[col] = det3(a) / det;
  }
  return true;
}

// One curve's part in the common point: its foot (sliding) or a pinned end.
struct Contribution {
  SplCurve *curve;
  int pin;
  double t;
  double foot[DIMENSION];
  double tangent[DIMENSION];  // unit; zero when pinned or standing still
};

void contribute(Contribution &c, const double *x) {
  if (c.pin == PIN_START || c.pin == PIN_END) {
    spl_curve_end_point(c.curve, c.pin == PIN_END ? 1 : 0, c.foot);
    spl_vec_zero(c.tangent, DIMENSION);
    return;
  }
  spl_detail::curve_foot_near(c.curve, x, &c.t, range_low(c.curve), range_high(c.curve));
  spl_curve_point_d1_checked(c.t, c.curve, c.foot, c.tangent);
  if (spl_vec_normalise(c.tangent, DIMENSION) == 0) spl_vec_zero(c.tangent, DIMENSION);
}

// Point, first and second derivative of a curve at t.
struct Eval {
  double p[DIMENSION];
  double d1[DIMENSION];
  double d2[DIMENSION];
};

void evaluate(SplCurve *c, double t, Eval &e) { spl_curve_point_d2_checked(t, c, e.p, e.d1, e.d2); }

double half_distance_sq(SplCurve *a, double ta, SplCurve *b, double tb) {
  double p[DIMENSION];
  double q[DIMENSION];
  spl_curve_point_checked(ta, a, p);
  spl_curve_point_checked(tb, b, q);
  return 0.5 * spl_vec_distance_sq(p, q, DIMENSION);
}

}  // namespace

int spl_curves_point_from_three(SplCurve *a, int end_a, SplCurve *b, int end_b, SplCurve *c,
                                int end_c, const double *start, int flag, double *out) {
  if (!usable(a) || !usable(b) || !usable(c) || start == nullptr || out == nullptr) return -1;
  Contribution parts[3] = {{a, end_a, 0.0, {}, {}}, {b, end_b, 0.0, {}, {}},
                           {c, end_c, 0.0, {}, {}}};
  for (Contribution &part : parts) {
    int status = 0;
    double t = range_low(part.curve);
    // The global foot seeds the sliding ones; the local iteration keeps to that branch.
    if (spl_curve_project_point(part.curve, start, &t, &status) == 0) t = range_low(part.curve);
    part.t = t;
  }
  double x[DIMENSION];
  spl_vec_copy(start, x, DIMENSION);
  const double settle = SETTLE_FRACTION * g_spl_tol_point;
  bool settled = false;
  for (int step = 0; step < MAX_COMMON_POINT_STEPS && !settled; ++step) {
    // Gauss-Newton on the sum of squared distances: sum P_j (x + dx - F_j) = 0, P_j the
    // projector across curve j's tangent (the identity for a pinned end).
    double m[3][3] = {};
    double r[3] = {};
    double mean[3] = {};
    for (Contribution &part : parts) {
      contribute(part, x);
      for (int i = 0; i < 3; ++i) {
        const double gap = part.foot[i] - x[i];
        mean[i] += gap / 3.0;
        for (int j = 0; j < 3; ++j) {
          const double p = (i == j ? 1.0 : 0.0) - part.tangent[i] * part.tangent[j];
          m[i][j] += p;
          r[i] += p * (part.foot[j] - x[j]);
        }
      }
    }
    double dx[3];
    // All tangents parallel: the averaging step still moves toward the least-squares point.
    if (!solve3(m, r, dx)) spl_vec_copy(mean, dx, DIMENSION);
    spl_vec_add(x, dx, x, DIMENSION);
    settled = spl_vec_length(dx, DIMENSION) <= settle;
  }
  if (!settled) return 2;
  for (Contribution &part : parts) contribute(part, x);
  spl_vec_copy(x, out, DIMENSION);
  if (flag != 0)
    for (const Contribution &part : parts)
      if (spl_vec_distance(part.foot, x, DIMENSION) > g_spl_tol_point) return 1;
  return 0;
}

SplCurve *spl_curves_curve_from_two(double a, SplCurve *p, int sense_p, double b, SplCurve *q,
                                    int sense_q, const double *point, int *ok) {
  if (ok != nullptr) *ok = 0;
  if (!usable(p) || !usable(q) || point == nullptr || ok == nullptr) return nullptr;
  double p0[DIMENSION];
  double p1[DIMENSION];
  double t0[DIMENSION];
  double t1[DIMENSION];
  spl_curve_point_d1_checked(a, p, p0, t0);
  spl_curve_point_d1_checked(b, q, p1, t1);
  if (spl_vec_normalise(t0, DIMENSION) == 0 || spl_vec_normalise(t1, DIMENSION) == 0)
    return nullptr;
  if (sense_p < 0) spl_vec_negate(t0, t0, DIMENSION);
  if (sense_q < 0) spl_vec_negate(t1, t1, DIMENSION);
  // B(1/2) = (P0 + 3 (P0 + al T0) + 3 (P1 - be T1) + P1) / 8, so 3 al T0 - 3 be T1 should be
  // R = 8 point - 4 P0 - 4 P1: normal equations in (x, y) = (3 al, 3 be).
  double r[DIMENSION];
  for (int k = 0; k < DIMENSION; ++k) r[k] = 8.0 * point[k] - 4.0 * p0[k] - 4.0 * p1[k];
  const double c = spl_vec_dot(t0, t1, DIMENSION);
  const double det = 1.0 - c * c;
  if (!(det > SINGULAR_FRACTION)) return nullptr;
  const double r0 = spl_vec_dot(t0, r, DIMENSION);
  const double r1 = -spl_vec_dot(t1, r, DIMENSION);
  const double x = (r0 + c * r1) / det;
  const double y = (r1 + c * r0) / det;
  const double alpha = x / 3.0;
  const double beta = y / 3.0;
  if (!(alpha > g_spl_tol_point) || !(beta > g_spl_tol_point)) return nullptr;
  double packed[4 * DIMENSION];
  for (int k = 0; k < DIMENSION; ++k) {
    packed[k] = p0[k];
    packed[DIMENSION + k] = p0[k] + alpha * t0[k];
    packed[2 * DIMENSION + k] = p1[k] - beta * t1[k];
    packed[3 * DIMENSION + k] = p1[k];
  }
  const double boundaries[2] = {SPL_SPAN_START, SPL_SPAN_END};
  SplCurve *blend =
      spl_curve_from_arrays(DIMENSION, SPL_FORM_GENERAL, 3, 1, 1, 0, packed, boundaries);
  if (blend != nullptr) *ok = 1;
  return blend;
}

int spl_curves_points_on_two(SplCurve *a, double *ta, SplCurve *b, double *tb,
                             const double *near, double *out_a, double *out_b) {
  if (!usable(a) || !usable(b) || ta == nullptr || tb == nullptr) return -1;
  double s = clamp(*ta, a);
  double t = clamp(*tb, b);
  if (near != nullptr) {
    spl_detail::curve_foot_near(a, near, &s, range_low(a), range_high(a));
    spl_detail::curve_foot_near(b, near, &t, range_low(b), range_high(b));
  }
  const double settle = SETTLE_FRACTION * g_spl_tol_point;
  bool settled = false;
  Eval ea;
  Eval eb;
  for (int step = 0; step < MAX_PAIR_STEPS && !settled; ++step) {
    evaluate(a, s, ea);
    evaluate(b, t, eb);
    double d[DIMENSION];
    spl_vec_sub(ea.p, eb.p, d, DIMENSION);
    // Gradient and Hessian of |A(s) - B(t)|^2 / 2.
    double gs = spl_vec_dot(d, ea.d1, DIMENSION);
    double gt = -spl_vec_dot(d, eb.d1, DIMENSION);
    const double speed_a = spl_vec_length(ea.d1, DIMENSION);
    const double speed_b = spl_vec_length(eb.d1, DIMENSION);
    // A parameter on its bound with the gradient pushing outward is held there.
    const bool hold_s = (s <= range_low(a) && gs > 0.0) || (s >= range_high(a) && gs < 0.0);
    const bool hold_t = (t <= range_low(b) && gt > 0.0) || (t >= range_high(b) && gt < 0.0);
    if (hold_s) gs = 0.0;
    if (hold_t) gt = 0.0;
    if (std::fabs(gs) <= settle * speed_a && std::fabs(gt) <= settle * speed_b) {
      settled = true;
      break;
    }
    const double hss = spl_vec_dot(ea.d1, ea.d1, DIMENSION) + spl_vec_dot(d, ea.d2, DIMENSION);
    const double htt = spl_vec_dot(eb.d1, eb.d1, DIMENSION) - spl_vec_dot(d, eb.d2, DIMENSION);
    const double hst = -spl_vec_dot(ea.d1, eb.d1, DIMENSION);
    double ds = 0.0;
    double dt = 0.0;
    const double det = hss * htt - hst * hst;
    if (!hold_s && !hold_t && hss > 0.0 && htt > 0.0 && det > SINGULAR_FRACTION * hss * htt) {
      ds = (-gs * htt + gt * hst) / det;
      dt = (-gt * hss + gs * hst) / det;
    } else {
      // Parallel tangents (or a held parameter): each parameter on its own.
      const double ks = hss > 0.0 ? hss : spl_vec_dot(ea.d1, ea.d1, DIMENSION);
      const double kt = htt > 0.0 ? htt : spl_vec_dot(eb.d1, eb.d1, DIMENSION);
      if (!hold_s && ks > 0.0) ds = -gs / ks;
      if (!hold_t && kt > 0.0) dt = -gt / kt;
    }
    // Steps that do not bring the points closer are halved.
    const double f0 = half_distance_sq(a, s, b, t);
    double s_new = clamp(s + ds, a);
    double t_new = clamp(t + dt, b);
    for (int h = 0; h < MAX_STEP_HALVINGS && half_distance_sq(a, s_new, b, t_new) > f0; ++h) {
      ds *= 0.5;
      dt *= 0.5;
      s_new = clamp(s + ds, a);
      t_new = clamp(t + dt, b);
    }
    const double moved_s = std::fabs(s_new - s) * speed_a;
    const double moved_t = std::fabs(t_new - t) * speed_b;
    s = s_new;
    t = t_new;
    settled = moved_s <= settle && moved_t <= settle;
  }
  if (!settled) return 1;
  *ta = s;
  *tb = t;
  if (out_a != nullptr) spl_curve_point_checked(s, a, out_a);
  if (out_b != nullptr) spl_curve_point_checked(t, b, out_b);
  return 0;
}

void spl_curve_points_between(SplComposite *composite, const double *a, const double *b,
                              double t0, double t1, int max, double *params, int *flags,
                              int *count, int *status) {
  if (count != nullptr) *count = 0;
  if (composite == nullptr || composite->first == nullptr || a == nullptr || b == nullptr ||
      count == nullptr || params == nullptr || max < 0 || !(t0 <= t1)) {
    spl_report_error(SPL_ERR_DERIVED_ARGUMENT, 1, SPL_CAT_DEGENERATE, 1, status);
    return;
  }
  double ta = t0;
  double tb = t1;
  int local = 0;
  if (spl_ccurve_project_point(composite, a, &ta, &local) == 0 ||
      spl_ccurve_project_point(composite, b, &tb, &local) == 0) {
    spl_report_error(SPL_ERR_DERIVED_ARGUMENT, 1, SPL_CAT_DEGENERATE, 1, status);
    return;
  }
  ta = std::clamp(ta, t0, t1);
  tb = std::clamp(tb, t0, t1);
  for (int i = 0; i < max; ++i) {
    const double t = ta + (tb - ta) * (i + 1) / (max + 1);
    params[i] = t;
    if (flags == nullptr) continue;
    flags[i] = 0;
    const SplCurve *m = composite->first;
    for (int k = 0; k < composite->count && m != nullptr && flags[i] == 0; ++k, m = m->next)
      for (const SplCurveNode *n = m->first_node; n != nullptr; n = n->next) {
        if (std::fabs(*n->knot - t) <= g_spl_tol_param) {
          flags[i] = 1;
          break;
        }
        if (n == m->end_node) break;
      }
  }
  *count = max;
}
