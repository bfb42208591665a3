/*
 * Builds and cuts the tree of parameter boxes that the surface marcher works on, and gathers the
 * records of a finished run. The top-level marcher takes its box from the surfaces of the problem
 * and registers itself there; split then makes children that start as copies of their parent's
 * sides and narrow one range. Start points come from the problem, are shifted into the box's
 * period and go on the box's point list through the push methods. marcher_run marches first, then
 * finishes, and only then turns links and singles into records.
 */
#include "surfint/marching/surface_marcher.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "surfint/marching/march_constants.h"
#include "surfint/marching/march_problem.h"

TraceOption trace_marching("marching");
int g_march_depth = 0;

namespace {

constinit BlockPool g_surface_marcher_pool("SurfaceMarcher", sizeof(SurfaceMarcher));

// Walks next alone, so a branch that is merely in a point's ring is not freed by this loop.
void march_free_points(MarchPoint *list) {
  while (list != nullptr) {
    MarchPoint *p = list;
    list = p->next;
    delete p;
  }
}

// The value moved by whole periods until it lies within tolerance of [low, high].
double march_into_period(double value, double low, double high, double period) {
  // With range [0, 1] and period 1, the value 2.3 is 1.3 periods above the high end; rounded up,
  // two periods come off and give 0.3. A value at either bound stays there, so a point on the seam
  // is not thrown to the other end.
  if (value < low - g_direction_tolerance)
    value += std::ceil((low - g_direction_tolerance - value) / period) * period;
  else if (value > high + g_direction_tolerance)
    value -= std::ceil((value - high - g_direction_tolerance) / period) * period;
  return value;
}

}  // namespace

SurfaceMarcher::SurfaceMarcher(MarchProblem *problem_) : problem(problem_) {
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    const MarchSide &side = problem->sides[s];
    if (!side.present()) continue;
    const SurfaceDef *surface = side.surface;
    MarchBoxSide &block = sides[s];
    surface->param_box(&block.box, nullptr);
    block.closed_u = surface->is_closed_u();
    block.closed_v = surface->is_closed_v();
    block.periodic_u = surface->is_periodic_u();
    block.periodic_v = surface->is_periodic_v();
    // The order must match the edge numbering: the two u bounds come before MARCH_EDGE_V_LOW,
    // which the test below relies on.
    const double ends[MARCH_EDGE_COUNT] = {block.box.u.low, block.box.u.high, block.box.v.low,
                                           block.box.v.high};
    for (int e = 0; e < MARCH_EDGE_COUNT; ++e) {
      const int degenerate = e < MARCH_EDGE_V_LOW ? surface->is_degenerate_at_u(ends[e])
                                                  : surface->is_degenerate_at_v(ends[e]);
      block.edge_states[e] = degenerate ? MARCH_EDGE_DEGENERATE : MARCH_EDGE_TO_WALK;
    }
  }
  // From here the problem owns this marcher and deletes it, so a top-level marcher must come from
  // new. Children are not registered; their parent deletes them.
  problem->marcher = this;
}

SurfaceMarcher::SurfaceMarcher(SurfaceMarcher *parent_)
    : split_code(parent_->split_code), problem(parent_->problem), parent(parent_) {
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    sides[s] = parent_->sides[s];
    // The destructor deletes both patch pointers, so a child sharing its parent's would free them
    // twice.
    sides[s].patch = nullptr;
    sides[s].patch_box = nullptr;
  }
}

SurfaceMarcher::SurfaceMarcher() = default;

SurfaceMarcher::~SurfaceMarcher() {
  march_free_points(points);
  delete children[0];
  delete children[1];
  for (MarchBoxSide &side : sides) {
    delete side.patch;
    delete side.patch_box;
  }
  while (links != nullptr) {
    MarchLink *link = links;
    links = link->next;
    delete link;
  }
  march_free_points(singles);
}

// A subclass that brings no allocation of its own is larger than a pool element: it lives on the
// heap, and the sized delete tells the two apart.
void *SurfaceMarcher::operator new(std::size_t size) {
  return size <= sizeof(SurfaceMarcher) ? g_surface_marcher_pool.alloc() : ::operator new(size);
}

void SurfaceMarcher::operator delete(void *memory, std::size_t size) {
  if (size <= sizeof(SurfaceMarcher))
    g_surface_marcher_pool.free(memory);
  else
    ::operator delete(memory);
}

