// Curve segments trimmed to half-spaces through the root search of the curve-plane relation.

#include "pointeval/evaluation/curve_segment.h"

#include <memory>

#include "pointeval/evaluation/point_relation.h"

namespace {

// Trimming searches the segment for roots of the signed plane distance and moves the end points
// onto them. Each move resets the level, because the position and derivatives held belong to the
// old parameter. An unset start parameter marks a segment as empty.
void move_to(CurvePoint &point, double t) {
  point.t = t;
  point.level = -1;
}

}  // namespace

CurveSegment::CurveSegment(CurveAdaptor *curve, const Interval &range)
    : start(curve, range.low), end(curve, range.high) {}

void CurveSegment::make_empty() { move_to(start, g_unset_double); }

CurveSegment *CurveSegment::trim_to_plane(const Point3 *plane_point, const Vector3 *normal,
                                          double tol) {
  CurvePlaneRelation relation(start.adaptor, tol, plane_point, normal);
  CurvePoint from = start;
  CurvePoint to = end;
  std::unique_ptr<PointRecord> a(relation.keep_record(relation.evaluate_at(&from)));
  std::unique_ptr<PointRecord> b(relation.keep_record(relation.evaluate_at(&to)));
  relation.search_interval(a.get(), b.get());
  const bool start_outside = a->value > 0.0;
  const RelationSolution *n = relation.solutions;
  if (n == nullptr) {
    // Without a root the curve stays on one side, so the start's sign decides for the whole
    // segment.
    if (start_outside) make_empty();
    return nullptr;
  }
  if (start_outside && (n->kind_before == SIDE_POSITIVE || n->kind_after == SIDE_NOT_POSITIVE)) {
    // The curve enters the inner side here.
    move_to(start, n->record->t);
    n = n->next;
  }
  while (n != nullptr && n->kind_after != SIDE_POSITIVE) n = n->next;
  // With roots 2, 5 and 8 on [0, 10] and the start outside, the segment becomes [2, 5] and the
  // rest [8, 10].
  if (n == nullptr) return nullptr;
  const double old_end = end.t;
  move_to(end, n->end != nullptr ? n->end->t : n->record->t);
  const RelationSolution *m = n->next;
  if (m == nullptr) return nullptr;
  CurveSegment *rest = new CurveSegment(start.adaptor, Interval(m->record->t, old_end));
  // The rest may still hold outside stretches between its roots; only its tail beyond the last
  // root is cut.
  if (m->next != nullptr && b->value > 0.0) {
    const RelationSolution *last = m;
    while (last->next != nullptr) last = last->next;
    move_to(rest->end, last->record->t);
  }
  return rest;
}
