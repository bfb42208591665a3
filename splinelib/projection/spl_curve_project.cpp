// Projection of a point onto curves and composites: spans (members) are boxed, visited nearest
// box first and pruned against the best squared distance so far; on each span a candidate
// routine proposes parameters that are compared by distance.
//
// Candidates on a span come from the roots of a scalar function g(s) on [0, 1]: the span is
// sampled at a fixed number of parameters, every sign change of g is refined by a safeguarded
// secant (Illinois) iteration, and the range ends are always added. The default g is
// (C(s) - P) . C'(s), whose roots are the stationary points of the distance; variant A uses
// C'(s) . v (points whose tangent is square to the vector), variant B the stationary points of
// the distance from C(s) to the line through P along v.

#include <cmath>

#include "splinelib/core/spl_span_work.h"

using spl_detail::Scratch;

namespace {

// The best distance a projection starts with; any value not above PROJECT_NO_BOUND means that
// there is no bound yet.
constexpr double PROJECT_UNSET = -1.0;
constexpr double PROJECT_NO_BOUND = -0.5;
// Sample intervals per degree on a span: enough to separate the stationary points of a
// polynomial of the span's degree in all but near-tangential cases.
constexpr int SAMPLES_PER_DEGREE = 4;
constexpr int MIN_SAMPLES = 8;
constexpr int MAX_SAMPLES = 64;
// Iterations of the root refinement on one bracket; the bracket halves at least every other step.
constexpr int MAX_REFINE_STEPS = 60;
// Parameter width at which a bracket counts as converged.
constexpr double REFINE_WIDTH = 1.0e-15;
// Up to this many spans or members are handled in stack arrays.
constexpr int STACK_SPANS = 10;
// Candidate storage on a span: roots between samples plus the two range ends.
constexpr int MAX_CANDIDATES = MAX_SAMPLES + 2;
// The variant-B callback data names a dimension field that the callbacks do not read.
constexpr int VARIANT_B_DIMENSION = 2;

constexpr int SPL_ERR_NOT_UNIT_FORM = 1359;

enum class Goal { NEAREST, SQUARE_TO_VECTOR, NEAREST_TO_LINE };

// Data of the vector variants' callbacks. The variant fills every field, the point included:
// the drivers hand their data to the callback untouched, since a caller's own candidate routine
// brings data of its own layout.
struct CandidateData {
  const double *vector;
  int dimension;
  double *storage;
  const double *point;
};

// The scalar whose roots are the candidates, at s on a form-102 span.
bool goal_value(SplCurve *span, Goal goal, const double *p, const double *v, double s,
                double *out) {
  const int dim = span->dimension;
  double c[16];
  double d[16];
  if (dim > 16 || spl_detail::power_unit_eval(span, s, c, d, nullptr) != 0) return false;
  double g = 0.0;
  if (goal == Goal::SQUARE_TO_VECTOR) {
    g = spl_vec_dot(d, v, dim);
  } else {
    for (int i = 0; i < dim; ++i) c[i] -= p[i];
    if (goal == Goal::NEAREST_TO_LINE) {
      double vv = spl_vec_dot(v, v, dim);
      if (vv > 0.0) spl_vec_sub_scaled(c, spl_vec_dot(c, v, dim) / vv, v, c, dim);
    }
    g = spl_vec_dot(c, d, dim);
  }
  *out = g;
  return std::isfinite(g);
}

// Roots of the goal on [a, b] in order, at most capacity of them; -1 when no value could be had.
int goal_roots(SplCurve *span, Goal goal, const double *p, const double *v, double a, double b,
               double *roots, int capacity) {
  int samples = SAMPLES_PER_DEGREE * (span->degree > 0 ? span->degree : 1);
  if (samples < MIN_SAMPLES) samples = MIN_SAMPLES;
  if (samples > MAX_SAMPLES) samples = MAX_SAMPLES;
  int count = 0;
  double s0 = a;
  double g0 = 0.0;
  if (!goal_value(span, goal, p, v, s0, &g0)) return -1;
  for (int i = 1; i <= samples; ++i) {
    double s1 = i == samples ? b : a + (b - a) * i / samples;
    double g1 = 0.0;
    if (!goal_value(span, goal, p, v, s1, &g1)) return -1;
    if (g1 == 0.0 && count < capacity) {
      roots[count++] = s1;
    } else if (g0 * g1 < 0.0 && count < capacity) {
      // Illinois: a secant step that halves the kept end's value when one side repeats.
      double lo = s0, hi = s1, glo = g0, ghi = g1;
      int side = 0;
      double x = 0.5 * (lo + hi);
      for (int k = 0; k < MAX_REFINE_STEPS && hi - lo > REFINE_WIDTH; ++k) {
        x = (lo * ghi - hi * glo) / (ghi - glo);
        if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
        double gx = 0.0;
        if (!goal_value(span, goal, p, v, x, &gx)) return -1;
        if (gx == 0.0) break;
        if (gx * glo < 0.0) {
          hi = x;
          ghi = gx;
          if (side == -1) glo *= 0.5;
          side = -1;
        } else {
          lo = x;
          glo = gx;
          if (side == 1) ghi *= 0.5;
          side = 1;
        }
      }
      roots[count++] = x;
    }
    s0 = s1;
    g0 = g1;
  }
  return count;
}

int candidates_for(SplCurve *span, Goal goal, const double *point, const double *vector,
                   double range_a, double range_b, double *out) {
  return goal_roots(span, goal, point, vector, range_a, range_b, out, MAX_CANDIDATES - 2);
}

}  // namespace

