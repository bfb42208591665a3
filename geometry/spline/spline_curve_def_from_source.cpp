/*
 * Runs the fit before asking for its result; make_impl is reached only after has_fit agrees.
 */
#include "geometry/spline/curve_fitter.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_curve_impl.h"

SplineCurveDef SplineCurveDef::from_source(CurveFitter *fitter, const Box3 *box) {
  fitter->fit(box);
  if (!fitter->has_fit()) return SplineCurveDef();
  return SplineCurveDef(fitter->make_impl());
}
