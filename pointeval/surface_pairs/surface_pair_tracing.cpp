// Tracing the branches of a surface-pair intersection from its listed points, and the split-tree
// pair search that files the cells in which the start-point search looks for further branches.

#include <cmath>
#include <new>

#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/domain_cell.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/surface_pairs/trace_step.h"

namespace {

// A full turn: divided by the turning angle it gives the steps after which a loop may close.
constexpr double TRACE_FULL_TURN = 6.28318530717958647692;
// The most steps of one trace.
constexpr int TRACE_STEP_LIMIT = 1000;
// Two slots whose branch directions agree this well (cosine) bound one tangency branch.
constexpr double SLOT_PAIR_COSINE = 0.9;
// The slots traced as pairs between a branch and its neighbour.
constexpr int SLOT_PAIRS[4][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}};
// The directional slots of an arc; grown slots only carry parity.
constexpr int ARC_DIRECTION_SLOTS = 4;
// Split-node classification: a node whose normal cone is wider than this (radians) is split
// first; the cone axes count as parallel above the first cosine and as perpendicular below the
// second; a pair whose cones together span at least a right angle is split; a cone narrower than
// the last limit needs no further splitting.
constexpr double SPLIT_FORCE_ANGLE = 0.5;
constexpr double SPLIT_PARALLEL_COSINE = 1.0 - 1e-12;
constexpr double SPLIT_PERPENDICULAR_COSINE = 1e-12;
constexpr double SPLIT_RIGHT_ANGLE = 1.57079632679489661923;
constexpr double SPLIT_NARROW_ANGLE = 0.25;
// Cones this close (radians) may meet where two pieces share a corner: the pair counts as
// tangential rather than crossing.
constexpr double SPLIT_CONE_MARGIN = 1e-3;
// The most node pairs the split-tree search visits.
constexpr int SPLIT_SEARCH_LIMIT = 20000;
// Asymptote directions agree when their dot product exceeds this.
constexpr double ASYMPTOTE_SIGN_THRESHOLD = 0.0;

// The tangent is the linear part (c1, c2) turned a quarter turn, so (0, 1) with sign 1 gives (-1,
// 0). Backward starts pass -1 to set off against it.
ParamDir2 unit_tangent(const Conic2 *p, double sign) {
  return ParamDir2(-sign * p->c2, sign * p->c1);
}

SurfacePairConic *pair_point(const FoundPointNode *node) { return static_cast<SurfacePairConic *>(node->point); }

// The stored v_extent serves when it is set; otherwise the angle is asked of the node.
double cone_angle(SurfaceSplitNode *x) { return x->v_extent != g_unset_double ? x->v_extent : x->u_extent_angle(); }

// The absolute value makes opposite axes count as parallel, so the result lies between 0 and a
// right angle. Returning early near 1 also keeps a cosine that rounding pushed above 1 away from
// acos.
double axis_angle(const SurfaceSplitNode *p, const SurfaceSplitNode *q) {
  const UnitVector3 &a = p->cone_axis, &b = q->cone_axis;
  const double c = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z);
  if (c > SPLIT_PARALLEL_COSINE) return 0.0;
  if (c < SPLIT_PERPENDICULAR_COSINE) return SPLIT_RIGHT_ANGLE;
  return std::acos(c);
}

bool bounded_box(const Box3 &b) {
  return !b.x.is_empty() && !b.y.is_empty() && !b.z.is_empty() && b.x.high - b.x.low < BOX3_UNBOUNDED_EXTENT;
}

Box3 grown(const Box3 &b, double d) {
  return Box3(Interval(b.x.low - d, b.x.high + d), Interval(b.y.low - d, b.y.high + d),
              Interval(b.z.low - d, b.z.high + d));
}

}  // namespace

