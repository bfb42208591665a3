#pragma once
// Relations along a boundary side of one surface that lies in another surface: how the two
// surfaces meet along it. BoundaryContactRelation samples f = X . N, X the image on the own
// surface of the side's inward parameter normal and N the other surface's unit normal: its sign
// tells on which side of the other surface the own surface goes on beyond the boundary, its
// roots are where the surfaces are tangent. BoundaryCurvatureRelation samples the difference of
// the two normal curvatures along X, which decides where surfaces tangent along the whole side
// cross over.

#include "pointeval/curve_surface_search/curve_surface_relation.h"
#include "runtime/values/vector_types.h"

class LinearParamMap;

// A boundary sample: the curve point on the side, its point on the other surface and the own
// surface's point at the same boundary parameter.
class BoundaryPointRecord : public CurveSurfacePointRecord {
 public:
  BoundaryPointRecord() = default;
  BoundaryPointRecord(CurveAdaptor *curve, SurfaceAdaptor *other, SurfaceAdaptor *own);
  BoundaryPointRecord(const BoundaryPointRecord &) = default;

  void assign(const PointRecord &source) override;
  PointRecord *shifted_clone(PointRelation *relation) const override;

  SurfacePoint own_point;
};

class BoundaryContactRelation : public CurveSurfaceRelation {
 public:
  // The side's curve against other; neither is owned.
  BoundaryContactRelation(LinearParamMap *side, SurfaceAdaptor *other);

  // sp brought onto cp (located again when they lie apart by more than g_resolution), the own
  // point at cp's boundary parameter evaluated to level 2, X and dX/dt computed. 0, with
  // abort_code RELATION_ABORT_RETRY, when sp cannot be had within g_resolution of cp.
  int place_pair(CurvePoint *cp, SurfacePoint *sp);
  // f = X . N with f' = X . dN/dt + dX/dt . N; null when the pair cannot be placed.
  PointRecord *evaluate_pair(CurvePoint *cp, SurfacePoint *sp) override;
  // A heap BoundaryPointRecord copy.
  PointRecord *keep_record(const PointRecord *r) override;
  // The curve lies on the other surface all along: an interval is one root only where f stays
  // in the band, which is the curve relation's test, not the on-surface test.
  int is_coincident_interval(PointRecord *a, PointRecord *b) override;

  BoundaryPointRecord working;
  LinearParamMap *side;
  Vector3 transverse;
  Vector3 transverse_derivative;
};

class BoundaryCurvatureRelation final : public BoundaryContactRelation {
 public:
  using BoundaryContactRelation::BoundaryContactRelation;

  // kn_other(X) - kn_own(X), no derivatives; null when the pair cannot be placed.
  PointRecord *evaluate_pair(CurvePoint *cp, SurfacePoint *sp) override;
};
