// The relation along a collapsed side, and the orientation of a point there by its roots.

#include "pointeval/relations/surface_point_relation.h"

#include <cmath>
#include <memory>

#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/vector_values.h"

using vector_values::sum;

namespace {

// Samples over the free parameter's range; its tenth, last sample closes a periodic range
// onto the first.
constexpr int SIDE_STEPS = 10;
constexpr double SIDE_STEP_FRACTION = 1.0 / SIDE_STEPS;
// A root is taken only where the non-vanishing derivative makes a cosine above this with the
// direction: below it the derivative is across the direction everywhere (a direction along a
// pole's axis) and the roots say nothing.
constexpr double ORIENT_MIN_COSINE = 1e-3;

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_cross(out, a, b);
}

bool is_u_free(int status) {
  return status == SURFACE_POINT_V_LOW_SIDE || status == SURFACE_POINT_V_HIGH_SIDE;
}

}  // namespace

SurfacePointRelation::SurfacePointRelation(const Vector3 *direction_, SurfacePoint *p)
    : PointRelation(g_direction_tolerance), direction(direction_) {
  u_free = is_u_free(p->classify()) ? 1 : 0;
  record.surface_point = *p;
}

PointRecord *SurfacePointRelation::evaluate(double t) {
  return evaluate_along_side(&record, t, u_free, direction);
}

PointRecord *SurfacePointRelation::keep_record(const PointRecord *r) {
  if (r == nullptr) return nullptr;
  if (const auto *on_surface = dynamic_cast<const SurfacePointRecord *>(r))
    return new SurfacePointRecord(*on_surface);
  return PointRelation::keep_record(r);
}

PointRecord *SurfacePointRelation::evaluate_along_side(SurfacePointRecord *r, double t,
                                                       int u_free_, const Vector3 *d) {
  SurfacePoint &s = r->surface_point;
  if (s.uv.u == g_unset_double) s.locate(s.position);
  if (u_free_ != 0) {
    s.set_param(t, s.uv.v);
  } else {
    s.set_param(s.uv.u, t);
  }
  Vector3 n, dn_du, dn_dv;
  if (s.normal_derivatives(n, dn_du, dn_dv) == 0) {
    abort_code = RELATION_ABORT_STOP;
    return nullptr;
  }
  const Vector3 &along = u_free_ != 0 ? s.Sv : s.Su;
  const Vector3 &turning = u_free_ != 0 ? dn_du : dn_dv;
  r->value = vec3_dot(cross(along, n), *d);
  r->first = vec3_dot(sum(cross(s.Suv, n), cross(along, turning)), *d);
  r->second = g_unset_double;
  r->t = t;
  r->flag = RECORD_SAMPLE;
  return r;
}

void SurfacePoint::orient_at_degenerate(const Vector3 &d) {
  SurfacePointRelation relation(&d, this);
  const int side = status;
  if (side < SURFACE_POINT_U_LOW_SIDE || side > SURFACE_POINT_V_HIGH_SIDE) return;
  const ParamBox &box = adaptor->box;
  const Interval &range = relation.u_free != 0 ? box.u : box.v;
  relation.record.surface_point.set_param(
      side == SURFACE_POINT_U_HIGH_SIDE ? box.u.high : box.u.low,
      side == SURFACE_POINT_V_HIGH_SIDE ? box.v.high : box.v.low);
  const double step = range.length() * SIDE_STEP_FRACTION;
  std::unique_ptr<PointRecord> samples[SIDE_STEPS + 1];
  samples[0].reset(relation.keep_record(relation.evaluate(range.low)));
  if (samples[0] == nullptr) return;
  for (int i = 1; i <= SIDE_STEPS; ++i) {
    samples[i].reset(relation.keep_record(relation.evaluate(range.low + i * step)));
    if (samples[i] == nullptr) break;
    relation.search_interval(samples[i - 1].get(), samples[i].get());
  }
  relation.finish_solutions();
  const double length = vec3_length(d);
  double best = ORIENT_MIN_COSINE;
  const SurfacePoint *chosen = nullptr;
  for (RelationSolution *s = relation.solutions; s != nullptr; s = s->next) {
    SurfacePoint &q = static_cast<SurfacePointRecord *>(s->record)->surface_point;
    q.evaluate(1);
    const Vector3 &along = relation.u_free != 0 ? q.Sv : q.Su;
    const double cosine = std::fabs(vec3_dot(along, d)) / (vec3_length(along) * length);
    if (cosine > best) {
      best = cosine;
      chosen = &q;
    }
  }
  if (chosen == nullptr) {
    // No root matches: the better of the ninth sample and the start, evaluated again (the
    // search moved the working point).
    const PointRecord *ninth = samples[SIDE_STEPS - 1].get();
    const PointRecord *again = relation.evaluate(range.low);
    if (ninth != nullptr && (again == nullptr || std::fabs(ninth->value) <= std::fabs(again->value))) {
      chosen = &static_cast<const SurfacePointRecord *>(ninth)->surface_point;
    } else if (again != nullptr) {
      chosen = &relation.record.surface_point;
    }
  }
  if (chosen != nullptr) *this = *chosen;
}
