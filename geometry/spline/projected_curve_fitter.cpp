#include "geometry/spline/projected_curve_fitter.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/projected_curve_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/settings/tolerance.h"

ProjectedCurveFitter::ProjectedCurveFitter(const CurveDef *driving_curve,
                                           const Interval *driving_range,
                                           const SurfaceDef *surface,
                                           const SurfaceDef *second_surface, int side, int n,
                                           const Point3 *points, const Vector3 *directions,
                                           const Param2 *start_params,
                                           const Param2 *second_start_params, double tolerance)
    : CurveFitter(n, points, directions, tolerance, 2),
      driving_curve_(driving_curve),
      driving_range_(*driving_range),
      side_(side) {
  surfaces[0] = CurveFitSurface{surface, start_params};
  surfaces[1] = CurveFitSurface{second_surface, second_start_params};
}

int ProjectedCurveFitter::refine_sample(double, CurveFitSample *sample) {
  const Point3 p = sample->point->position;
  Point3 c;
  UnitVector3 a;
  double u = sample->t;
  if (keep_parameter_) {
    Vector3 d;
    driving_curve_->evaluate(u, &c, &d, nullptr, 0, 0);
    vec3_normalise(a, d);
  } else {
    driving_curve_->project_point(&p, &c, &a, nullptr, nullptr, &u);
  }
  const int own = side_ == 1 ? 0 : 1;
  const SurfaceDef *surface = surfaces[own].surface;
  Point3 g;
  UnitVector3 h;
  Param2 uv;
  surface->project_point(&c, &g, &h, nullptr, &sample->params[own], &uv);
  Vector3 lift, sideways;
  if (vec3_length(vec3_cross(sideways, point3_diff(lift, c, g), h)) >= g_resolution) return 0;
  Vector3 moving;
  projected_foot_direction(moving, c, a, surface, g, h, &uv);
  // A sample away from the driving curve (a midpoint of the fit) is not below the driving point
  // nearest to it: unless the parameter is kept, its foot slides along the curve into the plane
  // through the sample across the curve. A sample on the driving curve is there already.
  if (!keep_parameter_) {
    UnitVector3 across;
    vec3_normalise(across, moving);
    if (projected_foot_in_plane(driving_curve_, surface, p, across, &u, &uv, &g, &moving) !=
        ProjectedFoot::SETTLED)
      return 0;
  }
  sample->point->position = g;
  sample->params[own] = uv;
  // The fit carries a parameter curve on every surface it is given, so the other surface's
  // (u, v) follows the sample too.
  const SurfaceDef *other = surfaces[1 - own].surface;
  if (other != nullptr) {
    const Param2 guess = sample->params[1 - own];
    other->param_of_point(&sample->params[1 - own], &g, &guess);
  }
  vec3_normalise(sample->point->direction, moving);
  sample->point->weight = vec3_length(moving);
  return 1;
}

SplineCurveImpl *ProjectedCurveFitter::make_impl() {
  // The fit is handed over only once the implementation exists, so a failure strands nothing.
  std::unique_ptr<ProjectedCurveImpl> impl(new ProjectedCurveImpl);
  impl->driving_curve = driving_curve_->clone();
  impl->driving_range = driving_range_;
  impl->side = side_;
  impl->fit_tolerance = tolerance();
  impl->surface1 = surface_def_clone(surfaces[0].surface);
  impl->surface2 = surface_def_clone(surfaces[1].surface);
  impl->spline = fitted_spline();
  impl->param_curve1 = fitted_param_curve(0);
  impl->param_curve2 = fitted_param_curve(1);
  return impl.release();
}
