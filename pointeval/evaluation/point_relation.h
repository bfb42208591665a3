#pragma once
// PointRelation: a scalar function f(t) of one parameter with the search for where it vanishes.
// A relation evaluates f into its own working record; the root search collects the solutions, a
// list of RelationSolution nodes sorted by parameter once finish_solutions has run: points where
// |f| < tolerance, and coincident pieces along which f stays in that band.

#include "pointeval/evaluation/point_record.h"
#include "runtime/settings/tolerance.h"

// RelationSolution::kind_before and kind_after: the side of f next to a solution.
constexpr int SIDE_POSITIVE = 0;
constexpr int SIDE_NOT_POSITIVE = 1;
constexpr int SIDE_IN_BAND_TO_END = 2;
constexpr int SIDE_UNDETERMINED = 3;

// PointRelation::abort_code values.
constexpr int RELATION_ABORT_NONE = 0;
constexpr int RELATION_ABORT_STOP = 1;
constexpr int RELATION_ABORT_RETRY = 2;

// The longest parameter step of the walks; set by each walk and shrunk after each overshoot.
extern double g_relation_max_step;

class RelationSolution {
 public:
  // Owns record.
  explicit RelationSolution(PointRecord *record_) : record(record_) {}
  RelationSolution(const RelationSolution &) = delete;
  RelationSolution &operator=(const RelationSolution &) = delete;
  virtual ~RelationSolution();

  virtual void set_kind_before(const PointRecord *r);
  virtual void set_kind_after(const PointRecord *r);
  // y, x's successor, goes: x takes its place in the list and the kinds x has not determined.
  static void absorb(RelationSolution *x, RelationSolution *y);

  bool is_piece() const { return end != nullptr; }

  int kind_before = SIDE_UNDETERMINED;
  int kind_after = SIDE_UNDETERMINED;
  int index = -1;  // boundary side a coincident piece runs along; equal indices never merge
  PointRecord *record;
  RelationSolution *next = nullptr;
  PointRecord *end = nullptr;  // end of a coincident piece; owned
};

class PointRelation {
 public:
  PointRelation() = default;
  explicit PointRelation(double tolerance_) : tolerance(tolerance_) {}
  PointRelation(const PointRelation &) = delete;
  PointRelation &operator=(const PointRelation &) = delete;
  virtual ~PointRelation();

  // --- what a relation class defines ---
  // Called before f is evaluated between a and b (continuing: the search goes on from an
  // earlier interval).
  virtual void prepare_interval(const PointRecord *a, const PointRecord *b, int continuing);
  // A node owning r, kinds undetermined.
  virtual RelationSolution *new_solution(PointRecord *r);
  virtual void set_solution(RelationSolution *s, int kind_before, int kind_after,
                            PointRecord *end);
  // Discards the results before the relation is given a new curve.
  virtual void clear();
  // f at t into the working record; on failure null or a stale record, with abort_code set.
  virtual PointRecord *evaluate(double t) = 0;
  // A heap copy of r in the relation's record class (null for null).
  virtual PointRecord *keep_record(const PointRecord *r);
  virtual int is_tangential(const PointRecord *r);
  // 1 when the whole interval from a to b is one root.
  virtual int is_coincident_interval(PointRecord *a, PointRecord *b);
  virtual int coincident_param_record(double t, const PointRecord *r);
  virtual int coincident_record_param(const PointRecord *r, double t);
  virtual int coincident_records(const PointRecord *a, const PointRecord *b);
  // The period of the parameter, or g_unset_double.
  virtual double period();

  // --- the solution list ---
  void insert_solution_after(RelationSolution *after, RelationSolution *s);
  void merge_solutions(RelationSolution *list);
  void remove_solution(RelationSolution *s);
  void clear_solutions();
  void sort_solutions();
  // x goes: its predecessor links to y, which takes the kinds it has not determined.
  void drop_first(RelationSolution *x, RelationSolution *y);

  // --- the root search ---
  // Appends the solutions between a and b (a.t < b.t), ends included.
  void search_interval(PointRecord *a, PointRecord *b);
  // The first sample after a where f leaves the band; null when the walk reaches b in the band
  // or the evaluation aborts.
  PointRecord *walk_root(PointRecord *a, PointRecord *b);
  // The sample where f leaves the band on the way from r to target, or the one at target;
  // r itself when r lies at target; null on abort.
  PointRecord *walk_root_to(PointRecord *r, double target);
  // The sample beyond b, away from a, where |f| stops growing or f changes sign; null on a
  // failed evaluation. give_up_level g_unset_double stands for level.
  PointRecord *march_while_growing(PointRecord *a, PointRecord *b, double level,
                                   double give_up_level);
  // Sorts the list, merges neighbours joined along the root and closes it across a period.
  void finish_solutions();
  // Merges x with y (its successor, or the shifted first node); the survivor.
  RelationSolution *merge_adjacent(RelationSolution *x, RelationSolution *y);
  // 1 when an evaluation at a shortened step succeeded (*t and *step moved back).
  int retry_smaller_step(PointRecord **out, double *t, double *step);

