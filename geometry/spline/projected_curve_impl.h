#pragma once
// ProjectedCurveImpl: the implementation of a curve made by projecting a driving curve (any
// CurveDef) onto one surface along the surface normals. The exact point at t is the foot on the
// surface of the driving point whose foot lies in the fitted spline's normal plane at t. The
// driving curve's parameter runs over driving_range, which the spline's range maps onto
// linearly; splitting divides it and joining adds the second piece's length to it.
// side 1: the curve lies on surface1 with param_curve1, 0: on surface2 with param_curve2; the
// other slot may hold a second surface the curve also lies on.

#include "geometry/spline/spline_curve_impl.h"
#include "runtime/values/interval.h"

extern const char *const PROJECTED_CURVE_CLASS_NAME;

// The exact evaluation settles when the foot is this multiple of g_resolution from the plane.
constexpr double PROJECTED_CURVE_CONVERGENCE_FACTOR = 0.01;
constexpr int PROJECTED_CURVE_PLANE_STEPS = 400;
constexpr int PROJECTED_CURVE_MAX_STEPS = 200;
// A step against the previous one and longer than this multiple of it is replaced by the
// previous one times the damping factor: an oscillation is made to shrink.
constexpr double PROJECTED_CURVE_DAMPING_LIMIT = 1.0;
constexpr double PROJECTED_CURVE_DAMPING_FACTOR = -0.5;
// c_1 of the foot's rate of travel and of the step: 1 makes them exact.
constexpr double PROJECTED_CURVE_UNIT = 1.0;

class ProjectedCurveImpl final : public SplineCurveImpl {
 public:
  ProjectedCurveImpl() = default;
  // The range copied, the driving curve and surfaces cloned, the spline and parameter curves
  // taken over.
  ProjectedCurveImpl(const CurveDef *driving_curve, const Interval *driving_range,
                     SplineCurveData *spline, double fit_tolerance, const SurfaceDef *surface1,
                     const SurfaceDef *surface2, int side, ParamCurveData *param_curve1,
                     ParamCurveData *param_curve2);
  ~ProjectedCurveImpl() override;

  const char *class_name() const override { return PROJECTED_CURVE_CLASS_NAME; }
  // Also the driving curves, the ends of their ranges (within g_direction_tolerance) and side.
  int equals(const SharedDef *other) const override;
  // From version 103 the base fields, the driving curve, its range and side; before, warning
  // 18004 and the record of a plain curve on the side's surface.
  void save() const override;
  void debug_print_body(const char *label, int brief, FILE *stream) const override;
  ProjectedCurveImpl *clone() const override;
  // The base transform, then the driving curve's.
  void transform(const Transform *t) override;
  // The pieces' driving ranges meet at the driving parameter of the split point.
  void split(double t, const Point3 *point, SplineCurveImplPair *pair) override;
  void append(SplineCurveImpl *other) override;
  // 18008 when the foot does not settle within PROJECTED_CURVE_MAX_STEPS steps.
  void evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int approximate) const override;
  TextWriter *journal_write(TextWriter *writer) const override;

  // The driving parameter where the driving curve crosses the plane through point normal to the
  // unit normal, starting from the parameter that corresponds to the spline's t: first on the
  // driving curve's approximation, then exactly. 18008 after PROJECTED_CURVE_PLANE_STEPS steps.
  double driving_param_at_plane(const Point3 *point, const Vector3 *normal, double t) const;
  // The other slot than the side's gets a clone of surface and takes over param_curve; what was
  // there is destroyed.
  void set_other_surface(const SurfaceDef *surface, ParamCurveData *param_curve);

  CurveDef *driving_curve = nullptr;
  Interval driving_range = Interval(0.0, 0.0);
  int side = 1;

 private:
  const SurfaceDef *surface() const { return side == 1 ? surface1 : surface2; }
};

// The direction in which the foot g (normal h) on surface of the point c moves when c moves along
// the unit vector a, up to a positive factor; uv is the foot's (u, v) hint.
Vector3 &projected_foot_direction(Vector3 &out, const Point3 &c, const Vector3 &a,
                                  const SurfaceDef *surface, const Point3 &g,
                                  const UnitVector3 &h, const Param2 *uv);

enum class ProjectedFoot { SETTLED, HELD, FAILED };
// Moves the driving parameter u until the foot on surface of the driving point lies in the
// plane through point with the unit normal: SETTLED with the foot and its direction of travel
// (projected_foot_direction); HELD when the foot is held at the surface's boundary on the wrong side of the plane;
// FAILED after PROJECTED_CURVE_MAX_STEPS steps or a step longer than 1 / g_resolution. uv, when
// given, is the foot's (u, v) hint and receives the foot's (u, v).
ProjectedFoot projected_foot_in_plane(const CurveDef *driving_curve, const SurfaceDef *surface,
                                      const Point3 &point, const UnitVector3 &normal, double *u,
                                      Param2 *uv, Point3 *foot, Vector3 *direction);
