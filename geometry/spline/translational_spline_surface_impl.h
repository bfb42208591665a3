#pragma once
// TranslationalSplineSurfaceImpl: the surface swept by moving a profile curve along a path curve
// without turning it, S(u, v) = profile(u) + path(v) - anchor. The spline is built from spline
// approximations of both curves; every exact query evaluates the two curves. With the default
// anchor (the path's point at the start of its range) the curve v = start is the profile itself.

#include "geometry/spline/spline_surface_impl.h"
#include "runtime/values/interval.h"

struct SplineCurveData;

extern const char *const TRANSLATIONAL_SPLINE_SURFACE_CLASS_NAME;

class TranslationalSplineSurfaceImpl final : public SplineSurfaceImpl {
 public:
  // Empty, for restore and split: no curves, empty intervals.
  TranslationalSplineSurfaceImpl() = default;
  // Clones both curves; a range not given is the curve's parameter range (29007 when that is not
  // bounded), the anchor not given the path's point at the start of its range. 29002 without a
  // profile, 29005 without a path.
  TranslationalSplineSurfaceImpl(const CurveDef *profile, const CurveDef *path,
                                 const Interval *profile_range, const Interval *path_range,
                                 const Point3 *anchor);
  ~TranslationalSplineSurfaceImpl() override;

  // The spline through approximations of both curves over their ranges; fit_tolerance receives
  // the sum of the three approximation errors. The spline is moved to the anchor when one is
  // given.
  static SplineSurfaceData *build_spline(const CurveDef *profile, const CurveDef *path,
                                         const Interval &profile_range, const Interval &path_range,
                                         const Point3 *anchor, double *fit_tolerance);

  const char *class_name() const override { return TRANSLATIONAL_SPLINE_SURFACE_CLASS_NAME; }
  // The curves, the anchors (within g_resolution) and the interval ends (exactly); the spline
  // is not compared.
  int equals(const SharedDef *other) const override;
  // From version 103 the curves, the anchor and the ranges (the restore rebuilds the spline);
  // before, the spline alone, with warning 29004 when it is only an approximation.
  void save() const override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;
  TranslationalSplineSurfaceImpl *clone() const override;
  void transform(const Transform *t) override;
  void shift_u(double delta) override;
  void shift_v(double delta) override;
  int split_u(double u, SplineSurfaceImplPair *pair) override;
  int split_v(double v, SplineSurfaceImplPair *pair) override;
  void append_u(SplineSurfaceImpl *other) override;
  void append_v(SplineSurfaceImpl *other) override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  // From the curves' unit tangents and curvature vectors; zero curvatures where the tangents are
  // parallel.
  void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2) const override;
  // The profile moved by path(v) - anchor; the path moved by profile(u) - anchor.
  CurveDef *iso_curve_at_v(double v, const SplineSurfaceDef *owner) const override;
  CurveDef *iso_curve_at_u(double u, const SplineSurfaceDef *owner) const override;
  TextWriter *journal_write(TextWriter *writer) const override;

  // Builds the spline from the fields after a restore (29002, 29005 for a missing curve).
  void rebuild_spline();
  // Copies the fields that define the exact surface (the curves cloned) into copy.
  void copy_definition_to(TranslationalSplineSurfaceImpl *copy) const;

  CurveDef *profile = nullptr;
  CurveDef *path = nullptr;
  Point3 anchor{0.0, 0.0, 0.0};
  Interval profile_range;
  Interval path_range;
};

// The curve's parameter range, or 29007 when it is not bounded (its length is negative).
Interval swept_surface_curve_range(const CurveDef *curve);
