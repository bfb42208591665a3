// Crossings that fall exactly on a knot: a spline curve through a plane at each of its interior
// knots, and lines through a spline surface along its interior knot line, in both directions. Each
// span of the solve sees such a crossing at its end; the crossing must come out once, where the
// curve's own evaluation puts it.
#include <gtest/gtest.h>

#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

namespace {

constexpr double AGREEMENT = 1e-9;

std::vector<IntersectionPoint> records_of(IntersectionPoint *list) {
  std::vector<IntersectionPoint> out;
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next) out.push_back(*r);
  lib_free_intersection_points(list);
  return out;
}

double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

// A clamped cubic over [0, 1] with interior knots at the quarters whose y is its parameter (the
// control points sit at the knots' Greville abscissae) and whose x and z wave: it crosses the plane
// y = c at parameter c.
SplineCurveData *cubic_with_y_its_parameter() {
  const std::vector<double> knots = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
  const int degree = 3, count = static_cast<int>(knots.size()) - degree - 1;
  std::vector<Point3> points;
  for (int i = 0; i < count; ++i) {
    const double greville = (knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0;
    points.emplace_back(0.3 * (i % 2), greville, i % 3 == 0 ? 0.5 : -0.2 * i);
  }
  return SplineCurveData::from_arrays(degree, 0, 0, 0, count, points.data(), nullptr, 0.0,
                                      static_cast<int>(knots.size()), knots.data(), g_numeric_tolerance, nullptr);
}

TEST(CsiKnotCrossing, SplineCurveCrossesAPlaneAtEachInteriorKnot) {
  const SplineCurveDef curve(cubic_with_y_its_parameter(), 0.0, nullptr, nullptr, nullptr, nullptr);
  for (double knot : {0.25, 0.5, 0.75}) {
    for (double sense : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "knot " << knot << " normal y " << sense);
      const Point3 root(0.0, knot, 0.0);
      const Vector3 normal(0.0, sense, 0.0);
      const PlaneDef plane(&root, &normal);
      CurveBounds bounds(&curve, nullptr, nullptr);
      const std::vector<IntersectionPoint> found = records_of(csi_intersect(&curve, &plane, &bounds, nullptr));
      ASSERT_EQ(found.size(), 1u);
      Point3 at_knot;
      curve.point_at(&at_knot, knot, 0, 0);
      EXPECT_NEAR(found[0].parameter, knot, AGREEMENT);
      EXPECT_LT(distance(found[0].position, at_knot), AGREEMENT);
      // y rises with the parameter: from the side the normal leaves to the side it points to.
      EXPECT_EQ(found[0].relation_before, sense > 0 ? CS_INSIDE : CS_OUTSIDE);
      EXPECT_EQ(found[0].relation_after, sense > 0 ? CS_OUTSIDE : CS_INSIDE);
    }
  }
}

// The saddle patch has its interior knot line at v = 1; lines through its points there, upright and
// slanted across the knot line, either way along.
TEST(CsiKnotCrossing, LineCrossesASplineSurfaceOnItsKnotLine) {
  const SplineSurfaceDef saddle(splgeom::saddle_holder());
  const Vector3 directions[] = {Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(0, 0.6, 0.8), Vector3(0, -0.6, -0.8),
                                Vector3(0.3, -0.5, 0.81)};
  for (double u : {0.1, 0.5, 0.7, 0.95}) {
    for (const Vector3 &direction : directions) {
      SCOPED_TRACE(testing::Message() << "u " << u << " direction " << direction.x << " " << direction.y << " "
                                      << direction.z);
      const Param2 uv(u, 1.0);
      Point3 on_knot_line;
      saddle.point_at_param(&on_knot_line, &uv);
      const UnitVector3 along(direction);
      Point3 root;
      Vector3 back;
      point3_add_vec(root, on_knot_line, vec3_scale(back, -1.0, along));
      const LineDef line(&root, &along, 1.0);
      CurveBounds bounds(&line, nullptr, nullptr);
      const std::vector<IntersectionPoint> found = records_of(csi_intersect(&line, &saddle, &bounds, nullptr));
      ASSERT_EQ(found.size(), 1u);
      EXPECT_NEAR(found[0].parameter, 1.0, AGREEMENT);
      EXPECT_LT(distance(found[0].position, on_knot_line), AGREEMENT);
      EXPECT_NE(found[0].relation_before, found[0].relation_after);
    }
  }
}

}  // namespace
