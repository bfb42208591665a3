// Span patches: the span at a surface's cursor as a single-span Bezier patch, conversions
// between the Bezier and power bases, Horner evaluation of power-basis patches, splitting of
// Bezier patches, and switching the storage of weights.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

constexpr int PATCH_MAX_DEGREE = 25;
constexpr int SPL_ERR_PATCH = 4044;

// Every point of the net, rows and columns that carry points.
template <typename F>
void for_each_point(SplSurface *s, F f) {
  for (SplNetNode *col = s->first_corner; col != nullptr && col->point != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v) f(n->point);
}

// The patch's points into a table: entry (a, b) at (a * (e + 1) + b) * w.
void patch_read(SplSurface *p, double *table, int w) {
  int e = p->degree_v;
  SplNetNode *col = p->first_corner;
  for (int a = 0; a <= p->degree_u && col != nullptr; ++a, col = col->next_u) {
    SplNetNode *n = col;
    for (int b = 0; b <= e && n != nullptr; ++b, n = n->next_v)
      std::memcpy(table + (a * (e + 1) + b) * w, n->point, sizeof(double) * w);
  }
}
void patch_write(SplSurface *p, const double *table, int w) {
  int e = p->degree_v;
  SplNetNode *col = p->first_corner;
  for (int a = 0; a <= p->degree_u && col != nullptr; ++a, col = col->next_u) {
    SplNetNode *n = col;
    for (int b = 0; b <= e && n != nullptr; ++b, n = n->next_v)
      std::memcpy(n->point, table + (a * (e + 1) + b) * w, sizeof(double) * w);
  }
}

}  // namespace

namespace spl_detail {

// A patch table of Bezier points (degrees d, e; layout as patch_read) into power-basis
// coefficients in place: forward differences along u, then along v, then the binomial factors.
void table_bezier_to_power(double *t, int d, int e, int w) {
  auto at = [&](int a, int b) { return t + (a * (e + 1) + b) * w; };
  for (int b = 0; b <= e; ++b)
    for (int i = 0; i < d; ++i)
      for (int a = d; a > i; --a) spl_vec_sub(at(a, b), at(a - 1, b), at(a, b), w);
  for (int a = 0; a <= d; ++a)
    for (int i = 0; i < e; ++i)
      for (int b = e; b > i; --b) spl_vec_sub(at(a, b), at(a, b - 1), at(a, b), w);
  for (int a = 0; a <= d; ++a)
    for (int b = 0; b <= e; ++b)
      spl_vec_scale(spl_binomial(d, a) * spl_binomial(e, b), at(a, b), at(a, b), w);
}

// Bezier points of the span at node k, homogeneous when the surface is rational: entry (a, b)
// at (a * (e + 1) + b) * w.
void span_bezier_table(const SplSurface *s, SplNetNode *k, double *out) {
  const int d = s->degree_u, e = s->degree_v, dim = s->dimension;
  const bool rat = surf_rational(s);
  const int w = dim + (rat ? 1 : 0);
  double t0 = *k->u_knot, t1 = *k->next_u->u_knot, s0 = *k->v_knot, s1 = *k->next_v->v_knot;
  Scratch<1024> table((d + 1) * (e + 1) * w);
  double U[2 * PATCH_MAX_DEGREE + 2], V[2 * PATCH_MAX_DEGREE + 2], args[PATCH_MAX_DEGREE + 1];
  const bool plain = rat && !surf_homogeneous(s);
  SplNetNode *col = k;
  for (int a = 0; a <= d && col != nullptr; ++a, col = col->next_u) {
    SplNetNode *n = col;
    for (int b = 0; b <= e && n != nullptr; ++b, n = n->next_v) {
      double *dst = table.get() + (a * (e + 1) + b) * w;
      std::memcpy(dst, n->point, sizeof(double) * w);
      if (plain)
        for (int c = 0; c < dim; ++c) dst[c] *= dst[dim];
    }
  }
  span_knots(k, d, true, U);
  span_knots(k, e, false, V);
  // Bezier point i of [a, b] is the blossom at (a repeated d - i times, b repeated i times). The
  // blossom's weights depend on its arguments and knots only, so each pass blossoms the whole
  // net at once: first its rows (all of one a) as points of (e + 1) * w values, then its columns
  // (all of one b, gathered) as points of (d + 1) * w values.
  const int row = (e + 1) * w, column = (d + 1) * w, size = (d + 1) * row;
  Scratch<1024> bez(size);
  Scratch<1024> tmp(size);
  for (int i = 0; i <= d; ++i) {
    for (int r = 0; r < d; ++r) args[r] = r < d - i ? t0 : t1;
    std::memcpy(tmp.get(), table.get(), sizeof(double) * size);
    span_blossom_points(tmp.get(), d, U, args, row, row, bez.get() + i * row);
  }
  // The columns: point b holds entries (0, b) .. (d, b).
  for (int a = 0; a <= d; ++a)
    for (int b = 0; b <= e; ++b)
      std::memcpy(table.get() + b * column + a * w, bez.get() + (a * (e + 1) + b) * w,
                  sizeof(double) * w);
  Scratch<256> blossom(column);
  for (int j = 0; j <= e; ++j) {
    for (int r = 0; r < e; ++r) args[r] = r < e - j ? s0 : s1;
    std::memcpy(tmp.get(), table.get(), sizeof(double) * size);
    span_blossom_points(tmp.get(), e, V, args, column, column, blossom.get());
    for (int a = 0; a <= d; ++a)
      std::memcpy(out + (a * (e + 1) + j) * w, blossom.get() + a * w, sizeof(double) * w);
  }
}

void span_power_coefficients(const SplSurface *s, SplNetNode *k, double *t) {
  const int d = s->degree_u, e = s->degree_v;
  const int w = surf_width(s);
  span_bezier_table(s, k, t);
  table_bezier_to_power(t, d, e, w);
}

}  // namespace spl_detail

