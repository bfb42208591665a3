// The three one-dimensional searches the root search reduces every interval to: a root between
// samples of opposite sign, the zero of f' between two samples, and the place where |f| stops
// falling between two samples of the same sign.

#include <cmath>

#include "pointeval/evaluation/point_relation.h"
#include "pointeval/relations/relation_constants.h"

namespace {

// The numbers of a sample, kept apart from the working record that the next evaluation
// overwrites.
struct Sample {
  double t, value, first, second;
};

Sample sample_of(const PointRecord *r) { return Sample{r->t, r->value, r->first, r->second}; }

bool unset(double x) { return x == g_unset_double; }

bool opposite_signs(double a, double b) { return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0); }

// The root in (0, 1) of a s^2 + b s + c nearest the secant fraction, or unset.
double quadratic_root_in_unit(double a, double b, double c, double secant) {
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return g_unset_double;
  // The stable pair of roots: q / a and c / q.
  const double q = -0.5 * (b + (b >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc));
  double best = g_unset_double;
  const double candidates[2] = {a != 0.0 ? q / a : g_unset_double,
                                q != 0.0 ? c / q : g_unset_double};
  for (const double s : candidates) {
    if (unset(s) || !(s > 0.0 && s < 1.0)) continue;
    if (unset(best) || std::fabs(s - secant) < std::fabs(best - secant)) best = s;
  }
  return best;
}

}  // namespace

PointRecord *PointRelation::find_bracketed_root(const PointRecord *a, const PointRecord *b) {
  Sample lo = a->value < 0.0 ? sample_of(a) : sample_of(b);
  Sample hi = a->value < 0.0 ? sample_of(b) : sample_of(a);
  Sample cur = std::fabs(a->value) <= std::fabs(b->value) ? sample_of(a) : sample_of(b);
  PointRecord *working = nullptr;  // holds cur once cur has been evaluated here
  double previous_step = hi.t - lo.t;
  for (int i = 0; i < RELATION_SUBSEARCH_ITERATIONS; ++i) {
    double next = lo.t + (hi.t - lo.t) * RELATION_BISECTION_FRACTION;
    if (!unset(cur.first) && cur.first != 0.0) {
      const double newton = cur.t - cur.value / cur.first;
      const bool inside = ((cur.t - lo.t) * cur.first - cur.value) *
                              ((cur.t - hi.t) * cur.first - cur.value) <
                          0.0;
      if (inside && std::fabs(cur.value) <=
                        RELATION_NEWTON_GROWTH * std::fabs(cur.first * previous_step))
        next = newton;
    }
    const double step = next - cur.t;
    working = evaluate(next);
    if (working == nullptr || abort_code != RELATION_ABORT_NONE) return nullptr;
    cur = sample_of(working);
    if (cur.value < 0.0) {
      lo = cur;
    } else {
      hi = cur;
    }
    previous_step = step;
    if (std::fabs(step) <= g_direction_tolerance || cur.value == 0.0) break;
  }
  const double low = std::fmin(lo.t, hi.t);
  const double high = std::fmax(lo.t, hi.t);
  if (!(cur.t >= low && cur.t <= high) || working == nullptr) {
    // The better end of the bracket, evaluated again so that the working record holds it.
    const Sample &better = std::fabs(lo.value) <= std::fabs(hi.value) ? lo : hi;
    working = evaluate(better.t);
    if (working == nullptr || abort_code != RELATION_ABORT_NONE) return nullptr;
  }
  working->flag = RECORD_BRACKETED_ROOT;
  return working;
}

PointRecord *PointRelation::find_extremum(const PointRecord *a_record,
                                          const PointRecord *b_record) {
  Sample a = sample_of(a_record);
  Sample b = sample_of(b_record);
  Sample *cur = std::fabs(a.first) <= std::fabs(b.first) ? &a : &b;
  PointRecord *working = nullptr;
  double working_t = g_unset_double;
  auto finish = [&](const Sample &best) -> PointRecord * {
    if (working == nullptr || working_t != best.t) {
      working = evaluate(best.t);
      if (working == nullptr || abort_code != RELATION_ABORT_NONE) return nullptr;
    }
    working->flag = RECORD_TANGENTIAL;
    return working;
  };
  if (cur->first == 0.0) return finish(*cur);
  for (int i = 0; i < RELATION_SUBSEARCH_ITERATIONS; ++i) {
    const double h = b.t - a.t;
    const double secant = a.first / (a.first - b.first);
    double s;
    if (i % RELATION_FIXED_FRACTION_PERIOD == RELATION_FIXED_FRACTION_PERIOD - 1) {
      s = RELATION_FIXED_FRACTION;
    } else {
      // The zero of the slope of the Hermite cubic through both ends: p'(s) = A s^2 + B s + c.
      const double A = 3.0 * (2.0 * (a.value - b.value) + h * a.first + h * b.first);
      const double B = 6.0 * (b.value - a.value) - 4.0 * h * a.first - 2.0 * h * b.first;
      const double c = h * a.first;
      s = std::fabs(A) > g_direction_tolerance ? quadratic_root_in_unit(A, B, c, secant)
                                               : g_unset_double;
      if (unset(s)) s = secant;
    }
    if (!(s > 0.0 && s < 1.0)) s = RELATION_FIXED_FRACTION;
    const double t = a.t + h * s;
    if (t == a.t || t == b.t) return finish(*cur);
    working = evaluate(t);
    if (working == nullptr || abort_code != RELATION_ABORT_NONE) return nullptr;
    working_t = t;
    const Sample r = sample_of(working);
    if (std::fabs(h * s) <= g_direction_tolerance || std::fabs(h * (1.0 - s)) <= g_direction_tolerance ||
        r.first == 0.0) {
      return finish(std::fabs(r.first) <= std::fabs(cur->first) ? r : *cur);
    }
    // The new sample replaces the end whose slope has its sign.
    if ((r.first < 0.0) == (a.first < 0.0)) {
      a = r;
    } else {
      b = r;
    }
    cur = std::fabs(a.first) <= std::fabs(b.first) ? &a : &b;
    if (b.t - a.t <= g_direction_tolerance) return finish(*cur);
  }
  return finish(*cur);
}

