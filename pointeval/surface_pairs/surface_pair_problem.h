#pragma once
// The general intersection of two surfaces set up as a found-point set: the two surfaces (the
// first chosen so that the conics live in the better parameter plane), the region of interest, a
// working pair with its local conic, the scaling of the first surface's parameters to the
// normalised unit square, and the lists the intersection stages fill. SurfacePairConic is the
// problem's point object: a conic in the first surface's normalised parameters about the first
// point, with the pair of surface points it was made at.

#include "pointeval/local_models/conic2.h"
#include "pointeval/local_models/found_point_set.h"
#include "pointeval/relations/surface_point_pair.h"
#include "runtime/values/box3.h"
#include "runtime/values/param_box.h"

class ConicArc;
class CurveDef;
class CurvePoint;
class LinearParamMap;
class MarchedChain;
class SearchCell;
struct ParamCurveData;
class SurfaceAdaptor;
class SurfaceSplitNode;
struct SurfaceIntersection;
struct TraceStep;

class SurfacePairConic : public Conic2 {
 public:
  SurfacePairConic() = default;
  SurfacePairConic(const SurfacePairConic &other) = default;
  SurfacePairConic &operator=(const SurfacePairConic &other) = default;
  ~SurfacePairConic() override = default;

  // Fresh unset points on first and second.
  void set_adaptors(SurfaceAdaptor *first, SurfaceAdaptor *second);
  Conic2 *clone() const override;

  SurfacePointPair pair;
};

class SurfacePairProblem : public FoundPointSet {
 public:
  // No adaptors, an empty region.
  SurfacePairProblem();
  // Orders the pair and takes the first surface's box as the normalised square. tol: the
  // intersection tolerance (at least g_resolution).
  SurfacePairProblem(SurfaceAdaptor *a, SurfaceAdaptor *b, const Box3 &region, double tol);
  // The point set's periodicity, the adaptors, region and scaling; the result list starts empty.
  SurfacePairProblem(const SurfacePairProblem &other);
  SurfacePairProblem &operator=(const SurfacePairProblem &) = delete;
  // Deletes every result record still held.
  ~SurfacePairProblem() override;

  // Chooses the first surface: a patch before a spline, a spline before an analytic surface, a
  // torus before another analytic surface; of two splines the one whose split tree spans more.
  void order_pair();
  ParamBox to_real_box(const ParamBox &normalised) const;
  ParamBox to_normalised_box(const ParamBox &real) const;
  Param2 to_real(const Param2 &normalised) const;
  Param2 to_normalised(const Param2 &real) const;
  // The working conic's coefficients at the working pair; 0 when the second surface's distance
  // data cannot be had.
  int local_conic();
  // The working conic at the first surface's normalised st, the second point relaxed onto it;
  // null when that or the conic fails.
  SurfacePairConic *conic_at(const Param2 &st);
  // The same at the first surface's real uv, the second point starting from second_guess.
  Conic2 *conic_at_real(const Param2 &uv, const Param2 &second_guess);
  // The point set's preparation, then both points of the pair at the conic's origin.
  void prepare_pair(SurfacePairConic *p);
  // The periodic parameters of pair's points moved within a period window about reference's.
  void align_periods(const SurfacePairConic *reference, SurfacePairConic *pair);
  void save_second_param();
  void restore_second_param();
  void copy_second_param(const SurfacePairConic *from);

  // --- the point set's operations -------------------------------------------------------------
  Conic2 *point_at(const Param2 &at) override { return conic_at(at); }
  void prepare_point(Conic2 *p) override;
  void save_state() override { save_second_param(); }
  void restore_state() override { restore_second_param(); }
  // The next relaxation starts from the trace's point.
  void reseat_at(Conic2 *p) override;
  // Both pair points strictly inside their domains by g_resolution.
  int both_strictly_inside(const Conic2 *p) override;
  // Either pair point outside its domain by g_resolution.
  int either_outside(const Conic2 *p) override;
  // The record of the point with its tangent, both surfaces' parameters and directions and the
  // tangent magnitudes of the last accepted step (or of neighbour when given).
  MarchedPoint *make_marched_point(const Conic2 *p, const ParamDir2 *direction,
                                   MarchedPoint *neighbour) override;
  // A new chain; the magnitudes of the last step are forgotten.
  void begin_trace() override;

