#pragma once
// CurveSegment: the stretch of a curve between two parameters, held as its two end points, and
// its trimming to the inner side of a plane.

#include "pointeval/evaluation/curve_point.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/interval.h"

class CurveSegment {
 public:
  CurveSegment() = default;
  CurveSegment(CurveAdaptor *curve, const Interval &range);
  CurveSegment(const CurveSegment &) = default;
  CurveSegment &operator=(const CurveSegment &) = default;

  bool is_empty() const { return start.t == g_unset_double; }
  void make_empty();
  // Shortens the segment to the first stretch on the inner side (C - P) . N <= 0 of the plane,
  // found within tol; a segment wholly outside becomes empty. When the curve comes back inside
  // further on, the segment from there is returned (owned by the caller); else null.
  CurveSegment *trim_to_plane(const Point3 *plane_point, const Vector3 *normal, double tol);

  CurvePoint start;
  CurvePoint end;
};
