#pragma once
// SurfaceDef: the abstract value class behind every surface. One object defines one surface of one
// kind completely: its shape, its parametrisation by (u, v), the sense of its normal, and how it is
// printed. Entities embed one by value; other holders own heap copies made by clone() and free them
// with delete.
//
// Conventions of every kind:
// - First derivatives are passed as an array of two vectors {Su, Sv}, second derivatives as an
//   array of three {Suu, Suv, Svv}. Optional outputs may be null and are then not computed.
// - The surface normal (normal_at_point, normal_at_param) gives the sense; is_left_handed() is 1
//   when it is opposite to Su x Sv.
// - Curvatures are measured against the surface normal N: along a unit tangent d the normal
//   curvature is -(N . S_dd) / |S_d|^2, positive where the surface bends away from N (a sphere with
//   outward normal has +1/radius).
// - Parameters answered by param_of_point are not moved into u_range/v_range: an angle may come
//   out one period away; callers shift by period_u/period_v where they need a value inside.
// - Outputs are written through the caller's pointer, which is also returned; inputs are read
//   through const pointers. A null Transform pointer is the identity.
// - Operations marked "counted" first run surface_eval_count_step, which calls the host's
//   checkpoint every g_checkpoint_interval + 1 counted evaluations.

#include <cstdio>

#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class TextWriter;
class TraceOption;

enum SurfaceKind : int {
  SURF_PLANE = 1,
  SURF_CONE = 2,
  SURF_SPHERE = 3,
  SURF_TORUS = 4,
  SURF_SPLINE = 10,
  SURF_NORMAL_RULED = 20,
};

// Principal data at a point: orthogonal unit tangents with their normal curvatures.
struct CurvatureRecord {
  UnitVector3 dir1;
  double k1 = 0.0;
  UnitVector3 dir2;
  double k2 = 0.0;
};

// The cone of surface normals over a parameter region, as each kind estimates it.
struct NormalCone {
  UnitVector3 axis;
  double half_angle = 0.0;  // radians
  int split_direction = 0;  // 1 when the region is longer in u, 2 otherwise, 0 no preference
  int tag = 0;              // spline surfaces return the call's tag; the analytic kinds 0
  int reserved = 0;
};

// Number of counted evaluations since the checkpoint was last called, shared by every kind.
extern int g_surface_eval_count;
// Counted evaluations after which the checkpoint is called.
extern int g_checkpoint_interval;
extern TraceOption trace_surface_defs;

// The ends of the interval that stands for "no range" (u_range and v_range of a kind that cannot
// tell).
constexpr double SURFACE_NO_RANGE_LOW = -1.0e20;
constexpr double SURFACE_NO_RANGE_HIGH = 1.0e20;
// Half-angle of the default normal cone: no information, every direction.
constexpr double SURFACE_DEFAULT_CONE_ANGLE = 3.14159265358979323846;

// The checkpoint test of a counted operation: one comparison and one increment.
void surface_eval_count_step_slow(const char *location);
inline void surface_eval_count_step(const char *location) {
  if (g_surface_eval_count > g_checkpoint_interval) surface_eval_count_step_slow(location);
  ++g_surface_eval_count;
}

class SurfaceDef {
 public:
  SurfaceDef() = default;
  SurfaceDef(const SurfaceDef &) = default;
  SurfaceDef &operator=(const SurfaceDef &) = default;
  virtual ~SurfaceDef() = default;

  // A new heap copy of the same kind; the caller deletes it.
  virtual SurfaceDef *clone() const = 0;
  // 1 when other defines the same surface within the kind's tolerances. Default 0.
  virtual int equals(const SurfaceDef *other) const;
  // Changes this in place; every point keeps its (u, v). Kinds raise their own codes for a
  // transform they cannot take.
  virtual SurfaceDef *transform(const Transform *t) = 0;
  // Turns the sense of the normal in place.
  virtual SurfaceDef *reverse() = 0;

  // The box of the surface moved by t, clipped to limit. Default: a copy of limit, or the empty
  // box without one.
  virtual Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const;
  // The box of the part over region (the whole surface for null), moved by t. Default: empty.
  virtual Box3 *box_over(Box3 *out, const ParamBox *region, const Transform *t) const;
  // Counted. Default: x axis, SURFACE_DEFAULT_CONE_ANGLE, 0, 0, 0.
  virtual NormalCone *normal_cone(NormalCone *out, const ParamBox *region, int tag,
                                  const Transform *t) const;
  // 1 for free-form kinds whose edges carry parameter curves; 0 for the analytic kinds.
  virtual int needs_param_curves() const;
  // 1 when a point of the surface is known only through its parameters (the spline kind, which
  // the n-sided patch is one of); 0 for the analytic kinds and the normal-ruled kind, whose
  // points find their parameters from their positions.
  int is_parametric() const { return kind() == SURF_SPLINE ? 1 : 0; }

