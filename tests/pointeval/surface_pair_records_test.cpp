#include <gtest/gtest.h>

#include "curve_surface_fixtures.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/surface_pair_problem.h"
#include "surface_pair_fixtures.h"

namespace {

const Box3 k_region(Point3(-5, -5, -5), Point3(5, 5, 5));

// The working pair placed at a space point on both surfaces, its conic made and filed as an
// isolated point.
void file_isolated_point(SurfacePairProblem &problem, const Point3 &at) {
  SurfacePointPair &pair = problem.pair_conic.pair;
  ASSERT_EQ(pair.first.locate(at), 1);
  ASSERT_EQ(pair.second.locate(at), 1);
  ASSERT_EQ(problem.local_conic(), 1);
  ASSERT_NE(problem.add_isolated_point(&problem.pair_conic, g_unset_double), nullptr);
}

}  // namespace

// The bump z = -((x - 1/2)^2 + (y - 1/2)^2) / 2 touches the plane z = 0 from below at
// (1/2, 1/2, 0), both normals up: the plane lies in front of the bump on both sides, the bump
// behind the plane, whichever surface is A.
TEST(EmitIsolatedPoints, ABumpTouchingAPlane) {
  const Point3 contact(0.5, 0.5, 0.0);
  for (const bool plane_is_a : {true, false}) {
    SCOPED_TRACE(plane_is_a);
    surface_pair_fixture::Surface plane =
        surface_pair_fixture::spline(surface_pair_fixture::spline_plane(0.0));
    surface_pair_fixture::Surface bump =
        surface_pair_fixture::spline(csi_fixture::paraboloid_cap(0.0, 0.5));
    SurfaceAdaptor *a = plane_is_a ? plane.get() : bump.get();
    SurfaceAdaptor *b = plane_is_a ? bump.get() : plane.get();
    SurfacePairProblem problem(a, b, k_region, g_resolution);
    file_isolated_point(problem, contact);
    problem.emit_isolated_points();
    SurfaceIntersection *record = problem.results;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->next, nullptr);
    EXPECT_EQ(record->curve, nullptr);
    EXPECT_NEAR(record->start->position.x, contact.x, 1e-9);
    EXPECT_NEAR(record->start->position.y, contact.y, 1e-9);
    EXPECT_NEAR(record->start->position.z, contact.z, 1e-9);
    EXPECT_EQ(record->kind, SSI_SAME_NORMALS);
    const int plane_index = plane_is_a ? 0 : 1;
    for (int half = 0; half < 2; ++half) {
      EXPECT_EQ(record->relation[half][plane_index], REL_IN_FRONT);
      EXPECT_EQ(record->relation[half][1 - plane_index], REL_BEHIND);
    }
  }
}

// A point where the surfaces cross is not a contact: the record stays unclassified.
TEST(EmitIsolatedPoints, ACrossingPointStaysUnclassified) {
  surface_pair_fixture::Surface plane =
      surface_pair_fixture::spline(surface_pair_fixture::spline_plane(0.0));
  // z = y (x - 1/2) crosses z = 0 along the x axis.
  surface_pair_fixture::Surface twisted = surface_pair_fixture::spline(
      csi_fixture::height_patch(1, 1, [](int i, int j) { return (i / 3.0 - 0.5) * (j / 3.0); }));
  SurfacePairProblem problem(plane.get(), twisted.get(), k_region, g_resolution);
  file_isolated_point(problem, Point3(0.2, 0.0, 0.0));
  problem.emit_isolated_points();
  ASSERT_NE(problem.results, nullptr);
  EXPECT_EQ(problem.results->kind, SSI_ORDINARY);
  for (int half = 0; half < 2; ++half)
    for (int s = 0; s < 2; ++s) EXPECT_EQ(problem.results->relation[half][s], REL_NONE);
}
