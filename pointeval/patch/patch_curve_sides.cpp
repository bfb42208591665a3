// Patch sides of kinds 1 and 2: a space curve with a constant ribbon normal, and an arc whose
// ribbon is the sphere through it; and their factories.

#include <cmath>
#include <new>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "pointeval/patch/patch_side_kinds.h"
#include "pointeval/evaluation/vector_values.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"

using namespace vector_values;

// --- shared by kinds 1 and 2 ----------------------------------------------------------------

PatchCurveSide::PatchCurveSide(const PatchCurveSide &other)
    : PatchSide(other),
      curve(other.curve != nullptr ? other.curve->clone() : nullptr),
      range_low(other.range_low),
      range_high(other.range_high) {
  // The copied adaptor still points at the other side's curve, and the copied curve point at the
  // other side's adaptor. Both are redirected to this object's own members; otherwise the copy
  // would evaluate through the original and dangle once that is destroyed.
  adaptor = other.adaptor;
  adaptor.curve = curve;
  curve_point = other.curve_point;
  curve_point.adaptor = &adaptor;
}

// The side owns its curve, so whatever is passed to set_curve is freed here or by the next
// set_curve.
PatchCurveSide::~PatchCurveSide() { delete curve; }

// Takes ownership of c and frees the curve held before, so c must not be that same curve. The
// adaptor and the curve point are rebuilt because they refer to the freed one.
void PatchCurveSide::set_curve(CurveDef *c, double low, double high) {
  delete curve;
  curve = c;
  range_low = low;
  range_high = high;
  adaptor = CurveAdaptor(curve, low, high);
  curve_point = CurvePoint(&adaptor, low);
}

// Maps the side parameter linearly onto the curve's range: with a low end of 2 and a length of 4,
// t = 0.25 gives the curve parameter 3. Level -1 marks the stored point stale, so the next
// evaluate_point computes it anew.
void PatchCurveSide::param_changed(double t_) {
  curve_point.t = range_low + t_ * range_length();
  curve_point.level = -1;
}

// The order is capped at 2, so a request for order 3, which the cross derivative can make, still
// asks the curve for two derivatives. Nothing is done when the stored level already suffices.
void PatchCurveSide::evaluate_point(int order) {
  if (curve_point.level < 0 || curve_point.level < (order < 2 ? order : 2))
    curve_point.evaluate(order < 2 ? order : 2);
}

// Chain rule from the curve parameter to the side parameter. It reads stored values, so
// evaluate_point with order 1 or more must come first.
Vector3 *PatchCurveSide::first_derivative(Vector3 *out) const {
  *out = scaled(range_length(), curve_point.first);
  return out;
}

// The chain rule applies the range length twice: a length of 4 scales the curve's second
// derivative by 16. The point must have been evaluated to order 2.
Vector3 *PatchCurveSide::second_derivative(Vector3 *out) const {
  const double length = range_length();
  *out = scaled(length * length, curve_point.second);
  return out;
}

Box3 *PatchCurveSide::box(Box3 *out) {
  const Interval range(range_low, range_high);
  return curve->box_over(out, &range, nullptr);
}

// Hands out a clone that the caller must delete. The range is written even when there is no curve
// and null is returned.
CurveDef *PatchCurveSide::as_curve(double *low, double *high) const {
  *low = range_low;
  *high = range_high;
  return curve != nullptr ? curve->clone() : nullptr;
}

// Converts the start guess to the curve's parameter and the foot back to the side's. The result is
// not clamped and may lie outside 0 to 1, which the callers test. The range must not have zero
// length.
double PatchCurveSide::foot_param(const Point3 *x, double start) const {
  const double guess = range_low + start * range_length();
  return (curve->param_of_point(x, &guess) - range_low) / range_length();
}

// --- kind 1 ---------------------------------------------------------------------------------

void PatchSideKind1::set_up(const CurveDef *c, const Vector3 *n, double low, double high) {
  // The clone is needed because set_curve takes ownership, while c stays with the caller.
  set_curve(c->clone(), low, high);
  // The cross derivative removes the part along the normal: it must be a unit vector.
  ribbon_normal = UnitVector3(*n);
}

