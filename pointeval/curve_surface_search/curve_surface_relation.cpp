// The curve-surface relation: foot points seeded from the interval's ends and hint, periodic
// alignment of the interval's ends, and the test for a piece of the curve lying on the surface.

#include "pointeval/curve_surface_search/curve_surface_relation.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/surface_adaptor.h"

namespace {

bool unset(double x) { return x == g_unset_double; }

const SurfacePoint &surface_point_of(const PointRecord *r) {
  return static_cast<const CurveSurfacePointRecord *>(r)->surface_point;
}

// The curve parameter and the surface parameters of r, locating a copy of its surface point
// when it has none (the record itself stays as it is).
CurveSurfaceParam param_of(const PointRecord *r) {
  SurfacePoint sp = surface_point_of(r);
  if (unset(sp.uv.u)) sp.locate(sp.position);
  return CurveSurfaceParam{r->t, sp.uv.u, sp.uv.v};
}

// x moved by whole periods to within half a period of the reference.
double aligned(double x, double reference, double period) {
  if (!(period > 0.0) || unset(x) || unset(reference)) return x;
  const double half = CURVE_SURFACE_HALF_PERIOD * period;
  while (x > reference + half) x -= period;
  while (x < reference - half) x += period;
  return x;
}

// The boundary sides a paired record's surface point lies on, taken once.
struct EndSides {
  int first = -1;
  int second = -1;
  bool known = false;

  void take(SurfaceAdaptor *adaptor, SurfacePoint *sp) {
    if (known) return;
    adaptor->boundary_of_point(&first, &second, sp, g_resolution);
    known = true;
  }
  bool on_exactly_one() const { return known && first >= 0 && second < 0; }
  bool has(int side) const { return side >= 0 && (first == side || second == side); }
};

}  // namespace

CurveSurfaceRelation::CurveSurfaceRelation(CurveAdaptor *curve, SurfaceAdaptor *surface,
                                           double tolerance_)
    : CurveRelation(curve, tolerance_),
      pair_record(curve, surface),
      span(curve->range.length() * CURVE_SURFACE_SPAN_FRACTION) {}

void CurveSurfaceRelation::set_surface(SurfaceAdaptor *surface) {
  pair_record.surface_point = SurfacePoint(surface, g_unset_param2);
}

void CurveSurfaceRelation::set_curve_and_surface(CurveAdaptor *curve, SurfaceAdaptor *surface) {
  set_curve(curve);
  pair_record.point = CurvePoint(curve, g_unset_double);
  set_surface(surface);
  start.t = g_unset_double;
  span = curve->range.length() * CURVE_SURFACE_SPAN_FRACTION;
}

void CurveSurfaceRelation::seed_between(double t, const CurveSurfaceParam *p,
                                        const CurveSurfaceParam *q) {
  // An end without surface parameters (its foot point was never found) gives no line to seed
  // along: the other end seeds alone.
  if (unset(p->u) || unset(q->u)) {
    const CurveSurfaceParam *known = unset(p->u) ? q : p;
    pair_record.surface_point.set_param(known->u, known->v);
    return;
  }
  const double w = q->t != p->t ? (t - p->t) / (q->t - p->t) : 0.0;
  pair_record.surface_point.set_param((1.0 - w) * p->u + w * q->u, (1.0 - w) * p->v + w * q->v);
}

void CurveSurfaceRelation::prepare_interval(const PointRecord *a, const PointRecord *b,
                                            int continuing) {
  start = param_of(a);
  if (b == nullptr || coincident_records(a, b) != 0) {
    end.t = g_unset_double;
    hint.t = g_unset_double;
    return;
  }
  end = param_of(b);
  const SurfaceAdaptor *adaptor = pair_record.surface_point.adaptor;
  if ((adaptor->periodic_flags & ADAPTOR_PERIODIC_U) != 0)
    end.u = aligned(end.u, start.u, adaptor->surface->period_u());
  if ((adaptor->periodic_flags & ADAPTOR_PERIODIC_V) != 0)
    end.v = aligned(end.v, start.v, adaptor->surface->period_v());
  if (continuing == 1) {
    hint = end;
    end.t = g_unset_double;
  } else {
    hint.t = g_unset_double;
  }
}

