#pragma once
// The three kinds of patch side and their factories:
// - PatchSideKind0: a curve in the parameter plane of a surface; the surface is the ribbon, so
//   the patch meets the neighbouring face's tangent plane along the side.
// - PatchSideKind1: a space curve over a parameter range with a constant ribbon normal.
// - PatchSideKind2: an elliptical arc over a parameter range; the ribbon normal runs from the
//   arc's centre to the point over a signed radius (the sphere through the arc), and an optional
//   apex shapes the transverse derivative.
// Kinds 1 and 2 map the side parameter t to the curve parameter low + t (high - low).

#include "geometry/curves/param_curve_def.h"
#include "pointeval/evaluation/curve_point.h"
#include "pointeval/patch/patch_side.h"
#include "pointeval/evaluation/surface_point.h"

class SurfaceAdaptor;

// The factor kappa of a kind-2 side's transverse vector with apex: -2 makes the term along the
// apex direction h the exact derivative of w's component along h.
constexpr double PATCH_ARC_APEX_FACTOR = -2.0;
// A kind-0 side without space curve is fitted through this many points, one ninth apart.
constexpr int PATCH_FITTED_SIDE_POINTS = 10;

class PatchSideKind0 final : public PatchSide {
 public:
  explicit PatchSideKind0(double factor) : PatchSide(factor) {}
  PatchSideKind0(const PatchSideKind0 &other);
  ~PatchSideKind0() override;

  // A copy of the parameter curve limited to [0, 1], a clone of the space curve (may be null),
  // an adaptor of the curve's surface; 0 when the curve has no surface.
  int set_up(const ParamCurveDef *c, int has_axis, const CurveDef *s);

  void param_changed(double t) override;
  void evaluate_point(int order) override;
  int has_axis() const override { return axis_flag; }
  void reset() override { box_valid = 0; }
  PatchSide *clone() const override { return new PatchSideKind0(*this); }
  const Point3 *point() const override { return &surface_point.position; }
  Vector3 *first_derivative(Vector3 *out) const override;
  Vector3 *second_derivative(Vector3 *out) const override;
  Vector3 *normal(Vector3 *out) override;
  Vector3 *normal_derivative(Vector3 *out) override;
  int is_simple() const override;
  Box3 *box(Box3 *out) override;
  Vector3 *transverse(Vector3 *out, const Vector3 *w) override;
  void transform(const Transform *t) override;
  CurveDef *as_curve(double *low, double *high) const override;

  ParamCurveDef *curve = nullptr;      // owned
  CurveDef *space_curve = nullptr;     // owned, may be null
  SurfaceAdaptor *adaptor = nullptr;   // owned
  SurfacePoint surface_point;
  ParamVec2 duv = ParamVec2(0.0, 0.0);   // (u', v') at the current t
  ParamVec2 duv2 = ParamVec2(0.0, 0.0);  // (u'', v'')
  Box3 side_box;
  int box_valid = 0;
  int axis_flag = 0;

 private:
  void make_adaptor();
};

// What kinds 1 and 2 share: a clone of a curve over a parameter range, the side parameter t
// mapped onto range_low + t (range_high - range_low).
class PatchCurveSide : public PatchSide {
 public:
  explicit PatchCurveSide(double factor) : PatchSide(factor) {}
  PatchCurveSide(const PatchCurveSide &other);
  ~PatchCurveSide() override;

  void param_changed(double t) override;
  void evaluate_point(int order) override;
  const Point3 *point() const override { return &curve_point.position; }
  Vector3 *first_derivative(Vector3 *out) const override;
  Vector3 *second_derivative(Vector3 *out) const override;
  int is_simple() const override { return 1; }
  Box3 *box(Box3 *out) override;
  CurveDef *as_curve(double *low, double *high) const override;

  // The side parameter of the curve's foot of x, found from the side parameter start; the
  // curve's own inversion does the work.
  double foot_param(const Point3 *x, double start) const;
  double range_length() const { return range_high - range_low; }

  CurveAdaptor adaptor;
  CurveDef *curve = nullptr;  // owned
  CurvePoint curve_point;
  double range_low = 0.0, range_high = 1.0;

 protected:
  // Takes the curve over with its range.
  void set_curve(CurveDef *c, double low, double high);
};

class PatchSideKind1 final : public PatchCurveSide {
 public:
  explicit PatchSideKind1(double factor) : PatchCurveSide(factor) {}
  PatchSideKind1(const PatchSideKind1 &other) = default;

  // A clone of c over [low, high], the normal normalised.
  void set_up(const CurveDef *c, const Vector3 *n, double low, double high);

  // The curve's foot of x; 1 when it lies on the side and x on the side's normal plane there.
  int project_point(const Point3 *x, double start) override;
  int has_axis() const override { return 0; }
  PatchSide *clone() const override { return new PatchSideKind1(*this); }
  Vector3 *normal(Vector3 *out) override;
  Vector3 *normal_derivative(Vector3 *out) override;
  Vector3 *transverse(Vector3 *out, const Vector3 *w) override;
  void transform(const Transform *t) override;

  Vector3 ribbon_normal = Vector3(0, 0, 0);
};

class PatchSideKind2 final : public PatchCurveSide {
 public:
  explicit PatchSideKind2(double factor) : PatchCurveSide(factor) {}
  PatchSideKind2(const PatchSideKind2 &other) = default;

  // A clone of the ellipse c; for low > high the arc is reversed and runs over [-low, -high].
  // The radius is the major axis length, negated by negate (an inward ribbon normal). 0 when c
  // is not an ellipse.
  int set_up(const CurveDef *c, double low, double high, int negate, int has_apex,
             const Point3 *apex);

  // The curve's foot of x; 1 when it lies on the side.
  int project_point(const Point3 *x, double start) override;
  int has_axis() const override { return 1; }
  PatchSide *clone() const override { return new PatchSideKind2(*this); }
  Vector3 *normal(Vector3 *out) override;
  Vector3 *normal_derivative(Vector3 *out) override;
  Vector3 *normal_second_derivative(Vector3 *out) override;
  Vector3 *transverse(Vector3 *out, const Vector3 *w) override;
  void transform(const Transform *t) override;

  double radius = 0.0;
  int has_apex = 0;
  Point3 apex = Point3(0, 0, 0);

 private:
  const Point3 &centre() const;
};

// New sides made with their factor and set up; null when the side cannot be made (a kind-2 curve
// that is not an ellipse, a kind-0 curve without surface).
PatchSide *make_patch_side_kind0(const ParamCurveDef *c, int has_axis, const CurveDef *s,
                                 double factor);
PatchSide *make_patch_side_kind1(const CurveDef *c, const Vector3 *normal, double low,
                                 double high, double factor);
PatchSide *make_patch_side_kind2(const CurveDef *arc, double low, double high, int negate,
                                 int has_apex, const Point3 *apex, double factor);
