// Thin constructors of spline surface holders over the library's patch, boundary-filling and
// offset routines: height fields over parameter lists, nets of corner patches, Coons surfaces
// of three or four boundary curves, and derived (offset) surfaces.

#include <cstdio>
#include <vector>

#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// Values per parameter list: the four control abscissae of a cubic.
constexpr int PARAM_LIST_VALUES = 4;
// The longest list the library may be handed, which sizes its work array.
constexpr int PARAM_LIST_LIMIT = 10;
constexpr int PATCH_DIMENSION = 3;
// Spans an offset fit may spend on each span of the given surface, per direction.
constexpr int DERIVED_SPAN_LIMIT = 100;

SplCurve *curve_of(SplineCurveData **c) {
  return c != nullptr && *c != nullptr ? (*c)->curve : nullptr;
}

// The library's parameter value lists, released on every exit.
struct ValueLists {
  SplListItem *u = nullptr;
  SplListItem *v = nullptr;
  ~ValueLists() {
    if (u != nullptr) param_value_list_free(u, PARAM_LIST_VALUES);
    if (v != nullptr) param_value_list_free(v, PARAM_LIST_VALUES);
  }
};

// The patch table, every patch destroyed with it unless handed on.
struct PatchTable {
  std::vector<SplSurface *> patches;
  explicit PatchTable(int n) : patches(static_cast<size_t>(n), nullptr) {}
  ~PatchTable() {
    for (SplSurface *&p : patches) spl_surf_destroy(&p);
  }
};

}  // namespace

SplineSurfaceData *SplineSurfaceData::from_param_lists(const Interval &u_range,
                                                       const Interval &v_range,
                                                       const double values[7]) {
  if (values == nullptr || u_range.is_empty() || v_range.is_empty()) return nullptr;
  ValueLists lists;
  const int bytes = static_cast<int>(sizeof(SplListItem)) * PARAM_LIST_VALUES;
  lists.u = static_cast<SplListItem *>(spl_alloc(bytes));
  lists.v = static_cast<SplListItem *>(spl_alloc(bytes));
  param_value_list_fill(lists.u, u_range.low, u_range.high, PARAM_LIST_VALUES);
  param_value_list_fill(lists.v, v_range.low, v_range.high, PARAM_LIST_VALUES);
  double work[PARAM_LIST_LIMIT * PARAM_LIST_LIMIT * 3];
  int status = 0;
  SplSurface *s = spl_surf_from_param_lists(values, lists.u, lists.v, values + 4, PARAM_LIST_LIMIT,
                                            work, &status);
  if (status != 0) spl_surf_destroy(&s);
  return import_surface(s);
}

SplineSurfaceData *SplineSurfaceData::from_patch_net(int rows, int columns,
                                                     const double row_params[],
                                                     const double column_params[],
                                                     const Point3 positions[], const Vector3 du[],
                                                     const Vector3 dv[], const Vector3 twist[]) {
  if (rows < 2 || columns < 2 || row_params == nullptr || column_params == nullptr ||
      positions == nullptr || du == nullptr || dv == nullptr || twist == nullptr)
    return nullptr;
  const int cell_rows = rows - 1;
  const int cell_columns = columns - 1;
  PatchTable table(cell_rows * cell_columns);
  double work[SPL_PATCH_WORK_DOUBLES];
  for (int i = 0; i < cell_rows; ++i)
    for (int j = 0; j < cell_columns; ++j) {
      const double u[2] = {row_params[i], row_params[i + 1]};
      const double v[2] = {column_params[j], column_params[j + 1]};
      // Corner k of the cell is net entry (i + k / 2, j + k % 2).
      double p[4][3], a[4][3], b[4][3], t[4][3];
      const double *pp[4], *pa[4], *pb[4], *pt[4];
      for (int k = 0; k < 4; ++k) {
        const int at = (i + k / 2) * columns + (j + k % 2);
        const Point3 &q = positions[at];
        p[k][0] = q.x, p[k][1] = q.y, p[k][2] = q.z;
        a[k][0] = du[at].x, a[k][1] = du[at].y, a[k][2] = du[at].z;
        b[k][0] = dv[at].x, b[k][1] = dv[at].y, b[k][2] = dv[at].z;
        t[k][0] = twist[at].x, t[k][1] = twist[at].y, t[k][2] = twist[at].z;
        pp[k] = p[k], pa[k] = a[k], pb[k] = b[k], pt[k] = t[k];
      }
      int status = 0;
      table.patches[static_cast<size_t>(i) * cell_columns + j] =
          spl_surf_patch_from_corners(u, v, pp, pa, pb, pt, work, PATCH_DIMENSION, &status);
      if (status != 0) std::printf("patch (%d, %d) of the net: status %d\n", i, j, status);
    }
  SplSurface *s = spl_surf_join_patches(table.patches.data(), cell_rows, cell_columns);
  return import_surface(s);
}

SplineSurfaceData *SplineSurfaceData::from_four_boundaries(SplineCurveData **c1,
                                                           SplineCurveData **c2,
                                                           SplineCurveData **c3,
                                                           SplineCurveData **c4) {
  SplCurve *curves[4] = {curve_of(c1), curve_of(c2), curve_of(c3), curve_of(c4)};
  for (SplCurve *c : curves)
    if (c == nullptr) return nullptr;
  return import_surface(spl_surf_from_four_boundaries(curves[0], curves[1], curves[2], curves[3]));
}

SplineSurfaceData *SplineSurfaceData::from_three_boundaries(SplineCurveData **c1,
                                                            SplineCurveData **c2,
                                                            SplineCurveData **c3) {
  SplCurve *curves[3] = {curve_of(c1), curve_of(c2), curve_of(c3)};
  for (SplCurve *c : curves)
    if (c == nullptr) return nullptr;
  // Handed over in reverse: the loop keeps its corners, its sense is turned.
  return import_surface(spl_surf_from_three_boundaries(curves[2], curves[1], curves[0]));
}

SplineSurfaceData *SplineSurfaceData::derived(const SplineSurfaceData *holder, double distance,
                                              double tolerance) {
  if (holder == nullptr || holder->surface == nullptr) return nullptr;
  int status = 0;
  SplSurface *s =
      spl_surf_derived(holder->surface, distance, tolerance, DERIVED_SPAN_LIMIT, &status);
  if (s == nullptr) return nullptr;
  return make(s, holder->closure_u, holder->closure_v);
}