PointRecord *PointRelation::find_one_sided(const PointRecord *a, const PointRecord *b) {
  one_sided_depth = 0;
  return one_sided(a, b);
}

PointRecord *PointRelation::one_sided(const PointRecord *a, const PointRecord *b) {
  if (one_sided_depth >= RELATION_SEARCH_DEPTH) return nullptr;
  const bool a_tangential = tangential(a);
  const bool b_tangential = tangential(b);
  if (a_tangential && b_tangential) return midpoint_split(a, b);
  if (unset(a->first) || unset(b->first)) return nullptr;
  const double h = b->t - a->t;
  const double guard =
      g_direction_tolerance * std::fmax(RELATION_MODEL_GUARD,
                                        std::fmax(std::fabs(a->value), std::fabs(b->value)));
  auto inside = [](double e) {
    return !unset(e) && e >= g_direction_tolerance && e <= 1.0 - g_direction_tolerance;
  };
  double e = g_unset_double;
  if (std::fabs(b->first) > RELATION_SLOPE_RATIO * std::fabs(a->first) && !unset(a->second)) {
    // Near the flatter end its quadratic model decides: the turning point -f'/f'' from it.
    const double d = h * h * a->second;
    if (std::fabs(d) > guard) e = -h * a->first / d;
  } else if (std::fabs(a->first) > RELATION_SLOPE_RATIO * std::fabs(b->first) &&
             !unset(b->second)) {
    const double d = h * h * b->second;
    if (std::fabs(d) > guard) e = 1.0 - h * b->first / d;
  }
  if (!inside(e)) {
    // The inflection of the Hermite cubic through both samples: also where a flat end's model
    // points outside, since f may still turn twice between the samples (a dip before a
    // touching root).
    const double denominator = 3.0 * (2.0 * (a->value - b->value) + h * a->first + h * b->first);
    e = g_unset_double;
    if (std::fabs(denominator) > guard) {
      const double B = 6.0 * (b->value - a->value) - 4.0 * h * a->first - 2.0 * h * b->first;
      e = -B / (2.0 * denominator);
    }
  }
  if (!inside(e)) return nullptr;
  PointRecord *r = evaluate(a->t + e * h);
  if (r == nullptr || abort_code != RELATION_ABORT_NONE) return nullptr;
  // Past the turn, or on it.
  if (opposite_signs(r->first, a->first) || tangential(r)) return r;
  if (coincident_records(a, r) != 0 || coincident_records(r, b) != 0) return nullptr;
  // f'' at r: its own, or the slope of the quadratic through the three slopes, exact for a
  // cubic f.
  double curvature = r->second;
  if (unset(curvature)) {
    const double ta = a->t, tr = r->t, tb = b->t;
    curvature = a->first * (tr - tb) / ((ta - tr) * (ta - tb)) +
                r->first * ((tr - ta) + (tr - tb)) / ((tr - ta) * (tr - tb)) +
                b->first * (tr - ta) / ((tb - ta) * (tb - tr));
  }
  if (std::fabs(curvature) <= g_direction_tolerance) return nullptr;
  const double newton = r->t - r->first / curvature;
  if (!(newton > a->t && newton < b->t)) return nullptr;
  PointRecord *middle = keep_record(r);
  ++one_sided_depth;
  PointRecord *found = nullptr;
  if (!(a_tangential && (unset(a->second) || a->second * curvature >= 0.0)))
    found = one_sided(a, middle);
  if (found == nullptr && abort_code == RELATION_ABORT_NONE &&
      !(b_tangential && (unset(b->second) || b->second * curvature <= 0.0)))
    found = one_sided(middle, b);
  --one_sided_depth;
  delete middle;
  return found;
}

PointRecord *PointRelation::midpoint_split(const PointRecord *a, const PointRecord *b) {
  if (one_sided_depth >= RELATION_SEARCH_DEPTH || coincident_records(a, b) != 0) return nullptr;
  PointRecord *m = evaluate(0.5 * (a->t + b->t));
  if (m == nullptr || abort_code != RELATION_ABORT_NONE) return nullptr;
  const double change = b->value - a->value;
  if (std::fabs(change) > g_resolution && !unset(m->first) && opposite_signs(m->first, change))
    return m;
  if (!tangential(m) || std::fabs(m->value - a->value) <= g_resolution ||
      std::fabs(m->value - b->value) <= g_resolution)
    return nullptr;
  PointRecord *middle = keep_record(m);
  ++one_sided_depth;
  PointRecord *found = midpoint_split(a, middle);
  if (found == nullptr && abort_code == RELATION_ABORT_NONE) found = midpoint_split(middle, b);
  --one_sided_depth;
  delete middle;
  return found;
}
