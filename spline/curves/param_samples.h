#pragma once
// ParamSamples: points sampled along a curve with their tangents and, on a surface, their
// parameter-plane points and tangents; and the parameter-plane curve through them, one quadratic
// piece between each two consecutive samples, parameterised by sample index.

#include <memory>

#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

struct ParamCurveData;

// The fill value of parameter-plane data a record does not hold: no sampled parameter reaches it.
constexpr double PARAM_SAMPLE_UNSET = -1.0e300;

// One sample, copied out of a ParamSamples record.
struct ParamSample {
  Point3 point;
  Vector3 tangent;
  double parameter;
  Param2 param_point;
  ParamVec2 param_tangent;
  Param2 second_param_point;
  ParamVec2 second_param_tangent;
};

// The record owns its arrays; the four parameter-plane arrays may be null (the second surface's
// are carried into samples but not used by the curve construction).
struct ParamSamples {
  int spare;
  int count;  // negative: |count| samples of a periodic curve
  std::unique_ptr<Point3[]> points;
  std::unique_ptr<Vector3[]> tangents;
  std::unique_ptr<Param2[]> param_points;
  std::unique_ptr<ParamVec2[]> param_tangents;  // read only with param_points
  std::unique_ptr<Param2[]> second_param_points;
  std::unique_ptr<ParamVec2[]> second_param_tangents;

  // Takes the two arrays over, each of |count| entries; the parameter-plane arrays start null.
  ParamSamples(int spare, int count, std::unique_ptr<Point3[]> points,
               std::unique_ptr<Vector3[]> tangents);

  // Sample i; missing arrays and the parameter give PARAM_SAMPLE_UNSET.
  ParamSample sample(int i) const;
};

// The curve through the samples' parameter points, tangent to their parameter tangents where the
// tangent lines meet between two samples, over [0, |count| - 1]. Open, closed when the first and
// last points meet, periodic when their unit tangents agree too or when the count is negative.
// 104001 for fewer than two samples or no parameter points.
ParamCurveData *param_curve_through_samples(const ParamSamples &samples);
// The piece from a to b over [a.parameter, b.parameter].
ParamCurveData *param_segment_between_samples(const ParamSample &a, const ParamSample &b);
// The quadratic from a to b whose middle control point is param_tangent_lines_meet's; over
// [0, 1], closure unknown (a piece is made to be joined).
ParamCurveData *param_quadratic_segment(const Param2 &a, const ParamVec2 &ta, const Param2 &b,
                                        const ParamVec2 &tb);
// Where the tangent line at a meets the one at b, when that lies ahead of a and before b; else
// the mean of a and b weighted by the other end's tangent length (the midpoint when both are
// null).
Param2 &param_tangent_lines_meet(Param2 &out, const Param2 &a, const ParamVec2 &ta, const Param2 &b,
                                 const ParamVec2 &tb);
