#include "sweep/sweep_ellipses.h"

#include <cmath>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"

EllipseDef *sweep_circle_through_point(EllipseDef *out, const EllipseDef *path, const Point3 *p) {
  const UnitVector3 &x = path->normal;
  Vector3 to_p;
  point3_diff(to_p, *p, path->centre);
  Vector3 lift;
  vec3_scale(lift, vec3_dot(to_p, x), x);
  Point3 centre;
  point3_add_vec(centre, path->centre, lift);
  Vector3 w;
  point3_diff(w, *p, centre);
  UnitVector3 u;
  vec3_normalise(u, path->major_axis);
  Vector3 v_raw;
  unit3_cross_vec(v_raw, x, u);
  UnitVector3 v;
  vec3_normalise(v, v_raw);
  // p = c' + A (cos t u + r sin t v) for the major radius A of the similar ellipse.
  const double along_major = vec3_dot(w, u);
  const double along_minor = vec3_dot(w, v) / path->ratio;
  Vector3 major;
  vec3_scale(major, std::sqrt(along_major * along_major + along_minor * along_minor), u);
  *out = EllipseDef(&centre, &x, &major, path->ratio);
  return out;
}

EllipseDef *ellipse_project_to_plane(EllipseDef *out, const EllipseDef *ellipse, const PlaneDef *plane) {
  const UnitVector3 &n = plane->normal;
  const Vector3 &a = ellipse->major_axis;
  const Vector3 b = ellipse->minor_axis();
  const double a_n = vec3_dot(a, n);
  const double b_n = vec3_dot(b, n);
  Vector3 a_drop, b_drop, a_flat, b_flat;
  vec3_sub(a_flat, a, vec3_scale(a_drop, a_n, n));
  vec3_sub(b_flat, b, vec3_scale(b_drop, b_n, n));
  // The projected conjugate semi-diameters a', b' meet at right angles unless both axes tilt out
  // of the plane; then the principal directions are a' and b' turned by t.
  double t = 0.0;
  if (std::fabs(a_n) >= g_resolution && std::fabs(b_n) >= g_resolution) {
    t = 0.5 * std::atan2(2.0 * b_n * a_n, vec3_dot(b_flat, b_flat) - vec3_dot(a_flat, a_flat));
  }
  const double c = std::cos(t);
  const double s = std::sin(t);
  Vector3 e1{c * a_flat.x + s * b_flat.x, c * a_flat.y + s * b_flat.y, c * a_flat.z + s * b_flat.z};
  Vector3 e2{c * b_flat.x - s * a_flat.x, c * b_flat.y - s * a_flat.y, c * b_flat.z - s * a_flat.z};
  double ratio = vec3_length(e2) / vec3_length(e1);
  if (ratio > 1.0) {
    e1 = e2;
    ratio = 1.0 / ratio;
  }
  if (std::fabs(ratio - 1.0) < g_direction_tolerance) ratio = 1.0;
  Point3 centre = ellipse->centre;
  Vector3 offset;
  point3_diff(offset, centre, plane->root);
  Vector3 drop;
  point3_sub_vec_in_place(centre, vec3_scale(drop, vec3_dot(offset, n), n));
  *out = EllipseDef(&centre, &n, &e1, ratio);
  return out;
}
