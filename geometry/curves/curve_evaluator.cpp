#include "geometry/curves/curve_evaluator.h"

#include "geometry/curves/curve_def.h"

CurveEvaluator::CurveEvaluator(CurveDef *definition) : definition_(definition) {}

CurveEvaluator::~CurveEvaluator() { delete definition_; }

Vector3 *CurveEvaluator::curvature(Vector3 *out, const Point3 *p, const double *t) const {
  if (definition_ == nullptr) return &(*out = g_zero_vector);
  return definition_->curvature_at_point(out, p, t);
}
