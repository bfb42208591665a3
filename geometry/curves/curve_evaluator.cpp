/*
 * Wraps a curve definition for curvature queries and makes such wrappers from a curve entity,
 * whose transformed definition passes to the evaluator that later deletes it.
 */
#include "geometry/curves/curve_evaluator.h"

#include <memory>

#include "geometry/curves/curve_def.h"
#include "model/topology/curve_entity.h"

CurveEvaluator::CurveEvaluator(CurveDef *definition) : definition_(definition) {}

CurveEvaluator::~CurveEvaluator() { delete definition_; }

Vector3 *CurveEvaluator::curvature(Vector3 *out, const Point3 *p, const double *t) const {
  if (definition_ == nullptr) return &(*out = g_zero_vector);
  return definition_->curvature_at_point(out, p, t);
}

CurveEvaluator *CurveEntity::make_evaluator(const Transform *t, int reversed) const {
  // Held until the evaluator owns it, so a failing allocation strands nothing.
  std::unique_ptr<CurveDef> moved(transformed_definition(t, reversed));
  CurveEvaluator *evaluator = new CurveEvaluator(moved.get());
  // Released only once the evaluator exists; without this both owners would delete the same
  // definition.
  moved.release();
  return evaluator;
}
