#pragma once
// The special points an intersection problem has found so far, in its normalised parameter plane
// (the unit square; a periodic direction has period 1): start points, boundary starts, isolated
// points, singular points with their branches (conic arcs), traced branches (marched chains) and
// the search cells still to examine. A point already known is refused. Points are Conic2 objects
// whose origin is the point; the set files clones and owns them. The virtual operations have the
// base forms of a problem that only searches; a tracing problem refines them.

#include <cmath>

#include "pointeval/local_models/conic2.h"
#include "runtime/values/param_box.h"

class ConicArc;
class DomainCell;
class MarchedChain;
struct IntersectionEndPoint;
struct MarchedPoint;
struct TraceStep;

// One found point in a list of the set.
class FoundPointNode {
 public:
  // Takes ownership of point (never null). merge_radius is g_unset_double for none.
  FoundPointNode(Conic2 *point, double merge_radius);
  FoundPointNode(const FoundPointNode &) = delete;
  FoundPointNode &operator=(const FoundPointNode &) = delete;
  virtual ~FoundPointNode();

  Conic2 *point;
  FoundPointNode *next = nullptr;
  double merge_radius;
  // The end point of the result records that start or end here; the node holds a use of it.
  IntersectionEndPoint *end_point = nullptr;
};

// Values of FoundPointSet::periodicity.
enum FoundPointPeriodicity {
  FOUND_POINT_PERIODIC_NONE = 0,
  FOUND_POINT_PERIODIC_U = 1,
  FOUND_POINT_PERIODIC_V = 2,
  FOUND_POINT_PERIODIC_BOTH = 3,
};

// Values of FoundPointSet::search_status, the outcome of the last conic search.
enum ConicSearchStatus {
  CONIC_SEARCH_CONVERGED = 0,
  CONIC_SEARCH_NO_STEP = 1,       // the conic gives no step (no centre, no axis point, ...)
  CONIC_SEARCH_STALLED = 2,       // backtracking shortened the step to nothing
  CONIC_SEARCH_GAVE_UP = 3,       // an impatient search met too steep a rise
  CONIC_SEARCH_CAP_REACHED = 4,   // the iteration cap ran out
  CONIC_SEARCH_LEFT_BOX = 5,      // two steps in a row left the box
};

class FoundPointSet {
 public:
  FoundPointSet();
  // The other set's periodicity only; everything else as a new set.
  explicit FoundPointSet(const FoundPointSet &other);
  FoundPointSet &operator=(const FoundPointSet &) = delete;
  virtual ~FoundPointSet();

  // --- operations a problem refines --------------------------------------------------------

  // 1 when a new start point was filed, so that the start-point stage traces again.
  virtual int next_start_point();
  // Wraps the origin into the square in each periodic direction: into [0, 1 - g_direction_tolerance],
  // a point just below the seam moving onto its low side.
  virtual void prepare_point(Conic2 *p);
  // The problem's point object at normalised parameters, owned by the problem and valid until
  // the next call; null when none can be made there.
  virtual Conic2 *point_at(const Param2 &at) = 0;
  // Keep and bring back the starting guess of the next point_at.
  virtual void save_state();
  virtual void restore_state();
  virtual void reseat_at(Conic2 *p);
  // Tracing: a problem that only searches proposes no step (0) and accepts none (g_unset_double).
  virtual double step_length(TraceStep *step, int *limited);
  virtual double step_ratio(TraceStep *step);
  // The origin strictly inside the square by g_direction_tolerance.
  virtual int both_strictly_inside(const Conic2 *p);
  // The origin outside the square widened by g_direction_tolerance and outside every merge radius
  // of a known point.
  virtual int either_outside(const Conic2 *p);
  // A new marched point (owned by the caller) at p's origin with the given normalised direction;
  // null when it cannot be allocated.
  virtual MarchedPoint *make_marched_point(const Conic2 *p, const ParamDir2 *direction,
                                           MarchedPoint *neighbour);
  // A new empty chain for the trace about to begin.
  virtual void begin_trace();

  // --- filing --------------------------------------------------------------------------------

  // Empties every list.
  void clear();
  // Each files a clone of p with merge radius r (g_unset_double for none) and returns its node,
  // or null when p is already known (or no node could be made). add_point and add_isolated_point
  // prepare p in place first.
  FoundPointNode *add_point(Conic2 *p, double r);
  FoundPointNode *add_forward_start(const Conic2 *p, double r);
  FoundPointNode *add_backward_start(const Conic2 *p, double r);
  FoundPointNode *add_isolated_point(Conic2 *p, double r);
  // A singular point: merged into a coinciding arc (which is returned), or filed as a new arc in
  // order of sort key; null when a tangency chain already passes through it.
  ConicArc *add_conic(Conic2 *p, double r);
  // The arc that holds the attachments of both after a tangency trace met them as one point;
  // null when no common arc could be filed (both are left as they are).
  ConicArc *merge_arcs(ConicArc *a, ConicArc *b);
  // Moves from's chains into to's slots and finishes from.
  void move_attachments(ConicArc *from, ConicArc *to);