void spl_surf_weight_points(SplSurface *s) {
  if (s == nullptr || !(s->rational_u == 1 || s->rational_v == 1)) return;
  int dim = s->dimension;
  s->rational_u = -s->rational_u;
  s->rational_v = -s->rational_v;
  for_each_point(s, [dim](double *p) {
    for (int c = 0; c < dim; ++c) p[c] *= p[dim];
  });
  spl_aux_release(&s->aux);
}

void spl_surf_unweight_points(SplSurface *s) {
  if (s == nullptr || !(s->rational_u == -1 || s->rational_v == -1)) return;
  int dim = s->dimension;
  s->rational_u = -s->rational_u;
  s->rational_v = -s->rational_v;
  for_each_point(s, [dim](double *p) {
    double inv = p[dim] != 0.0 ? 1.0 / p[dim] : 1.0;
    for (int c = 0; c < dim; ++c) p[c] *= inv;
  });
  spl_aux_release(&s->aux);
}

SplSurface *spl_surf_make_rational(SplSurface *s) {
  if (s == nullptr || surf_rational(s)) return s;
  int dim = s->dimension;
  for (SplNetNode *col = s->first_corner; col != nullptr && col->point != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v) {
      double *p = spl_alloc_doubles(dim + 1);
      std::memcpy(p, n->point, sizeof(double) * dim);
      p[dim] = 1.0;
      spl_free_doubles(&n->point, dim);
      n->point = p;
    }
  s->rational_u = s->rational_v = 1;
  spl_aux_release(&s->aux);
  return s;
}