  // --- start points ---------------------------------------------------------------------------
  // A cell of leaf a of the first surface's split tree and leaf b of the second's, pushed on the
  // front of the cell list; null when it cannot be allocated.
  SearchCell *add_search_cell(SurfaceSplitNode *a, SurfaceSplitNode *b, int singular);
  // Examines the unprocessed cells in turn: 1 when one filed a new start point or a singular
  // point with a free branch, 0 when all are used up. Counts the samples where the surfaces
  // coincide.
  int next_start_point() override;
  // 1 when the conic vanishes at the offset from the pair's point on the first (on_second 0) or
  // second surface to the nearer v side or u side of that surface's domain, the offset taken
  // into the first surface's normalised parameters where the conic lives.
  int conic_vanishes_at_boundary(SurfacePointPair &pair, int on_second, const Conic2 *conic);

  // --- trace steps --------------------------------------------------------------------------
  // The next step's length in normalised parameters; *limited = 1 when the local conic's
  // curvature set it.
  double step_length(TraceStep *step, int *limited) override;
  // Acceptable when not above 1 + g_direction_tolerance; an accepted step's tangent magnitudes
  // become the last magnitudes.
  double step_ratio(TraceStep *step) override;
  // The deviation ratio of the step's segment with the tangent magnitudes a and b.
  double check_step_magnitudes(TraceStep *step, double a, double b);
  // How far the step turns in the parameter plane, over the largest turning angle.
  double step_turning_ratio(TraceStep *step);
  // The step length the search cell, the conic's turning and its curvature allow.
  double curvature_step_length(TraceStep *step, int *limited);

  // --- tracing --------------------------------------------------------------------------------
  // Traces every listed point, a being the largest turning angle per step, and asks the cells for
  // more until none gives one; 0, or the trouble count when its limit stopped the tracing.
  int trace_start_points(double a);
  // One branch from start, of type 0 (an interior start), 2 or 3 (a forward or backward boundary
  // start), 4 or 5 (an even or odd slot of the arc start) or 6 (a tangency trace from the arc
  // between two slots); the final TraceStepKind. A lost branch leaves no chain.
  int trace_branch(FoundPointNode *start, int type, const ParamDir2 &direction);
  // A tangency trace from the arc between slots i and j; 1 when the slots were settled.
  int trace_between_slots(ConicArc *arc, int i, int j);
  // After each step: 0 go on, 1 the branch is complete, 2 it was lost (its chain discarded), 3
  // trace backward from the start. *restarted (set by the caller for a start traced only one way)
  // records that the backward half has begun.
  int trace_outcome(TraceStep *step, FoundPointNode *start, int *restarted);
  // Files a search cell for every pair of split-tree nodes of the two surfaces whose boxes meet
  // and whose normals settle the pair; 0 when a tree was missing or the visit limit cut it short.
  int search_tree_pairs();
  void search_node_pair(SurfaceSplitNode *p, SurfaceSplitNode *q);

  // --- clean-up before tracing ------------------------------------------------------------
  // Removes the nodes of list whose pair lies on a recorded curve.
  void drop_covered_points(FoundPointNode *&list);
  // Removes the arcs with branches whose point lies on a recorded coincident curve.
  void drop_covered_arcs();
  // Removes the nodes of list whose pair is that of an isolated point.
  void drop_matched_points(FoundPointNode *&list);
  // A forward and a backward boundary start at one pair become an isolated point.
  void merge_twin_points();
  // An arc from which no branch leaves becomes an isolated point.
  void release_free_arcs();
  // One record per traced chain (tangency chains excepted), ending at the arcs that hold it.
  void emit_traced_branches();