  // --- chains --------------------------------------------------------------------------------

  // A new empty chain at the front of the chain list; null when it cannot be allocated.
  MarchedChain *push_chain();
  // Adds p to the newest chain, at its end when at_end is nonzero, else at its front; returns p.
  MarchedPoint *extend_chain(MarchedPoint *p, int at_end);
  // Removes and deletes the nodes of list (a list of this set or the caller's) that the chain
  // passes through.
  void drop_points_on_chain(MarchedChain *chain, FoundPointNode *&list);

  // --- list editing and tests ----------------------------------------------------------------

  // The node after n (the first node for null n), unlinked; the caller guarantees it exists.
  FoundPointNode *unlink_after(FoundPointNode *&head, FoundPointNode *n);
  void delete_after(FoundPointNode *&head, FoundPointNode *n);
  void delete_arc_after(ConicArc *n);
  // The two origins within g_direction_tolerance in u and in v (strictly).
  int same_point(const Conic2 *a, const Conic2 *b) const;
  // q inside the box widened by g_direction_tolerance; in a periodic direction q's coordinate is
  // moved by whole periods into the box when it can be.
  int box_contains(Param2 *q, const ParamBox *box) const;
  int trouble_limit_reached() const;
  // The cell that holds p, tried first the current one, then in list order; it becomes the
  // current cell (null when none holds p).
  DomainCell *cell_of_point(Conic2 *p);
  // The first unprocessed cell (the current one first) that holds p, now marked processed; null
  // when none.
  DomainCell *claim_cell(Conic2 *p);

  bool periodic_in_u() const { return (periodicity & 1) != 0; }
  bool periodic_in_v() const { return periodicity >= FOUND_POINT_PERIODIC_V; }

  // --- searches on the local conic -------------------------------------------------------------
  // Each moves p's origin until the conic has the property there; the answer is the problem's
  // point object (see point_at) or null, and search_status tells why a search stopped.

  Conic2 *find_singular_point(Conic2 *p, const ParamBox *box);
  Conic2 *find_turning_point(Conic2 *p, const ParamDir2 &d, const ParamBox *box);
  // A curve point where the cross product of the unit gradient with d is the target.
  Conic2 *find_line_point(Conic2 *p, const ParamVec2 &d, double target, const ParamBox *box);
  Conic2 *find_curve_point(Conic2 *p, const ParamBox *box);
  // The curve point across the curve from p along its gradient.
  Conic2 *find_opposite_point(Conic2 *p, const ParamBox *box);

  int periodicity = FOUND_POINT_PERIODIC_NONE;
  int search_status = CONIC_SEARCH_CONVERGED;
  int patient = 1;
  int trouble_count = 0;
  FoundPointNode *start_points = nullptr;
  FoundPointNode *forward_starts = nullptr;   // entering along the conic tangent (-c2, c1)
  FoundPointNode *backward_starts = nullptr;  // entering along (c2, -c1)
  FoundPointNode *isolated_points = nullptr;
  ConicArc *arcs = nullptr;  // in descending order of ConicArc::sort_key
  // The most a tracing step may turn, with its sine and cosine; set together by the tracer.
  void set_max_turn(double angle) {
    max_turn_angle = angle;
    sin_max_turn = std::sin(angle);
    cos_max_turn = std::cos(angle);
  }
  double max_turn_angle = 0.0, sin_max_turn = 0.0, cos_max_turn = 1.0;
  MarchedChain *chains = nullptr;  // newest first
  DomainCell *cells = nullptr;
  DomainCell *current_cell = nullptr;
};

// Both origins on the other point's conic (points_match both ways).
bool points_coincide(const Conic2 *a, const Conic2 *b);
// Moves t by whole periods until it is not above high (when it was), or not below low; 1 when
// it then lies in [low, high].
int wrap_normalised_param(double *t, double low, double high);
// 0 when p's origin lies within the merge radius of a node of the list.
int outside_merge_radii(const Conic2 *p, const FoundPointNode *first);
// The larger positive radius of the two, g_direction_tolerance times a factor for none.
double combined_merge_radius(double a, double b);
// The distance between the origins.
double origin_distance(const Conic2 *a, const Conic2 *b);
