// Split trees of spline curves.

#include "pointeval/evaluation/curve_split_node.h"

#include <cmath>
#include <vector>

#include "pointeval/evaluation/split_search_services.h"
#include "pointeval/evaluation/split_tree_constants.h"
#include "pointeval/evaluation/unset_value.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

// Spline pieces are halved at knots near their middle, and each half gets a cone that bounds its
// tangents. A node computes its cones and children on first request and keeps them, so a tree
// grows only where the search descends. The coarse cone comes from one library call on the piece;
// the fine one also splits a copy and unites the cones of the halves.
double split_value_in_spans(const Interval &range, const double *boundaries, int count) {
  const double middle = 0.5 * (range.low + range.high);
  if (count <= 1) return middle;
  for (int i = 0; i < count; ++i) {
    const Interval span(boundaries[i], boundaries[i + 1]);
    if (span.contains_value(middle) == 0) continue;
    // An end span offers only its inner knot, since its outer one is the end of the range. With
    // boundaries 0, 6, 8, 10 the middle 5 lies in the first span and the cut falls at 6.
    if (i == 0) return span.high;
    if (i == count - 1) return span.low;
    // The knot nearer the middle, the upper one on a tie.
    return 0.5 * (span.low + span.high) > middle ? span.low : span.high;
  }
  return middle;
}

void unite_cones(const Vector3 &axis1, double angle1, const Vector3 &axis2, double angle2,
                 Vector3 *axis, double *angle) {
  const double between = vec3_angle_or_default(axis1, axis2);
  // One cone already contains the other here, so the wider one is the union as it stands.
  if (between + angle2 <= angle1) {
    *axis = axis1;
    *angle = angle1;
    return;
  }
  if (between + angle1 <= angle2) {
    *axis = axis2;
    *angle = angle2;
    return;
  }
  // The union reaches from the far edge of one cone to the far edge of the other. For axes 0.6
  // apart with angles 0.3 and 0.5 it is 0.7, its axis turned 0.4 from axis1.
  const double united = 0.5 * (between + angle1 + angle2);
  // Parallel or opposite axes span no plane to turn in, and the weights below divide by this sine.
  if (united >= SPLIT_NODE_DEFAULT_CONE_ANGLE || !(std::sin(between) > 0.0)) {
    *axis = axis1;
    *angle = SPLIT_NODE_DEFAULT_CONE_ANGLE;
    return;
  }
  // The axis turned from axis1 towards axis2 by united - angle1, in their plane.
  const double turn = united - angle1;
  const double s = std::sin(between);
  // These sine weights keep the combined axis at unit length for unit inputs.
  const double w1 = std::sin(between - turn) / s;
  const double w2 = std::sin(turn) / s;
  *axis = Vector3(w1 * axis1.x + w2 * axis2.x, w1 * axis1.y + w2 * axis2.y,
                  w1 * axis1.z + w2 * axis2.z);
  *angle = united;
}

namespace {

void library_cone(const SplineCurveData *piece, Vector3 *axis, double *half_angle) {
  // Preset results cover a null piece or one without a curve: the x axis with the default angle.
  double a[3] = {1.0, 0.0, 0.0};
  *half_angle = SPLIT_NODE_DEFAULT_CONE_ANGLE;
  if (piece != nullptr && piece->curve != nullptr) spl_curve_tangent_cone(piece->curve, a, half_angle);
  UnitVector3 unit;
  vec3_normalise(unit, Vector3(a[0], a[1], a[2]));
  *axis = unit;
}

// The span boundaries t(0) .. t(n) of a piece.
std::vector<double> span_boundaries(const SplineCurveData *piece) {
  const int n = piece->curve->span_count;
  // At least one entry is kept, so a piece without spans gives a count of 0 and is cut at its
  // middle.
  std::vector<double> knots(static_cast<size_t>(n > 0 ? n + 1 : 1));
  if (n > 0) spl_curve_get_span_knots(piece->curve, knots.data());
  return knots;
}

double piece_split_value(const SplineCurveData *piece) {
  Interval range;
  SplineCurveData::param_range(range, piece);
  const std::vector<double> knots = span_boundaries(piece);
  return split_value_in_spans(range, knots.data(), static_cast<int>(knots.size()) - 1);
}

}  // namespace

