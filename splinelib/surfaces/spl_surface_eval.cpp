// Surface evaluation: locating the span of a parameter pair on the net, the tensor-product
// evaluation of points and partial derivatives (plain and rational), and the wrappers around it.

#include <cmath>
#include <cstring>

#include "splinelib/core/spl_basis_derivs.h"
#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Highest derivative order a request may ask for in one direction.
constexpr int MAX_ORDER = 25;
// Degrees up to this are served by the work buffers without growing them.
constexpr int WORK_MIN_CAPACITY = 26;

// Process-wide work buffers of the evaluator, sized by degree and by the point width, so that
// any dimension fits (grow-only; freed at exit).
struct EvalWork {
  int capacity = 0;     // max degree + 1 served
  int width = 0;        // doubles per point served
  double *partial = nullptr;  // capacity * capacity * width: u-derivatives of each row
  double *homog = nullptr;    // capacity * capacity * width: homogeneous derivatives
  double *result = nullptr;   // capacity * capacity * width: rational quotients
  const double **points = nullptr;  // capacity * capacity gathered point pointers
  int doubles() const { return capacity * capacity * width; }
};
EvalWork g_spl_surf_work;

int surf_work_at_exit() {
  spl_surf_work_free();
  return 0;
}

void work_reserve(int degree_u, int degree_v, int width) {
  EvalWork &w = g_spl_surf_work;
  int c = (degree_u > degree_v ? degree_u : degree_v) + 1;
  if (c < WORK_MIN_CAPACITY) c = WORK_MIN_CAPACITY;
  int need_w = width < 4 ? 4 : width;
  if (c <= w.capacity && need_w <= w.width) return;
  if (w.capacity == 0) spl_at_exit(surf_work_at_exit);
  spl_surf_work_free();
  if (c < w.capacity) c = w.capacity;
  w.capacity = c;
  w.width = need_w;
  w.partial = spl_alloc_doubles(w.doubles());
  w.homog = spl_alloc_doubles(w.doubles());
  w.result = spl_alloc_doubles(w.doubles());
  w.points = static_cast<const double **>(spl_alloc(static_cast<int>(sizeof(double *)) * c * c));
}

}  // namespace

namespace spl_detail {

void basis_derivs(const double *U, int p, double x, int n, double *ders) {
  basis_derivs_shape<0, -1>(U, p, x, n, ders);
}

}  // namespace spl_detail

namespace {

// The span's local knots along a line of the net, from the span node k: t(k - p + 1) .. t(k + p).
void gather_knots(SplNetNode *k, int p, bool along_u, double *U) {
  SplNetNode *n = k;
  for (int i = 0; i < p - 1 && n != nullptr; ++i) {
    SplNetNode *m = along_u ? n->prev_u : n->prev_v;
    if (m == nullptr) break;
    n = m;
  }
  int steps_back = 0;
  for (SplNetNode *m = k; m != n; m = along_u ? m->prev_u : m->prev_v) ++steps_back;
  // Missing phantoms (a degree-0 direction) repeat the first knot available.
  int i = 0;
  for (; i < p - 1 - steps_back; ++i) U[i] = along_u ? *n->u_knot : *n->v_knot;
  for (; i < 2 * p && n != nullptr; ++i) {
    U[i] = along_u ? *n->u_knot : *n->v_knot;
    SplNetNode *m = along_u ? n->next_u : n->next_v;
    if (m != nullptr) n = m;
  }
  for (; i < 2 * p; ++i) U[i] = U[i - 1];
}

}  // namespace

namespace spl_detail {
void span_knots(SplNetNode *k, int p, bool along_u, double *U) { gather_knots(k, p, along_u, U); }
}  // namespace spl_detail

