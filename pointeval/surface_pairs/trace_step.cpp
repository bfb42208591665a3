#include "pointeval/surface_pairs/trace_step.h"

#include <cmath>

#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/domain_cell.h"
#include "pointeval/local_models/found_point_set.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/evaluation/unset_value.h"

namespace {

// The step's box reaches this many step lengths, so a correction may move a little beyond.
constexpr double TRACE_BOX_FACTOR = 1.5;
// Signs are taken against this threshold (the apex of the box, dot-product tests).
constexpr double TRACE_SIGN_THRESHOLD = 0.0;
// accept_target: how far ahead (along direction, over cos a) a target must lie.
constexpr double TRACE_AHEAD_BOUND = 0.0;
// The plain shrink factor of a rejected step, and the shortest fraction of the step a
// correction may land at.
constexpr double TRACE_SHRINK = 0.5;
// A correction landing farther than this many step lengths is a jump to another branch.
constexpr double TRACE_CORRECTION_REACH = 3.0;
// The largest growth of a step after a ratio estimate.
constexpr double TRACE_GROWTH_LIMIT = 2.0;
// The ratio a resized step aims at.
constexpr double TRACE_RATIO_TARGET = 0.9;
// Passes of the step loop before the trace counts as troubled.
constexpr int TRACE_STEP_PASSES = 100;
// Every this many passes the plain shrink replaces the ratio estimate.
constexpr int TRACE_PLAIN_SHRINK_PERIOD = 5;
// The factor by which a step whose line search left the box is shortened.
constexpr double TRACE_LINE_SHORTEN = 0.5;
// A tangency trace keeps a point whose principal axis lies within this window of its direction:
// a dot product of at least the upper bound or at most the lower one.
constexpr double TRACE_TANGENCY_UPPER = 0.7;
constexpr double TRACE_TANGENCY_LOWER = -0.7;
// The singular look-ahead gives up on a conic centre farther ahead than this many steps.
constexpr double TRACE_SINGULAR_REACH = 3.0;
// Most halvings of the chord in the walk towards a singular point.
constexpr int TRACE_SINGULAR_WALK = 50;
// A point-like arc is entered along this many chord directions less the trace's direction.
constexpr double TRACE_POINT_ARC_WEIGHT = 2.0;

ParamVec2 conic_tangent(const Conic2 *p) {
  const double l = std::hypot(p->c1, p->c2);
  return l > 0.0 ? ParamVec2(-p->c2 / l, p->c1 / l) : ParamVec2(0.0, 0.0);
}

double dot(const ParamVec2 &a, const ParamVec2 &b) { return a.du * b.du + a.dv * b.dv; }
double dot(const ParamDir2 &a, const ParamVec2 &b) { return a.du * b.du + a.dv * b.dv; }
ParamVec2 minus(const ParamVec2 &a, const ParamVec2 &b) { return ParamVec2(a.du - b.du, a.dv - b.dv); }
ParamVec2 vec_of(const ParamDir2 &d) { return ParamVec2(d.du, d.dv); }

bool tangency_aligned(const ParamDir2 &a, const ParamDir2 &b) {
  const double c = a.du * b.du + a.dv * b.dv;
  return !(c < TRACE_TANGENCY_UPPER && c > TRACE_TANGENCY_LOWER);
}

ParamVec2 between_points(const Param2 &to, const Param2 &from) {
  return ParamVec2(to.u - from.u, to.v - from.v);
}

SurfacePairConic *clone_of(const Conic2 *p) { return static_cast<SurfacePairConic *>(p->clone()); }

}  // namespace

void TraceStep::start(SurfacePairProblem *problem_, FoundPointNode *start_node, const ParamDir2 &d,
                      int from_arc_, int mode_) {
  release();
  problem = problem_;
  current = clone_of(start_node->point);
  target = nullptr;
  kind = TRACE_STEP_FRESH;
  end_slot = -1;
  direction = d;
  from_arc = from_arc_;
  mode = mode_;
  k0 = from_arc != 0 ? g_unset_double : current->curvature_at_origin();
  new_step();
}

