#pragma once
// SplineCurveImpl: the shared implementation behind a SplineCurveDef. It always carries a 3-D
// spline approximation of the curve with the tolerance it was fitted to, and may carry one or two
// surfaces the curve lies on, each with the curve's image in that surface's parameter plane. The
// kinds (exact, intersection, surface, projected, curve-on-surface) say what the exact curve is;
// the base gives the behaviour every kind shares.
//
// Parameters here are the implementation's own: a reversed handle maps its parameter s to -s
// before it calls in. Outputs passed as null are not computed.

#include <cstdio>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/shared_impl.h"
#include "runtime/values/param2.h"

struct SplineCurveData;
struct ParamCurveData;
class SurfaceDef;
class SplineCurveImpl;
class TextReader;
class TextWriter;
class NamedOption;

extern TraceOption trace_spline_curves;
// On: a spline curve's debug print names its surfaces and leaves out its parameter curves.
extern NamedOption opt_spline_curve_brief_print;

// The default fit tolerance (an empty implementation, a handle without one) and the exact kind's
// own constant: both 0, so that a record of an old file, restored through the fixed name, maps a
// zero tolerance to the exact kind.
constexpr double SPLINE_CURVE_DEFAULT_TOLERANCE = 0.0;
constexpr double EXACT_SPLINE_CURVE_TOLERANCE = 0.0;
// The point test widens the spline's tolerance by this multiple of the fit tolerance.
constexpr double SPLINE_CURVE_POINT_TEST_WIDENING = 1.5;
// The closest-point iteration stops when the foot condition holds within this multiple of
// g_resolution.
constexpr double SPLINE_CURVE_CLOSENESS_FACTOR = 0.1;
// Smallest magnitude of the closest-point Newton denominator 1 - D . K.
constexpr double SPLINE_CURVE_MIN_DENOMINATOR = 1.0e-3;
constexpr int SPLINE_CURVE_CLOSEST_ITERATIONS = 20;
// The suffix tried on a class name that the registry lacks.
extern const char *const SPLINE_CURVE_CLASS_SUFFIX;

// The two pieces of a split, in the implementation's parameter order; either may be null.
struct SplineCurveImplPair {
  SplineCurveImpl *before = nullptr;
  SplineCurveImpl *after = nullptr;
};

class SplineCurveImpl : public SharedImpl {
 public:
  // Empty: no spline, the default tolerance, no surfaces.
  SplineCurveImpl() = default;
  // Takes over the spline and both parameter curves and clones the surfaces (null stays null).
  SplineCurveImpl(SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface1,
                  const SurfaceDef *surface2, ParamCurveData *param_curve1,
                  ParamCurveData *param_curve2);
  ~SplineCurveImpl() override;

  // 1 when the class names, the fit tolerances (exactly), the splines and the surfaces agree;
  // parameter curves are not compared.
  int equals(const SharedDef *other) const override;
  // A heading line with the label, then the body.
  void debug_print(const char *label, int brief, FILE *stream) const override;
  SplineCurveImpl *clone() const override = 0;
  // The spline's control points; the fit tolerance times the scale; both surfaces.
  void transform(const Transform *t) override;

  virtual const SurfaceDef *first_surface() const { return surface1; }
  virtual const SurfaceDef *second_surface() const { return surface2; }
  virtual const ParamCurveData *first_param_curve() const { return param_curve1; }
  virtual const ParamCurveData *second_param_curve() const { return param_curve2; }
  // The knots of the spline and of both parameter curves moved by delta.
  virtual void shift_params(double delta);
  // The spline and both parameter curves re-parameterised linearly onto [a, b].
  virtual void map_range(double a, double b);
  // Splits at t into the pair: the part before t stays in this object.
  virtual void split(double t, const Point3 *point, SplineCurveImplPair *pair) = 0;
  // Joins other's spline and parameter curves onto this one's ends; other's fields are emptied.
  virtual void append(SplineCurveImpl *other);
  virtual UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p, const double *hint) const;
  virtual Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *hint) const;
  virtual void closest_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent,
                             Vector3 *curvature, const double *hint, double *param) const;
  virtual double param_of_point(const Point3 *p, const double *hint) const;
  // The exact position and derivatives at t, or the spline's with approximate set.
  virtual void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const = 0;
  virtual Point3 *point_at(Point3 *out, double t, int approximate) const;
  virtual Vector3 *derivative_at(Vector3 *out, double t, int approximate) const;
  virtual Vector3 *curvature_at(Vector3 *out, double t, int approximate) const;
  // The class name, a separator and the fields.
  virtual TextWriter *journal_write(TextWriter *writer) const = 0;
  // The debug print without its heading line.
  virtual void debug_print_body(const char *label, int brief, FILE *stream) const;

  // The spline's box grown by the fit tolerance.
  Box3 *box(Box3 *out) const;
  // Every tangent of the spline lies within the cone.
  TangentCone *tangent_cone(TangentCone *out, int tag) const;

  // The six base fields in order, each followed by a line break; and their reading into an empty
  // implementation.
  void save_fields() const;
  // The base fields' layout with the given surfaces and parameter curves in the four slots, a
  // line break between each two and none after the last.
  void save_fields_with(const SurfaceDef *first, const SurfaceDef *second,
                        const ParamCurveData *first_curve,
                        const ParamCurveData *second_curve) const;
  void restore_fields();
  TextWriter *journal_write_fields(TextWriter *writer) const;
  void journal_read_fields(TextReader *reader);
  void debug_print_fields(const char *label, int brief, FILE *stream) const;
  // The split shared by the kinds: other is a new empty implementation of this kind. Returns 1
  // when both pieces exist ({this, other}), else 0 with this holding the whole curve.
  int split_into(double t, const Point3 *point, SplineCurveImpl *other, SplineCurveImplPair *pair);

  SplineCurveData *spline = nullptr;
  double fit_tolerance = SPLINE_CURVE_DEFAULT_TOLERANCE;
  SurfaceDef *surface1 = nullptr;
  SurfaceDef *surface2 = nullptr;
  ParamCurveData *param_curve1 = nullptr;
  ParamCurveData *param_curve2 = nullptr;

 protected:
  // The (u, v) hint of surface 1 or 2 at parameter t from its parameter curve; null without one
  // or without t.
  const Param2 *surface_hint(int which, const double *t, Param2 *out) const;
  // Counted entry of the evaluations.
  static void count_evaluation() { curve_evaluation_count_step(); }
};

// The curvature vector ((d1 x d2) x d1) / |d1|^4; zero where d1 vanishes.
Vector3 &spline_curve_curvature_vector(Vector3 &out, const Vector3 &d1, const Vector3 &d2);
// Moves the surfaces and parameter curves of from into to (to's are destroyed first).
void spline_curve_impl_move_fields(SplineCurveImpl *from, SplineCurveImpl *to);
