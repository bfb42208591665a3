// Surface degree raising (of Bezier patches in place and of whole surfaces into new records)
// and direct edits of control points.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

constexpr int RAISE_MAX_DEGREE = 24;  // the result must stay within the pools' degree 25
constexpr int SPL_ERR_MOVE = 4324;

// Raises the u degree of the arrays by one: every distinct knot gains one multiplicity and the
// new control points are the degree-(d + 1) blossoms of the same pieces, each the average of the
// d + 1 degree-d blossoms that leave out one argument in turn.
void arrays_raise_u(SurfArrays &a, SurfArrays &out) {
  const int d = a.degree_u, w = a.width, rows = a.rows();
  const int count = a.u_count();
  Scratch<128> U(count + 2);
  full_knots(a.u_knots, count, U.get());
  // New full vector: distinct values of the range, each once more; the outermost are implied.
  Scratch<256> NU(2 * count + 8);
  int m = 0;
  const int M = count + 1;
  for (int i = 0; i <= M; ++i) {
    NU[m++] = U[i];
    if (i == M || U[i + 1] != U[i]) NU[m++] = U[i];
  }
  // m = M + 1 + distinct values; the new stored knots drop the outermost.
  int new_count = m - 2;
  int new_spans = new_count - 2 * (d + 1) + 1;
  out.reserve(d + 1, a.degree_v, new_spans, a.spans_v, w);
  for (int i = 0; i < new_count; ++i) out.u_knots[i] = NU[i + 1];
  std::memcpy(out.v_knots, a.v_knots, sizeof(double) * a.v_count());
  const int np = out.columns();
  Scratch<256> pts((d + 1) * w), acc(w), val(w);
  double args[32], sub[32];
  for (int i = 0; i < np; ++i) {
    // Q_i = F'(NU[i + 1] .. NU[i + d + 1]); the piece: a non-empty new interval in its support.
    int jn = -1;
    for (int j = i; j <= i + d + 1 && j + 1 < m; ++j)
      if (NU[j + 1] > NU[j]) {
        jn = j;
        if (NU[j] >= U[d] && NU[j + 1] <= U[M - d]) break;
      }
    if (jn < 0) jn = i + 1;
    double mid = 0.5 * (NU[jn] + NU[jn + 1]);
    // The old span holding mid.
    int K = mid >= U[M - d] ? M - d - 1 : d;
    for (int k = d; k <= M - d - 1; ++k)
      if (U[k] <= mid && mid < U[k + 1]) { K = k; break; }
    for (int r = 0; r <= d; ++r) args[r] = NU[i + 1 + r];
    for (int j = 0; j < rows; ++j) {
      spl_vec_zero(acc.get(), w);
      for (int leave = 0; leave <= d; ++leave) {
        int c = 0;
        for (int r = 0; r <= d; ++r)
          if (r != leave) sub[c++] = args[r];
        for (int b = 0; b <= d; ++b) std::memcpy(&pts[b * w], a.at(K - d + b, j), sizeof(double) * w);
        span_blossom_points(pts.get(), d, U.get() + K - d + 1, sub, w, w, val.get());
        spl_vec_add(acc.get(), val.get(), acc.get(), w);
      }
      spl_vec_scale(1.0 / (d + 1), acc.get(), out.at(i, j), w);
    }
  }
}

}  // namespace

SplSurface *spl_surf_patch_raise_degree(SplSurface *patch, int in_v) {
  if (patch == nullptr) return nullptr;
  SwappedUv swapped(patch, in_v != 0);
  const int d = patch->degree_u;
  SurfArrays a;
  surf_read_arrays(patch, a);
  SurfArrays out;
  out.reserve(d + 1, a.degree_v, 1, a.spans_v, a.width);
  for (int i = 0; i < out.u_count(); ++i) out.u_knots[i] = i < d + 1 ? a.u_knots[0] : a.u_knots[a.u_count() - 1];
  std::memcpy(out.v_knots, a.v_knots, sizeof(double) * a.v_count());
  for (int j = 0; j < a.rows(); ++j)
    for (int i = 0; i <= d + 1; ++i) {
      double f = static_cast<double>(i) / (d + 1);
      const double *prev = a.at(i > 0 ? i - 1 : 0, j);
      const double *cur = a.at(i <= d ? i : d, j);
      if (i == 0) std::memcpy(out.at(i, j), cur, sizeof(double) * a.width);
      else if (i == d + 1) std::memcpy(out.at(i, j), prev, sizeof(double) * a.width);
      else spl_vec_lincomb2(f, prev, 1.0 - f, cur, out.at(i, j), a.width);
    }
  surf_write_arrays(patch, out);
  return patch;
}