void TraceStep::between(SurfacePairProblem *problem_, SurfacePairConic *a, SurfacePairConic *b, int mode_) {
  release();
  problem = problem_;
  current = clone_of(a);
  candidate = clone_of(b);
  target = nullptr;
  kind = TRACE_STEP_PENDING;
  from_arc = 0;
  end_slot = -1;
  mode = mode_;
  const ParamVec2 chord = between_points(b->origin, a->origin);
  if (mode == TRACE_TANGENCY) {
    direction = a->principal_axis_point(chord);
    end_direction = b->principal_axis_point(chord);
  } else {
    const double sign = mode == TRACE_BACKWARD ? -1.0 : 1.0;
    const ParamVec2 ta = conic_tangent(a), tb = conic_tangent(b);
    direction = ParamDir2(sign * ta.du, sign * ta.dv);
    end_direction = ParamDir2(sign * tb.du, sign * tb.dv);
  }
  k0 = a->curvature_at_origin();
  k1 = b->curvature_at_origin();
  step_vector = chord;
  set_box(std::hypot(chord.du, chord.dv) * TRACE_BOX_FACTOR);
}

void TraceStep::restart_backward(SurfacePairConic *start_point) {
  delete current;
  current = clone_of(start_point);
  drop_candidate();
  mode = TRACE_BACKWARD;
  kind = TRACE_STEP_FRESH;
  from_arc = 0;
  const ParamVec2 t = conic_tangent(start_point);
  direction = ParamDir2(-t.du, -t.dv);
  k0 = start_point->curvature_at_origin();
  new_step();
}

void TraceStep::release() {
  delete current;
  current = nullptr;
  drop_candidate();
}

void TraceStep::drop_candidate() {
  delete candidate;
  candidate = nullptr;
  target = nullptr;
}

void TraceStep::new_step() {
  problem->claim_cell(current);
  problem->reseat_at(current);
  set_step(problem->step_length(this, &limited));
}

void TraceStep::set_step(double h) {
  set_box(h * TRACE_BOX_FACTOR);
  step_vector = ParamVec2(direction.du * h, direction.dv * h);
  if (k0 == g_unset_double || std::fabs(k0) <= g_direction_tolerance) return;
  // Onto the circle of curvature; the radicand is clamped where h |k0| exceeds 1 (the circle
  // is shorter than the step), so the offset stays finite.
  const double hk = h * k0;
  const double offset = (1.0 - std::sqrt(std::fmax(0.0, 1.0 - hk * hk))) / k0;
  const double g = std::hypot(current->c1, current->c2);
  if (g == 0.0) return;
  step_vector.du += offset * current->c1 / g;
  step_vector.dv += offset * current->c2 / g;
}

void TraceStep::set_box(double h) {
  const double s = problem->sin_max_turn, c = problem->cos_max_turn;
  const double du = direction.du, dv = direction.dv;
  double lo_u = TRACE_SIGN_THRESHOLD, hi_u = TRACE_SIGN_THRESHOLD;
  double lo_v = TRACE_SIGN_THRESHOLD, hi_v = TRACE_SIGN_THRESHOLD;
  const double us[2] = {c * du + s * dv, c * du - s * dv};
  const double vs[2] = {c * dv + s * du, c * dv - s * du};
  for (int k = 0; k < 2; ++k) {
    lo_u = std::fmin(lo_u, us[k]), hi_u = std::fmax(hi_u, us[k]);
    lo_v = std::fmin(lo_v, vs[k]), hi_v = std::fmax(hi_v, vs[k]);
  }
  // The sector contains an axis direction when the direction lies within the angle of it.
  if (std::fabs(dv) < s) (du >= 0.0 ? hi_u : lo_u) = du >= 0.0 ? 1.0 : -1.0;
  if (std::fabs(du) < s) (dv >= 0.0 ? hi_v : lo_v) = dv >= 0.0 ? 1.0 : -1.0;
  const Param2 &o = current->origin;
  box = ParamBox(Interval(o.u + h * lo_u, o.u + h * hi_u), Interval(o.v + h * lo_v, o.v + h * hi_v));
  limited = 0;
}

