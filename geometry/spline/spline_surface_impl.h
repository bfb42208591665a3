#pragma once
// SplineSurfaceImpl: the shared implementation behind a SplineSurfaceDef. It always carries a
// rational B-spline approximation of the surface with the tolerance it follows the surface to;
// the kinds (exact, translational, revolved, the n-sided patch) say what the exact surface is.
// The base gives the behaviour every kind shares, and reaches the exact surface only through
// param_of_point and evaluate.
//
// Parameters, positions and derivatives are the handle's; the normal is the implementation's own
// (unit(Su x Sv)), which a reversed handle negates. Outputs passed as null are not computed.

#include <cstdio>

#include "geometry/spline/shared_impl.h"
#include "geometry/surfaces/surface_def.h"

struct SplineSurfaceData;
class SplineSurfaceDef;
class SplineSurfaceImpl;
class CurveDef;
class TextReader;
class TextWriter;
class NamedOption;
class TraceOption;

// Level 30: the foot-point iteration's start, result and a missed convergence; level 35: each of
// its iterations.
extern TraceOption trace_spline_surfaces;
constexpr unsigned SPLINE_SURFACE_TRACE_FOOT = 30;
constexpr unsigned SPLINE_SURFACE_TRACE_STEPS = 35;
// On: a spline surface's debug print asks its implementation for a brief print.
extern NamedOption opt_spline_surface_brief_print;

// The default fit tolerance (an empty implementation, a handle without one), the angle of the
// cone over an empty region and the tolerance of the spline comparison in equals; and the exact
// kind's own constant. Both 0, so that an old file's record, restored as the exact kind, is the
// spline itself.
constexpr double SPLINE_SURFACE_DEFAULT_TOLERANCE = 0.0;
constexpr double EXACT_SPLINE_SURFACE_TOLERANCE = 0.0;
// The foot-point iteration stops when P lies within this multiple of g_resolution of the normal
// line at the foot.
constexpr double SPLINE_SURFACE_CLOSENESS_FACTOR = 0.1;
constexpr int SPLINE_SURFACE_FOOT_ITERATIONS = 20;
// The point test widens the spline's tolerance by this multiple of the fit tolerance.
constexpr double SPLINE_SURFACE_POINT_TEST_WIDENING = 1.5;
// The suffix tried on a class name that the registry lacks.
extern const char *const SPLINE_SURFACE_CLASS_SUFFIX;

// The two pieces of a split in parameter order; either may be null.
struct SplineSurfaceImplPair {
  SplineSurfaceImpl *before = nullptr;
  SplineSurfaceImpl *after = nullptr;
};

class SplineSurfaceImpl : public SharedImpl {
 public:
  // Empty: no spline, the default tolerance.
  SplineSurfaceImpl() = default;
  // Takes the spline over.
  SplineSurfaceImpl(SplineSurfaceData *spline, double fit_tolerance);
  ~SplineSurfaceImpl() override;

  // 1 when the class names, the fit tolerances (exactly) and the splines agree.
  int equals(const SharedDef *other) const override;
  // A heading line with the label, then the body.
  void debug_print(const char *label, int brief, FILE *stream) const override;
  SplineSurfaceImpl *clone() const override = 0;
  // The spline's control points; the fit tolerance times the scale. Kinds move their own fields
  // first.
  void transform(const Transform *t) override;

  // The spline's u (v) knots moved by delta; kinds move their own intervals too.
  virtual void shift_u(double delta);
  virtual void shift_v(double delta);
  // Splits at u (v) into the pair through split_u_into (split_v_into) with a new empty
  // implementation of the kind; returns 1 when both pieces exist.
  virtual int split_u(double u, SplineSurfaceImplPair *pair) = 0;
  virtual int split_v(double v, SplineSurfaceImplPair *pair) = 0;
  // Joins other's surface onto the end of this one in u (v) and takes other's spline; the caller
  // releases other.
  virtual void append_u(SplineSurfaceImpl *other);
  virtual void append_v(SplineSurfaceImpl *other);

