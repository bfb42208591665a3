/*
 * Refines a starting conic into a singular point, a turning point or a point of the curve by
 * repeated steps inside a parameter box. Each search class supplies a step from the local conic
 * and a measure that falls to 0 at the sought point; conic_search_run applies the steps, has the
 * owner evaluate each new point, and shortens a step that does not lower the measure. The reason
 * for stopping goes to the owner's search_status. The find methods judge the returned point by its
 * own residual and set its kind only when it passes.
 */
#include "pointeval/local_models/conic_search.h"

#include <algorithm>
#include <cmath>

#include "pointeval/local_models/found_point_set.h"
#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/evaluation/unset_value.h"

namespace {

const ParamVec2 UNSET_STEP(g_unset_double, g_unset_double);

ParamVec2 relative_step(const Param2 &q) {
  // Turns the missing-point marker into a missing-step marker, so the runner has one value to
  // test.
  return q.u == g_unset_double ? UNSET_STEP : ParamVec2(q.u, q.v);
}

// The sought point is where the gradient vanishes: the conic's centre.
class SingularPointSearch : public ConicSearch {
 public:
  using ConicSearch::ConicSearch;
  ParamVec2 step(const Conic2 *point) override {
    // Where both axes are usable, the centre is the exact zero of the model's gradient, so this is
    // a full Newton step.
    return relative_step(point->from_frame(point->principal().centre()));
  }
  double measure(const Conic2 *point) override { return point->gradient_squared(); }
};

// A turning point with respect to the direction: the axis point across it.
class TurningPointSearch : public ConicSearch {
 public:
  using ConicSearch::ConicSearch;
  ParamVec2 step(const Conic2 *point) override {
    return relative_step(point->branch_point_towards(direction));
  }
  double measure(const Conic2 *point) override {
    return std::fabs(point->centre_offset_along(direction));
  }
};

// A point of the curve near the origin.
class CurvePointSearch : public ConicSearch {
 public:
  using ConicSearch::ConicSearch;
  ParamVec2 step(const Conic2 *point) override {
    return relative_step(point->from_frame(point->principal().near_point()));
  }
  double measure(const Conic2 *point) override { return point->c0 * point->c0; }
};

// A point of the curve where the gradient's cross product with the direction, over the gradient's
// length, is the target: Newton's step on both conditions.
class LinePointSearch : public ConicSearch {
 public:
  using ConicSearch::ConicSearch;
  ParamVec2 step(const Conic2 *point) override {
    const Conic2 &c = *point;
    const double length = std::sqrt(c.gradient_squared());
    if (length == 0.0) return UNSET_STEP;
    const double dx = direction.du, dy = direction.dv;
    const double m = (c.c1 * dy - c.c2 * dx) / length;
    const double o = m / length;
    // With m as (c1 dy - c2 dx) / length, e1 and e2 fold in the change of the length, so mu and mv
    // are full derivatives and not just those of the numerator.
    const double e1 = dy - o * c.c1, e2 = dx + o * c.c2;
    // The derivatives of m along u and v.
    const double mu = (c.c3 * e1 - e2 * c.c4) / length;
    const double mv = (c.c4 * e1 - e2 * c.c5) / length;
    const double det = c.c1 * mv - c.c2 * mu;
    // A determinant near 0 means the two conditions change along nearly the same direction, and
    // the solved step would be huge.
    if (-g_direction_tolerance <= det && det <= g_direction_tolerance) return UNSET_STEP;
    const double f1 = c.c0, f2 = m - target;
    // Solves c1 du + c2 dv = -f1 and mu du + mv dv = -f2. With c1 = 2, c2 = 0, mu = 0, mv = 1, f1
    // = 4 and f2 = 0, det is 2 and the step is (-2, 0), which cancels c0.
    return ParamVec2((c.c2 * f2 - f1 * mv) / det, (f1 * mu - c.c1 * f2) / det);
  }
  double measure(const Conic2 *point) override {
    const double length = std::sqrt(point->gradient_squared());
    if (length == 0.0) return g_unset_double;  // no gradient, no angle: the worst measure
    const double m = (point->c1 * direction.dv - point->c2 * direction.du) / length;
    return (m - target) * (m - target) + point->c0 * point->c0;
  }
};

// Negligible is relative to the box's sides, and both components must pass. Equality counts, so a
// zero step always qualifies, even in a box with a side of length 0.
bool step_negligible(const ParamVec2 &s, double du, double dv) {
  return std::fabs(s.du) <= std::fabs(du * g_direction_tolerance) &&
         std::fabs(s.dv) <= std::fabs(dv * g_direction_tolerance);
}

}  // namespace