namespace {

inline double *knot_of(SplNetNode *n, bool along_u) { return along_u ? n->u_knot : n->v_knot; }
inline SplNetNode *next_of(SplNetNode *n, bool along_u) { return along_u ? n->next_u : n->next_v; }
inline SplNetNode *prev_of(SplNetNode *n, bool along_u) { return along_u ? n->prev_u : n->prev_v; }

// Walks from node along one direction to the span holding x; *found is cleared when x lies
// outside [start, end] (the nearest span is returned).
SplNetNode *locate_dir(SplNetNode *node, double x, bool along_u, double start, double end,
                       bool *found) {
  SplNetNode *cur = node;
  SplNetNode *nx = next_of(cur, along_u);
  if (nx == nullptr) return cur;
  double tk = *knot_of(cur, along_u), tk1 = *knot_of(nx, along_u);
  if (x > tk1 || tk1 == tk) {
    // Forward, stepping over zero-length spans, never onto the end node.
    for (;;) {
      SplNetNode *n = next_of(cur, along_u);
      if (n == nullptr) break;
      double t = *knot_of(n, along_u);
      SplNetNode *nn = next_of(n, along_u);
      bool empty = (t == *knot_of(cur, along_u));
      if (!(x > t || empty) || t >= end || nn == nullptr) break;
      cur = n;
    }
    SplNetNode *n = next_of(cur, along_u);
    if (n != nullptr && x > *knot_of(n, along_u)) *found = false;
    if (x < *knot_of(cur, along_u)) {
      // The zero-length start case moved forward past x: come back below.
    } else {
      return cur;
    }
  }
  if (x < *knot_of(cur, along_u)) {
    while (*knot_of(cur, along_u) > x && *knot_of(cur, along_u) > start) {
      SplNetNode *p = prev_of(cur, along_u);
      if (p == nullptr) break;
      cur = p;
    }
    if (x < start) *found = false;
    // The span that starts at that knot: the last node sharing it.
    for (SplNetNode *n = next_of(cur, along_u);
         n != nullptr && knot_of(n, along_u) == knot_of(cur, along_u) && next_of(n, along_u) != nullptr &&
         *knot_of(n, along_u) < end;
         n = next_of(cur, along_u))
      cur = n;
  }
  return cur;
}

// A parameter of a closed direction brought into [a, b): the start of the range stands for its
// end, so the end itself lies in the first span.
double wrap_closed(double x, double a, double b) {
  double period = b - a;
  if (!(period > 0.0) || (x >= a && x < b)) return x;
  double r = std::fmod(x - a, period);
  if (r < 0.0) r += period;
  return r + a;
}

bool cursor_usable(const SplSurface *s) {
  SplNetNode *c = s->cursor;
  if (c == nullptr || c->next_u == nullptr || c->next_v == nullptr) return false;
  if (c->u_knot == s->last_corner->u_knot || c->v_knot == s->last_corner->v_knot) return false;
  return c->next_u->u_knot != c->u_knot && c->next_v->v_knot != c->v_knot;
}

}  // namespace

namespace spl_detail {

void surf_rational_quotient(const double *homog, double *res, int order_u, int order_v, int cap,
                            int W, int dim) {
  // H(i, j) = sum C(i, k) C(j, l) w(k, l) S(i - k, j - l): solved for S in order of increasing
  // total order, so every S on the right is known.
  const int m = order_u > order_v ? order_u : order_v;
  double w00 = homog[dim];
  double inv = w00 != 0.0 ? 1.0 / w00 : 1.0;
  for (int t = 0; t <= m; ++t)
    for (int j = 0; j <= order_v && j <= t; ++j) {
      int i = t - j;
      if (i > order_u) continue;
      double *dst = res + (i * cap + j) * W;
      const double *A = homog + (i * cap + j) * W;
      for (int c = 0; c < dim; ++c) dst[c] = A[c];
      for (int kk = 0; kk <= i; ++kk)
        for (int l = 0; l <= j; ++l) {
          if (kk == 0 && l == 0) continue;
          double wk = homog[(kk * cap + l) * W + dim];
          if (wk == 0.0) continue;
          double f = spl_binomial(i, kk) * spl_binomial(j, l) * wk;
          const double *S = res + ((i - kk) * cap + (j - l)) * W;
          for (int c = 0; c < dim; ++c) dst[c] -= f * S[c];
        }
      for (int c = 0; c < dim; ++c) dst[c] *= inv;
    }
}

void span_blossom_points(double *pts, int d, const double *U, const double *args, int w, int W,
                         double *out) {
  for (int r = 1; r <= d; ++r) {
    double x = args[r - 1];
    for (int j = 0; j <= d - r; ++j) {
      double den = U[d + j] - U[r - 1 + j];
      double a = den != 0.0 ? (x - U[r - 1 + j]) / den : 1.0;
      double *p = pts + j * W;
      const double *q = pts + (j + 1) * W;
      for (int c = 0; c < w; ++c) p[c] = (1.0 - a) * p[c] + a * q[c];
    }
  }
  std::memcpy(out, pts, sizeof(double) * w);
}

}  // namespace spl_detail

