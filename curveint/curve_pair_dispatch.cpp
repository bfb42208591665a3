#include "curveint/curve_pair_dispatch.h"

#include <cmath>

#include "curveint/curve_pair_lists.h"
#include "geometry/curves/curve_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/curves/spline_curve_intersect.h"

namespace {

const SplineCurveDef &as_spline(const CurveDef *curve) { return *static_cast<const SplineCurveDef *>(curve); }

// An analytic curve (a line or an ellipse) against a spline: the analytic curve's part inside
// the spline's box becomes a spline of its own, and the two splines are intersected in the
// dispatcher's order (the spline first when spline_first is set).
CurvePairPoint *analytic_spline_pair(const CurveDef *analytic, const SplineCurveDef &spline, const Box3 *box,
                                     double tolerance, bool spline_first) {
  Box3 spline_box;
  spline.box_within(&spline_box, box, nullptr);
  if (box3_overlap(&spline_box, box) == 0) return nullptr;
  spline_box.intersect_in_place(box);
  Interval range;
  analytic->param_range(&range, &spline_box);
  double copy_error = 0.0;
  const SplineCurveHolderOwner copy(curve_def_approximate(analytic, range, g_fit_tolerance, &copy_error));
  const double search_tolerance = spline.fit_tolerance() + copy_error + tolerance;
  const int spline_reversed = spline.is_reversed() ? 1 : 0;
  CurvePairPoint *list = nullptr;
  if (spline_first) {
    list = spline_data_intersect(spline.spline(), copy.holder, search_tolerance);
    curve_pair_list_unreverse(list, spline_reversed, 0);
  } else {
    list = spline_data_intersect(copy.holder, spline.spline(), search_tolerance);
    curve_pair_list_unreverse(list, 0, spline_reversed);
  }
  // The copy of an ellipse runs over the same interval but not with the angle as its parameter:
  // the analytic curve's parameters are taken from the points, the copy's as the guesses.
  for (CurvePairPoint *r = list; r != nullptr; r = r->next) {
    double &t = spline_first ? r->param_b : r->param_a;
    t = analytic->param_of_point(&r->position, &t);
  }
  return list;
}

// The chord factor of a touch: two curves whose curvatures differ by k stay within r of each other
// over sqrt(2 r / k) either side of their contact, where their tangents turn sqrt(2 r k) apart.
constexpr double TOUCH_CHORD_FACTOR = 2.0;

// The spline search leaves its isolated points unclassified. Each becomes a touch when the two
// tangents there are parallel within what locating a contact within the resolution r allows
// (sqrt(2 r k)), and a crossing otherwise.
void classify_points(CurvePairPoint *list, const CurveDef *a, const CurveDef *b, double resolution) {
  for (CurvePairPoint *r = list; r != nullptr; r = r->next) {
    if (r->relation_before != PAIR_UNCLASSIFIED || r->relation_after != PAIR_UNCLASSIFIED) continue;
    UnitVector3 ta, tb;
    a->unit_tangent_at(&ta, r->param_a);
    b->unit_tangent_at(&tb, r->param_b);
    Vector3 ka, kb, bend, across;
    a->curvature_at(&ka, r->param_a, 0, 0);
    b->curvature_at(&kb, r->param_b, 0, 0);
    const double parallel =
        std::fmax(std::sqrt(TOUCH_CHORD_FACTOR * resolution * vec3_length(vec3_sub(bend, ka, kb))),
                  g_direction_tolerance);
    r->relation_before = r->relation_after =
        vec3_length(vec3_cross(across, ta, tb)) < parallel ? PAIR_TOUCHING : PAIR_CROSSING;
  }
}

CurvePairPoint *solve_pair(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance) {
  if (a->kind() == CURVE_SPLINE) {
    switch (b->kind()) {
      case CURVE_LINE: return curve_pair_spline_line(a, b, box, tolerance);
      case CURVE_ELLIPSE: return curve_pair_spline_ellipse(a, b, box, tolerance);
      case CURVE_SPLINE: return curve_pair_spline_spline(a, b, box, tolerance);
      default: break;
    }
  } else if (b->kind() == CURVE_SPLINE) {
    if (a->kind() == CURVE_LINE) return curve_pair_line_spline(a, b, box, tolerance);
    if (a->kind() == CURVE_ELLIPSE) return curve_pair_ellipse_spline(a, b, box, tolerance);
  }
  raise_error(MSG_CURVE_PAIR_UNSUPPORTED);
}

}  // namespace

CurvePairPoint *curve_pair_spline_spline(const CurveDef *a, const CurveDef *b, const Box3 *, double tolerance) {
  const SplineCurveDef &sa = as_spline(a);
  const SplineCurveDef &sb = as_spline(b);
  CurvePairPoint *list =
      spline_data_intersect(sa.spline(), sb.spline(), sa.fit_tolerance() + sb.fit_tolerance() + tolerance);
  curve_pair_list_unreverse(list, sa.is_reversed() ? 1 : 0, sb.is_reversed() ? 1 : 0);
  return list;
}

CurvePairPoint *curve_pair_line_spline(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance) {
  return analytic_spline_pair(a, as_spline(b), box, tolerance, false);
}

CurvePairPoint *curve_pair_spline_line(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance) {
  return analytic_spline_pair(b, as_spline(a), box, tolerance, true);
}

CurvePairPoint *curve_pair_ellipse_spline(const CurveDef *a, const CurveDef *b, const Box3 *box,
                                          double tolerance) {
  return analytic_spline_pair(a, as_spline(b), box, tolerance, false);
}

CurvePairPoint *curve_pair_spline_ellipse(const CurveDef *a, const CurveDef *b, const Box3 *box,
                                          double tolerance) {
  return analytic_spline_pair(b, as_spline(a), box, tolerance, true);
}

CurvePairPoint *curve_pair_dispatch(const CurveDef *a, const CurveDef *b, const Box3 *box, double tolerance) {
  if (a == nullptr || b == nullptr) return nullptr;
  const auto known = [](CurveKind kind) {
    return kind == CURVE_LINE || kind == CURVE_ELLIPSE || kind == CURVE_SPLINE || kind == CURVE_END_DATA;
  };
  const CurveKind ka = a->kind();
  const CurveKind kb = b->kind();
  if (!known(ka) || !known(kb)) return nullptr;
  CurvePairPoint *list = solve_pair(a, b, box, tolerance);
  classify_points(list, a, b, std::fmax(a->fit_tolerance() + b->fit_tolerance() + tolerance, g_resolution));
  return list;
}