// The mapping is its own inverse and changes the slot's parity: 0 pairs with 1 and 2 with 3 when
// the asymptotes agree, otherwise 0 with 3 and 1 with 2. An end outside 0 to 3 gives -1, which
// trace_outcome takes as no slot to fill.
int arc_slot_for_turn(const Conic2 *conic, int end) {
  const ParamDir2 a = conic->asymptote_a(), b = conic->asymptote_b();
  const bool agree = a.du * b.du + a.dv * b.dv > ASYMPTOTE_SIGN_THRESHOLD;
  switch (end) {
    case 0: return agree ? 1 : 3;
    case 1: return agree ? 0 : 2;
    case 2: return agree ? 3 : 1;
    case 3: return agree ? 2 : 0;
    default: return -1;
  }
}

// Returns 2 for a pair to split further, 0 for a crossing pair and 1 for a tangential one;
// search_node_pair files a cell for the last two.
int split_node_pair_class(SurfaceSplitNode *p, SurfaceSplitNode *q) {
  const double mp = cone_angle(p), mq = cone_angle(q);
  if (mp + mq >= SPLIT_RIGHT_ANGLE) return 2;
  // With half-angles 0.3 and 0.1 and axes 0.35 apart, the sum 0.4 exceeds the axis angle and the
  // pair is split. Two cones that are both within the narrow limit skip this test and can still
  // end as tangential.
  if ((mp > SPLIT_NARROW_ANGLE || mq > SPLIT_NARROW_ANGLE) && axis_angle(p, q) < mp + mq) return 2;
  const double s = p->v_extent_angle() + q->v_extent_angle();
  // The margin leans towards tangential: with s = 0.2, axes 0.2005 apart do not pass 0.201, so the
  // pair is not called crossing.
  if (axis_angle(p, q) > s + SPLIT_CONE_MARGIN) return 0;
  return p->v_extent < SPLIT_NARROW_ANGLE && q->v_extent < SPLIT_NARROW_ANGLE ? 1 : 2;
}

// Clears each slot that holds the chain, grown slots included. The chain itself stays alive and
// listed; that part is up to the caller.
void SurfacePairProblem::detach_chain(MarchedChain *chain) {
  for (ConicArc *arc = arcs; arc != nullptr; arc = arc->next_arc())
    for (MarchedChain *&slot : arc->slots)
      if (slot == chain) slot = nullptr;
}

void SurfacePairProblem::discard_newest_chain() {
  MarchedChain *chain = chains;
  if (chain == nullptr) return;
  chains = chain->next;
  // Slots hold bare pointers, so they must be cleared before the chain is deleted. A cleared slot
  // counts as free again for trace_arcs.
  detach_chain(chain);
  delete chain;
}

