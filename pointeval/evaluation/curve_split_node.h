#pragma once
// CurveSplitNode: a node of the lazily split tree of a spline curve: its own piece, the two
// halves after a split at a knot near its middle, and the cones of its tangent directions.

#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"

struct SplineCurveData;

// The value a piece over range with the given span boundaries (count + 1 increasing values for
// count spans) is split at: the knot nearest the middle, never an end; the middle itself for a
// single span or when no span holds it.
double split_value_in_spans(const Interval &range, const double *boundaries, int count);

// The smallest cone holding two cones (unit axes, half-angles in radians).
void unite_cones(const Vector3 &axis1, double angle1, const Vector3 &axis2, double angle2,
                 Vector3 *axis, double *angle);

class CurveSplitNode {
 public:
  // Takes the piece over.
  explicit CurveSplitNode(SplineCurveData *piece);
  CurveSplitNode(const CurveSplitNode &other);
  CurveSplitNode &operator=(const CurveSplitNode &) = delete;
  ~CurveSplitNode() { destroy(); }

  // Drops piece and subtrees and takes a copy of src's piece; a copy of the node.
  CurveSplitNode assign(const CurveSplitNode &src);
  void destroy();
  // The half-angles of the first cone and of the tighter one, each computed once; cone_axis is
  // the axis of the one computed last.
  double cone_angle();
  double fine_cone_angle();
  // 1 when the node has (or now has) its two halves; 0 when the split value falls on an end.
  int split();

  SplineCurveData *piece;
  CurveSplitNode *child_after = nullptr;
  CurveSplitNode *child_before = nullptr;
  Vector3 cone_axis = Vector3(1.0, 0.0, 0.0);
  double cone;
  double fine_cone;
};

// The tangent cone of a spline: variant 1 the library's cone of the whole piece, variant 0 a
// tighter one from its two halves when that is narrower. Both hold every unit tangent.
void spline_curve_tangent_cone(const SplineCurveData *piece, int variant, Vector3 *axis,
                               double *half_angle);
