#pragma once
// CurveSurfaceRelation: a relation along a curve whose every sample pairs the curve point with
// its foot point on a surface; subclasses turn the pair into the value of their function. This
// class keeps the interval being searched with a hint that walks along it, so that each foot-point
// search starts near the last foot point, aligns the ends of an interval across a surface's
// period, and tests whether a piece of the curve lies on the surface.

#include "pointeval/evaluation/point_relation.h"

class SurfaceAdaptor;

// The hint of an interval with both ends moves only to samples farther than this fraction of the
// curve's range from both ends: nearer, an end is as good a seed.
constexpr double CURVE_SURFACE_SPAN_FRACTION = 0.01;
// An interval's end is moved by whole periods until its surface parameter lies within this
// fraction of a period of the start's.
constexpr double CURVE_SURFACE_HALF_PERIOD = 0.5;

// A curve parameter with the surface parameters of its foot point; t unset for none.
struct CurveSurfaceParam {
  double t = g_unset_double;
  double u = g_unset_double;
  double v = g_unset_double;
};

class CurveSurfaceRelation : public CurveRelation {
 public:
  CurveSurfaceRelation() = default;
  // Neither adaptor is owned.
  CurveSurfaceRelation(CurveAdaptor *curve, SurfaceAdaptor *surface, double tolerance);

  // The working record (pair_record) for the curve point and its foot point sp, or null.
  virtual PointRecord *evaluate_pair(CurvePoint *cp, SurfacePoint *sp) = 0;

  // Records the interval's ends (b's surface parameters moved by whole periods next to a's)
  // and, when continuing, sets b aside as the hint.
  void prepare_interval(const PointRecord *a, const PointRecord *b, int continuing) override;
  // A heap copy of r as a CurveSurfacePointRecord; null for null.
  PointRecord *keep_record(const PointRecord *r) override;
  // 1 when the curve runs on the surface from a to b, without the piece being a loop off and
  // back onto one boundary side of the domain.
  int is_coincident_interval(PointRecord *a, PointRecord *b) override;
  // The foot point of cp from a seed inside the interval, then evaluate_pair; null with
  // abort_code RELATION_ABORT_RETRY when the foot-point search failed inside the parameter box,
  // RELATION_ABORT_STOP when it failed outside it or (while busy) the foot point left the
  // domain.
  PointRecord *evaluate_at(CurvePoint *cp) override;

  // The relation's surface point moves to surface, its parameters unset.
  void set_surface(SurfaceAdaptor *surface);
  void set_curve_and_surface(CurveAdaptor *curve, SurfaceAdaptor *surface);
  // The surface point's parameters from the linear interpolation in t between p and q.
  void seed_between(double t, const CurveSurfaceParam *p, const CurveSurfaceParam *q);

  CurveSurfacePointRecord pair_record;
  CurveSurfaceParam start;  // the interval's first record; t unset until an interval is prepared
  CurveSurfaceParam end;    // its last record; t unset when the interval has none
  CurveSurfaceParam hint;   // the latest foot point remembered inside the interval
  double span = g_unset_double;  // the curve range's length times CURVE_SURFACE_SPAN_FRACTION
  // Set by the callers that reconcile results: an evaluation outside the domain then aborts.
  int busy = 0;
};