SplSurface *spl_surf_extract_span(SplSurface *s, SplSurface *patch, int *status) {
  if (s == nullptr) return nullptr;
  if (s->dimension < 1 || s->degree_u > PATCH_MAX_DEGREE || s->degree_v > PATCH_MAX_DEGREE) {
    spl_report_error(SPL_ERR_PATCH, 1, SPL_CAT_DEGENERATE, 2, status);
    return nullptr;
  }
  SplNetNode *k = s->cursor;
  if (k == nullptr || k->next_u == nullptr || k->next_v == nullptr) return nullptr;
  double t0 = *k->u_knot, t1 = *k->next_u->u_knot, s0 = *k->v_knot, s1 = *k->next_v->v_knot;
  if (!(t1 > t0) || !(s1 > s0)) return nullptr;
  const int d = s->degree_u, e = s->degree_v, dim = s->dimension;
  const bool rat = surf_rational(s);
  const int w = dim + (rat ? 1 : 0);
  SplSurface *made =
      patch == nullptr ? spl_surf_create_patch(dim, s->form, d, e, s->rational_u, s->rational_v, 0, 0)
                       : nullptr;
  SurfaceGuard guard(made);
  if (made != nullptr) patch = made;
  patch->rational_u = s->rational_u;
  patch->rational_v = s->rational_v;
  patch->closure_u = s->span_count_u <= 1 ? s->closure_u : 0;
  patch->closure_v = s->span_count_v <= 1 ? s->closure_v : 0;
  auto flags = [](int f, bool first, bool last, int spans) {
    if (f == 1) return first ? 1 : 0;
    if (f == 2) return last ? 2 : 0;
    if (f == 3) return spans == 1 ? 3 : (first ? 1 : (last ? 2 : 0));
    return 0;
  };
  patch->boundary_flags_u = flags(s->boundary_flags_u, t0 <= u_start(s), t1 >= u_end(s), s->span_count_u);
  patch->boundary_flags_v = flags(s->boundary_flags_v, s0 <= v_start(s), s1 >= v_end(s), s->span_count_v);
  Scratch<1024> table((d + 1) * (e + 1) * w);
  const bool plain = rat && !surf_homogeneous(s);
  span_bezier_table(s, k, table.get());
  if (plain)
    for (int i = 0; i < (d + 1) * (e + 1); ++i) {
      double *p = table.get() + i * w;
      double inv = p[dim] != 0.0 ? 1.0 / p[dim] : 1.0;
      for (int c = 0; c < dim; ++c) p[c] *= inv;
    }
  patch_write(patch, table.get(), w);
  *patch->first_corner->u_knot = t0;
  *patch->last_corner->u_knot = t1;
  *patch->first_corner->v_knot = s0;
  *patch->last_corner->v_knot = s1;
  patch->form = s->form;
  patch->cursor = patch->first_corner;
  if (!surf_homogeneous(patch)) spl_surf_box(patch);
  guard.release();
  return patch;
}

SplSurface *spl_surf_bezier_to_power(SplSurface *p) {
  if (p == nullptr) return nullptr;
  const int d = p->degree_u, e = p->degree_v, dim = p->dimension;
  const bool rat = surf_rational(p);
  const int w = dim + (rat ? 1 : 0);
  Scratch<1024> t((d + 1) * (e + 1) * w);
  patch_read(p, t.get(), w);
  if (rat && !surf_homogeneous(p))
    for (int i = 0; i < (d + 1) * (e + 1); ++i)
      for (int c = 0; c < dim; ++c) t[i * w + c] *= t[i * w + dim];
  table_bezier_to_power(t.get(), d, e, w);
  patch_write(p, t.get(), w);
  p->form = p->form == SPL_FORM_BEZIER_UNIT ? SPL_FORM_POWER_UNIT : SPL_FORM_POWER;
  spl_aux_release(&p->aux);
  return p;
}

SplSurface *spl_surf_power_to_bezier(SplSurface *p) {
  if (p == nullptr) return nullptr;
  const int d = p->degree_u, e = p->degree_v, dim = p->dimension;
  const bool rat = surf_rational(p);
  const int w = dim + (rat ? 1 : 0);
  Scratch<1024> t((d + 1) * (e + 1) * w), out((d + 1) * (e + 1) * w);
  patch_read(p, t.get(), w);
  auto at = [&](double *base, int a, int b) { return base + (a * (e + 1) + b) * w; };
  // P(b) = sum over j <= b of C(b, j) / C(e, j) c(j), first along v then along u.
  for (int a = 0; a <= d; ++a)
    for (int b = 0; b <= e; ++b) {
      double *dst = at(out.get(), a, b);
      spl_vec_zero(dst, w);
      for (int j = 0; j <= b; ++j)
        spl_vec_scale_add_into(spl_binomial(b, j) / spl_binomial(e, j), at(t.get(), a, j), dst, w);
    }
  for (int b = 0; b <= e; ++b)
    for (int a = 0; a <= d; ++a) {
      double *dst = at(t.get(), a, b);
      spl_vec_zero(dst, w);
      for (int i = 0; i <= a; ++i)
        spl_vec_scale_add_into(spl_binomial(a, i) / spl_binomial(d, i), at(out.get(), i, b), dst, w);
    }
  if (rat && !surf_homogeneous(p))
    for (int i = 0; i < (d + 1) * (e + 1); ++i) {
      double inv = t[i * w + dim] != 0.0 ? 1.0 / t[i * w + dim] : 1.0;
      for (int c = 0; c < dim; ++c) t[i * w + c] *= inv;
    }
  patch_write(p, t.get(), w);
  p->form = SPL_FORM_BEZIER;
  spl_aux_release(&p->aux);
  return p;
}