  // --- the numeric sub-searches (the working record, or null on abort) ---
  // A root between samples of opposite sign, flagged RECORD_BRACKETED_ROOT.
  PointRecord *find_bracketed_root(const PointRecord *a, const PointRecord *b);
  // The zero of f' between a and b, flagged RECORD_TANGENTIAL.
  PointRecord *find_extremum(const PointRecord *a, const PointRecord *b);
  // A sample between a and b where |f| stops falling, or null.
  PointRecord *find_one_sided(const PointRecord *a, const PointRecord *b);

  double tolerance = g_resolution;
  int side = SIDE_UNDETERMINED;
  RelationSolution *run_start = nullptr;
  int run_count = 0;
  int abort_code = RELATION_ABORT_NONE;
  double default_step = g_unset_double;
  RelationSolution *solutions = nullptr;

 protected:
  bool tangential(const PointRecord *r) {
    return r->flag == RECORD_TANGENTIAL || is_tangential(r) != 0;
  }
  bool in_band(const PointRecord *r) const { return r->in_band(tolerance); }

 private:
  void note_side(const PointRecord *r);
  void add_solution(PointRecord *start, PointRecord *end);
  void search_between(PointRecord *a, PointRecord *b);
  void search_bracket(PointRecord *a, PointRecord *b);
  void search_extremum(PointRecord *a, PointRecord *b);
  void search_one_sided(PointRecord *a, PointRecord *b);
  // Enters one level of the interval searches; false (and the search stopped) past the cap.
  bool enter_search();
  PointRecord *walk(PointRecord *from, double target, PointRecord *end_record);
  PointRecord *one_sided(const PointRecord *a, const PointRecord *b);
  PointRecord *midpoint_split(const PointRecord *a, const PointRecord *b);
  // The last solution of the list, searching on from start (or the head).
  RelationSolution *last_solution(RelationSolution *start) const;

  int search_depth = 0;
  int one_sided_depth = 0;
};

// The step at which the local model v + d1 h + d2 h^2 / 2 of f leaves the band of half-width
// tolerance, scaled and clamped to [g_resolution, g_relation_max_step].
double relation_band_step(double value, double first, double second, double tolerance,
                          double default_step);

// A relation along the parameter of one curve, its working record carrying the curve point.
class CurveRelation : public PointRelation {
 public:
  CurveRelation() = default;
  CurveRelation(CurveAdaptor *curve, double tolerance);

  // f at a point of the relation's curve into the working record.
  virtual PointRecord *evaluate_at(CurvePoint *p) = 0;

  PointRecord *evaluate(double t) override;
  PointRecord *keep_record(const PointRecord *r) override;
  int coincident_records(const PointRecord *a, const PointRecord *b) override;
  int coincident_record_param(const PointRecord *r, double t) override;
  int coincident_param_record(double t, const PointRecord *r) override;
  double period() override;
  int is_coincident_interval(PointRecord *a, PointRecord *b) override;
  void clear() override { clear_solutions(); }
  void set_curve(CurveAdaptor *curve);
  // Collects the solutions between the samples a and b of this relation's curve (a.t < b.t,
  // both stay the caller's) in steps over which the unit tangent turns by a bounded angle and
  // that stop at a spline's inner knots, then reconciles the list. Raises
  // SSI_STEP_SEARCH_FAILED when a step end can be neither evaluated nor shortened.
  void solve_between(PointRecord *a, PointRecord *b);

  CurvePointRecord record;
};

// f(t) = (C(t) - P) . N: where a curve crosses a plane.
class CurvePlaneRelation final : public CurveRelation {
 public:
  CurvePlaneRelation(CurveAdaptor *curve, double tolerance, const Point3 *plane_point,
                     const Vector3 *plane_normal)
      : CurveRelation(curve, tolerance), point(plane_point), normal(plane_normal) {}

  PointRecord *evaluate_at(CurvePoint *p) override;

  const Point3 *point;
  const Vector3 *normal;
};
