// The 2-D spline curve holder: closure, range, evaluation with the period translation,
// splitting, sub-curves, joining, equality and the in-place edits.

#include "spline/curves/param_curve_data.h"

#include <cmath>
#include <new>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "splinelib/spline_library.h"

// Works on two-coordinate library curves, each owned by a record that also keeps its closure kind.
// Range queries, remapping and reversal pass the record's curve on to shared holder helpers or to
// the library. The plane itself is handled here: evaluation and splitting take the offset between
// a periodic curve's two ends from one helper, and control points are read and written through
// their homogeneous scale. Splitting and joining move curves between records, so a caller must go
// on with the returned pointer and the updated holder, not with pointers it saved earlier.
extern TraceOption trace_param_curve_data;

namespace {

constexpr int DIMENSION = 2;
constexpr int TRACE_SPLIT = 30;

// Stored coordinates carry the factor w, so they are divided by it to give a point in the plane:
// stored (4, 6) with w = 2 is the point (2, 3).
Param2 stored_point(const SplCurve *curve, const double *stored) {
  const double w = spl_holder_homogeneous_scale(curve, stored);
  return Param2(stored[0] / w, stored[1] / w);
}

// The inverse of stored_point: p is multiplied by the scale already stored with the control point,
// so the point moves and its weight stays.
void set_stored_point(const SplCurve *curve, double *stored, const Param2 &p) {
  const double w = spl_holder_homogeneous_scale(curve, stored);
  stored[0] = p.u * w;
  stored[1] = p.v * w;
}

// D: last control point minus first, the translation of one period.
Param2 period_translation(const SplCurve *curve) {
  const Param2 a = stored_point(curve, spl_holder_first_point(curve));
  const Param2 b = stored_point(curve, spl_holder_last_point(curve));
  return Param2(b.u - a.u, b.v - a.v);
}

}  // namespace

ParamCurveData *ParamCurveData::make(SplCurve *curve, int closure) {
  return spl_holder_make<ParamCurveData>(curve, closure);
}

ParamCurveData *ParamCurveData::copy(const ParamCurveData *holder) {
  return spl_holder_copy(holder);
}

// Clearing the caller's pointer makes a second call do nothing. A record whose curve is null is
// deleted alone, which split relies on.
void ParamCurveData::destroy(ParamCurveData **holder) {
  if (holder == nullptr || *holder == nullptr) return;
  if ((*holder)->curve != nullptr) spl_curve_destroy(&(*holder)->curve);
  delete *holder;
  *holder = nullptr;
}

int ParamCurveData::is_closed(const ParamCurveData *holder) {
  return holder != nullptr ? spl_holder_is_closed(holder->closure) : 0;
}

int ParamCurveData::is_periodic(const ParamCurveData *holder) {
  return holder != nullptr ? spl_holder_is_periodic(holder->closure) : 0;
}

Interval &ParamCurveData::param_range(Interval &out, const ParamCurveData *holder) {
  return holder != nullptr ? spl_holder_param_range(out, holder->curve) : (out = Interval());
}

double ParamCurveData::period(const ParamCurveData *holder) {
  return holder != nullptr ? spl_holder_period(holder->curve, holder->closure) : 0.0;
}

// The margin widens the box on all four sides: u from 0 to 2 with margin 0.5 becomes -0.5 to 2.5.
// Without a holder, curve or stored box the result is a default ParamBox.
ParamBox &ParamCurveData::param_box(ParamBox &out, const ParamCurveData *holder, double margin) {
  if (holder == nullptr || holder->curve == nullptr || holder->curve->box == nullptr)
    return out = ParamBox();
  const SplBox *b = holder->curve->box;
  return out = ParamBox(Param2(b->min[0] - margin, b->min[1] - margin),
                        Param2(b->max[0] + margin, b->max[1] + margin));
}

void ParamCurveData::map_range(double a, double b, ParamCurveData *holder) {
  if (holder != nullptr) spl_holder_map_range(holder->curve, a, b);
}

void ParamCurveData::shift_params(double delta, ParamCurveData *holder) {
  if (holder != nullptr) spl_holder_shift_params(holder->curve, delta);
}