  // The surface normal at the point of the surface nearest p; the null vector where undefined.
  virtual UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *p,
                                       const Param2 *guess) const = 0;
  // As normal_at_point, with a fallback where the kind has one. Counted.
  virtual UnitVector3 *safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                            const Param2 *guess) const;
  virtual void curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1,
                                   UnitVector3 *dir2, double *k2, const Param2 *guess) const = 0;
  // The normal curvature in the tangent direction perpendicular to the unit tangent d. Counted.
  virtual double curvature_across_at_point(const Point3 *p, const UnitVector3 *d,
                                           const Param2 *guess) const;
  // The point of the surface nearest p with its normal, curvature and parameter; every output
  // optional, but a caller that asks for the curvature or the parameter also asks for the foot.
  virtual void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                             CurvatureRecord *curvature, const Param2 *guess,
                             Param2 *param) const = 0;
  // Counted. Default: the guess, or (0, 0).
  virtual Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const;
  // The parameter displacement whose image at `at` is the tangent v. Counted. Default (0, 0).
  virtual ParamVec2 *param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const;
  // Position and derivatives at uv, each only when asked. Counted. Default: all zero.
  virtual void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const;
  virtual Point3 *point_at_param(Point3 *out, const Param2 *uv) const;
  // Default: unit(Su x Sv), negated on a left-handed surface.
  virtual UnitVector3 *normal_at_param(UnitVector3 *out, const Param2 *uv) const;
  virtual UnitVector3 *safe_normal_at_param(UnitVector3 *out, const Param2 *uv) const;
  // Default: from the derivatives by surface_principal_curvatures, turned to the surface normal.
  virtual void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                   UnitVector3 *dir2, double *k2) const;
  virtual double curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const;

  virtual int is_periodic_u() const;
  virtual int is_periodic_v() const;
  virtual int is_closed_u() const;
  virtual int is_closed_v() const;
  virtual double period_u() const;  // 0 when not periodic
  virtual double period_v() const;
  // The parameter box of the surface, or of its part inside limit where the kind can tell.
  virtual ParamBox *param_box(ParamBox *out, const Box3 *limit) const;
  virtual Interval *u_range(Interval *out, const Box3 *limit) const;
  virtual Interval *v_range(Interval *out, const Box3 *limit) const;
  // 1 when the curve of constant u (v) collapses to a point.
  virtual int is_degenerate_at_u(double u) const;
  virtual int is_degenerate_at_v(double v) const;
  virtual int is_left_handed() const;
  // The curve of constant v running in u (constant u running in v) with that parameter, as a new
  // heap definition; null where the kind cannot make it.
  virtual CurveDef *iso_curve_at_v(double v) const;
  virtual CurveDef *iso_curve_at_u(double u) const;
  // 1 when p lies on the surface within max(tol, g_resolution); param, when given and the answer
  // is 1, receives the point's parameter.
  virtual int contains_point(const Point3 *p, double tol, const Param2 *guess,
                             Param2 *param) const = 0;
  virtual SurfaceKind kind() const = 0;
  // The kind's registry name.
  virtual const char *kind_name() const = 0;
  // The kind tag and the fields to the current model stream. Until the model-file streams exist
  // the base raises MSG_STREAM_NO_FORM rather than write a record that could not be read back.
  virtual void save() const;
  // The kind name, a separator and the fields, each followed by a separator, in journal text.
  virtual TextWriter *journal_write(TextWriter *writer) const = 0;
  // Labelled multi-line print of the fields; nothing for a null stream.
  virtual void debug_print(const char *label, FILE *stream) const = 0;

  // Counted: curvatures_at_point into a record.
  CurvatureRecord *curvature_record_at_point(CurvatureRecord *out, const Point3 *p,
                                             const Param2 *guess) const;
  CurvatureRecord *curvature_record_at_param(CurvatureRecord *out, const Param2 *uv) const;
  // Counted: param_vector made a unit parameter direction (null for a displacement shorter than
  // g_direction_tolerance).
  ParamDir2 *param_direction(ParamDir2 *out, const Vector3 *v, const Param2 *at) const;
  // The normal curvature along the tangent part of dir at (the foot of) p: the curvature across
  // the direction perpendicular to it. 0 where dir has no tangent part.
  double normal_curvature(const Point3 *p, const Vector3 *dir, const Param2 *hint) const;
  Point3 *position_at(Point3 *out, const Param2 *uv) const { return point_at_param(out, uv); }
};

// clone() of def, or null for null.
SurfaceDef *surface_def_clone(const SurfaceDef *def);

// Principal data from first and second derivatives, measured against unit(Su x Sv); dir1 x dir2
// points along it. Raises MSG_SURFACE_CURVATURE_UNDEFINED when the principal-direction equation
// has no real roots beyond the tolerance.
void surface_principal_curvatures(const Vector3 *d1, const Vector3 *d2, UnitVector3 *dir1,
                                  double *k1, UnitVector3 *dir2, double *k2);
// The curvature across the unit tangent d from the principal data: that of the direction
// perpendicular to d.
double surface_curvature_across(const UnitVector3 &d, const UnitVector3 &dir1, double k1,
                                const UnitVector3 &dir2, double k2);

// The value of a periodic parameter moved by whole periods (each move in one step): downwards
// while it is at or above range.high, then upwards while it is at or below range.low; callers
// accept it when it is then below range.high. Raises
// MSG_SURFACE_PARAM_OUT_OF_RANGE for a value, range end or period that is not finite (or a period
// that is not positive).
double surface_wrap_param(double value, const Interval &range, double period);

// --- helpers of the analytic kinds ------------------------------------------------------------

// The distance within which contains_point takes a point to lie on the surface: max(tol,
// g_resolution).
inline double surface_contains_tolerance(double tol) {
  return tol > g_resolution ? tol : g_resolution;
}

// The angle in [0, pi] between two unit vectors; 0 where rounding puts their product outside
// [-1, 1].
double surface_angle_between(const UnitVector3 &a, const UnitVector3 &b);

// Fills a normal cone of an analytic kind: the axis moved by t, the half angle and the split
// direction as given, tag and reserved 0.
NormalCone *surface_normal_cone_fill(NormalCone *out, const UnitVector3 &axis, double half_angle,
                                     int split_direction, const Transform *t);

// The box_within of a kind that has already been moved: the box over its param_box (within
// region_limit, or the whole surface for null), clipped to limit.
Box3 *surface_box_within_moved(Box3 *out, const SurfaceDef &moved, const Box3 *region_limit,
                               const Box3 *limit);
