#pragma once
// CurveSurfaceIntersector: the curve-surface relation whose function is the signed distance
// (C(t) - S) . N of the curve from the surface at the foot point, so that its roots are where the
// curve meets the surface and its coincident pieces are where the curve lies in it. A spline
// curve against a spline surface is searched by descending both split trees in pairs; the
// solutions are classified by the side of the surface the curve lies on before and after them,
// and coincident pieces are cut at the sides of the surface's domain.

#include "pointeval/curve_surface_search/curve_surface_relation.h"

class CurveSplitNode;
class SurfaceSplitNode;
class CurveSegment;
class BoundaryCurveSurfaceRelation;
struct CurveSurfaceSpan;
struct DegenerateSide;
struct CollapsedSidePlan;
struct PoleApproach;

// Node pairs visited by the current split-tree search (reset at its start).
extern int g_pair_visit_count;
// The containment tolerance of the spans, set whenever a span is filed.
extern double g_span_tolerance;

// A solution of the intersector: kinds SIDE_POSITIVE (the curve lies on the normal's side),
// SIDE_NOT_POSITIVE, SIDE_IN_BAND_TO_END or SIDE_UNDETERMINED on each side.
class IntersectorSolution final : public RelationSolution {
 public:
  using RelationSolution::RelationSolution;

  // The base work, then the bracket widens to r's parameter.
  void set_kind_before(const PointRecord *r) override;
  void set_kind_after(const PointRecord *r) override;

  // The parameters up to which the classification walked: set for tangential solutions only.
  double last_before = g_unset_double;
  double first_after = g_unset_double;
  int boundary = -1;  // the domain side a coincident piece runs along
};

// Marks a relation busy while its results are reconciled, and clears the mark on every way out so
// that an error cannot leave evaluations outside the domain aborting.
struct RelationBusyScope {
  explicit RelationBusyScope(int &flag_) : flag(flag_) { flag = 1; }
  RelationBusyScope(const RelationBusyScope &) = delete;
  RelationBusyScope &operator=(const RelationBusyScope &) = delete;
  ~RelationBusyScope() { flag = 0; }
  int &flag;
};

// add_span results.
constexpr int SPAN_FILED = 0;
constexpr int SPAN_REJECTED = 1;
constexpr int SPAN_WHOLE_CURVE = 2;

class CurveSurfaceIntersector : public CurveSurfaceRelation {
 public:
  CurveSurfaceIntersector();
  // angle: the smallest crossing angle (radians) that is not tangential; 0 for the default.
  // mode is kept for the callers and not read here.
  CurveSurfaceIntersector(CurveAdaptor *curve, SurfaceAdaptor *surface, double tolerance,
                          double angle, int mode);
  ~CurveSurfaceIntersector() override;

  RelationSolution *new_solution(PointRecord *r) override;
  void set_solution(RelationSolution *s, int kind_before, int kind_after,
                    PointRecord *end) override;
  void prepare_interval(const PointRecord *a, const PointRecord *b, int continuing) override;
  PointRecord *evaluate_pair(CurvePoint *cp, SurfacePoint *sp) override;
  int is_tangential(const PointRecord *r) override;

  // The split-tree search of a spline curve against a spline surface: 0 when the pair is not
  // of that kind (nothing done), 1 when the solution list holds the answer.
  int intersect_splines();
  // Sets the kinds and brackets of every solution by walking away from it.
  void classify_solutions();
  // Cuts every coincident piece at the sides of the surface's domain.
  void refine_at_boundaries();
  // One piece against one side; 1 when the list changed or crossings were found.
  int refine_piece_at_side(RelationSolution *n, BoundaryCurveSurfaceRelation *side_rel);

  // The spans of the split-tree search.
  int search_pair(CurveSplitNode *cn, SurfaceSplitNode *sn);
  int add_span(CurveSegment *seg, SurfaceSplitNode *sn);
  int whole_curve_on_surface(CurveSurfaceSpan *span);
  void search_spans();
  void clear_spans();

  // The route past the first collapsed side of the surface: 1 when it handled the pair.
  int intersect_near_collapsed_side();
  int plan_collapsed_side(DegenerateSide *side, CollapsedSidePlan *plan);
  int solve_at_pole(PoleApproach *approach);

  int mode = 1;
  int first_side = -1;
  int second_side = -1;
  CurveSurfaceSpan *spans = nullptr;  // owned; empty outside the split-tree search
  double sin_min = 0.0;
  // Set when a search stopped at its node-pair limit: roots may be missing from the list.
  int incomplete = 0;
};

// 1 when the pair of pieces can cross at most once: their cones of tangents and normals leave
// the curve's tangent out of the surface's tangent plane.
int split_pair_is_simple(CurveSplitNode *cn, SurfaceSplitNode *sn);
