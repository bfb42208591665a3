// Lines and circles against a normal-ruled surface: the surface swept by the +z normals of the
// plane z = 0 along a defining curve in that plane. Near the x axis its side function is -y (the
// surface normal is D' x N = -y along +x), so a crossing's sides follow from the sign of dy/dt.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"

namespace {

constexpr double AGREEMENT = 1e-9;

const PlaneDef &base_plane() {
  static const Point3 origin(0, 0, 0);
  static const Vector3 up(0, 0, 1);
  static const PlaneDef plane(&origin, &up);
  return plane;
}

// The surface along the x axis.
NormalRuledSurfaceDef along_x_axis() {
  const Point3 origin(0, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const LineDef axis(&origin, &x, 1.0);
  return NormalRuledSurfaceDef(&axis, &base_plane(), nullptr);
}

std::vector<IntersectionPoint> records_of(IntersectionPoint *list) {
  std::vector<IntersectionPoint> out;
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next) out.push_back(*r);
  lib_free_intersection_points(list);
  return out;
}

struct LineCase {
  const char *name;
  Point3 root;
  UnitVector3 direction;
  int count;
  double parameter;  // of the one record
  int before, after;
};

// A line across the surface meets it where it meets the defining curve; a line that crosses the
// surface away from the curve (where the curve meets only the plane across the line, not the
// plane along it) meets nothing.
TEST(CsiKind20, LinesMeetTheSurfaceOnItsDefiningCurve) {
  const NormalRuledSurfaceDef surface = along_x_axis();
  const LineCase cases[] = {
      {"across the curve in the base plane, +y", Point3(2, -1, 0), UnitVector3(0, 1, 0), 1, 1.0, CS_OUTSIDE,
       CS_INSIDE},
      {"across the curve in the base plane, -y", Point3(2, 1, 0), UnitVector3(0, -1, 0), 1, 1.0, CS_INSIDE,
       CS_OUTSIDE},
      {"across the curve, tilted", Point3(2, -1, -1), UnitVector3(0, 1, 1), 1, std::sqrt(2.0), CS_OUTSIDE,
       CS_INSIDE},
      {"across the surface above the curve", Point3(2, -1, 1), UnitVector3(0, 1, 0), 0, 0, 0, 0},
      {"beside the curve", Point3(2, 1, 0), UnitVector3(0, 0, 1), 0, 0, 0, 0},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    const LineDef line(&c.root, &c.direction, 1.0);
    CurveBounds bounds(&line, nullptr, nullptr);
    const std::vector<IntersectionPoint> found = records_of(csi_intersect(&line, &surface, &bounds, nullptr));
    ASSERT_EQ(static_cast<int>(found.size()), c.count);
    if (c.count == 0) continue;
    EXPECT_NEAR(found[0].parameter, c.parameter, AGREEMENT);
    EXPECT_NEAR(found[0].position.x, 2.0, AGREEMENT);
    EXPECT_NEAR(found[0].position.y, 0.0, AGREEMENT);
    EXPECT_NEAR(found[0].position.z, 0.0, AGREEMENT);
    EXPECT_EQ(found[0].relation_before, c.before);
    EXPECT_EQ(found[0].relation_after, c.after);
    EXPECT_NEAR(found[0].surface_param.u, 2.0, AGREEMENT);
  }
}

// A circle in the base plane across the defining curve: two crossings, leaving the inside (y > 0)
// where y falls and entering it where y rises.
TEST(CsiKind20, CircleCrossesAtItsMeetingsWithTheCurve) {
  const NormalRuledSurfaceDef surface = along_x_axis();
  struct Case {
    const char *name;
    UnitVector3 normal;  // of the circle's plane: along the base normal, or across it
    Vector3 major;
  } cases[] = {{"in the base plane", UnitVector3(0, 0, 1), Vector3(1, 0, 0)},
               {"upright", UnitVector3(1, 0, 0), Vector3(0, 0, 1)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 centre(2, 0.5, 0);
    const EllipseDef circle(&centre, &c.normal, &c.major, 1.0, 1.0);
    CurveBounds bounds(&circle, nullptr, nullptr);
    const std::vector<IntersectionPoint> found = records_of(csi_intersect(&circle, &surface, &bounds, nullptr));
    // The upright circle passes through the surface (y = 0) at z = +-sqrt(0.75), above and below
    // the curve: nothing.
    std::vector<double> expected_x;
    if (c.normal.z == 1.0) expected_x = {2.0 - std::sqrt(0.75), 2.0 + std::sqrt(0.75)};
    ASSERT_EQ(found.size(), expected_x.size());
    for (const IntersectionPoint &r : found) {
      Point3 at;
      circle.point_at(&at, r.parameter, 0, 0);
      Vector3 d1;
      circle.derivative_at(&d1, r.parameter, 0, 0);
      EXPECT_NEAR(at.y, 0.0, AGREEMENT);
      EXPECT_NEAR(std::fabs(at.x - 2.0), std::sqrt(0.75), AGREEMENT);
      // Side -y: y falling is going out.
      EXPECT_EQ(r.relation_before, d1.y < 0 ? CS_INSIDE : CS_OUTSIDE);
      EXPECT_EQ(r.relation_after, d1.y < 0 ? CS_OUTSIDE : CS_INSIDE);
    }
    if (found.size() == 2) {
      EXPECT_LT(found[0].parameter, found[1].parameter);
    }
  }
}

// A defining curve that runs along the x axis up to a kink at the origin and then leaves it: a
// line along the axis lies in the surface up to the kink. The coincident side of the record at
// the kink is CS_ON inside the box and CS_ON_BEYOND_BOX outside it.
TEST(CsiKind20, CoincidentSideOutsideTheBoxIsBeyondTheBox) {
  const Point3 points[] = {Point3(-2, 0, 0), Point3(0, 0, 0), Point3(1, 1, 0)};
  const double knots[] = {0, 0, 0.5, 1, 1};
  const SplineCurveDef kinked(SplineCurveData::from_arrays(1, 0, 0, 0, 3, points, nullptr, 0.0, 5, knots,
                                                           g_numeric_tolerance, nullptr),
                              0.0, nullptr, nullptr, nullptr, nullptr);
  const NormalRuledSurfaceDef surface(&kinked, &base_plane(), nullptr);
  const Point3 origin(-3, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const LineDef line(&origin, &x, 1.0);
  const Box3 around_start(Interval(-3, -0.5), Interval(-1, 1), Interval(-1, 1));
  struct Case {
    const char *name;
    const Box3 *box;
    int kink_state;
  } cases[] = {{"no box", nullptr, CS_ON}, {"box short of the kink", &around_start, CS_ON_BEYOND_BOX}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveBounds bounds(&line, nullptr, nullptr);
    const std::vector<IntersectionPoint> found = records_of(csi_intersect(&line, &surface, &bounds, c.box));
    ASSERT_FALSE(found.empty());
    const IntersectionPoint &kink = found.back();
    EXPECT_NEAR(kink.position.x, 0.0, AGREEMENT);
    EXPECT_NEAR(kink.parameter, 3.0, AGREEMENT);
    EXPECT_EQ(kink.relation_before, c.kink_state);
  }
}

// A defining curve with a corner that touches the line there, straight on both sides: the touch's
// tangent range, set by curvatures that are both zero, reaches far past the curve's ends, and the
// curve is cut with the second plane over the part of that range it has. The line meets the
// surface at the corner.
TEST(CsiKind20, TouchAtACornerOfTheDefiningCurve) {
  const Point3 points[] = {Point3(-1, 1, 0), Point3(0, 0, 0), Point3(1, 1, 0)};
  const double knots[] = {0, 0, 0.5, 1, 1};
  const SplineCurveDef corner(SplineCurveData::from_arrays(1, 0, 0, 0, 3, points, nullptr, 0.0, 5, knots,
                                                           g_numeric_tolerance, nullptr),
                              0.0, nullptr, nullptr, nullptr, nullptr);
  const NormalRuledSurfaceDef surface(&corner, &base_plane(), nullptr);
  const Point3 origin(-2, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const LineDef line(&origin, &x, 1.0);
  CurveBounds bounds(&line, nullptr, nullptr);
  const std::vector<IntersectionPoint> found = records_of(csi_intersect(&line, &surface, &bounds, nullptr));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].parameter, 2.0, AGREEMENT);
  EXPECT_NEAR(found[0].position.x, 0.0, AGREEMENT);
}

}  // namespace
