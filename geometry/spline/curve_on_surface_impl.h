#pragma once
// CurveOnSurfaceImpl: a curve lying on a surface, seen in the surface's parameter plane. The
// parameter plane is embedded in space as the plane z = CURVE_ON_SURFACE_PLANE_Z: the point
// (u, v, z) stands for the surface point at (u, v). The exact curve is the surface parameter of
// the 3-D curve's points; the spline is the parameter curve lifted into the plane, and the fit
// tolerance a distance in the parameter plane. The kind is made by its constructor only: it is
// not saved, journaled or restored.

#include "geometry/spline/spline_curve_impl.h"

class ParamCurveDef;

extern const char *const CURVE_ON_SURFACE_CLASS_NAME;
// The height of the parameter plane in space; also the period of a curve that is not periodic.
constexpr double CURVE_ON_SURFACE_PLANE_Z = 0.0;

class CurveOnSurfaceImpl final : public SplineCurveImpl {
 public:
  CurveOnSurfaceImpl() = default;
  // Clones the curve and copies the parameter curve, which must run with the curve's parameter
  // and carry its surface. 18009 without a parameter curve, 18001 without its surface.
  CurveOnSurfaceImpl(const CurveDef *curve, const ParamCurveDef *param_curve);
  ~CurveOnSurfaceImpl() override;

  const char *class_name() const override { return CURVE_ON_SURFACE_CLASS_NAME; }
  int equals(const SharedDef *other) const override;
  // Not offered by this kind: 18007.
  void save() const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void map_range(double a, double b) override;
  void append(SplineCurveImpl *other) override;
  // Only over a periodic parameter curve (a split of the handle moves pieces by whole periods);
  // else 18007.
  void shift_params(double delta) override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;
  // Computes the spline and tolerance afresh.
  CurveOnSurfaceImpl *clone() const override;
  // Both pieces keep the whole 3-D curve and parameter curve. A periodic curve: 18007.
  void split(double t, const Point3 *point, SplineCurveImplPair *pair) override;
  // The 3-D curve's parameter of the surface point at (x, y).
  double param_of_point(const Point3 *p, const double *hint) const override;
  // The surface parameter of the curve point, with the derivatives carried into the plane.
  void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const override;

  CurveDef *curve = nullptr;                  // owned
  ParamCurveDef *param_curve_def = nullptr;  // owned

 private:
  const SurfaceDef *surface() const;
};