void ParamCurveData::reverse(ParamCurveData *holder) {
  if (holder != nullptr && holder->curve != nullptr) spl_curve_reverse(holder->curve);
}

// The library curve gets the same flag here as in mark_periodic, so only the holder's closure
// tells the two kinds apart.
void ParamCurveData::mark_closed(ParamCurveData *holder) {
  if (holder->curve != nullptr) holder->curve->closure = 1;
  holder->closure = CLOSURE_CLOSED;
}

void ParamCurveData::mark_periodic(ParamCurveData *holder) {
  if (holder->curve != nullptr) holder->curve->closure = 1;
  holder->closure = CLOSURE_PERIODIC;
}

void ParamCurveData::evaluate(double t, const ParamCurveData *holder, Param2 *point, ParamVec2 *d1,
                              ParamVec2 *d2) {
  // The highest derivative asked for sets the order, so a request for d2 alone still evaluates
  // with order 2.
  const int order = d2 != nullptr ? 2 : (d1 != nullptr ? 1 : 0);
  SplHolderEvaluation e;
  if (holder == nullptr || !spl_holder_evaluate(holder->curve, holder->closure, t, order, e))
    raise_error(MSG_PCURVE_EVALUATION_FAILED);
  // Outside the range the library's extrapolation of the nearest span is delivered; a curve it
  // cannot evaluate at all is an error.
  if (e.located < 0) raise_error(MSG_PCURVE_EVALUATION_FAILED);
  if (point != nullptr) {
    *point = Param2(e.values[0][0], e.values[0][1]);
    // Only the point is moved. Adding a constant offset leaves derivatives unchanged, so d1 and d2
    // need no correction.
    if (e.periods != 0) {
      const Param2 D = period_translation(holder->curve);
      point->u += e.periods * D.u;
      point->v += e.periods * D.v;
    }
  }
  if (d1 != nullptr) *d1 = ParamVec2(e.values[1][0], e.values[1][1]);
  if (d2 != nullptr) *d2 = ParamVec2(e.values[2][0], e.values[2][1]);
}

Param2 &ParamCurveData::point_at(Param2 &out, double t, const ParamCurveData *holder) {
  evaluate(t, holder, &out, nullptr, nullptr);
  return out;
}

ParamVec2 &ParamCurveData::derivative_at(ParamVec2 &out, double t, const ParamCurveData *holder) {
  evaluate(t, holder, nullptr, &out, nullptr);
  return out;
}

ParamDir2 &ParamCurveData::unit_tangent_at(ParamDir2 &out, double t, const ParamCurveData *holder) {
  ParamVec2 d;
  derivative_at(d, t, holder);
  // A derivative this short gives no dependable direction, so a default ParamDir2 is returned
  // instead of one built from d.
  if (std::sqrt(d.du * d.du + d.dv * d.dv) < g_direction_tolerance) return out = ParamDir2();
  return out = ParamDir2(d);
}

