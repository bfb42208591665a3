#pragma once
// ExactSplineCurveImpl: the implementation of a curve that is its spline. It may still carry
// surfaces and parameter curves for its callers, but every evaluation comes from the spline.

#include "geometry/spline/spline_curve_impl.h"

extern const char *const EXACT_SPLINE_CURVE_CLASS_NAME;

class ExactSplineCurveImpl final : public SplineCurveImpl {
 public:
  // Empty, for restore and split.
  ExactSplineCurveImpl() { fit_tolerance = EXACT_SPLINE_CURVE_TOLERANCE; }
  // Spline and parameter curves taken over, surfaces cloned.
  ExactSplineCurveImpl(SplineCurveData *spline, const SurfaceDef *surface1,
                       const SurfaceDef *surface2, ParamCurveData *param_curve1,
                       ParamCurveData *param_curve2)
      : SplineCurveImpl(spline, EXACT_SPLINE_CURVE_TOLERANCE, surface1, surface2, param_curve1,
                        param_curve2) {}

  const char *class_name() const override { return EXACT_SPLINE_CURVE_CLASS_NAME; }
  void save() const override { save_fields(); }
  ExactSplineCurveImpl *clone() const override;
  void split(double t, const Point3 *point, SplineCurveImplPair *pair) override;
  // The spline's values; the approximate flag makes no difference.
  void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const override;
  TextWriter *journal_write(TextWriter *writer) const override;
};