void TraceStep::advance() {
  delete current;
  current = candidate;
  candidate = nullptr;
  target = nullptr;
  direction = end_direction;
  k0 = k1;
  from_arc = 0;
  kind = TRACE_STEP_FRESH;
  new_step();
}

void TraceStep::take_candidate(SurfacePairConic *p) {
  delete candidate;
  candidate = clone_of(p);
}

int TraceStep::accept_target(SurfacePairConic *p) {
  Param2 q = p->origin;
  if (problem->box_contains(&q, &box) == 0) return 0;
  const ParamVec2 d = between_points(q, current->origin);
  const double dd = dot(d, d);
  if (candidate != nullptr && dot(step_vector, step_vector) <= dd) return 0;
  const double ahead = dot(direction, d) / problem->cos_max_turn;
  if ((ahead > TRACE_AHEAD_BOUND && ahead * ahead > dd) || std::sqrt(dd) < g_direction_tolerance) {
    SurfacePairConic *there = problem->conic_at(q);
    take_candidate(there != nullptr ? there : p);
    step_vector = d;
    set_box(std::sqrt(dd));
    return 1;
  }
  drop_candidate();
  set_step(std::sqrt(dd) / TRACE_BOX_FACTOR);
  return 0;
}

void TraceStep::aim_at_start(SurfacePairConic *p) {
  if (accept_target(p) != 0) kind = TRACE_STEP_RETURNS_TO_START;
}

void TraceStep::aim_at_boundary_point(FoundPointNode *node) {
  if (accept_target(static_cast<SurfacePairConic *>(node->point)) == 0) return;
  target = node;
  kind = TRACE_STEP_REACHES_BOUNDARY_POINT;
}

void TraceStep::aim_at_arc(ConicArc *arc) {
  if (accept_target(static_cast<SurfacePairConic *>(arc->point)) == 0) return;
  if (mode == TRACE_TANGENCY && from_arc != 0) {
    // A tangency trace that left an arc passes through the next one.
    drop_candidate();
    step_vector.du *= TRACE_SHRINK;
    step_vector.dv *= TRACE_SHRINK;
    set_box(std::hypot(step_vector.du, step_vector.dv) * TRACE_BOX_FACTOR);
    kind = TRACE_STEP_PENDING;
    return;
  }
  target = arc;
  kind = arc->kind == ARC_KIND_POINT_LIKE ? TRACE_STEP_REACHES_POINT_ARC : TRACE_STEP_REACHES_ARC;
}

SurfacePairConic *TraceStep::correct(SurfacePairConic *q, const ParamBox *search_box) {
  if (mode == TRACE_TANGENCY) {
    if (!tangency_aligned(q->principal_axis_point(vec_of(direction)), direction)) return nullptr;
    return static_cast<SurfacePairConic *>(problem->find_turning_point(q, ParamDir2(1.0, 1.0), search_box));
  }
  const double sign = mode == TRACE_BACKWARD ? -1.0 : 1.0;
  Conic2 *p = problem->find_curve_point(q, search_box);
  if (p != nullptr && sign * dot(direction, conic_tangent(p)) >= TRACE_SIGN_THRESHOLD)
    return static_cast<SurfacePairConic *>(p);
  if (p == nullptr) return nullptr;
  p = problem->find_opposite_point(p, search_box);
  if (p != nullptr && sign * dot(direction, conic_tangent(p)) >= TRACE_SIGN_THRESHOLD)
    return static_cast<SurfacePairConic *>(p);
  return nullptr;
}

