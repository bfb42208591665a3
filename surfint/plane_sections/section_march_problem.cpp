/*
 * Makes the points and curves the marcher asks for while it follows the outline of one surface
 * under a view. The two overrides drop the second surface's parameters, since side 1 is null, and
 * pass the work to free functions that read side 0 and the stored view. That same view gives an
 * ordinary point its tangent and goes to the fitter of the curve.
 */
#include "surfint/plane_sections/section_march_problem.h"

#include "geometry/surfaces/surface_def.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "surfint/marching/march_constants.h"
#include "surfint/plane_sections/outline_curve_fitter.h"

SectionMarchProblem::SectionMarchProblem(const SurfaceDef *surface, const SectionPlane &view_)
    : MarchProblem(surface, nullptr, 0), view(view_) {}

MarchCurvePoint *SectionMarchProblem::make_point(const Point3 *position, const Param2 *a, const Param2 *,
                                                 int kind) {
  return section_make_point(this, position, a, kind);
}

CurveFitter *SectionMarchProblem::make_curve(int count, const Point3 *points, const UnitVector3 *tangents,
                                             const Param2 *params_a, const Param2 *) {
  return section_make_curve(this, count, points, tangents, params_a);
}

MarchCurvePoint *section_make_point(const SectionMarchProblem *problem, const Point3 *P, const Param2 *a, int kind) {
  // These kinds are refused before anything is evaluated or allocated, so a junction has to be
  // built directly, as torus_section_crossing_point does.
  if (kind == MARCH_POINT_CUT_ONCE_1 || kind == MARCH_POINT_START_1 || kind == MARCH_POINT_SUPPLIED ||
      kind == MARCH_POINT_JUNCTION)
    return nullptr;
  const SurfaceDef *surface = problem->sides[0].surface;
  Param2 uv;
  if (a == nullptr) a = surface->param_of_point(&uv, P, nullptr);
  UnitVector3 normal;
  surface->normal_at_point(&normal, P, a);
  // This turns away ordinary points alone: end and start points take no tangent below and are made
  // whatever length the normal has.
  if (kind == MARCH_POINT_ORDINARY && vec3_length(normal) == MARCH_ZERO_CONSTANT) return nullptr;
  auto *point = new MarchCurvePoint(P, a, nullptr, kind);
  point->normals[0] = normal;
  if (kind != MARCH_POINT_ORDINARY) {
    // An end or a start point: one branch without a direction.
    point->add_branch(new MarchPoint(nullptr, nullptr, nullptr), nullptr);
    return point;
  }
  const UnitVector3 T = outline_tangent(P, surface, &problem->view, nullptr, a);
  ParamDir2 direction;
  const Vector3 t = T;
  surface->param_direction(&direction, &t, a);
  // Both branches carry the same tangent and direction, not opposite ones; the direction code
  // alone tells them apart.
  auto *leaving = new MarchPoint(&T, &direction, nullptr);
  leaving->direction_code = MARCH_BRANCH_LEAVING;
  point->add_branch(leaving, nullptr);
  auto *entering = new MarchPoint(&T, &direction, nullptr);
  entering->direction_code = MARCH_BRANCH_ENTERING;
  point->add_branch(entering, leaving);
  return point;
}

CurveFitter *section_make_curve(const SectionMarchProblem *problem, int count, const Point3 *points,
                                const UnitVector3 *tangents, const Param2 *params_a) {
  return new OutlineCurveFitter(problem->sides[0].surface, problem->view, count, points, tangents, g_fit_tolerance,
                                params_a);
}