Conic2 *conic_search_run(ConicSearch *search, Conic2 *start) {
  FoundPointSet *owner = search->owner;
  const ParamBox &box = search->box;
  owner->search_status = CONIC_SEARCH_CONVERGED;
  const double du = box.u.length(), dv = box.v.length();
  // The measure of a point that cannot be made: worse than the last one.
  auto measured = [&](const Conic2 *point, double prev) {
    return point != nullptr ? search->measure(point) : prev * CONIC_SEARCH_MISSING_FACTOR;
  };
  double prev = search->measure(start);
  Conic2 *current = start;
  bool clamped = false;
  for (int pass = 0; pass < CONIC_SEARCH_ITERATION_CAP; ++pass) {
    // A measure of exactly 0 is the sought point: no step can decrease it, and backtracking
    // from it would divide 0 by 0.
    if (current == nullptr || prev == 0.0) return current;
    // Saved before the step, so each shortened retry below starts from the same owner state.
    owner->save_state();
    ParamVec2 s = search->step(current);
    if (s.du == g_unset_double) {
      owner->search_status = CONIC_SEARCH_NO_STEP;
      return current;
    }
    const Param2 origin = current->origin;
    Param2 target;
    param2_add_vec(target, origin, s);
    // Passes 9, 19 and so on scale the step, which breaks a cycle of full steps that keep jumping
    // between the same points. The target has to be rebuilt from the scaled step.
    if (pass % 10 == 9) {
      param_vec2_scale_in_place(s, CONIC_SEARCH_DAMPING);
      param2_add_vec(target, origin, s);
    }
    if (!box.contains_param(target)) {
      target = param_box_clamp(box, target);
      // The step is recomputed after clamping, so it still leads from the origin to the target;
      // the negligible-step test and the backtracking depend on that.
      param2_diff(s, target, origin);
      // One clamp may be an overshoot, but a second in a row means the steps keep pointing
      // outside, so the last point made is returned.
      if (clamped) {
        owner->search_status = CONIC_SEARCH_LEFT_BOX;
        return current;
      }
      clamped = true;
    } else {
      clamped = false;
    }
    current = owner->point_at(target);
    double g = measured(current, prev);
    if (g >= prev) {
      // Shorten the step from its base until the measure decreases. Each shortening at least
      // halves the step, so the negligible-step exit ends the loop.
      Param2 base;
      // The starting point is recovered from target and step, because current already refers to
      // the new point or is null.
      param2_sub_vec(base, target, s);
      while (g >= prev) {
        owner->restore_state();
        if (step_negligible(s, du, dv)) {
          current = owner->point_at(base);
          owner->search_status = CONIC_SEARCH_STALLED;
          break;
        }
        // prev is above 0 and g is at least prev, so the ratio is in (0, 1]: a measure eight times
        // worse asks for an eighth of the step, before the cap.
        double ratio = prev / g;
        if (ratio < CONIC_SEARCH_MIN_RATIO && owner->patient == 0) {
          current = owner->point_at(base);
          // The zero step makes the negligible-step test after the loop return, so no further pass
          // starts from the base.
          s = ParamVec2(0.0, 0.0);
          owner->search_status = CONIC_SEARCH_GAVE_UP;
          break;
        }
        ratio = std::min(ratio, CONIC_SEARCH_MAX_RATIO);
        param_vec2_scale_in_place(s, ratio);
        Param2 shorter;
        param2_add_vec(shorter, base, s);
        current = owner->point_at(shorter);
        g = measured(current, prev);
      }
      // A shortened step no longer ends where the clamp put it, so a later clamp counts as a first
      // one.
      clamped = false;
    }
    if (step_negligible(s, du, dv)) return current;
    prev = g;
  }
  owner->search_status = CONIC_SEARCH_CAP_REACHED;
  return current;
}

