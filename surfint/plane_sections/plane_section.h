#pragma once
// Outlines of surfaces for a view, called plane sections: the curves of a surface where its
// normal N is perpendicular to the view vector V(X) = n + k (R - X) of a SectionPlane. Planes,
// cones and spheres have them in closed form here; tori and spline surfaces are marched. Every
// entry returns a list of records owned by the caller (null for no outline) and, when plane is
// not null, sets *plane to a new PlaneDef holding the outline where the kind gives one (the
// caller owns it), else to null. The box bounds the search on spline surfaces only.

#include "runtime/values/box3.h"
#include "runtime/values/vector_types.h"

class ConeDef;
class PlaneDef;
class SphereDef;
class SplineSurfaceDef;
class SurfaceDef;
class TorusDef;
class TraceOption;
struct SurfaceIntersection;

// Level 30: the surface, its kind, the view and the records of every plane section.
extern TraceOption trace_plane_sections;
constexpr unsigned PLANE_SECTION_TRACE = 30;

// A view: parallel along the unit normal n when the curvature k is 0, else central from the eye
// point R + n / k. k is never negative.
struct SectionPlane {
  // A negative curvature is the same view with n and k negated.
  SectionPlane(const UnitVector3 &normal_, double curvature_, const Point3 &root_);
  // The parallel view along direction (not null): n = unit(direction), k = 0, R the origin.
  explicit SectionPlane(const Vector3 &direction);
  // The central view from eye: n the x axis, k = 1, R = eye - n.
  explicit SectionPlane(const Point3 &eye);

  // n + k (R - x).
  Vector3 &view_vector(Vector3 &out, const Point3 &x) const;

  UnitVector3 normal;
  double curvature;
  Point3 root;
};

// Dispatches by surface kind; 22002 for a kind without plane sections.
SurfaceIntersection *plane_section(const SurfaceDef *surface, const SectionPlane *view, const Box3 *box,
                                   PlaneDef **plane);
// The entry of the analytic surface-pair intersectors: the view (normal, curvature, root).
SurfaceIntersection *plane_section_by(const SurfaceDef *surface, const UnitVector3 *normal, double curvature,
                                      const Point3 *root, const Box3 *box, PlaneDef **plane);
SurfaceIntersection *plane_section_along_direction(const SurfaceDef *surface, const Vector3 *direction,
                                                   const Box3 *box, PlaneDef **plane);
SurfaceIntersection *plane_section_from_eye(const SurfaceDef *surface, const Point3 *eye, const Box3 *box,
                                            PlaneDef **plane);

// A plane has no outline.
SurfaceIntersection *plane_section_plane(PlaneDef **plane);
// The circle where the view's cone or cylinder touches the sphere; one point record for an eye on
// the sphere; none for an eye inside it or at its centre.
SurfaceIntersection *plane_section_sphere(const SphereDef *sphere, const SectionPlane *view, PlaneDef **plane);
// The generators of the cone (or cylinder) along which the view touches it, as lines from the
// base circle's points; on a cone they start or end at one shared apex end point. None for a view
// from inside the cone or along its axis.
SurfaceIntersection *plane_section_cone(const ConeDef *cone, const SectionPlane *view, PlaneDef **plane);
// Circles for a view along the axis (with their plane when they share one) and for a parallel
// view across it; every other view is marched through the torus's apexes and the outline's
// self-crossings.
SurfaceIntersection *plane_section_torus(const TorusDef *torus, const SectionPlane *view, const Box3 *box,
                                         PlaneDef **plane);
// Marched in the surface's parameter box, quietly (a box that cannot be resolved is lost, not an
// error); every open outline curve carries end points.
SurfaceIntersection *plane_section_spline(const SplineSurfaceDef *surface, const SectionPlane *view,
                                          const Box3 *box, PlaneDef **plane);