// A foot beyond the ends by more than g_resolution is rejected with only t updated: the curve
// point is not moved there, so point() must not be read as the foot after a result of 0. The
// negated test also rejects a foot that is not a number.
int PatchSideKind1::project_point(const Point3 *x, double start) {
  const double foot = foot_param(x, start);
  if (!(foot >= -g_resolution && foot <= 1.0 + g_resolution)) {
    t = foot;
    return 0;
  }
  // A foot in range counts only if the offset to x is perpendicular to the curve there, tested by
  // its dot product with the unnormalised tangent.
  set_param(foot);
  evaluate_point(1);
  Vector3 tangent;
  first_derivative(&tangent);
  return std::fabs(vec3_dot(tangent, displacement(*x, *point()))) <= g_resolution ? 1 : 0;
}

Vector3 *PatchSideKind1::normal(Vector3 *out) {
  *out = ribbon_normal;
  return out;
}

Vector3 *PatchSideKind1::normal_derivative(Vector3 *out) {
  *out = Vector3(0, 0, 0);
  return out;
}

// With a constant normal there is no turning ribbon to contribute, so both corner twists start
// from zero and can become non-zero only through the corrections of setup_corners.
Vector3 *PatchSideKind1::transverse(Vector3 *out, const Vector3 *) {
  *out = Vector3(0, 0, 0);
  return out;
}

void PatchSideKind1::transform(const Transform *t_) {
  if (t_ == nullptr) return;
  curve->transform(t_);
  // The ribbon normal is a direction: the transform's scale does not apply to it.
  vec3_transform_in_place(ribbon_normal, t_);
  // Normalised again because the removal of the normal's part in evaluate_cross relies on unit
  // length. The adaptor is then rebuilt on the moved curve, and the level reset forces a fresh
  // point.
  ribbon_normal = UnitVector3(ribbon_normal);
  adaptor = CurveAdaptor(curve, range_low, range_high);
  curve_point.level = -1;
}

// --- kind 2 ---------------------------------------------------------------------------------

int PatchSideKind2::set_up(const CurveDef *c, double low, double high, int negate,
                           int has_apex_, const Point3 *apex_) {
  // Curves that are not ellipses are refused before any member changes.
  const EllipseDef *arc = dynamic_cast<const EllipseDef *>(c);
  if (arc == nullptr) return 0;
  CurveDef *copy = arc->clone();
  // Keeps low <= high without moving the ends: a range from 3 to 1 becomes -3 to -1 on the
  // reversed copy, so t = 0 is still the arc's point at 3.
  if (low > high) {
    // The reversed arc at -s is the arc at s.
    copy->reverse();
    low = -low;
    high = -high;
  }
  set_curve(copy, low, high);
  has_apex = has_apex_;
  if (has_apex != 0) apex = *apex_;
  // The sign of radius carries the orientation: a negative one turns the normal from outward to
  // inward, and the normal's derivatives follow because they divide by the same value.
  radius = vec3_length(arc->major_axis);
  if (negate != 0) radius = -radius;
  return 1;
}

// The unchecked cast relies on set_up having admitted nothing but an EllipseDef.
const Point3 &PatchSideKind2::centre() const { return static_cast<const EllipseDef *>(curve)->centre; }

// Unlike kind 1, this moves the side to the foot even when it is out of range, and the range test
// alone decides the result.
int PatchSideKind2::project_point(const Point3 *x, double start) {
  const double foot = foot_param(x, start);
  set_param(foot);
  return foot > -g_resolution && foot < 1.0 + g_resolution ? 1 : 0;
}

Vector3 *PatchSideKind2::normal(Vector3 *out) {
  *out = scaled(1.0 / radius, displacement(*point(), centre()));
  return out;
}

