#pragma once
// The outline curves of a surface for a view: the direction of the outline at a point, and the
// fitters that relax the points of a traced outline onto it and make its curve implementation
// (a curve on the surface with its parameter-space curve).

#include <vector>

#include "geometry/spline/curve_fitter.h"
#include "surfint/plane_sections/plane_section.h"

class SplineSurfaceDef;
class SurfaceDef;
class TraceOption;

// Level 35: every relaxation step with its point, normal, view vector, residual and step.
extern TraceOption trace_outline_fitting;
constexpr unsigned OUTLINE_FIT_TRACE_STEPS = 35;
// Newton steps of one relaxation onto the outline.
constexpr int OUTLINE_RELAX_MAX_STEPS = 20;
// A point where the gradient of N . V along the surface is below this share of the sum of the
// principal curvatures' magnitudes is taken as a self-crossing of the outline.
constexpr double OUTLINE_CROSSING_FRACTION = 1.0e-6;
// The share of the fit tolerance the fitted outline keeps to between its relaxed points: N . V
// grows with the distance from the outline at the rate of the surface's curvature across it, so a
// fit within the whole tolerance leaves it above 1e-6 where the surface bends sharply.
constexpr double OUTLINE_FIT_SHARE = 0.25;

// The outline's unit direction at X on the surface (hint: X's parameters, or null): the tangent
// along which N . V does not change to first order, oriented along previous when given, else so
// that the outline runs the same way round at every point of a chain.
UnitVector3 outline_tangent(const Point3 *X, const SurfaceDef *surface, const SectionPlane *view,
                            const Vector3 *previous, const Param2 *hint);

class OutlineCurveFitter : public CurveFitter {
 public:
  // The surface (read, not copied: it must outlive the fitter) and the view; count points
  // (negative: a closed ring) with their tangents and, when given, their parameters on the
  // surface, all copied; the fit tolerance, of which the fit keeps to OUTLINE_FIT_SHARE.
  OutlineCurveFitter(const SurfaceDef *surface, const SectionPlane &view, int count, const Point3 *points,
                     const UnitVector3 *tangents, double tolerance, const Param2 *params);

  // Newton steps across the outline from the sample's foot on the surface, at most
  // OUTLINE_RELAX_MAX_STEPS; then the tangent is the outline's there. 0 when the steps did not
  // come within g_resolution.
  int refine_sample(double tolerance, CurveFitSample *sample) override;
  // A SurfaceCurveImpl of the fit on the fitter's surface.
  SplineCurveImpl *make_impl() override;

 protected:
  SectionPlane view_;
  std::vector<Point3> points_;
  std::vector<Vector3> tangents_;
  std::vector<Param2> params_;
};

// The fitter of a spline outline: it relaxes on the private copy of the surface the outline
// problem marches, and puts its curves on the given surface with that surface's fit tolerance
// added to its own.
class SplineOutlineCurveFitter final : public OutlineCurveFitter {
 public:
  SplineOutlineCurveFitter(const SplineSurfaceDef *given, const SurfaceDef *surface, const SectionPlane &view, int count,
                           const Point3 *points, const UnitVector3 *tangents, double tolerance,
                           const Param2 *params)
      : OutlineCurveFitter(surface, view, count, points, tangents, tolerance, params), given_(given) {}

  SplineCurveImpl *make_impl() override;

 private:
  const SplineSurfaceDef *given_;
};