void TraceStep::predict_correct() {
  kind = TRACE_STEP_PENDING;
  const double length = std::hypot(step_vector.du, step_vector.dv);
  if (length <= g_direction_tolerance) {
    ++problem->trouble_count;
    kind = TRACE_STEP_STALLED;
    return;
  }
  const Param2 &o = current->origin;
  SurfacePairConic *p = problem->conic_at(Param2(o.u + step_vector.du, o.v + step_vector.dv));
  if (p == nullptr) return;
  SurfacePairConic *q = correct(p, &box);
  if (q == nullptr) return;
  take_candidate(q);
  if (mode == TRACE_TANGENCY) {
    set_end_direction();
    if (candidate == nullptr) return;
    if (!tangency_aligned(end_direction, direction)) {
      drop_candidate();
      return;
    }
    if (std::fabs(candidate->c0) > g_resolution) {
      kind = TRACE_STEP_LOST;
      drop_candidate();
      return;
    }
    k1 = g_unset_double;
  } else {
    const double reach = std::hypot(candidate->origin.u - o.u, candidate->origin.v - o.v);
    if (reach < TRACE_SHRINK * length || reach > TRACE_CORRECTION_REACH * length) {
      if (from_arc != 0 && reach <= g_resolution) kind = TRACE_STEP_STALLED;
      drop_candidate();
      return;
    }
    set_end_direction();
    if (candidate == nullptr) return;
    k1 = candidate->curvature_at_origin();
  }
  if (problem->either_outside(candidate) == 0) return;
  kind = TRACE_STEP_OUTSIDE;
  if (mode == TRACE_TANGENCY) {
    // A tangency trace that meets a crossing branch ends there: both of its curve points inside.
    Conic2 *on_curve = problem->find_curve_point(candidate, &box);
    if (on_curve != nullptr && problem->either_outside(on_curve) == 0) {
      Conic2 *across = problem->find_opposite_point(on_curve, &box);
      if (across != nullptr && problem->either_outside(across) == 0) kind = TRACE_STEP_LOST;
    }
  }
  drop_candidate();
}

void TraceStep::set_end_direction() {
  const ParamVec2 d = between_points(candidate->origin, current->origin);
  if (kind == TRACE_STEP_REACHES_ARC && target != nullptr) {
    const ConicArc *arc = static_cast<const ConicArc *>(target);
    end_slot = mode == TRACE_BACKWARD ? 0 : 1;
    if (mode == TRACE_TANGENCY) {
      const int s = dot(arc->branch_direction(0), arc->branch_direction(1)) > TRACE_SIGN_THRESHOLD ? 2 : 0;
      const ParamVec2 between_slots = minus(arc->branch_direction(s), arc->branch_direction(1));
      end_direction = arc->point->principal_axis_point(between_slots);
    } else {
      const ParamVec2 b = arc->branch_direction(end_slot);
      end_direction = ParamDir2(-b.du, -b.dv);
    }
    if (dot(end_direction, d) < TRACE_SIGN_THRESHOLD) {
      end_direction = ParamDir2(-end_direction.du, -end_direction.dv);
      end_slot += 2;
    }
  } else if (kind == TRACE_STEP_REACHES_POINT_ARC) {
    const double l = std::hypot(d.du, d.dv);
    end_direction = ParamDir2(TRACE_POINT_ARC_WEIGHT * d.du / l - direction.du,
                              TRACE_POINT_ARC_WEIGHT * d.dv / l - direction.dv);
  } else if (mode == TRACE_TANGENCY) {
    end_direction = candidate->principal_axis_point(vec_of(direction));
    if (dot(end_direction, d) < 0.0) end_direction = ParamDir2(-end_direction.du, -end_direction.dv);
    end_slot = -1;
    k1 = TRACE_SIGN_THRESHOLD;
  } else {
    ParamVec2 t = conic_tangent(candidate);
    if (mode == TRACE_BACKWARD) t = ParamVec2(-t.du, -t.dv);
    end_direction = ParamDir2(t);
    end_slot = -1;
  }
  if (end_direction.du != 0.0 || end_direction.dv != 0.0) return;
  // A candidate without a tangent ends the trace only where it leaves the domain.
  if (problem->either_outside(candidate) != 0)
    end_direction = ParamDir2(d);
  else
    drop_candidate();
}

