// Surface normals (with the fallback at collapsed boundaries), normal and principal curvatures,
// and the relative orientation of two surfaces at a common point.

#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Computes unit normals and curvatures of three-dimensional surfaces from their partial
// derivatives, and compares two surfaces that meet at a point. The normal entry points funnel into
// one routine that takes du x dv and, where a flagged side has collapsed, puts the mixed
// derivative in place of the vanished one. The curvature routines have a small grid of derivative
// vectors filled, then build the first and second fundamental forms from it. The pair comparison
// uses the normals first and turns to curvature only when these are nearly parallel. Evaluation
// works through the surface's cursor, which the directional curvature reads to learn which span
// was used.
constexpr int SPL_ERR_CURVATURE = 4245;

// Scales n to unit length in place. The result is -1 with n zeroed when its length is exactly 0,
// otherwise 1 if the caller's cross product code r was nonzero and 0 if it was zero.
int unit_result(double *n, int r) {
  double len = spl_vec_length(n, 3);
  if (len == 0.0) {
    spl_vec_zero(n, 3);
    return -1;
  }
  spl_vec_scale(1.0 / len, n, n, 3);
  return r != 0 ? 1 : 0;
}

// Side f - 1 (0 v start, 1 u end, 2 v end, 3 u start) collapses to a point.
bool side_degenerate(SplSurface *s, int side) {
  int bit_u = side == 1 ? 2 : (side == 3 ? 1 : 0);
  int bit_v = side == 0 ? 1 : (side == 2 ? 2 : 0);
  return (s->boundary_flags_u & bit_u) != 0 || (s->boundary_flags_v & bit_v) != 0;
}

// Fundamental forms at the grid corner's derivatives (D00, D10, D20 / D01, D11 / D02).
struct Forms {
  double E, F, G, L, M, N;
  double normal[3];
  bool ok;
};

// The normal is du x dv over its length, negated by flip; L, M and N change sign with it while E,
// F and G do not. When the cross product is shorter than the tolerance, ok is false and the other
// members stay zero, so callers must test ok before using them.
Forms fundamental_forms(const double *du, const double *dv, const double *duu, const double *duv,
                        const double *dvv, bool flip) {
  Forms f{};
  double n[3];
  spl_vec_cross3(du, dv, n);
  double len = spl_vec_length(n, 3);
  f.ok = len >= g_spl_tol_numeric;
  if (!f.ok) return f;
  spl_vec_scale((flip ? -1.0 : 1.0) / len, n, f.normal, 3);
  f.E = spl_vec_dot(du, du, 3);
  f.F = spl_vec_dot(du, dv, 3);
  f.G = spl_vec_dot(dv, dv, 3);
  f.L = spl_vec_dot(duu, f.normal, 3);
  f.M = spl_vec_dot(duv, f.normal, 3);
  f.N = spl_vec_dot(dvv, f.normal, 3);
  return f;
}

}  // namespace

