#pragma once
// IntersectionCurveImpl: the implementation of a curve along which two surfaces meet, running
// along N1 x N2. Its spline is a fitted approximation; its exact points are found by iteration
// onto both surfaces, its tangent and curvature from the two normals and normal curvatures. Its
// class name is also the fixed name under which files before version 103 hold every spline curve
// implementation; its restore turns such a record into the kind the choice rule gives.

#include "geometry/spline/spline_curve_impl.h"

extern const char *const INTERSECTION_CURVE_CLASS_NAME;

// The exact evaluation settles when a step moves less than this multiple of g_resolution.
constexpr double INTERSECTION_CURVE_CONVERGENCE_FACTOR = 0.01;
constexpr int INTERSECTION_CURVE_MAX_ITERATIONS = 100;
// Far from the origin, or where the surfaces meet at a shallow angle, a step can settle no finer
// than this many units in the last place of the coordinates over the sine of that angle.
constexpr double INTERSECTION_CURVE_ROUNDING_UNITS = 16.0;
// The corrected point is the blend (1 - w) F1 + w F2 moved by the step over k_s: with w = 1/2 and
// k_s = 2 it lies on both tangent planes.
constexpr double INTERSECTION_CURVE_BLEND_WEIGHT = 0.5;
constexpr double INTERSECTION_CURVE_STEP_DIVISOR = 2.0;
// c_1 of the rate of travel of the exact point: 1 makes d1 exact.
constexpr double INTERSECTION_CURVE_UNIT = 1.0;

class IntersectionCurveImpl final : public SplineCurveImpl {
 public:
  IntersectionCurveImpl() = default;
  IntersectionCurveImpl(SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface1,
                        const SurfaceDef *surface2, ParamCurveData *param_curve1,
                        ParamCurveData *param_curve2)
      : SplineCurveImpl(spline, fit_tolerance, surface1, surface2, param_curve1, param_curve2) {}

  const char *class_name() const override { return INTERSECTION_CURVE_CLASS_NAME; }
  void save() const override { save_fields(); }
  IntersectionCurveImpl *clone() const override;
  // The base transform; a reflection reverses surface1 so that N1 x N2 follows the curve.
  void transform(const Transform *t) override;
  void split(double t, const Point3 *point, SplineCurveImplPair *pair) override;
  UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p, const double *hint) const override;
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *hint) const override;
  // 18008 when the iteration onto both surfaces does not settle and the spline's point does not
  // lie on both within the fit tolerance.
  void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const override;
  Vector3 *curvature_at(Vector3 *out, double t, int approximate) const override;
  TextWriter *journal_write(TextWriter *writer) const override;

 private:
  bool within_fit_tolerance(const Point3 &p) const;
};

// The smallest step the corrected point can settle to at p where |N1 x N2| = t_length: the feet
// carry the rounding of p's coordinates, which the correction magnifies by 1 / t_length.
double intersection_curve_rounding_floor(const Point3 &p, double t_length);

// The point on both tangent planes from the feet F1, F2 with normals N1, N2 and T = N1 x N2
// (or a stand-in where the normals are parallel): the correction step of the exact evaluation
// and of the fitter's refinement.
Point3 &intersection_curve_corrected_point(Point3 &out, const Point3 &f1, const UnitVector3 &n1,
                                           const Point3 &f2, const UnitVector3 &n2,
                                           const Vector3 &t);
