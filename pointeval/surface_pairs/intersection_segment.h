#pragma once
// IntersectionSegment: the Hermite segment between the current point and the candidate of a
// trace step, whose curve points lie on the true intersection: a segment parameter predicts
// parameters on both surfaces from the cubic, and the problem's working pair is corrected onto
// both surfaces from there. Made on the stack for one step test; owns nothing.

#include "pointeval/local_models/hermite_segment.h"
#include "runtime/values/param2.h"

class SurfacePairProblem;
struct TraceStep;

class IntersectionSegment : public HermiteSegment {
 public:
  // Between the step's current point and candidate, with the unit end tangents t0 and t1 (in
  // the pairs' own orientation; turned for a backward trace).
  IntersectionSegment(SurfacePairProblem *problem, TraceStep *step, const UnitVector3 &t0,
                      const UnitVector3 &t1);

  void curve_point(Point3 &point, Vector3 &tangent, Vector3 *curvature, double s) override;
  // The curvature vector at segment parameter s by a finite difference of tangents towards the
  // segment's inside; zero when no distinct neighbour point can be had.
  Vector3 estimate_curvature(const Point3 &p, const Vector3 &t, double s);

  SurfacePairProblem *problem;
  TraceStep *step;
  ParamVec2 start_first, start_second;  // parameter tangents at the start, scaled to the chord
  ParamVec2 end_first, end_second;
  Param2 first_a, first_b, second_a, second_b;  // the ends' parameters on both surfaces
  int curvature_estimated = 0;
};
