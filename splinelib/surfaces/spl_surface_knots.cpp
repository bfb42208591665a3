// Surface knot insertion (Boehm's rule by rows) and clamping of the ends of a direction.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace spl_detail {

void full_knots(const double *stored, int count, double *U) {
  U[0] = stored[0];
  for (int i = 0; i < count; ++i) U[i + 1] = stored[i];
  U[count + 1] = stored[count - 1];
}

int arrays_find_span_u(const SurfArrays &a, double *t, double tol, int *mult) {
  const int count = a.u_count(), d = a.degree_u;
  // Stored index k of column k is k - 1 + d... full index of stored knot i is i + 1.
  int mult_found = 0, span = -1;
  for (int i = 0; i < count; ++i)
    if (std::fabs(a.u_knots[i] - *t) < tol) {
      *t = a.u_knots[i];
      break;
    }
  for (int i = 0; i < count; ++i) {
    if (a.u_knots[i] == *t) {
      ++mult_found;
      span = i + 1;
    }
  }
  if (span < 0) {
    // The last full index with U[k] <= t, inside the range [d, n].
    span = d;
    for (int i = 0; i < count; ++i)
      if (a.u_knots[i] <= *t) span = i + 1;
  }
  int n = a.columns() - 1;
  if (span > n) span = n;
  if (span < d) span = d;
  *mult = mult_found;
  return span;
}

void arrays_insert_u(SurfArrays &a, double t, int r, int k, int s, SurfArrays &out) {
  const int d = a.degree_u, w = a.width, rows = a.rows();
  const int count = a.u_count();
  Scratch<128> U(count + 2);
  full_knots(a.u_knots, count, U.get());
  out.reserve(a.degree_u, a.degree_v, a.spans_u + r, a.spans_v, w);
  // New stored knots: t inserted r times after full index k.
  int o = 0;
  for (int i = 1; i <= k; ++i) out.u_knots[o++] = U[i];
  for (int i = 0; i < r; ++i) out.u_knots[o++] = t;
  for (int i = k + 1; i <= count; ++i) out.u_knots[o++] = U[i];
  std::memcpy(out.v_knots, a.v_knots, sizeof(double) * a.v_count());
  const int np = a.columns() - 1;
  Scratch<256> R((d + 1) * w);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i <= k - d; ++i) std::memcpy(out.at(i, j), a.at(i, j), sizeof(double) * w);
    for (int i = k - s; i <= np; ++i) std::memcpy(out.at(i + r, j), a.at(i, j), sizeof(double) * w);
    for (int i = 0; i <= d - s; ++i) std::memcpy(&R[i * w], a.at(k - d + i, j), sizeof(double) * w);
    int L = 0;
    for (int jj = 1; jj <= r; ++jj) {
      L = k - d + jj;
      for (int i = 0; i <= d - jj - s; ++i) {
        double den = U[i + k + 1] - U[L + i];
        double alpha = den != 0.0 ? (t - U[L + i]) / den : 0.0;
        spl_vec_lincomb2(alpha, &R[(i + 1) * w], 1.0 - alpha, &R[i * w], &R[i * w], w);
      }
      std::memcpy(out.at(L, j), &R[0], sizeof(double) * w);
      std::memcpy(out.at(k + r - jj - s, j), &R[(d - jj - s) * w], sizeof(double) * w);
    }
    for (int i = L + 1; i < k - s; ++i) std::memcpy(out.at(i, j), &R[(i - L) * w], sizeof(double) * w);
  }
}

}  // namespace spl_detail

namespace {

int insert_u(double t, int times, SplSurface *s, double tol) {
  if (s == nullptr) return 0;
  double us = u_start(s), ue = u_end(s);
  if (t - us < tol || ue - t < tol) return 0;
  int d = s->degree_u;
  int r = times < d ? times : d;
  SurfArrays a;
  surf_read_arrays(s, a);
  int mult = 0;
  int k = arrays_find_span_u(a, &t, tol, &mult);
  int n = r - mult;
  if (n < 1) return 0;
  SurfArrays out;
  arrays_insert_u(a, t, n, k, mult, out);
  surf_write_arrays(s, out);
  return n;
}

// Clamps the u direction at a (start) and b (end): a and b get full multiplicity and the
// columns outside [a, b] become the phantoms, so the point and span counts stay.
void trim_u(double a_param, double b_param, SplSurface *s) {
  const int d = s->degree_u;
  if (d < 1) return;
  SurfArrays a;
  surf_read_arrays(s, a);
  for (int side = 0; side < 2; ++side) {
    double t = side == 0 ? a_param : b_param;
    int mult = 0;
    double tt = t;
    int k = arrays_find_span_u(a, &tt, 0.0, &mult);
    if (mult > d) mult = d;
    if (mult < d) {
      SurfArrays out;
      arrays_insert_u(a, tt, d - mult, k, mult, out);
      // Move out into a.
      a.reserve(out.degree_u, out.degree_v, out.spans_u, out.spans_v, out.width);
      std::memcpy(a.u_knots, out.u_knots, sizeof(double) * out.u_count());
      std::memcpy(a.v_knots, out.v_knots, sizeof(double) * out.v_count());
      std::memcpy(a.points, out.points, sizeof(double) * out.columns() * out.rows() * out.width);
    }
    // Drop what lies outside: d copies of tt must end at stored index d - 1 (start) or begin
    // at the span count (end).
    const int count = a.u_count();
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i)
      if (a.u_knots[i] == tt) {
        if (first < 0) first = i;
        last = i;
      }
    if (first < 0) continue;
    if (side == 0) {
      int drop = last - (d - 1);  // leading columns to remove
      if (drop <= 0) {
        for (int i = 0; i <= last; ++i) a.u_knots[i] = tt;
        continue;
      }
      int cols = a.columns() - drop, rows = a.rows(), w = a.width;
      std::memmove(a.points, a.points + static_cast<long>(drop) * rows * w,
                   sizeof(double) * cols * rows * w);
      std::memmove(a.u_knots, a.u_knots + drop, sizeof(double) * (count - drop));
      a.spans_u -= drop;
    } else {
      int keep = first + d;  // stored knots kept (through the d copies)
      int drop = count - keep;
      if (drop <= 0) {
        for (int i = first; i < count; ++i) a.u_knots[i] = tt;
        continue;
      }
      a.spans_u -= drop;
    }
  }
  surf_write_arrays(s, a);
}

