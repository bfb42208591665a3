#include "geometry/spline/iso_param_curve_impl.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_impl.h"

// The iso-parameter curves of a spline surface are curves over the surface handle itself, on the
// first-surface side.

CurveDef *SplineSurfaceImpl::iso_curve_at_v(double v, const SplineSurfaceDef *owner) const {
  return new SplineCurveDef(new IsoParamCurveImpl(owner, ISO_PARAM_CONSTANT_V, v, 1));
}

CurveDef *SplineSurfaceImpl::iso_curve_at_u(double u, const SplineSurfaceDef *owner) const {
  return new SplineCurveDef(new IsoParamCurveImpl(owner, ISO_PARAM_CONSTANT_U, u, 1));
}
