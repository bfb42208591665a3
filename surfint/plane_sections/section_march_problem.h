#pragma once
// SectionMarchProblem: the part the two marched outline problems (spline surfaces and tori)
// share: the surface as side 0 with side 1 absent, the view, and the making of outline points and
// curves.

#include "surfint/marching/march_problem.h"
#include "surfint/plane_sections/plane_section.h"

class SectionMarchProblem : public MarchProblem {
 public:
  // The surface (not owned) as side 0; a copy of the view.
  SectionMarchProblem(const SurfaceDef *surface, const SectionPlane &view_);

  // section_make_point.
  MarchCurvePoint *make_point(const Point3 *position, const Param2 *a, const Param2 *b, int kind) override;
  // section_make_curve.
  CurveFitter *make_curve(int count, const Point3 *points, const UnitVector3 *tangents, const Param2 *params_a,
                          const Param2 *params_b) override;

  SectionPlane view;
};

// The outline point at P (parameters a on side 0's surface, found from P when null): for an
// ordinary point a leaving and an entering branch along the outline, for end and start points
// one branch without tangent; null for the kinds an outline has none of (4, 6, 7 and 1) and
// where the surface has no normal.
MarchCurvePoint *section_make_point(const SectionMarchProblem *problem, const Point3 *P, const Param2 *a, int kind);
// An OutlineCurveFitter over side 0's surface and the view with g_fit_tolerance.
CurveFitter *section_make_curve(const SectionMarchProblem *problem, int count, const Point3 *points,
                                const UnitVector3 *tangents, const Param2 *params_a);
