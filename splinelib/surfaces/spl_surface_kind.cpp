// The surface classifier: recognises from the control net the shapes whose projection has a
// closed form. Every test ends at the first control point that breaks it, so a general surface
// costs a few points.

#include <cmath>

#include "splinelib/surfaces/spl_surface_kind_internal.h"

using namespace spl_detail;

namespace {

// Greville abscissa of the control point at net node n (its column along u or its row along
// v): the mean of the degree knots that end at the node.
double greville(const SplNetNode *n, int degree, bool along_u) {
  double sum = 0.0;
  for (int a = 0; a < degree && n != nullptr; ++a) {
    sum += along_u ? *n->u_knot : *n->v_knot;
    n = along_u ? n->prev_u : n->prev_v;
  }
  return sum / degree;
}

// Kind 1: every control point is the affine image O + g A + h B of its normalised Greville
// abscissae (g, h) and every weight is the same, so the surface is the parallelogram with its
// parameters mapped linearly onto it.
bool classify_planar(const SplSurface *s, SplSurfKind *k) {
  const int d = s->degree_u, e = s->degree_v;
  const double us = u_start(s), ue = u_end(s), vs = v_start(s), ve = v_end(s);
  if (d < 1 || e < 1 || !(ue > us) || !(ve > vs)) return false;
  double o[3], a[3], b[3], w0, w;
  kind_node_point(s, s->first_corner, o, &w0);
  kind_node_point(s, net_step_u(s->first_corner, surf_columns(s) - 1), a, &w);
  kind_node_point(s, net_step_v(s->first_corner, surf_rows(s) - 1), b, &w);
  spl_vec_sub(a, o, a, 3);
  spl_vec_sub(b, o, b, 3);
  const double la = spl_vec_length(a, 3), lb = spl_vec_length(b, 3);
  const double tol = kind_tolerance(std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]) + la + lb);
  double nrm[3];
  spl_vec_cross3(a, b, nrm);
  const double ln = spl_vec_length(nrm, 3);
  if (!(ln > tol * (la + lb))) return false;
  for (SplNetNode *col = s->first_corner; col != nullptr; col = col->next_u) {
    const double g = (greville(col, d, true) - us) / (ue - us);
    for (SplNetNode *n = col; n != nullptr; n = n->next_v) {
      const double h = (greville(n, e, false) - vs) / (ve - vs);
      double q[3], x[3];
      kind_node_point(s, n, q, &w);
      spl_vec_lincomb3(1.0, o, g, a, h, b, x, 3);
      if (spl_vec_distance(q, x, 3) > tol || std::fabs(w - w0) > g_spl_tol_numeric_scaled * w0)
        return false;
    }
  }
  if (k != nullptr) {
    k->kind = SPL_KIND_PLANAR;
    spl_vec_copy(o, k->origin, 3);
    spl_vec_copy(a, k->axis[0], 3);
    spl_vec_copy(b, k->axis[1], 3);
    spl_vec_scale(1.0 / ln, nrm, k->axis[2], 3);
    k->gram[0] = spl_vec_dot(a, a, 3);
    k->gram[1] = spl_vec_dot(a, b, 3);
    k->gram[2] = spl_vec_dot(b, b, 3);
  }
  return true;
}

// Kind 21: one span of degree 1 in both directions with equal weights.
bool is_bilinear_patch(const SplSurface *s) {
  if (s->degree_u != 1 || s->degree_v != 1 || s->span_count_u != 1 || s->span_count_v != 1)
    return false;
  if (!surf_rational(s)) return true;
  double q[3], w0, w;
  kind_node_point(s, s->first_corner, q, &w0);
  for (SplNetNode *col = s->first_corner; col != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr; n = n->next_v) {
      kind_node_point(s, n, q, &w);
      if (std::fabs(w - w0) > g_spl_tol_numeric_scaled * w0) return false;
    }
  return true;
}

}  // namespace

namespace spl_detail {

void kind_node_point(const SplSurface *s, const SplNetNode *n, double *xyz, double *weight) {
  const double *q = n->point;
  *weight = surf_rational(s) ? q[3] : 1.0;
  const double inv = surf_homogeneous(s) && *weight != 0.0 ? 1.0 / *weight : 1.0;
  for (int c = 0; c < 3; ++c) xyz[c] = q[c] * inv;
}

double kind_tolerance(double scale) { return g_spl_tol_numeric_scaled * (1.0 + scale); }

}  // namespace spl_detail

int spl_surf_kind(const SplSurface *s, SplSurfKind *record) {
  if (s == nullptr || s->dimension != 3 || s->first_corner == nullptr ||
      s->last_corner == nullptr || spl_surf_is_special(s) != 0)
    return SPL_KIND_GENERAL;
  SplSurfKind local;
  SplSurfKind *k = record != nullptr ? record : &local;
  // The header only: the classifiers write every field their kind reads, and the whole record
  // (some kilobytes) would cost more than classifying a general surface.
  k->kind = SPL_KIND_GENERAL;
  k->direction = 0;
  k->full_turn = 0;
  k->chain.count = 0;
  k->circle.count = 0;
  k->profile_count = 0;
  k->profile = nullptr;
  if (classify_planar(s, k)) return SPL_KIND_PLANAR;
  if (is_bilinear_patch(s)) return k->kind = SPL_KIND_BILINEAR;
  if (classify_revolved(s, k)) return k->kind;
  if (classify_extruded(s, k)) return k->kind;
  return k->kind = SPL_KIND_GENERAL;
}
