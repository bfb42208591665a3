#pragma once
// ConeDef: a cone or cylinder over an elliptic or circular base ring, kind SURF_CONE.
//
// The base ellipse (centre C, unit normal N, major axis M of length a, second semi-axis
// m = ratio (N x M)) is the ring at u = 0; (A, B) = (sin_half_angle, cos_half_angle) is a unit
// pair: |A| the sine and |B| the cosine of the angle between the rulings and the axis, A = 0 a
// cylinder. With (A', B') = (A, B) for B >= 0, else (-A, -B), and a' = a, both A' and a' negated
// when mirrored:
//   s(u) = 1 + A' u (0 within g_resolution),  E(v) = cos v M + sin v m,
//   P(u, v) = C + s E(v) + (u B' a') N.
// So u runs along the rulings (a step of 1 moves a distance a along a ruling), v is the base's
// angle, and the apex C - (a B / A) N is at s = 0. is_left_handed is ((B < 0) == mirrored).

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/surface_def.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

constexpr const char *CONE_KIND_NAME = "cone";

// Passes of the elliptic-base foot-point iteration of project_point before it is given up.
constexpr int CONE_PROJECTION_MAX_PASSES = 200;

class ConeDef final : public SurfaceDef {
 public:
  // Empty base, mirrored 0; the shape values are left for the restore.
  ConeDef() = default;
  ConeDef(const EllipseDef *base_, double sin_half_angle_, double cos_half_angle_)
      : base(*base_), sin_half_angle(sin_half_angle_), cos_half_angle(cos_half_angle_) {}
  ConeDef(const Point3 *centre, const UnitVector3 *normal, const Vector3 *major_axis, double ratio,
          double reserved_scale, double sin_half_angle_, double cos_half_angle_)
      : base(centre, normal, major_axis, ratio, reserved_scale),
        sin_half_angle(sin_half_angle_),
        cos_half_angle(cos_half_angle_) {}
  ConeDef(const ConeDef &) = default;
  ConeDef &operator=(const ConeDef &) = default;

  // A copy with both shape values negated: the same points, the normal on the other side.
  ConeDef *reversed(ConeDef *out) const;
  // 1 when |A| < g_direction_tolerance.
  int is_cylinder() const;
  // The apex C - (a B / A) N; meaningless for a cylinder.
  Point3 *apex(Point3 *out) const;

  SurfaceDef *clone() const override { return new ConeDef(*this); }
  int equals(const SurfaceDef *other) const override;
  // The base takes the transform (refused as a whole for a shear); a mirror negates A and toggles
  // mirrored, so every point keeps its (u, v).
  SurfaceDef *transform(const Transform *t) override;
  SurfaceDef *reverse() override;
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override;
  Box3 *box_over(Box3 *out, const ParamBox *region, const Transform *t) const override;
  NormalCone *normal_cone(NormalCone *out, const ParamBox *region, int tag,
                          const Transform *t) const override;
  UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *p,
                               const Param2 *guess) const override;
  // The axis (N when A < 0, else -N) where the normal is undefined, at the apex.
  UnitVector3 *safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                    const Param2 *guess) const override;
  void curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2, const Param2 *guess) const override;
  // Raises MSG_PROC_SURFACE_NOT_CONVERGED when the foot on an elliptic cone does not settle
  // within CONE_PROJECTION_MAX_PASSES passes.
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal, CurvatureRecord *curvature,
                     const Param2 *guess, Param2 *param) const override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  ParamVec2 *param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  UnitVector3 *safe_normal_at_param(UnitVector3 *out, const Param2 *uv) const override;
  void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2) const override;
  int is_periodic_v() const override { return 1; }
  int is_closed_v() const override { return 1; }
  double period_v() const override;
  ParamBox *param_box(ParamBox *out, const Box3 *limit) const override;
  // Without a limit the empty interval [1, 0]; with one the rulings' span inside it, never past
  // the apex.
  Interval *u_range(Interval *out, const Box3 *limit) const override;
  Interval *v_range(Interval *out, const Box3 *limit) const override;
  int is_degenerate_at_u(double u) const override;
  int is_left_handed() const override { return (cos_half_angle < 0.0) == (mirrored != 0) ? 1 : 0; }
  // The ruling of constant v (a LineDef) and the ring of constant u (an EllipseDef; null at the
  // apex).
  CurveDef *iso_curve_at_v(double v) const override;
  CurveDef *iso_curve_at_u(double u) const override;
  int contains_point(const Point3 *p, double tol, const Param2 *guess,
                     Param2 *param) const override;
  SurfaceKind kind() const override { return SURF_CONE; }
  const char *kind_name() const override { return CONE_KIND_NAME; }
  // The kind tag, then the fields.
  void save() const override;
  // The fields without the tag, by g_save_version / g_restore_version; the entity of the kind
  // writes and reads them directly. The reader refuses non-finite values and degenerate shapes.
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  EllipseDef base;
  double sin_half_angle = 0.0;  // A
  double cos_half_angle = 1.0;  // B
  int mirrored = 0;

 private:
  // A' of the parametrisation (sign of B and mirrored applied) and a'.
  double slope() const;
  double signed_radius() const;
  // The ruling's foot of p on an elliptic or circular cone.
  Point3 project_onto_cone(const Point3 &p, UnitVector3 &normal) const;
};

KERNEL_EXPORT_END