PointRecord *CurveSurfaceRelation::keep_record(const PointRecord *r) {
  if (r == nullptr) return nullptr;
  if (const auto *paired = dynamic_cast<const CurveSurfacePointRecord *>(r))
    return new CurveSurfacePointRecord(*paired);
  return CurveRelation::keep_record(r);
}

PointRecord *CurveSurfaceRelation::evaluate_at(CurvePoint *cp) {
  SurfacePoint &sp = pair_record.surface_point;
  const double t = cp->t;
  if (sp.adaptor->surface->is_parametric() != 0 && !unset(start.t)) {
    const bool has_hint = !unset(hint.t);
    if (unset(end.t)) {
      if (has_hint) {
        seed_between(t, &start, &hint);
      } else {
        sp.set_param(start.u, start.v);
      }
    } else if (!has_hint) {
      seed_between(t, &start, &end);
    } else if (hint.t <= t) {
      seed_between(t, &hint, &end);
    } else {
      seed_between(t, &start, &hint);
    }
  }
  cp->evaluate(0);
  // Without a seed the point starts from the surface's split tree.
  const int found = sp.is_unset() != 0 ? sp.relax_to(cp->position)
                                        : sp.foot_point_newton(cp->position);
  if (found == 0) {
    if (unset(sp.uv.u)) sp.locate(sp.position);
    abort_code = sp.adaptor->box.contains_param(sp.uv) != 0 ? RELATION_ABORT_RETRY
                                                             : RELATION_ABORT_STOP;
    return nullptr;
  }
  if (busy != 0 && sp.adaptor->is_outside(&sp, tolerance) != 0) {
    abort_code = RELATION_ABORT_STOP;
    return nullptr;
  }
  const CurveSurfaceParam here{t, sp.uv.u, sp.uv.v};
  if (!unset(end.t)) {
    if (std::fabs(t - start.t) > span && std::fabs(t - end.t) > span) hint = here;
  } else if (unset(hint.t)) {
    if (start.t != t) hint = here;
  } else if ((start.t < hint.t && hint.t < t) || (t < hint.t && hint.t < start.t)) {
    start = hint;
    hint = here;
  }
  return evaluate_pair(cp, &sp);
}

int CurveSurfaceRelation::is_coincident_interval(PointRecord *a, PointRecord *b) {
  if (!in_band(a) || !in_band(b) || coincident_records(a, b) != 0) return 0;
  SurfaceAdaptor *adaptor = pair_record.surface_point.adaptor;
  const Interval &range = record.point.adaptor->range;
  auto *a_point = &static_cast<CurveSurfacePointRecord *>(a)->surface_point;
  auto *b_point = &static_cast<CurveSurfacePointRecord *>(b)->surface_point;
  EndSides a_sides, b_sides;
  // An end inside the curve's range where the curve crosses onto the surface must lie on the
  // domain's boundary: strictly inside, the curve leaves the surface there.
  if (!tangential(a) && a->t > range.low + g_direction_tolerance) {
    if (adaptor->is_strictly_inside(a_point, g_resolution) != 0) return 0;
    a_sides.take(adaptor, a_point);
  }
  if (!tangential(b) && b->t < range.high - g_direction_tolerance) {
    if (adaptor->is_strictly_inside(b_point, g_resolution) != 0) return 0;
    b_sides.take(adaptor, b_point);
  }
  // A piece that runs in from one side and back out through the same side is not one piece.
  if (a_sides.on_exactly_one()) {
    b_sides.take(adaptor, b_point);
    if (b_sides.has(a_sides.first)) return 0;
  }
  if (b_sides.on_exactly_one()) {
    a_sides.take(adaptor, a_point);
    if (a_sides.has(b_sides.first)) return 0;
  }
  return walk_root(a, b) == nullptr && abort_code == RELATION_ABORT_NONE ? 1 : 0;
}
