// Closed-form projections of points onto the surfaces the classifier recognises.

#include <cmath>

#include "splinelib/surfaces/spl_surface_kind_internal.h"

using namespace spl_detail;

namespace {

// Snaps x to lo or hi within snap; true when it then lies in [lo, hi].
bool snap_into(double *x, double lo, double hi, double snap) {
  if (std::fabs(*x - lo) <= snap) *x = lo;
  if (std::fabs(*x - hi) <= snap) *x = hi;
  return *x >= lo && *x <= hi;
}

int project_planar(SplSurface *s, const SplSurfKind &k, const double *p, double *u, double *v,
                   double tolerance) {
  double q[3];
  spl_vec_sub(p, k.origin, q, 3);
  if (std::fabs(spl_vec_dot(q, k.axis[2], 3)) > tolerance) return 0;
  const double det = k.gram[0] * k.gram[2] - k.gram[1] * k.gram[1];
  if (det == 0.0) return 0;
  const double qa = spl_vec_dot(q, k.axis[0], 3), qb = spl_vec_dot(q, k.axis[1], 3);
  const double us = u_start(s), ue = u_end(s), vs = v_start(s), ve = v_end(s);
  double uu = us + (ue - us) * (k.gram[2] * qa - k.gram[1] * qb) / det;
  double vv = vs + (ve - vs) * (k.gram[0] * qb - k.gram[1] * qa) / det;
  if (!snap_into(&uu, us, ue, g_spl_tol_param) || !snap_into(&vv, vs, ve, g_spl_tol_param))
    return 0;
  *u = uu;
  *v = vv;
  return 1;
}

// Roots of a x^2 + b x + c = 0, the linear equation when a is negligible against c; the
// quadratic by the form without cancellation. Returns the number of roots.
int solve_quadratic(double a, double b, double c, double roots[2]) {
  if (std::fabs(a) <= g_spl_tol_numeric_scaled * std::fabs(c) || a == 0.0) {
    if (b == 0.0) return 0;
    roots[0] = -c / b;
    return 1;
  }
  double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) {
    // A double root that rounding pushed below zero.
    if (-disc > g_spl_tol_numeric_scaled * b * b) return 0;
    disc = 0.0;
  }
  const double h = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  if (h == 0.0) {
    roots[0] = 0.0;
    return 1;
  }
  roots[0] = h / a;
  roots[1] = c / h;
  return 2;
}

// Orders the roots: one in [0, 1] first, else the one nearer to [0, 1].
void order_roots(double roots[2], int count) {
  if (count < 2) return;
  auto outside = [](double x) { return x < 0.0 ? -x : (x > 1.0 ? x - 1.0 : 0.0); };
  if (outside(roots[1]) < outside(roots[0])) std::swap(roots[0], roots[1]);
}

// Kind 21. With a, b the edges from the first corner and c the twist, a point q of the patch's
// plane is q = s a + t b + s t c; crossing with b + s c (or a + t c) and dotting with the normal
// leaves a quadratic in s (or t) of triple products.
int project_bilinear(SplSurface *s, const double *p, double *u, double *v, double tolerance) {
  SplNetNode *n00 = s->first_corner, *n10 = n00->next_u, *n01 = n00->next_v;
  SplNetNode *n11 = n10->next_v;
  double c00[3], c10[3], c01[3], c11[3], w;
  kind_node_point(s, n00, c00, &w);
  kind_node_point(s, n10, c10, &w);
  kind_node_point(s, n01, c01, &w);
  kind_node_point(s, n11, c11, &w);
  const double us = u_start(s), ue = u_end(s), vs = v_start(s), ve = v_end(s);
  // A triangle: a point at its collapsed corner has that corner's parameters.
  const struct {
    const double *x, *y;
    double s, t;
  } pairs[4] = {{c00, c10, 0, 0}, {c10, c11, 1, 0}, {c11, c01, 1, 1}, {c01, c00, 0, 1}};
  for (const auto &e : pairs)
    if (spl_points_equal_sq(e.x, e.y, g_spl_tol_point_sq, 3) != 0 &&
        spl_points_equal_sq(p, e.x, g_spl_tol_point_sq, 3) != 0) {
      *u = us + (ue - us) * e.s;
      *v = vs + (ve - vs) * e.t;
      return 1;
    }
  double a[3], b[3], c[3], q[3], nrm[3];
  spl_vec_sub(c10, c00, a, 3);
  spl_vec_sub(c01, c00, b, 3);
  spl_vec_lincomb4(1.0, c11, -1.0, c10, -1.0, c01, 1.0, c00, c, 3);
  spl_vec_sub(p, c00, q, 3);
  spl_vec_cross3(a, b, nrm);
  if (spl_vec_negligible(nrm, g_spl_tol_numeric * spl_vec_length(a, 3) * spl_vec_length(b, 3), 3) != 0) {
    // The first corner is collapsed: the diagonals span the plane.
    double d1[3], d2[3];
    spl_vec_sub(c11, c00, d1, 3);
    spl_vec_sub(c01, c10, d2, 3);
    spl_vec_cross3(d1, d2, nrm);
  }
  const double ln = spl_vec_length(nrm, 3);
  if (ln == 0.0) return 0;
  const double offset = spl_vec_dot(q, nrm, 3) / ln;
  if (std::fabs(offset) > tolerance) return 0;
  if (std::fabs(offset) > g_spl_tol_numeric * spl_vec_length(p, 3))
    spl_vec_sub_scaled(q, offset / ln, nrm, q, 3);
  double sr[2], tr[2];
  const double acn = spl_vec_triple3(a, c, nrm), abn = spl_vec_triple3(a, b, nrm);
  const double qcn = spl_vec_triple3(q, c, nrm);
  const int ns = solve_quadratic(acn, abn - qcn, -spl_vec_triple3(q, b, nrm), sr);
  const int nt = solve_quadratic(spl_vec_triple3(b, c, nrm), -abn - qcn,
                                 -spl_vec_triple3(q, a, nrm), tr);
  if (ns == 0 || nt == 0) return 0;
  order_roots(sr, ns);
  order_roots(tr, nt);
  double best_s = sr[0], best_t = tr[0], x[3];
  spl_surf_eval_point(us + (ue - us) * best_s, vs + (ve - vs) * best_t, s, x);
  double best = spl_vec_distance_sq(x, p, 3);
  if ((ns > 1 || nt > 1) && best > tolerance * tolerance)
    for (int i = 0; i < ns; ++i)
      for (int j = 0; j < nt; ++j) {
        spl_surf_eval_point(us + (ue - us) * sr[i], vs + (ve - vs) * tr[j], s, x);
        const double d = spl_vec_distance_sq(x, p, 3);
        if (d < best) {
          best = d;
          best_s = sr[i];
          best_t = tr[j];
        }
      }
  s->cursor = s->first_corner;
  if (!snap_into(&best_s, 0.0, 1.0, g_spl_tol_param) || !snap_into(&best_t, 0.0, 1.0, g_spl_tol_param))
    return 0;
  *u = us + (ue - us) * best_s;
  *v = vs + (ve - vs) * best_t;
  return 1;
}

