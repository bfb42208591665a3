#pragma once
// CurveBounds: the piece of a curve a curve-surface intersection is asked about, start then end,
// each end with a point, a parameter and what is known of it. The curve-surface intersector
// itself lives higher up; the layers between it and this one reach it through g_csi_intersect.

#include <cstdio>

#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class EllipseDef;
class PlaneDef;
class SurfaceDef;

enum BoundKind : int {
  BOUND_OPEN = 0,   // no end point: the curve runs on (point and parameter may hold its range end)
  BOUND_POINT = 1,  // a given end point, not yet classified against the surface
  BOUND_OFF = 2,    // a given end point off the surface (or outside the box)
  BOUND_ON = 3,     // a given end point on the surface inside the box
};

struct CurveBoundEnd {
  Point3 point;
  double parameter;
  int kind;  // a BoundKind
  bool bounded() const { return kind != BOUND_OPEN; }
};

struct CurveBounds {
  // Given ends are BOUND_POINT; a null point is an open end whose point and parameter stay unset.
  CurveBounds(const Point3 *p0, double t0, const Point3 *p1, double t1);
  // Given ends are BOUND_ON when their flag is set, else BOUND_OFF.
  CurveBounds(int on0, const Point3 *p0, double t0, int on1, const Point3 *p1, double t1);
  // The piece of curve from p0 to p1 (null: the range end, open). On a periodic curve the end
  // parameter is moved one period on when it does not exceed the start, so the piece runs
  // forward across the seam; p0 = p1 is then the whole curve once.
  CurveBounds(const CurveDef *curve, const Point3 *p0, const Point3 *p1);

  CurveBoundEnd start;
  CurveBoundEnd end;
};

// For each end the point, parameter and kind name, a fixed text for an open end, and another for
// a null record.
void curve_bounds_debug_print(const CurveBounds *bounds, FILE *stream);
const char *bound_kind_name(int kind);

// The curve-surface intersector (installed at load by the layer that holds it): the meetings of
// curve with surface over bounds and inside box (null: everywhere), ascending in the curve's
// parameter; the list belongs to the caller. The bounds may be changed by the call.
using CsiIntersectFn = IntersectionPoint *(*)(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                              const Box3 *box);
extern CsiIntersectFn g_csi_intersect;
// The ellipse-plane routine on its own, for the surface-pair intersectors that cut a boundary
// circle of one surface with a plane.
using CsiEllipsePlaneFn = IntersectionPoint *(*)(const EllipseDef *ellipse, const PlaneDef *plane,
                                                 CurveBounds *bounds, const Box3 *box);
extern CsiEllipsePlaneFn g_csi_ellipse_plane;
