#pragma once
// SurfacePairMarchProblem: the march problem of two surfaces of which at least one is a spline
// surface. It makes the start items of the marcher (with their crossing directions, or the branch
// directions of a touching contact), finds where a parameter line of one side meets the other
// surface, fits the traced chains into intersection curves and turns a point kept on its own into
// a contact record. Its start points look at the normal cones of the spline sides
// (spline_surface_marcher.cpp), for the SplineSurfaceMarcher that keeps the sides' patches.
//
// A passive side (made by the `which` argument) keeps its surface: it is read for line hits,
// normals and point results, but its points carry no parameters and it is never marched.

#include "surfint/marching/march_problem.h"

// The start kinds of this problem, the kind argument of SurfaceMarcher::add_start_point; they are
// the MarchPointKind integers.
enum SsiStartKind : int {
  SSI_START_CROSSING = 0,  // on both surfaces, where they are expected to cross
  SSI_START_ON_BOTH = 1,   // on both surfaces, where they are expected to touch
  SSI_START_ISOLATED = 2,  // on both surfaces, an isolated point without start directions
  SSI_START_ON_A = 3,      // given on A only
  SSI_START_ON_B = 4,      // given on B only
  SSI_START_SEED_A = 5,    // a seed given on A only; made like SSI_START_ON_A
  SSI_START_SEED_B = 6,    // a seed given on B only; made like SSI_START_ON_B
  SSI_START_INVALID = 7,   // no start item
};

// |nA x g_x_axis| below this makes a point result's section plane normal nA x g_y_axis instead:
// the two axes then meet nA at 30 degrees or more.
constexpr double SSI_POINT_AXIS_FALLBACK = 0.5;

// The normal-cone angle against which start points are chosen: the march_start_step option times
// the factor (radians), raised to the minimum. The minimum bounds how often a strongly curved
// patch is cut before its pieces count as flat.
constexpr double SSI_START_ANGLE_FACTOR = 0.5;
constexpr double SSI_START_MIN_ANGLE = 0.1;

class SurfacePairMarchProblem : public MarchProblem {
 public:
  // As MarchProblem: side i is active when which is -1 or i (a null surface makes its side absent).
  SurfacePairMarchProblem(const SurfaceDef *a, const SurfaceDef *b, int which);

  // The crossings of the line's curve with the other side's surface (the marcher's patch of it
  // when it keeps one) between the line's ends.
  IntersectionPoint *line_hits(MarchLine *line, SurfaceMarcher *marcher) override;
  // Where a spline side of the marcher's box turns more than the start angle, a start point on
  // it, queued at the front of the marcher's point list: its first branch, or null.
  MarchPoint *start_point(SurfaceMarcher *marcher) override;
  // The start item at p of an SsiStartKind (parameters found from p on an active side where
  // null): a crossing gets an arriving and a leaving branch along nA x nB; a point where the
  // normals are parallel is analysed as a contact (kind 1 with four branches, or an isolated
  // kind 2 with one empty branch); a one-sided start one empty branch. Null for kind 7, a kind-1
  // point whose normals cross, a contact with a zero normal, a one-sided kind on a passive side.
  MarchCurvePoint *make_point(const Point3 *p, const Param2 *uv_a, const Param2 *uv_b, int kind) override;
  // As the base, and only where the curve between the two follows the arc they span
  // (march_arc_follows_curve).
  int can_join(MarchPoint *from, MarchPoint *to) override;
  // An IntersectionCurveFitter over A and B at g_fit_tolerance; a passive side passes null
  // parameters.
  CurveFitter *make_curve(int count, const Point3 *points, const UnitVector3 *tangents, const Param2 *params_a,
                          const Param2 *params_b) override;
  // The contact record of a point kept on its own, inside box: all codes REL_NONE where the
  // normals cross or vanish, else the sides' codes from their section curvatures.
  SurfaceIntersection *point_result(MarchPoint *point, const Box3 *box) override;
};

// The contact analysis of a start item whose normals (stored in it) are parallel, with its
// parameters on A and B (null on a side without them): kind 1 with the four branches of the two
// directions along which the surfaces' normal curvatures agree, in the order t1, -t1, t2, -t2
// (each pair with one sense, the pairs with different senses); kind 2 with one empty branch where
// the curvature difference keeps one sign; the item deleted and null where a normal vanishes.
MarchCurvePoint *ssi_touching_analysis(const SurfacePairMarchProblem *problem, MarchCurvePoint *item,
                                       const Param2 *uv_a, const Param2 *uv_b);