void spl_surf_work_reserve(int degree_u, int degree_v) { work_reserve(degree_u, degree_v, 4); }

void spl_surf_work_free() {
  EvalWork &w = g_spl_surf_work;
  if (w.capacity == 0) return;
  int n = w.doubles();
  spl_free_doubles(&w.partial, n);
  spl_free_doubles(&w.homog, n);
  spl_free_doubles(&w.result, n);
  void *p = static_cast<void *>(w.points);
  spl_free(&p, static_cast<int>(sizeof(double *)) * w.capacity * w.capacity);
  w.points = nullptr;
  w.capacity = 0;
  w.width = 0;
}

int spl_surf_locate(double u, double v, SplSurface *s) {
  if (s == nullptr || s->first_corner == nullptr) return 0;
  // Strictly inside a span the walk reaches that span from any start: the cache's table finds
  // it without walking. On a knot line the walk's answer depends on where it starts. A pair on
  // the boundary never reads the table, so it does not build one either: an iso curve is located
  // at its surface's end, with u and v swapped for a curve along v, and a table built for the
  // swapped surface would stand in for the surface's own until it was built again.
  const bool inside = u > u_start(s) && u < u_end(s) && v > v_start(s) && v < v_end(s);
  if (SurfCache *c = inside ? surf_cache(s) : nullptr) {
    int i, j;
    surf_cache_find(c, u, v, &i, &j);
    if (u > c->knots_u[i] && u < c->knots_u[i + 1] && v > c->knots_v[j] && v < c->knots_v[j + 1]) {
      s->cursor = c->nodes[i * c->spans_v + j];
      return 1;
    }
  }
  SplNetNode *start = cursor_usable(s) ? s->cursor : s->first_corner;
  bool found = true;
  SplNetNode *n = locate_dir(start, u, true, u_start(s), u_end(s), &found);
  n = locate_dir(n, v, false, v_start(s), v_end(s), &found);
  s->cursor = n;
  return found ? 1 : 0;
}

int spl_surf_locate_wrapped(SplSurface *s, double *u, double *v) {
  if (s == nullptr) return 0;
  if (s->closure_u > 0) spl_wrap_param(u_start(s), u_end(s), u);
  if (s->closure_v > 0) spl_wrap_param(v_start(s), v_end(s), v);
  return spl_surf_locate(*u, *v, s);
}

int spl_surf_locate_directed(double u, double v, double du, double dv, SplSurface *s) {
  int r = spl_surf_locate(u, v, s);
  if (s == nullptr || s->cursor == nullptr) return r;
  const double tol = g_spl_tol_param;
  for (int dir = 0; dir < 2; ++dir) {
    bool au = dir == 0;
    double x = au ? u : v, dx = au ? du : dv;
    double start = au ? u_start(s) : v_start(s), end = au ? u_end(s) : v_end(s);
    SplNetNode *c = s->cursor;
    double tk = *knot_of(c, au);
    SplNetNode *nx = next_of(c, au);
    double tk1 = nx != nullptr ? *knot_of(nx, au) : tk;
    if (x < tk + tol && dx < -tol) {
      if (tk <= start) {
        r = 0;
      } else {
        SplNetNode *p = c;
        while (prev_of(p, au) != nullptr && knot_of(p, au) == knot_of(c, au)) p = prev_of(p, au);
        // p is the last node of the previous run: the span before the knot line.
        s->cursor = p;
      }
    } else if (x > tk1 - tol && dx > tol) {
      if (tk1 >= end) {
        r = 0;
      } else {
        SplNetNode *n = nx;
        while (next_of(n, au) != nullptr && knot_of(next_of(n, au), au) == knot_of(nx, au))
          n = next_of(n, au);
        s->cursor = n;
      }
    }
  }
  return r;
}

