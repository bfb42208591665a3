// Assembly of traced branches into result curves: matching a chain end to a singular point's
// slot, closing loops with consistent tangent magnitudes, and the spline curves through the
// marched points.

#include "pointeval/surface_pairs/marched_curve_assembly.h"

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/local_models/spline_from_points.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/surface_pairs/trace_step.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"

namespace {

// Tries of rescaled magnitudes per segment of a loop being closed.
constexpr int CLOSE_CHAIN_TRIES = 10;
// Above this ratio a failed try pulls the factor most of the way back to 1, below it half way.
constexpr double CLOSE_CHAIN_FAR_RATIO = 2.0;
constexpr double CLOSE_CHAIN_FAR_KEEP = 0.25;
constexpr double CLOSE_CHAIN_NEAR_KEEP = 0.5;

bool has_magnitudes(const MarchedPoint *p) {
  return p->start_magnitude != g_unset_double && p->end_magnitude != g_unset_double;
}

// Where the magnitudes (a at p, b at its successor) of the segment from p live: a prefix of
// points that carry their own magnitudes was traced backwards and holds them swapped.
void segment_slots(MarchedChain *chain, MarchedPoint *p, double **a, double **b) {
  // One point without magnitudes between the first point and p ends the prefix for good. Outside
  // the prefix the values live at the successor, so p must then have one.
  bool prefix = has_magnitudes(chain->first);
  for (MarchedPoint *s = chain->first; s != p; s = s->next)
    if (prefix && !has_magnitudes(s)) prefix = false;
  if (prefix && has_magnitudes(p)) {
    *a = &p->end_magnitude;
    *b = &p->start_magnitude;
  } else {
    *a = &p->next->start_magnitude;
    *b = &p->next->end_magnitude;
  }
}

double distance(const Point3 &p, const Point3 &q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

double param_distance(const Param2 &p, const Param2 &q) { return std::hypot(p.u - q.u, p.v - q.v); }

// A clone of the problem's working point at the marched point's parameters on both surfaces.
std::unique_ptr<SurfacePairConic> point_object_at(SurfacePairProblem *problem, const MarchedPoint *p) {
  // The next conic_at_real call moves the working point, so callers that hold two points at once
  // need clones of their own.
  Conic2 *c = problem->conic_at_real(p->first_param, p->second_param);
  if (c == nullptr) return nullptr;
  return std::unique_ptr<SurfacePairConic>(static_cast<SurfacePairConic *>(c->clone()));
}

// The accepted magnitudes of the step from a to b, or the chord length at both ends when the
// step test rejects it.
void half_magnitudes(SurfacePairProblem *problem, SurfacePairConic *a, SurfacePairConic *b, int mode,
                     double *ma, double *mb) {
  TraceStep step;
  step.between(problem, a, b, mode);
  // A passing test leaves its magnitudes in the problem's last_start_magnitude and
  // last_end_magnitude, so they are read before another step is tested.
  if (problem->step_ratio(&step) < 1.0 + g_direction_tolerance) {
    *ma = problem->last_start_magnitude;
    *mb = problem->last_end_magnitude;
    return;
  }
  *ma = *mb = distance(a->pair.midpoint(), b->pair.midpoint());
  problem->last_start_magnitude = *ma;
  problem->last_end_magnitude = *mb;
}

// Replaces the chain end h by a point exactly at the node's singular point; reversed for the
// end of the chain.
MarchedPoint *point_at_node(SurfacePairProblem *problem, MarchedChain *chain, ConicArc *node,
                            MarchedPoint *h, bool at_end) {
  // At the chain's end the direction runs into the node, while slots are compared by directions
  // leaving it. The sign turns it for the comparison and turns the chosen branch direction back
  // afterwards.
  const double sense = at_end ? -1.0 : 1.0;
  const int i = marched_chain_end_index(chain, node, ParamVec2(sense * h->direction.du, sense * h->direction.dv));
  Conic2 *at_h = problem->conic_at_real(h->first_param, h->second_param);
  std::unique_ptr<SurfacePairConic> copy(static_cast<SurfacePairConic *>(node->point->clone()));
  // Without matching periods the new end could lie a whole period away from its neighbour, and the
  // parameter curves would jump in the end segment.
  if (at_h != nullptr) problem->align_periods(static_cast<SurfacePairConic *>(at_h), copy.get());
  ParamDir2 direction = h->direction;
  if (node->kind != ARC_KIND_POINT_LIKE && i >= 0) {
    const ParamVec2 d = node->branch_direction(i);
    direction = ParamDir2(sense * d.du, sense * d.dv);
  }
  MarchedPoint *p = problem->make_marched_point(copy.get(), &direction, h);
  if (p == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  return p;
}

}  // namespace

int marched_chain_end_index(const MarchedChain *chain, const ConicArc *node, const ParamVec2 &direction) {
  int best = -1;
  // Starting at zero with a strict test leaves out branches at a right angle to direction or
  // against it. For direction (1, 0), a branch (0.6, 0.8) scores 0.6 and beats (0, 1), which
  // scores 0. This also tells apart two slots of one node that hold the same chain.
  double best_dot = 0.0;
  for (int i = 0; i < static_cast<int>(node->slots.size()); ++i) {
    const MarchedChain *s = node->slots[i];
    const bool match = chain != nullptr ? s == chain : (s == g_arc_slot_boundary || s == g_arc_slot_closed);
    if (!match) continue;
    if (node->kind == ARC_KIND_POINT_LIKE) return i;
    const ParamVec2 d = node->branch_direction(i);
    const double dot = d.du * direction.du + d.dv * direction.dv;
    if (dot > best_dot) {
      best_dot = dot;
      best = i;
    }
  }
  return best;
}

// The product q of end over start magnitudes is the speed at the loop's end relative to its start,
// given the knots build_intersection_curve chooses, so it has to become 1. Multiplying a segment's
// start magnitude by f and dividing its end magnitude by f divides q by f squared.
void close_marched_chain(SurfacePairProblem *problem, MarchedChain *chain, int *count) {
  double q = 1.0;
  for (MarchedPoint *p = chain->first; p->next != nullptr; p = p->next) {
    double *a, *b;
    segment_slots(chain, p, &a, &b);
    q *= *b / *a;
  }
  if (q > 1.0 - g_direction_tolerance && q < 1.0 + g_direction_tolerance) return;
  const int mode = chain->tangency != 0 ? TRACE_TANGENCY : TRACE_FORWARD;
  std::unique_ptr<SurfacePairConic> start = point_object_at(problem, chain->first);
  if (start == nullptr) return;
  int segments = *count - 1;
  int splits = 0;
  MarchedPoint *p = chain->first;
  for (int i = 0; i < segments; ++i) {
    MarchedPoint *end = p->next;
    const int after = segments - 1 - i;
    const bool last = after == 0;
    double *a, *b;
    segment_slots(chain, p, &a, &b);
    // The segments before the last share the correction, and the last takes what remains. With
    // three segments and q = 16, the first gets 16^(1/4) = 2 and leaves q = 4, the second gets
    // 4^(1/2) = 2 and leaves 1, so the last needs no change.
    double f = last ? std::sqrt(q) : std::pow(q, 1.0 / (2.0 * after));
    std::unique_ptr<SurfacePairConic> stop = point_object_at(problem, end);
    if (stop == nullptr) return;
    TraceStep step;
    step.between(problem, start.get(), stop.get(), mode);
    bool accepted = false, first_passed = false;
    for (int t = 0; t < CLOSE_CHAIN_TRIES && !accepted; ++t) {
      const double ratio = problem->check_step_magnitudes(&step, *a * f, *b / f);
      if (ratio < 1.0 + g_direction_tolerance) {
        accepted = true;
        first_passed = t == 0;
      } else if (t + 1 < CLOSE_CHAIN_TRIES) {
        const double keep = ratio > CLOSE_CHAIN_FAR_RATIO ? CLOSE_CHAIN_FAR_KEEP : CLOSE_CHAIN_NEAR_KEEP;
        f = 1.0 + keep * (f - 1.0);
      }
    }
    // Earlier segments may settle for a weaker factor, because the remainder stays in q for later
    // ones. The last has no successor, so it is final only when its full factor passed at once or
    // the splits are used up.
    if (!last || first_passed || splits >= CLOSE_CHAIN_SPLIT_LIMIT) {
      if (accepted) {
        *a *= f;
        *b /= f;
      }
      q /= f * f;
      start = std::move(stop);
      p = end;
      continue;
    }
    // The last segment cannot take the correction: split it at the relaxed middle of its ends
    // and go on with the first half.
    const Param2 m1((p->first_param.u + end->first_param.u) / 2, (p->first_param.v + end->first_param.v) / 2);
    // A second surface without parameters has them unset in the marched points, and averaging
    // those marks would be meaningless, so the first surface's middle is passed instead.
    Param2 m2 = m1;
    if (p->second_param.u != g_unset_double)
      m2 = Param2((p->second_param.u + end->second_param.u) / 2, (p->second_param.v + end->second_param.v) / 2);
    Conic2 *mid_conic = problem->conic_at_real(m1, m2);
    if (mid_conic == nullptr) return;
    std::unique_ptr<SurfacePairConic> mid(static_cast<SurfacePairConic *>(mid_conic->clone()));
    // The old ratio is read before the insertion, because the slots of p are then overwritten with
    // the first half's magnitudes.
    const double old_ratio = *b / *a;
    double a1, b1, a2, b2;
    half_magnitudes(problem, start.get(), mid.get(), mode, &a1, &b1);
    // The direction is perpendicular to the conic's gradient (c1, c2), so the linear part does not
    // change along it: (3, 4) gives (-4, 3).
    const ParamDir2 along(-mid->c2, mid->c1);
    MarchedPoint *inserted = problem->make_marched_point(mid.get(), &along, nullptr);
    if (inserted == nullptr) raise_error(MSG_POOL_NO_MEMORY);
    chain->insert_after(p, inserted);
    half_magnitudes(problem, mid.get(), stop.get(), mode, &a2, &b2);
    // The slots are looked up again because p's successor is now the inserted point.
    segment_slots(chain, p, &a, &b);
    *a = a1;
    *b = b1;
    segment_slots(chain, inserted, &a, &b);
    *a = a2;
    *b = b2;
    // The halves' ratios replace the old segment's share of q: an old ratio of 2 with halves of
    // 1.5 and 1.2 multiplies q by 0.9.
    q *= (b1 / a1) * (b2 / a2) / old_ratio;
    ++*count;
    ++segments;
    ++splits;
    --i;  // the first half is taken next
  }
}

void build_intersection_curve(SurfacePairProblem *problem, MarchedChain *chain, ConicArc *start, ConicArc *end) {
  if (chain->first == nullptr || chain->first == chain->last) return;
  // The ends are replaced before the points are counted and closure is tested, so both work on the
  // singular points' positions.
  if (start != nullptr) chain->replace_head(point_at_node(problem, chain, start, chain->first, false));
  if (end != nullptr) chain->replace_tail(point_at_node(problem, chain, end, chain->last, true));
  int n = 0;
  for (MarchedPoint *p = chain->first; p != nullptr; p = p->next) ++n;
  if (n < 2) return;

  int closure = CLOSURE_OPEN;
  if (distance(chain->first->position, chain->last->position) < g_resolution) {
    closure = CLOSURE_CLOSED;
    // A loop that begins or ends at a singular point stays merely closed. Any other becomes
    // periodic only if its end tangents are parallel within tolerance and point the same way.
    if (start == nullptr && end == nullptr) {
      const Vector3 t0 = chain->first->tangent, t1 = chain->last->tangent;
      Vector3 cross;
      vec3_cross(cross, t0, t1);
      if (vec3_dot(cross, cross) < g_direction_tolerance * g_direction_tolerance && vec3_dot(t0, t1) > 0.0) {
        closure = CLOSURE_PERIODIC;
        close_marched_chain(problem, chain, &n);
      }
    }
  }

  const bool second_parametric = problem->pair_conic.pair.second.adaptor->surface->is_parametric() != 0;
  std::vector<double> knots(n);
  // In space each of the n - 1 segments gives two inner control points, plus the chain's two ends:
  // 2n. The parameter curves keep the joints as well: 3n - 2. Four points need 8 and 10.
  std::vector<Point3> space(2 * n);
  std::vector<Param2> on_first(3 * n - 2), on_second(second_parametric ? 3 * n - 2 : 0);
  knots[0] = 0.0;
  double r = 1.0;
  int k = 0, j = 0;
  space[0] = chain->first->position;
  for (MarchedPoint *p = chain->first; p->next != nullptr; p = p->next, ++k) {
    MarchedPoint *q = p->next;
    double *pa, *pb;
    segment_slots(chain, p, &pa, &pb);
    const double a = *pa, b = *pb;
    // The step d makes this segment's starting speed a / d equal the previous segment's final
    // speed, with r holding the previous step over its end magnitude. Magnitudes (2, 4) followed
    // by a = 6 give steps 2 and 3, since 4 / 2 = 6 / 3. The joints then lie between their
    // neighbouring control points and need not be stored.
    const double d = a * r;
    r = d / b;
    knots[k + 1] = knots[k] + d;
    space[2 * k + 1] = Point3(p->position.x + a / 3 * p->tangent.x, p->position.y + a / 3 * p->tangent.y,
                              p->position.z + a / 3 * p->tangent.z);
    // The other control point of the segment goes before q's position, written with q.
    const double chord = distance(p->position, q->position);
    // This converts space lengths to parameter lengths: a parameter chord of 0.5 over a space
    // chord of 5 gives 0.1, so a magnitude of 6 makes a handle of 0.2. The factor differs between
    // segments, so derivatives can jump at the joints, which is why these are stored. Coinciding
    // points give 0 and collapse the handles.
    const double f1 = chord > 0.0 ? param_distance(q->first_param, p->first_param) / chord : 0.0;
    on_first[j] = p->first_param;
    on_first[j + 1] = Param2(p->first_param.u + f1 * a / 3 * p->first_direction.du,
                             p->first_param.v + f1 * a / 3 * p->first_direction.dv);
    on_first[j + 2] = Param2(q->first_param.u - f1 * b / 3 * q->first_direction.du,
                             q->first_param.v - f1 * b / 3 * q->first_direction.dv);
    if (second_parametric) {
      const double f2 = chord > 0.0 ? param_distance(q->second_param, p->second_param) / chord : 0.0;
      on_second[j] = p->second_param;
      on_second[j + 1] = Param2(p->second_param.u + f2 * a / 3 * p->second_direction.du,
                                p->second_param.v + f2 * a / 3 * p->second_direction.dv);
      on_second[j + 2] = Param2(q->second_param.u - f2 * b / 3 * q->second_direction.du,
                                q->second_param.v - f2 * b / 3 * q->second_direction.dv);
    }
    j += 3;
    // q's incoming control point.
    space[2 * k + 2] = Point3(q->position.x - b / 3 * q->tangent.x, q->position.y - b / 3 * q->tangent.y,
                              q->position.z - b / 3 * q->tangent.z);
  }
  space[2 * n - 1] = chain->last->position;
  on_first[3 * n - 3] = chain->last->first_param;
  if (second_parametric) on_second[3 * n - 3] = chain->last->second_param;

  SplineCurveData *curve = spline_curve_from_points(n, space.data(), knots.data(), 2);
  ParamCurveData *pcurve1 = param_spline_from_points(n, on_first.data(), knots.data(), 3);
  ParamCurveData *pcurve2 = second_parametric ? param_spline_from_points(n, on_second.data(), knots.data(), 3) : nullptr;
  if (curve != nullptr) {
    if (closure == CLOSURE_PERIODIC) SplineCurveData::mark_periodic(curve);
    else curve->closure = closure;
  }
  for (ParamCurveData *c : {pcurve1, pcurve2}) {
    if (c == nullptr) continue;
    if (closure == CLOSURE_PERIODIC) ParamCurveData::mark_periodic(c);
    else if (closure == CLOSURE_CLOSED) ParamCurveData::mark_closed(c);
  }
  // The pair may have been set up with the surfaces exchanged: the curve then runs the other
  // way and its first parameter curve lies on the problem's second surface.
  if (problem->pair_conic.pair.first.adaptor != problem->adaptor_a) {
    // The curves are reversed together so that one parameter still means the same place on each of
    // them.
    if (curve != nullptr) SplineCurveData::reverse(curve);
    if (pcurve1 != nullptr) ParamCurveData::reverse(pcurve1);
    if (pcurve2 != nullptr) ParamCurveData::reverse(pcurve2);
    std::swap(pcurve1, pcurve2);
    std::swap(start, end);
  }
  SplineCurveDef *def = nullptr;
  ParamCurveData *separate = nullptr;
  int relation = 0;
  if (curve != nullptr) {
    // A tangential curve is defined on the first surface alone. The other parameter curve goes to
    // record_curve separately, with relation 1 when the normals point the same way and -1
    // otherwise.
    if (chain->tangency != 0) {
      def = new (std::nothrow) SplineCurveDef(curve, problem->tol, problem->adaptor_a->surface, nullptr, pcurve1, nullptr);
      separate = pcurve2;
      Vector3 n1, n2;
      problem->pair_conic.pair.first.normal(n1);
      problem->pair_conic.pair.second.normal(n2);
      relation = vec3_dot(n1, n2) > 0.0 ? 1 : -1;
    } else {
      def = new (std::nothrow) SplineCurveDef(curve, problem->tol, problem->adaptor_a->surface,
                                              problem->adaptor_b->surface, pcurve1, pcurve2);
    }
  }
  // Either the spline or the definition could not be made. Here separate is at most a second name
  // for pcurve2, so it must not be destroyed as well.
  if (def == nullptr) {
    spl_host_curve_holder_destroy(&curve);
    ParamCurveData::destroy(&pcurve1);
    ParamCurveData::destroy(&pcurve2);
    raise_error(MSG_POOL_NO_MEMORY);
  }
  problem->record_curve(def, nullptr, separate, relation, start, end);
}
