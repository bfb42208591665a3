// Parameters of plane points on chains of rational quadratic arcs, from the implicit form of
// each arc in the barycentric coordinates of its control triangle.

#include <algorithm>
#include <cmath>

#include "splinelib/surfaces/spl_surface_kind.h"

namespace {

// Newton steps that refine a conic parameter from its closed form; it converges in two or three.
constexpr int SOLVE_STEPS = 12;

}  // namespace

void spl_quad_bezier_eval(const double *a, const double *b, const double *c, double t,
                          double *out, int n) {
  for (int i = 0; i < n; ++i) {
    const double p = (1.0 - t) * a[i] + t * b[i], q = (1.0 - t) * b[i] + t * c[i];
    out[i] = (1.0 - t) * p + t * q;
  }
}

int spl_conic_piece_solve(const SplConicPiece *piece, const double *point, double *t) {
  if (piece == nullptr || point == nullptr || t == nullptr) return 0;
  // Homogeneous control points (x w, y w, w).
  double a[3] = {piece->a[0] * piece->w[0], piece->a[1] * piece->w[0], piece->w[0]};
  double b[3] = {piece->b[0] * piece->w[1], piece->b[1] * piece->w[1], piece->w[1]};
  double c[3] = {piece->c[0] * piece->w[2], piece->c[1] * piece->w[2], piece->w[2]};
  double x = std::clamp(*t, 0.0, 1.0);
  for (int step = 0; step < SOLVE_STEPS; ++step) {
    double h[3], d1[3], d2[3];
    spl_quad_bezier_eval(a, b, c, x, h, 3);
    for (int i = 0; i < 3; ++i) {
      d1[i] = 2.0 * ((1.0 - x) * (b[i] - a[i]) + x * (c[i] - b[i]));
      d2[i] = 2.0 * (a[i] - 2.0 * b[i] + c[i]);
    }
    if (h[2] <= 0.0) return 0;
    double p[2], p1[2], p2[2];
    for (int i = 0; i < 2; ++i) {
      p[i] = h[i] / h[2];
      p1[i] = (d1[i] - p[i] * d1[2]) / h[2];
      p2[i] = (d2[i] - 2.0 * p1[i] * d1[2] - p[i] * d2[2]) / h[2];
    }
    const double r[2] = {p[0] - point[0], p[1] - point[1]};
    const double f = r[0] * p1[0] + r[1] * p1[1];
    double df = p1[0] * p1[0] + p1[1] * p1[1] + r[0] * p2[0] + r[1] * p2[1];
    if (df <= 0.0) df = p1[0] * p1[0] + p1[1] * p1[1];
    if (df == 0.0) break;
    const double next = std::clamp(x - f / df, 0.0, 1.0);
    const double moved = std::fabs(next - x);
    x = next;
    if (moved <= g_spl_tol_param) break;
  }
  *t = x;
  return x == 0.0 || x == 1.0 ? 1 : 0;
}

int spl_conic_piece_project(const SplConicPiece *piece, const double *point, double *t) {
  if (piece == nullptr || point == nullptr || t == nullptr) return 0;
  // point - apex = alpha (a - apex) + beta (c - apex); gamma = 1 - alpha - beta.
  const double e1[2] = {piece->a[0] - piece->b[0], piece->a[1] - piece->b[1]};
  const double e2[2] = {piece->c[0] - piece->b[0], piece->c[1] - piece->b[1]};
  const double r[2] = {point[0] - piece->b[0], point[1] - piece->b[1]};
  const double g11 = e1[0] * e1[0] + e1[1] * e1[1], g12 = e1[0] * e2[0] + e1[1] * e2[1];
  const double g22 = e2[0] * e2[0] + e2[1] * e2[1];
  const double det = g11 * g22 - g12 * g12;
  if (det == 0.0) return 0;
  const double r1 = r[0] * e1[0] + r[1] * e1[1], r2 = r[0] * e2[0] + r[1] * e2[1];
  double bary[3];
  bary[0] = (g22 * r1 - g12 * r2) / det;
  bary[1] = (g11 * r2 - g12 * r1) / det;
  bary[2] = 1.0 - bary[0] - bary[1];
  for (double &x : bary) {
    if (x < 0.0 && x >= -piece->tol) x = 0.0;
    if (x < 0.0) return 0;
  }
  if (std::fabs(bary[0] * bary[1] - piece->k * bary[2] * bary[2]) > piece->tol) return 0;
  if (bary[0] + bary[1] < g_spl_tol_numeric_scaled) return 0;
  // t / (1 - t) = sqrt(beta w0 / (alpha w2)); the solver then removes what the square roots
  // lose near an end and places points off the arc at their feet.
  const double sa = std::sqrt(bary[0] / piece->w[0]), sb = std::sqrt(bary[1] / piece->w[2]);
  double x = sb / (sa + sb);
  if (spl_conic_piece_solve(piece, point, &x) == 1) x = x < 0.5 ? 0.0 : 1.0;
  double param = piece->r + (piece->s - piece->r) * x;
  if (std::fabs(param - piece->r) <= g_spl_tol_param) param = piece->r;
  if (std::fabs(param - piece->s) <= g_spl_tol_param) param = piece->s;
  *t = param;
  return 1;
}

int spl_conic_chain_project(const SplConicChain *chain, const double *point, double *t) {
  if (chain == nullptr || point == nullptr || t == nullptr) return 0;
  for (int i = 0; i < chain->count && i < SPL_CONIC_MAX_PIECES; ++i)
    if (spl_conic_piece_project(&chain->piece[i], point, t) != 0) return 1;
  return 0;
}
