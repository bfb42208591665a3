#pragma once
// SurfaceMarcher: one parameter box of a MarchProblem and the branches found on its edges. It
// walks the edges and lines of constant parameter through the box, cuts the box into halves until
// each is simple enough to join its branches pairwise, merges the halves' chains on the way back
// and at the end joins chains across periodic seams; marcher_run turns the chains and isolated
// points into SurfaceIntersection records through the problem.
//
// The marching is process-wide (g_march_depth): one marching runs at a time.

#include <cstddef>
#include <cstdio>

#include "runtime/values/box3.h"
#include "runtime/values/param_box.h"
#include "surfint/marching/march_point.h"

class MarchProblem;
class SurfaceDef;
class TraceOption;
struct IntersectionPoint;
struct SurfaceIntersection;

// Levels: 10 entry of marcher_run and of every curve, 20 every march and line walk with its box,
// 30 the points of each box, every decision and the reasons of refusals, 35 the projection tests
// of points on lines.
extern TraceOption trace_marching;

// The debug stream when trace_marching is at level or above and a stream is open, else null.
FILE *march_trace_stream(unsigned level);

// The nesting depth of SurfaceMarcher::march: 0 for the top-level box.
extern int g_march_depth;

// The state of one edge of a side's box.
enum MarchEdgeState : int {
  MARCH_EDGE_TO_WALK = 0,
  MARCH_EDGE_DEGENERATE = 1,   // the surface collapses along the edge: never walked
  MARCH_EDGE_OUTER_WALKED = 2,
  MARCH_EDGE_INNER_WALKED = 3,  // a cut between two boxes, or a seam, walked
};

// The edges of a side's box, in the order they are walked.
enum MarchEdge : int {
  MARCH_EDGE_U_LOW = 0,
  MARCH_EDGE_U_HIGH = 1,
  MARCH_EDGE_V_LOW = 2,
  MARCH_EDGE_V_HIGH = 3,
};
constexpr int MARCH_EDGE_COUNT = 4;

// The split code of a box: the direction code of the cut that made it (0 to 3; the top-level
// box has MARCH_SPLIT_TOP so that its first cut is in direction 0), then, once marched, how it
// was cut.
constexpr int MARCH_SPLIT_TOP = 3;
constexpr int MARCH_SPLIT_THROUGH_POINT = 4;
constexpr int MARCH_SPLIT_AT_SPREAD = 5;

// One side of a box.
struct MarchBoxSide {
  ParamBox box;
  SurfaceDef *patch = nullptr;  // owned: a subclass's copy of the surface restricted to the box
  Box3 *patch_box = nullptr;    // owned: that patch's box; null overlaps everything
  int closed_u = 0, closed_v = 0, periodic_u = 0, periodic_v = 0;
  int edge_states[MARCH_EDGE_COUNT] = {MARCH_EDGE_TO_WALK, MARCH_EDGE_TO_WALK, MARCH_EDGE_TO_WALK,
                                       MARCH_EDGE_TO_WALK};
};

class SurfaceMarcher {
 public:
  // The top-level box of the problem's present sides, from their surfaces' parameter boxes,
  // closure, periodicity and degenerate edges; registers itself as the problem's marcher.
  explicit SurfaceMarcher(MarchProblem *problem_);
  // A half of parent: its side blocks without patches, its split code and problem.
  explicit SurfaceMarcher(SurfaceMarcher *parent_);
  // Empty boxes, no problem.
  SurfaceMarcher();
  // Destroys the point list, both children, the patches, every link and the singles.
  virtual ~SurfaceMarcher();
  SurfaceMarcher(const SurfaceMarcher &) = delete;
  SurfaceMarcher &operator=(const SurfaceMarcher &) = delete;

  // From the marcher pool; a larger subclass from the heap.
  static void *operator new(std::size_t size);
  static void operator delete(void *memory, std::size_t size);

  // Cuts the box of side direction / 2 at value into child 0 and child 1 (made when missing, so
  // a subclass may make its own first): for a u cut child 0 is the lower half, for a v cut the
  // upper half. A cut at an end of the box keeps one child. A subclass restricts its patches
  // after calling this.
  virtual void split(int direction, double value);

  // The problem's curve point at a position (parameters either null) with its branches moved
  // into this box's periods, every branch's marcher set to this one; null when the problem makes
  // none. The caller puts the branches into a point list.
  MarchCurvePoint *add_start_point(const Point3 *position, const Param2 *a, const Param2 *b,
                                   int kind);
  // Pushes a branch onto the point list, making this its marcher.
  void push_point(MarchPoint *branch);
  // Pushes every branch of a start point (the one empty branch of a seed, or each way out of a
  // crossing, touching point or apex); false when it has none.
  bool push_branches(MarchCurvePoint *point);

  // Marches this box and everything below it; the chains end in the link list, isolated points
  // in the single list. Raises 9001 to 9008 unless the problem is quiet.
  void march(const Box3 *box);
  // Walks the line of constant parameter through the box, cuts the box there and hands every
  // branch to the half it belongs to; a box left with one half takes it over in place.
  void walk_line(int direction, double value);
  // 1 when the box is resolved (or abandoned quietly), 0 when it must be cut.
  int resolve_box(int single_count, int pair_count, MarchPoint **singles, MarchPoint **pairs);
  // Two singles and one curve point with two branches: 1 with *count joins (starts[i] to
  // ends[i]) or abandoned, 0 to cut.
  int resolve_double_point(MarchPoint **singles, MarchPoint **pair, int *count,
                           MarchPoint **starts, MarchPoint **ends);
  // Takes over both halves' chains and singles and joins the chains that meet on the cut.
  void merge_children();
  // Joins chains across periodic seams after the top-level march.
  void finish();

  MarchBoxSide sides[MARCH_SIDE_COUNT];
  int split_code = MARCH_SPLIT_TOP;
  MarchProblem *problem = nullptr;
  SurfaceMarcher *parent = nullptr;
  MarchPoint *points = nullptr;  // branches on the box's edges and lines
  SurfaceMarcher *children[2] = {nullptr, nullptr};  // owned
  MarchLink *links = nullptr;    // traced chains
  MarchPoint *singles = nullptr;  // isolated points

 private:
  // The march below the depth reset of the top-level box.
  void march_box(const Box3 *box);
  // Hands one branch already on the box to the half it belongs to after the cut of a walk.
  struct Walk;
  void walk_hand_over(Walk &walk, MarchPoint *branch, MarchPoint **pending);
  void walk_crossing(Walk &walk, IntersectionPoint *crossing);
};

// Runs the problem's marcher over box (null: everywhere): march, finish, then the records of
// every chain and every single point, each put in front of the list. The list belongs to the
// caller; null without a marcher. Marching errors propagate.
SurfaceIntersection *marcher_run(MarchProblem *problem, const Box3 *box);

// The direction tried after d: cuts cycle through u and v of side 0, then of side 1, skipping
// an absent side.
int march_next_direction(int direction, const MarchProblem *problem);
// False for the side-0 start kinds on side 1 and the side-1 start kinds on side 0.
bool march_kind_allows_side(int kind, int side);
// Gives one branch lying on a cut line to the half it runs into; across points into half 1.
// seam_copy, on a periodic seam, takes the branches that run on past the seam.
void march_distribute_point(MarchPoint *branch, SurfaceMarcher *half0, SurfaceMarcher *half1,
                            const Vector3 *across, MarchCurvePoint *seam_copy);

// Sets the interval to the default parameter range.
Interval *interval_set_default(Interval *out);
