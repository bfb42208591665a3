#pragma once
// The cones of cone_shapes.h as OpenCASCADE surfaces on the same frame. Included only where
// OpenCASCADE is installed.

#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/cone_shapes.h"

namespace cone_shapes {

inline Handle(Geom_Surface) peer_surface(const ConeShape &shape) {
  const ConeDef cone = make_cone(shape);
  const gp_Ax3 frame(gp_Pnt(cone.base.centre.x, cone.base.centre.y, cone.base.centre.z),
                     gp_Dir(cone.base.normal.x, cone.base.normal.y, cone.base.normal.z),
                     gp_Dir(cone.base.major_axis.x, cone.base.major_axis.y, cone.base.major_axis.z));
  const double radius = vec3_length(cone.base.major_axis);
  if (shape.half_angle_deg == 0.0) return new Geom_CylindricalSurface(frame, radius);
  return new Geom_ConicalSurface(frame, shape.half_angle_deg * PI / 180.0, radius);
}

}  // namespace cone_shapes
