#include "surfint/cone_pairs/cone_pair_curve_chain.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_curve_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"

namespace {

// Two ends of the chain meet within this many fit tolerances.
constexpr double CHAIN_END_FACTOR = 10.0;
// Samples checked against both surfaces in each span of a fitted curve's spline, its ends
// included.
constexpr int CHAIN_SPAN_SAMPLES = 8;

// The free ends of the fitted curves: those without an end point record.
void free_ends(const SurfaceIntersection *list, std::vector<Point3> *ends) {
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->curve->kind() != CURVE_SPLINE || r->curve->period() != 0.0) continue;
    Interval range;
    r->curve->param_range(&range, nullptr);
    Point3 p;
    if (r->start == nullptr) {
      r->curve->evaluate(range.low, &p, nullptr, nullptr, 0, 1);
      ends->push_back(p);
    }
    if (r->end == nullptr) {
      r->curve->evaluate(range.high, &p, nullptr, nullptr, 0, 1);
      ends->push_back(p);
    }
  }
}

// The knots of a fitted curve's spline.
std::vector<double> spline_knots(const SplineCurveData *spline) {
  int dimension = 0, degree = 0, rational = 0, point_count = 0, knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr, *knots = nullptr;
  SplineCurveData::to_arrays(spline, &dimension, &degree, &rational, &point_count, &points, &weights, &knot_count,
                             &knots);
  std::vector<double> out(knots, knots + knot_count);
  std::free(points);
  std::free(weights);
  std::free(knots);
  return out;
}

// Whether every sample of the fitted curves of list lies within the fit tolerance of a and b. The
// spline is sampled span by span: where the fit stopped refining at its samples' rounding noise a
// single span can stray.
bool samples_on_both(const SurfaceIntersection *list, const SurfaceDef *a, const SurfaceDef *b) {
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->curve->kind() != CURVE_SPLINE) continue;
    const SplineCurveImpl *impl = static_cast<const SplineCurveDef *>(r->curve)->implementation();
    if (impl == nullptr || impl->spline == nullptr) continue;
    const std::vector<double> knots = spline_knots(impl->spline);
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
      const Interval span(knots[i], knots[i + 1]);
      if (!(span.high > span.low)) continue;
      for (int k = 0; k <= CHAIN_SPAN_SAMPLES; ++k) {
        Point3 p, foot;
        SplineCurveData::evaluate(span.interpolate(static_cast<double>(k) / CHAIN_SPAN_SAMPLES), impl->spline, &p,
                                  nullptr, nullptr);
        for (const SurfaceDef *surface : {a, b}) {
          surface->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
          Vector3 gap;
          if (!(vec3_length(point3_diff(gap, p, foot)) <= g_fit_tolerance)) return false;
        }
      }
    }
  }
  return true;
}

// Farther than margin inside every face of the box.
bool well_inside(const Box3 *box, const Point3 &p, double margin) {
  if (box == nullptr) return true;
  const auto inside = [margin](const Interval &i, double v) { return v > i.low + margin && v < i.high - margin; };
  return inside(box->x, p.x) && inside(box->y, p.y) && inside(box->z, p.z);
}

}  // namespace

void ssi_cone_curves_check(const SurfaceIntersection *list, const SurfaceDef *a, const SurfaceDef *b,
                           const Box3 *box) {
  if (!samples_on_both(list, a, b)) raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
  std::vector<Point3> ends;
  free_ends(list, &ends);
  const double reach = CHAIN_END_FACTOR * g_fit_tolerance;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (!well_inside(box, ends[i], reach)) continue;
    bool met = false;
    for (std::size_t j = 0; j < ends.size() && !met; ++j) {
      Vector3 gap;
      met = j != i && vec3_length(point3_diff(gap, ends[i], ends[j])) <= reach;
    }
    if (!met) raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
  }
}
