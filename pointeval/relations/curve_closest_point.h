#pragma once
// The point of a curve piece nearest a space point: the roots of the foot-point condition along
// the curve, collected by the curve's stepping search, against the piece's two ends.

#include "pointeval/evaluation/point_relation.h"

class CurveDef;

// f(t) = (C(t) - P) . C'(t) / |C'(t)|: the offset from P along the unit tangent, which vanishes
// where C(t) - P is perpendicular to the curve.
class CurveFootRelation final : public CurveRelation {
 public:
  // Neither the adaptor nor the point is owned.
  CurveFootRelation(CurveAdaptor *curve, const Point3 *point_, double tolerance)
      : CurveRelation(curve, tolerance), point(point_) {}

  PointRecord *evaluate_at(CurvePoint *cp) override;

  const Point3 *point;
};

// A curve definition with the parameter interval worked on; the definition is not owned.
struct BoundedCurve {
  const CurveDef *curve = nullptr;
  Interval range;
};

// The point of the adaptor's range nearest p: *distance and *t; 1 when it lies inside the
// range, 0 when it is the nearer end (the low end on a tie). tolerance is the band of the
// foot-point condition (a length).
int curve_closest_point(CurveAdaptor *curve, const Point3 *p, double *distance, double *t,
                        double tolerance);
// The curve definition's own foot point of p: *distance and its parameter *t; 1 when t lies
// more than g_resolution inside both ends of the range.
int curve_def_closest_point_inside(const BoundedCurve *curve, const Point3 *p, double *distance,
                                   double *t);
