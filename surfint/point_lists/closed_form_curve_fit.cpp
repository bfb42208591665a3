/*
 * Fits a spline to a curve whose points and derivatives can be computed at will. The form is
 * sampled first, the samples start a fitter, and refining a sample calls the form again. The
 * fitter keeps a reference to the form, so it must not outlive it.
 */
#include "surfint/point_lists/closed_form_curve_fit.h"

#include <vector>

#include "geometry/spline/intersection_curve_fitter.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

namespace {

class ClosedFormFitter final : public IntersectionCurveFitter {
 public:
  ClosedFormFitter(const ClosedFormCurve &form, const SurfaceDef *a, const SurfaceDef *b, int n, const double *params,
                   const Point3 *points, const Vector3 *directions)
      : IntersectionCurveFitter(a, b, n, points, directions, g_fit_tolerance, nullptr, nullptr), form_(form) {
    set_samples(params, points, directions);
  }
  int refine_sample(double, CurveFitSample *sample) override {
    Vector3 d;
    form_(sample->t, &sample->point->position, &d);
    vec3_normalise(sample->point->direction, d);
    for (int i = 0; i < 2; ++i) {
      // The old parameters are copied first because the projection takes them as its hint and
      // writes its answer to the same place.
      const Param2 hint = sample->params[i];
      surfaces[i].surface->project_point(&sample->point->position, nullptr, nullptr, nullptr, &hint,
                                         &sample->params[i]);
    }
    return 1;
  }

 private:
  const ClosedFormCurve &form_;
};

}  // namespace

SplineCurveDef *ssi_fit_closed_form(const ClosedFormCurve &form, double low, double high, int count,
                                    const SurfaceDef *a, const SurfaceDef *b) {
  // count must be at least 1, as the spacing divides by it. With low 0, high 2 and count 4 the
  // parameters are 0, 0.5, 1, 1.5 and 2.
  std::vector<double> params(count + 1);
  std::vector<Point3> points(count + 1);
  std::vector<Vector3> directions(count + 1);
  for (int i = 0; i <= count; ++i) {
    params[i] = low + (high - low) * i / count;
    form(params[i], &points[i], &directions[i]);
  }
  ClosedFormFitter fitter(form, a, b, count + 1, params.data(), points.data(), directions.data());
  SplineCurveDef fitted = SplineCurveDef::from_source(&fitter, nullptr);
  if (fitted.implementation() == nullptr) raise_error(MSG_OPERATION_FAILED);
  // The caller owns the returned copy.
  return new SplineCurveDef(fitted);
}
