// Surfaces of revolution: recognised when one direction is a chain of circular arcs about an
// axis and every row of that direction is the same chain scaled to its profile point, the
// profile being a line segment (kind 3) or a chain of conic arcs (kinds 4 and 5).

#include <cmath>

#include "splinelib/surfaces/spl_surface_kind_internal.h"

using namespace spl_detail;

namespace {

constexpr double FULL_TURN = 2.0 * M_PI;

// Plain control points with their weights, indexed along the circle direction (i) and the
// profile direction (j).
struct Grid {
  int circle = 0, profile = 0;
  double p[SPL_KIND_MAX_POINTS][SPL_KIND_MAX_POINTS][4];
};

bool classify_in(const SplSurface *s, bool circle_u, SplSurfKind *k) {
  const int dc = circle_u ? s->degree_u : s->degree_v, dp = circle_u ? s->degree_v : s->degree_u;
  if (dc != 2 || !surf_rational(s)) return false;
  double cb[SPL_CONIC_MAX_PIECES + 1], pb[SPL_CONIC_MAX_PIECES + 1];
  const int cp = kind_bezier_pieces(s, circle_u, cb);
  if (cp == 0) return false;
  // A profile that is one straight span or a chain of conic pieces has a closed form (kinds 3
  // to 5); any other is projected on its converted record (kind 6).
  int pp = 0;
  bool conic_profile = false;
  if (dp < 1) return false;
  if (dp == 1 && (circle_u ? s->span_count_v : s->span_count_u) == 1) {
    conic_profile = true;
    pb[0] = circle_u ? v_start(s) : u_start(s);
    pb[1] = circle_u ? v_end(s) : u_end(s);
  } else if (dp == 2) {
    pp = kind_bezier_pieces(s, !circle_u, pb);
    conic_profile = pp != 0;
  }
  Grid g;
  g.circle = 2 * cp + 1;
  g.profile = circle_u ? surf_rows(s) : surf_columns(s);
  if (g.profile > SPL_KIND_MAX_POINTS) return false;
  double scale = 0.0;
  SplNetNode *line = s->first_corner;
  for (int j = 0; j < g.profile; ++j, line = circle_u ? line->next_v : line->next_u) {
    SplNetNode *n = line;
    for (int i = 0; i < g.circle; ++i, n = circle_u ? n->next_u : n->next_v) {
      double *q = g.p[i][j];
      kind_node_point(s, n, q, &q[3]);
      if (!(q[3] > 0.0)) return false;
      scale = std::fmax(scale, std::fabs(q[0]) + std::fabs(q[1]) + std::fabs(q[2]));
    }
  }
  const double tol = kind_tolerance(scale);
  // The axis from the widest first arc.
  int jr = 0;
  double widest = -1.0;
  for (int j = 0; j < g.profile; ++j) {
    const double chord = spl_vec_distance(g.p[0][j], g.p[2][j], 3);
    if (chord > widest) {
      widest = chord;
      jr = j;
    }
  }
  if (!(widest > tol)) return false;
  const double *p0 = g.p[0][jr], *p1 = g.p[1][jr], *p2 = g.p[2][jr];
  double m[3], mp[3], center[3], r0[3], r1[3], axis[3], e1[3], e2[3];
  spl_vec_midpoint(p0, p2, m, 3);
  spl_vec_sub(m, p1, mp, 3);
  const double lm = spl_vec_length_sq(mp, 3);
  if (!(lm > tol * tol)) return false;
  spl_vec_add_scaled(m, spl_vec_distance_sq(m, p0, 3) / lm, mp, center, 3);
  spl_vec_sub(p0, center, r0, 3);
  spl_vec_sub(p1, center, r1, 3);
  spl_vec_cross3(r0, r1, axis);
  const double la = spl_vec_length(axis, 3), rho_r = spl_vec_length(r0, 3);
  if (!(la > tol * rho_r) || !(rho_r > tol)) return false;
  spl_vec_scale(1.0 / la, axis, axis, 3);
  spl_vec_scale(1.0 / rho_r, r0, e1, 3);
  spl_vec_cross3(axis, e1, e2);
  // Cylindrical coordinates of every point: (x, y) in the circle plane, h along the axis.
  double cyl[SPL_KIND_MAX_POINTS][SPL_KIND_MAX_POINTS][3];
  for (int i = 0; i < g.circle; ++i)
    for (int j = 0; j < g.profile; ++j) {
      double q[3];
      spl_vec_sub(g.p[i][j], center, q, 3);
      cyl[i][j][0] = spl_vec_dot(q, e1, 3);
      cyl[i][j][1] = spl_vec_dot(q, e2, 3);
      cyl[i][j][2] = spl_vec_dot(q, axis, 3);
    }
  // The reference row: circular arcs of radius rho_r turning about the axis.
  double unit[SPL_KIND_MAX_POINTS][2], ratio[SPL_KIND_MAX_POINTS], turn = 0.0;
  for (int i = 0; i < g.circle; ++i) {
    unit[i][0] = cyl[i][jr][0] / rho_r;
    unit[i][1] = cyl[i][jr][1] / rho_r;
    ratio[i] = g.p[i][jr][3] / g.p[0][jr][3];
  }
  for (int piece = 0; piece < cp; ++piece) {
    const double *a = unit[2 * piece], *b = unit[2 * piece + 1], *c = unit[2 * piece + 2];
    const double ca = a[0] * c[0] + a[1] * c[1];
    if (std::fabs(std::hypot(a[0], a[1]) - 1.0) > tol / rho_r ||
        std::fabs(std::hypot(c[0], c[1]) - 1.0) > tol / rho_r || !(1.0 + ca > tol))
      return false;
    const double apex[2] = {(a[0] + c[0]) / (1.0 + ca), (a[1] + c[1]) / (1.0 + ca)};
    const double half_cos = std::sqrt(0.5 * (1.0 + ca));
    if (std::hypot(b[0] - apex[0], b[1] - apex[1]) > tol / rho_r ||
        std::fabs(ratio[2 * piece + 1] / std::sqrt(ratio[2 * piece] * ratio[2 * piece + 2]) -
                  half_cos) > tol)
      return false;
    // Turning positively about the axis: the apex lies ahead of the start.
    if (!(a[0] * b[1] - a[1] * b[0] > 0.0)) return false;
    turn += 2.0 * std::acos(std::fmin(1.0, half_cos));
  }
  if (turn > FULL_TURN + 1e3 * tol) return false;
  // Every row: the reference pattern scaled to its profile point, at one height.
  for (int j = 0; j < g.profile; ++j) {
    const double rho = cyl[0][j][0], h = cyl[0][j][2];
    if (rho < -tol || std::fabs(cyl[0][j][1]) > tol) return false;
    for (int i = 0; i < g.circle; ++i)
      if (std::fabs(cyl[i][j][0] - rho * unit[i][0]) > tol ||
          std::fabs(cyl[i][j][1] - rho * unit[i][1]) > tol || std::fabs(cyl[i][j][2] - h) > tol ||
          std::fabs(g.p[i][j][3] - g.p[0][j][3] * ratio[i]) > tol * g.p[0][j][3])
        return false;
  }
  if (k == nullptr) return true;
  const bool closed = std::hypot(unit[g.circle - 1][0] - 1.0, unit[g.circle - 1][1]) <= tol / rho_r;
  spl_vec_copy(center, k->origin, 3);
  spl_vec_copy(e1, k->axis[0], 3);
  spl_vec_copy(e2, k->axis[1], 3);
  spl_vec_copy(axis, k->axis[2], 3);
  k->direction = circle_u ? 2 : 1;
  k->seam = cb[0];
  k->circle.count = cp;
  for (int piece = 0; piece < cp; ++piece)
    kind_set_piece(&k->circle.piece[piece], unit[2 * piece], unit[2 * piece + 1], unit[2 * piece + 2],
              &ratio[2 * piece], cb[piece], cb[piece + 1]);
  // The profile as it stands at the seam, for the converted record.
  auto converted = [&]() {
    k->kind = SPL_KIND_REVOLVED_CONVERTED;
    k->full_turn = closed ? 1 : 0;
    k->profile_count = g.profile;
    for (int j = 0; j < g.profile; ++j) {
      k->profile_points[j][0] = cyl[0][j][0];
      k->profile_points[j][1] = cyl[0][j][2];
      k->profile_points[j][2] = g.p[0][j][3];
    }
    return true;
  };
  if (!conic_profile) return converted();
  if (dp == 1) {
    // A line square to the axis (an annulus) has no axial parameter.
    if (!(std::fabs(cyl[0][1][2] - cyl[0][0][2]) > tol)) return converted();
    k->kind = SPL_KIND_CONICAL;
    for (int e = 0; e < 2; ++e) {
      k->radius[e] = cyl[0][e][0];
      k->height[e] = cyl[0][e][2];
    }
    return true;
  }
  k->kind = closed ? SPL_KIND_REVOLVED_FULL : SPL_KIND_REVOLVED;
  k->chain.count = pp;
  for (int piece = 0; piece < pp; ++piece) {
    double pts[3][2], w[3];
    for (int c = 0; c < 3; ++c) {
      pts[c][0] = cyl[0][2 * piece + c][0];
      pts[c][1] = cyl[0][2 * piece + c][2];
      w[c] = g.p[0][2 * piece + c][3];
    }
    // A flat control triangle (a straight piece) has no implicit form.
    const double e1p[2] = {pts[0][0] - pts[1][0], pts[0][1] - pts[1][1]};
    const double e2p[2] = {pts[2][0] - pts[1][0], pts[2][1] - pts[1][1]};
    if (std::fabs(e1p[0] * e2p[1] - e1p[1] * e2p[0]) <=
        tol * (std::hypot(e1p[0], e1p[1]) + std::hypot(e2p[0], e2p[1])))
      return converted();
    kind_set_piece(&k->chain.piece[piece], pts[0], pts[1], pts[2], w, pb[piece], pb[piece + 1]);
  }
  return true;
}

}  // namespace

