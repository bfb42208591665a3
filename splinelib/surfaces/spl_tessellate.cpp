// Primitive curves (segments, polylines, exact points of regular polygons) and the adaptive
// tessellation of curves, composites and curves on surfaces to a chord tolerance.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Each caller of tessellate hands it one of these codes, so a reported error tells which kind of
// curve ran out of room.
constexpr int SPL_ERR_TESS_CURVE = 6990;
constexpr int SPL_ERR_TESS_SEGMENT = 6702;
constexpr int SPL_ERR_TESS_PCURVE = 6707;
constexpr int TESS_STACK = 50;      // pending right ends of the subdivision
constexpr int TESS_MAX_DIM = 8;     // coordinates of the evaluated points held on the stack

// Adaptive subdivision of X over [t0, t1] (X(t, out) writes dim doubles). Parameters go to
// params in ascending order; the number of intervals is returned, 0 on a full buffer or stack
// (reported with error) or for an empty interval.
template <typename Eval>
int tessellate(Eval X, int dim, double t0, double t1, double rel, double abs_tol, double *params,
               int capacity, int error, int *status) {
  // The negated comparison turns away a NaN bound as well. This exit leaves status alone, so a
  // result of 0 does not by itself mean that an error was reported.
  if (!(t1 - t0 >= g_spl_tol_param) || params == nullptr || capacity < 2 || dim < 1 ||
      dim > TESS_MAX_DIM)
    return 0;
  double stack_t[TESS_STACK + 1];
  double stack_p[TESS_STACK + 1][TESS_MAX_DIM];
  double L[TESS_MAX_DIM], M[TESS_MAX_DIM], Q[TESS_MAX_DIM], chord[TESS_MAX_DIM], D[TESS_MAX_DIM];
  params[0] = t0;
  params[1] = t1;
  // r is the index of the last parameter written and so also the interval count. a and L hold the
  // left end of the interval in hand; the stack holds the right ends still to be reached, the
  // nearest on top.
  int r = 1;
  double a = t0;
  X(t0, L);
  int top = 0;
  stack_t[0] = t1;
  X(t1, stack_p[0]);
  // Each step either finishes an interval or halves one: bounded by the capacity and the stack.
  long guard = 4L * capacity + 4L * TESS_STACK + 16;
  while (top >= 0 && guard-- > 0) {
    double d = stack_t[top];
    const double *R = stack_p[top];
    double m = 0.5 * (a + d);
    X(m, M);
    spl_vec_sub(R, L, chord, dim);
    bool push = false;
    // Coinciding ends give no chord direction, and 1 / c below would blow up. A closed loop shows
    // itself by a midpoint away from L and is halved; otherwise the interval counts as finished.
    if (spl_vec_negligible(chord, g_spl_tol_point, dim) != 0) {
      double lm[TESS_MAX_DIM];
      spl_vec_sub(M, L, lm, dim);
      push = spl_vec_negligible(lm, g_spl_tol_point, dim) == 0;
    } else {
      double c = spl_vec_length(chord, dim);
      spl_vec_scale(1.0 / c, chord, D, dim);
      double h = spl_point_line_distance(M, L, D, dim);
      // Half a unit circle over [0, pi] with rel = abs_tol = 0.1: the whole has h / c = 1 / 2 and
      // splits, each half of it has 0.293 / 1.414 = 0.207 and splits, each quarter has 0.076 /
      // 0.765 = 0.0995 and passes. With the four extra midpoints added below that makes 9
      // parameters, so 8 is returned.
      bool flat = h / c < rel && h < abs_tol;
      if (flat) {
        // An S-shaped piece can cross its chord at the middle and give h = 0, so the quarter
        // points are tested too, against abs_tol alone.
        X(0.5 * (a + m), Q);
        flat = spl_point_line_distance(Q, L, D, dim) < abs_tol;
      }
      if (flat) {
        X(0.5 * (m + d), Q);
        flat = spl_point_line_distance(Q, L, D, dim) < abs_tol;
      }
      // An accepted interval whose middle is still off the chord by more than the point tolerance
      // gets that middle as an extra parameter, without further subdivision.
      if (flat && h > g_spl_tol_point) {
        if (r + 1 >= capacity) {
          spl_report_error(error, 1, SPL_CAT_BUFFER_FULL, 2, status);
          return 0;
        }
        params[++r] = m;
      }
      push = !flat;
    }
    if (push) {
      if (r + 1 >= capacity || top + 1 >= TESS_STACK) {
        spl_report_error(error, 1, SPL_CAT_BUFFER_FULL, 2, status);
        return 0;
      }
      // The left half comes next: a and L stay, and the midpoint becomes the nearest right end,
      // its point kept to save a second evaluation.
      params[++r] = m;
      ++top;
      stack_t[top] = m;
      std::memcpy(stack_p[top], M, sizeof(double) * dim);
    } else {
      // R points into the top stack slot, so it is copied before the slot is given up.
      std::memcpy(L, R, sizeof(double) * dim);
      a = d;
      --top;
    }
  }
  // Right ends remain only when the step guard ran out.
  if (top >= 0) {
    spl_report_error(error, 1, SPL_CAT_BUFFER_FULL, 2, status);
    return 0;
  }
  // Midpoints were appended as they were found, behind t0 and t1.
  std::sort(params, params + r + 1);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Segments and polylines

SplCurve *spl_curve_make_line_knots(double t0, double t1, const double *p, const double *q,
                                    int dimension) {
  // Knots that do not increase would make a segment no parameter search can run on.
  if (p == nullptr || q == nullptr || dimension < 1 || !(t1 > t0)) return nullptr;
  // Degree 1 with one span has two control points, so first_node and end_node are the whole curve.
  SplCurve *c = spl_curve_create(dimension, nullptr, nullptr, SPL_FORM_LINE, 1, 1, 0, 0);
  CurveGuard guard(c);
  c->first_node->knot = spl_knot_create(t0);
  c->end_node->knot = spl_knot_create(t1);
  std::memcpy(c->first_node->point, p, sizeof(double) * dimension);
  std::memcpy(c->end_node->point, q, sizeof(double) * dimension);
  c->cursor = c->first_node;
  spl_curve_box(c);
  return guard.release();
}

SplCurve *spl_curve_make_line(const double *p, const double *q, int dimension) {
  if (p == nullptr || q == nullptr) return nullptr;
  // The range is the length: (0,0) to (3,4) runs over [0, 5]. A vanishing length gets [0, 1],
  // because equal knots would be refused.
  double len = spl_vec_distance(p, q, dimension);
  return spl_curve_make_line_knots(0.0, len < g_spl_tol_point_sq ? 1.0 : len, p, q, dimension);
}

SplComposite *spl_ccurve_make_line(const double *p, const double *q, int dimension) {
  SplCurve *c = spl_curve_make_line(p, q, dimension);
  return c != nullptr ? spl_ccurve_from_curve(c) : nullptr;
}

SplComposite *spl_ccurve_make_line_knots(double t0, double t1, const double *p, const double *q,
                                         int dimension) {
  // Coinciding points are refused here, whereas spl_ccurve_make_line accepts them.
  if (p == nullptr || q == nullptr || spl_points_equal_sq(p, q, g_spl_tol_point_sq, dimension) != 0)
    return nullptr;
  SplCurve *c = spl_curve_make_line_knots(t0, t1, p, q, dimension);
  return c != nullptr ? spl_ccurve_from_curve(c) : nullptr;
}

SplComposite *spl_ccurve_make_polyline3(const double *p, const double *q, const double *r,
                                        int dimension) {
  SplComposite *comp = spl_ccurve_make_line(p, q, dimension);
  if (comp == nullptr) return nullptr;
  SplCurve *second = spl_curve_make_line(q, r, dimension);
  if (second != nullptr) spl_ccurve_append(comp, second);
  return comp;
}

SplCurve *spl_curve_from_polyline(SplPointList *list) {
  if (list == nullptr || list->count < 2 || list->head == nullptr) return nullptr;
  const int dim = list->dimension;
  int guard_count = list->count;
  // Coinciding neighbours would leave the knots below without a proper increase. The counter
  // limits the walk to count - 1 comparisons.
  for (SplPointNode *n = list->head; n->next != nullptr && guard_count-- > 1; n = n->next)
    if (spl_points_equal_sq(n->point, n->next->point, g_spl_tol_point_sq, dim) != 0) return nullptr;
  int spans = list->count - 1;
  SplCurve *c = spl_curve_create(dim, nullptr, nullptr, spans == 1 ? SPL_FORM_LINE : 0, 1, spans, 0, 0);
  CurveGuard guard(c);
  SplPointNode *p = list->head;
  double t = 0.0;
  const double *prev = nullptr;
  for (SplCurveNode *n = c->first_node; n != nullptr && p != nullptr; n = n->next, p = p->next) {
    std::memcpy(n->point, p->point, sizeof(double) * dim);
    // Knots are accumulated chord lengths: (0,0), (3,4), (3,10) get 0, 5 and 11.
    if (prev != nullptr) t += spl_vec_distance(prev, p->point, dim);
    n->knot = spl_knot_create(t);
    prev = p->point;
  }
  c->cursor = c->first_node;
  spl_curve_update_closure(c);
  spl_curve_box(c);
  return guard.release();
}

SplComposite *spl_ccurve_from_polyline(SplPointList *list) {
  SplCurve *c = spl_curve_from_polyline(list);
  return c != nullptr ? spl_ccurve_from_curve(c) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Regular polygons

void spl_unit_circle_point(int i, int n, double *c, double *s) {
  // Cosine and sine of 2 pi i / n. The angle is folded into the first quadrant in integers, so
  // rounding enters only at the final evaluation.
  if (n == 0) {
    *c = *s = 0.0;
    return;
  }
  if (n < 0) {
    i = -i;
    n = -n;
  }
  // Whole turns drop out and the fraction is reduced, so 2/8 and 1/4 give identical results.
  long cp = std::labs(static_cast<long>(i)) % n;
  long nn = n;
  long g = std::gcd(cp, nn);
  if (g > 0) {
    cp /= g;
    nn /= g;
  }
  long b;
  // From here the angle is pi * cp / b with 0 <= cp < 2b: 5/12 becomes cp = 5, b = 6, and 1/3
  // becomes cp = 2, b = 3.
  if (nn % 2 == 0) b = nn / 2;
  else {
    b = nn;
    cp *= 2;
  }
  long e = cp < b ? cp : cp - b;
  // Mirrors the second quadrant onto the first. For 5/12, e = 5 and f = 1, which is 30 degrees;
  // the sign step then turns (0.866, 0.5) into (-0.866, 0.5), the point at 150 degrees.
  long f = 2 * e > b ? b - e : e;
  double x, y;
  if (f == 0) { x = 1.0; y = 0.0; }
  else if (b == 2 * f) { x = 0.0; y = 1.0; }
  else if (b == 3 * f) { x = 0.5; y = std::sqrt(3.0) / 2.0; }
  else if (b == 6 * f) { x = std::sqrt(3.0) / 2.0; y = 0.5; }
  else {
    double angle = M_PI * static_cast<double>(f) / static_cast<double>(b);
    x = std::cos(angle);
    y = std::sin(angle);
  }
  // x is negative in the second and third quadrants. y is negative in the lower half turn, and the
  // other way round for negative i.
  if ((cp < b) == (2 * e > b)) x = -x;
  if ((i < 0) == (cp < b)) y = -y;
  *c = x;
  *s = y;
}

SplPointList *spl_plist_regular_polygon(int n, const double *centre, const double *radius,
                                        const double *normal) {
  // The vertices are the start points of the polygon's sides, the first repeated at the end.
  struct Holder {
    // Releases polygon and list on each way out, also when an error unwinds.
    SplComposite *polygon;
    SplPointList *list;
    ~Holder() {
      spl_ccurve_destroy(&polygon);
      spl_plist_destroy(&list);
    }
  } held{spl_ccurve_regular_polygon(n, centre, radius, normal), nullptr};
  if (held.polygon == nullptr) return nullptr;
  held.list = spl_plist_create(nullptr, nullptr, 0, 3);
  SplCurve *side = held.polygon->first;
  // Takes n + 1 steps over n sides, so the sides must be linked in a ring.
  for (int i = 0; i <= n; ++i, side = side->next)
    spl_plist_append_point(held.list, side->first_node->point, 3);
  spl_plist_box(held.list);
  SplPointList *list = held.list;
  // Ownership passes to the caller; without this the holder would destroy the returned list.
  held.list = nullptr;
  return list;
}

// ---------------------------------------------------------------------------------------------
// Tessellation

int spl_curve_tessellate(SplCurve *curve, double t0, double t1, double rel, double abs_tol,
                         double *params, int capacity, int *status) {
  if (curve == nullptr) return 0;
  auto X = [curve](double t, double *out) { spl_curve_point_checked(t, curve, out); };
  return tessellate(X, curve->dimension, t0, t1, rel, abs_tol, params, capacity,
                    SPL_ERR_TESS_CURVE, status);
}

int spl_ccurve_tessellate(SplComposite *comp, double t0, double t1, double rel, double abs_tol,
                          double *params, int capacity, int *status) {
  if (comp == nullptr || comp->first == nullptr || t1 - t0 < g_spl_tol_param) return 0;
  int total = 0;
  SplCurve *m = comp->first;
  int guard = comp->count > 0 ? comp->count : 1;
  do {
    // The member's knot range is clipped to [t0, t1]. Stopping at the first member beyond t1
    // relies on members being in ascending parameter order.
    double ms = *m->first_node->knot;
    double me = m->end_node != nullptr ? *m->end_node->knot : ms;
    if (ms >= t1) break;
    double a = ms > t0 ? ms : t0, b = me < t1 ? me : t1;
    if (b - a >= g_spl_tol_param) {
      int left = capacity - total;
      if (left <= 1) break;
      // A separate status tells a failed member from one that merely yields 0 intervals.
      int local = 0;
      // The member's first parameter overwrites the previous member's last.
      int k = spl_curve_tessellate(m, a, b, rel, abs_tol, params + total, left, &local);
      if (local != 0) {
        if (status != nullptr) *status = local;
        return 0;
      }
      // If the first member gives 4 intervals in params[0..4], the second starts at params[4];
      // with 3 more the total is 7.
      total += k;
    }
    m = m->next;
  } while (m != nullptr && m != comp->first && --guard > 0);
  return total;
}

int spl_surf_segment_tessellate(SplSurface *s, const double uv0[2], const double uv1[2],
                                double rel, double abs_tol, double *params, int capacity,
                                int *status) {
  if (s == nullptr || uv0 == nullptr || uv1 == nullptr) return 0;
  auto X = [=](double t, double *out) {
    // The parameters returned are t along the straight uv segment, but flatness is judged on its
    // image on the surface.
    spl_surf_eval_point((1 - t) * uv0[0] + t * uv1[0], (1 - t) * uv0[1] + t * uv1[1], s, out);
  };
  return tessellate(X, s->dimension, 0.0, 1.0, rel, abs_tol, params, capacity,
                    SPL_ERR_TESS_SEGMENT, status);
}

int spl_surf_curve_tessellate(SplSurface *s, SplCurve *uv_curve, double t0, double t1, double rel,
                              double abs_tol, double *params, int capacity, int *status) {
  if (s == nullptr || uv_curve == nullptr) return 0;
  // The uv buffer below has room for two coordinates only.
  if (uv_curve->dimension != 2) {
    std::printf("spl_surf_curve_tessellate: the parameter curve is not two-dimensional\n");
    return 0;
  }
  auto X = [=](double t, double *out) {
    double uv[2];
    spl_curve_point_checked(t, uv_curve, uv);
    spl_surf_eval_point(uv[0], uv[1], s, out);
  };
  return tessellate(X, s->dimension, t0, t1, rel, abs_tol, params, capacity, SPL_ERR_TESS_PCURVE,
                    status);
}
