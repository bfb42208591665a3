#pragma once
// SurfaceCurveImpl: the implementation of a curve lying on one surface. The fitted spline comes
// within the fit tolerance of the surface; the exact curve is the spline pushed onto the surface
// point by point. side 1: the surface and parameter curve are in the first slots, 0: the second.

#include "geometry/spline/one_surface_curve_impl.h"

extern const char *const SURFACE_CURVE_CLASS_NAME;

class SurfaceCurveImpl final : public OneSurfaceCurveImpl {
 public:
  using OneSurfaceCurveImpl::OneSurfaceCurveImpl;

  const char *class_name() const override { return SURFACE_CURVE_CLASS_NAME; }
  void save() const override;
  SurfaceCurveImpl *clone() const override;
  void split(double t, const Point3 *point, SplineCurveImplPair *pair) override;
  // The spline's derivative with its normal part removed.
  UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p, const double *hint) const override;
  // The spline's curvature at the point's parameter.
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *hint) const override;
  // The spline point pushed onto the surface; d1 the spline's derivative turned into the
  // tangent plane with d1 . D1 = |D1|^2; d2 the spline's.
  void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const override;

 private:
  const Param2 *hint_at(const double *t, Param2 *out) const { return surface_hint(side == 1 ? 1 : 2, t, out); }
};
