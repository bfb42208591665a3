/*
 * Splits vectors into parts along and square to a revolution axis, giving spheres and tori their
 * second direction, their longitude direction with its derivative, and the circle through a
 * surface point.
 */
#include "geometry/surfaces/surface_axis_frame.h"

#include "geometry/curves/ellipse_def.h"
#include "runtime/settings/tolerance.h"

Vector3 &surface_axis_second_direction(Vector3 &out, const UnitVector3 &axis,
                                       const UnitVector3 &ref_direction, int mirrored) {
  vec3_cross(out, axis, ref_direction);
  if (mirrored) vec3_neg(out, out);
  return out;
}

void surface_axis_longitude(double cv, double sv, const Vector3 &r, const Vector3 &s, Vector3 &d,
                            Vector3 &d_prime) {
  // r and s are read again after d is written, so d must not be the same object as either.
  d = Vector3(cv * r.x + sv * s.x, cv * r.y + sv * s.y, cv * r.z + sv * s.z);
  d_prime = Vector3(-sv * r.x + cv * s.x, -sv * r.y + cv * s.y, -sv * r.z + cv * s.z);
}

EllipseDef *surface_axis_parallel(const Point3 &centre, const UnitVector3 &axis, int mirrored,
                                  const Point3 &p) {
  Vector3 q, h, w;
  point3_diff(q, p, centre);
  vec3_scale(h, vec3_dot(q, axis), axis);
  // w is q less its part along the axis, so its length is the circle's radius and its tip is p.
  vec3_sub(w, q, h);
  if (vec3_length(w) < g_resolution) return nullptr;
  Point3 ring_centre;
  point3_add_vec(ring_centre, centre, h);
  UnitVector3 normal = axis;
  if (mirrored) unit3_neg(normal, normal);
  return new EllipseDef(&ring_centre, &normal, &w, 1.0);
}
