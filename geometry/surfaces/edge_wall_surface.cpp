// Wall surfaces through edge curves.

#include "geometry/surfaces/edge_wall_surface.h"

#include <cmath>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/vector_types.h"

namespace {

// The plane through p with normal unit(a x b).
SurfaceDef *plane_across(const Point3 &p, const Vector3 &a, const Vector3 &b) {
  // Scratch for the cross product, which the constructor of normal then brings to unit length; a
  // and b may have any length but must not be parallel.
  Vector3 across;
  const UnitVector3 normal(vec3_cross(across, a, b));
  const Vector3 n = normal;
  return new PlaneDef(&p, &n);
}

// The plane of the ellipse, its normal along m or against it.
SurfaceDef *ellipse_plane(const EllipseDef &e, bool along_m) {
  const Vector3 n(along_m ? e.normal.x : -e.normal.x, along_m ? e.normal.y : -e.normal.y,
                  along_m ? e.normal.z : -e.normal.z);
  return new PlaneDef(&e.centre, &n);
}

// The cylinder through the ellipse, of sense s.
SurfaceDef *ellipse_cylinder(const EllipseDef &e, double s) {
  // Sine 0 makes the cone a cylinder. The cosine s, +1 or -1, only picks the side its normal
  // points to; the points are the same for both.
  return new ConeDef(&e, k_wall_zero, s);
}

// The sense of the cylinder wall of a circle about a centre on the surface's axis side.
double cylinder_sense(bool negative_radius, const EllipseDef &e, const Point3 &surface_centre) {
  Vector3 offset;
  point3_diff(offset, e.centre, surface_centre);
  // For a positive radius the sense is 1 when the circle's centre lies from the surface's centre
  // along the circle's normal; a negative radius turns that round.
  return negative_radius != (vec3_dot(offset, e.normal) > k_wall_zero) ? 1.0 : -1.0;
}

}  // namespace

// The cast is unchecked, so the curve must be a LineDef. The wall's normal is direction x face
// normal: a line along x on a plane with normal z gives (0, -1, 0).
SurfaceDef *make_wall_surface_line(const CurveDef *curve, const SurfaceDef *surface) {
  const auto *line = static_cast<const LineDef *>(curve);
  if (surface->kind() == SURF_PLANE)
    return plane_across(line->root, line->direction, static_cast<const PlaneDef *>(surface)->normal);
  if (surface->kind() != SURF_CONE) return nullptr;
  UnitVector3 normal;
  // A line on a cone is one of its rulings, along which the normal is constant, so one point
  // serves for the whole wall.
  surface->normal_at_point(&normal, &line->root, nullptr);
  // At the apex the cone has no normal: the next point of the line has one.
  if (vec3_length(normal) == k_wall_zero) {
    Point3 ahead;
    point3_add_vec(ahead, line->root, line->direction);
    surface->normal_at_point(&normal, &ahead, nullptr);
  }
  return plane_across(line->root, line->direction, normal);
}

SurfaceDef *make_wall_surface_ellipse(const CurveDef *curve, const SurfaceDef *surface) {
  const auto &e = *static_cast<const EllipseDef *>(curve);
  const double w = std::sqrt(k_wall_ratio);
  const double major = vec3_length(e.major_axis);
  switch (surface->kind()) {
    case SURF_PLANE: {
      const double mn = vec3_dot(e.normal, static_cast<const PlaneDef *>(surface)->normal);
      return ellipse_cylinder(e, mn > k_wall_zero ? 1.0 : -1.0);
    }
    case SURF_CONE: {
      const auto &cone = *static_cast<const ConeDef *>(surface);
      // True for half angles under 45 degrees, cylinders included: at 30 degrees the cosine 0.866
      // exceeds the sine 0.5, and the ellipse's plane cuts the rulings more squarely than a
      // cylinder would.
      if (std::fabs(cone.cos_half_angle) > std::fabs(cone.sin_half_angle))
        return ellipse_plane(e, cone.cos_half_angle < 0.0);
      const bool axis_along_m = vec3_dot(cone.base.normal, e.normal) > k_wall_zero;
      // The face normal leans along the base normal when A < 0 and against it when A > 0; the
      // sense is 1 when that lean agrees with the ellipse's normal.
      return ellipse_cylinder(e, (cone.sin_half_angle < 0.0) != axis_along_m ? -1.0 : 1.0);
    }
    case SURF_SPHERE: {
      const auto &sphere = *static_cast<const SphereDef *>(surface);
      const bool negative = sphere.radius < 0.0;
      // On a sphere of radius 10 the limit is 7.07: a circle of radius 6 gets the cylinder, one of
      // radius 9 its plane.
      if (major <= std::fabs(sphere.radius) * w)
        return ellipse_cylinder(e, cylinder_sense(negative, e, sphere.centre));
      return ellipse_plane(e, negative);
    }
    case SURF_TORUS: {
      const auto &torus = *static_cast<const TorusDef *>(surface);
      const bool negative = torus.minor_radius < 0.0;
      if (std::fabs(vec3_dot(e.normal, torus.axis)) < w) return ellipse_plane(e, negative);
      // With radii 10 and 2 the limit is 1.41: a circle of radius 11 about the axis gets the
      // cylinder, while 11.8 and 8.2 get planes with opposite normals, being on the outer and
      // inner side of the tube.
      if (std::fabs(major - torus.major_radius) <= std::fabs(torus.minor_radius) * w)
        return ellipse_cylinder(e, cylinder_sense(negative, e, torus.centre));
      return ellipse_plane(e, negative == (major > torus.major_radius));
    }
    default:
      return nullptr;
  }
}

SurfaceDef *make_curve_surface_intersector(const CurveDef *curve, const SurfaceDef *surface,
                                           const ParamCurveDef *pcurve) {
  if (curve == nullptr || surface == nullptr) return nullptr;
  SurfaceDef *wall = nullptr;
  if (curve->kind() == CURVE_LINE) wall = make_wall_surface_line(curve, surface);
  if (curve->kind() == CURVE_ELLIPSE) wall = make_wall_surface_ellipse(curve, surface);
  if (wall != nullptr) return wall;
  // Reached for other curve kinds and when a maker above returned null for the surface; only this
  // wall uses pcurve.
  return new NormalRuledSurfaceDef(curve, surface, pcurve);
}
