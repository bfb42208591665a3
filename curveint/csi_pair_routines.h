#pragma once
// The closed-form pair routines of lines and ellipses with planes, cones, spheres and tori. Each
// classifies the bounds' ends first (19001 for null bounds) and answers a list ascending in the
// curve parameter, clipped to the bounds and the box.

#include "geometry/curves/curve_bounds.h"
#include "runtime/box3.h"
#include "runtime/intersection_point.h"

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

// Inserts record into list after every record of an equal or smaller parameter.
IntersectionPoint *csi_insert_sorted(IntersectionPoint *list, IntersectionPoint *record);