// Tells trace_branch how to go on: 0 advances to the next step, 1 ends the trace and keeps its
// chain, 2 ends it with the chain deleted, 3 goes back to the start to trace the other way. The
// chain being traced is the head of chains.
int SurfacePairProblem::trace_outcome(TraceStep *step, FoundPointNode *start, int *restarted) {
  (void)start;
  switch (step->kind) {
    case TRACE_STEP_REACHES_BOUNDARY_POINT: {
      FoundPointNode *prev = nullptr;
      for (FoundPointNode *n = backward_starts; n != nullptr; prev = n, n = n->next) {
        if (n != step->target) continue;
        // The branch is now traced up to this point, so the point must leave the list or
        // trace_start_points would trace the same branch again from its other end.
        delete unlink_after(backward_starts, prev);
        break;
      }
      step->target = nullptr;
      return 1;
    }
    case TRACE_STEP_RETURNS_TO_START:
      return 1;
    case TRACE_STEP_REACHES_ARC: {
      auto *reached = static_cast<ConicArc *>(step->target);
      if (step->mode == TRACE_TANGENCY) {
        auto *from = static_cast<ConicArc *>(start);
        // An arc met by its own trace, or two arcs that both have a merge radius, are kept apart
        // and the chain is filed in the matching slot. Otherwise the two arcs become one and the
        // march goes on.
        if (reached == from || (reached->merge_radius != g_unset_double && from->merge_radius != g_unset_double)) {
          const int turn = arc_slot_for_turn(step->current, step->end_slot);
          if (turn >= 0) reached->set_slot(turn, chains);
        } else {
          merge_arcs(from, reached);
          return 0;
        }
      }
      if (step->end_slot >= 0) reached->set_slot(step->end_slot, chains);
      // The first arc reached by the forward half of an interior start sends the trace back to
      // that start. Other start types come in with restarted already 1 and finish here.
      if (*restarted != 0 || step->mode != TRACE_FORWARD) return 1;
      *restarted = 1;
      return 3;
    }
    case TRACE_STEP_REACHES_POINT_ARC: {
      auto *reached = static_cast<ConicArc *>(step->target);
      if (step->mode == TRACE_TANGENCY) {
        reached->attach(0, chains);
        reached->attach(1, chains);
      } else {
        // A forward trace ends at the arc (odd slot); a backward one starts there (even slot).
        reached->attach(step->mode == TRACE_BACKWARD ? 0 : 1, chains);
      }
      if (*restarted != 0 || step->mode != TRACE_FORWARD) return 1;
      *restarted = 1;
      return 3;
    }
    case TRACE_STEP_PENDING:
      return 0;
    default:
      // The whole chain goes, including a forward half that was already complete, and the slots it
      // had filled become free again.
      discard_newest_chain();
      return 2;
  }
}

// Marches one branch into a new chain and returns the kind of the last step. Types 0, 2 and 3
// start from a listed point; 4, 5 and 6 start from an arc, and start must then really be a
// ConicArc because it is cast without a check. When the kind is outside, stalled or lost, the
// chain is already gone and chains no longer refers to this trace.
int SurfacePairProblem::trace_branch(FoundPointNode *start, int type, const ParamDir2 &direction) {
  if (cells == nullptr) cells = new (std::nothrow) DomainCell(this);
  claim_cell(start->point);
  begin_trace();
  if (chains == nullptr) return TRACE_STEP_LOST;
  const int from_arc = type >= 4 ? 1 : 0;
  const int mode = type == 3 || type == 5 ? TRACE_BACKWARD : type == 6 ? TRACE_TANGENCY : TRACE_FORWARD;
  // Only an interior start is traced both ways: every other start lies where its branch ends.
  int restarted = type == 0 ? 0 : 1;
  TraceStep trace;
  trace.start(this, start, direction, from_arc, mode);
  auto march = [&](const SurfacePairConic *at, const ParamDir2 &d) {
    // A backward trace travels against the chain, so its direction is negated and its points join
    // at end 0. Stored directions thus follow the chain in one sense across both halves.
    const ParamDir2 along = trace.mode == TRACE_BACKWARD ? ParamDir2(-d.du, -d.dv) : d;
    MarchedPoint *p = make_marched_point(at, &along, nullptr);
    if (p != nullptr) extend_chain(p, trace.mode == TRACE_BACKWARD ? 0 : 1);
  };
  march(trace.current, trace.direction);
  // A maximum turn of 0.1 gives 62 steps, so a loop may close from step 63 and the arc left behind
  // becomes a target from step 32. In a periodic parameter a branch can come back without turning
  // at all, hence the small fixed count.
  const int full_turn = periodic_in_u() || periodic_in_v()
                            ? 2
                            : static_cast<int>(TRACE_FULL_TURN / max_turn_angle);
  auto *start_arc = type >= 4 ? static_cast<ConicArc *>(start) : nullptr;
  for (int i = 1;; ++i) {
    if (i > TRACE_STEP_LIMIT) {
      ++trouble_count;
      break;
    }
    // This must precede the aiming below: it may rescale the step, whereas an accepted target sets
    // the step to end exactly on itself.
    if (trace.mode != TRACE_TANGENCY && (current_cell == nullptr || current_cell->wants_singular_search() != 0)) {
      if (SurfacePairConic *s = trace.find_singular_ahead()) trace.add_singular(s);
    }
    // An accepted target gives way only to a nearer one, so the order of the arcs and boundary
    // points does not decide which is reached.
    for (ConicArc *arc = arcs; arc != nullptr; arc = arc->next_arc()) {
      if (arc->kind == ARC_KIND_FINISHED || (arc == start_arc && 2 * i <= full_turn)) continue;
      trace.aim_at_arc(arc);
    }
    for (FoundPointNode *b = backward_starts; b != nullptr; b = b->next) {
      // A boundary point that coincides with the start would otherwise end the trace at once,
      // before it has moved.
      if (i == 1 && origin_distance(b->point, start->point) < g_resolution) continue;
      trace.aim_at_boundary_point(b);
    }
    if (type == 0 && trace.mode != TRACE_BACKWARD && i > full_turn) trace.aim_at_start(pair_point(start));
    // The accepted point joins the chain before the outcome is judged, so a chain filed in a slot
    // already includes its end point.
    if (trace.step() != 0) {
      claim_cell(trace.candidate);
      march(trace.candidate, trace.end_direction);
    }
    const int r = trace_outcome(&trace, start, &restarted);
    // The chain has been deleted, so the tangency mark below would land on an older one.
    if (r == 2) return trace.kind;
    if (r == 1) break;
    if (r == 3) {
      trace.restart_backward(pair_point(start));
    } else {
      trace.advance();
    }
    if (trouble_limit_reached() != 0) break;
  }
  if (trace.mode == TRACE_TANGENCY && chains != nullptr) chains->tangency = 1;
  // After the step limit or the trouble limit this is TRACE_STEP_FRESH, since advancing and
  // restarting both reset the kind; the partial chain is kept.
  return trace.kind;
}

