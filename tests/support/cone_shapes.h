#pragma once
// Circular cones and cylinders for the cone-pair tests and benchmarks, given by apex, axis and
// half angle (or radius), with their base circle one unit above the apex.

#include <cmath>

#include "geometry/surfaces/cone_def.h"

namespace cone_shapes {

constexpr double PI = 3.14159265358979323846;

// A cone opening along axis from apex; or, with half angle 0, a cylinder of the given radius
// about the axis through apex.
struct ConeShape {
  Point3 apex;
  Vector3 axis;
  double half_angle_deg;  // 0: a cylinder
  double radius;          // of a cylinder
};

inline ConeDef make_cone(const ConeShape &shape) {
  const UnitVector3 axis(shape.axis);
  // Any direction across the axis serves as the major axis of a circular base.
  const Vector3 trial = std::fabs(axis.z) < 0.9 ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
  Vector3 across;
  UnitVector3 u;
  vec3_normalise(u, vec3_cross(across, trial, axis));
  if (shape.half_angle_deg == 0.0) {
    const Vector3 major(u.x * shape.radius, u.y * shape.radius, u.z * shape.radius);
    return ConeDef(&shape.apex, &axis, &major, 1.0, 1.0, 0.0, 1.0);
  }
  const double alpha = shape.half_angle_deg * PI / 180.0;
  const double r = std::tan(alpha);
  const Point3 centre(shape.apex.x + axis.x, shape.apex.y + axis.y, shape.apex.z + axis.z);
  const Vector3 major(u.x * r, u.y * r, u.z * r);
  return ConeDef(&centre, &axis, &major, 1.0, 1.0, std::sin(alpha), std::cos(alpha));
}

}  // namespace cone_shapes
