#pragma once
// PlaneSectionMarchProblem: the outline of a spline surface for a view as a marching problem in
// the surface's parameter box (side 0; side 1 absent). It marches a private copy of the surface's
// spline; its line crossings come from the real roots of the patches' outline functions with one
// parameter fixed, and its start points cut boxes that reach over many knot spans along knot
// lines. plane_section_spline (plane_section.h) runs it.

#include <memory>
#include <vector>

#include "pointeval/polynomials/bivariate_polynomial.h"
#include "runtime/values/interval.h"
#include "surfint/plane_sections/section_march_problem.h"

class SplineSurfaceDef;

class PlaneSectionMarchProblem final : public SectionMarchProblem {
 public:
  // The surface is read, not copied, and must outlive the problem.
  PlaneSectionMarchProblem(const SplineSurfaceDef *surface, const SectionPlane &view_);
  ~PlaneSectionMarchProblem() override;

  void make_line_curve(MarchLine *line) override;
  IntersectionPoint *line_hits(MarchLine *line, SurfaceMarcher *marcher) override;
  MarchPoint *start_point(SurfaceMarcher *marcher) override;
  CurveFitter *make_curve(int count, const Point3 *points, const UnitVector3 *tangents, const Param2 *params_a,
                          const Param2 *params_b) override;

 private:
  // The span of one direction (u when along_u) containing value: the first whose high end is not
  // below it, the last when none.
  int span_index(double value, bool along_u, Interval *span) const;
  // The outline function of patch (i, j), built on first use.
  const BivariatePolynomial &patch_function(int i, int j);
  // The crossings of one patch's function along the line, ascending, in front of nothing.
  IntersectionPoint *span_hits(const Polynomial &p, const Interval &span, const MarchLine *line);

  const SplineSurfaceDef *given;
  std::unique_ptr<SplineSurfaceDef> own;  // the private copy side 0 marches
  int span_count_u;
  int span_count_v;
  std::vector<Interval> spans_u;  // the knot spans of the private surface
  std::vector<Interval> spans_v;
  std::vector<BivariatePolynomial> patches;
  std::vector<char> built;
};
