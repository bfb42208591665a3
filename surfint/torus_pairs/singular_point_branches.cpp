#include "surfint/torus_pairs/singular_point_branches.h"

#include <cmath>
#include <initializer_list>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/marching/march_point.h"
#include "surfint/torus_pairs/singular_point_probe.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/torus_pairs/torus_pair_circles.h"
#include "surfint/torus_pairs/torus_pair_march_problem.h"
#include "surfint/torus_pairs/torus_pole_starts.h"

namespace {

// How far from a touching point, in resolutions, the points that show each surface's side lie.
constexpr double TOUCH_SIDE_STEPS = 1e3;
// Bendings along a touching line closer than this, relative to their size (or to the inverse of
// the length the step stands for), are compared beyond the second order.
constexpr double SECOND_ORDER_BAND = 1e-3;
// The turn off the touching line (radians) of the smooth surface's side point at a probed touch.
constexpr double PROBED_SIDE_TURN = 0.1;

// Where a surface point step along the unit direction from p lies from the other surface.
int side_code(const Point3 &p, const SurfaceDef *surface, const Vector3 &along, const SurfaceDef *other) {
  const Point3 beside = point3_offset(p, TOUCH_SIDE_STEPS * g_resolution, along);
  Point3 near, foot;
  UnitVector3 normal;
  surface->project_point(&beside, &near, nullptr, nullptr, nullptr, nullptr);
  other->project_point(&near, &foot, &normal, nullptr, nullptr, nullptr);
  Vector3 d;
  return vec3_dot(point3_diff(d, near, foot), normal) > 0.0 ? REL_IN_FRONT : REL_BEHIND;
}

}  // namespace

SingularPointBranches singular_point_branches(const ConeDef *cone, const TorusDef *torus, const Point3 &p,
                                              const SurfaceDef *other, double step) {
  UnitVector3 n;
  other->normal_at_point(&n, &p, nullptr);
  if (n.is_null()) raise_error(MSG_OPERATION_FAILED);
  SingularPointBranches out;
  const int lines = cone_lines_in_plane(cone, p, n, out.lines);
  if (lines == 0) return out;
  if (lines > 2) raise_error(MSG_OPERATION_FAILED);
  out.count = 2;
  out.tangent = lines == 1;
  if (lines == 2) {
    for (int i = 0; i < 2; ++i) out.beside[i] = point3_offset(p, step, out.lines[i]);
    return out;
  }
  // The plane touches the cone along g. Over that plane, with t along g and s across it, the
  // singular surface rises as c s^2 / (2 t) + ks t^2 / 2 towards the cone's side m (c from the
  // cone's bending across g, ks from the sheet's along it) and other as ko t^2 / 2: they meet
  // where s = +-t sqrt(t (ko - ks) / c), real only for ko > ks.
  const UnitVector3 g = out.lines[0];
  Point3 apex;
  Vector3 into;
  point3_diff(into, cone->base.centre, *cone->apex(&apex));
  UnitVector3 m = n;
  if (vec3_dot(into, n) < 0.0) unit3_neg(m, m);
  const double along_n = vec3_dot(n, m);
  const Vector3 gv = g;
  const double ko = -other->normal_curvature(&p, &gv, nullptr) * along_n;
  double ks = 0.0;
  if (torus != nullptr) {
    // The sheet bends along g as the tube circle through the pole, about its centre q.
    Vector3 radial, axial;
    vec3_sub(radial, g, vec3_scale(axial, vec3_dot(g, torus->axis), torus->axis));
    UnitVector3 e;
    vec3_normalise(e, radial);
    const Point3 q = point3_offset(torus->centre, torus->major_radius, e);
    Vector3 to_centre;
    point3_diff(to_centre, q, p);
    ks = vec3_dot(to_centre, m) / (torus->minor_radius * torus->minor_radius);
  }
  const double excess = ko - ks;
  const double bending = std::fmax(std::fabs(ko) + std::fabs(ks), 1.0 / step);
  if (std::fabs(excess) <= SECOND_ORDER_BAND * (std::fabs(ko) + std::fabs(ks) + TORUS_APEX_BRANCH_STEP / step)) {
    // Bendings this close leave the terms of the next orders to decide near the point: the
    // sections say how the surfaces meet, and where bending still decides they must agree.
    const SingularProbe probe = singular_point_probe(cone, torus, p, g, other, step);
    const bool decided = std::fabs(excess) > g_direction_tolerance * bending;
    if (decided && probe.count != (excess > 0.0 ? 2 : 0)) raise_error(MSG_OPERATION_FAILED);
    out.count = probe.count;
    out.probed = true;
    out.lines[1] = g;
    for (int i = 0; i < probe.count; ++i) out.beside[i] = probe.beside[i];
    return out;
  }
  if (excess < 0.0) {
    out.count = 0;
    return out;
  }
  const Point3 on_line = point3_offset(p, step, g);
  UnitVector3 n_cone;
  cone->normal_at_point(&n_cone, &on_line, nullptr);
  const double c = -cone->curvature_across_at_point(&on_line, &g, nullptr) * vec3_dot(n_cone, m) * step;
  if (!(c > 0.0)) raise_error(MSG_OPERATION_FAILED);
  const double across = step * std::sqrt(step * excess / c);
  Vector3 w_raw;
  UnitVector3 w;
  vec3_normalise(w, vec3_cross(w_raw, m, g));
  out.lines[1] = g;
  for (int i = 0; i < 2; ++i) {
    const Point3 lifted = point3_offset(on_line, 0.5 * ko * step * step, m);
    out.beside[i] = point3_offset(lifted, i == 0 ? across : -across, w);
  }
  return out;
}