int TraceStep::step() {
  const bool fresh = kind == TRACE_STEP_FRESH;
  if (limited != 0) {
    const Param2 &o = current->origin;
    SurfacePairConic *p = problem->conic_at(Param2(o.u + step_vector.du, o.v + step_vector.dv));
    if (p != nullptr) {
      kind = TRACE_STEP_PENDING;
      const double sign = mode == TRACE_BACKWARD ? -1.0 : 1.0;
      const ParamVec2 along(sign * direction.du, sign * direction.dv);
      const Param2 predicted = p->origin;
      Conic2 *q = problem->find_line_point(p, along, problem->cos_max_turn, &box);
      if (problem->search_status == CONIC_SEARCH_CONVERGED && q != nullptr) {
        take_candidate(static_cast<SurfacePairConic *>(q));
      } else if (problem->search_status == CONIC_SEARCH_STALLED && q != nullptr) {
        step_vector = between_points(q->origin, o);
      } else if (problem->search_status == CONIC_SEARCH_LEFT_BOX) {
        // The line search ran out of the box: shorten the step until its end lies inside.
        const double to_predicted = std::hypot(predicted.u - o.u, predicted.v - o.v);
        if (step_length() > to_predicted) scale_step(TRACE_LINE_SHORTEN * to_predicted / step_length());
        while (step_length() >= g_direction_tolerance &&
               !box.contains_param(Param2(o.u + step_vector.du, o.v + step_vector.dv)))
          scale_step(TRACE_LINE_SHORTEN);
      }
    }
  }
  // A candidate of the line search or of an aimed-at point takes its end direction.
  if (candidate != nullptr) {
    set_end_direction();
    if (candidate != nullptr) k1 = candidate->curvature_at_origin();
  }
  for (int pass = 1; pass <= TRACE_STEP_PASSES; ++pass) {
    if (candidate == nullptr) {
      predict_correct();
      if (kind != TRACE_STEP_PENDING) return 0;
      if (candidate == nullptr) {
        problem->reseat_at(current);
        step_vector.du *= TRACE_SHRINK;
        step_vector.dv *= TRACE_SHRINK;
      }
      continue;
    }
    const double r = problem->step_ratio(this);
    if (r <= 1.0 + g_direction_tolerance) return 1;
    if (r < TRACE_GROWTH_LIMIT) step_vector = between_points(candidate->origin, current->origin);
    double factor = TRACE_SHRINK;
    if (fresh && pass % TRACE_PLAIN_SHRINK_PERIOD != 0)
      factor = std::fmin(TRACE_GROWTH_LIMIT, std::fmax(TRACE_SHRINK, TRACE_RATIO_TARGET / r));
    step_vector.du *= factor;
    step_vector.dv *= factor;
    drop_candidate();
  }
  // No accepted step in all the passes: the trace stalls here rather than hand on a step
  // without a candidate.
  ++problem->trouble_count;
  kind = TRACE_STEP_STALLED;
  return 0;
}

double TraceStep::step_length() const { return std::hypot(step_vector.du, step_vector.dv); }

void TraceStep::scale_step(double f) {
  step_vector.du *= f;
  step_vector.dv *= f;
}

namespace {

// An isolated elliptic contact: both principal coefficients usable and of one sign.
bool is_elliptic(const Conic2 *p) {
  const DiagonalConic2 &d = p->principal();
  return std::fabs(d.A) >= g_direction_tolerance && std::fabs(d.C) >= g_direction_tolerance &&
         d.A * d.C > TRACE_SIGN_THRESHOLD;
}

ParamBox scaled_about_centre(const ParamBox &b, double f) {
  const double cu = 0.5 * (b.u.low + b.u.high), cv = 0.5 * (b.v.low + b.v.high);
  const double hu = 0.5 * f * b.u.length(), hv = 0.5 * f * b.v.length();
  return ParamBox(Interval(cu - hu, cu + hu), Interval(cv - hv, cv + hv));
}

}  // namespace

