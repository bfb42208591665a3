// Extruded surfaces: one direction a single straight span along which every control point of
// the base row moves by the same vector, the other a chain of conic arcs in a plane, so a point
// moves along the extrusion into the base plane and lands on the chain.

#include <cmath>

#include "splinelib/surfaces/spl_surface_kind_internal.h"

using namespace spl_detail;

namespace {

constexpr int MAX_POINTS = 2 * SPL_CONIC_MAX_PIECES + 1;

bool classify_in(const SplSurface *s, bool chain_u, SplSurfKind *k) {
  const int dc = chain_u ? s->degree_u : s->degree_v, de = chain_u ? s->degree_v : s->degree_u;
  if (dc != 2 || de != 1 || (chain_u ? s->span_count_v : s->span_count_u) != 1) return false;
  double bounds[SPL_CONIC_MAX_PIECES + 1];
  const int pieces = kind_bezier_pieces(s, chain_u, bounds);
  if (pieces == 0) return false;
  const int count = 2 * pieces + 1;
  // The base row and the row at the other end of the straight direction.
  double base[MAX_POINTS][3], weight[MAX_POINTS];
  double scale = 0.0, extrusion[3];
  SplNetNode *n = s->first_corner;
  for (int i = 0; i < count; ++i, n = chain_u ? n->next_u : n->next_v) {
    double far[3], w;
    kind_node_point(s, n, base[i], &weight[i]);
    kind_node_point(s, chain_u ? n->next_v : n->next_u, far, &w);
    if (!(weight[i] > 0.0) || std::fabs(w - weight[i]) > g_spl_tol_numeric_scaled * weight[i])
      return false;
    double step[3];
    spl_vec_sub(far, base[i], step, 3);
    if (i == 0) spl_vec_copy(step, extrusion, 3);
    else if (spl_vec_distance(step, extrusion, 3) > kind_tolerance(spl_vec_length(extrusion, 3)))
      return false;
    scale = std::fmax(scale, std::fabs(base[i][0]) + std::fabs(base[i][1]) + std::fabs(base[i][2]));
  }
  const double tol = kind_tolerance(scale + spl_vec_length(extrusion, 3));
  // The base plane: from the first point, the farthest point and the one farthest off their line.
  double edge[3], normal[3], best = 0.0;
  int far = 0;
  for (int i = 1; i < count; ++i) {
    const double d = spl_vec_distance(base[i], base[0], 3);
    if (d > best) {
      best = d;
      far = i;
    }
  }
  if (!(best > tol)) return false;
  spl_vec_sub(base[far], base[0], edge, 3);
  best = 0.0;
  for (int i = 1; i < count; ++i) {
    double d[3], c[3];
    spl_vec_sub(base[i], base[0], d, 3);
    spl_vec_cross3(edge, d, c);
    const double l = spl_vec_length(c, 3);
    if (l > best) {
      best = l;
      spl_vec_copy(c, normal, 3);
    }
  }
  const double le = spl_vec_length(edge, 3);
  if (!(best > tol * le)) return false;
  double e1[3], e2[3];
  spl_vec_scale(1.0 / best, normal, normal, 3);
  spl_vec_scale(1.0 / le, edge, e1, 3);
  spl_vec_cross3(normal, e1, e2);
  double plane[MAX_POINTS][2];
  for (int i = 0; i < count; ++i) {
    double d[3];
    spl_vec_sub(base[i], base[0], d, 3);
    if (std::fabs(spl_vec_dot(d, normal, 3)) > tol) return false;
    plane[i][0] = spl_vec_dot(d, e1, 3);
    plane[i][1] = spl_vec_dot(d, e2, 3);
  }
  // An extrusion within its own base plane sweeps no surface that a point could be moved onto.
  if (!(std::fabs(spl_vec_dot(extrusion, normal, 3)) > tol)) return false;
  if (k == nullptr) return true;
  k->kind = SPL_KIND_EXTRUDED;
  k->direction = chain_u ? 2 : 1;
  spl_vec_copy(base[0], k->origin, 3);
  spl_vec_copy(e1, k->axis[0], 3);
  spl_vec_copy(e2, k->axis[1], 3);
  spl_vec_copy(normal, k->axis[2], 3);
  spl_vec_copy(extrusion, k->extrusion, 3);
  k->chain.count = pieces;
  for (int piece = 0; piece < pieces; ++piece)
    kind_set_piece(&k->chain.piece[piece], plane[2 * piece], plane[2 * piece + 1],
                   plane[2 * piece + 2], &weight[2 * piece], bounds[piece], bounds[piece + 1]);
  return true;
}

}  // namespace

namespace spl_detail {

bool classify_extruded(const SplSurface *s, SplSurfKind *k) {
  return classify_in(s, true, k) || classify_in(s, false, k);
}

int project_extruded_kind(SplSurface *s, const SplSurfKind &k, const double *p, double *u,
                          double *v) {
  double q[3];
  spl_vec_sub(p, k.origin, q, 3);
  // The fraction of the extrusion that takes the base plane to the point's plane.
  const double f = spl_vec_dot(q, k.axis[2], 3) / spl_vec_dot(k.extrusion, k.axis[2], 3);
  spl_vec_sub_scaled(q, f, k.extrusion, q, 3);
  const double plane[2] = {spl_vec_dot(q, k.axis[0], 3), spl_vec_dot(q, k.axis[1], 3)};
  double tc;
  if (spl_conic_chain_project(&k.chain, plane, &tc) == 0) return 0;
  const bool straight_u = k.direction == 1;
  const double es = straight_u ? u_start(s) : v_start(s), ee = straight_u ? u_end(s) : v_end(s);
  const double cs = straight_u ? v_start(s) : u_start(s), ce = straight_u ? v_end(s) : u_end(s);
  double te = es + f * (ee - es);
  if (!kind_snap_into_range(&te, es, ee) || !kind_snap_into_range(&tc, cs, ce)) return 0;
  *u = straight_u ? te : tc;
  *v = straight_u ? tc : te;
  return 1;
}

}  // namespace spl_detail
