#pragma once
// PointArrayCurveFitter: fits the image on its surface of a parameter-space curve through samples
// of that image, and makes an IsoParamCurveImpl of the fit that carries the parameter curve
// itself. A sample is refined by sliding its parameter until its point is the image point nearest
// it along the curve.

#include <vector>

#include "geometry/spline/curve_fitter.h"
#include "runtime/values/interval.h"

class ParamCurveDef;

// The weight a refined sample carries.
constexpr double POINT_ARRAY_SAMPLE_WEIGHT = 1.0;
constexpr int POINT_ARRAY_REFINE_STEPS = 20;

class PointArrayCurveFitter final : public CurveFitter {
 public:
  // |n| samples of the curve's image evenly over range (n negative: a closed ring), fitted
  // within tolerance; side is passed on to the implementation. The curve is read, not copied:
  // it must outlive the fitter. Fewer than two samples fit nothing.
  PointArrayCurveFitter(const ParamCurveDef *curve, int n, const Interval *range, double tolerance,
                        int side);

  // Slides the parameter by Newton steps on the foot condition (at most
  // POINT_ARRAY_REFINE_STEPS); the last point is kept when it does not settle.
  int refine_sample(double tolerance, CurveFitSample *sample) override;
  // An IsoParamCurveImpl of the fitted spline at the fit's tolerance with a copy of the curve's
  // spline on the curve's surface.
  SplineCurveImpl *make_impl() override;

 private:
  // The image point, derivative u' Su + v' Sv and (u, v) at t.
  void image_at(double t, Point3 *point, Vector3 *derivative, Param2 *uv) const;

  const ParamCurveDef *param_curve_;
  int side_;
  std::vector<double> params_;
  std::vector<Point3> points_;
  std::vector<Vector3> directions_;
};
