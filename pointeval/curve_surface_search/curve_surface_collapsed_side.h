#pragma once
// The curve-surface intersection near a collapsed side (a pole) of a spline surface: the split
// search is spoilt there, since the normals turn through every direction, so the curve's
// behaviour at the pole is settled by walking the relation from the curve's nearest point, a
// neighbourhood of the pole is cut off the surface, and only the curve pieces outside it are
// searched against the rest.

#include <optional>

#include "pointeval/evaluation/curve_point.h"
#include "pointeval/evaluation/surface_point.h"
#include "runtime/values/interval.h"
#include "runtime/values/param_box.h"

class CurveAdaptor;
class CurveSurfaceRelation;
class RelationSolution;
class SurfaceAdaptor;
struct DegenerateSide;
struct SplineCurveData;
struct SplineSurfaceData;

// What the route does for one collapsed side; owns everything it holds.
struct CollapsedSidePlan {
  CollapsedSidePlan() = default;
  CollapsedSidePlan(const CollapsedSidePlan &) = delete;
  CollapsedSidePlan &operator=(const CollapsedSidePlan &) = delete;
  ~CollapsedSidePlan() { release(); }
  void release();

  SurfaceAdaptor *trimmed = nullptr;  // the surface without the pole's neighbourhood
  CurveAdaptor *before = nullptr;     // the curve piece before the pole, to search
  CurveAdaptor *after = nullptr;      // the piece after it
  RelationSolution *solutions = nullptr;  // found at the pole, sorted
  int done = 0;  // 1 when the pole's solutions settle the whole curve
};

// The working record of the walks away from the pole.
struct PoleApproach {
  PoleApproach() = default;
  PoleApproach(const PoleApproach &) = delete;
  PoleApproach &operator=(const PoleApproach &) = delete;
  ~PoleApproach();

  std::optional<Interval> before;  // the curve's parameters before the pole's neighbourhood
  std::optional<Interval> after;
  RelationSolution *solutions = nullptr;  // owned
  double radius = 0.0;  // of the neighbourhood to cut off the surface
  int coincident = 0;   // 1 when the curve lies in the surface through the pole
  CurvePoint approach;  // the curve point nearest the pole
  SurfacePoint pole_point;
};

// The part of the curve's range beyond the ball of the radius about the point at tc, on the
// side after tc or before it, when it is at least tol long (both lengths converted to
// parameter by |C'(tc)|); *out stays as it is otherwise.
void curve_piece_beyond(CurveAdaptor *curve, double tc, double radius, double tol,
                        std::optional<Interval> *out, int after);
// A new adaptor over the surface's box without a neighbourhood of the collapsed side whose
// control points lie within radius of the pole; null when none is found.
SurfaceAdaptor *adaptor_without_collapsed_side(SurfaceAdaptor *adaptor, double radius,
                                               const DegenerateSide *side);
ParamBox *param_box_from_intervals(ParamBox *out, const Interval *u, const Interval *v);

// The point moved to another adaptor with the same parameters (a surface point located first
// when it has none).
void surface_point_rebase(SurfacePoint *p, SurfaceAdaptor *adaptor);
void curve_point_rebase(CurvePoint *p, CurveAdaptor *adaptor);
// Both points of the solution's records (curve-surface records) moved.
void relation_solution_rebase(RelationSolution *s, CurveAdaptor *curve, SurfaceAdaptor *surface);

// The Greville abscissa of control point i of a direction of the given degree over the full
// knot vector.
double greville_abscissa(const double *knots, int i, int degree);
// The largest distance from p to the curve's control points.
double pointlist_max_distance(const SplineCurveData *curve, const Point3 &p);
// The largest distance from p to the surface's control points whose Greville abscissa in u
// (along_u) or v is above limit (above) or below it.
double pointlist_max_distance_in_range(const SplineSurfaceData *surface, const Point3 &p,
                                       double limit, int above, int along_u);