  virtual UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *p,
                                       const Param2 *guess) const;
  virtual void curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1,
                                   UnitVector3 *dir2, double *k2, const Param2 *guess) const;
  virtual double curvature_across_at_point(const Point3 *p, const UnitVector3 *d,
                                           const Param2 *guess) const;
  // The foot of p on the exact surface, refined from the spline's foot unless the spline is the
  // surface; the best iterate when the iteration does not settle.
  virtual void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                             CurvatureRecord *curvature, const Param2 *guess,
                             Param2 *param) const;
  virtual Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const = 0;
  // (du, dv) with du Su + dv Sv the tangential part of v at `at`; where Su and Sv are (nearly)
  // parallel, the component along the one that does not vanish (zero when both do).
  virtual ParamVec2 *param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const;
  // The exact surface: position, {Su, Sv} and {Suu, Suv, Svv}, each when asked.
  virtual void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const = 0;
  virtual Point3 *point_at_param(Point3 *out, const Param2 *uv) const;
  // unit(Su x Sv); the zero vector where it is shorter than g_direction_tolerance.
  virtual UnitVector3 *normal_at_param(UnitVector3 *out, const Param2 *uv) const;
  virtual void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                   UnitVector3 *dir2, double *k2) const;
  virtual double curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const;
  virtual int is_left_handed() const { return 0; }
  // Whether the surface is an n-sided patch, bounded by its sides rather than by its box: a
  // cheap test that evaluation asks at every point, where a cross-cast would cost more than the
  // evaluation's arithmetic.
  virtual bool is_sided_patch() const { return false; }
  // The spline curve the surface is built along, for the kinds that keep one; null otherwise.
  virtual const CurveDef *defining_curve() const { return nullptr; }
  // The first number of such a kind's own data; its callers read only its sign. 0 otherwise.
  virtual double defining_value() const { return 0.0; }
  // The curve of constant v running in u (constant u running in v) of the owner handle, as a new
  // heap definition.
  virtual CurveDef *iso_curve_at_v(double v, const SplineSurfaceDef *owner) const;
  virtual CurveDef *iso_curve_at_u(double u, const SplineSurfaceDef *owner) const;
  // 1 when p lies within tol of the exact surface; param, when given, receives its parameter.
  virtual int contains_point(const Point3 *p, double tol, const Param2 *guess,
                             Param2 *param) const;
  // The class name, a separator and the fields.
  virtual TextWriter *journal_write(TextWriter *writer) const = 0;
  // The debug print without its heading line.
  virtual void debug_print_body(const char *label, int brief, FILE *stream) const;

  // The spline's box grown by the fit tolerance on every side.
  virtual Box3 *box(Box3 *out) const;
  // Every unit normal of the spline lies within the cone; the tag is handed back.
  NormalCone *normal_cone(NormalCone *out, int tag) const;
  // The split shared by the kinds: other is a new empty implementation of this kind. Returns 1
  // when both pieces exist ({this before, other after}), else 0 with this holding the whole
  // surface ({this, null} or {null, this}).
  int split_u_into(double u, SplineSurfaceImpl *other, SplineSurfaceImplPair *pair);
  int split_v_into(double v, SplineSurfaceImpl *other, SplineSurfaceImplPair *pair);

  // The base fields: the spline, from version 103 the fit tolerance, a line break; and their
  // reading into an empty implementation.
  void save_fields() const;
  void restore_fields();
  TextWriter *journal_write_fields(TextWriter *writer) const;
  void journal_read_fields(TextReader *reader);
  void debug_print_fields(const char *label, int brief, FILE *stream) const;

  SplineSurfaceData *spline = nullptr;
  double fit_tolerance = SPLINE_SURFACE_DEFAULT_TOLERANCE;

 protected:
  // Counted entry of the evaluations marked so.
  static void count_evaluation(const char *location) { surface_eval_count_step(location); }
};
