#include "geometry/spline/intersection_curve_fitter.h"

#include <cmath>
#include <memory>

#include "geometry/spline/intersection_curve_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/settings/tolerance.h"

IntersectionCurveFitter::IntersectionCurveFitter(const SurfaceDef *surface1,
                                                 const SurfaceDef *surface2, int n,
                                                 const Point3 *points, const Vector3 *directions,
                                                 double tolerance, const Param2 *start_params1,
                                                 const Param2 *start_params2)
    : CurveFitter(n, points, directions, tolerance, 2) {
  surfaces[0] = CurveFitSurface{surface1, start_params1};
  surfaces[1] = CurveFitSurface{surface2, start_params2};
}

int IntersectionCurveFitter::refine_sample(double tolerance, CurveFitSample *sample) {
  const SurfaceDef *surface1 = surfaces[0].surface, *surface2 = surfaces[1].surface;
  Point3 p = sample->point->position;
  // At a point where a surface has no normal (the apex of a cone or of a torus reaching its
  // axis) the curve's direction is not the normals' cross product: the sample cannot settle.
  UnitVector3 own1, own2;
  surface1->normal_at_point(&own1, &p, &sample->params[0]);
  surface2->normal_at_point(&own2, &p, &sample->params[1]);
  if (own1.is_null() || own2.is_null()) return 0;
  for (int step = 0; step < INTERSECTION_FIT_MAX_ITERATIONS; ++step) {
    const Point3 previous = p;
    Point3 f1, f2;
    UnitVector3 n1, n2;
    Param2 uv1 = sample->params[0], uv2 = sample->params[1];
    surface1->project_point(&p, &f1, &n1, nullptr, &uv1, &sample->params[0]);
    surface2->project_point(&p, &f2, &n2, nullptr, &uv2, &sample->params[1]);
    Vector3 t;
    vec3_cross(t, n1, n2);
    const double tt = vec3_dot(t, t);
    // Where the surfaces touch (the sine of their angle below the direction tolerance) the step is
    // undefined: the sample cannot settle.
    if (std::sqrt(tt) < g_direction_tolerance) return 0;
    intersection_curve_corrected_point(p, f1, n1, f2, n2, t);
    if (!std::isfinite(p.x + p.y + p.z)) return 0;
    Vector3 change;
    const double floor = intersection_curve_rounding_floor(p, std::sqrt(tt));
    if (vec3_length(point3_diff(change, p, previous)) <= std::fmax(tolerance, floor)) {
      sample->point->position = p;
      vec3_normalise(sample->point->direction, t);
      sample->point->weight = std::sqrt(tt);
      return 1;
    }
  }
  return 0;
}

double IntersectionCurveFitter::sample_noise(const CurveFitPoint &point) const {
  return point.weight > 0.0 ? intersection_curve_rounding_floor(point.position, point.weight) : 0.0;
}

SplineCurveImpl *IntersectionCurveFitter::make_impl() {
  // The fit is handed over only once the implementation exists, so a failure strands nothing.
  std::unique_ptr<IntersectionCurveImpl> impl(new IntersectionCurveImpl);
  impl->fit_tolerance = tolerance();
  impl->spline = fitted_spline();
  impl->param_curve1 = fitted_param_curve(0);
  impl->param_curve2 = fitted_param_curve(1);
  impl->surface1 = surface_def_clone(surfaces[0].surface);
  impl->surface2 = surface_def_clone(surfaces[1].surface);
  return impl.release();
}
