#pragma once
// The general intersection of two surfaces set up as a found-point set: the two surfaces (the
// first chosen so that the conics live in the better parameter plane), the region of interest, a
// working pair with its local conic, the scaling of the first surface's parameters to the
// normalised unit square, and the lists the intersection stages fill. SurfacePairConic is the
// problem's point object: a conic in the first surface's normalised parameters about the first
// point, with the pair of surface points it was made at.

#include "pointeval/conic2.h"
#include "pointeval/found_point_set.h"
#include "pointeval/surface_point_pair.h"
#include "runtime/box3.h"
#include "runtime/param_box.h"

class CurveDef;
class CurvePoint;
class LinearParamMap;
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

 private:
  void take_scaling();
};

// The angle between two unit directions.
double param_dir_angle(const ParamDir2 &a, const ParamDir2 &b);
// The extent along its tangent of the parabola y = k x^2 / 2 whose chord from the vertex is h.
double parabola_extent(double k, double h);
