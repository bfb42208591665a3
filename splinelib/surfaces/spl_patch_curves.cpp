// Iso-parameter curves of single-span power-basis patches, themselves power-basis spans.

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Both limits size the fixed stack arrays in power_curve_at_u, cols and acc. A patch beyond them
// is refused with nullptr, so raising a limit means resizing acc's initialiser too.
constexpr int PATCH_CURVE_MAX_DEGREE = 25;
constexpr int PATCH_CURVE_MAX_DIMENSION = 4;

// The curve along v at the fixed u: each row's coefficient polynomial in u evaluated at u.
SplCurve *power_curve_at_u(double u, SplSurface *p, SplCurve *curve) {
  if (p == nullptr || (p->form != SPL_FORM_POWER && p->form != SPL_FORM_POWER_UNIT) ||
      p->degree_u > PATCH_CURVE_MAX_DEGREE || p->degree_v > PATCH_CURVE_MAX_DEGREE ||
      p->dimension > PATCH_CURVE_MAX_DIMENSION)
    return nullptr;
  const int d = p->degree_u, e = p->degree_v, dim = p->dimension;
  const double t0 = *p->first_corner->u_knot, t1 = *p->last_corner->u_knot;
  const double s0 = *p->first_corner->v_knot, s1 = *p->last_corner->v_knot;
  double sigma = u;
  // SPL_FORM_POWER polynomials run over 0 to 1 across the span: with knots 2 and 6, u = 3 gives
  // sigma 0.25. The unit form takes u as it stands.
  if (p->form == SPL_FORM_POWER) sigma = t1 != t0 ? (u - t0) / (t1 - t0) : 0.0;
  const bool rat = surf_rational(p);
  const bool divide = p->rational_u != 0 && p->rational_v == 0;
  const int width = dim + (rat ? 1 : 0);
  const int crat = p->rational_v != 0 ? 1 : 0;
  // A curve passed in has its form set here but not its degree, dimension or rationality, so those
  // must already fit the patch.
  if (curve == nullptr) curve = spl_curve_pool_get(e, crat, p->form, dim);
  else curve->form = p->form;
  // With the weight depending on u alone, one weight polynomial serves every row.
  double W = 1.0;
  if (divide) {
    SplNetNode *cols[PATCH_CURVE_MAX_DEGREE + 1];
    SplNetNode *n = p->first_corner;
    for (int a = 0; a <= d && n != nullptr; ++a, n = n->next_u) cols[a] = n;
    W = 0.0;
    // Horner's rule from the highest power down: coefficients 1, 2, 3 at sigma 0.5 give 3, then
    // 3.5, then 2.75.
    for (int a = d; a >= 0; --a) W = W * sigma + cols[a]->point[dim];
    if (W == 0.0) W = 1.0;
  }
  SplNetNode *row = p->first_corner;
  SplCurveNode *cn = curve->first_node;
  for (int b = 0; b <= e && row != nullptr && cn != nullptr; ++b, row = row->next_v, cn = cn->next) {
    SplNetNode *cols[PATCH_CURVE_MAX_DEGREE + 1];
    SplNetNode *n = row;
    int count = 0;
    for (; count <= d && n != nullptr; ++count, n = n->next_u) cols[count] = n;
    double acc[PATCH_CURVE_MAX_DIMENSION + 1] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (int a = count - 1; a >= 0; --a)
      for (int c = 0; c < width; ++c) acc[c] = acc[c] * sigma + cols[a]->point[c];
    // A weight that varies along u alone is constant on this curve, so dividing it out here leaves
    // a curve without weights.
    if (divide) {
      for (int c = 0; c < dim; ++c) cn->point[c] = acc[c] / W;
    } else {
      for (int c = 0; c < dim + crat; ++c) cn->point[c] = acc[c];
    }
  }
  *curve->first_node->knot = s0;
  if (curve->end_node != nullptr) *curve->end_node->knot = s1;
  curve->cursor = curve->first_node;
  return curve;
}

}  // namespace

SplCurve *spl_patch_curve_at_u(double u, SplSurface *patch, SplCurve *curve) {
  return power_curve_at_u(u, patch, curve);
}

SplCurve *spl_patch_curve_at_v(double v, SplSurface *patch, SplCurve *curve) {
  if (patch == nullptr) return nullptr;
  // With u and v exchanged, the same row walk yields the curve along u, and v takes the place of
  // the fixed parameter.
  SwappedUv swapped(patch);
  return power_curve_at_u(v, patch, curve);
}