  // --- result records ---------------------------------------------------------------------
  // Pushes a record of curve (taken over; 16005 for null) with its images on A and on B (either null;
  // taken over), ending at the nodes' shared end points (either null). e = 0 an ordinary
  // crossing, 1 coincident with the normals agreeing, -1 opposed.
  void record_curve(CurveDef *curve, ParamCurveData *on_a, ParamCurveData *on_b, int e,
                    FoundPointNode *start, FoundPointNode *end);
  // One point record per isolated point, its contact classified where the conic allows.
  void emit_isolated_points();
  // The boundary piece *curve over [a, b] completed with its parameter curves (taken from a
  // spline curve or fitted) and recorded as record_curve does; the curve is taken over and
  // *curve may be replaced by the definition recorded.
  void add_boundary_piece(CurveDef **curve, double a, double b, int e, FoundPointNode *start,
                          FoundPointNode *end);

  // --- boundary walk ------------------------------------------------------------------------
  // The stretch [t0, t1] of side's curve that lies in the other surface, its ends cp0/sp0 and
  // cp1/sp1 (curve point, point on the other surface): cut where the contact changes, each cut
  // a conic arc, each piece between cuts a record.
  void add_coincident_stretch(LinearParamMap *side, const Interval &stretch, CurvePoint *cp0,
                              SurfacePoint *sp0, CurvePoint *cp1, SurfacePoint *sp1);

  SurfaceAdaptor *adaptor_a = nullptr;
  SurfaceAdaptor *adaptor_b = nullptr;
  Box3 region;
  SurfacePairConic pair_conic;
  Param2 second_saved = g_unset_param2;
  double tol = 0.0;
  // Samples where the surfaces coincide; -1 once one shows they do not.
  int coincidence_count = 0;
  double u_len = 1.0, u_low = 0.0, v_len = 1.0, v_low = 0.0;
  int second_boundary_done[4] = {0, 0, 0, 0};
  // Start and end tangent magnitudes of the last accepted step; unset at the start of a trace.
  double last_start_magnitude = g_unset_double, last_end_magnitude = g_unset_double;
  // Owned until the caller takes the list (reads it and sets the field to null).
  SurfaceIntersection *results = nullptr;
  // Node pairs visited by the split-tree search.
  int split_search_count = 0;

 private:
  void take_scaling();
  // One pass over the arcs that still have a free branch slot; true when one was worked on.
  bool trace_arcs();
  // Frees the arc slots that hold chain.
  void detach_chain(MarchedChain *chain);
  // Removes and deletes the newest chain.
  void discard_newest_chain();
};

// The slot of an arc reached through end slot end (0 to 3) by a tangency trace whose conic there is
// conic; -1 for another end.
int arc_slot_for_turn(const Conic2 *conic, int end);
// 0 when the normals of the two nodes never meet (a crossing cell), 1 when both are narrow enough
// for a tangential cell, 2 when a node must be split.
int split_node_pair_class(SurfaceSplitNode *p, SurfaceSplitNode *q);

// All intersection curves and isolated contact points of the problem's two surfaces; the head of
// the problem's result list, which the problem keeps until the caller takes it.
SurfaceIntersection *intersect_surface_pair(SurfacePairProblem *problem);
// 1 when the first points' and the second points' parameters of a and b agree within
// g_direction_tolerance (points known only by position are located first).
int pairs_coincide(SurfacePairConic *a, SurfacePairConic *b);

// The angle between two unit directions.
double param_dir_angle(const ParamDir2 &a, const ParamDir2 &b);
// The extent along its tangent of the parabola y = k x^2 / 2 whose chord from the vertex is h.
double parabola_extent(double k, double h);
