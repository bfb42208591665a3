#pragma once
// LineDef: the curve of kind CURVE_LINE, an unbounded straight line P(t) = root + (scale t) direction.
// The geometry of straight edges, of the rulings of planes and cones and of line results of the
// intersectors.

#include "geometry/curves/curve_def.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

// The scale of an empty line, and the low end of the (empty) range of a line without a limit.
constexpr double LINE_DEF_DEFAULT_SCALE = 1.0;
extern const char *const LINE_DEF_KIND_NAME;

class LineDef final : public CurveDef {
 public:
  LineDef() = default;
  // Stored unchanged: the caller passes a unit direction.
  LineDef(const Point3 *root_, const UnitVector3 *direction_, double scale_)
      : root(*root_), direction(*direction_), scale(scale_) {}
  LineDef(const LineDef &) = default;
  LineDef &operator=(const LineDef &) = default;

  // A copy running the other way.
  LineDef *reversed(LineDef *out) const;

  CurveDef *clone() const override;
  int equals(const CurveDef *other) const override;
  void transform(const Transform *t) override;
  void reverse() override;
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override;
  Box3 *box_over(Box3 *out, const Interval *range, const Transform *t) const override;
  Box3 *box_between(Box3 *out, const Point3 *a, const Point3 *b, const Transform *t) const override;
  TangentCone *tangent_cone(TangentCone *out, const Interval *range, int tag,
                            const Transform *t) const override;
  UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p, const double *guess) const override;
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *guess) const override;
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent, Vector3 *curvature,
                     const double *guess, double *param) const override;
  double param_of_point(const Point3 *p, const double *guess) const override;
  void evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int reserved,
                int approximate) const override;
  double speed_at(double t, int reserved, int approximate) const override;
  Vector3 *curvature_at(Vector3 *out, double t, int reserved, int approximate) const override;
  int is_periodic() const override { return 0; }
  int is_closed() const override { return 0; }
  double period() const override { return 0.0; }
  Interval *param_range(Interval *out, const Box3 *limit) const override;
  double length_between(double t0, double t1) const override;
  double param_at_length(double t0, double length) const override;
  ParamNode *extreme_params(const Vector3 *dir) const override;
  int contains_point(const Point3 *p, double tol, const double *guess, double *param) const override;
  CurveKind kind() const override { return CURVE_LINE; }
  const char *kind_name() const override { return LINE_DEF_KIND_NAME; }
  // The kind marker, then the data record.
  void save() const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  // The data record without the kind marker, as the line entity writes it too: root, then
  // direction times scale.
  void save_record() const;
  // Reads the data record; a velocity of length 0 (or not finite) is refused with 7004.
  void restore_record();

  // direction times scale: the vector the saved and journal forms carry.
  Vector3 velocity() const {
    Vector3 v;
    return vec3_scale(v, scale, direction);
  }
  // root, direction and scale from a point and a velocity (direction the velocity normalised).
  void set_from_velocity(const Point3 &root_, const Vector3 &velocity);

  Point3 root{0.0, 0.0, 0.0};
  UnitVector3 direction;
  double scale = LINE_DEF_DEFAULT_SCALE;

 private:
  // The parameter step of a distance along the line; a line of scale 0 is one point, at whose
  // parameter 0 every inverse answers.
  double param_of_length(double length) const { return scale != 0.0 ? length / scale : 0.0; }
};

// A copy of in transformed by t.
LineDef *line_def_transformed(LineDef *out, const LineDef *in, const Transform *t);

KERNEL_EXPORT_END