// The code holds side and direction together: 3 gives side 3 / 2 = 1 and, being odd, a v cut.
// Existing children are reused. The value is compared exactly with the range's ends, so a cut
// meant to lie at an end must pass that very bound.
void SurfaceMarcher::split(int direction, double value) {
  const int s = direction / 2;
  for (SurfaceMarcher *&child : children) {
    if (child == nullptr) child = new SurfaceMarcher(this);
    child->split_code = direction;
  }
  const bool u_cut = direction % 2 == 0;
  const MarchBoxSide &block = sides[s];
  const Interval &range = u_cut ? block.box.u : block.box.v;
  const bool closed = (u_cut ? block.closed_u : block.closed_v) != 0;
  // Once cut, the direction no longer closes on itself, even when the cut lies at the seam and one
  // child keeps the whole range.
  for (SurfaceMarcher *child : children) {
    if (u_cut)
      child->sides[s].closed_u = child->sides[s].periodic_u = 0;
    else
      child->sides[s].closed_v = child->sides[s].periodic_v = 0;
  }
  // Index of the half below the cut: a v cut puts the upper half first.
  const int lower = u_cut ? 0 : 1, upper = 1 - lower;
  SurfaceMarcher *halves[2] = {children[lower], children[upper]};  // below, above
  int state = MARCH_EDGE_INNER_WALKED;
  int gone = -1;  // the child field that is destroyed and cleared
  // A cut at an end leaves one child with the full range. On a closed direction both ends are the
  // same line, so both halves name that child and its two edges are marked as inner. Otherwise
  // just the edge at the cut is marked, as outer: a u cut at 0 of [0, 1] keeps children[1] and
  // marks its low u edge.
  if (value == range.low) {
    gone = lower;
    if (closed)
      halves[0] = halves[1];
    else
      halves[0] = nullptr, state = MARCH_EDGE_OUTER_WALKED;
  } else if (value == range.high) {
    gone = upper;
    if (closed)
      halves[1] = halves[0];
    else
      halves[1] = nullptr, state = MARCH_EDGE_OUTER_WALKED;
  } else if (u_cut) {
    halves[0]->sides[s].box.u = Interval(range.low, value);
    halves[1]->sides[s].box.u = Interval(value, range.high);
  } else {
    halves[0]->sides[s].box.v = Interval(range.low, value);
    halves[1]->sides[s].box.v = Interval(value, range.high);
  }
  if (halves[0] != nullptr)
    halves[0]->sides[s].edge_states[u_cut ? MARCH_EDGE_U_HIGH : MARCH_EDGE_V_HIGH] = state;
  if (halves[1] != nullptr)
    halves[1]->sides[s].edge_states[u_cut ? MARCH_EDGE_U_LOW : MARCH_EDGE_V_LOW] = state;
  if (gone >= 0) {
    delete children[gone];
    children[gone] = nullptr;
  }
}

// Sets the marcher of each branch but does not list them; push_branches does that. The point may
// come back without branches, and null means the problem made none.
MarchCurvePoint *SurfaceMarcher::add_start_point(const Point3 *position, const Param2 *a,
                                                 const Param2 *b, int kind) {
  MarchCurvePoint *point = problem->make_point(position, a, b, kind);
  if (point == nullptr) return nullptr;
  for (int s = 0; s < MARCH_SIDE_COUNT; ++s) {
    const MarchSide &side = problem->sides[s];
    if (!side.present()) continue;
    const ParamBox &box = sides[s].box;
    Param2 &p = point->params[s];
    if (side.period_u != MARCH_DEFAULT_CONSTANT)
      p.u = march_into_period(p.u, box.u.low, box.u.high, side.period_u);
    if (side.period_v != MARCH_DEFAULT_CONSTANT)
      p.v = march_into_period(p.v, box.v.low, box.v.high, side.period_v);
  }
  if (MarchPoint *first = point->branches) {
    MarchPoint *b = first;
    do {
      b->marcher = this;
      b = b->next_branch;
    } while (b != first);
  }
  return point;
}

// Overwrites next, so the branch must not be on another list linked through it. The destructor
// frees what is listed here.
void SurfaceMarcher::push_point(MarchPoint *branch) {
  branch->marcher = this;
  branch->next = points;
  points = branch;
}

bool SurfaceMarcher::push_branches(MarchCurvePoint *point) {
  MarchPoint *branch = point->branches;
  if (branch == nullptr) return false;
  // The branches form a ring through next_branch, which push_point leaves alone, so the walk can
  // go on after each push.
  do {
    push_point(branch);
    branch = branch->next_branch;
  } while (branch != point->branches);
  return true;
}

SurfaceIntersection *marcher_run(MarchProblem *problem, const Box3 *box) {
  SurfaceMarcher *marcher = problem->marcher;
  if (marcher == nullptr) return nullptr;
  if (FILE *out = march_trace_stream(10)) std::fputs("marcher_run\n", out);
  marcher->march(box);
  marcher->finish();
  for (MarchLink *link = marcher->links; link != nullptr; link = link->next) {
    SurfaceIntersection *list = problem->curve_results(link, box);
    if (list == nullptr) continue;
    SurfaceIntersection *tail = list;
    while (tail->next != nullptr) tail = tail->next;
    // Each chain's records keep their order but go ahead of those gathered earlier; the singles'
    // records end up in front of them all.
    tail->next = problem->results;
    problem->results = list;
  }
  for (MarchPoint *single = marcher->singles; single != nullptr; single = single->next) {
    if (SurfaceIntersection *record = problem->point_result(single, box)) {
      record->next = problem->results;
      problem->results = record;
    }
  }
  SurfaceIntersection *results = problem->results;
  // The problem's destructor deletes what is still on its list, so clearing it hands the records
  // to the caller.
  problem->results = nullptr;
  return results;
}

FILE *march_trace_stream(unsigned level) { return trace_marching.at(level) ? g_debug_file : nullptr; }

// With both sides present the codes run 0, 1, 2, 3, 0; with side 0 alone 0, 1, 0; with side 1
// alone 2, 3, 2. A code outside 0 to 2 gives the first u direction of a present side.
int march_next_direction(int direction, const MarchProblem *problem) {
  switch (direction) {
    case 0:
      return 1;
    case 1:
      return problem->sides[1].present() ? 2 : 0;
    case 2:
      return 3;
    default:
      return problem->sides[0].present() ? 0 : 2;
  }
}

// Each side refuses just the two kinds bound to the other one; other kinds pass for both.
bool march_kind_allows_side(int kind, int side) {
  if (side == 1) return kind != MARCH_POINT_CUT_ONCE_0 && kind != MARCH_POINT_START_0;
  return kind != MARCH_POINT_CUT_ONCE_1 && kind != MARCH_POINT_START_1;
}

Interval *interval_set_default(Interval *out) {
  *out = Interval(MARCH_DEFAULT_RANGE_LOW, MARCH_DEFAULT_RANGE_HIGH);
  return out;
}