int spl_candidates_default_callback(SplCurve *, void *, double **) { return -1; }

namespace {

// The roots of the variant's goal on the span, framed by the range ends.
int vector_candidates(SplCurve *span, void *data, double **candidates, Goal goal) {
  auto *d = static_cast<CandidateData *>(data);
  int n = candidates_for(span, goal, d->point, d->vector, 0.0, 1.0, d->storage + 1);
  if (n < 0) return n;
  d->storage[0] = 0.0;
  d->storage[n + 1] = 1.0;
  *candidates = d->storage;
  return n + 2;
}

}  // namespace

int spl_candidates_a_callback(SplCurve *span, void *data, double **candidates) {
  return vector_candidates(span, data, candidates, Goal::SQUARE_TO_VECTOR);
}

int spl_candidates_b_callback(SplCurve *span, void *data, double **candidates) {
  return vector_candidates(span, data, candidates, Goal::NEAREST_TO_LINE);
}

int spl_curve_project_best(SplCurve *span, SplProjectCandidatesFn callback, void *data,
                           const double *point, double *best, double *result) {
  double storage[MAX_CANDIDATES];
  double *candidates = storage;
  int count = -1;
  if (callback != nullptr) count = callback(span, data, &candidates);
  if (count == -1) {
    int n = candidates_for(span, Goal::NEAREST, point, nullptr, 0.0, 1.0, storage + 1);
    candidates = storage;
    if (n < 0) {
      storage[0] = 0.0;
      count = 1;
    } else {
      storage[0] = 0.0;
      storage[n + 1] = 1.0;
      count = n + 2;
    }
  }
  if (count <= 0) return 0;
  const int dim = span->dimension;
  Scratch<16> c(dim);
  int found = 0;
  for (int i = 0; i < count; ++i) {
    double s = candidates[i];
    if (spl_detail::power_unit_eval(span, s, c.get(), nullptr, nullptr) != 0) continue;
    double e = spl_vec_distance_sq(c.get(), point, dim);
    if (!std::isfinite(e)) continue;
    if (*best <= PROJECT_NO_BOUND || *best > e) {
      *best = e;
      *result = s;
      found = 1;
    }
  }
  return found;
}

