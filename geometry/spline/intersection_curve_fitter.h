#pragma once
// IntersectionCurveFitter: fits the curve along which two surfaces meet through sample points
// near it (the surface intersector's point lists) and makes an IntersectionCurveImpl of the fit.
// Each sample is moved onto both surfaces by the corrected-point iteration of the exact
// evaluation; a sample where the surfaces touch does not settle, and the curve breaks there.

#include "geometry/spline/curve_fitter.h"

// The refinement of a sample gives up after this many steps.
constexpr int INTERSECTION_FIT_MAX_ITERATIONS = 100;

class IntersectionCurveFitter : public CurveFitter {
 public:
  // n points (negative for a closed ring) with their directions, the fit tolerance, and on each
  // surface the samples' starting (u, v) or null. The surfaces are read, not copied: they must
  // outlive the fitter.
  IntersectionCurveFitter(const SurfaceDef *surface1, const SurfaceDef *surface2, int n,
                          const Point3 *points, const Vector3 *directions, double tolerance,
                          const Param2 *start_params1, const Param2 *start_params2);

  // The corrected-point iteration onto both surfaces; 0 when T . T falls below
  // g_direction_tolerance (the surfaces touch) or the steps do not settle.
  int refine_sample(double tolerance, CurveFitSample *sample) override;
  // An IntersectionCurveImpl of the fitted spline and parameter curves, at the fit's tolerance.
  SplineCurveImpl *make_impl() override;
  // The coordinates' rounding magnified by the shallow angle of the surfaces at the sample (its
  // weight |T|).
  double sample_noise(const CurveFitPoint &point) const override;
};
