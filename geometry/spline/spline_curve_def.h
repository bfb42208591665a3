#pragma once
// SplineCurveDef: the curve of kind CURVE_SPLINE, a small handle over a shared SplineCurveImpl:
// every curve that is not a line, an ellipse or known only at its ends. The handle holds one use
// of its implementation and its own sense of travel: when reversed its parameter s is the
// implementation's -s. A handle without implementation is a definition without curve: accessors
// answer null, boxes are empty, and the evaluations must not be called.

#include "geometry/curves/curve_def.h"

class SplineCurveImpl;
class CurveFitter;
class SurfaceDef;
struct SplineCurveData;
struct ParamCurveData;

extern const char *const SPLINE_CURVE_DEF_KIND_NAME;
// The separator between the implementation's class name and the kind name in the type name.
constexpr char SPLINE_CURVE_TYPE_NAME_SEPARATOR = '/';
// Bytes of the type-name buffer, terminator included.
constexpr int SPLINE_CURVE_TYPE_NAME_BUFFER = 40;

class SplineCurveDef final : public CurveDef {
 public:
  // Without curve.
  SplineCurveDef() = default;
  // A new implementation chosen by the fit tolerance and the surfaces given: exact for a zero
  // tolerance, an intersection curve with two surfaces, else a curve on the one surface given
  // (or none). Spline and parameter curves are taken over; the surfaces are cloned.
  SplineCurveDef(SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface1,
                 const SurfaceDef *surface2, ParamCurveData *param_curve1,
                 ParamCurveData *param_curve2);
  // Shares the implementation (null: without curve).
  explicit SplineCurveDef(SplineCurveImpl *impl);
  SplineCurveDef(const SplineCurveDef &other);
  SplineCurveDef &operator=(const SplineCurveDef &other);
  ~SplineCurveDef() override;

  // Runs the fitter with the box (or null) and shares the implementation it makes; without
  // curve when the fitter fitted nothing.
  static SplineCurveDef from_source(CurveFitter *fitter, const Box3 *box);

  const SplineCurveData *spline() const;
  const SurfaceDef *surface1() const;
  const SurfaceDef *surface2() const;
  const ParamCurveData *param_spline1() const;
  const ParamCurveData *param_spline2() const;
  SplineCurveImpl *implementation() const { return impl; }
  bool is_reversed() const { return reversed != 0; }

  // Copy on write: a shared implementation is replaced by its clone; a private one drops its
  // cached copies.
  void make_unique();
  // Re-parameterises the curve linearly onto [a, b] of the handle's parameter.
  void map_range(double a, double b);
  SplineCurveDef *reversed_copy(SplineCurveDef *out) const;

  CurveDef *clone() const override;
  int equals(const CurveDef *other) const override;
  void transform(const Transform *t) override;
  int has_param_curve(int n) const override;
  // A new spline parameter curve from a copy of the implementation's first (n = +-1) or second
  // (n = +-2) parameter curve, with the fit tolerance and that surface; reversed when (n < 0)
  // differs from this handle's sense. Null for any other n or without such a curve.
  ParamCurveDef *param_curve(int n) const override;
  void reverse() override { reversed ^= 1; }
  CurveDef *split_at(double s, const Point3 *point) override;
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
  // Beyond the ends of a curve that is not periodic: the linear extension along the end tangent.
  void evaluate(double s, Point3 *position, Vector3 *d1, Vector3 *d2, int reserved,
                int approximate) const override;
  Point3 *point_at(Point3 *out, double s, int reserved, int approximate) const override;
  Vector3 *derivative_at(Vector3 *out, double s, int reserved, int approximate) const override;
  Vector3 *curvature_at(Vector3 *out, double s, int reserved, int approximate) const override;
  double fit_tolerance() const override;
  int is_periodic() const override;
  int is_closed() const override;
  double period() const override;
  Interval *param_range(Interval *out, const Box3 *limit) const override;
  double length_between(double s0, double s1) const override;
  double param_at_length(double s, double length) const override;
  ParamNode *extreme_params(const Vector3 *dir) const override;
  int contains_point(const Point3 *p, double tol, const double *guess, double *param) const override;
  CurveKind kind() const override { return CURVE_SPLINE; }
  // The implementation's class name, the separator and the kind name, in a static buffer that
  // the next call overwrites.
  const char *kind_name() const override;
  void save() const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  // The reversed flag and the implementation, as saved after the kind marker (the
  // parameter-space curve handle writes them too); and their reading into an empty handle.
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write_fields(TextWriter *writer) const;
  void journal_read_fields(TextReader *reader);

 private:
  // Replaces the implementation (taking a use of the new one first).
  void set_impl(SplineCurveImpl *new_impl);

  SplineCurveImpl *impl = nullptr;
  int reversed = 0;
};

// A copy of in transformed by t.
SplineCurveDef *spline_curve_def_transformed(SplineCurveDef *out, const SplineCurveDef *in,
                                             const Transform *t);
// A new heap definition of the curve restricted to the interval (a clone for null), or null when
// nothing of an open curve lies in it.
CurveDef *curve_def_clip_to_interval(const CurveDef *curve, const Interval *interval);
