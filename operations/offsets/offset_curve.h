#pragma once
// Offsets of curves and half-edges sideways in the plane normal to a direction: the curve side of
// the planar wire offset. The offset point of base point P with tangent T is
// P + distance unit(T x direction); lines and circles offset exactly, ellipses and splines through
// spline data.

#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class HalfEdge;
class TraceOption;
struct SplineCurveData;

// Level 30: a spline that cannot be offset.
extern TraceOption trace_offset_curve;

// The name of the double option that sets the offset tolerance: the drafted sweep's tolerance,
// which it sets around its offset calls.
extern const char *const OFFSET_TOLERANCE_OPTION;

// The offset of a curve definition over a parameter range. A value record; the base is not owned.
struct OffsetCurve {
  const CurveDef *base;
  Vector3 direction;  // the normal of the offset plane
  double distance;    // signed
  Interval range;     // the part of the base that is offset
  int unset;          // 1 when made without a distance, until add_distance
  int spare = 0;

  // A null range takes the base's full parameter range.
  OffsetCurve(const CurveDef *base_, const Vector3 &direction_, double distance_, const Interval *range_);
  // Without a distance: distance 0 and the unset flag.
  OffsetCurve(const CurveDef *base_, const Vector3 &direction_, const Interval *range_);

  void add_distance(double value);
  // The offset point at base parameter t, written to out when given.
  Point3 point_at(double t, Point3 *out) const;
  // A new heap definition of the offset curve (the caller deletes it), a copy of the base for a
  // distance below the offset tolerance, or null: a circle shrunk to its centre or past it, an
  // ellipse or spline that cannot be offset, a kind without offset.
  CurveDef *make_definition() const;
};

// The offset tolerance: the double option OFFSET_TOLERANCE_OPTION, g_resolution when it is not
// registered, 0 when it holds another kind of value.
double offset_tolerance();

// The offset of the spline by distance in its polygon's plane (direction for a straight polygon),
// toward unit(C' x direction) for a positive distance; a periodic input gives a periodic result.
// Null for a polygon that is not planar or whose first points coincide.
SplineCurveData *spline_offset_in_plane(SplineCurveData *data, const Vector3 &direction, double distance);

// The offset of half-edge h by distance (toward unit(travel x direction) along h for a positive
// distance) as a new free half-edge, a ring of itself, on a new edge between new vertices (one
// vertex when the ends meet) with the source edge's sense; the edge has no curve when the offset
// curve cannot be made.
HalfEdge *half_edge_offset_piece(HalfEdge *h, double distance, const Vector3 &direction);
