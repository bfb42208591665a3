// Bicubic patches from corner data, and the joining of a table of patches into one surface.
//
// A corner patch is the bicubic Hermite (Ferguson) patch of its sixteen corner vectors, written
// in Bezier form over the cell [u0, u1] x [v0, v1]: with h = u1 - u0, k = v1 - v0 and signs
// su = +1 at u0, -1 at u1 (sv the same for v), the net point next to a corner is
//   b = P + su h/3 Su + sv k/3 Sv + su sv h k/9 Suv
// for the three points that step one place from the corner in u, v or both. The patch therefore
// takes the corner positions, the two first derivatives and the twist exactly, and reproduces
// any bicubic polynomial surface from its own corner data.
//
// Joining appends the patches of each row of the table along v, then the rows along u. Cells
// that share an edge share its corner data, so their common boundary curve and cross
// derivative are the same cubic Hermite curves from both sides: the joined surface is C1 across
// the junctions although the knots there keep full multiplicity.

#include <cmath>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

constexpr int SPL_ERR_BAD_PATCH_DATA = 4051;
constexpr int PATCH_DEGREE = 3;
constexpr int PATCH_POINTS = PATCH_DEGREE + 1;
// The Hermite-to-Bezier step: an end derivative moves the next point by a third of the interval.
constexpr double HERMITE_STEP = 1.0 / PATCH_DEGREE;

bool finite_vector(const double *v, int n) {
  if (v == nullptr) return false;
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

}  // namespace

SplSurface *spl_surf_patch_from_corners(const double u[2], const double v[2],
                                        const double *const positions[4],
                                        const double *const du[4], const double *const dv[4],
                                        const double *const twist[4], double *work, int dimension,
                                        int *status) {
  if (u == nullptr || v == nullptr || positions == nullptr || du == nullptr || dv == nullptr ||
      twist == nullptr || work == nullptr || dimension < 1 || !std::isfinite(u[0]) ||
      !std::isfinite(u[1]) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !(u[1] > u[0]) ||
      !(v[1] > v[0])) {
    spl_report_error(SPL_ERR_BAD_PATCH_DATA, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  for (int c = 0; c < 4; ++c)
    if (!finite_vector(positions[c], dimension) || !finite_vector(du[c], dimension) ||
        !finite_vector(dv[c], dimension) || !finite_vector(twist[c], dimension)) {
      spl_report_error(SPL_ERR_BAD_PATCH_DATA, 1, SPL_CAT_DEGENERATE, 1, status);
      return nullptr;
    }
  const double h = u[1] - u[0];
  const double k = v[1] - v[0];
  // Net point (i, j) at (i * 4 + j) * dimension, v fastest.
  auto net = [&](int i, int j) { return work + (i * PATCH_POINTS + j) * dimension; };
  for (int ci = 0; ci < 2; ++ci)
    for (int cj = 0; cj < 2; ++cj) {
      const int corner = 2 * ci + cj;
      const double su = ci == 0 ? 1.0 : -1.0;
      const double sv = cj == 0 ? 1.0 : -1.0;
      const int i0 = ci == 0 ? 0 : PATCH_DEGREE;
      const int j0 = cj == 0 ? 0 : PATCH_DEGREE;
      const int i1 = ci == 0 ? 1 : PATCH_DEGREE - 1;
      const int j1 = cj == 0 ? 1 : PATCH_DEGREE - 1;
      const double a = su * h * HERMITE_STEP;
      const double b = sv * k * HERMITE_STEP;
      for (int d = 0; d < dimension; ++d) {
        const double p = positions[corner][d];
        net(i0, j0)[d] = p;
        net(i1, j0)[d] = p + a * du[corner][d];
        net(i0, j1)[d] = p + b * dv[corner][d];
        net(i1, j1)[d] = p + a * du[corner][d] + b * dv[corner][d] + a * b * twist[corner][d];
      }
    }
  SplSurface *s = spl_surf_from_arrays(dimension, SPL_FORM_GENERAL, PATCH_DEGREE, PATCH_DEGREE, 1,
                                       1, 1, 1, 0, 0, work, u, v);
  if (s == nullptr) spl_report_error(SPL_ERR_BAD_PATCH_DATA, 1, SPL_CAT_DEGENERATE, 1, status);
  return s;
}

namespace {

// The patches of one table row appended along v into one strip; the row's entries are consumed.
// Null when two neighbours do not meet.
SplSurface *join_row(SplSurface **row, int columns) {
  SurfaceGuard strip(row[0]);
  row[0] = nullptr;
  for (int c = 1; c < columns; ++c) {
    if (spl_surf_meets_v(strip.get(), row[c]) == 0) return nullptr;
    spl_surf_append_v(strip.get(), &row[c]);
  }
  return strip.release();
}

}  // namespace

SplSurface *spl_surf_join_patches(SplSurface **table, int rows, int columns) {
  if (table == nullptr) return nullptr;
  const int count = rows > 0 && columns > 0 ? rows * columns : 0;
  // Every entry is consumed, whatever the outcome (also when an error unwinds).
  struct TableRelease {
    SplSurface **table;
    int count;
    ~TableRelease() {
      for (int i = 0; i < count; ++i) spl_surf_destroy(&table[i]);
    }
  } release{table, count};
  if (count == 0) return nullptr;
  for (int i = 0; i < count; ++i)
    if (table[i] == nullptr) return nullptr;
  SurfaceGuard result(join_row(table, columns));
  if (result.get() == nullptr) return nullptr;
  for (int r = 1; r < rows; ++r) {
    SplSurface *strip = join_row(table + r * columns, columns);
    if (strip == nullptr || spl_surf_meets_u(result.get(), strip) == 0) {
      spl_surf_destroy(&strip);
      return nullptr;
    }
    spl_surf_append_u(result.get(), &strip);
  }
  spl_surf_set_boundary_flags(result.get());
  spl_surf_update_closure(result.get());
  spl_surf_box(result.get());
  return result.release();
}
