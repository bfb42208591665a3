#include "surfint/plane_sections/outline_curve_fitter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/surface_curve_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/marching/march_constants.h"

TraceOption trace_outline_fitting("outline_fitting");

namespace {

// The direction along which N . V does not change to first order, unnormalised: its length is the
// gradient of N . V along the surface, zero where the outline crosses itself.
Vector3 outline_direction(const Point3 *X, const SurfaceDef *surface, const SectionPlane *view, const Param2 *hint,
                          double *v1_out, double *v2_out, double *k1_out, double *k2_out) {
  UnitVector3 e1, e2;
  double k1 = 0.0, k2 = 0.0;
  surface->curvatures_at_point(X, &e1, &k1, &e2, &k2, hint);
  Vector3 v;
  UnitVector3 V;
  vec3_normalise(V, view->view_vector(v, *X));
  const double v1 = vec3_dot(V, e1), v2 = vec3_dot(V, e2);
  Vector3 a, b, t;
  vec3_sub(t, vec3_scale(a, k2 * v2, e1), vec3_scale(b, k1 * v1, e2));
  *v1_out = v1;
  *v2_out = v2;
  *k1_out = k1;
  *k2_out = k2;
  return t;
}

// True where a parameter line of the surface collapses within the resolution (the apex of a
// spindle torus): the surface has no normal there and the outline passes through the point along
// the directions the tangent cone gives, so a sample there stays where and as it is.
bool outline_at_collapse(const SurfaceDef *surface, const Param2 &uv) {
  Point3 at;
  Vector3 d1[2], cross;
  surface->evaluate(&uv, &at, d1, nullptr);
  const double scale = std::fmax(vec3_length(d1[0]), vec3_length(d1[1]));
  return vec3_length(vec3_cross(cross, d1[0], d1[1])) <= g_resolution * scale;
}

}  // namespace

UnitVector3 outline_tangent(const Point3 *X, const SurfaceDef *surface, const SectionPlane *view,
                            const Vector3 *previous, const Param2 *hint) {
  double v1 = 0.0, v2 = 0.0, k1 = 0.0, k2 = 0.0;
  const Vector3 t = outline_direction(X, surface, view, hint, &v1, &v2, &k1, &k2);
  Vector3 v;
  UnitVector3 V;
  vec3_normalise(V, view->view_vector(v, *X));
  UnitVector3 T;
  vec3_normalise(T, t);
  double orientation = 0.0;
  if (previous != nullptr) {
    orientation = vec3_dot(T, *previous);
  } else {
    UnitVector3 N;
    surface->normal_at_point(&N, X, hint);
    Vector3 side;
    orientation = vec3_dot(vec3_cross(side, N, T), V) * (k2 * v2 * v2 + k1 * v1 * v1);
  }
  if (orientation < SECTION_ORIENTATION_LIMIT) unit3_neg(T, T);
  return T;
}

OutlineCurveFitter::OutlineCurveFitter(const SurfaceDef *surface, const SectionPlane &view, int count,
                                       const Point3 *points, const UnitVector3 *tangents, double tolerance,
                                       const Param2 *params)
    : CurveFitter(count, nullptr, nullptr, OUTLINE_FIT_SHARE * tolerance, 1), view_(view) {
  const int n = std::abs(count);
  points_.assign(points, points + n);
  for (int i = 0; i < n; ++i) tangents_.push_back(tangents[i]);
  if (params != nullptr) params_.assign(params, params + n);
  surfaces[0].surface = surface;
  surfaces[0].start_params = params_.empty() ? nullptr : params_.data();
  set_samples(nullptr, points_.data(), tangents_.data());
}

int OutlineCurveFitter::refine_sample(double tolerance, CurveFitSample *sample) {
  const SurfaceDef *surface = surfaces[0].surface;
  Param2 *hint = sample->param_count > 0 ? &sample->params[0] : nullptr;
  Point3 P = sample->point->position;
  const Vector3 T = sample->point->direction;
  const bool tracing = trace_outline_fitting.at(OUTLINE_FIT_TRACE_STEPS) && g_debug_file != nullptr;
  bool settled = false;
  double last_step = HUGE_VAL;
  for (int step = 0; step < OUTLINE_RELAX_MAX_STEPS && !settled; ++step) {
    Point3 X;
    UnitVector3 N;
    Param2 uv;
    surface->project_point(&P, &X, &N, nullptr, hint, &uv);
    if (hint != nullptr) *hint = uv;
    P = X;
    if (step == 0 && outline_at_collapse(surface, uv)) {
      sample->point->position = P;
      return 1;
    }
    Vector3 v;
    UnitVector3 V;
    vec3_normalise(V, view_.view_vector(v, X));
    const double f = vec3_dot(N, V);
    double s = 0.0;
    if (std::fabs(f) < g_direction_tolerance) {
      settled = true;
    } else {
      Vector3 across;
      UnitVector3 D, e1, e2;
      vec3_normalise(D, vec3_cross(across, N, T));
      double k1 = 0.0, k2 = 0.0;
      surface->curvatures_at_point(&X, &e1, &k1, &e2, &k2, hint);
      Vector3 a, b, dN;
      vec3_add(dN, vec3_scale(a, k1 * vec3_dot(D, e1), e1), vec3_scale(b, k2 * vec3_dot(D, e2), e2));
      const double slope = vec3_dot(V, dN);
      if (slope == 0.0) break;
      s = f / slope;
      last_step = std::fabs(s);
      if (last_step < tolerance) {
        settled = true;
      } else {
        Vector3 move;
        point3_sub_vec(P, P, vec3_scale(move, s, D));
      }
    }
    if (tracing) {
      std::fprintf(g_debug_file,
                   "outline relax %d: P (%g, %g, %g) N (%g, %g, %g) V (%g, %g, %g) residual %g step %g\n", step,
                   X.x, X.y, X.z, N.x, N.y, N.z, V.x, V.y, V.z, f, s);
    }
  }
  // The foot-point search's own precision can keep the last steps just above a tolerance below
  // the resolution: a point whose step has come within the resolution lies on the outline.
  if (!settled && !(last_step < g_resolution)) return 0;
  sample->point->position = P;
  // Where the outline crosses itself it has no direction of its own: the sample keeps the one it
  // came with.
  double v1 = 0.0, v2 = 0.0, k1 = 0.0, k2 = 0.0;
  const Vector3 raw = outline_direction(&P, surface, &view_, hint, &v1, &v2, &k1, &k2);
  if (vec3_length(raw) > OUTLINE_CROSSING_FRACTION * (std::fabs(k1) + std::fabs(k2)))
    sample->point->direction = outline_tangent(&P, surface, &view_, &T, hint);
  return 1;
}

SplineCurveImpl *OutlineCurveFitter::make_impl() {
  return new SurfaceCurveImpl(fitted_spline(), tolerance(), surfaces[0].surface, fitted_param_curve(0), 1);
}

SplineCurveImpl *SplineOutlineCurveFitter::make_impl() {
  return new SurfaceCurveImpl(fitted_spline(), tolerance() + given_->fit_tolerance(), given_, fitted_param_curve(0),
                              1);
}