int spl_surf_set_cursor(int i, int j, SplSurface *s) {
  if (s == nullptr || i < 0 || j < 0) return 0;
  SplNetNode *n = s->first_corner;
  for (int k = 0; k < i; ++k) {
    SplNetNode *m = n;
    while (m->next_u != nullptr && m->next_u->u_knot == m->u_knot) m = m->next_u;
    if (m->next_u == nullptr || m->next_u->u_knot == s->last_corner->u_knot) return 0;
    n = m->next_u;
  }
  while (n->next_u != nullptr && n->next_u->u_knot == n->u_knot) n = n->next_u;
  for (int k = 0; k < j; ++k) {
    SplNetNode *m = n;
    while (m->next_v != nullptr && m->next_v->v_knot == m->v_knot) m = m->next_v;
    if (m->next_v == nullptr || m->next_v->v_knot == s->last_corner->v_knot) return 0;
    n = m->next_v;
  }
  while (n->next_v != nullptr && n->next_v->v_knot == n->v_knot) n = n->next_v;
  s->cursor = n;
  return 1;
}

SplNetNode *spl_surf_find_span(SplSurface *s, double u, double v) {
  if (s == nullptr || s->first_corner == nullptr || s->last_corner == nullptr ||
      s->first_corner->u_knot == nullptr || s->last_corner->u_knot == nullptr)
    return nullptr;
  double us = u_start(s), ue = u_end(s), vs = v_start(s), ve = v_end(s);
  if (s->closure_u != 0) u = wrap_closed(u, us, ue);
  if (s->closure_v != 0) v = wrap_closed(v, vs, ve);
  // Clamped into the range: parameters outside an open range take the first or last span.
  double cu = u < us ? us : (u > ue ? ue : u);
  double cv = v < vs ? vs : (v > ve ? ve : v);
  bool found = true;
  SplNetNode *start = cursor_usable(s) ? s->cursor : s->first_corner;
  SplNetNode *n = locate_dir(start, cu, true, us, ue, &found);
  n = locate_dir(n, cv, false, vs, ve, &found);
  return n;
}

// ---------------------------------------------------------------------------------------------
// The core

int spl_surf_eval_derivs_checked(double u, double v, int order_u, int order_v, SplSurface *s,
                                 double **out, int *status) {
  if (s == nullptr || out == nullptr || s->cursor == nullptr) return 0;
  if (order_u < 0 || order_v < 0 || order_u > MAX_ORDER || order_v > MAX_ORDER ||
      s->degree_u > MAX_ORDER || s->degree_v > MAX_ORDER) {
    spl_report_error(SPL_ERR_WORK_AREA, 1, SPL_CAT_BUFFER_FULL, 2, status);
    return 0;
  }
  if (!surf_eval_derivs_fixed(u, v, order_u, order_v, s, out))
    surf_eval_derivs_general(u, v, order_u, order_v, s, out);
  return 1;
}

