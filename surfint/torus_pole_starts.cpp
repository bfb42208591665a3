#include "surfint/torus_pole_starts.h"

#include <cmath>
#include <memory>

#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/interval.h"
#include "runtime/tolerance.h"
#include "surfint/march_point.h"
#include "surfint/point_relax.h"
#include "surfint/ssi_cone_torus.h"
#include "surfint/ssi_pair_routines.h"
#include "surfint/ssi_record_list.h"
#include "surfint/surface_marcher.h"
#include "surfint/torus_pair_march_problem.h"

int cone_lines_in_plane(const ConeDef *cone, const Point3 &apex, const UnitVector3 &normal, UnitVector3 out[2]) {
  const Vector3 n = normal;
  const PlaneDef plane(&apex, &n);
  SsiRecordList section(ssi_plane_cone(&plane, cone, 0, nullptr));
  int count = 0;
  for (const SurfaceIntersection *r = section.head; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->curve->kind() != CURVE_LINE) continue;
    if (count == 2) return 3;
    // A half line leaving the apex runs along its line; one arriving at it lies the other way.
    out[count] = static_cast<const LineDef *>(r->curve)->direction;
    if (r->start == nullptr) unit3_neg(out[count], out[count]);
    ++count;
  }
  return count;
}

namespace {

// How far from the pole, in tube radii, the curve is looked at when a line runs along the seam.
constexpr double SEAM_SIDE_STEP = 1e-2;

// A line along the torus's parameter seam gives the start item no side of it: its turn angle may
// come out at either end of the range, and only the boxes on that end would see the curve. The
// curve a little way along the line, relaxed onto both surfaces, tells the end it runs beside.
void put_on_the_curve_side_of_the_seam(const TorusDef *torus, const SurfaceDef *other, const Point3 &pole,
                                       const UnitVector3 &g, Param2 *uv) {
  Interval range;
  torus->v_range(&range, nullptr);
  if (std::fabs(uv->v - range.low) > g_resolution && std::fabs(uv->v - range.high) > g_resolution) return;
  const double step = SEAM_SIDE_STEP * std::fabs(torus->minor_radius);
  Point3 near;
  Vector3 shift;
  point3_add_vec(near, pole, vec3_scale(shift, step, g));
  if (relax_point_two_surfaces(&near, step, torus, other, nullptr, nullptr) == 0) return;
  Param2 near_uv;
  torus->param_of_point(&near_uv, &near, nullptr);
  uv->v = near_uv.v - range.low < range.high - near_uv.v ? range.low : range.high;
}

}  // namespace

bool torus_pole_starts(SurfaceMarcher *marcher, const TorusDef *torus, int side, const SurfaceDef *other,
                       const Point3 &pole, double pole_u) {
  const std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(torus, pole));
  if (local == nullptr || local->kind() != SURF_CONE) return false;
  UnitVector3 n_other;
  other->normal_at_point(&n_other, &pole, nullptr);
  if (n_other.is_null()) return false;
  UnitVector3 lines[2];
  if (cone_lines_in_plane(static_cast<const ConeDef *>(local.get()), pole, n_other, lines) != 2) return false;
  MarchCurvePoint *first = nullptr;
  for (const UnitVector3 &g : lines) {
    Point3 beside;
    Vector3 shift, runs;
    point3_add_vec(beside, pole, vec3_scale(shift, TORUS_APEX_BRANCH_STEP * std::fabs(torus->minor_radius), g));
    Param2 uv;
    torus->param_of_point(&uv, &beside, nullptr);
    put_on_the_curve_side_of_the_seam(torus, other, pole, g, &uv);
    UnitVector3 n_torus, n_beside;
    torus->normal_at_point(&n_torus, &beside, &uv);
    other->normal_at_point(&n_beside, &beside, nullptr);
    const UnitVector3 &n0 = side == 0 ? n_torus : n_beside, &n1 = side == 0 ? n_beside : n_torus;
    const bool leaves = vec3_dot(vec3_cross(runs, n0, n1), g) > 0.0;
    UnitVector3 tangent = g;
    if (!leaves) unit3_neg(tangent, tangent);
    const Vector3 tv = tangent;
    ParamDir2 on_torus;
    torus->param_direction(&on_torus, &tv, &uv);
    uv.u = pole_u;
    MarchCurvePoint *item = first == nullptr ? new MarchCurvePoint(&pole, side == 0 ? &uv : nullptr,
                                                                   side == 1 ? &uv : nullptr, MARCH_POINT_JUNCTION)
                                             : new MarchCurvePoint(*first);
    item->params[side] = uv;
    item->normals[side] = Vector3(0.0, 0.0, 0.0);
    item->normals[1 - side] = n_other;
    auto *branch = side == 0 ? new MarchPoint(&tangent, &on_torus, nullptr) : new MarchPoint(&tangent, nullptr, &on_torus);
    branch->direction_code = leaves ? MARCH_BRANCH_ENTERING : MARCH_BRANCH_LEAVING;
    item->add_branch(branch, nullptr);
    marcher->push_point(branch);
    if (first == nullptr) first = item;
  }
  return true;
}
