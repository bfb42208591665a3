#pragma once
// ProjectedCurveFitter: fits the projection of a driving curve onto a surface along the surface
// normals through sample points near it, and makes a ProjectedCurveImpl of the fit. Each sample
// goes to its foot on the driving curve and from there to its foot on the surface.

#include "geometry/spline/curve_fitter.h"
#include "runtime/values/interval.h"

class CurveDef;

class ProjectedCurveFitter final : public CurveFitter {
 public:
  // The driving curve over its range (read, not copied: both must outlive the fitter), the two
  // surface slots with the samples' starting (u, v) on each (or null), and side: 1 projects
  // onto surface, 0 onto second_surface; the other slot may hold a surface the curve also lies
  // on, or null. n samples (negative for a closed ring) with their directions; the tolerance.
  ProjectedCurveFitter(const CurveDef *driving_curve, const Interval *driving_range,
                       const SurfaceDef *surface, const SurfaceDef *second_surface, int side,
                       int n, const Point3 *points, const Vector3 *directions,
                       const Param2 *start_params, const Param2 *second_start_params,
                       double tolerance);

  // From now on the fit's parameter is the driving curve's: each sample goes to the projection
  // of the driving point at its own parameter, so the sample parameters given must be the
  // driving curve's. For an image wanted at the curve's parameter (a curve lying on the
  // surface); otherwise a sample goes to the foot nearest it, wherever that lies on the curve.
  void keep_driving_parameter() { keep_parameter_ = true; }

  // The sample's foot on the driving curve projected onto the side's surface; 0 when that
  // foot does not lie straight above its own foot (it is held at the surface's boundary).
  int refine_sample(double tolerance, CurveFitSample *sample) override;
  // A sample kept at its driving parameter goes to the foot of the driving point there.
  bool refines_by_parameter_alone() const override { return keep_parameter_; }
  SplineCurveImpl *make_impl() override;

 private:
  const CurveDef *driving_curve_;
  Interval driving_range_;
  int side_;
  bool keep_parameter_ = false;
};
