#pragma once
// SphereDef: a sphere of radius |radius| by latitude u in [-pi/2, pi/2] and longitude v (period
// 2 pi), kind SURF_SPHERE:
//   P(u, v) = centre + |r| (cos u d(v) + sin u Z), d(v) = cos v R + sin v S, S = Z x R (negated
// when mirrored). The sign of the radius is the sense: r > 0 has the normal pointing outwards.
// Su x Sv points towards the centre when mirrored is 0.

#include "geometry/surfaces/surface_def.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

constexpr const char *SPHERE_KIND_NAME = "sphere";

class SphereDef final : public SurfaceDef {
 public:
  // R the x axis, Z the z axis, mirrored 0; centre and radius left for restore.
  SphereDef() : centre(0.0, 0.0, 0.0), ref_direction(g_x_axis), pole(g_z_axis) {}
  SphereDef(const Point3 *centre_, double radius_)
      : centre(*centre_), radius(radius_), ref_direction(g_x_axis), pole(g_z_axis) {}
  SphereDef(const SphereDef &) = default;
  SphereDef &operator=(const SphereDef &) = default;

  SphereDef *reversed_copy(SphereDef *out) const;
  static SphereDef *transformed_copy(SphereDef *out, const SphereDef *src, const Transform *t);
  // S = Z x R, negated when mirrored.
  Vector3 *second_direction(Vector3 *out) const;

  SurfaceDef *clone() const override { return new SphereDef(*this); }
  int equals(const SurfaceDef *other) const override;
  // Raises MSG_SURFACE_SPHERE_SHEAR for a shearing transform before anything changes.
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
  int is_periodic_v() const override { return 1; }
  int is_closed_v() const override { return 1; }
  double period_v() const override;
  ParamBox *param_box(ParamBox *out, const Box3 *limit) const override;
  Interval *u_range(Interval *out, const Box3 *limit) const override;
  Interval *v_range(Interval *out, const Box3 *limit) const override;
  int is_degenerate_at_u(double u) const override;
  int is_left_handed() const override { return (radius < 0.0) == (mirrored != 0) ? 1 : 0; }
  // The meridian of longitude v (parameter u) and the parallel of latitude u (parameter v; null
  // at a pole), as circles.
  CurveDef *iso_curve_at_v(double v) const override;
  CurveDef *iso_curve_at_u(double u) const override;
  int contains_point(const Point3 *p, double tol, const Param2 *guess,
                     Param2 *param) const override;
  SurfaceKind kind() const override { return SURF_SPHERE; }
  const char *kind_name() const override { return SPHERE_KIND_NAME; }
  // The kind tag, then the fields.
  void save() const override;
  // The fields without the tag, by g_save_version / g_restore_version; the entity of the kind
  // writes and reads them directly. The reader refuses non-finite values and degenerate shapes.
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  Point3 centre;
  double radius = 0.0;        // signed: the sense
  UnitVector3 ref_direction;  // R, longitude 0 on the equator
  UnitVector3 pole;           // Z, latitude +pi/2
  int mirrored = 0;

 private:
  // Unites into out the boxes of the region's boundary parallels and meridians.
  void unite_boundary_boxes(Box3 &out, const ParamBox &region) const;
};

KERNEL_EXPORT_END
