#include "surfint/torus_pairs/near_pole_loop.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/torus_pairs/ssi_cone_torus.h"

namespace {

// Bisection steps onto the loop along the torus's parameter line; the bracket reaches this many
// times the loop's size from the pole.
constexpr int LOOP_BISECTION_STEPS = 60;
constexpr double LOOP_BRACKET = 2.0;
// Where along the v range the start's parameter line lies.
constexpr double LOOP_START_SHARE = 0.381966;

// other's signed distance from x, by its foot and normal.
double signed_distance(const SurfaceDef *other, const Point3 &x) {
  Point3 foot;
  UnitVector3 n;
  other->project_point(&x, &foot, &n, nullptr, nullptr, nullptr);
  Vector3 d;
  return vec3_dot(point3_diff(d, x, foot), n);
}

}  // namespace

NearPoleLoop near_pole_loop(const TorusDef *torus, const Point3 &pole, double pole_u, const SurfaceDef *other,
                            double reach) {
  NearPoleLoop loop;
  Point3 foot;
  UnitVector3 n;
  other->project_point(&pole, &foot, &n, nullptr, nullptr, nullptr);
  const double gap = point3_distance(pole, foot);
  if (gap <= g_resolution || gap > reach) return loop;
  const std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(torus, pole));
  if (local == nullptr || local->kind() != SURF_CONE) return loop;
  const auto *cone = static_cast<const ConeDef *>(local.get());
  // The tangent cone's generators g leave the pole with g . d = cos alpha (d its axis into the nappe).
  Vector3 to_base, offset;
  UnitVector3 d;
  vec3_normalise(d, point3_diff(to_base, cone->base.centre, pole));
  const double c = std::fabs(cone->cos_half_angle), s = std::fabs(cone->sin_half_angle);
  // The plane through the foot meets the generator g at t g from the pole, t = h / (g . n); over
  // the generators g . n stays within c e +- s sqrt(1 - e^2), of one sign where |e| > s.
  const double e = vec3_dot(n, d), h = vec3_dot(point3_diff(offset, foot, pole), n);
  const double least = c * std::fabs(e) - s * std::sqrt(std::fmax(1.0 - e * e, 0.0));
  if (least <= g_direction_tolerance || h * e <= 0.0) return loop;
  loop.size = std::fabs(h) / least;
  if (loop.size > reach) return loop;
  loop.expected = true;
  // Along the parameter line the loop is met once within the bracket: bisect the sign change.
  Interval u_range, v_range;
  torus->u_range(&u_range, nullptr);
  torus->v_range(&v_range, nullptr);
  // Off the halves and quarters where cuts of the parameter box fall, which would meet the start
  // again as a crossing of their own.
  const double v = v_range.low + LOOP_START_SHARE * (v_range.high - v_range.low);
  const double inwards = pole_u - u_range.low < u_range.high - pole_u ? 1.0 : -1.0;
  const auto at = [&](double step) {
    const Param2 uv(pole_u + inwards * step, v);
    Point3 x;
    torus->point_at_param(&x, &uv);
    return x;
  };
  double lo = 0.0, hi = LOOP_BRACKET * loop.size / std::fabs(torus->minor_radius);
  const double f_lo = signed_distance(other, at(lo));
  if ((f_lo > 0.0) == (signed_distance(other, at(hi)) > 0.0)) return loop;
  for (int k = 0; k < LOOP_BISECTION_STEPS; ++k) {
    const double mid = 0.5 * (lo + hi);
    ((signed_distance(other, at(mid)) > 0.0) == (f_lo > 0.0) ? lo : hi) = mid;
  }
  loop.start = at(0.5 * (lo + hi));
  loop.started = std::fabs(signed_distance(other, loop.start)) < g_resolution;
  return loop;
}

bool near_pole_loop_traced(const SurfaceIntersection *list, const NearPoleLoop &loop, const Point3 &pole) {
  if (!loop.expected) return true;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Point3 foot;
    r->curve->project_point(&pole, &foot, nullptr, nullptr, nullptr, nullptr);
    if (point3_distance(foot, pole) <= LOOP_BRACKET * loop.size + g_fit_tolerance) return true;
  }
  return false;
}
