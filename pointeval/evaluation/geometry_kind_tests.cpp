// Kind tests that look behind the spline handles.

#include "pointeval/evaluation/geometry_kind_tests.h"

#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_curve_impl.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/spline_surface_impl.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"

int curve_is_exact_spline(const CurveDef *curve) {
  if (curve_is_spline(curve) == 0) return 0;
  const SplineCurveDef *spline = static_cast<const SplineCurveDef *>(curve);
  return spline->spline() != nullptr &&
                 spline->fit_tolerance() == EXACT_SPLINE_CURVE_TOLERANCE
             ? 1
             : 0;
}

int surface_is_exact_spline(const SurfaceDef *surface) {
  if (surface_is_spline(surface) == 0) return 0;
  // An n-sided patch is its sides whatever its tolerance, and may have no spline at all.
  if (surface_patch(surface) != nullptr) return 0;
  const SplineSurfaceDef *spline = static_cast<const SplineSurfaceDef *>(surface);
  return spline->spline() != nullptr &&
                 spline->fit_tolerance() == EXACT_SPLINE_SURFACE_TOLERANCE
             ? 1
             : 0;
}

SplineSurfaceImpl *surface_implementation(const SurfaceDef *surface) {
  if (surface_is_spline(surface) == 0) return nullptr;
  return static_cast<const SplineSurfaceDef *>(surface)->implementation();
}
