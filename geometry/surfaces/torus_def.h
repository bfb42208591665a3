#pragma once
// TorusDef: the surface swept by a tube circle of radius |minor_radius| whose centre runs along a
// spine circle of radius major_radius about the axis A, kind SURF_TORUS:
//   P(u, v) = centre + rho(u) g(v) + |r| sin u A, rho(u) = R0 + |r| cos u, g(v) = cos v R + sin v
//   S,
// with R the reference direction and S = A x R (negated when mirrored). u runs around the tube
// from its outside, v about the axis. Ring tori (|r| + g_resolution <= R0) are periodic in u; horn
// and spindle tori stop at the apexes where the tube meets the axis. The sign of the minor radius
// is the sense: r > 0 has the normal pointing out of the tube. Su x Sv points towards the spine
// when mirrored is 0.

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class EllipseDef;

constexpr const char *TORUS_KIND_NAME = "torus";

class TorusDef final : public SurfaceDef {
 public:
  // ref_direction zero, mirrored 0; the other fields left for restore.
  TorusDef() : centre(0.0, 0.0, 0.0) {}
  // The four values copied unchanged (the axis is expected to be of unit length); ref_direction
  // from the fixed axes unless the axis is zero.
  TorusDef(const Point3 *centre_, const Vector3 *axis_, double major, double minor);
  TorusDef(const TorusDef &) = default;
  TorusDef &operator=(const TorusDef &) = default;

  TorusDef *reversed_copy(TorusDef *out) const;
  static TorusDef *transformed_copy(TorusDef *out, const TorusDef *src, const Transform *t);
  // R: ref_direction made perpendicular to the axis, or a unit vector from the fixed axes. Raises
  // MSG_SURFACE_TORUS_ZERO_AXIS when the axis has no direction. Counted.
  UnitVector3 *reference_direction(UnitVector3 *out) const;
  // The distance along the axis from the centre to the apexes; 0 for a ring torus.
  double apex_height() const;
  // 1 when the tube stays clear of the axis.
  int is_ring() const { return std::fabs(minor_radius) + g_resolution <= major_radius ? 1 : 0; }

  SurfaceDef *clone() const override { return new TorusDef(*this); }
  int equals(const SurfaceDef *other) const override;
  // Raises MSG_SURFACE_TORUS_SHEAR for a shearing transform before anything changes.
  SurfaceDef *transform(const Transform *t) override;
  SurfaceDef *reverse() override;
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override;
  Box3 *box_over(Box3 *out, const ParamBox *region, const Transform *t) const override;
  NormalCone *normal_cone(NormalCone *out, const ParamBox *region, int tag,
                          const Transform *t) const override;
  UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *p,
                               const Param2 *guess) const override;
  UnitVector3 *safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                    const Param2 *guess) const override;
  void curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2, const Param2 *guess) const override;
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal, CurvatureRecord *curvature,
                     const Param2 *guess, Param2 *param) const override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  ParamVec2 *param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  UnitVector3 *normal_at_param(UnitVector3 *out, const Param2 *uv) const override;
  void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2) const override;
  int is_periodic_u() const override { return is_ring(); }
  int is_periodic_v() const override { return 1; }
  int is_closed_u() const override { return is_ring(); }
  int is_closed_v() const override { return 1; }
  double period_u() const override;
  double period_v() const override;
  ParamBox *param_box(ParamBox *out, const Box3 *limit) const override;
  Interval *u_range(Interval *out, const Box3 *limit) const override;
  Interval *v_range(Interval *out, const Box3 *limit) const override;
  int is_degenerate_at_u(double u) const override;
  int is_left_handed() const override { return (minor_radius < 0.0) == (mirrored != 0) ? 1 : 0; }
  // The tube circle at v (parameter u) and the parallel circle at u (parameter v; null where it
  // collapses on the axis), as new heap circles.
  EllipseDef *tube_circle(double v) const;
  EllipseDef *parallel_circle(double u) const;
  CurveDef *iso_curve_at_v(double v) const override;
  CurveDef *iso_curve_at_u(double u) const override;
  int contains_point(const Point3 *p, double tol, const Param2 *guess,
                     Param2 *param) const override;
  SurfaceKind kind() const override { return SURF_TORUS; }
  const char *kind_name() const override { return TORUS_KIND_NAME; }
  // The kind tag, then the fields.
  void save() const override;
  // The fields without the tag, by g_save_version / g_restore_version; the entity of the kind
  // writes and reads them directly. The reader refuses non-finite values and degenerate shapes.
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  Point3 centre;
  UnitVector3 axis;
  double major_radius = 0.0;
  double minor_radius = 0.0;  // signed: the sense
  UnitVector3 ref_direction;  // towards the spine point of v = 0; may be null
  int mirrored = 0;

 private:
  // The end b of the u range [-b, b].
  double u_limit() const;
  // 1 when the parameters of q lie in region, periodic directions moved by whole periods.
  int region_holds(const ParamBox &region, const Point3 &q) const;
};

KERNEL_EXPORT_END
