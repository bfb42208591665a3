// Surfaces of revolution whose profile is not a line or a chain of conic arcs: the profile is
// converted once into a plane curve of (radius, height), onto which the point's position in
// the profile's half-plane is projected; the circle direction keeps its closed form.

#include <cmath>

#include "splinelib/surfaces/spl_surface_kind_internal.h"

using namespace spl_detail;

namespace spl_detail {

bool kind_profile_param(const SplSurfKind &k, const double plane[2], double tolerance,
                        double *t) {
  if (k.profile == nullptr) return false;
  double param, foot[2];
  if (spl_curve_project_point(k.profile, plane, &param, nullptr) == 0) return false;
  spl_curve_locate(k.profile, &param);
  if (spl_curve_point(param, k.profile, foot) != 0) return false;
  if (spl_vec_distance(foot, plane, 2) > tolerance) return false;
  *t = param;
  return true;
}

}  // namespace spl_detail

int spl_surf_kind_convert(SplSurface *s, SplSurfKind *k, int *status) {
  (void)status;
  if (s == nullptr || k == nullptr || k->kind != SPL_KIND_REVOLVED_CONVERTED ||
      k->profile != nullptr || k->profile_count < 2)
    return 0;
  SplCurve *c = k->direction == 1 ? spl_surf_u_knot_curve(s, 2) : spl_surf_v_knot_curve(s, 2);
  if (c == nullptr) return 0;
  int count = 0;
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->next) ++count;
  if (count != k->profile_count) {
    spl_curve_destroy(&c);
    return 0;
  }
  // The surface may carry its weights on a direction flagged plain.
  bool varying = false;
  for (int j = 1; j < count; ++j)
    varying = varying || k->profile_points[j][2] != k->profile_points[0][2];
  if (varying) spl_curve_make_rational(c);
  int j = 0;
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->next, ++j) {
    const double *q = k->profile_points[j];
    const double scale = c->rational == -1 ? q[2] : 1.0;
    n->point[0] = q[0] * scale;
    n->point[1] = q[1] * scale;
    if (c->rational != 0) n->point[2] = q[2];
  }
  c->cursor = c->first_node;
  spl_curve_box(c);
  k->profile = c;
  return 1;
}

int spl_surf_project_revolved_c(SplSurface *s, const double *p, double *u, double *v,
                                double tolerance, int *status, const SplSurfKind *k) {
  (void)status;
  if (s == nullptr || p == nullptr || u == nullptr || v == nullptr || k == nullptr ||
      k->kind != SPL_KIND_REVOLVED_CONVERTED || k->profile == nullptr)
    return 0;
  return project_revolved_kind(s, *k, p, u, v, tolerance);
}

void spl_surf_kind_free(SplSurfKind *k) {
  if (k == nullptr || k->profile == nullptr) return;
  spl_curve_destroy(&k->profile);
  k->profile = nullptr;
}