SplSurface *spl_surf_raise_degree_u(SplSurface *s) {
  if (s == nullptr || s->degree_u > RAISE_MAX_DEGREE || s->degree_u < 1) return nullptr;
  SplSurface *r = spl_surf_copy(s, nullptr);
  SurfaceGuard guard(r);
  SurfArrays a, out;
  surf_read_arrays(s, a);
  arrays_raise_u(a, out);
  surf_write_arrays(r, out);
  return guard.release();
}

SplSurface *spl_surf_raise_degree_v(SplSurface *s) {
  if (s == nullptr || s->degree_v > RAISE_MAX_DEGREE) return nullptr;
  SwappedUv swapped(s);
  SplSurface *r = spl_surf_raise_degree_u(s);
  // Built from the swapped surface: r takes the caller's directions before it is handed out.
  if (r != nullptr) spl_surf_swap_uv(r);
  return r;
}

SplSurface *spl_surf_raise_degree_uv(SplSurface *s) {
  SplSurface *a = spl_surf_raise_degree_u(s);
  if (a == nullptr) return nullptr;
  SplSurface *b = spl_surf_raise_degree_v(a);
  spl_surf_destroy(&a);
  return b;
}

void spl_net_copy_points(SplNetNode *from, SplNetNode *to, int along_u, int count, int coordinates) {
  for (int i = 0; i < count && from != nullptr && to != nullptr; ++i) {
    if (from->point != nullptr && to->point != nullptr)
      std::memcpy(to->point, from->point, sizeof(double) * coordinates);
    from = along_u != 0 ? from->next_u : from->next_v;
    to = along_u != 0 ? to->next_u : to->next_v;
  }
}

void spl_net_displace_block(SplNetNode *corner, const double *d, const SplList *u_weights,
                            const SplList *v_weights, double x) {
  if (corner == nullptr || d == nullptr) return;
  SplListItem one{nullptr, nullptr, nullptr};
  double unit = 1.0;
  one.data = &unit;
  const SplListItem *vj = v_weights != nullptr ? v_weights->first : &one;
  for (SplNetNode *row = corner; row != nullptr && vj != nullptr; row = row->next_v, vj = vj->next) {
    double wv = *static_cast<const double *>(vj->data);
    const SplListItem *ui = u_weights != nullptr ? u_weights->first : &one;
    for (SplNetNode *n = row; n != nullptr && ui != nullptr; n = n->next_u, ui = ui->next) {
      double wu = *static_cast<const double *>(ui->data);
      if (n->point != nullptr)
        for (int c = 0; c < 3; ++c) n->point[c] += x * wu * wv * d[c];
    }
  }
}

void spl_surf_move_to_point(SplSurface *s, SplNetNode *corner, double u, double v,
                            const SplList *u_weights, const SplList *v_weights,
                            const double *target, int *status) {
  if (s == nullptr || corner == nullptr || target == nullptr || s->dimension != 3) return;
  double p[3], q[3], d[3], moved[3];
  spl_surf_eval_point(u, v, s, p);
  spl_vec_sub(target, p, d, 3);
  double dd = spl_vec_length_sq(d, 3);
  double diag = s->box != nullptr ? spl_vec_distance_sq(s->box->min, s->box->max, 3) : 1.0;
  if (dd < g_spl_tol_numeric_sq * diag) return;
  spl_net_displace_block(corner, d, u_weights, v_weights, 1.0);
  spl_aux_release(&s->aux);
  spl_surf_eval_point(u, v, s, q);
  spl_vec_sub(q, p, moved, 3);
  double g = spl_vec_dot(moved, d, 3) / dd;
  if (std::fabs(g) >= g_spl_tol_numeric_scaled) {
    spl_net_displace_block(corner, d, u_weights, v_weights, (1.0 - g) / g);
    spl_surf_box(s);
  } else {
    spl_net_displace_block(corner, d, u_weights, v_weights, -1.0);
    spl_report_error(SPL_ERR_MOVE, 1, SPL_CAT_DEGENERATE, 2, status);
  }
}
