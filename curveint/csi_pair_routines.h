#pragma once
// The closed-form pair routines of lines and ellipses with planes, cones, spheres and tori. Each
// classifies the bounds' ends first (19001 for null bounds) and answers a list ascending in the
// curve parameter, clipped to the bounds and the box.

#include "geometry/curves/curve_bounds.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class ConeDef;
class EllipseDef;
class LineDef;
class PlaneDef;
class SphereDef;
class TorusDef;

IntersectionPoint *csi_line_plane(const LineDef *line, const PlaneDef *plane, CurveBounds *bounds, const Box3 *box);
IntersectionPoint *csi_line_cone(const LineDef *line, const ConeDef *cone, CurveBounds *bounds, const Box3 *box);
IntersectionPoint *csi_line_sphere(const LineDef *line, const SphereDef *sphere, CurveBounds *bounds,
                                   const Box3 *box);
IntersectionPoint *csi_line_torus(const LineDef *line, const TorusDef *torus, CurveBounds *bounds, const Box3 *box);

IntersectionPoint *csi_ellipse_plane(const EllipseDef *ellipse, const PlaneDef *plane, CurveBounds *bounds,
                                     const Box3 *box);
IntersectionPoint *csi_ellipse_cone(const EllipseDef *ellipse, const ConeDef *cone, CurveBounds *bounds,
                                    const Box3 *box);
IntersectionPoint *csi_ellipse_sphere(const EllipseDef *ellipse, const SphereDef *sphere, CurveBounds *bounds,
                                      const Box3 *box);
IntersectionPoint *csi_ellipse_torus(const EllipseDef *ellipse, const TorusDef *torus, CurveBounds *bounds,
                                     const Box3 *box);

// What the plane section of an ellipse meets of a plane, before any parameter is taken: the
// ellipse-plane routine's points without its records, for the routines that need only the points.
enum EllipsePlaneKind {
  ELLIPSE_PLANE_APART,
  ELLIPSE_PLANE_PARALLEL,  // the planes agree in direction over the ellipse: it lies in the plane or apart
  ELLIPSE_PLANE_CROSS,     // points[0] enters the plane's inside, points[1] leaves it
  ELLIPSE_PLANE_TOUCH,     // points[0], with touch_state and half_width (a distance along the ellipse)
};
struct EllipsePlaneMeeting {
  EllipsePlaneKind kind = ELLIPSE_PLANE_APART;
  Point3 points[2];
  int touch_state = CS_UNDECIDED;
  double half_width = 0.0;
};
// The meeting with the plane through plane_root of unit normal n.
EllipsePlaneMeeting csi_ellipse_plane_meeting(const EllipseDef *ellipse, const Point3 &plane_root,
                                              const UnitVector3 &n);

// Inserts record into list after every record of an equal or smaller parameter.
IntersectionPoint *csi_insert_sorted(IntersectionPoint *list, IntersectionPoint *record);