Vector3 SingularPointBranches::along_smooth(const UnitVector3 &smooth_normal) const {
  // Across the touching line the singular surface's nearest point to a point of the plane is p.
  if (!tangent) return torus_across_axis(smooth_normal);
  if (!probed) return lines[0];
  // Along the line itself a contact of higher order leaves a gap below rounding: a little off it.
  Vector3 across;
  vec3_cross(across, smooth_normal, lines[0]);
  const Vector3 g = lines[0];
  const double c = std::cos(PROBED_SIDE_TURN), s = std::sin(PROBED_SIDE_TURN);
  return Vector3(c * g.x + s * across.x, c * g.y + s * across.y, c * g.z + s * across.z);
}

void singular_branches_traced(const SurfaceIntersection *list, const SingularPointFound &point) {
  const Point3 &p = point.at;
  const SingularPointBranches &found = point.found;
  if (!found.probed || found.count == 0) return;
  int ends = 0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    for (const IntersectionEndPoint *e : {r->start, r->end}) {
      if (e != nullptr && point3_distance(e->position, p) < g_resolution) ++ends;
    }
  }
  if (ends < found.count) raise_error(MSG_OPERATION_FAILED);
}

SurfaceIntersection *singular_touching_record(const Point3 &p, const SurfaceDef *a, const Vector3 &along_a,
                                              const SurfaceDef *b, const Vector3 &along_b) {
  return ssi_touching_point_record(p, SSI_ORDINARY, side_code(p, a, along_a, b), side_code(p, b, along_b, a));
}

MarchPoint *singular_point_branch(const SingularPointBranches &found, int i, const SurfaceDef *a, const SurfaceDef *b,
                                  int side, const Param2 *uv) {
  const UnitVector3 &g = found.lines[i];
  UnitVector3 na, nb;
  a->normal_at_point(&na, &found.beside[i], nullptr);
  b->normal_at_point(&nb, &found.beside[i], nullptr);
  Vector3 runs;
  const bool leaves = vec3_dot(vec3_cross(runs, na, nb), g) > 0.0;
  UnitVector3 tangent = g;
  if (!leaves) unit3_neg(tangent, tangent);
  const Vector3 tv = tangent;
  ParamDir2 direction;
  (side == 0 ? a : b)->param_direction(&direction, &tv, uv);
  auto *branch = side == 0 ? new MarchPoint(&tangent, &direction, nullptr) : new MarchPoint(&tangent, nullptr, &direction);
  branch->direction_code = leaves ? MARCH_BRANCH_ENTERING : MARCH_BRANCH_LEAVING;
  return branch;
}
