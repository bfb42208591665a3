/*
 * Computes points, derivatives and principal curvatures of a surface of revolution from the
 * profile's values at one parameter. The work is done in the profile's own position, v = 0, and
 * the results are then turned by v about the axis. The functions keep no state and share one rule
 * for when a point counts as lying on the axis.
 */
#include "geometry/spline/revolved_surface_geometry.h"

#include <cmath>

#include "runtime/settings/tolerance.h"

namespace {

// x turned by the angle (cos, sin) about the unit axis d.
Vector3 &rotated(Vector3 &out, const UnitVector3 &d, double cv, double sv, const Vector3 &x) {
  // Only the part of x across the axis turns; the part along it is kept. With d along z and a
  // quarter turn, (1, 0, 2) becomes (0, 1, 2). d must have unit length.
  Vector3 axial, radial, across;
  vec3_scale(axial, vec3_dot(x, d), d);
  vec3_sub(radial, x, axial);
  unit3_cross_vec(across, d, radial);
  out = Vector3(axial.x + cv * radial.x + sv * across.x, axial.y + cv * radial.y + sv * across.y,
                axial.z + cv * radial.z + sv * across.z);
  return out;
}

void put(UnitVector3 *dir_out, const UnitVector3 &dir, double *k_out, double k) {
  if (dir_out != nullptr) *dir_out = dir;
  if (k_out != nullptr) *k_out = k;
}

}  // namespace

Vector3 &revolved_radius_vector(Vector3 &out, const Point3 &axis_point,
                                const UnitVector3 &axis_direction, const Point3 &p) {
  Vector3 offset, axial;
  point3_diff(offset, p, axis_point);
  vec3_sub(out, offset, vec3_scale(axial, vec3_dot(offset, axis_direction), axis_direction));
  // Snapping to exact zero lets callers test for a point on the axis with == 0.0 and keeps them
  // from dividing by a tiny radius.
  if (vec3_length(out) < g_resolution) out = g_zero_vector;
  return out;
}

void revolved_evaluate(const Point3 &a, const UnitVector3 &d, double v, const Point3 &p,
                       const Vector3 &p1, const Vector3 &p2, Point3 *point, Vector3 *d1,
                       Vector3 *d2) {
  const double sv = std::sin(v), cv = std::cos(v);
  Vector3 r, b, offset;
  revolved_radius_vector(r, a, d, p);
  unit3_cross_vec(b, d, r);
  if (point != nullptr) {
    const double t = vec3_dot(point3_diff(offset, p, a), d);
    *point = Point3(a.x + t * d.x + cv * r.x + sv * b.x, a.y + t * d.y + cv * r.y + sv * b.y,
                    a.z + t * d.z + cv * r.z + sv * b.z);
  }
  if (d1 == nullptr && d2 == nullptr) return;
  if (d1 != nullptr) {
    rotated(d1[0], d, cv, sv, p1);
    // This has the length of r, so it vanishes on the axis.
    d1[1] = Vector3(cv * b.x - sv * r.x, cv * b.y - sv * r.y, cv * b.z - sv * r.z);
  }
  if (d2 == nullptr) return;
  rotated(d2[0], d, cv, sv, p2);
  // Suv is Su turned a further quarter turn, without its axial part.
  Vector3 axial, q, dq;
  vec3_sub(q, p1, vec3_scale(axial, vec3_dot(p1, d), d));
  unit3_cross_vec(dq, d, q);
  d2[1] = Vector3(cv * dq.x - sv * q.x, cv * dq.y - sv * q.y, cv * dq.z - sv * q.z);
  d2[2] = Vector3(-cv * r.x - sv * b.x, -cv * r.y - sv * b.y, -cv * r.z - sv * b.z);
}

void revolved_principal_curvatures(const Point3 &a, const UnitVector3 &d, double v, const Point3 &p,
                                   const Vector3 &p1, const Vector3 &kv, UnitVector3 *dir1,
                                   double *k1, UnitVector3 *dir2, double *k2) {
  const double sv = std::sin(v), cv = std::cos(v);
  UnitVector3 t;
  vec3_normalise(t, p1);
  Vector3 r, w;
  revolved_radius_vector(r, a, d, p);
  const double radius = vec3_length(r);
  // The frame at v = 0: e1 along the parallel, n the surface normal, e2 along the meridian.
  UnitVector3 e1, n, e2;
  vec3_normalise(e1, unit3_cross_vec(w, d, r));
  vec3_normalise(n, vec3_cross(w, t, e1));
  vec3_normalise(e2, vec3_cross(w, n, e1));
  const double t_along = vec3_dot(t, e1), t_across = vec3_dot(t, e2);
  // Here the two principal directions cannot be separated: the point is on the axis, or the
  // profile runs along the parallel. This test must precede the divisions by radius and by
  // t_across squared below.
  if (radius == 0.0 || n.is_null() || std::fabs(t_across) < g_direction_tolerance) {
    UnitVector3 turned;
    vec3_normalise(turned, rotated(w, d, cv, sv, t));
    put(dir1, turned, k1, 0.0);
    put(dir2, UnitVector3(), k2, 0.0);
    return;
  }
  // Curvature is negative where the surface bends towards n. For a profile along z at r = (2, 0,
  // 0), e1 is (0, 1, 0), n is (-1, 0, 0) and e2 is (0, 0, -1), giving -0.5 here and 0 for the
  // meridian.
  const double parallel = vec3_dot(d, e2) / radius;
  // Euler's relation: the profile's normal curvature along t mixes the two principal ones.
  const double meridian = -(vec3_dot(kv, n) + t_along * t_along * parallel) / (t_across * t_across);
  UnitVector3 turned1, turned2;
  vec3_normalise(turned1, rotated(w, d, cv, sv, e1));
  vec3_normalise(turned2, rotated(w, d, cv, sv, e2));
  put(dir1, turned1, k1, parallel);
  put(dir2, turned2, k2, meridian);
}