namespace spl_detail {

void surf_eval_derivs_general(double u, double v, int order_u, int order_v, SplSurface *s,
                              double **out) {
  const int d = s->degree_u, e = s->degree_v, dim = s->dimension;
  const bool rat = surf_rational(s), plain = rat && !surf_homogeneous(s);
  const int w = dim + (rat ? 1 : 0);
  const int p = order_u < d ? order_u : d, q = order_v < e ? order_v : e;
  const int m = order_u > order_v ? order_u : order_v;
  work_reserve(d, e, w);
  EvalWork &work = g_spl_surf_work;
  const int cap = work.capacity, W = work.width;
  double U[2 * (MAX_ORDER + 1)], V[2 * (MAX_ORDER + 1)];
  double Nu[(MAX_ORDER + 1) * (MAX_ORDER + 1)], Nv[(MAX_ORDER + 1) * (MAX_ORDER + 1)];
  SplNetNode *k = s->cursor;
  gather_knots(k, d, true, U);
  gather_knots(k, e, false, V);
  if (d > 0) basis_derivs(U, d, u, p, Nu); else Nu[0] = 1.0;
  if (e > 0) basis_derivs(V, e, v, q, Nv); else Nv[0] = 1.0;
  // Row b of the span: partial[(kk * cap + b) * W] = sum_a Nu(kk, a) P(a, b), homogeneous.
  SplNetNode *col = k;
  double *partial = work.partial;
  for (int kk = 0; kk <= p; ++kk)
    for (int b = 0; b <= e; ++b) spl_vec_zero(partial + (kk * cap + b) * W, w);
  for (int a = 0; a <= d && col != nullptr; ++a, col = col->next_u) {
    SplNetNode *n = col;
    for (int b = 0; b <= e && n != nullptr; ++b, n = n->next_v) {
      const double *P = n->point;
      double hw = rat ? P[dim] : 1.0;
      double hx[64];
      const double *H = P;
      if (plain && w <= 64) {
        for (int c = 0; c < dim; ++c) hx[c] = P[c] * hw;
        hx[dim] = hw;
        H = hx;
      }
      for (int kk = 0; kk <= p; ++kk) {
        double f = Nu[kk * (d + 1) + a];
        double *dst = partial + (kk * cap + b) * W;
        for (int c = 0; c < w; ++c) dst[c] += f * H[c];
      }
    }
  }
  // homog[(i * cap + j) * W]: D(i, j) of the homogeneous surface; zero beyond the degrees.
  double *homog = work.homog;
  for (int i = 0; i <= order_u; ++i)
    for (int j = 0; j <= order_v && i + j <= m; ++j) {
      double *dst = homog + (i * cap + j) * W;
      spl_vec_zero(dst, w);
      if (i > p || j > q) continue;
      for (int b = 0; b <= e; ++b) {
        double f = Nv[j * (e + 1) + b];
        const double *src = partial + (i * cap + b) * W;
        for (int c = 0; c < w; ++c) dst[c] += f * src[c];
      }
    }
  double *res = homog;
  if (rat) {
    res = work.result;
    surf_rational_quotient(homog, res, order_u, order_v, cap, W, dim);
  }
  int idx = 0;
  for (int j = 0; j <= order_v; ++j)
    for (int i = 0; i <= order_u && i + j <= m; ++i, ++idx)
      if (out[idx] != nullptr) std::memcpy(out[idx], res + (i * cap + j) * W, sizeof(double) * dim);
}

}  // namespace spl_detail

int spl_surf_eval_derivs(double u, double v, int order_u, int order_v, SplSurface *s, double **out) {
  int status = 0;
  return spl_surf_eval_derivs_checked(u, v, order_u, order_v, s, out, &status);
}

int spl_surf_derivative_count(int order_u, int order_v) {
  int m = order_u > order_v ? order_u : order_v, n = 0;
  for (int j = 0; j <= order_v; ++j)
    for (int i = 0; i <= order_u && i + j <= m; ++i) ++n;
  return n;
}

namespace {
// The grid's vectors in the list order of a derivative set.
int grid_list(SplGridNode *corner, int order_u, int order_v, double **list) {
  int m = order_u > order_v ? order_u : order_v, n = 0;
  SplGridNode *row = corner;
  for (int j = 0; j <= order_v; ++j) {
    SplGridNode *g = row;
    for (int i = 0; i <= order_u && i + j <= m; ++i) {
      list[n++] = g != nullptr ? g->vector : nullptr;
      if (g != nullptr) g = g->right;
    }
    if (row != nullptr) row = row->up;
  }
  return n;
}
}  // namespace

