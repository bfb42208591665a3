#pragma once
// PatchSide: one boundary side of an n-sided patch. A side answers, for its side parameter t in
// [0, 1], the boundary point C(t) with two derivatives and the unit ribbon normal N(t) with two
// derivatives (the kinds in patch_side_kinds.h); from these and its neighbours' tangents the base
// builds the data at its two ends and the cross-boundary derivative D(t) that the patch's corner
// interpolants need. It also keeps its domain data and the current point's results, so that the
// patch keeps no per-side arrays of its own. All derivatives are taken with respect to t.

#include "runtime/values/box3.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

class CurveDef;
struct Transform;

// The Newton passes of a side projection, and the shortened steps it tries in a row before it
// gives up.
constexpr int g_side_project_iteration_cap = 30;
constexpr int g_side_project_backtrack_cap = 8;

class PatchSide {
 public:
  // The six end vectors start at zero; the factor scales the axis corrections of the twists.
  explicit PatchSide(double factor);
  PatchSide(const PatchSide &) = default;
  PatchSide &operator=(const PatchSide &) = delete;
  virtual ~PatchSide() = default;

  // Moves the kind's curve or surface point to the stored t.
  virtual void param_changed(double t) = 0;
  // Evaluates the kind's point to min(order, 2) derivatives.
  virtual void evaluate_point(int order) = 0;
  // The foot of the perpendicular from x on the side, from the side parameter start: 1 when it
  // was found; the side's parameter is the last one tried. The base runs a Newton iteration.
  virtual int project_point(const Point3 *x, double start);
  virtual int has_axis() const = 0;
  // Forgets what the side keeps between evaluations.
  virtual void reset() {}
  virtual PatchSide *clone() const = 0;
  virtual const Point3 *point() const = 0;
  virtual Vector3 *first_derivative(Vector3 *out) const = 0;
  virtual Vector3 *second_derivative(Vector3 *out) const = 0;
  virtual Vector3 *normal(Vector3 *out) = 0;
  virtual Vector3 *normal_derivative(Vector3 *out) = 0;
  // Zero unless the kind says otherwise.
  virtual Vector3 *normal_second_derivative(Vector3 *out);
  virtual int is_simple() const = 0;
  virtual Box3 *box(Box3 *out) = 0;
  // The derivative along the side of the ribbon's tangent that runs in direction w.
  virtual Vector3 *transverse(Vector3 *out, const Vector3 *w) = 0;
  virtual void transform(const Transform *t) = 0;
  // A new curve of the side, owned by the caller, and its parameter range.
  virtual CurveDef *as_curve(double *low, double *high) const = 0;

  // Stores t, marks D stale and moves the kind's point.
  void set_param(double t);
  // D to order (when stale) and the kind's point to order.
  void evaluate(int order);
  // Replaces the side in *slot (deleted) by a clone of this one.
  void clone_into(PatchSide **slot) const;
  // The domain data of side i of a patch with angle alpha, and the end data of both ends from the
  // neighbours' tangents at the shared corners; an axis given corrects the working twist there.
  void setup_corners(int i, double alpha, double cos_alpha, const Vector3 *previous_tangent,
                     const UnitVector3 *previous_axis, const Vector3 *next_tangent,
                     const UnitVector3 *next_axis);
  // The end data at t = 0 (start) or any other t (end) from the neighbour's tangent there.
  void set_corner(double t, const Vector3 *neighbour_tangent);
  // unit(N x C') at the current t, and its derivative when asked.
  void end_axis(Vector3 *axis, Vector3 *axis_derivative);
  // D, and D' and D'' as order asks (1, 2, 3), at the current t.
  void evaluate_cross(int order);
  // The side parameter of x's foot when that lies strictly nearer x than both ends; else -1 when
  // the start is strictly nearer than the end, 2 otherwise.
  double locate_point(const Point3 *x, double start);

  double factor;
  int level = -1;
  Vector3 D = Vector3(0, 0, 0), D1 = Vector3(0, 0, 0), D2 = Vector3(0, 0, 0);
  Point3 start_point = Point3(0, 0, 0), end_point = Point3(0, 0, 0);
  Vector3 start_cross, end_cross;  // E and F
  Vector3 start_twist, end_twist;
  Vector3 work_start_twist, work_end_twist;  // T0 and T1, after the axis corrections
  int cubic_valid = 0;
  Vector3 a3 = Vector3(0, 0, 0), a2 = Vector3(0, 0, 0), a1 = Vector3(0, 0, 0),
          a0 = Vector3(0, 0, 0);
  double sin_normal = 0.0, cos_normal = 1.0;  // the domain normal of the side
  double sin_corner = 0.0, cos_corner = 1.0;
  Param2 corner = Param2(0.0, 0.0);  // the domain corner at the side's start
  double t = 0.0;
  double t_u = 0.0, t_v = 0.0, t_uu = 0.0, t_uv = 0.0, t_vv = 0.0;
  // The corner interpolant of the corner at the side's start, with its partial derivatives in
  // s (along this side) and r (along the previous side, backwards from the corner).
  Vector3 R = Vector3(0, 0, 0), R_s = Vector3(0, 0, 0), R_r = Vector3(0, 0, 0),
          R_ss = Vector3(0, 0, 0), R_sr = Vector3(0, 0, 0), R_rr = Vector3(0, 0, 0);
};
