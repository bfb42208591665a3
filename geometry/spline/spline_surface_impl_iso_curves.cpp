#include "geometry/spline/spline_surface_impl.h"

// The iso-parameter curves of a spline surface are curves over the surface handle itself
// (IsoParamCurveImpl). Until that implementation lands beside the translational and revolved
// kinds, the base has no iso-parameter curve to offer and answers null, as a kind that cannot
// make one does; that implementation replaces these two bodies.

CurveDef *SplineSurfaceImpl::iso_curve_at_v(double, const SplineSurfaceDef *) const {
  return nullptr;
}

CurveDef *SplineSurfaceImpl::iso_curve_at_u(double, const SplineSurfaceDef *) const {
  return nullptr;
}
