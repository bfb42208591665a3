#pragma once
// SurfaceCurveImpl: the implementation of a curve lying on one surface. The fitted spline comes
// within the fit tolerance of the surface; the exact curve is the spline pushed onto the surface
// point by point. side 1: the surface and parameter curve are in the first slots, 0: the second.

#include "geometry/spline/spline_curve_impl.h"

extern const char *const SURFACE_CURVE_CLASS_NAME;

class SurfaceCurveImpl final : public SplineCurveImpl {
 public:
  SurfaceCurveImpl() = default;
  // The surface is cloned into the slot of the side, the parameter curve taken over into it.
  SurfaceCurveImpl(SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface,
                   ParamCurveData *param_curve, int side);
  SurfaceCurveImpl(SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface1,
                   const SurfaceDef *surface2, ParamCurveData *param_curve1,
                   ParamCurveData *param_curve2, int side_)
      : SplineCurveImpl(spline, fit_tolerance, surface1, surface2, param_curve1, param_curve2),
        side(side_) {}

  const char *class_name() const override { return SURFACE_CURVE_CLASS_NAME; }
  int equals(const SharedDef *other) const override;
  void save() const override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;
  SurfaceCurveImpl *clone() const override;
  void split(double t, const Point3 *point, SplineCurveImplPair *pair) override;
  // The spline's derivative with its normal part removed.
  UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p, const double *hint) const override;
  // The spline's curvature at the point's parameter.
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *hint) const override;
  // The spline point pushed onto the surface; d1 the spline's derivative turned into the
  // tangent plane with d1 . D1 = |D1|^2; d2 the spline's.
  void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const override;
  TextWriter *journal_write(TextWriter *writer) const override;

  int side = 1;

 private:
  const SurfaceDef *surface() const { return side == 1 ? surface1 : surface2; }
  const Param2 *hint_at(const double *t, Param2 *out) const { return surface_hint(side == 1 ? 1 : 2, t, out); }
};
