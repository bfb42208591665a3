#pragma once
// Small geometric queries the sweep's builders ask of half-edges and splines.

#include <vector>

#include "geometry/curves/curve_def.h"
#include "runtime/values/vector_types.h"

class EllipseDef;
class HalfEdge;
class SurfaceDef;
struct SplineCurveData;

// The kind of the half-edge's curve; 0 without one.
CurveKind half_edge_curve_kind(const HalfEdge *half_edge);
// The sweeps copy and sweep lines, ellipses and splines: a curve of another kind is refused (2002).
void sweep_check_curve_kind(const HalfEdge *half_edge);
// The half-edge's ellipse; the half-edge must lie on one.
const EllipseDef *half_edge_ellipse(const HalfEdge *half_edge);
// The ellipse's normal in the half-edge's direction of use.
UnitVector3 half_edge_ellipse_normal(const HalfEdge *half_edge);

double point_distance(const Point3 &a, const Point3 &b);
// The surface's normal at p, a point on it.
UnitVector3 surface_normal_at(const SurfaceDef *surface, const Point3 &p);
// The foot of p on the axis through axis_point.
Point3 foot_on_axis(const Point3 &p, const Point3 &axis_point, const UnitVector3 &axis);

UnitVector3 half_edge_start_direction(const HalfEdge *half_edge);
UnitVector3 half_edge_end_direction(const HalfEdge *half_edge);

// The half-edges of the ring from first, in order along next; a ring that runs on past the pool's
// count raises 12001.
std::vector<HalfEdge *> sweep_ring_half_edges(HalfEdge *first);

// The component of v perpendicular to axis: (v . u) u, u = unit(axis x (v x axis)).
Vector3 *sweep_radial_component(Vector3 *out, const Vector3 *v, const Vector3 *axis);
inline Vector3 radial_part(const Vector3 &v, const UnitVector3 &axis) {
  Vector3 out;
  const Vector3 a = axis;
  return *sweep_radial_component(&out, &v, &a);
}

// The shape of a spline's control polygon.
enum SweepPolygonShape : int {
  POLYGON_PLANE = 1,         // normal set
  POLYGON_NOT_PLANE = 0,
  POLYGON_STRAIGHT = -1,     // or fewer than three points
  POLYGON_START_DOUBLE = -2  // its first points coincide
};
SweepPolygonShape spline_polygon_shape(const SplineCurveData *spline, UnitVector3 *normal);
// Whether the half-edge runs straight: it lies on a line, or on a spline whose control polygon is straight.
bool half_edge_is_straight(const HalfEdge *half_edge);