// The kind routine of a public entry: 0 unless the surface is of that kind.
int project_of_kind(SplSurface *s, int kind, const double *p, double *u, double *v,
                    double tolerance) {
  SplSurfKind k;
  if (p == nullptr || u == nullptr || v == nullptr || spl_surf_kind(s, &k) != kind) return 0;
  return kind_project(s, k, p, u, v, tolerance);
}

}  // namespace

namespace spl_detail {

int kind_project(SplSurface *s, const SplSurfKind &k, const double *p, double *u, double *v,
                 double tolerance) {
  switch (k.kind) {
    case SPL_KIND_PLANAR: return project_planar(s, k, p, u, v, tolerance);
    case SPL_KIND_BILINEAR: return project_bilinear(s, p, u, v, tolerance);
    case SPL_KIND_CONICAL:
    case SPL_KIND_REVOLVED_FULL:
    case SPL_KIND_REVOLVED: return project_revolved_kind(s, k, p, u, v, tolerance);
    case SPL_KIND_EXTRUDED: return project_extruded_kind(s, k, p, u, v);
    case SPL_KIND_REVOLVED_CONVERTED: {
      // The conversion's curve goes with the holder, whatever ends the projection.
      struct Converted {
        SplSurfKind record;
        ~Converted() { spl_surf_kind_free(&record); }
      } converted{k};
      if (spl_surf_kind_convert(s, &converted.record, nullptr) == 0) return 0;
      return spl_surf_project_revolved_c(s, p, u, v, tolerance, nullptr, &converted.record);
    }
    default: return 0;
  }
}

}  // namespace spl_detail

int spl_surf_project_planar(SplSurface *s, const double *p, double *u, double *v,
                            double tolerance, int *status) {
  (void)status;
  return project_of_kind(s, SPL_KIND_PLANAR, p, u, v, tolerance);
}

int spl_surf_project_extruded(SplSurface *s, const double *p, double *u, double *v,
                              double tolerance, int *status) {
  (void)status;
  return project_of_kind(s, SPL_KIND_EXTRUDED, p, u, v, tolerance);
}

int spl_surf_project_bilinear(SplSurface *s, const double *p, double *u, double *v,
                              double tolerance, int *status) {
  (void)status;
  return project_of_kind(s, SPL_KIND_BILINEAR, p, u, v, tolerance);
}

int spl_surf_project_conical(SplSurface *s, const double *p, double *u, double *v,
                             double tolerance, int *status) {
  (void)status;
  return project_of_kind(s, SPL_KIND_CONICAL, p, u, v, tolerance);
}

int spl_surf_project_revolved(SplSurface *s, const double *p, double *u, double *v,
                              double tolerance, int *status) {
  (void)status;
  SplSurfKind k;
  const int kind = spl_surf_kind(s, &k);
  if (p == nullptr || u == nullptr || v == nullptr ||
      (kind != SPL_KIND_REVOLVED_FULL && kind != SPL_KIND_REVOLVED))
    return 0;
  return kind_project(s, k, p, u, v, tolerance);
}