void spline_curve_tangent_cone(const SplineCurveData *piece, int variant, Vector3 *axis,
                               double *half_angle) {
  library_cone(piece, axis, half_angle);
  if (variant != 0 || piece == nullptr || piece->curve == nullptr) return;
  // The split works on a copy, so the caller's piece stays whole; both halves are released at the
  // end.
  SplineCurveData *after = SplineCurveData::copy(piece);
  SplineCurveData *before = SplineCurveData::split(&after, piece_split_value(piece), nullptr,
                                                   nullptr);
  if (before != nullptr && after != nullptr) {
    Vector3 axis1, axis2, united_axis;
    double angle1, angle2, united;
    library_cone(before, &axis1, &angle1);
    library_cone(after, &axis2, &angle2);
    unite_cones(axis1, angle1, axis2, angle2, &united_axis, &united);
    // The union replaces the first cone only when narrower, so the fine angle never exceeds the
    // coarse one; split_pair_is_simple relies on this.
    if (united < *half_angle) {
      UnitVector3 unit;
      vec3_normalise(unit, united_axis);
      *axis = unit;
      *half_angle = united;
    }
  }
  spl_host_curve_holder_destroy(&before);
  spl_host_curve_holder_destroy(&after);
}

CurveSplitNode::CurveSplitNode(SplineCurveData *piece_)
    : piece(piece_), cone(g_unset_double), fine_cone(g_unset_double) {}

// Only the piece is copied; cones are computed again on request.
CurveSplitNode::CurveSplitNode(const CurveSplitNode &other)
    : piece(SplineCurveData::copy(other.piece)), cone(g_unset_double), fine_cone(g_unset_double) {}

CurveSplitNode CurveSplitNode::assign(const CurveSplitNode &src) {
  if (this != &src) {
    destroy();
    piece = SplineCurveData::copy(src.piece);
    cone = g_unset_double;
    fine_cone = g_unset_double;
  }
  return CurveSplitNode(*this);
}

void CurveSplitNode::destroy() {
  spl_host_curve_holder_destroy(&piece);
  delete child_after;
  delete child_before;
  child_after = nullptr;
  child_before = nullptr;
}

double CurveSplitNode::cone_angle() {
  if (cone == g_unset_double) spline_curve_tangent_cone(piece, 1, &cone_axis, &cone);
  return cone;
}

double CurveSplitNode::fine_cone_angle() {
  // Both angles share cone_axis, which follows the one computed last. Ask for cone_angle first, as
  // split_pair_is_simple does, or its later first call would put the coarse axis under the fine
  // angle.
  if (fine_cone == g_unset_double) spline_curve_tangent_cone(piece, 0, &cone_axis, &fine_cone);
  return fine_cone;
}

int CurveSplitNode::split() {
  if (child_after != nullptr) return 1;
  if (piece == nullptr || piece->curve == nullptr) return 0;
  // The node keeps its own piece after splitting, because the search still pairs it with other
  // surface nodes.
  SplineCurveData *after = SplineCurveData::copy(piece);
  SplineCurveData *before = SplineCurveData::split(&after, piece_split_value(piece), nullptr,
                                                   nullptr);
  if (before == nullptr || after == nullptr) {
    spl_host_curve_holder_destroy(&before);
    spl_host_curve_holder_destroy(&after);
    return 0;
  }
  // Each child takes ownership of its half.
  child_after = new CurveSplitNode(after);
  child_before = new CurveSplitNode(before);
  return 1;
}