// The u direction holds a periodic net: closure periodic, the last degree point columns repeat
// the first ones, and the knots beyond the ends repeat the knots inside shifted by the period.
bool periodic_u(const SplSurface *s) {
  const int d = s->degree_u, N = s->span_count_u;
  if (s->closure_u != SPL_PERIODIC || d < 1 || N < d) return false;
  SurfArrays a;
  surf_read_arrays(s, a);
  const double period = u_end(s) - u_start(s);
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < a.rows(); ++j)
      if (spl_vec_distance_sq(a.at(i, j), a.at(N + i, j), a.width) > g_spl_tol_point_sq) return false;
  // Stored index of column i is i + d - 1.
  for (int i = 1; i < d; ++i)
    if (std::fabs(a.u_knots[d - 1 - i] - (a.u_knots[N - i + d - 1] - period)) > g_spl_tol_param)
      return false;
  return true;
}

int insert_periodic_u(double t, SplSurface *s, double tol) {
  if (s == nullptr || !periodic_u(s)) return 0;
  const int d = s->degree_u, N = s->span_count_u;
  const double us = u_start(s), ue = u_end(s), period = ue - us;
  if (t - us < tol || ue - t < tol) return 0;
  SurfArrays a;
  surf_read_arrays(s, a);
  for (int i = 0; i < a.u_count(); ++i)
    if (std::fabs(a.u_knots[i] - t) < tol) return 0;
  int mult = 0;
  int kf = arrays_find_span_u(a, &t, 0.0, &mult);
  const int k = kf - d;  // column index of the span node
  SurfArrays out;
  arrays_insert_u(a, t, 1, kf, 0, out);
  const int Nn = N + 1, w = out.width, rows = out.rows();
  // Columns k + 1 .. k + d were recomputed: their periodic copies follow them.
  for (int i = 0; i < d; ++i) {
    int c = i, copy = Nn + i;
    bool start_new = c >= k + 1 && c <= k + d, end_new = copy >= k + 1 && copy <= k + d;
    if (start_new && !end_new) std::memcpy(out.at(copy, 0), out.at(c, 0), sizeof(double) * rows * w);
    else if (end_new && !start_new) std::memcpy(out.at(c, 0), out.at(copy, 0), sizeof(double) * rows * w);
  }
  // The knots beyond the ends wrap the knots inside.
  for (int i = 1; i < d; ++i) {
    out.u_knots[d - 1 - i] = out.u_knots[Nn - i + d - 1] - period;
    out.u_knots[Nn + i + d - 1] = out.u_knots[i + d - 1] + period;
  }
  surf_write_arrays(s, out);
  return 1;
}

}  // namespace

int spl_surf_insert_knot_periodic_u(double t, SplSurface *s, double tolerance) {
  return insert_periodic_u(t, s, tolerance);
}

int spl_surf_insert_knot_periodic_v(double t, SplSurface *s, double tolerance) {
  if (s == nullptr) return 0;
  SwappedUv swapped(s);
  return insert_periodic_u(t, s, tolerance);
}

int spl_surf_insert_knot_u(double t, int times, SplSurface *s, double tolerance) {
  return insert_u(t, times, s, tolerance);
}

int spl_surf_insert_knot_v(double t, int times, SplSurface *s, double tolerance) {
  if (s == nullptr) return 0;
  SwappedUv swapped(s);
  return insert_u(t, times, s, tolerance);
}

int spl_surf_insert_knot(double t, int times, SplSurface *s, int in_v, double tolerance) {
  if (s == nullptr) return 0;
  if (in_v != 0) {
    bool periodic;
    {
      SwappedUv swapped(s);
      periodic = periodic_u(s);
    }
    return periodic ? spl_surf_insert_knot_periodic_v(t, s, tolerance)
                    : spl_surf_insert_knot_v(t, times, s, tolerance);
  }
  return periodic_u(s) ? spl_surf_insert_knot_periodic_u(t, s, tolerance)
                       : spl_surf_insert_knot_u(t, times, s, tolerance);
}

int spl_surf_insert_curve_knots(SplSurface *s, SplCurve *curve, int in_v) {
  if (s == nullptr || curve == nullptr) return 0;
  int total = 0;
  SplCurveNode *end = curve->end_node;
  int guard = curve->span_count + 1;
  for (SplCurveNode *n = curve->first_node->next; n != nullptr && n != end && guard-- > 0;) {
    int mult = 1;
    SplCurveNode *m = n;
    while (m->next != nullptr && m->next != end && m->next->knot == n->knot) {
      m = m->next;
      ++mult;
    }
    total += spl_surf_insert_knot(*n->knot, mult, s, in_v, g_spl_tol_param);
    n = m->next;
  }
  return total;
}

void spl_surf_trim_u(double a, double b, SplSurface *s) {
  if (s == nullptr) return;
  trim_u(a, b, s);
}

void spl_surf_trim_v(double a, double b, SplSurface *s) {
  if (s == nullptr) return;
  SwappedUv swapped(s);
  trim_u(a, b, s);
}
