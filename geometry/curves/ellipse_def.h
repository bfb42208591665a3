#pragma once
// EllipseDef: the curve of kind CURVE_ELLIPSE, a full ellipse or circle in space parametrised by
// angle with period 2 pi:
//   P(t) = centre + cos t M + sin t m,  m = ratio (N x M),
// M the major axis (its length a is the first radius), N the unit normal about which the curve
// turns anticlockwise, b = a ratio the second radius. A ratio of exactly 1 is a circle and takes
// closed forms. Parameters answered without a guess lie in [-pi, pi).

#include "geometry/curves/curve_def.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

constexpr double ELLIPSE_DEF_DEFAULT_RESERVED_SCALE = 1.0;
extern const char *const ELLIPSE_DEF_KIND_NAME;

// The m of the last evaluation, reused by an evaluation whose `reserved` is non-zero.
extern Vector3 g_ellipse_minor_axis;
// Length of half an ellipse of first radius 1, and the ratio it was computed for.
extern double g_ellipse_half_length;
extern double g_ellipse_half_length_ratio;
// Set to make the next arc-length run walk the whole quarter and refill the cache.
extern int g_ellipse_force_full_length;

// The parameter wrapped into [-pi, pi) in one step; raises 7007 for a value that is not finite.
double ellipse_wrap_param(double t);
// The value a + k step (k whole) nearest c: within [c - step/2, c + step/2) when c > a, within
// (c - step/2, c + step/2] otherwise. Raises 7007 when a or c is not finite or step not positive.
double ellipse_param_near(double a, double step, double c);

class EllipseDef final : public CurveDef {
 public:
  EllipseDef() = default;
  // Stored unchanged.
  EllipseDef(const Point3 *centre_, const UnitVector3 *normal_, const Vector3 *major_axis_,
             double ratio_, double reserved_scale_ = ELLIPSE_DEF_DEFAULT_RESERVED_SCALE)
      : centre(*centre_),
        normal(*normal_),
        major_axis(*major_axis_),
        ratio(ratio_),
        reserved_scale(reserved_scale_) {}
  EllipseDef(const EllipseDef &) = default;
  EllipseDef &operator=(const EllipseDef &) = default;

  // A copy running the other way (normal negated).
  EllipseDef *reversed(EllipseDef *out) const;
  // The data record without the kind marker, as the ellipse entity and the cone write it too:
  // centre, normal, major axis, ratio.
  void save_record() const;
  // Reads the data record (the normal normalised); a ratio of 0 or a zero major axis is refused
  // with 7005.
  void restore_record();

  // m = ratio (N x M), the second semi-axis.
  Vector3 minor_axis() const;

  CurveDef *clone() const override;
  int equals(const CurveDef *other) const override;
  // Refused as a whole (35002) for a shearing transform: nothing changes then.
  void transform(const Transform *t) override;
  void reverse() override;
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override;
  Box3 *box_over(Box3 *out, const Interval *range, const Transform *t) const override;
  Box3 *box_between(Box3 *out, const Point3 *a, const Point3 *b, const Transform *t) const override;
  TangentCone *tangent_cone(TangentCone *out, const Interval *range, int tag,
                            const Transform *t) const override;
  UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p, const double *guess) const override;
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *guess) const override;
  // Raises 18008 when the foot-point iteration on a non-circle does not settle.
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent, Vector3 *curvature,
                     const double *guess, double *param) const override;
  double param_of_point(const Point3 *p, const double *guess) const override;
  void evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int reserved,
                int approximate) const override;
  int is_periodic() const override { return 1; }
  int is_closed() const override { return 1; }
  double period() const override;
  Interval *param_range(Interval *out, const Box3 *limit) const override;
  double length_between(double t0, double t1) const override;
  double param_at_length(double t0, double length) const override;
  ParamNode *extreme_params(const Vector3 *dir) const override;
  int contains_point(const Point3 *p, double tol, const double *guess, double *param) const override;
  CurveKind kind() const override { return CURVE_ELLIPSE; }
  const char *kind_name() const override { return ELLIPSE_DEF_KIND_NAME; }
  // The kind marker, then the data record.
  void save() const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  Point3 centre{0.0, 0.0, 0.0};
  UnitVector3 normal;
  Vector3 major_axis{0.0, 0.0, 0.0};
  double ratio = 1.0;
  double reserved_scale = ELLIPSE_DEF_DEFAULT_RESERVED_SCALE;  // carried, never read

 private:
  // The Newton foot-point iteration of project_point on a non-circle.
  void project_onto_ellipse(const Point3 &p, Point3 *foot, UnitVector3 *tangent, Vector3 *curvature,
                            const double *guess, double *param) const;
};

EllipseDef *ellipse_def_transformed(EllipseDef *out, const EllipseDef *in, const Transform *t);
// The ellipse's journal fields without its kind name (centre, normal, major axis, ratio, each
// followed by the separator), as the ellipse and the cone write them.
TextWriter *ellipse_def_journal_fields(TextWriter *writer, const EllipseDef &e);
// Reads those four fields into e, unchecked: the caller refuses what the reader failed on.
TextReader *ellipse_def_journal_read_fields(TextReader *reader, EllipseDef *e);

KERNEL_EXPORT_END
