#pragma once
// Refinement of raw curve-surface hits found on approximations within a fit tolerance: states made
// consistent, crossings moved onto the surface by a safeguarded Newton iteration, true touches
// given their tangent ranges, near touches that cross split into two crossings and those that miss
// dropped, coincident pieces checked at both ends, and overlapping records merged.

#include "runtime/values/intersection_point.h"
#include "runtime/values/interval.h"

class CurveDef;
class SurfaceDef;

// The list refined against the exact curve and surface; tol is the approximation's fit tolerance,
// and 0 only sets tangent ranges.
IntersectionPoint *csi_spline_curve_core(IntersectionPoint *list, const CurveDef *curve, const SurfaceDef *surface,
                                         double tol);

// Each refines one record of *list, may remove it or insert records after it, and answers the
// record to process next: the one after those it dealt with, or the same record when it must be
// refined again under new states.
IntersectionPoint *csi_refine_crossing(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface,
                                       double tol, IntersectionPoint **list);
IntersectionPoint *csi_refine_tangency(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface,
                                       double tol, IntersectionPoint **list);
IntersectionPoint *csi_refine_coincident(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface,
                                         double tol, IntersectionPoint **list);

// The parameter bracket a refiner keeps its iterates in, from how far the curve may be from the
// surface and how differently the two bend; the record's parameter first moves to the curve's
// point nearest its position.
Interval csi_search_interval(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface, double tol,
                             int crossing);
