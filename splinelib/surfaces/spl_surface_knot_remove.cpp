// Surface knot removal: interior knots whose removal moves the surface by less than a
// tolerance are taken out, one row (column) of the net per removed occurrence.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Removal of one occurrence of the knot at full index r (the last of its run, multiplicity s)
// from every row of the u direction. The work area is sized from the degree and the width, so
// no degree or dimension is refused. Returns the largest error over the rows; when remove is
// set and the error is within reach, out receives the reduced arrays.
double arrays_remove_u(SurfArrays &a, int r, int s, bool remove, SurfArrays *out) {
  const int p = a.degree_u, w = a.width, rows = a.rows();
  const int count = a.u_count();
  Scratch<128> U(count + 2);
  full_knots(a.u_knots, count, U.get());
  const double u = U[r];
  const int first = r - p, last = r - s;
  const int off = first - 1;
  const int span = last + 2 - off;
  Scratch<512> temp((span + 1) * w), mix(w);
  double worst = 0.0;
  if (remove) out->reserve(p, a.degree_v, a.spans_u - 1, a.spans_v, w);
  for (int j = 0; j < rows; ++j) {
    std::memcpy(&temp[0], a.at(off, j), sizeof(double) * w);
    std::memcpy(&temp[(last + 1 - off) * w], a.at(last + 1, j), sizeof(double) * w);
    int i = first, jj = last, ii = 1, kk = last - off;
    while (jj - i > 0) {
      double alfi = (u - U[i]) / (U[i + p + 1] - U[i]);
      double alfj = (u - U[jj]) / (U[jj + p + 1] - U[jj]);
      for (int c = 0; c < w; ++c) {
        temp[ii * w + c] = (a.at(i, j)[c] - (1.0 - alfi) * temp[(ii - 1) * w + c]) / alfi;
        temp[kk * w + c] = (a.at(jj, j)[c] - alfj * temp[(kk + 1) * w + c]) / (1.0 - alfj);
      }
      ++i;
      ++ii;
      --jj;
      --kk;
    }
    double err;
    if (jj - i < 0) {
      err = spl_vec_distance(&temp[(ii - 1) * w], &temp[(kk + 1) * w], w);
    } else {
      double alfi = (u - U[i]) / (U[i + p + 1] - U[i]);
      spl_vec_lincomb2(alfi, &temp[(ii + 1) * w], 1.0 - alfi, &temp[(ii - 1) * w], mix.get(), w);
      err = spl_vec_distance(a.at(i, j), mix.get(), w);
    }
    if (err > worst) worst = err;
    if (!remove) continue;
    // The new row: points before first and after last unchanged, the solved ones between, and
    // the point at the middle of the solved run dropped.
    const int fout = (2 * r - s - p) / 2;
    Scratch<256> row((a.columns()) * w);
    for (int k = 0; k < a.columns(); ++k) std::memcpy(&row[k * w], a.at(k, j), sizeof(double) * w);
    i = first;
    jj = last;
    while (jj - i > 0) {
      std::memcpy(&row[i * w], &temp[(i - off) * w], sizeof(double) * w);
      std::memcpy(&row[jj * w], &temp[(jj - off) * w], sizeof(double) * w);
      ++i;
      --jj;
    }
    int o = 0;
    for (int k = 0; k < a.columns(); ++k) {
      if (k == fout) continue;
      std::memcpy(out->at(o++, j), &row[k * w], sizeof(double) * w);
    }
  }
  if (remove) {
    int o = 0;
    for (int k = 0; k < count; ++k)
      if (k != r - 1) out->u_knots[o++] = a.u_knots[k];
    std::memcpy(out->v_knots, a.v_knots, sizeof(double) * a.v_count());
  }
  return worst;
}

// Removes what the tolerance allows in u; at most one pass per occurrence.
void remove_u(SplSurface *surface, double tolerance) {
  if (surface->degree_u < 1) return;
  SurfArrays a;
  surf_read_arrays(surface, a);
  bool changed = false;
  // Interior knots lie at full indices p + 1 .. n (the span boundaries inside the range).
  int guard = a.u_count() + 1;
  int r = a.degree_u + 1;
  while (guard-- > 0) {
    int n = a.columns() - 1;
    if (r > n) break;
    double value = a.u_knots[r - 1];
    if (value <= a.u_knots[a.degree_u - 1] || value >= a.u_knots[a.spans_u + a.degree_u - 1]) {
      ++r;
      continue;
    }
    // The last index of the run and its multiplicity.
    int last = r;
    while (last + 1 <= n && a.u_knots[last] == value) ++last;
    int s = 0;
    for (int k = 0; k < a.u_count(); ++k)
      if (a.u_knots[k] == value) ++s;
    if (s > a.degree_u) {
      r = last + 1;
      continue;
    }
    double err = arrays_remove_u(a, last, s, false, nullptr);
    if (tolerance > err) {
      SurfArrays out;
      arrays_remove_u(a, last, s, true, &out);
      a.reserve(out.degree_u, out.degree_v, out.spans_u, out.spans_v, out.width);
      std::memcpy(a.u_knots, out.u_knots, sizeof(double) * out.u_count());
      std::memcpy(a.v_knots, out.v_knots, sizeof(double) * out.v_count());
      std::memcpy(a.points, out.points, sizeof(double) * out.columns() * out.rows() * out.width);
      changed = true;
      continue;  // the remaining occurrences of the knot are tried again
    }
    r = last + 1;
  }
  if (changed) surf_write_arrays(surface, a);
}

}  // namespace

void spl_surf_remove_knots(SplSurface *surface, double tolerance, int directions, int *status) {
  (void)status;
  if (surface == nullptr) return;
  if ((directions & 1) != 0) remove_u(surface, tolerance);
  if ((directions & 2) != 0) {
    SwappedUv swapped(surface);
    remove_u(surface, tolerance);
  }
  surface->cursor = surface->first_corner;
}

double spl_surf_remove_knot_at_cursor(SplSurface *surface, int direction, int mode,
                                      int measure_only, int *status) {
  if (mode != -1) {
    if (status != nullptr) *status = 1;
    return 0.0;
  }
  if (surface == nullptr || surface->cursor == nullptr) return 0.0;
  double result = 0.0;
  {
    SwappedUv swapped(surface, direction != 0);
    SplNetNode *cursor = surface->cursor;
    // The knot's run along the first row: its full index and multiplicity.
    double value = *cursor->u_knot;
    SurfArrays a;
    surf_read_arrays(surface, a);
    int last = -1, s = 0;
    for (int k = 0; k < a.u_count(); ++k)
      if (a.u_knots[k] == value) {
        ++s;
        last = k + 1;
      }
    bool interior = value > a.u_knots[a.degree_u - 1] && value < a.u_knots[a.spans_u + a.degree_u - 1];
    if (interior && s <= a.degree_u && last > 0) {
      if (measure_only != 0) {
        result = arrays_remove_u(a, last, s, false, nullptr);
        surface->cursor = cursor;
      } else {
        SurfArrays out;
        arrays_remove_u(a, last, s, true, &out);
        surf_write_arrays(surface, out);
      }
    }
  }
  if (measure_only == 0) surface->cursor = surface->first_corner;
  return result;
}
