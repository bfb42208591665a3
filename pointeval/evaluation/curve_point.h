#pragma once
// CurvePoint: a parameter t on a curve with the position and derivatives evaluated so far.
// CurveAdaptor: a curve definition (not owned) bound to the parameter range worked on, with the
// sampling of that range by the turning of the tangent.

#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class CurveAdaptor;
class CurveSplitNode;

class CurvePoint {
 public:
  CurvePoint();
  CurvePoint(CurveAdaptor *adaptor, double t);

  // Evaluates to level (0..3) and returns the level recorded. Only an exact spline curve has a
  // third derivative: elsewhere it is the zero vector and the level recorded 2, so that a later
  // request for level 3 evaluates again.
  int evaluate(int wanted);
  // The derivative of the unit tangent with respect to t.
  Vector3 &tangent_derivative(Vector3 &out);
  // t moved by whole periods into the range of a periodic curve; the point is not moved.
  double param_in_period() const;

  CurveAdaptor *adaptor = nullptr;
  double t;
  Point3 position;
  Vector3 first;
  Vector3 second;
  Vector3 third;
  int level = -1;
};

class CurveAdaptor {
 public:
  // Without curve, over the unit interval.
  CurveAdaptor() = default;
  CurveAdaptor(const CurveDef *curve, double low, double high);
  CurveAdaptor(const CurveAdaptor &) = delete;
  // Takes curve and range; the split tree is dropped, never shared.
  CurveAdaptor &operator=(const CurveAdaptor &other);
  ~CurveAdaptor();

  // The root of the tree of spline pieces over the range, built on first use; null for a curve
  // that is not a spline or has no spline data.
  CurveSplitNode *split_tree();

  // Points from range.low to range.high whose unit tangents turn by a bounded angle between
  // neighbours, a spline curve's inner knots among them: a heap array of count points that the
  // caller frees with std::free.
  CurvePoint *sample_by_turning(int *count);

  const CurveDef *curve = nullptr;
  Interval range = Interval(0.0, 1.0);
  CurveSplitNode *tree = nullptr;  // owned
};