// Traces one tangency branch for two slots, along the principal axis nearest the sum of their
// directions. Directions (1, 0) and (0.96, 0.28) agree at 0.96 and qualify, while (1, 0) and (0.8,
// 0.6) do not. A return of 0 sets neither slot here, so trace_arcs can still try them singly.
int SurfacePairProblem::trace_between_slots(ConicArc *arc, int i, int j) {
  const ParamVec2 di = arc->branch_direction(i), dj = arc->branch_direction(j);
  if (di.du * dj.du + di.dv * dj.dv < SLOT_PAIR_COSINE) return 0;
  const ParamDir2 d = arc->point->principal_axis_point(ParamDir2(di.du + dj.du, di.dv + dj.dv));
  const int r = trace_branch(arc, 6, d);
  switch (r) {
    case TRACE_STEP_REACHES_ARC:
    case TRACE_STEP_REACHES_POINT_ARC:
      arc->set_slot(i, chains);
      arc->set_slot(j, chains);
      return 1;
    case TRACE_STEP_LOST:
      return 0;
    case TRACE_STEP_OUTSIDE:
    case TRACE_STEP_STALLED:
      break;
    default:
      ++trouble_count;
      break;
  }
  // The closed mark must differ from null, or trace_arcs would pick these slots again.
  arc->set_slot(i, g_arc_slot_closed);
  arc->set_slot(j, g_arc_slot_closed);
  return 1;
}

