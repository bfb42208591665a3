#pragma once
// CurveEvaluator: a curve as one user sees it, under a transform and possibly reversed, made by
// CurveEntity::make_evaluator. It owns its transformed definition.

#include "runtime/values/vector_types.h"

class CurveDef;

class CurveEvaluator {
 public:
  // Takes ownership of definition (may be null: a curve without geometry).
  explicit CurveEvaluator(CurveDef *definition);
  virtual ~CurveEvaluator();
  CurveEvaluator(const CurveEvaluator &) = delete;
  CurveEvaluator &operator=(const CurveEvaluator &) = delete;

  // The curvature vector at p, whose parameter t (may be null) is the hint; the zero vector for a
  // curve without geometry.
  virtual Vector3 *curvature(Vector3 *out, const Point3 *p, const double *t) const;

  const CurveDef *definition() const { return definition_; }

 private:
  CurveDef *definition_;
};