// Returns 0 for a normal in good order, 1 when the checked cross product gave a nonzero code, and
// -1 with a zero normal when no direction was found. The plain du x dv stands unless a derivative
// vanishes on a flagged side. Passing a null duv is allowed and costs an extra evaluation only if
// the fallback is reached.
int spl_surf_normal_from_derivs(double u, double v, SplSurface *s, const double *du,
                                const double *dv, const double *duv, double *normal) {
  // The box diagonal serves as the size of the surface; without a box, or with one of zero extent,
  // lengths are compared against 1.
  double D = 1.0;
  if (s->box != nullptr) {
    D = spl_vec_distance(s->box->min, s->box->max, 3);
    if (!(D > 0.0)) D = 1.0;
  }
  int r = spl_vec_cross3_checked(du, dv, normal);
  int result = unit_result(normal, r);
  double lu = u_end(s) - u_start(s), lv = v_end(s) - v_start(s);
  // A derivative times its parameter range is a length that does not depend on the
  // parametrisation: |du| = 0.1 over a range of 10 and |du| = 1 over a range of 1 both give 1.
  bool du_zero = spl_vec_length(du, 3) * lu <= g_spl_tol_numeric_scaled * D;
  bool dv_zero = spl_vec_length(dv, 3) * lv <= g_spl_tol_numeric_scaled * D;
  if ((!du_zero && !dv_zero) || (s->boundary_flags_u == 0 && s->boundary_flags_v == 0)) return result;
  const double tol = g_spl_tol_param;
  int f = 0;
  // The first matching side wins, in the order v start, u end, v end, u start, so a corner is
  // handled as one side only.
  if ((s->boundary_flags_v & 1) && std::fabs(v - v_start(s)) <= tol) f = 1;
  else if ((s->boundary_flags_u & 2) && std::fabs(u - u_end(s)) <= tol) f = 2;
  else if ((s->boundary_flags_v & 2) && std::fabs(v - v_end(s)) <= tol) f = 3;
  else if ((s->boundary_flags_u & 1) && std::fabs(u - u_start(s)) <= tol) f = 4;
  if (f == 0 || !side_degenerate(s, f - 1)) return result;
  // Along a v side the curve runs in u, so its collapse shows as a vanishing du; along a u side it
  // shows as a vanishing dv.
  bool fallback = (du_zero && (f == 1 || f == 3)) || (dv_zero && (f == 2 || f == 4));
  if (!fallback) return result;
  double mixed[3];
  if (duv == nullptr) {
    // Locating may change the parameters, so it works on copies and leaves the values used for the
    // side test alone.
    double uu = u, vv = v;
    spl_surf_locate_wrapped(s, &uu, &vv);
    double p[3], a[3], b[3], c[3], e[3];
    double *list[6] = {p, a, b, c, mixed, e};
    spl_surf_eval_derivs(uu, vv, 2, 2, s, list);
    duv = mixed;
  }
  // The mixed derivative stands in for the vanishing one, oriented as du x dv just inside.
  switch (f) {
    // Just inside the v start du is about (v - v_start) duv with a positive factor, so duv
    // replaces du without a change of sign.
    case 1: r = spl_vec_cross3_checked(duv, dv, normal); break;
    case 2: r = spl_vec_cross3_checked(duv, du, normal); break;
    // At the v end the factor is negative: 0.01 inside, du is about -0.01 duv, so du x dv points
    // along dv x duv. The u end swaps its operands for the same reason.
    case 3: r = spl_vec_cross3_checked(dv, duv, normal); break;
    default: r = spl_vec_cross3_checked(du, duv, normal); break;
  }
  return unit_result(normal, r);
}

int spl_surf_eval_normal(double u, double v, SplSurface *s, double *point, double *du, double *dv,
                         double *normal) {
  if (s == nullptr || s->dimension != 3 || normal == nullptr) return -1;
  double p[3], a[3], b[3];
  if (point == nullptr) point = p;
  if (du == nullptr) du = a;
  if (dv == nullptr) dv = b;
  spl_surf_eval_d1(u, v, s, point, du, dv);
  // The null duv leaves the mixed derivative to be evaluated only if a collapsed side needs it.
  return spl_surf_normal_from_derivs(u, v, s, du, dv, nullptr, normal);
}

int spl_surf_normal_at(double u, double v, SplSurface *s, double *normal) {
  return spl_surf_eval_normal(u, v, s, nullptr, nullptr, nullptr, normal);
}

int spl_surf_point_normal(double u, double v, SplSurface *s, double *point, double *normal) {
  return spl_surf_eval_normal(u, v, s, point, nullptr, nullptr, normal);
}

// Any output but normal may be null, local storage then taking its place. The mixed derivative is
// at hand here and is passed on, which spares the fallback a second evaluation.
int spl_surf_eval_normal_d2(double u, double v, SplSurface *s, double *point, double *du,
                            double *dv, double *duu, double *duv, double *dvv, double *normal) {
  if (s == nullptr || s->dimension != 3 || normal == nullptr) return -1;
  double loc[6][3];
  double *out[6] = {point != nullptr ? point : loc[0], du != nullptr ? du : loc[1],
                    dv != nullptr ? dv : loc[2], duu != nullptr ? duu : loc[3],
                    duv != nullptr ? duv : loc[4], dvv != nullptr ? dvv : loc[5]};
  spl_surf_eval_d2(u, v, s, out[0], out[1], out[2], out[3], out[4], out[5]);
  return spl_surf_normal_from_derivs(u, v, s, out[1], out[2], out[4], normal);
}