Conic2 *TraceStep::singular_from_step_end() {
  const Param2 &o = current->origin;
  Conic2 *p = problem->conic_at(Param2(o.u + step_vector.du, o.v + step_vector.dv));
  return p != nullptr ? problem->find_singular_point(p, &box) : nullptr;
}

int TraceStep::singular_side(SurfacePairConic *q) {
  // q may be the problem's working point, which the search overwrites.
  const Param2 q_origin = q->origin;
  const ParamVec2 t = conic_tangent(q);
  const ParamBox wide = scaled_about_centre(box, 2.0);
  Conic2 *across = problem->find_opposite_point(q, &wide);
  if (across == nullptr) {
    problem->reseat_at(current);
    return 0;
  }
  const ParamVec2 n = conic_tangent(across);
  if (dot(n, t) > TRACE_SIGN_THRESHOLD) return 0;
  const ParamVec2 towards = between_points(across->origin, q_origin);
  const int side = dot(ParamVec2(n.du + t.du, n.dv + t.dv), towards) > TRACE_SIGN_THRESHOLD ? 1 : -1;
  return mode == TRACE_BACKWARD ? -side : side;
}

SurfacePairConic *TraceStep::find_singular_ahead() {
  const Param2 o = current->origin;
  if (from_arc != 0) {
    Conic2 *s = singular_from_step_end();
    if (s == nullptr || problem->same_point(s, current) != 0) return nullptr;
    if (is_elliptic(s) && std::fabs(s->c0) > g_resolution) return nullptr;
    return static_cast<SurfacePairConic *>(s);
  }
  const ParamVec2 given_step = step_vector;
  Conic2 *s = nullptr;
  // Each pass shortens the step; a step below g_direction_tolerance has nothing left to look at.
  while (s == nullptr && step_length() >= g_direction_tolerance) {
    s = problem->find_singular_point(current, &box);
    if (s == nullptr && problem->current_cell != nullptr) {
      ParamBox cell;
      problem->current_cell->box(&cell);
      ParamBox narrowed = box;
      narrowed.u.intersect_in_place(cell.u);
      narrowed.v.intersect_in_place(cell.v);
      s = problem->find_singular_point(current, &narrowed);
    }
    if (s != nullptr) break;
    if (current->is_point_like()) return nullptr;
    const double offset = current->centre_offset_along(vec_of(direction));
    if (offset == g_unset_double || offset > TRACE_SINGULAR_REACH * step_length()) return nullptr;
    if (singular_side(current) != 1) return nullptr;
    s = singular_from_step_end();
    if (s == nullptr) {
      problem->reseat_at(current);
      const ParamDir2 back(-direction.du, -direction.dv);
      Conic2 *t = problem->find_turning_point(current, back, &box);
      s = t != nullptr ? problem->find_singular_point(t, &box) : nullptr;
    }
    if (s == nullptr) {
      problem->reseat_at(current);
      Conic2 *t = problem->find_turning_point(current, ParamDir2(step_vector), &box);
      s = t != nullptr ? problem->find_singular_point(t, &box) : nullptr;
    }
    ParamVec2 chord = step_vector;
    if (s == nullptr) {
      // Walk along the chord to the next curve point, halving it while the crossing stays ahead.
      problem->reseat_at(current);
      Conic2 *end = singular_from_step_end() == nullptr ? nullptr : &problem->pair_conic;
      if (end != nullptr) end = problem->find_curve_point(end, &box);
      if (end != nullptr) chord = between_points(end->origin, o);
      ParamVec2 walk = chord;
      for (int i = 0; i < TRACE_SINGULAR_WALK && s == nullptr; ++i) {
        walk = ParamVec2(walk.du * TRACE_SHRINK, walk.dv * TRACE_SHRINK);
        Conic2 *p = problem->conic_at(Param2(o.u + walk.du, o.v + walk.dv));
        if (p == nullptr) break;
        s = problem->find_singular_point(p, &box);
        if (s != nullptr) break;
        SurfacePairConic *there = problem->conic_at(Param2(o.u + walk.du, o.v + walk.dv));
        if (there == nullptr || singular_side(there) == 0) break;
      }
    }
    if (s != nullptr) break;
    problem->reseat_at(current);
    step_vector = ParamVec2(chord.du * TRACE_SHRINK, chord.dv * TRACE_SHRINK);
  }
  if (s == nullptr) {
    // The passes ran the step below g_direction_tolerance without finding anything ahead: the
    // step stands as given, since the shrunk one would stall the trace.
    step_vector = given_step;
    return nullptr;
  }
  if (is_elliptic(s) && std::fabs(s->c0) > g_resolution) {
    // An elliptic contact off the intersection is not where the branch goes.
    s = singular_from_step_end();
  } else if (dot(direction, between_points(s->origin, o)) <= TRACE_SIGN_THRESHOLD) {
    const Param2 behind = s->origin;
    s = singular_from_step_end();
    if (s == nullptr) s = problem->conic_at(behind);
  }
  return static_cast<SurfacePairConic *>(s);
}