// Returns whether some arc had a free direction slot. The scan restarts from the head after each
// arc, because traces can merge arcs and free or fill slots of others.
bool SurfacePairProblem::trace_arcs() {
  bool any = false;
  for (;;) {
    ConicArc *arc = arcs;
    for (; arc != nullptr; arc = arc->next_arc()) {
      if (arc->kind == ARC_KIND_POINT_LIKE || arc->kind == ARC_KIND_FINISHED) continue;
      bool free_slot = false;
      for (int i = 0; i < ARC_DIRECTION_SLOTS; ++i) free_slot = free_slot || arc->slots[i] == nullptr;
      if (free_slot) break;
    }
    if (arc == nullptr || trouble_limit_reached() != 0) return any;
    any = true;
    // Pairs go first, so that two nearly parallel slots share one tangency chain. Both slots are
    // tested anew for each pair, as an earlier pair may have filled one.
    for (const auto &pair : SLOT_PAIRS)
      if (arc->slots[pair[0]] == nullptr && arc->slots[pair[1]] == nullptr)
        trace_between_slots(arc, pair[0], pair[1]);
    for (int i = 0; i < ARC_DIRECTION_SLOTS; ++i) {
      if (arc->slots[i] != nullptr) continue;
      const ParamVec2 d = arc->branch_direction(i);
      // Odd slots are where forward traces arrive, so leaving through one is a backward trace
      // (type 5); even slots leave forward (type 4).
      const int r = trace_branch(arc, 4 + (i & 1), ParamDir2(d));
      MarchedChain *slot = g_arc_slot_closed;
      switch (r) {
        case TRACE_STEP_OUTSIDE:
        case TRACE_STEP_STALLED:
          break;
        case TRACE_STEP_REACHES_ARC:
        case TRACE_STEP_REACHES_POINT_ARC:
          slot = chains;
          break;
        case TRACE_STEP_LOST:
          ++trouble_count;
          break;
        // trace_start_points empties backward_starts before it traces arcs, so an end of another
        // kind counts as trouble, though the chain is still filed.
        default:
          ++trouble_count;
          slot = chains;
          break;
      }
      // A trace that met this arc again may have filled the slot already.
      if (arc->slots[i] == nullptr) arc->set_slot(i, slot);
    }
  }
}

// Works in rounds: boundary starts, then arcs and interior starts, then whatever next_start_point
// supplies. Returns the trouble count when the limit stops it and 0 when no starts are left.
int SurfacePairProblem::trace_start_points(double a) {
  for (;;) {
    set_max_turn(a);
    trouble_count = 0;
    while (forward_starts != nullptr) {
      if (trouble_limit_reached() != 0) return trouble_count;
      FoundPointNode *node = unlink_after(forward_starts, nullptr);
      const int r = trace_branch(node, 2, unit_tangent(node->point, 1.0));
      if (r == TRACE_STEP_RETURNS_TO_START || r >= TRACE_STEP_PENDING) ++trouble_count;
      delete node;
    }
    // What is left here was not reached by a forward trace.
    while (backward_starts != nullptr) {
      if (trouble_limit_reached() != 0) return trouble_count;
      // The node must be out of the list before its trace runs: trace_outcome deletes the boundary
      // point it reaches, and this one is deleted below.
      FoundPointNode *node = unlink_after(backward_starts, nullptr);
      const int r = trace_branch(node, 3, unit_tangent(node->point, -1.0));
      if (r <= TRACE_STEP_REACHES_BOUNDARY_POINT || r >= TRACE_STEP_PENDING) ++trouble_count;
      delete node;
    }
    // Arcs, then one interior start at a time, until a pass finds nothing to do.
    for (bool worked = true; worked || start_points != nullptr;) {
      if (trouble_limit_reached() != 0) return trouble_count;
      worked = trace_arcs();
      // Points on chains already traced are dropped first, so that no branch is traced twice.
      for (MarchedChain *chain = chains; chain != nullptr; chain = chain->next)
        drop_points_on_chain(chain, start_points);
      if (start_points == nullptr) continue;
      FoundPointNode *node = unlink_after(start_points, nullptr);
      const int r = trace_branch(node, 0, unit_tangent(node->point, 1.0));
      if (r == TRACE_STEP_REACHES_BOUNDARY_POINT || r >= TRACE_STEP_PENDING) ++trouble_count;
      delete node;
      // Forces another pass, so that arcs with free slots after this trace are handled even when
      // it used the last start point.
      worked = true;
    }
    ConicArc *prev = nullptr;
    for (ConicArc *arc = arcs; arc != nullptr;) {
      // The successor is read before the arc may be deleted, and prev moves only past arcs that
      // stay.
      ConicArc *next = arc->next_arc();
      if (arc->kind == ARC_KIND_FINISHED) {
        delete_arc_after(prev);
      } else {
        prev = arc;
      }
      arc = next;
    }
    if (next_start_point() == 0) return 0;
  }
}

