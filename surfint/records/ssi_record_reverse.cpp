/*
 * Turns intersection records round in place. Reversing one record is the base step: the orienting
 * function applies it when the curve runs against the cross product of the normals, and the
 * exchanging function applies it down a whole list after swapping the two surfaces' codes.
 */
#include "surfint/records/ssi_record_reverse.h"

#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/values/interval.h"

void ssi_reverse_record(SurfaceIntersection *r) {
  if (r->curve == nullptr) return;
  std::swap(r->relation[0], r->relation[1]);
  r->curve->reverse();
  std::swap(r->start, r->end);
  // Both parameters are looked up only after the curve is reversed and the ends swapped, as the
  // old values belong to the old direction.
  if (r->start != nullptr) r->start_param = r->curve->param_of_point(&r->start->position, nullptr);
  if (r->end != nullptr) r->end_param = r->curve->param_of_point(&r->end->position, nullptr);
  const double period = r->curve->period();
  // The end must lie above the start on a periodic curve: with period 6, start 5 and end 1 become
  // 5 and 7.
  if (r->start != nullptr && r->end != nullptr && period > 0.0 && r->end_param <= r->start_param) {
    r->end_param += period;
  }
}

void ssi_orient_along_normals(SurfaceIntersection *r, const SurfaceDef *a, const SurfaceDef *b) {
  if (r->curve == nullptr || r->kind != SSI_ORDINARY) return;
  Interval range;
  r->curve->param_range(&range, nullptr);
  const double low = r->start != nullptr ? r->start_param : range.low;
  const double high = r->end != nullptr ? r->end_param : range.high;
  Point3 p;
  Vector3 d1, d2, along;
  r->curve->evaluate(0.5 * (low + high), &p, &d1, &d2, 0, 1);
  UnitVector3 na, nb;
  a->normal_at_point(&na, &p, nullptr);
  b->normal_at_point(&nb, &p, nullptr);
  // A zero product, as with parallel normals, leaves the record unchanged.
  if (vec3_dot(vec3_cross(along, na, nb), d1) >= 0.0) return;
  ssi_reverse_record(r);
  // A crossing along nA x nB has each surface's left half behind the other and its right half in
  // front, whatever codes the record carried the other way.
  const SurfaceIntersection crossing(nullptr, nullptr, nullptr, nullptr);
  for (int half = 0; half < 2; ++half)
    for (int s = 0; s < 2; ++s) r->relation[half][s] = crossing.relation[half][s];
}

void ssi_exchange_surfaces(SurfaceIntersection *list) {
  for (SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    std::swap(r->relation[0][0], r->relation[0][1]);
    std::swap(r->relation[1][0], r->relation[1][1]);
    std::swap(r->contact_codes[0], r->contact_codes[1]);
    // Exchanging A and B negates nA x nB, so the curve has to turn as well.
    ssi_reverse_record(r);
  }
}