namespace spl_detail {

int kind_bezier_pieces(const SplSurface *s, bool along_u, double *bounds) {
  SplNetNode *n = s->first_corner;
  while ((along_u ? n->prev_u : n->prev_v) != nullptr) n = along_u ? n->prev_u : n->prev_v;
  int pieces = -1;
  while (n != nullptr) {
    SplNetNode *m = along_u ? n->next_u : n->next_v;
    const double *k = along_u ? n->u_knot : n->v_knot;
    if (m == nullptr || (along_u ? m->u_knot : m->v_knot) != k) return 0;
    if (pieces >= 0 && !(*k > bounds[pieces])) return 0;
    if (++pieces > SPL_CONIC_MAX_PIECES) return 0;
    bounds[pieces] = *k;
    n = along_u ? m->next_u : m->next_v;
  }
  return pieces;
}

void kind_set_piece(SplConicPiece *c, const double a[2], const double b[2], const double e[2],
                    const double w[3], double r, double s) {
  for (int i = 0; i < 2; ++i) {
    c->a[i] = a[i];
    c->b[i] = b[i];
    c->c[i] = e[i];
  }
  for (int i = 0; i < 3; ++i) c->w[i] = w[i];
  c->k = w[0] * w[2] / (4.0 * w[1] * w[1]);
  const double size = std::fabs(a[0] - e[0]) + std::fabs(a[1] - e[1]) + std::fabs(b[0] - a[0]) +
                      std::fabs(b[1] - a[1]);
  c->tol = size > 0.0 ? g_spl_tol_point_scaled / size : 0.0;
  c->r = r;
  c->s = s;
}

bool kind_snap_into_range(double *x, double lo, double hi) {
  const double snap = g_spl_tol_param * (hi - lo);
  if (std::fabs(*x - lo) <= snap) *x = lo;
  if (std::fabs(*x - hi) <= snap) *x = hi;
  return *x >= lo && *x <= hi;
}

bool classify_revolved(const SplSurface *s, SplSurfKind *k) {
  return classify_in(s, true, k) || classify_in(s, false, k);
}

int project_revolved_kind(SplSurface *s, const SplSurfKind &k, const double *p, double *u,
                          double *v, double tolerance) {
  double q[3];
  spl_vec_sub(p, k.origin, q, 3);
  const double x = spl_vec_dot(q, k.axis[0], 3), y = spl_vec_dot(q, k.axis[1], 3);
  const double h = spl_vec_dot(q, k.axis[2], 3), rho = std::hypot(x, y);
  const bool profile_u = k.direction == 1;
  const double ps = profile_u ? u_start(s) : v_start(s), pe = profile_u ? u_end(s) : v_end(s);
  double tp, tc = k.seam;
  if (k.kind == SPL_KIND_CONICAL) {
    // From the nearer end, so that the parameter there is exact.
    const double span = k.height[1] - k.height[0];
    const double f = (h - k.height[0]) / span;
    const double from_end = (k.height[1] - h) / span;
    const double radius = f <= 0.5 ? k.radius[0] + f * (k.radius[1] - k.radius[0])
                                   : k.radius[1] - from_end * (k.radius[1] - k.radius[0]);
    if (std::fabs(rho - radius) > tolerance) return 0;
    tp = f <= 0.5 ? ps + f * (pe - ps) : pe - from_end * (pe - ps);
    if (rho <= g_spl_tol_angle && radius > g_spl_tol_angle) return 0;
  } else {
    const double plane[2] = {rho, h};
    if (k.kind == SPL_KIND_REVOLVED_CONVERTED) {
      if (!kind_profile_param(k, plane, tolerance, &tp)) return 0;
    } else if (spl_conic_chain_project(&k.chain, plane, &tp) == 0) {
      return 0;
    }
    const bool full = k.kind == SPL_KIND_REVOLVED_FULL ||
                      (k.kind == SPL_KIND_REVOLVED_CONVERTED && k.full_turn != 0);
    if (rho <= g_spl_tol_angle && !full) return 0;
  }
  if (rho > g_spl_tol_angle) {
    const double dir[2] = {x / rho, y / rho};
    if (spl_conic_chain_project(&k.circle, dir, &tc) == 0) return 0;
  }
  const double cs = profile_u ? v_start(s) : u_start(s), ce = profile_u ? v_end(s) : u_end(s);
  if (!kind_snap_into_range(&tp, ps, pe) || !kind_snap_into_range(&tc, cs, ce)) return 0;
  *u = profile_u ? tp : tc;
  *v = profile_u ? tc : tp;
  return 1;
}

}  // namespace spl_detail
