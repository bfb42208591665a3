#pragma once
// PlaneDef: the unbounded plane P(u, v) = root + u U + v V, kind SURF_PLANE.
//
// U is u_axis without its normal component (its length is the distance one unit of u covers), or a
// unit vector from the fixed axes when u_axis gives none; V = normal x U, negated when mirrored.
// The surface normal is `normal`; Su x Sv is opposite to it exactly when mirrored, so reversing
// negates the normal and toggles mirrored, keeping the parametrisation.

#include "geometry/surfaces/surface_def.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

constexpr const char *PLANE_KIND_NAME = "plane";

class PlaneDef final : public SurfaceDef {
 public:
  // u_axis zero, mirrored 0; root and normal left for restore.
  PlaneDef() : root(0.0, 0.0, 0.0), u_axis(0.0, 0.0, 0.0) {}
  // Both copied unchanged (the normal is expected to be of unit length); u_axis the unit default
  // direction unless the normal is zero.
  PlaneDef(const Point3 *root_, const Vector3 *normal_);
  PlaneDef(const PlaneDef &) = default;
  PlaneDef &operator=(const PlaneDef &) = default;

  PlaneDef *reversed_copy(PlaneDef *out) const;
  static PlaneDef *transformed_copy(PlaneDef *out, const PlaneDef *src, const Transform *t);
  // U: u_axis less its normal part when at least g_resolution of it is left (not normalised),
  // else a unit vector perpendicular to the normal. Raises MSG_SURFACE_PLANE_ZERO_NORMAL when the
  // normal has no direction.
  Vector3 *default_u_direction(Vector3 *out) const;
  // V = normal x U, negated when mirrored.
  Vector3 *v_direction(Vector3 *out, const Vector3 *u) const;

  SurfaceDef *clone() const override { return new PlaneDef(*this); }
  int equals(const SurfaceDef *other) const override;
  // Raises MSG_TRANSFORM_SHEAR_UNIT_VECTOR for a shearing transform before anything changes.
  SurfaceDef *transform(const Transform *t) override;
  SurfaceDef *reverse() override;
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override;
  Box3 *box_over(Box3 *out, const ParamBox *region, const Transform *t) const override;
  NormalCone *normal_cone(NormalCone *out, const ParamBox *region, int tag,
                          const Transform *t) const override;
  UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *p,
                               const Param2 *guess) const override;
  void curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2, const Param2 *guess) const override;
  double curvature_across_at_point(const Point3 *p, const UnitVector3 *d,
                                   const Param2 *guess) const override;
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal, CurvatureRecord *curvature,
                     const Param2 *guess, Param2 *param) const override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  ParamVec2 *param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  UnitVector3 *normal_at_param(UnitVector3 *out, const Param2 *uv) const override;
  void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2) const override;
  double curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const override;
  ParamBox *param_box(ParamBox *out, const Box3 *limit) const override;
  Interval *u_range(Interval *out, const Box3 *limit) const override;
  Interval *v_range(Interval *out, const Box3 *limit) const override;
  int is_left_handed() const override { return mirrored; }
  // Lines of constant v (parameter u) and of constant u (parameter v).
  CurveDef *iso_curve_at_v(double v) const override;
  CurveDef *iso_curve_at_u(double u) const override;
  int contains_point(const Point3 *p, double tol, const Param2 *guess,
                     Param2 *param) const override;
  SurfaceKind kind() const override { return SURF_PLANE; }
  const char *kind_name() const override { return PLANE_KIND_NAME; }
  // The kind tag, then the fields.
  void save() const override;
  // The fields without the tag, by g_save_version / g_restore_version; the entity of the kind
  // writes and reads them directly. The reader refuses non-finite values and degenerate shapes.
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  Point3 root;
  UnitVector3 normal;
  Vector3 u_axis;
  int mirrored = 0;

 private:
  // U and V.
  void axes(Vector3 &u, Vector3 &v) const;
  // The range of the box along the unit of axis, measured from root, per unit of |axis|.
  Interval *range_along(Interval *out, const Vector3 &axis, const Box3 &limit) const;
};

KERNEL_EXPORT_END
