#pragma once
// The one entry through which the kernel asks where a curve meets a surface, and its dispatch by
// curve kind, then surface kind, to the pair routines.

#include "geometry/curves/curve_bounds.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class CurveDef;
class EndDataCurveDef;
class SurfaceDef;

// The meetings of curve with surface over bounds inside box (null: everywhere), ascending in the
// curve parameter, each with where the curve lies just before and after it. A null curve or
// surface, or a kind no routine takes, gives an empty list. The pair routines raise 19001 for null
// bounds and may change the bounds: a caller does not reuse them. The list belongs to the caller.
IntersectionPoint *csi_intersect(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                 const Box3 *box);

IntersectionPoint *csi_line_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                    const Box3 *box);
IntersectionPoint *csi_ellipse_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                       const Box3 *box);
IntersectionPoint *csi_spline_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                      const Box3 *box);
// A curve known only at its ends: each end that lies on the surface inside the box is classified
// from its tangent and curvature against the surface's; the curve between is never looked at. Null
// bounds are accepted (the records are then not clipped).
IntersectionPoint *csi_end_data_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                        const Box3 *box);