int spl_surf_derivatives(double u, double v, int order_u, int order_v, SplSurface *p,
                         SplGridNode *corner) {
  if (p == nullptr || corner == nullptr || order_u < 0 || order_v < 0 ||
      order_u > PATCH_MAX_DEGREE || order_v > PATCH_MAX_DEGREE)
    return 0;
  const int d = p->degree_u, e = p->degree_v, dim = p->dimension;
  const int m = order_u > order_v ? order_u : order_v;
  const bool rat = surf_rational(p);
  const int w = dim + (rat ? 1 : 0);
  double t0 = *p->first_corner->u_knot, t1 = *p->last_corner->u_knot;
  double s0 = *p->first_corner->v_knot, s1 = *p->last_corner->v_knot;
  double sig = u, tau = v, f = 1.0, g = 1.0;
  if (p->form != SPL_FORM_POWER_UNIT) {
    f = t1 != t0 ? 1.0 / (t1 - t0) : 1.0;
    g = s1 != s0 ? 1.0 / (s1 - s0) : 1.0;
    sig = (u - t0) * f;
    tau = (v - s0) * g;
  }
  const int cap = (order_u > d ? order_u : d) + 1 > (order_v > e ? order_v : e) + 1
                      ? (order_u > d ? order_u : d) + 1
                      : (order_v > e ? order_v : e) + 1;
  Scratch<1024> coef((d + 1) * (e + 1) * w), homog(cap * cap * w), res(cap * cap * w);
  patch_read(p, coef.get(), w);
  // Taylor data H(i, j) = d^(i+j) / dsig^i dtau^j of sum c(a, b) sig^a tau^b, by Horner's scheme
  // with one accumulator per derivative order: first down each column in tau (the tau
  // derivatives of column a into cols), then down the columns in sig for each tau order. Orders
  // above a degree come out zero.
  Scratch<1024> cols((d + 1) * cap * w);
  auto col = [&](int a, int j) { return cols.get() + (a * cap + j) * w; };
  for (int a = 0; a <= d; ++a) {
    for (int j = 0; j <= order_v; ++j) spl_vec_zero(col(a, j), w);
    for (int b = e; b >= 0; --b) {
      const double *c = coef.get() + (a * (e + 1) + b) * w;
      for (int j = order_v; j >= 1; --j) {
        double *r = col(a, j);
        const double *lower = col(a, j - 1);
        for (int k = 0; k < w; ++k) r[k] = r[k] * tau + lower[k];
      }
      double *r0 = col(a, 0);
      for (int k = 0; k < w; ++k) r0[k] = r0[k] * tau + c[k];
    }
  }
  for (int j = 0; j <= order_v; ++j) {
    const int top = m - j < order_u ? m - j : order_u;
    for (int i = 0; i <= top; ++i) spl_vec_zero(homog.get() + (i * cap + j) * w, w);
    for (int a = d; a >= 0; --a) {
      for (int i = top; i >= 1; --i) {
        double *r = homog.get() + (i * cap + j) * w;
        const double *lower = homog.get() + ((i - 1) * cap + j) * w;
        for (int k = 0; k < w; ++k) r[k] = r[k] * sig + lower[k];
      }
      double *r0 = homog.get() + j * w;
      const double *c = col(a, j);
      for (int k = 0; k < w; ++k) r0[k] = r0[k] * sig + c[k];
    }
  }
  // The accumulators hold the derivatives over their factorials; the chain rule brings in the
  // scale of each parameter.
  double fi = 1.0, fact_i = 1.0;
  for (int i = 0; i <= order_u; ++i, fi *= f, fact_i *= i) {
    double gj = 1.0, fact_j = 1.0;
    for (int j = 0; j <= order_v && i + j <= m; ++j, gj *= g, fact_j *= j) {
      double *dst = homog.get() + (i * cap + j) * w;
      spl_vec_scale(fact_i * fact_j * fi * gj, dst, dst, w);
    }
  }
  const double *src = homog.get();
  if (rat) {
    surf_rational_quotient(homog.get(), res.get(), order_u, order_v, cap, w, dim);
    src = res.get();
  }
  SplGridNode *row = corner;
  for (int j = 0; j <= order_v && row != nullptr; ++j, row = row->up) {
    SplGridNode *n = row;
    for (int i = 0; i <= order_u && i + j <= m && n != nullptr; ++i, n = n->right)
      std::memcpy(n->vector, src + (i * cap + j) * w, sizeof(double) * dim);
  }
  return 1;
}

