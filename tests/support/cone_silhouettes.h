#pragma once
// The silhouette records the cone-cone configuration routines take: the generators of a cone
// along which its tangent plane passes through the other cone's apex (a cylinder's apex lies at
// infinity along its axis). They are the cone's lines in the polar plane of that apex, cut by the
// plane-cone intersector, each directed along the cone's axis and bounded at the apex.
#include <cmath>

#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"

// The silhouette records of cone seen from eye's apex (or from infinity along its axis), in the
// plane-cone intersector's order; null when the eye looks from inside.
inline SurfaceIntersection *cone_silhouettes(const ConeDef &cone, const ConeDef &eye) {
  const EllipseDef &base = cone.base;
  UnitVector3 u, w;
  vec3_normalise(u, base.major_axis);
  Vector3 cross;
  vec3_normalise(w, vec3_cross(cross, base.normal, u));
  const double a = vec3_length(base.major_axis), k = cone.sin_half_angle / cone.cos_half_angle;
  const double rho2 = base.ratio * base.ratio;
  const bool at_infinity = eye.is_cylinder() != 0;
  // The polar plane of the eye point (x, y, h in the cone's frame, homogeneous weight 0 or 1)
  // with respect to x^2 + y^2 / rho^2 = (a + k h)^2.
  Vector3 e;
  if (at_infinity) {
    e = eye.base.normal;
  } else {
    Point3 apex;
    point3_diff(e, *eye.apex(&apex), base.centre);
  }
  const double weight = at_infinity ? 0.0 : 1.0;
  const double xe = vec3_dot(e, u), ye = vec3_dot(e, w), he = vec3_dot(e, base.normal);
  const double radius_term = a * weight + k * he;
  Vector3 n, part;
  vec3_scale(n, xe, u);
  vec3_add_in_place(n, vec3_scale(part, ye / rho2, w));
  vec3_sub_in_place(n, vec3_scale(part, radius_term * k, base.normal));
  const double length = vec3_length(n);
  // The eye on the axis at the apex's own height, or a cylinder seen along its axis.
  if (length < g_direction_tolerance) return nullptr;
  const double value = radius_term * a / length;
  UnitVector3 normal;
  vec3_normalise(normal, n);
  Point3 root;
  point3_add_vec(root, base.centre, vec3_scale(part, value, normal));
  const Vector3 plane_normal = normal;
  const PlaneDef plane(&root, &plane_normal);
  SurfaceIntersection *section = ssi_plane_cone(&plane, &cone, 0, nullptr);
  SurfaceIntersection *result = nullptr, **tail = &result;
  IntersectionEndPoint *apex_point = nullptr;
  Point3 apex;
  if (!cone.is_cylinder()) apex_point = new IntersectionEndPoint(*cone.apex(&apex));
  for (SurfaceIntersection *r = section; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->curve->kind() != CURVE_LINE) continue;
    auto *line = static_cast<LineDef *>(r->curve->clone());
    if (vec3_dot(line->direction, base.normal) < 0.0) line->reverse();
    IntersectionEndPoint *start = nullptr, *end = nullptr;
    if (apex_point != nullptr) (line->param_of_point(&apex, nullptr) < 0.0 ? start : end) = apex_point;
    *tail = new SurfaceIntersection(line, nullptr, start, end);
    tail = &(*tail)->next;
  }
  lib_free_surface_intersections(&section);
  if (apex_point != nullptr && apex_point->use_count == 0) delete apex_point;
  return result;
}

inline int cone_silhouette_count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}
