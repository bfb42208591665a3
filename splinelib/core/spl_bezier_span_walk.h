#pragma once
// A curve's Bezier spans, one at a time: a copy of the curve with every interior knot raised to
// full multiplicity, read as Euclidean control points and weights per span. Shared by the
// tangent cone and the extreme parameters.

#include "splinelib/spline_library.h"

namespace spl_detail {

class BezierSpanWalk {
 public:
  // Makes the copy; ok() is false for a null curve, one of degree 0 or a failed copy.
  explicit BezierSpanWalk(const SplCurve *curve);
  ~BezierSpanWalk();
  BezierSpanWalk(const BezierSpanWalk &) = delete;
  BezierSpanWalk &operator=(const BezierSpanWalk &) = delete;

  bool ok() const { return copy_ != nullptr; }
  int degree() const { return copy_->degree; }
  int dimension() const { return copy_->dimension; }
  bool rational() const { return copy_->rational != 0; }
  // Moves to the next span of positive length; false after the last. The first call moves to
  // the first span.
  bool next();
  // Of the current span: the Euclidean coordinates of control point i (0 to degree), its weight
  // (1 when not rational) and the span's parameter interval.
  void point(int i, double *out) const;
  double weight(int i) const;
  double start() const { return start_; }
  double end() const { return end_; }
  // The copy, for evaluation.
  SplCurve *curve() const { return copy_; }

 private:
  SplCurve *copy_ = nullptr;
  SplCurveNode *first_ = nullptr;  // first control point of the current span
  double start_ = 0.0;
  double end_ = 0.0;
  bool started_ = false;
};

}  // namespace spl_detail
