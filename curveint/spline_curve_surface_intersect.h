#pragma once
// Where the spline curve of a spline curve holder meets a plane, cone, sphere, torus or spline
// surface, in the holder's own parameter. The analytic kinds are solved exactly, knot span by knot
// span: each span in power form over [0, 1] is a rational polynomial curve substituted into the
// surface's implicit equation. Lists are ascending, carry containment states on both sides and
// tangent ranges, and belong to the caller. A curve that lies in the surface altogether answers
// one record {CS_ON, CS_ON} at its start.

#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"
#include "runtime/values/interval.h"

class ConeDef;
class PlaneDef;
class SphereDef;
class SurfaceDef;
class TorusDef;
struct SplineCurveData;

// The parameter interval of the index-th knot span (0 the first; a span between equal knots is
// empty); the empty interval for a null holder or an index outside the spans.
Interval &spline_curve_span(Interval &out, int index, const SplineCurveData *data);

// The meetings inside box (null: everywhere); tol is how far the holder's curve may be from the
// curve it stands for: contacts within max(tol, g_resolution) count. A curve of a degree above the
// library's work limit (SPL_POOL_MAX_DEGREE) raises 102005.
IntersectionPoint *spline_curve_plane_intersect(const SplineCurveData *data, const PlaneDef *plane, double tol,
                                                const Box3 *box);
IntersectionPoint *spline_curve_cone_intersect(const SplineCurveData *data, const ConeDef *cone, double tol,
                                               const Box3 *box);
IntersectionPoint *spline_curve_sphere_intersect(const SplineCurveData *data, const SphereDef *sphere, double tol,
                                                 const Box3 *box);
IntersectionPoint *spline_curve_torus_intersect(const SplineCurveData *data, const TorusDef *torus, double tol,
                                                const Box3 *box);
// Against a spline surface: the second curve-surface intersector on an exact curve over a copy of
// the data, its records cut to the box. A piece lying in the surface gives two records, after
// CS_ON at its start and before CS_ON at its end.
IntersectionPoint *spline_curve_surface_intersect(const SplineCurveData *data, const SurfaceDef *surface, double tol,
                                                  const Box3 *box);
