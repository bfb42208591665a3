#pragma once
// NormalRuledSurfaceDef: the surface of kind SURF_NORMAL_RULED swept by the normals of a base
// surface along a curve lying on it: P(s, t) = C(s) + t |C'(s)| N(s), N the base normal at C(s)
// (negated when flipped). It is defined about its base curve only: v runs over the single value
// 0, the box is the curve's, projection goes to the curve and containment means lying on it; off
// the curve the derivatives are first-order approximations. The surface normal is unit(C' x N)
// with the unflipped base normal, so flipping turns it.

#include "geometry/surfaces/surface_def.h"

class CurveDef;
class ParamCurveDef;
class TextReader;

constexpr const char *NORMAL_RULED_KIND_NAME = "normal_ruled";

class NormalRuledSurfaceDef final : public SurfaceDef {
 public:
  NormalRuledSurfaceDef() = default;
  // Clones of the curve and the surface, a heap copy of the parameter curve (each may be null),
  // flipped 0. The parameter curve, the curve's image on the base surface, only seeds the base
  // surface's evaluations.
  NormalRuledSurfaceDef(const CurveDef *curve, const SurfaceDef *surface,
                        const ParamCurveDef *param_curve);
  NormalRuledSurfaceDef(const NormalRuledSurfaceDef &other);
  NormalRuledSurfaceDef &operator=(const NormalRuledSurfaceDef &other);
  ~NormalRuledSurfaceDef() override;

  const CurveDef *curve() const { return curve_; }
  const SurfaceDef *base_surface() const { return surface_; }
  const ParamCurveDef *param_curve() const { return param_curve_; }
  int flipped() const { return flipped_; }

  NormalRuledSurfaceDef *reversed_copy(NormalRuledSurfaceDef *out) const;
  NormalRuledSurfaceDef *transformed_copy(NormalRuledSurfaceDef *out, const Transform *t) const;
  Box3 *box_within(Box3 *out, const Transform *t, const Box3 *limit) const {
    return box_within(out, limit, t);
  }

  SurfaceDef *clone() const override { return new NormalRuledSurfaceDef(*this); }
  SurfaceDef *transform(const Transform *t) override;
  SurfaceDef *reverse() override;
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override;
  Box3 *box_over(Box3 *out, const ParamBox *region, const Transform *t) const override;
  NormalCone *normal_cone(NormalCone *out, const ParamBox *region, int tag,
                          const Transform *t) const override;
  int needs_param_curves() const override { return 1; }
  UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *p,
                               const Param2 *guess) const override;
  void curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2, const Param2 *guess) const override;
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal, CurvatureRecord *curvature,
                     const Param2 *guess, Param2 *param) const override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  ParamVec2 *param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  int is_periodic_u() const override;
  int is_periodic_v() const override { return 0; }
  int is_closed_u() const override;
  int is_closed_v() const override { return 0; }
  double period_u() const override;
  double period_v() const override { return 0.0; }
  ParamBox *param_box(ParamBox *out, const Box3 *limit) const override;
  Interval *u_range(Interval *out, const Box3 *limit) const override;
  Interval *v_range(Interval *out, const Box3 *limit) const override;
  int is_degenerate_at_u(double) const override { return 0; }
  int is_degenerate_at_v(double) const override { return 0; }
  int is_left_handed() const override { return flipped_; }
  // A clone of the curve at v exactly 0, else null.
  CurveDef *iso_curve_at_v(double v) const override;
  // The ruling at u: a line through C(u) along N, its parameter running at |C'(u)| per unit.
  CurveDef *iso_curve_at_u(double u) const override;
  int contains_point(const Point3 *p, double tol, const Param2 *guess,
                     Param2 *param) const override;
  SurfaceKind kind() const override { return SURF_NORMAL_RULED; }
  const char *kind_name() const override { return NORMAL_RULED_KIND_NAME; }
  // The kind tag and the fields. Without a parameter curve its three fields are written as not
  // reversed, the null spline and tolerance 0, and read back as no parameter curve.
  void save() const override;
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write(TextWriter *writer) const override;
  // A new heap definition read back from the journal form (after the kind name).
  static SurfaceDef *restore_text(TextReader *reader);
  void debug_print(const char *label, FILE *stream) const override;

 private:
  struct Frame;
  // C, C' (and C'', e and dN when second) and the flipped base normal at s.
  void frame_at(double s, bool second, Frame &f) const;
  // The unflipped base normal at C(s) and C'(s).
  void base_normal_at(double s, Vector3 *d1, UnitVector3 *normal) const;
  // The curve parameter of p, the guess's u as hint.
  double curve_param_of(const Point3 *p, const Param2 *guess) const;
  void release();

  CurveDef *curve_ = nullptr;
  SurfaceDef *surface_ = nullptr;
  ParamCurveDef *param_curve_ = nullptr;
  int flipped_ = 0;

};