int spl_surf_eval_grid(double u, double v, int order_u, int order_v, SplSurface *s,
                       SplGridNode *corner) {
  if (s == nullptr || corner == nullptr || order_u > MAX_ORDER || order_v > MAX_ORDER) return 0;
  int r = spl_surf_locate_wrapped(s, &u, &v);
  double *list[(MAX_ORDER + 1) * (MAX_ORDER + 1)];
  grid_list(corner, order_u, order_v, list);
  spl_surf_eval_derivs(u, v, order_u, order_v, s, list);
  return r;
}

void spl_surf_eval_grid_at_cursor(double u, double v, int order_u, int order_v, SplSurface *s,
                                  SplGridNode *corner) {
  if (s == nullptr || corner == nullptr || order_u > MAX_ORDER || order_v > MAX_ORDER) return;
  double *list[(MAX_ORDER + 1) * (MAX_ORDER + 1)];
  grid_list(corner, order_u, order_v, list);
  spl_surf_eval_derivs(u, v, order_u, order_v, s, list);
}

int spl_surf_is_bilinear(const SplSurface *s) {
  return s != nullptr && (s->form == 1 || s->form == 21) && spl_surf_is_special(s) == 0 &&
         s->span_count_u == 1 && s->span_count_v == 1 && s->degree_u == 1 && s->degree_v == 1 &&
         s->rational_u == 0 && s->rational_v == 0;
}

int spl_surf_eval_bilinear(double u, double v, SplSurface *s, double *out) {
  SplNetNode *c = s->first_corner;
  const double *p00 = c->point, *p10 = c->next_u->point, *p01 = c->next_v->point,
               *p11 = c->next_u->next_v->point;
  double us = u_start(s), ue = u_end(s), vs = v_start(s), ve = v_end(s);
  double a = ue - us > 0.0 ? (u - us) / (ue - us) : u;
  double b = ve - vs > 0.0 ? (v - vs) / (ve - vs) : v;
  for (int k = 0; k < s->dimension; ++k)
    out[k] = (1 - a) * (1 - b) * p00[k] + a * (1 - b) * p10[k] + (1 - a) * b * p01[k] + a * b * p11[k];
  double tol = g_spl_tol_param;
  return (a >= -tol && a <= 1 + tol && b >= -tol && b <= 1 + tol) ? 1 : 0;
}

namespace {
// Evaluation through the cache: wraps closed directions, finds the span by bisection, moves the
// cursor there and evaluates the span's power form; -1 when the surface takes no cache.
int cached_eval(double u, double v, int ou, int ov, SplSurface *s, double **out) {
  SurfCache *c = surf_cache(s);
  if (c == nullptr) return -1;
  if (s->closure_u > 0) spl_wrap_param(c->start_u, c->end_u, &u);
  if (s->closure_v > 0) spl_wrap_param(c->start_v, c->end_v, &v);
  int i, j;
  surf_cache_find(c, u, v, &i, &j);
  s->cursor = c->nodes[i * c->spans_v + j];
  surf_cache_eval(s, c, i, j, u, v, ou, ov, out);
  return (u >= c->start_u && u <= c->end_u && v >= c->start_v && v <= c->end_v) ? 1 : 0;
}
}  // namespace

int spl_surf_eval_point(double u, double v, SplSurface *s, double *point) {
  if (s == nullptr || point == nullptr) return 0;
  if (spl_surf_is_bilinear(s)) return spl_surf_eval_bilinear(u, v, s, point);
  {
    double *list[1] = {point};
    int r = cached_eval(u, v, 0, 0, s, list);
    if (r >= 0) return r;
  }
  int r = spl_surf_locate_wrapped(s, &u, &v);
  double *list[1] = {point};
  spl_surf_eval_derivs(u, v, 0, 0, s, list);
  return r;
}

int spl_surf_eval_d1(double u, double v, SplSurface *s, double *point, double *du, double *dv) {
  if (s == nullptr) return 0;
  double *list[3] = {point, du, dv};
  int r = cached_eval(u, v, 1, 1, s, list);
  if (r >= 0) return r;
  r = spl_surf_locate_wrapped(s, &u, &v);
  spl_surf_eval_derivs(u, v, 1, 1, s, list);
  return r;
}

