#pragma once
// SurfacePointRelation: along a collapsed side of a parametric surface, as a function of the
// free parameter, how far the non-vanishing first derivative is from parallel to a given
// direction: f = (S' x N) . d, where S' is Sv on a side collapsed at constant v (u free) and Su
// on one collapsed at constant u (v free). Its roots orient a point on the side
// (SurfacePoint::orient_at_degenerate).

#include "pointeval/evaluation/point_relation.h"

class SurfacePointRelation final : public PointRelation {
 public:
  // Neither the direction nor p is owned; the working point starts as a copy of p, whose
  // classification is computed here when not yet known.
  SurfacePointRelation(const Vector3 *direction, SurfacePoint *p);

  PointRecord *evaluate(double t) override;
  // A heap copy of r as a SurfacePointRecord; null for null.
  PointRecord *keep_record(const PointRecord *r) override;
  // f and f' at the free parameter t into r; null (abort_code RELATION_ABORT_STOP) where the
  // point has no normal.
  PointRecord *evaluate_along_side(SurfacePointRecord *r, double t, int u_free_,
                                   const Vector3 *d);

  const Vector3 *direction;
  int u_free;  // 1 on a side collapsed at constant v, 0 on one collapsed at constant u
  SurfacePointRecord record;
};
