// Principal curvatures and the curvature across a direction of a spline surface holder, measured
// against the normal Su x Sv: positive where the surface bends away from it.

#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

void SplineSurfaceData::curvatures(const Param2 &uv, SplineSurfaceData *holder, UnitVector3 *dir1,
                                   double *k1, UnitVector3 *dir2, double *k2) {
  Param2 w;
  wrap_params(w, uv, holder);
  const double at[2] = {w.u, w.v};
  double k[2] = {0.0, 0.0};
  double d[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int status = 0;
  spl_surf_curvature(holder->surface, at, k, d, nullptr, nullptr, nullptr, &status);
  // The library measures the bending towards the normal; the kernel away from it.
  if (dir1 != nullptr) dir1->assign_normalised(Vector3(d[0], d[1], d[2]));
  if (k1 != nullptr) *k1 = -k[0];
  if (dir2 != nullptr) dir2->assign_normalised(Vector3(d[3], d[4], d[5]));
  if (k2 != nullptr) *k2 = -k[1];
}

double SplineSurfaceData::curvature_in_direction(const Param2 &uv, const Vector3 &direction,
                                                 SplineSurfaceData *holder) {
  Param2 w;
  wrap_params(w, uv, holder);
  const double at[2] = {w.u, w.v};
  const double p[3] = {direction.x, direction.y, direction.z};
  double k = 0.0;
  int status = 0;
  spl_surf_normal_curvature(at, p, 0, 0, holder->surface, &k, &status);
  return -k;
}
