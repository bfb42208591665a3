#pragma once
// RevolvedSplineSurfaceImpl: the surface of a profile curve rotated about an axis,
// S(u, v) = A + t D + cos v r + sin v (D x r) for the profile point at u (height t along the
// unit axis D through A, radius vector r). The spline is the exact surface of revolution of a
// spline approximation of the profile; every exact query evaluates the profile. The curve v = 0 is
// the profile itself.

#include "geometry/spline/spline_surface_impl.h"
#include "runtime/values/interval.h"

extern const char *const REVOLVED_SPLINE_SURFACE_CLASS_NAME;

// The angle range of a full turn when none is given.
constexpr double REVOLVED_DEFAULT_END_ANGLE = 6.283185307179586476925286766559;
// The ratio and reserved scale of the ellipse that is a parallel circle.
constexpr double REVOLVED_CIRCLE_RATIO = 1.0;
constexpr double REVOLVED_CIRCLE_RESERVED_SCALE = 0.0;

class RevolvedSplineSurfaceImpl final : public SplineSurfaceImpl {
 public:
  // Empty, for restore and split: no profile, empty intervals.
  RevolvedSplineSurfaceImpl() = default;
  // Clones the profile; a profile range not given is its parameter range (29007 when that is
  // not bounded), an angle range not given [0, REVOLVED_DEFAULT_END_ANGLE]. 29002 without a
  // profile, 29006 for a null axis direction.
  RevolvedSplineSurfaceImpl(const CurveDef *profile, const Point3 *axis_point,
                            const UnitVector3 *axis_direction, const Interval *profile_range,
                            const Interval *angle_range);
  ~RevolvedSplineSurfaceImpl() override;

  // The exact spline surface of revolution of the profile's approximation; fit_tolerance
  // receives the sum of the approximation errors, and g_resolution when that is zero, so that
  // the surface is never taken for its spline.
  static SplineSurfaceData *build_spline(const CurveDef *profile, const Point3 &axis_point,
                                         const UnitVector3 &axis_direction,
                                         const Interval &profile_range, const Interval &angle_range,
                                         double *fit_tolerance);

  const char *class_name() const override { return REVOLVED_SPLINE_SURFACE_CLASS_NAME; }
  // The profiles, the axis points (within g_resolution), the axis directions (within
  // g_direction_tolerance) and the interval ends (exactly); the spline is not compared.
  int equals(const SharedDef *other) const override;
  // From version 103 the profile, the axis and the ranges (the restore rebuilds the spline);
  // before, the spline alone with warning 29003.
  void save() const override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;
  RevolvedSplineSurfaceImpl *clone() const override;
  // A reflection also negates the axis direction: the mirror image turns the other way.
  void transform(const Transform *t) override;
  void shift_u(double delta) override;
  void shift_v(double delta) override;
  int split_u(double u, SplineSurfaceImplPair *pair) override;
  int split_v(double v, SplineSurfaceImplPair *pair) override;
  void append_u(SplineSurfaceImpl *other) override;
  void append_v(SplineSurfaceImpl *other) override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  // dir1 along the parallel, dir2 along the meridian; zero curvatures on the axis.
  void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2) const override;
  // The profile turned by v about the axis.
  CurveDef *iso_curve_at_v(double v, const SplineSurfaceDef *owner) const override;
  // The parallel circle through the profile point at u, its parameter the angle v; null for a
  // point on the axis, whose parallel is a point.
  CurveDef *iso_curve_at_u(double u, const SplineSurfaceDef *owner) const override;
  TextWriter *journal_write(TextWriter *writer) const override;

  // Builds the spline from the fields after a restore (29002 without profile, 29006 for a null
  // axis direction).
  void rebuild_spline();
  // Copies the fields that define the exact surface (the curves cloned) into copy.
  void copy_definition_to(RevolvedSplineSurfaceImpl *copy) const;

  CurveDef *profile = nullptr;
  Point3 axis_point{0.0, 0.0, 0.0};
  UnitVector3 axis_direction;
  Interval profile_range;
  Interval angle_range;
};
