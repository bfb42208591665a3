#include "surfint/torus_pairs/torus_pole_starts.h"

#include <cmath>
#include <memory>

#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/marching/march_point.h"
#include "surfint/point_lists/point_relax.h"
#include "surfint/torus_pairs/singular_point_branches.h"
#include "surfint/torus_pairs/singular_point_probe.h"
#include "surfint/torus_pairs/ssi_cone_torus.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/marching/surface_marcher.h"
#include "surfint/torus_pairs/torus_pair_circles.h"
#include "surfint/torus_pairs/torus_pair_march_problem.h"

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

// One start item per branch of found on the torus's edge at tube angle pole_u.
void pole_items(SurfaceMarcher *marcher, const TorusDef *torus, int side, const SurfaceDef *other, const Point3 &pole,
                double pole_u, const SingularPointBranches &found) {
  UnitVector3 n_other;
  other->normal_at_point(&n_other, &pole, nullptr);
  // Branches tangent to one line share one item at the line's turn angle: copies there could
  // never be told apart by a cut, and the two branches of one item are joined by their codes.
  Param2 line_uv;
  if (found.tangent) {
    Point3 on_line;
    Vector3 shift;
    point3_add_vec(on_line, pole, vec3_scale(shift, TORUS_APEX_BRANCH_STEP * std::fabs(torus->minor_radius), found.lines[0]));
    torus->param_of_point(&line_uv, &on_line, nullptr);
    line_uv.u = pole_u;
  }
  MarchCurvePoint *first = nullptr;
  const SurfaceDef *a = side == 0 ? static_cast<const SurfaceDef *>(torus) : other;
  const SurfaceDef *b = side == 0 ? other : static_cast<const SurfaceDef *>(torus);
  for (int i = 0; i < found.count; ++i) {
    Param2 uv;
    torus->param_of_point(&uv, &found.beside[i], nullptr);
    put_on_the_curve_side_of_the_seam(torus, other, pole, found.lines[i], &uv);
    MarchPoint *branch = singular_point_branch(found, i, a, b, side, &uv);
    if (found.tangent) {
      // Such branches leave the edge tangent to it in the parameters, one to each side of the
      // line's turn angle: their directions there are the chords to the points beside.
      const double turn = std::remainder(uv.v - line_uv.v, 2.0 * M_PI);
      const double sense = branch->direction_code == MARCH_BRANCH_ENTERING ? 1.0 : -1.0;
      branch->directions[side] = ParamDir2(sense * (uv.u - pole_u), sense * turn);
      uv = line_uv;
    }
    uv.u = pole_u;
    MarchCurvePoint *item = first != nullptr && found.tangent ? first
                            : first == nullptr ? new MarchCurvePoint(&pole, side == 0 ? &uv : nullptr,
                                                                     side == 1 ? &uv : nullptr, MARCH_POINT_JUNCTION)
                                               : new MarchCurvePoint(*first);
    if (item != first) {
      item->params[side] = uv;
      item->normals[side] = Vector3(0.0, 0.0, 0.0);
      item->normals[1 - side] = n_other;
    }
    item->add_branch(branch, nullptr);
    marcher->push_point(branch);
    if (first == nullptr) first = item;
  }
}

// The tangent cone of a torus at its pole; raises 2001 where it has none (a horn torus's centre).
std::unique_ptr<SurfaceDef> pole_cone(const TorusDef *torus, const Point3 &pole) {
  std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(torus, pole));
  if (local == nullptr || local->kind() != SURF_CONE) raise_error(MSG_OPERATION_FAILED);
  return local;
}

double branch_step(const TorusDef *torus) { return TORUS_APEX_BRANCH_STEP * std::fabs(torus->minor_radius); }

}  // namespace

SingularPointBranches torus_pole_starts(SurfaceMarcher *marcher, const TorusDef *torus, int side,
                                        const SurfaceDef *other, const Point3 &pole, double pole_u) {
  const std::unique_ptr<SurfaceDef> local = pole_cone(torus, pole);
  const SingularPointBranches found =
      singular_point_branches(static_cast<const ConeDef *>(local.get()), torus, pole, other, branch_step(torus));
  pole_items(marcher, torus, side, other, pole, pole_u, found);
  return found;
}

SingularPointBranches torus_shared_pole_starts(SurfaceMarcher *marcher, const TorusDef *torus, int side,
                                               const TorusDef *other, const Point3 &pole, double pole_u) {
  const std::unique_ptr<SurfaceDef> own = pole_cone(torus, pole), theirs = pole_cone(other, pole);
  const auto *k1 = static_cast<const ConeDef *>(own.get()), *k2 = static_cast<const ConeDef *>(theirs.get());
  // Unit g with g . d1 = c1 and g . d2 = c2 (d the axes into the nappes, c the cosines of the
  // half angles): g = x d1 + y d2 + z (d1 x d2).
  Vector3 v1, v2, cross;
  UnitVector3 d1, d2;
  vec3_normalise(d1, point3_diff(v1, k1->base.centre, pole));
  vec3_normalise(d2, point3_diff(v2, k2->base.centre, pole));
  const double c1 = std::fabs(k1->cos_half_angle), c2 = std::fabs(k2->cos_half_angle), k = vec3_dot(d1, d2);
  vec3_cross(cross, d1, d2);
  const double sine_sq = vec3_dot(cross, cross);
  if (sine_sq < g_direction_tolerance) raise_error(MSG_OPERATION_FAILED);
  const double x = (c1 - k * c2) / sine_sq, y = (c2 - k * c1) / sine_sq;
  const double z_sq = (1.0 - (x * x + y * y + 2.0 * x * y * k)) / sine_sq;
  SingularPointBranches found;
  const double step = branch_step(torus);
  if (std::fabs(z_sq) <= g_direction_tolerance) {
    // The cones touch along g: how both sheets bend beside it decides, which the sections of the
    // marched torus beside the pole show.
    Vector3 g;
    vec3_add(g, vec3_scale(v1, x, d1), vec3_scale(v2, y, d2));
    vec3_normalise(found.lines[0], g);
    const SingularProbe probe = singular_point_probe(k1, torus, pole, found.lines[0], other, step);
    found.tangent = found.probed = true;
    found.count = probe.count;
    found.lines[1] = found.lines[0];
    for (int i = 0; i < probe.count; ++i) found.beside[i] = probe.beside[i];
    if (found.count > 0) pole_items(marcher, torus, side, other, pole, pole_u, found);
    return found;
  }
  if (z_sq < 0.0) return found;
  const double z = std::sqrt(z_sq);
  for (int i = 0; i < 2; ++i) {
    const double zi = i == 0 ? z : -z;
    const Vector3 g(x * d1.x + y * d2.x + zi * cross.x, x * d1.y + y * d2.y + zi * cross.y,
                    x * d1.z + y * d2.z + zi * cross.z);
    vec3_normalise(found.lines[i], g);
    Vector3 shift;
    point3_add_vec(found.beside[i], pole, vec3_scale(shift, step, found.lines[i]));
  }
  found.count = 2;
  pole_items(marcher, torus, side, other, pole, pole_u, found);
  return found;
}

UnitVector3 local_surface_direction(const SurfaceDef *local, const Point3 &p) {
  if (local->kind() == SURF_PLANE) return torus_across_axis(static_cast<const PlaneDef *>(local)->normal);
  const auto *cone = static_cast<const ConeDef *>(local);
  Point3 rim;
  point3_add_vec(rim, cone->base.centre, cone->base.major_axis);
  Vector3 d;
  UnitVector3 g;
  vec3_normalise(g, point3_diff(d, rim, p));
  return g;
}
