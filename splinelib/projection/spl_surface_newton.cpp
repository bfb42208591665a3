// Newton's method for the nearest point of a surface within a parameter box.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

constexpr int NEWTON_STEPS = 40;
constexpr int NEWTON_HALVINGS = 30;
// Newton stops when a step moves the point by less than this fraction of the point tolerance.
constexpr double NEWTON_STEP_FACTOR = 1.0e-4;
// Units of rounding by which a step may leave the squared distance larger and still be taken.
constexpr double ROUNDING_SLACK = 8.0;

// Evaluation of the span at the cursor: through the cache's power form when the surface has
// one, else by the net evaluator.
struct SpanEval {
  SplSurface *s;
  SurfCache *c = nullptr;
  int i = 0, j = 0;
  explicit SpanEval(SplSurface *surface) : s(surface) {
    c = surf_cache(surface);
    if (c != nullptr) {
      SplNetNode *k = surface->cursor;
      surf_cache_find(c, 0.5 * (*k->u_knot + *k->next_u->u_knot),
                      0.5 * (*k->v_knot + *k->next_v->v_knot), &i, &j);
      if (c->nodes[i * c->spans_v + j] != k) c = nullptr;
    }
  }
  void operator()(double u, double v, int order, double **out) {
    if (c != nullptr) surf_cache_eval(s, c, i, j, u, v, order, order, out);
    else spl_surf_eval_derivs(u, v, order, order, s, out);
  }
};

}  // namespace

bool spl_detail::surf_newton_box(SplSurface *s, const double *p, double *u, double *v,
                                 const double *lo, const double *hi, bool fixed_span,
                                 double *foot, double *dist) {
  const int dim = s->dimension;
  double P[PROJECT_MAX_DIM], Su[PROJECT_MAX_DIM], Sv[PROJECT_MAX_DIM], Suu[PROJECT_MAX_DIM],
      Suv[PROJECT_MAX_DIM], Svv[PROJECT_MAX_DIM], r[PROJECT_MAX_DIM];
  double *out[6] = {P, Su, Suu, Sv, Suv, Svv};
  const double step_tol = g_spl_tol_point * NEWTON_STEP_FACTOR;
  bool converged = false;
  SpanEval span(s);
  auto eval = [&](double uu, double vv, int order, double **o) {
    if (fixed_span) {
      span(uu, vv, order, o);
    } else {
      spl_surf_locate(uu, vv, s);
      spl_surf_eval_derivs(uu, vv, order, order, s, o);
    }
  };
  *u = std::clamp(*u, lo[0], hi[0]);
  *v = std::clamp(*v, lo[1], hi[1]);
  // evaluated: the rows hold the derivatives at (u, v). A step's trial point is evaluated to
  // second order, so that once taken it starts the next step without another evaluation.
  bool evaluated = false;
  for (int it = 0; it < NEWTON_STEPS; ++it) {
    if (!evaluated) eval(*u, *v, 2, out);
    evaluated = true;
    // The gradient, the first fundamental form and the exact Hessian of half the squared
    // distance, every product in one pass over the coordinates.
    double gu = 0.0, gv = 0.0, E = 0.0, F = 0.0, G = 0.0, ru = 0.0, rv = 0.0, rw = 0.0;
    for (int k = 0; k < dim; ++k) {
      r[k] = P[k] - p[k];
      gu += r[k] * Su[k];
      gv += r[k] * Sv[k];
      E += Su[k] * Su[k];
      F += Su[k] * Sv[k];
      G += Sv[k] * Sv[k];
      ru += r[k] * Suu[k];
      rv += r[k] * Suv[k];
      rw += r[k] * Svv[k];
    }
    const double a = E + ru, b = F + rv, c = G + rw;
    // Active set: a parameter on a bound whose gradient points out of the box stays there.
    const bool fix_u = lo[0] == hi[0] || (*u <= lo[0] && gu > 0.0) || (*u >= hi[0] && gu < 0.0);
    const bool fix_v = lo[1] == hi[1] || (*v <= lo[1] && gv > 0.0) || (*v >= hi[1] && gv < 0.0);
    double du = 0.0, dv = 0.0;
    if (fix_u && fix_v) {
      converged = true;
      break;
    } else if (fix_u) {
      // A curve problem along v: its exact curvature where it is convex, else the
      // Gauss-Newton value, which still descends.
      const double cc = c > 0.0 ? c : G;
      dv = cc > 0.0 ? -gv / cc : 0.0;
    } else if (fix_v) {
      const double aa = a > 0.0 ? a : E;
      du = aa > 0.0 ? -gu / aa : 0.0;
    } else {
      double det = a * c - b * b;
      if (a > 0.0 && det > g_spl_tol_numeric * a * c) {
        du = -(c * gu - b * gv) / det;
        dv = -(a * gv - b * gu) / det;
      } else {
        // Not convex here: each parameter takes its own step, with its exact curvature where
        // that is positive (a degenerate side, such as a pole, keeps its quadratic rate) and
        // the first-order value otherwise.
        const double aa = a > 0.0 ? a : E, cc = c > 0.0 ? c : G;
        du = aa > 0.0 ? -gu / aa : 0.0;
        dv = cc > 0.0 ? -gv / cc : 0.0;
      }
    }
    double nu = std::clamp(*u + du, lo[0], hi[0]);
    double nv = std::clamp(*v + dv, lo[1], hi[1]);
    du = nu - *u;
    dv = nv - *v;
    // A step below the tolerance is taken without a test: at the minimum the distance no longer
    // falls by more than its rounding.
    const double step = std::sqrt(du * du * E + 2 * du * dv * F + dv * dv * G);
    if (!(step == step)) break;
    if (step <= step_tol) {
      evaluated = nu == *u && nv == *v;
      *u = nu;
      *v = nv;
      converged = true;
      break;
    }
    // Backtracking: a step that does not bring the point nearer is halved, so the iteration
    // cannot cycle between two far parameter pairs; once the halved step is below the
    // tolerance, the start is the minimum to rounding.
    // Near the minimum the distance changes by less than its rounding: a step that keeps it
    // within the rounding still improves the foot.
    const double f0 = spl_vec_length_sq(r, dim);
    const double f_accept = f0 * (1.0 + ROUNDING_SLACK * DBL_EPSILON);
    bool descended = false;
    double shrink = 1.0;
    evaluated = false;
    for (int half = 0; half < NEWTON_HALVINGS && step * shrink > step_tol; ++half) {
      eval(nu, nv, 2, out);
      if (spl_vec_distance_sq(P, p, dim) <= f_accept) {
        descended = true;
        break;
      }
      nu = 0.5 * (nu + *u);
      nv = 0.5 * (nv + *v);
      shrink *= 0.5;
    }
    if (!descended) {
      converged = true;
      break;
    }
    *u = nu;
    *v = nv;
    evaluated = true;
  }
  if (!evaluated) {
    double *pt[1] = {P};
    eval(*u, *v, 0, pt);
  }
  if (foot != nullptr) std::memcpy(foot, P, sizeof(double) * dim);
  if (dist != nullptr) *dist = spl_vec_distance_sq(P, p, dim);
  return converged;
}