namespace {
// De Casteljau along u of every row: left receives [t0, split], the patch keeps [split, t1].
void split_u(SplSurface *p, double ratio, SplSurface *left) {
  const int d = p->degree_u, e = p->degree_v;
  const int w = surf_width(p);
  Scratch<1024> t((d + 1) * (e + 1) * w), l((d + 1) * (e + 1) * w);
  patch_read(p, t.get(), w);
  for (int b = 0; b <= e; ++b) {
    auto at = [&](double *base, int a) { return base + (a * (e + 1) + b) * w; };
    for (int i = d; i >= 0; --i) {
      std::memcpy(at(l.get(), d - i), at(t.get(), 0), sizeof(double) * w);
      for (int a = 0; a < i; ++a)
        spl_vec_lincomb2(1.0 - ratio, at(t.get(), a), ratio, at(t.get(), a + 1), at(t.get(), a), w);
    }
  }
  patch_write(p, t.get(), w);
  patch_write(left, l.get(), w);
}

// The split at a parameter value whose de Casteljau ratio is given, along u.
void split_at(SplSurface *p, double split, double ratio, SplSurface *left) {
  left->dimension = p->dimension;
  left->form = p->form;
  *left->first_corner->v_knot = *p->first_corner->v_knot;
  *left->last_corner->v_knot = *p->last_corner->v_knot;
  *left->first_corner->u_knot = *p->first_corner->u_knot;
  // De Casteljau on homogeneous coordinates: plain rational points are weighted for the split.
  bool weighted = p->rational_u == 1 || p->rational_v == 1;
  if (weighted) spl_surf_weight_points(p);
  // The left part takes the flags of the points it receives.
  left->rational_u = p->rational_u;
  left->rational_v = p->rational_v;
  split_u(p, ratio, left);
  if (weighted) {
    spl_surf_unweight_points(p);
    spl_surf_unweight_points(left);
  }
  *p->first_corner->u_knot = split;
  *left->last_corner->u_knot = split;
  spl_aux_release(&p->aux);
  spl_aux_release(&left->aux);
}
}  // namespace

int spl_surf_split_patch_u(SplSurface *p, double t, SplSurface *left) {
  if (p == nullptr || left == nullptr) return 0;
  double t0 = *p->first_corner->u_knot, t1 = *p->last_corner->u_knot;
  bool unit = p->form == SPL_FORM_BEZIER_UNIT;
  split_at(p, unit ? t0 + t * (t1 - t0) : t, unit ? t : (t - t0) / (t1 - t0), left);
  return 1;
}

int spl_surf_split_patch_v(SplSurface *p, double t, SplSurface *left) {
  if (p == nullptr || left == nullptr) return 0;
  double s0 = *p->first_corner->v_knot, s1 = *p->last_corner->v_knot;
  bool unit = p->form == SPL_FORM_BEZIER_UNIT;
  double split = unit ? s0 + t * (s1 - s0) : t, ratio = unit ? t : 0.0;
  if (!unit) {
    // A v interval of no length is split at its start with the ratio 0, not divided by.
    if (std::fabs(s1 - s0) < g_spl_tol_param_sq) split = s0;
    else ratio = (t - s0) / (s1 - s0);
  }
  SwappedUv swapped_p(p);
  SwappedUv swapped_left(left);
  split_at(p, split, ratio, left);
  return 1;
}

SplSurface *spl_surf_span_patch(SplSurface *s, SplSurface *patch, int *status) {
  int local = 0;
  SplSurface *r = spl_surf_extract_span(s, patch, &local);
  if (local != 0) {
    if (status != nullptr) *status = local;
    return nullptr;
  }
  return r != nullptr ? spl_surf_bezier_to_power(r) : nullptr;
}
