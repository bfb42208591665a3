#pragma once
// The curve-surface pair routines of spline curves against every surface kind, of lines and
// ellipses against spline surfaces, and of lines and ellipses against normal-ruled surfaces. Each
// classifies the bounds' ends first (19001 for null bounds) and answers a list ascending in the
// curve parameter, clipped to the bounds and the box.

#include "geometry/curves/curve_bounds.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class ConeDef;
class CurveDef;
class EllipseDef;
class LineDef;
class NormalRuledSurfaceDef;
class PlaneDef;
class SphereDef;
class SplineCurveDef;
class SplineSurfaceDef;
class SurfaceDef;
class TorusDef;
struct Interval;

// The parameters of the bounded piece: an open end takes the end of the curve's range.
Interval csi_bounded_params(const CurveDef *curve, const CurveBounds *bounds);

// A spline curve made on a plane or sphere that is the one given lies in it: the coincident
// result, whatever the solve would find.
IntersectionPoint *csi_spline_plane(const SplineCurveDef *curve, const PlaneDef *plane, CurveBounds *bounds,
                                    const Box3 *box);
IntersectionPoint *csi_spline_sphere(const SplineCurveDef *curve, const SphereDef *sphere, CurveBounds *bounds,
                                     const Box3 *box);
IntersectionPoint *csi_spline_cone(const SplineCurveDef *curve, const ConeDef *cone, CurveBounds *bounds,
                                   const Box3 *box);
IntersectionPoint *csi_spline_torus(const SplineCurveDef *curve, const TorusDef *torus, CurveBounds *bounds,
                                    const Box3 *box);
IntersectionPoint *csi_spline_spline(const SplineCurveDef *curve, const SplineSurfaceDef *surface,
                                     CurveBounds *bounds, const Box3 *box);

// The bounded piece of the line (open ends take the limits of the line inside the box and the
// surface's box: the bounds' parameters are overwritten) as a spline, against the spline surface.
IntersectionPoint *csi_line_spline(const LineDef *line, const SplineSurfaceDef *surface, CurveBounds *bounds,
                                   const Box3 *box);
IntersectionPoint *csi_ellipse_spline(const EllipseDef *ellipse, const SplineSurfaceDef *surface, CurveBounds *bounds,
                                      const Box3 *box);

// The curve c, the intersection of the surfaces s1 and s2, against the normal-ruled surface k:
// its defining curve is cut with s1 (and, where that does not decide, with s2), and the points on
// c are kept, with k's surface parameter and the sides of k either side.
IntersectionPoint *csi_kind20_general(const CurveDef *c, const SurfaceDef *s1, const SurfaceDef *s2,
                                      const NormalRuledSurfaceDef *k, CurveBounds *bounds, const Box3 *box);
// The line as the meeting of two planes through it, one across the surface near it.
IntersectionPoint *csi_line_kind20(const LineDef *line, const NormalRuledSurfaceDef *surface, CurveBounds *bounds,
                                   const Box3 *box);
// The ellipse as the meeting of its plane and the cylinder on it.
IntersectionPoint *csi_ellipse_kind20(const EllipseDef *ellipse, const NormalRuledSurfaceDef *surface,
                                      CurveBounds *bounds, const Box3 *box);
// The spline curve's meetings with the surface's defining curve (the curve-pair search, within the
// two curves' fit tolerances), with the sides of the surface either side of each.
IntersectionPoint *csi_spline_kind20(const SplineCurveDef *curve, const NormalRuledSurfaceDef *surface,
                                     CurveBounds *bounds, const Box3 *box);
