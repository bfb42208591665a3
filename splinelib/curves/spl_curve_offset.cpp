// Planar offset of a curve: the exact offset point by point, fitted by a cubic within the
// block's tolerance; sources whose offset is not one smooth curve are refused with a status.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::Scratch;

namespace {

constexpr int DIMENSION = 3;
// The offset's speed is the source's times 1 + s d k (s the side sign, k the signed curvature
// about the normal). At or below this ratio the offset stands still or runs backwards: a cusp.
constexpr double CUSP_SPEED_RATIO = 1.0e-6;

struct OffsetContext {
  const double *normal;
  double signed_distance;  // distance toward unit(C' x normal)
};

// The exact offset point at t and the offset's direction of travel (the source's unit tangent:
// while 1 + s d k stays positive the offset runs the same way).
int offset_point(void *context, SplCurve *source, double t, double *point, double *direction) {
  const auto *c = static_cast<const OffsetContext *>(context);
  double p[DIMENSION];
  double d1[DIMENSION];
  double d2[DIMENSION];
  spl_curve_point_d2_checked(t, source, p, d1, d2);
  double side[DIMENSION];
  spl_vec_cross3(d1, c->normal, side);
  const double speed = spl_vec_length(d1, DIMENSION);
  const double side_length = spl_vec_length(side, DIMENSION);
  // A tangent along the normal has no side: the source leaves the plane or stands still there.
  if (!(speed > g_spl_tol_numeric) || !(side_length > g_spl_tol_angle * speed))
    return SPL_ERR_DERIVED_SPEED;
  double bend[DIMENSION];
  spl_vec_cross3(d1, d2, bend);
  const double k = spl_vec_dot(bend, c->normal, DIMENSION) / (speed * speed * speed);
  if (!(1.0 + c->signed_distance * k > CUSP_SPEED_RATIO)) return SPL_ERR_DERIVED_CUSP;
  spl_vec_add_scaled(p, c->signed_distance / side_length, side, point, DIMENSION);
  spl_vec_scale(1.0 / speed, d1, direction, DIMENSION);
  return 0;
}

// 1 when the unit tangents of the two sides agree within the angle tolerance.
bool tangents_agree(const double *left, const double *right) {
  double l[DIMENSION];
  double r[DIMENSION];
  spl_vec_copy(left, l, DIMENSION);
  spl_vec_copy(right, r, DIMENSION);
  if (spl_vec_normalise(l, DIMENSION) == 0 || spl_vec_normalise(r, DIMENSION) == 0) return false;
  double cross[DIMENSION];
  spl_vec_cross3(l, r, cross);
  return spl_vec_length(cross, DIMENSION) <= g_spl_tol_angle &&
         spl_vec_dot(l, r, DIMENSION) > 0.0;
}

// 0, or SPL_ERR_DERIVED_KINK where the tangent turns at an interior knot (the offset would
// jump there). One-sided derivatives through the cursor, which is put back.
int find_kink(SplCurve *curve) {
  SplCurveNode *saved = curve->cursor;
  int result = 0;
  double p[DIMENSION];
  double left[DIMENSION];
  double right[DIMENSION];
  for (SplCurveNode *n = curve->first_node->next; n != nullptr && n != curve->end_node;
       n = n->next) {
    if (n->next != nullptr && n->next->knot == n->knot) continue;
    if (!(*n->knot > *curve->first_node->knot && *n->knot < *curve->end_node->knot)) continue;
    curve->cursor = n;
    if (spl_curve_set_side(curve, -1) != 0 ||
        spl_curve_point_d1(*n->knot, curve, p, left) != 0) {
      result = SPL_ERR_DERIVED_SPEED;
      break;
    }
    curve->cursor = n;
    if (spl_curve_set_side(curve, 1) != 0 ||
        spl_curve_point_d1(*n->knot, curve, p, right) != 0) {
      result = SPL_ERR_DERIVED_SPEED;
      break;
    }
    if (!tangents_agree(left, right)) {
      result = SPL_ERR_DERIVED_KINK;
      break;
    }
  }
  curve->cursor = saved;
  return result;
}

// A closed curve whose tangent runs on smoothly across the seam.
bool smooth_seam(SplCurve *curve) {
  if (curve->closure <= SPL_OPEN) return false;
  double p0[DIMENSION];
  double p1[DIMENSION];
  double d0[DIMENSION];
  double d1[DIMENSION];
  spl_curve_point_d1_checked(spl_detail::start_knot(curve), curve, p0, d0);
  // The last span's own polynomial at the end knot (the checked evaluation would wrap).
  curve->cursor = spl_detail::last_span_node(curve);
  while (curve->cursor->prev != nullptr && *curve->cursor->knot == *curve->cursor->next->knot)
    curve->cursor = curve->cursor->prev;
  spl_curve_point_d1(spl_detail::end_knot(curve), curve, p1, d1);
  return spl_points_equal_sq(p0, p1, g_spl_tol_point_sq, DIMENSION) != 0 &&
         tangents_agree(d0, d1);
}

}  // namespace

SplComposite *spl_curve_offset_planar(SplCurve *curve, SplOffsetBlock *block, int *status) {
  double normal[DIMENSION] = {0.0, 0.0, 0.0};
  if (block != nullptr) spl_vec_copy(block->normal, normal, DIMENSION);
  if (curve == nullptr || block == nullptr || curve->dimension != DIMENSION ||
      curve->end_node == nullptr || spl_vec_normalise(normal, DIMENSION) == 0 ||
      !(block->distance >= 0.0)) {
    spl_report_error(SPL_ERR_DERIVED_ARGUMENT, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  const int kink = find_kink(curve);
  if (kink != 0) {
    spl_report_error(kink, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  const int periodic = smooth_seam(curve) ? 1 : 0;
  OffsetContext context{normal, block->side == 1 ? block->distance : -block->distance};
  SplCurve *fitted = spl_detail::curve_fit_derived(curve, offset_point, &context,
                                                   block->tolerance, periodic, status);
  if (fitted == nullptr) return nullptr;
  if (periodic != 0) fitted->closure = SPL_PERIODIC;
  SplComposite *composite = spl_ccurve_from_curve(fitted);
  if (periodic != 0) composite->state = SPL_PERIODIC;
  return composite;
}

void spl_offset_release(int *work) {
  if (work != nullptr) *work = 0;
}
