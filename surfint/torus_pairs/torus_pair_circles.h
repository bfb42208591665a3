#pragma once
// The circles about a torus axis that the closed-form torus pairs give, and the fixed direction
// across the axis their major axes are built on, so the same torus gives the same circles in every
// pair.
#include "geometry/curves/ellipse_def.h"
#include "runtime/values/vector_types.h"

// Below this length of y x axis the circles' major axes come from the x axis instead.
constexpr double TORUS_CIRCLE_AXIS_SWITCH = 0.1;

// A fixed unit vector perpendicular to the unit axis.
inline UnitVector3 torus_across_axis(const UnitVector3 &axis) {
  Vector3 v;
  vec3_cross(v, g_y_axis, axis);
  if (vec3_length(v) < TORUS_CIRCLE_AXIS_SWITCH) vec3_cross(v, g_x_axis, axis);
  UnitVector3 out;
  vec3_normalise(out, v);
  return out;
}

// The circle about centre in the plane of normal whose major axis (radius included) is major.
inline EllipseDef *torus_pair_circle(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major) {
  return new EllipseDef(&centre, &normal, &major, 1.0, 0.0);
}
