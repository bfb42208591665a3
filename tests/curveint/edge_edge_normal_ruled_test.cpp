// Edge-edge intersection of a fitted spline edge made on a normal-ruled surface: the surface swept
// by the +z normals of the plane z = 0 along the circle of radius 2 about the origin. A curve
// made on that surface is evaluated on it, that is on the circle, so the spline edge is an arc of
// the circle; the edge intersector meets the other edge through the surface, whose meetings with
// curves lie on the circle. Straight edges cross the arc in the base plane and out of it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curveint/curve_pair_lists.h"
#include "curveint/edge_intersect_edge.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/settings/tolerance.h"
#include "tests/curveint/edge_pair_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using namespace edge_pairs;
using EdgeEdgeNormalRuled = RolledBackStepTest;

constexpr double FIT_TOLERANCE = 1e-6;

TEST_F(EdgeEdgeNormalRuled, AFittedSplineOnTheSurfaceMeetsStraightEdges) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1), major(2, 0, 0);
  const UnitVector3 axis(0, 0, 1);
  const PlaneDef base(&origin, &up);
  const EllipseDef circle(&origin, &axis, &major, 1.0);
  const NormalRuledSurfaceDef ruled(&circle, &base, nullptr);
  const SplineCurveDef fitted(curve_def_approximate(&circle, Interval(-0.5, 1.0), FIT_TOLERANCE, nullptr),
                              FIT_TOLERANCE, &ruled, nullptr, nullptr, nullptr);
  struct Case {
    const char *name;
    double angle;       // of the meeting on the circle
    Vector3 direction;  // of the straight edge through it
  } cases[] = {{"across the arc in the base plane", 0.3, Vector3(1, -0.5, 0)},
               {"across the arc out of the base plane", 0.8, Vector3(0.3, 0.4, 1)},
               {"along the arc's tangent, tilted up", -0.2, Vector3(-std::sin(-0.2), std::cos(-0.2), 0.5)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 meeting(2 * std::cos(c.angle), 2 * std::sin(c.angle), 0);
    Point3 start, end;
    Vector3 step;
    point3_add_vec(end, meeting, c.direction);
    point3_add_vec(start, meeting, vec3_scale(step, -1.0, c.direction));
    Edge *arc = spline_edge(fitted);
    Edge *line = line_edge(start, end);
    CurvePairPoint *list = nullptr;
    ASSERT_EQ(edge_intersect_edge(arc, line, &list, g_resolution, g_direction_tolerance), 0);
    std::vector<CurvePairPoint> found;
    for (const CurvePairPoint *r = list; r != nullptr; r = r->next) found.push_back(*r);
    intersection_list_free(&list);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LT(gap(found[0].position, meeting), g_resolution);
    EXPECT_LT(gap(point_on(curve_of(arc), found[0].param_a), meeting), g_resolution);
    EXPECT_LT(gap(point_on(curve_of(line), found[0].param_b), meeting), g_resolution);
  }
}

}  // namespace