// Returns 0 when a tree is unavailable or the visit limit cut the search short, so the filed cells
// may then be incomplete, and 1 otherwise.
int SurfacePairProblem::search_tree_pairs() {
  split_search_count = 0;
  SurfaceAdaptor *first = pair_conic.pair.first.adaptor, *second = pair_conic.pair.second.adaptor;
  const bool second_analytic = dynamic_cast<AnalyticSurfaceAdaptor *>(second) != nullptr;
  SurfaceSplitNode *p = nullptr, *q = nullptr;
  // An analytic surface's tree needs a bounded region: the problem's, or the other surface's box
  // grown by the tolerance.
  auto tree_of = [&](SurfaceAdaptor *adaptor, SurfaceSplitNode *other) -> SurfaceSplitNode * {
    if (adaptor->split_tree != nullptr) return adaptor->split_tree;
    if (dynamic_cast<AnalyticSurfaceAdaptor *>(adaptor) == nullptr || bounded_box(region))
      return adaptor->build_split_tree(&region);
    // Without the other tree there is no box to borrow. Two analytic surfaces with no tree yet
    // therefore need a bounded region.
    if (other == nullptr) return nullptr;
    Box3 b;
    other->box(&b);
    const Box3 around = grown(b, tol);
    return adaptor->build_split_tree(&around);
  };
  // The tree built first lends its box to the other, so an analytic second surface waits for the
  // first one's tree.
  if (second_analytic) {
    p = tree_of(first, nullptr);
    q = tree_of(second, p);
  } else {
    q = tree_of(second, nullptr);
    p = tree_of(first, q);
  }
  if (p == nullptr || q == nullptr) return 0;
  search_node_pair(p, q);
  return split_search_count > SPLIT_SEARCH_LIMIT ? 0 : 1;
}

// Descends both trees together, recursing into the first child and looping on with the second,
// which keeps the recursion to one call per split.
void SurfacePairProblem::search_node_pair(SurfaceSplitNode *p, SurfaceSplitNode *q) {
  for (;;) {
    if (++split_search_count > SPLIT_SEARCH_LIMIT) return;
    Box3 bp, bq;
    p->box(&bp);
    q->box(&bq);
    if (box3_overlap(&bp, &bq) == 0) return;
    const int c = split_node_pair_class(p, q);
    if (c != 2) {
      add_search_cell(p, q, c == 1 ? 1 : 0);
      return;
    }
    const double mp = cone_angle(p), mq = cone_angle(q);
    bool split_p;
    // p is tested first, so angles of 0.6 and 0.8 split p although q is wider. Below the limit a
    // node that already has children is preferred, and then the wider one, with a tie going to q.
    if (mp > SPLIT_FORCE_ANGLE) {
      split_p = true;
    } else if (mq > SPLIT_FORCE_ANGLE) {
      split_p = false;
    } else if (p->child1 != nullptr) {
      split_p = true;
    } else if (q->child1 != nullptr) {
      split_p = false;
    } else {
      split_p = !(mq >= mp);
    }
    // x is a reference to p or q, so assigning a child to it changes the pair itself while the
    // other node stays. The second child must be read before x moves to the first.
    SurfaceSplitNode *&x = split_p ? p : q;
    if (x->split() == 0) return;
    SurfaceSplitNode *second_child = x->child2;
    SurfaceSplitNode *saved = x;
    x = saved->child1;
    search_node_pair(p, q);
    x = second_child;
  }
}
