#include "surfint/point_lists/near_singular_starts.h"

#include <cmath>
#include <limits>
#include <memory>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"

namespace {

// Lines of the fan sampled over the whole turn, and golden-section steps refining each minimum.
constexpr int NEAR_SINGULAR_FAN = 64;
constexpr int NEAR_SINGULAR_STEPS = 40;
// The search for a touching parameter line: parameter steps of the differences along the line
// and of the Jacobian, Newton steps, and the parameter step below which it has settled.
constexpr double TURN_STEP = 1e-6;
constexpr double TURN_JACOBIAN_STEP = 1e-6;
constexpr int TURN_NEWTON_STEPS = 30;
constexpr double TURN_SETTLED = 1e-12;

// The meetings of the whole curve (once round a closed one) with surface; the caller frees them.
IntersectionPoint *whole_curve_hits(const CurveDef *curve, const SurfaceDef *surface) {
  Point3 start;
  const bool closed = curve->period() > 0.0;
  if (closed) {
    Interval range;
    curve->param_range(&range, nullptr);
    curve->point_at(&start, range.low, 0, 0);
  }
  CurveBounds whole(curve, closed ? &start : nullptr, closed ? &start : nullptr);
  return g_csi_intersect(curve, surface, &whole, nullptr);
}

struct Fan {
  const SurfaceDef *singular;
  const SurfaceDef *other;
  Point3 p;
  double side;  // +1 or -1: the half of each line on that side of p, along the line's direction there

  // The distance from p of the meeting with other nearest to it along the line at v on the fan's
  // side (infinite where there is none on singular), and that meeting.
  double nearest(double v, Point3 *at) const {
    const std::unique_ptr<CurveDef> line(singular->iso_curve_at_v(v));
    const double t = line->param_of_point(&p, nullptr);
    Point3 foot;
    Vector3 along;
    line->evaluate(t, &foot, &along, nullptr, 0, 0);
    const CsiHitList hits(whole_curve_hits(line.get(), other));
    double best = std::numeric_limits<double>::infinity();
    for (const IntersectionPoint *h = hits.head; h != nullptr; h = h->next) {
      Vector3 d;
      if (side * vec3_dot(point3_diff(d, h->position, p), along) <= 0.0) continue;
      if (!singular->contains_point(&h->position, g_resolution, nullptr, nullptr)) continue;
      const double gap = point3_distance(h->position, p);
      if (gap < best) best = gap, *at = h->position;
    }
    return best;
  }
};

// Where a line of marched's constant u (or v) near the tip touches the intersection: Newton steps
// on marched's parameters for other's signed distance F = 0 and its derivative along the line
// dF = 0, from the tip, both by differences. False where they do not settle within window of the tip.
bool touching_line_point(const SurfaceDef *marched, const SurfaceDef *other, const Point3 &tip, bool u,
                         double window, Point3 *out) {
  const auto distance = [&](double pu, double pv) {
    const Param2 uv(pu, pv);
    Point3 x, foot;
    marched->point_at_param(&x, &uv);
    UnitVector3 n;
    other->project_point(&x, &foot, &n, nullptr, nullptr, nullptr);
    Vector3 d;
    return vec3_dot(point3_diff(d, x, foot), n);
  };
  // (F, dF) at (a, b), a across the line and b along it.
  const auto equations = [&](double a, double b, double *f, double *df) {
    const auto at = [&](double across, double along) { return u ? distance(across, along) : distance(along, across); };
    *f = at(a, b);
    *df = (at(a, b + TURN_STEP) - at(a, b - TURN_STEP)) / (2.0 * TURN_STEP);
  };
  Param2 uv;
  marched->param_of_point(&uv, &tip, nullptr);
  double a = u ? uv.u : uv.v, b = u ? uv.v : uv.u;
  for (int k = 0; k < TURN_NEWTON_STEPS; ++k) {
    double f, df, fa, dfa, fb, dfb;
    equations(a, b, &f, &df);
    equations(a + TURN_JACOBIAN_STEP, b, &fa, &dfa);
    equations(a, b + TURN_JACOBIAN_STEP, &fb, &dfb);
    const double j11 = (fa - f) / TURN_JACOBIAN_STEP, j12 = (fb - f) / TURN_JACOBIAN_STEP;
    const double j21 = (dfa - df) / TURN_JACOBIAN_STEP, j22 = (dfb - df) / TURN_JACOBIAN_STEP;
    const double det = j11 * j22 - j12 * j21;
    if (!(std::fabs(det) > 0.0)) return false;
    const double da = -(f * j22 - j12 * df) / det, db = -(j11 * df - j21 * f) / det;
    a += da, b += db;
    if (std::fabs(da) + std::fabs(db) < TURN_SETTLED) {
      const Param2 found = u ? Param2(a, b) : Param2(b, a);
      marched->point_at_param(out, &found);
      return std::fabs(distance(found.u, found.v)) < g_resolution && point3_distance(*out, tip) < window;
    }
  }
  return false;
}

}  // namespace

std::vector<Point3> near_singular_point_starts(const SurfaceDef *singular, const Point3 &p, const SurfaceDef *other,
                                               const SurfaceDef *marched, double reach) {
  std::vector<Point3> tips, out;
  Point3 foot;
  other->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  const double gap = point3_distance(p, foot);
  if (gap <= g_resolution || gap > reach) return out;
  Interval v_range;
  singular->v_range(&v_range, nullptr);
  const double step = (v_range.high - v_range.low) / NEAR_SINGULAR_FAN;
  for (const double side : {1.0, -1.0}) {
  const Fan fan{singular, other, p, side};
  double d[NEAR_SINGULAR_FAN];
  Point3 at[NEAR_SINGULAR_FAN];
  for (int i = 0; i < NEAR_SINGULAR_FAN; ++i) d[i] = fan.nearest(v_range.low + i * step, &at[i]);
  for (int i = 0; i < NEAR_SINGULAR_FAN; ++i) {
    const double before = d[(i + NEAR_SINGULAR_FAN - 1) % NEAR_SINGULAR_FAN], after = d[(i + 1) % NEAR_SINGULAR_FAN];
    if (!(d[i] <= reach) || d[i] > before || d[i] >= after) continue;
    // Golden-section search between the neighbours; the sample stands where the refinement loses
    // the meeting.
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double lo = v_range.low + (i - 1) * step, hi = v_range.low + (i + 1) * step;
    double best = d[i];
    Point3 best_at = at[i];
    for (int k = 0; k < NEAR_SINGULAR_STEPS; ++k) {
      const double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
      Point3 p1, p2;
      const double f1 = fan.nearest(x1, &p1), f2 = fan.nearest(x2, &p2);
      if (f1 < best) best = f1, best_at = p1;
      if (f2 < best) best = f2, best_at = p2;
      (f1 < f2 ? hi : lo) = f1 < f2 ? x2 : x1;
    }
    bool repeated = false;
    for (const Point3 &q : tips) repeated = repeated || point3_distance(q, best_at) < g_resolution;
    if (!repeated) tips.push_back(best_at);
  }
  }
  for (const Point3 &tip : tips) {
    const double window = point3_distance(tip, p);
    bool found = false;
    for (const bool u : {true, false}) {
      Point3 at;
      if (!touching_line_point(marched, marched == other ? singular : other, tip, u, window, &at)) continue;
      found = true;
      bool repeated = false;
      for (const Point3 &q : out) repeated = repeated || point3_distance(q, at) < g_resolution;
      if (!repeated) out.push_back(at);
    }
    if (!found) out.push_back(tip);
  }
  return out;
}