// Returns the part before t as a new holder and leaves the part after t in the caller's holder.
// When nothing lies after t, the caller's holder is destroyed and its pointer becomes null.
ParamCurveData *ParamCurveData::split(ParamCurveData **holder, double t, const Param2 *point, int) {
  if (holder == nullptr || *holder == nullptr) return nullptr;
  ParamCurveData *h = *holder;
  double t0 = 0.0;
  double t1 = 0.0;
  if (spl_holder_range(h->curve, &t0, &t1) == 0) return nullptr;
  // The upper end is tested first, so it wins when the range is so short that t is near both ends.
  if (std::fabs(t - t1) < g_numeric_tolerance) {
    t = t1;
  } else if (std::fabs(t - t0) < g_numeric_tolerance) {
    t = t0;
  }
  if (trace_param_curve_data.at(TRACE_SPLIT) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "parameter curve split at %.14g of [%.14g, %.14g], %s\n", t, t0, t1,
                 spl_closure_name(h->closure));
  int closure = h->closure;
  // Moves the whole curve by whole periods until its range holds t, up to the step limit. With
  // range [0, 1] and t = 2.5, s reaches 2 and the range becomes [2, 3]; t = -0.5 gives [-1, 0]. At
  // t = t1 one step is taken, so t becomes the start of the range. O gathers one D per step,
  // keeping position and parameter in agreement.
  if (h->closure == CLOSURE_PERIODIC && t1 > t0) {
    const double T = t1 - t0;
    const Param2 D = period_translation(h->curve);
    double s = 0.0;
    Param2 O(0.0, 0.0);
    int steps = 0;
    if (t >= t0) {
      if (t >= t1) {
        while (t1 + s <= t && steps++ < SPL_HOLDER_MAX_PERIOD_STEPS) {
          s += T;
          O.u += D.u;
          O.v += D.v;
        }
      }
    } else {
      while (t0 + s > t && steps++ < SPL_HOLDER_MAX_PERIOD_STEPS) {
        s -= T;
        O.u -= D.u;
        O.v -= D.v;
      }
    }
    if (s != 0.0) shift_params(s, h);
    if (O.u != 0.0 || O.v != 0.0) {
      const double offset[DIMENSION] = {O.u, O.v};
      spl_curve_translate(h->curve, offset);
    }
    closure = CLOSURE_CLOSED;
  }
  SplCurve *before = spl_curve_split(h->curve, t);
  SplCurve *after = h->curve;
  const char *what = "both parts";
  // The same pointer back means the whole curve lies before t; null means it all lies after.
  if (before == after) {
    after = nullptr;
    what = "nothing after the parameter";
  } else if (before != nullptr) {
    closure = CLOSURE_OPEN;
    // Each part is linked to itself as a ring of one, so neither still refers to the other.
    after->next = after->prev = after;
    before->next = before->prev = before;
  } else {
    what = "nothing before the parameter";
  }
  if (trace_param_curve_data.at(TRACE_SPLIT) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "parameter curve split: %s\n", what);
  // Both cut ends are set to the same given point, so the parts meet there exactly.
  if (point != nullptr) {
    if (before != nullptr) {
      set_stored_point(before, spl_holder_last_point(before), *point);
      spl_holder_refresh(before);
    }
    if (after != nullptr) {
      set_stored_point(after, spl_holder_first_point(after), *point);
      spl_holder_refresh(after);
    }
  }
  // The holder must let go of the old curve before destroy runs: with nothing after t, that curve
  // is the one returned as before.
  h->curve = after;
  h->closure = closure;
  if (after == nullptr) destroy(holder);
  if (before == nullptr) return nullptr;
  return make(before, closure);
}

ParamCurveData *ParamCurveData::subcurve(const ParamCurveData *holder, const Interval *range,
                                         double, double *fit_error) {
  return spl_holder_subcurve(holder, range, fit_error, &ParamCurveData::destroy);
}

ParamCurveData *ParamCurveData::append(ParamCurveData *first, ParamCurveData *second) {
  if (first == nullptr) return second;
  if (second == nullptr) return first;
  SplCurve *tail = spl_holder_take_curve(second);
  if (tail == nullptr) return first;
  if (first->curve == nullptr) {
    first->curve = tail;
  } else {
    double end[DIMENSION];
    double start[DIMENSION];
    spl_curve_end_point(first->curve, 1, end);
    spl_curve_end_point(tail, 0, start);
    // The comparison is exact, so even a tiny gap is closed. An end at (1, 2) and a start at (4,
    // 2) move the tail by (-3, 0).
    if (end[0] != start[0] || end[1] != start[1]) {
      const double offset[DIMENSION] = {end[0] - start[0], end[1] - start[1]};
      spl_curve_translate(tail, offset);
    }
    spl_curve_append(first->curve, &tail);
  }
  // The closure is read afresh from the resulting curve, replacing whatever first held before the
  // join.
  first->closure = spl_closure_from_library(first->curve->closure);
  return first;
}

// Both holders must be non-null. Two holders without curves are equal if their closures match.
int ParamCurveData::equals(const ParamCurveData *a, const ParamCurveData *b, double tolerance) {
  if (a->closure != b->closure) return 0;
  if (a->curve == nullptr || b->curve == nullptr) return a->curve == b->curve ? 1 : 0;
  // The tolerance has a floor, so passing 0 still compares points within g_direction_tolerance.
  const double point_tolerance =
      tolerance > g_direction_tolerance ? tolerance : g_direction_tolerance;
  return spl_holder_curves_equal(a->curve, b->curve, DIMENSION, point_tolerance);
}
