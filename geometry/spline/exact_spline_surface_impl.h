#pragma once
// ExactSplineSurfaceImpl: the implementation of a surface that is its spline. Every query goes
// straight to the spline record; the foot-point iteration is the spline's own inversion.

#include "geometry/spline/spline_surface_impl.h"

extern const char *const EXACT_SPLINE_SURFACE_CLASS_NAME;

class ExactSplineSurfaceImpl final : public SplineSurfaceImpl {
 public:
  // Empty, for restore and split: the base default tolerance until they set it.
  ExactSplineSurfaceImpl() = default;
  // Takes the spline over, with the kind's tolerance.
  explicit ExactSplineSurfaceImpl(SplineSurfaceData *spline)
      : SplineSurfaceImpl(spline, EXACT_SPLINE_SURFACE_TOLERANCE) {}

  const char *class_name() const override { return EXACT_SPLINE_SURFACE_CLASS_NAME; }
  void save() const override { save_fields(); }
  // A copy of the spline with the kind's tolerance.
  ExactSplineSurfaceImpl *clone() const override;
  int split_u(double u, SplineSurfaceImplPair *pair) override;
  int split_v(double v, SplineSurfaceImplPair *pair) override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  double curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const override;
  TextWriter *journal_write(TextWriter *writer) const override;
};
