#pragma once
// The kind tests on curve and surface definitions that the point layer dispatches on.

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"

class SplineSurfaceImpl;

inline int curve_is_line(const CurveDef *curve) { return curve->kind() == CURVE_LINE ? 1 : 0; }
inline int curve_is_ellipse(const CurveDef *curve) {
  return curve->kind() == CURVE_ELLIPSE ? 1 : 0;
}
inline int curve_is_spline(const CurveDef *curve) { return curve->kind() == CURVE_SPLINE ? 1 : 0; }
// A spline curve that has spline data and is the spline itself, not a fit of another curve.
int curve_is_exact_spline(const CurveDef *curve);

inline int surface_is_plane(const SurfaceDef *surface) {
  return surface->kind() == SURF_PLANE ? 1 : 0;
}
inline int surface_is_cone(const SurfaceDef *surface) {
  return surface->kind() == SURF_CONE ? 1 : 0;
}
inline int surface_is_sphere(const SurfaceDef *surface) {
  return surface->kind() == SURF_SPHERE ? 1 : 0;
}
inline int surface_is_torus(const SurfaceDef *surface) {
  return surface->kind() == SURF_TORUS ? 1 : 0;
}
inline int surface_is_spline(const SurfaceDef *surface) {
  return surface->kind() == SURF_SPLINE ? 1 : 0;
}
// A spline surface that is its spline, not a fit of another surface.
int surface_is_exact_spline(const SurfaceDef *surface);
// The implementation behind a spline surface; null for every other kind.
SplineSurfaceImpl *surface_implementation(const SurfaceDef *surface);
