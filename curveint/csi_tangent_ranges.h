#pragma once
// Finishing steps of the closed-form curve-surface routines: the parameter stretch over which a
// touching curve stays within the resolution of the surface, merged where stretches overlap; and
// what a curve does at the singular points of cones and of tori whose tube reaches the axis,
// which the algebraic solution cannot classify.

#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class ConeDef;
class CurveDef;
class SurfaceDef;
class TorusDef;

// A touching record (a state CS_TOUCH_INSIDE or CS_TOUCH_OUTSIDE) gets the range over which the
// curve stays within the resolution, from how differently the curve and the surface bend; other
// records are left alone.
void csi_tangent_range(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface);
// Ranges on every record, then records whose ranges overlap (across the seam of a periodic curve
// too) become one.
IntersectionPoint *csi_refine_tangent_hits(IntersectionPoint *list, const CurveDef *curve, const SurfaceDef *surface);
// The curve's passages through the points where a torus whose tube reaches the axis meets it,
// merged into list.
IntersectionPoint *csi_torus_apex_hits(IntersectionPoint *list, const CurveDef *curve, const TorusDef *torus,
                                       const Box3 *box);
// The curve's passage through a cone's apex, merged into list.
IntersectionPoint *csi_cone_apex_hit(IntersectionPoint *list, const CurveDef *curve, const ConeDef *cone,
                                     const Box3 *box);
// The curvature difference of curve and surface at a record, floored so that a range stays
// bounded: |(-K).n - ks| raised to a share of the largest curvature present and to a floor.
double csi_curvature_difference(const Vector3 &curvature, const UnitVector3 &tangent, const UnitVector3 &normal,
                                const SurfaceDef *surface, const Point3 &at);