void TraceStep::add_singular(SurfacePairConic *s) {
  const Param2 o = current->origin;
  if (std::fabs(s->c0) <= g_resolution) {
    const DiagonalConic2 &d = s->principal();
    Param2 at = s->origin;
    if (is_elliptic(s) && std::fabs(d.A) < g_resolution && std::fabs(d.C) < g_resolution &&
        problem->box_contains(&at, &box) != 0) {
      const double reach = std::hypot(at.u - o.u, at.v - o.v);
      const double length = step_length();
      if (length > 0.0) scale_step(TRACE_SHRINK * reach / length);
      return;
    }
    if (problem->both_strictly_inside(s) != 0 || (!s->is_point_like() && problem->either_outside(s) == 0))
      problem->add_conic(s, g_unset_double);
    return;
  }
  if (is_elliptic(s)) return;
  // The conic's points nearest its origin, seen from current: the nearer of the two is where the
  // branch passes the singular point.
  const Param2 r = s->from_frame(s->principal().near_point());
  if (r.u == g_unset_double) return;
  const ParamVec2 to_s = between_points(s->origin, o);
  const ParamVec2 plus_r(to_s.du + r.u, to_s.dv + r.v), minus_r(to_s.du - r.u, to_s.dv - r.v);
  const double l_plus = std::hypot(plus_r.du, plus_r.dv), l_minus = std::hypot(minus_r.du, minus_r.dv);
  const ParamVec2 &nearer = l_plus <= l_minus ? plus_r : minus_r;
  ParamBox search = box;
  if (problem->current_cell != nullptr) {
    ParamBox cell;
    problem->current_cell->box(&cell);
    search.u.intersect_in_place(cell.u);
    search.v.intersect_in_place(cell.v);
  }
  const Param2 q(o.u + nearer.du, o.v + nearer.dv);
  Conic2 *p = problem->conic_at(q);
  Conic2 *singular = p != nullptr ? problem->find_singular_point(p, &search) : nullptr;
  if (singular != nullptr && is_elliptic(singular) && std::fabs(singular->c0) <= g_resolution &&
      problem->both_strictly_inside(singular) != 0) {
    problem->add_isolated_point(singular, g_unset_double);
  } else {
    p = problem->conic_at(q);
    Conic2 *on_curve = p != nullptr ? problem->find_curve_point(p, &search) : nullptr;
    if (on_curve != nullptr && problem->both_strictly_inside(on_curve) != 0)
      problem->add_point(on_curve, g_unset_double);
  }
  const double longest = std::fmax(l_plus, l_minus), length = step_length();
  if (length > longest && length > 0.0) scale_step(longest / length);
}