// The normal is (point - centre) / radius with a fixed centre, so its derivative is the side's
// first derivative over radius; the range length is already included.
Vector3 *PatchSideKind2::normal_derivative(Vector3 *out) {
  first_derivative(out);
  vec3_scale_in_place(*out, 1.0 / radius);
  return out;
}

Vector3 *PatchSideKind2::normal_second_derivative(Vector3 *out) {
  second_derivative(out);
  vec3_scale_in_place(*out, 1.0 / radius);
  return out;
}

// For a constant w, differentiates (w . c1 / r2) c1 by the product rule, which gives the two terms
// of along_tangent. These are derivatives in the curve's parameter, so each return multiplies by
// the range length. The point must be evaluated to order 2.
Vector3 *PatchSideKind2::transverse(Vector3 *out, const Vector3 *w) {
  const double length = range_length();
  const double r2 = radius * radius;
  const Vector3 &c1 = curve_point.first;
  const Vector3 &c2 = curve_point.second;
  // The derivative of w's component along the tangent; with an apex, also along the apex
  // direction h in the tangent plane of the ribbon.
  Vector3 along_tangent = sum(scaled(vec3_dot(*w, c1) / r2, c2), scaled(vec3_dot(*w, c2) / r2, c1));
  if (has_apex == 0) {
    *out = scaled(length, along_tangent);
    return out;
  }
  // The unit vector a is perpendicular to both the arc's normal and the line from apex to centre.
  // It does not depend on t, so g, the cross product of a with c1, is the derivative of h. If the
  // apex lies on the arc's axis, a and h vanish and the tangent term alone is returned.
  const EllipseDef *arc = static_cast<const EllipseDef *>(curve);
  Vector3 a = cross(arc->normal, displacement(arc->centre, apex));
  const double a_length = vec3_length(a);
  if (a_length > 0.0) vec3_scale_in_place(a, 1.0 / a_length);
  const Vector3 h = cross(a, displacement(*point(), apex));
  const Vector3 g = cross(a, c1);
  const double h2 = vec3_dot(h, h);
  if (!(h2 > 0.0)) {
    *out = scaled(length, along_tangent);
    return out;
  }
  // Collects the terms along h from differentiating (w . h / h2) h: one from the change of w . h,
  // the other from the change of h2, weighted by PATCH_ARC_APEX_FACTOR. The term along g is added
  // separately below.
  const double q =
      (vec3_dot(*w, g) * h2 + PATCH_ARC_APEX_FACTOR * vec3_dot(h, g) * vec3_dot(h, *w)) / (h2 * h2);
  *out = scaled(length, sum(sum(along_tangent, scaled(vec3_dot(*w, h) / h2, g)), scaled(q, h)));
  return out;
}

void PatchSideKind2::transform(const Transform *t_) {
  if (t_ == nullptr) return;
  curve->transform(t_);
  // The length is measured again so that a scaling transform reaches the radius, while the
  // orientation held in its sign is kept.
  const double sign = radius < 0.0 ? -1.0 : 1.0;
  radius = sign * vec3_length(static_cast<const EllipseDef *>(curve)->major_axis);
  point3_transform_in_place(apex, t_);
  adaptor = CurveAdaptor(curve, range_low, range_high);
  curve_point.level = -1;
}

// --- factories ------------------------------------------------------------------------------

PatchSide *make_patch_side_kind1(const CurveDef *c, const Vector3 *normal, double low,
                                 double high, double factor) {
  PatchSideKind1 *side = new (std::nothrow) PatchSideKind1(factor);
  if (side != nullptr) side->set_up(c, normal, low, high);
  return side;
}

PatchSide *make_patch_side_kind2(const CurveDef *arc, double low, double high, int negate,
                                 int has_apex, const Point3 *apex, double factor) {
  PatchSideKind2 *side = new (std::nothrow) PatchSideKind2(factor);
  // A refused curve and a failed allocation both end in null, so the caller cannot tell them
  // apart.
  if (side != nullptr && side->set_up(arc, low, high, negate, has_apex, apex) == 0) {
    delete side;
    return nullptr;
  }
  return side;
}
