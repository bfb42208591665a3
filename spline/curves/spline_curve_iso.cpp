// Curves of a spline surface as curve holders: straight iso-parameter lines in its parameter
// plane and its iso-parameter curves in space.

#include "runtime/values/interval.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// Bound on the whole periods a parameter is moved by.
constexpr int MAX_PERIOD_STEPS = 1 << 20;

// Periodic is tested first because it is the stronger property: a direction flagged both periodic
// and closed comes out as periodic.
int closure_of(int periodic, int closed) {
  if (periodic != 0) return CLOSURE_PERIODIC;
  if (closed != 0) return CLOSURE_CLOSED;
  return CLOSURE_OPEN;
}

// Shared body of the two line makers: at_v tells that t is a v value, so the line runs along u and
// takes its range and closure from u; otherwise the roles swap.
ParamCurveData *iso_line(const SplineSurfaceData *s, double t, bool at_v) {
  if (s == nullptr || s->surface == nullptr) return nullptr;
  Interval range;
  if (at_v) {
    SplineSurfaceData::u_range(range, s);
  } else {
    SplineSurfaceData::v_range(range, s);
  }
  // With at_v, t = 0.5 and a u range of [0, 2] the line goes from (0, 0.5) to (2, 0.5).
  const double p[2] = {at_v ? range.low : t, at_v ? t : range.low};
  const double q[2] = {at_v ? range.high : t, at_v ? t : range.high};
  ParamCurveData *h = ParamCurveData::make(
      spl_curve_make_line(p, q, 2),
      at_v ? closure_of(SplineSurfaceData::periodic_u(s), SplineSurfaceData::closed_u(s))
           : closure_of(SplineSurfaceData::periodic_v(s), SplineSurfaceData::closed_v(s)));
  // Gives the line the range of the surface direction it follows, so both share one parameter.
  ParamCurveData::map_range(range.low, range.high, h);
  return h;
}

// Moves t by whole periods into r; for r = [0, 4], t = 9 becomes 5 and then 1, while 4 stays 4. An
// empty or NaN length leaves t alone, since stepping by it would get nowhere.
double wrapped(double t, const Interval &r) {
  const double p = r.length();
  if (!(p > 0.0)) return t;
  int steps = 0;
  while (t < r.low && steps++ < MAX_PERIOD_STEPS) t += p;
  while (t > r.high && steps++ < MAX_PERIOD_STEPS) t -= p;
  return t;
}

}  // namespace

ParamCurveData *ParamCurveData::iso_line_at_v(const SplineSurfaceData *surface, double v) {
  return iso_line(surface, v, true);
}

ParamCurveData *ParamCurveData::iso_line_at_u(const SplineSurfaceData *surface, double u) {
  return iso_line(surface, u, false);
}

SplineCurveData *SplineCurveData::from_surface_at_v(const SplineSurfaceData *s, double v) {
  if (s == nullptr || s->surface == nullptr) return nullptr;
  // Only a periodic direction may be shifted by periods; otherwise v goes to the library as given.
  if (SplineSurfaceData::periodic_v(s) != 0) {
    Interval r;
    v = wrapped(v, SplineSurfaceData::v_range(r, s));
  }
  SplCurve *c = spl_surf_curve_at_v(v, s->surface, nullptr);
  if (c == nullptr) return nullptr;
  // A curve at constant v runs along u, so it inherits the closure of u.
  return make(c, closure_of(SplineSurfaceData::periodic_u(s), SplineSurfaceData::closed_u(s)));
}

SplineCurveData *SplineCurveData::from_surface_at_u(const SplineSurfaceData *s, double u) {
  if (s == nullptr || s->surface == nullptr) return nullptr;
  if (SplineSurfaceData::periodic_u(s) != 0) {
    Interval r;
    u = wrapped(u, SplineSurfaceData::u_range(r, s));
  }
  SplCurve *c = spl_surf_curve_at_u(u, s->surface, nullptr);
  if (c == nullptr) return nullptr;
  // Here the curve runs along v and inherits the closure of v.
  return make(c, closure_of(SplineSurfaceData::periodic_v(s), SplineSurfaceData::closed_v(s)));
}
