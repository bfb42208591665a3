/*
 * Builds a separate parameter curve from the implementation's stored data, so changes to it leave
 * the shared one alone.
 */
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_curve_impl.h"
#include "spline/curves/param_curve_data.h"

ParamCurveDef *SplineCurveDef::param_curve(int n) const {
  if (impl == nullptr) return nullptr;
  const ParamCurveData *curve = nullptr;
  const SurfaceDef *surface = nullptr;
  if (n == 1 || n == -1) {
    curve = impl->first_param_curve();
    surface = impl->first_surface();
  } else if (n == 2 || n == -2) {
    curve = impl->second_param_curve();
    surface = impl->second_surface();
  }
  if (curve == nullptr) return nullptr;
  ParamCurveDef *made = new ParamCurveDef(ParamCurveData::copy(curve), impl->fit_tolerance, surface);
  // Two reversals cancel: n = -1 on a reversed handle keeps the stored sense, n = 1 flips it.
  if ((n < 0) != (reversed != 0)) made->reverse();
  return made;
}