void spl_surf_eval_d1_at_cursor(double u, double v, SplSurface *s, double *point, double *du,
                                double *dv) {
  if (s == nullptr) return;
  double *list[3] = {point, du, dv};
  spl_surf_eval_derivs(u, v, 1, 1, s, list);
}

int spl_surf_eval_d2(double u, double v, SplSurface *s, double *point, double *du, double *dv,
                     double *duu, double *duv, double *dvv) {
  if (s == nullptr) return 0;
  double *list[6] = {point, du, duu, dv, duv, dvv};
  int r = cached_eval(u, v, 2, 2, s, list);
  if (r >= 0) return r;
  r = spl_surf_locate_wrapped(s, &u, &v);
  spl_surf_eval_derivs(u, v, 2, 2, s, list);
  return r;
}

int spl_surf_eval_plist(SplSurface *s, SplPointList *list) {
  // Each point must hold a parameter pair.
  if (s == nullptr || list == nullptr || list->dimension < 2) return 0;
  Scratch<8> p(s->dimension);
  int guard = list->count + 1;
  for (SplPointNode *n = list->head; n != nullptr && guard-- > 0; n = n->next) {
    spl_surf_eval_point(n->point[0], n->point[1], s, p.get());
    int k = list->dimension < s->dimension ? list->dimension : s->dimension;
    std::memcpy(n->point, p.get(), sizeof(double) * k);
  }
  return 1;
}

void spl_surf_param_from_unit(const double unit[2], const SplSurface *s, double out[2]) {
  if (unit == nullptr || s == nullptr || out == nullptr) return;
  double a = unit[0], b = unit[1];
  out[0] = (1 - a) * u_start(s) + a * u_end(s);
  out[1] = (1 - b) * v_start(s) + b * v_end(s);
}

int spl_surf_param_to_unit(double out[2], const SplSurface *s, const double uv[2]) {
  if (out == nullptr || s == nullptr || uv == nullptr) return 1;
  int r = 0;
  double lu = u_end(s) - u_start(s), lv = v_end(s) - v_start(s);
  if (lu != 0.0) out[0] = (uv[0] - u_start(s)) / lu; else { out[0] = 0.5; r = 1; }
  if (lv != 0.0) out[1] = (uv[1] - v_start(s)) / lv; else { out[1] = 0.5; r = 1; }
  return r;
}

namespace {
int eval_on_pcurve(double t, SplCurve *pc, SplSurface *s, double *point, double *tangent) {
  if (pc == nullptr || s == nullptr || pc->dimension != 2) return 1;
  double uv[2], duv[2];
  if (spl_curve_point_d1_checked(t, pc, uv, duv) < 0) return 1;
  SplNetNode *node = spl_surf_find_span(s, uv[0], uv[1]);
  if (node == nullptr) return 1;
  // The span was found for the wrapped parameters of closed directions; evaluating the raw ones
  // on it would extrapolate its polynomial a period away.
  if (s->closure_u != 0) uv[0] = wrap_closed(uv[0], u_start(s), u_end(s));
  if (s->closure_v != 0) uv[1] = wrap_closed(uv[1], v_start(s), v_end(s));
  s->cursor = node;
  double du[64], dv[64];
  if (s->dimension > 64) return 1;
  double *out[3] = {point, du, dv};
  spl_surf_eval_derivs(uv[0], uv[1], tangent != nullptr ? 1 : 0, tangent != nullptr ? 1 : 0, s, out);
  if (tangent != nullptr)
    for (int c = 0; c < s->dimension; ++c) tangent[c] = duv[0] * du[c] + duv[1] * dv[c];
  return 0;
}
}  // namespace

int spl_surf_eval_on_pcurve(double t, SplCurve *pcurve, SplSurface *s, double *out) {
  return eval_on_pcurve(t, pcurve, s, out, nullptr);
}
int spl_surf_eval_on_pcurve_d1(double t, SplCurve *pcurve, SplSurface *s, double *point,
                               double *tangent) {
  return eval_on_pcurve(t, pcurve, s, point, tangent);
}