Param2 param_box_clamp(const ParamBox &box, const Param2 &p) {
  return Param2(std::clamp(p.u, box.u.low, box.u.high), std::clamp(p.v, box.v.low, box.v.high));
}

Param2 param_box_centre(const ParamBox &box) { return Param2(box.u.mid(), box.v.mid()); }

// --- the set's entries -----------------------------------------------------------------------

Conic2 *FoundPointSet::find_singular_point(Conic2 *p, const ParamBox *box) {
  // A gradient of exactly 0 needs no search, and the box is not read.
  if (p->c1 == 0.0 && p->c2 == 0.0) {
    search_status = CONIC_SEARCH_CONVERGED;
    p->kind = CONIC_KIND_SINGULAR_POINT;
    return p;
  }
  SingularPointSearch search(this, *box, ParamVec2(0.0, 0.0), 0.0);
  Conic2 *found = conic_search_run(&search, p);
  // The residual decides, not search_status, so a search that stalled or hit the cap still
  // succeeds if its gradient is short enough.
  if (found == nullptr || found->gradient_squared() >= g_direction_tolerance * g_direction_tolerance)
    return nullptr;
  found->kind = CONIC_KIND_SINGULAR_POINT;
  return found;
}

Conic2 *FoundPointSet::find_turning_point(Conic2 *p, const ParamDir2 &d, const ParamBox *box) {
  TurningPointSearch search(this, *box, d, 0.0);
  Conic2 *found = conic_search_run(&search, p);
  // Written as a negated <= so that a NaN offset is rejected; the unset marker fails the test as
  // well.
  if (found == nullptr || !(std::fabs(found->centre_offset_along(d)) <= g_resolution)) return nullptr;
  found->kind = CONIC_KIND_TURNING_POINT;
  return found;
}

namespace {

Conic2 *accept_curve_point(Conic2 *found) {
  // The same negated form rejects a NaN residual. Only c0 is tested, the conic's value at its own
  // origin.
  if (found == nullptr || !(std::fabs(found->c0) <= g_resolution)) return nullptr;
  found->kind = CONIC_KIND_CURVE_POINT;
  return found;
}

}  // namespace

Conic2 *FoundPointSet::find_line_point(Conic2 *p, const ParamVec2 &d, double target, const ParamBox *box) {
  if (p->c0 == 0.0) {
    search_status = CONIC_SEARCH_CONVERGED;
    p->kind = CONIC_KIND_CURVE_POINT;
    return p;
  }
  LinePointSearch search(this, *box, d, target);
  return accept_curve_point(conic_search_run(&search, p));
}

Conic2 *FoundPointSet::find_curve_point(Conic2 *p, const ParamBox *box) {
  if (p->c0 == 0.0) {
    search_status = CONIC_SEARCH_CONVERGED;
    p->kind = CONIC_KIND_CURVE_POINT;
    return p;
  }
  CurvePointSearch search(this, *box, ParamVec2(0.0, 0.0), 0.0);
  return accept_curve_point(conic_search_run(&search, p));
}

Conic2 *FoundPointSet::find_opposite_point(Conic2 *p, const ParamBox *box) {
  if (p->kind != CONIC_KIND_CURVE_POINT) {
    p = find_curve_point(p, box);
    if (p == nullptr) return nullptr;
  }
  // Follows the gradient line through p to the other side of the model. For a circle of radius 2
  // with c2 = -2 and c3 = c5 = 1 the offset is (0, 4), the far end of the diameter.
  const Param2 q = p->from_frame(p->principal().gradient_point());
  if (q.u == g_unset_double) return nullptr;
  Param2 target(p->origin.u + q.u, p->origin.v + q.v);
  if (!box->contains_param(target)) target = param_box_clamp(*box, target);
  Conic2 *there = point_at(target);
  // The conic is only a local model, so its far crossing is merely a starting point, which a new
  // search brings onto the curve.
  return there != nullptr ? find_curve_point(there, box) : nullptr;
}
