#pragma once
// IsoParamCurveImpl: the implementation of a curve given exactly as the image on a surface of a
// curve in that surface's parameter plane; above all the iso-parameter curves u = const and
// v = const of spline surfaces. The exact point at t is the surface at the parameter curve's
// (u, v) at t. side 1: the surface and parameter curve are in the first slots, 0: the second.

#include "geometry/spline/one_surface_curve_impl.h"

extern const char *const ISO_PARAM_CURVE_CLASS_NAME;

class SplineSurfaceDef;

// The directions of the iso-parameter constructor.
constexpr int ISO_PARAM_CONSTANT_V = 0;  // running in u
constexpr int ISO_PARAM_CONSTANT_U = 1;  // running in v

class IsoParamCurveImpl final : public OneSurfaceCurveImpl {
 public:
  using OneSurfaceCurveImpl::OneSurfaceCurveImpl;
  IsoParamCurveImpl() = default;
  // The curve of constant v (direction ISO_PARAM_CONSTANT_V) or constant u
  // (ISO_PARAM_CONSTANT_U) at value, cut from the surface's spline, at the surface's fit
  // tolerance; the surface handle is cloned into the side's slot. Another direction makes
  // neither spline nor parameter curve: such a curve must not be evaluated.
  IsoParamCurveImpl(const SplineSurfaceDef *surface, int direction, double value, int side);

  const char *class_name() const override { return ISO_PARAM_CURVE_CLASS_NAME; }
  // From version 105 the base fields and side. At 103 and 104 a reader takes side 1: a side-0
  // curve is written with its pairs exchanged (warning 18003). Before 103 only the side's
  // surface and parameter curve are written (warning 18002).
  void save() const override;
  IsoParamCurveImpl *clone() const override;
  void split(double t, const Point3 *point, SplineCurveImplPair *pair) override;
  // The parameter of the foot on the exact curve.
  double param_of_point(const Point3 *p, const double *hint) const override;
  // The curvature at the spline's parameter of p: the foot iteration behind param_of_point asks
  // for it at every step, so it must not iterate itself.
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *hint) const override;
  // The surface at the parameter curve's point, with the chain rule for the derivatives; the
  // spline's values when approximate is set, the fit tolerance is 0, or the side has no surface
  // or parameter curve.
  void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const override;
};
