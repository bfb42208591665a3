// Fitting the parameter-plane image of a curve on a surface through its turning samples.

#include "pointeval/surface_pairs/param_curve_on_surface.h"

#include <cstdlib>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/curve_point.h"
#include "pointeval/local_models/spline_from_points.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_closure.h"

namespace {

// The inner Bezier points of a cubic segment lie a third of the parameter step along the
// end derivatives.
constexpr double HERMITE_HANDLE = 1.0 / 3.0;

double separation(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

// The sample array has to be released with std::free, and holding it here covers the early return
// too.
struct SampleArray {
  ~SampleArray() { std::free(points); }
  CurvePoint *points = nullptr;
};

}  // namespace

ParamCurveData *fit_param_curve_on_surface(const CurveDef *curve, double a, double b,
                                           SurfaceAdaptor *surface) {
  CurveAdaptor adaptor(curve, a, b);
  int count = 0;
  SampleArray samples;
  samples.points = adaptor.sample_by_turning(&count);
  if (count < 2) return nullptr;
  std::vector<Param2> uv(count);
  std::vector<Param2> rate(count);  // d(u, v)/dt at the samples
  std::vector<double> knots(count);
  SurfacePoint foot(surface, g_unset_param2);
  for (int i = 0; i < count; ++i) {
    CurvePoint &cp = samples.points[i];
    cp.evaluate(1);
    knots[i] = cp.t;
    // The same point object throughout: each search starts from the previous foot.
    foot.locate(cp.position);
    foot.evaluate(0);
    // The search can fail or settle on a foot too far from the sample. The surface then computes
    // the parameters from the position itself, guided by the foot just found or by (0, 0) if there
    // is none.
    if (foot.is_unset() != 0 || separation(foot.position, cp.position) > g_resolution) {
      Param2 guess = foot.is_unset() != 0 ? Param2(0.0, 0.0) : foot.uv;
      Param2 found;
      surface->surface->param_of_point(&found, &cp.position, &guess);
      foot.set_param(found);
      foot.evaluate(1);
    }
    uv[i] = foot.uv;
    // The rate is per unit of the curve's own parameter, which is also the knot value, so it can
    // be multiplied by knot steps directly.
    foot.param_direction(rate[i], cp.first);
  }
  std::vector<Param2> control;
  control.reserve(2 * count);
  control.push_back(uv[0]);
  for (int i = 1; i < count; ++i) {
    // Knots 2 and 5 give a step of 1, so a rate of (0.4, 0) puts the inner control point 0.4 along
    // u. Both segments meeting at a sample use the same rate, so inner samples need not be control
    // points.
    const double step = HERMITE_HANDLE * (knots[i] - knots[i - 1]);
    control.emplace_back(uv[i - 1].u + step * rate[i - 1].u, uv[i - 1].v + step * rate[i - 1].v);
    control.emplace_back(uv[i].u - step * rate[i].u, uv[i].v - step * rate[i].v);
  }
  control.push_back(uv[count - 1]);
  ParamCurveData *fitted = param_spline_from_points(count, control.data(), knots.data(), 2);
  int closure = curve->is_periodic() != 0 ? CLOSURE_PERIODIC
                : curve->is_closed() != 0 ? CLOSURE_CLOSED
                                          : CLOSURE_OPEN;
  // The interval [a, b] may cover only part of a closed curve, so closure is kept only if the two
  // end positions really meet.
  if (closure != CLOSURE_OPEN) {
    Point3 start;
    Point3 end;
    curve->point_at(&start, a, 0, 0);
    curve->point_at(&end, b, 0, 0);
    if (separation(start, end) > g_resolution) closure = CLOSURE_OPEN;
  }
  fitted->closure = closure;
  return fitted;
}
