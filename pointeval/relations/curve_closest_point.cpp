// The closest point of a curve piece to a space point.

#include "pointeval/relations/curve_closest_point.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"

namespace {

double distance_between(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

}  // namespace

PointRecord *CurveFootRelation::evaluate_at(CurvePoint *cp) {
  cp->evaluate(2);
  Vector3 d;
  point3_diff(d, cp->position, *point);
  const double speed = vec3_length(cp->first);
  const double along = vec3_dot(d, cp->first);
  // The copy is skipped when cp is already the record's own point, as it is in the steps of
  // solve_between.
  if (cp != &record.point) record.point = *cp;
  record.t = cp->t;
  record.value = along / speed;
  // The derivative of along / speed by the quotient rule; at a root along is 0 and the last term
  // vanishes.
  record.first = speed + vec3_dot(d, cp->second) / speed -
                 along * vec3_dot(cp->first, cp->second) / (speed * speed * speed);
  // The second derivative of f would need the curve's third derivative, and cp is evaluated only
  // to the second.
  record.second = g_unset_double;
  record.flag = RECORD_SAMPLE;
  return &record;
}

int curve_closest_point(CurveAdaptor *curve, const Point3 *p, double *distance, double *t,
                        double tolerance) {
  CurveFootRelation relation(curve, p, tolerance);
  const Interval &range = curve->range;
  CurvePoint low(curve, range.low), high(curve, range.high);
  low.evaluate(0);
  high.evaluate(0);
  const double to_low = distance_between(low.position, *p);
  const double to_high = distance_between(high.position, *p);
  *distance = to_high < to_low ? to_high : to_low;
  *t = to_high < to_low ? range.high : range.low;
  // evaluate_at fills the relation's single record, so the low end is kept before the high end is
  // evaluated.
  std::unique_ptr<PointRecord> a(relation.keep_record(relation.evaluate(range.low)));
  std::unique_ptr<PointRecord> b(relation.keep_record(relation.evaluate(range.high)));
  relation.solve_between(a.get(), b.get());
  int inside = 0;
  for (const RelationSolution *s = relation.solutions; s != nullptr; s = s->next) {
    CurvePoint at(curve, s->record->t);
    at.evaluate(0);
    const double d = distance_between(at.position, *p);
    // A root can also be a point of greatest distance, so each is measured. By the strict test a
    // root that only ties with an end does not count as inside.
    if (d < *distance) {
      *distance = d;
      *t = at.t;
      inside = 1;
    }
  }
  return inside;
}

int curve_def_closest_point_inside(const BoundedCurve *curve, const Point3 *p, double *distance,
                                   double *t) {
  Point3 foot;
  curve->curve->project_point(p, &foot, nullptr, nullptr, nullptr, t);
  *distance = distance_between(*p, foot);
  // Both outputs are written even when the result is 0: with range [0, 1] and a foot at t = 1.2
  // they describe that foot, not the nearer end.
  return *t > curve->range.low + g_resolution && *t < curve->range.high - g_resolution ? 1 : 0;
}