// The middle is taken in parameter space, which need not be the middle of the surface by distance.
int spl_surf_mid_normal(SplSurface *s, double *point, double *normal) {
  if (s == nullptr) return -1;
  return spl_surf_point_normal(0.5 * (u_start(s) + u_end(s)), 0.5 * (v_start(s) + v_end(s)), s,
                               point, normal);
}

// Divides the second fundamental form by the first for the direction a du + b dv. The length of
// (a, b) cancels: with E = 1, L = 2, a = 3 and b = 0 the result is 18 / 9 = 2. On failure k stays
// 0, an error is reported and 0 is returned.
int spl_surf_normal_curvature_in_dir(double a, double b, int flip, SplGridNode *corner, double *k,
                                     int *status) {
  *k = 0.0;
  // The links are tested from the corner outwards, so no null node is followed; the six nodes up
  // to total order 2 must exist.
  if (corner == nullptr || corner->right == nullptr || corner->up == nullptr ||
      corner->right->right == nullptr || corner->right->up == nullptr || corner->up->up == nullptr) {
    spl_report_error(SPL_ERR_CURVATURE, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  const double *du = corner->right->vector, *duu = corner->right->right->vector;
  const double *dv = corner->up->vector, *duv = corner->right->up->vector, *dvv = corner->up->up->vector;
  Forms f = fundamental_forms(du, dv, duu, duv, dvv, flip != 0);
  double den = f.E * a * a + 2 * f.F * a * b + f.G * b * b;
  if (!f.ok || std::fabs(den) < g_spl_tol_numeric) {
    spl_report_error(SPL_ERR_CURVATURE, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  *k = (f.L * a * a + 2 * f.M * a * b + f.N * b * b) / den;
  return 1;
}

namespace {
// A 3 x 3 grid of local vectors for derivatives to order 2.
struct LocalGrid {
  SplGridNode nodes[9];
  double vectors[9][3];
  LocalGrid() {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        SplGridNode &g = nodes[j * 3 + i];
        g.vector = vectors[j * 3 + i];
        g.right = i < 2 ? &nodes[j * 3 + i + 1] : nullptr;
        g.left = i > 0 ? &nodes[j * 3 + i - 1] : nullptr;
        g.up = j < 2 ? &nodes[(j + 1) * 3 + i] : nullptr;
        g.down = j > 0 ? &nodes[(j - 1) * 3 + i] : nullptr;
      }
  }
  SplGridNode *corner() { return &nodes[0]; }
};

// (a, b) with a du + b dv = t, by the normal equations of the tangent plane.
bool decompose_tangent(const double *t, const double *du, const double *dv, double *a, double *b) {
  double E = spl_vec_dot(du, du, 3), F = spl_vec_dot(du, dv, 3), G = spl_vec_dot(dv, dv, 3);
  double tu = spl_vec_dot(t, du, 3), tv = spl_vec_dot(t, dv, 3);
  double det = E * G - F * F;
  // The determinant over E G is the squared sine of the angle between du and dv, so nearly
  // parallel derivatives are refused whatever their lengths.
  if (std::fabs(det) <= g_spl_tol_numeric * (E * G > 0 ? E * G : 1.0)) return false;
  *a = (tu * G - tv * F) / det;
  *b = (tv * E - tu * F) / det;
  return true;
}
}  // namespace

// Curvature is measured across p, in the tangent direction n x p. A nonzero swap reverses the
// normal in both the direction and the curvature sign, and reverse equal to 1 negates the
// direction alone. The return value is 0 on every path, so a failed computation has to be
// recognised through status.
int spl_surf_normal_curvature(const double uv[2], const double *p, int reverse, int swap,
                              SplSurface *s, double *k, int *status) {
  *k = 0.0;
  if (s == nullptr || s->dimension != 3) return 0;
  LocalGrid grid;
  double u = uv[0], v = uv[1];
  int located = spl_surf_eval_grid(u, v, 2, 2, s, grid.corner());
  // Read after the evaluation, so it names the span the derivatives came from.
  SplNetNode *before = s->cursor;
  double a = 0.0, b = 0.0;
  auto direction = [&]() {
    const double *du = grid.vectors[1], *dv = grid.vectors[3];
    double n[3], t[3];
    spl_vec_cross3(du, dv, n);
    if (swap != 0) spl_vec_cross3(p, n, t);
    else spl_vec_cross3(n, p, t);
    if (reverse == 1) spl_vec_negate(t, t, 3);
    if (!decompose_tangent(t, du, dv, &a, &b)) {
      spl_report_error(SPL_ERR_CURVATURE, 1, SPL_CAT_DEGENERATE, 2, status);
      return false;
    }
    return true;
  };
  if (!direction()) return 0;
  if (located != 0) {
    // On a knot line second derivatives may differ between the two sides. The span lying towards
    // (a, b) is looked up, and if it is another one the grid and the direction are computed again
    // there.
    spl_surf_locate_directed(u, v, a, b, s);
    if (s->cursor != before) {
      spl_surf_eval_grid_at_cursor(u, v, 2, 2, s, grid.corner());
      if (!direction()) return 0;
    }
  }
  spl_surf_normal_curvature_in_dir(a, b, swap, grid.corner(), k, status);
  return 0;
}

// Returns 1 with the larger principal curvature first, or 0 with the outputs untouched. Each
// output may be null; directions takes two unit vectors of three numbers, whose signs are
// arbitrary.
int spl_surf_curvature(SplSurface *s, const double uv[2], double curvatures[2],
                       double directions[6], double *normal, double *mean, double *gauss,
                       int *status) {
  if (s == nullptr || s->dimension != 3) return 0;
  LocalGrid grid;
  spl_surf_eval_grid(uv[0], uv[1], 2, 2, s, grid.corner());
  const double *du = grid.vectors[1], *duu = grid.vectors[2], *dv = grid.vectors[3];
  const double *duv = grid.vectors[4], *dvv = grid.vectors[6];
  Forms f = fundamental_forms(du, dv, duu, duv, dvv, false);
  double det = f.E * f.G - f.F * f.F;
  if (!f.ok || std::fabs(det) < g_spl_tol_numeric) {
    spl_report_error(SPL_ERR_CURVATURE, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  // The shape operator's eigenvalues: its discriminant from the entries stays accurate at
  // umbilics, where H^2 - K would cancel.
  double s11 = (f.G * f.L - f.F * f.M) / det, s12 = (f.G * f.M - f.F * f.N) / det;
  double s21 = (f.E * f.M - f.F * f.L) / det, s22 = (f.E * f.N - f.F * f.M) / det;
  double H = 0.5 * (s11 + s22);
  double K = (f.L * f.N - f.M * f.M) / det;
  double half = 0.5 * (s11 - s22);
  double disc = half * half + s12 * s21;
  // The discriminant cannot be negative in exact arithmetic, so a negative value is rounding and
  // counts as a double eigenvalue.
  if (disc < 0.0) disc = 0.0;
  double root = std::sqrt(disc);
  double k1 = H + root, k2 = H - root;
  if (curvatures != nullptr) {
    curvatures[0] = k1;
    curvatures[1] = k2;
  }
  if (normal != nullptr) std::memcpy(normal, f.normal, sizeof(f.normal));
  if (mean != nullptr) *mean = H;
  if (gauss != nullptr) *gauss = K;
  if (directions != nullptr) {
    // Principal direction for k: (L - k E) a + (M - k F) b = 0 (or the second row).
    for (int i = 0; i < 2; ++i) {
      double k = i == 0 ? k1 : k2;
      double a = -(f.M - k * f.F), b = f.L - k * f.E;
      // The first row vanishes when du itself is the principal direction. With E = G = 1, F = M =
      // 0, L = 1, N = 3 and k = 1 it gives (0, 0), and the second row gives (-2, 0), which is
      // along du.
      if (std::fabs(a) + std::fabs(b) < g_spl_tol_numeric) {
        a = -(f.N - k * f.G);
        b = f.M - k * f.F;
      }
      if (std::fabs(a) + std::fabs(b) < g_spl_tol_numeric) {
        // Umbilic: any direction; take du and its perpendicular in the tangent plane.
        a = i == 0 ? 1.0 : 0.0;
        b = i == 0 ? 0.0 : 1.0;
        // dv need not be square to du, so the second direction is formed as normal x du and stored
        // directly.
        if (i == 1) {
          double t[3];
          spl_vec_cross3(f.normal, du, t);
          spl_vec_normalise(t, 3);
          std::memcpy(directions + 3, t, sizeof(t));
          continue;
        }
      }
      double *d = directions + 3 * i;
      for (int c = 0; c < 3; ++c) d[c] = a * du[c] + b * dv[c];
      spl_vec_normalise(d, 3);
    }
  }
  return 1;
}

namespace {
// A parameter on an interior knot line of the surface in u (along_u) or v.
bool on_knot_line(SplSurface *s, double x, bool along_u) {
  double *prev = nullptr;
  for (SplNetNode *n = s->first_corner; n != nullptr; n = along_u ? n->next_u : n->next_v) {
    double *k = along_u ? n->u_knot : n->v_knot;
    if (k == (along_u ? s->last_corner->u_knot : s->last_corner->v_knot)) break;
    if (k != prev && n != s->first_corner && std::fabs(*k - x) <= g_spl_tol_param) return true;
    prev = k;
  }
  return false;
}
}  // namespace

// Where the surfaces cross at an angle, the outputs are opposite signs, 1 and -1, from the side of
// p on which nb x na lies. Where they are tangent, curvature across p decides: out1 for one side
// of p, out2 for the other. Returns 0 if either normal is not clean or a curvature fails.
int spl_surf_pair_orientation(const double *p, int flip1, const double uv1[2], SplSurface *s1,
                              int flip2, const double uv2[2], SplSurface *s2, int *out1, int *out2,
                              int *status) {
  *out1 = *out2 = 0;
  double na[3], nb[3], pt[3];
  if (spl_surf_point_normal(uv1[0], uv1[1], s1, pt, na) != 0) return 0;
  if (spl_surf_point_normal(uv2[0], uv2[1], s2, pt, nb) != 0) return 0;
  if (flip1 != 0) spl_vec_negate(na, na, 3);
  if (flip2 != 0) spl_vec_negate(nb, nb, 3);
  double x[3];
  spl_vec_cross3(nb, na, x);
  // Both normals have unit length, so this length is the sine of the angle between them.
  if (spl_vec_length(x, 3) > g_spl_tol_angle) {
    bool pos = spl_vec_dot(p, x, 3) > 0.0;
    *out1 = pos ? 1 : -1;
    *out2 = pos ? -1 : 1;
    return 1;
  }
  double sigma = spl_vec_dot(nb, na, 3) > 0.0 ? 1.0 : -1.0;
  double k1 = 0.0, k2 = 0.0;
  int st = 0;
  spl_surf_normal_curvature(uv1, p, 0, flip1, s1, &k1, &st);
  if (st != 0) { if (status) *status = st; return 0; }
  // With opposed normals n x p points the opposite way on the second surface; reversing it there
  // makes both curvatures refer to the same side of p.
  spl_surf_normal_curvature(uv2, p, sigma <= 0 ? 1 : 0, flip2, s2, &k2, &st);
  if (st != 0) { if (status) *status = st; return 0; }
  // 3 or -3 means equal curvature within tolerance, signed by whether the normals agree; otherwise
  // 2 or -2 follows the sign of d alone.
  auto code = [sigma](double d) {
    if (std::fabs(d) < g_spl_tol_point) return sigma > 0 ? 3 : -3;
    return d <= 0 ? 2 : -2;
  };
  // Curvature changes sign with the normal, so opposed normals call for a sum. With agreeing
  // normals, k1 = 0.5 and k2 = 0.2 give d = -0.3 and code 2.
  double d = sigma > 0 ? k2 - k1 : k2 + k1;
  *out1 = code(d);
  bool again = false;
  // Turning the direction round leaves the curvature unchanged within a span, so the other side of
  // p needs a new value only on a knot line. Otherwise the earlier value is kept, and with no new
  // value out2 equals out1.
  if (on_knot_line(s1, uv1[0], true) || on_knot_line(s1, uv1[1], false)) {
    spl_surf_normal_curvature(uv1, p, 1, flip1, s1, &k1, &st);
    again = true;
  }
  if (on_knot_line(s2, uv2[0], true) || on_knot_line(s2, uv2[1], false)) {
    spl_surf_normal_curvature(uv2, p, sigma > 0 ? 1 : 0, flip2, s2, &k2, &st);
    again = true;
  }
  if (st != 0) { if (status) *status = st; return 0; }
  if (again) d = sigma > 0 ? k2 - k1 : k2 + k1;
  *out2 = code(d);
  return 1;
}