int spl_curve_project_candidates(SplCurve *span, const double *point, double *result) {
  double best = PROJECT_UNSET;
  return spl_curve_project_best(span, spl_candidates_default_callback, nullptr, point, &best,
                                result);
}

int spl_curve_project_span(SplCurve *curve, SplProjectCandidatesFn callback, void *data,
                           const double *point, double *best, double *result) {
  SplCurve *work = spl_detail::span_to_bezier(curve, nullptr);
  spl_detail::CurveGuard guard(work);
  const int dim = curve->dimension;
  if (*best > PROJECT_NO_BOUND &&
      spl_detail::span_box_dist_sq(work, work->first_node, point) > *best) {
    SplCurve *w = guard.release();
    spl_curve_pool_put(&w);
    return 0;
  }
  (void)dim;
  const double t0 = *curve->cursor->knot;
  const double t1 = *curve->cursor->next->knot;
  spl_detail::bezier_to_power_unit(work);
  double s = 0.0;
  int found = spl_curve_project_best(work, callback, data, point, best, &s);
  if (found != 0) *result = t0 + (t1 - t0) * s;
  SplCurve *w = guard.release();
  spl_curve_pool_put(&w);
  return found;
}

int spl_curve_project_driver(SplCurve *curve, SplProjectCandidatesFn callback, void *data,
                             const double *point, double *best, double *result, int *status) {
  if (curve == nullptr || point == nullptr || best == nullptr || result == nullptr) return 0;
  if (curve->degree < 1 || curve->first_node == nullptr || curve->end_node == nullptr) return 0;
  if (!spl_detail::all_finite(point, curve->dimension)) {
    spl_report_error(SPL_ERR_ZERO_VECTOR, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  const int spans = spl_detail::nonempty_span_count(curve);
  if (spans == 0) return 0;
  Scratch<STACK_SPANS> dist(spans);
  Scratch<STACK_SPANS> order_store(spans);
  // Span nodes and the sort order kept in double-sized slots of their own arrays.
  SplCurveNode *node_stack[STACK_SPANS];
  SplCurveNode **nodes = node_stack;
  struct NodeArray {
    SplCurveNode **p;
    int n;
    ~NodeArray() {
      if (p != nullptr) {
        void *block = p;
        spl_free(&block, static_cast<int>(sizeof(SplCurveNode *)) * n);
      }
    }
  } heap_nodes{nullptr, spans};
  int order_stack[STACK_SPANS];
  int *order = order_stack;
  struct IntArray {
    int *p;
    int n;
    ~IntArray() {
      if (p != nullptr) {
        void *block = p;
        spl_free(&block, static_cast<int>(sizeof(int)) * n);
      }
    }
  } heap_order{nullptr, spans};
  if (spans > STACK_SPANS) {
    heap_nodes.p =
        static_cast<SplCurveNode **>(spl_alloc(static_cast<int>(sizeof(SplCurveNode *)) * spans));
    nodes = heap_nodes.p;
    heap_order.p = static_cast<int *>(spl_alloc(static_cast<int>(sizeof(int)) * spans));
    order = heap_order.p;
  }
  (void)order_store;
  int used = 0;
  SplCurveNode *n = curve->first_node;
  for (int i = 0; i < curve->span_count && n != nullptr && n->next != nullptr && used < spans;
       ++i, n = n->next) {
    if (!(*n->knot < *n->next->knot)) continue;
    nodes[used] = n;
    dist[used] = spl_detail::span_box_dist_sq(curve, n, point);
    ++used;
  }
  spl_index_sort(dist.get(), order, used);
  SplCurveNode *saved = curve->cursor;
  SplCurveNode *best_span = nullptr;
  for (int i = 0; i < used; ++i) {
    int j = order[i];
    if (*best > PROJECT_NO_BOUND && dist[j] > *best) break;
    curve->cursor = nodes[j];
    if (spl_curve_project_span(curve, callback, data, point, best, result) != 0)
      best_span = nodes[j];
  }
  curve->cursor = best_span != nullptr ? best_span : saved;
  return best_span != nullptr ? 1 : 0;
}

int spl_ccurve_project_driver(SplComposite *composite, SplProjectCandidatesFn callback, void *data,
                              const double *point, double *best, double *result, int *status) {
  if (composite == nullptr || composite->first == nullptr || composite->count < 1) return 0;
  const int count = composite->count;
  Scratch<STACK_SPANS> dist(count);
  SplCurve *member_stack[STACK_SPANS];
  int order_stack[STACK_SPANS];
  SplCurve **members = member_stack;
  int *order = order_stack;
  struct Arrays {
    SplCurve **m;
    int *o;
    int n;
    ~Arrays() {
      if (m != nullptr) {
        void *block = m;
        spl_free(&block, static_cast<int>(sizeof(SplCurve *)) * n);
      }
      if (o != nullptr) {
        void *block = o;
        spl_free(&block, static_cast<int>(sizeof(int)) * n);
      }
    }
  } heap{nullptr, nullptr, count};
  if (count > STACK_SPANS) {
    heap.m = static_cast<SplCurve **>(spl_alloc(static_cast<int>(sizeof(SplCurve *)) * count));
    heap.o = static_cast<int *>(spl_alloc(static_cast<int>(sizeof(int)) * count));
    members = heap.m;
    order = heap.o;
  }
  int used = 0;
  SplCurve *m = composite->first;
  for (int i = 0; i < count && m != nullptr; ++i, m = m->next) {
    if (m->box == nullptr) spl_curve_box(m);
    members[used] = m;
    dist[used] = spl_box_dist_sq(m->box, point, m->dimension);
    ++used;
    if (m->next == composite->first) break;
  }
  spl_index_sort(dist.get(), order, used);
  SplCurve *found = nullptr;
  for (int i = 0; i < used; ++i) {
    int j = order[i];
    if (*best > PROJECT_NO_BOUND && dist[j] > *best) break;
    int st = 0;
    int r = spl_curve_project_driver(members[j], callback, data, point, best, result, &st);
    if (st != 0) {
      if (status != nullptr) *status = st;
      return 0;
    }
    if (r != 0) found = members[j];
  }
  if (found != nullptr) composite->cursor = found;
  return found != nullptr ? 1 : 0;
}

int spl_curve_project_point(SplCurve *curve, const double *point, double *result, int *status) {
  double best = PROJECT_UNSET;
  return spl_curve_project_driver(curve, spl_candidates_default_callback, nullptr, point, &best,
                                  result, status);
}

int spl_ccurve_project_point(SplComposite *composite, const double *point, double *result,
                             int *status) {
  double best = PROJECT_UNSET;
  return spl_ccurve_project_driver(composite, spl_candidates_default_callback, nullptr, point,
                                   &best, result, status);
}

namespace {

// A projection whose candidate parameters come from callback over the given vector, read in
// dimension coordinates; driver is the curve's or the composite's projection loop.
template <class Target>
int project_with_candidates(Target *target,
                            int (*driver)(Target *, SplProjectCandidatesFn, void *, const double *,
                                          double *, double *, int *),
                            SplProjectCandidatesFn callback, const double *vector, int dimension,
                            const double *point, double *result, int *status) {
  if (vector == nullptr) return 0;
  // A vector that is not finite would leave every goal value undefined.
  if (!spl_detail::all_finite(vector, target->dimension)) {
    spl_report_error(SPL_ERR_ZERO_VECTOR, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  double storage[MAX_CANDIDATES];
  CandidateData data{vector, dimension, storage, point};
  double best = PROJECT_UNSET;
  return driver(target, callback, &data, point, &best, result, status);
}

}  // namespace

int spl_curve_project_candidates_a(SplCurve *curve, const double *vector, const double *point,
                                   double *result, int *status) {
  if (curve == nullptr) return 0;
  return project_with_candidates(curve, spl_curve_project_driver, spl_candidates_a_callback,
                                 vector, curve->dimension, point, result, status);
}

int spl_ccurve_project_candidates_a(SplComposite *composite, const double *vector,
                                    const double *point, double *result, int *status) {
  if (composite == nullptr) return 0;
  return project_with_candidates(composite, spl_ccurve_project_driver, spl_candidates_a_callback,
                                 vector, composite->dimension, point, result, status);
}

int spl_curve_project_candidates_b(SplCurve *curve, const double *vector, const double *point,
                                   double *result, int *status) {
  if (curve == nullptr) return 0;
  return project_with_candidates(curve, spl_curve_project_driver, spl_candidates_b_callback,
                                 vector, VARIANT_B_DIMENSION, point, result, status);
}

int spl_ccurve_project_candidates_b(SplComposite *composite, const double *vector,
                                    const double *point, double *result, int *status) {
  if (composite == nullptr) return 0;
  return project_with_candidates(composite, spl_ccurve_project_driver, spl_candidates_b_callback,
                                 vector, composite->dimension, point, result, status);
}

int spl_curve_project_single_span(SplCurve *curve, const double *point, double *t, int *status) {
  if (curve == nullptr || point == nullptr || t == nullptr) return 0;
  if (!spl_detail::all_finite(point, curve->dimension)) {
    spl_report_error(SPL_ERR_ZERO_VECTOR, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  SplCurveNode *saved = curve->cursor;
  curve->cursor = curve->first_node;
  // The span is taken out as a Bezier piece with its own knots; the curve is left unchanged.
  SplCurve *work = spl_detail::span_to_bezier(curve, nullptr);
  curve->cursor = saved;
  const double t0 = *work->first_node->knot;
  const double t1 = *work->end_node->knot;
  spl_detail::bezier_to_power_unit(work);
  double s = 0.0;
  int found = spl_curve_project_candidates(work, point, &s);
  spl_curve_pool_put(&work);
  if (found != 0) *t = t0 + (t1 - t0) * s;
  return found;
}

double spl_curve_nearest_unique(const double *point, SplCurve *span, double range_a, double range_b,
                                double margin, double *t, int *unique, int *status) {
  if (span == nullptr || span->form != SPL_FORM_POWER_UNIT || point == nullptr || t == nullptr) {
    spl_report_error(SPL_ERR_NOT_UNIT_FORM, 1, SPL_CAT_DEGENERATE, 2, status);
    return 1.0;
  }
  double roots[MAX_CANDIDATES];
  int n = candidates_for(span, Goal::NEAREST, point, nullptr, range_a, range_b, roots);
  if (n < 0) n = 0;
  double cand[MAX_CANDIDATES + 2];
  int count = 0;
  if (n == 0 || roots[0] > range_a + g_spl_tol_param) cand[count++] = range_a;
  for (int i = 0; i < n; ++i) cand[count++] = roots[i];
  if (count > 1 && std::fabs(cand[count - 1] - range_b) <= g_spl_tol_param) {
    cand[count - 1] = range_b;
  } else {
    cand[count++] = range_b;
  }
  const int dim = span->dimension;
  Scratch<16> c(dim);
  spl_detail::power_unit_eval(span, cand[0], c.get(), nullptr, nullptr);
  double best = spl_vec_distance_sq(c.get(), point, dim);
  double second = -1.0;
  *t = cand[0];
  for (int i = 1; i < count; ++i) {
    spl_detail::power_unit_eval(span, cand[i], c.get(), nullptr, nullptr);
    double e = spl_vec_distance_sq(c.get(), point, dim);
    if (e < best) {
      second = best;
      best = e;
      *t = cand[i];
    } else if (second < 0.0 || e < second) {
      second = e;
    }
  }
  double r = std::sqrt(best);
  if (unique != nullptr) {
    *unique = 1;
    if (second >= 0.0) *unique = (margin + r) * (margin + r) < second ? 1 : 0;
  }
  return r;
}
