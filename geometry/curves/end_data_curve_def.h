#pragma once
// EndDataCurveDef: the curve of kind CURVE_END_DATA, known only at its two ends, each by position,
// unit tangent and curvature vector. Parameter 0 is the start, 1 the end; any question about a
// point or parameter in between raises 7001, except the speed, which is 1 everywhere.

#include "geometry/curves/curve_def.h"

extern const char *const END_DATA_CURVE_DEF_KIND_NAME;
// Half angle of the tangent cone: every direction lies within it of any axis.
constexpr double END_DATA_CURVE_CONE_HALF_ANGLE = 3.141592653589793;

class EndDataCurveDef final : public CurveDef {
 public:
  EndDataCurveDef() = default;
  // Stored unchanged, not normalised.
  EndDataCurveDef(const Point3 *start_point_, const UnitVector3 *start_tangent_,
                  const Vector3 *start_curvature_, const Point3 *end_point_,
                  const UnitVector3 *end_tangent_, const Vector3 *end_curvature_)
      : start_point(*start_point_),
        start_tangent(*start_tangent_),
        start_curvature(*start_curvature_),
        end_point(*end_point_),
        end_tangent(*end_tangent_),
        end_curvature(*end_curvature_) {}
  EndDataCurveDef(const EndDataCurveDef &) = default;
  EndDataCurveDef &operator=(const EndDataCurveDef &) = default;

  static EndDataCurveDef *transformed_copy(EndDataCurveDef *out, const EndDataCurveDef *source,
                                           const Transform *t);
  EndDataCurveDef *reversed_copy(EndDataCurveDef *out) const;

  // The data record without the kind marker, as the end-data entity writes it too: the six fields
  // in order, the tangents normalised on reading.
  void save_record() const;
  void restore_record();

  CurveDef *clone() const override;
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
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent, Vector3 *curvature,
                     const double *guess, double *param) const override;
  double param_of_point(const Point3 *p, const double *guess) const override;
  void evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int reserved,
                int approximate) const override;
  double speed_at(double t, int reserved, int approximate) const override;
  Vector3 *curvature_at(Vector3 *out, double t, int reserved, int approximate) const override;
  int is_periodic() const override { return 0; }
  int is_closed() const override;
  double period() const override { return 0.0; }
  Interval *param_range(Interval *out, const Box3 *limit) const override;
  double length_between(double t0, double t1) const override;
  double param_at_length(double t0, double length) const override;
  ParamNode *extreme_params(const Vector3 *dir) const override;
  int contains_point(const Point3 *p, double tol, const double *guess, double *param) const override;
  CurveKind kind() const override { return CURVE_END_DATA; }
  const char *kind_name() const override { return END_DATA_CURVE_DEF_KIND_NAME; }
  // The kind marker, then the data record.
  void save() const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  Point3 start_point{0.0, 0.0, 0.0};
  UnitVector3 start_tangent;
  Vector3 start_curvature{0.0, 0.0, 0.0};
  Point3 end_point{0.0, 0.0, 0.0};
  UnitVector3 end_tangent;
  Vector3 end_curvature{0.0, 0.0, 0.0};

 private:
  bool near_start(const Point3 &p) const;
  bool near_end(const Point3 &p) const;
};
