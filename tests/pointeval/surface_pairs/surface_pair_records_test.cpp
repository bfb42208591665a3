#include <gtest/gtest.h>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/local_models/spline_from_points.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_closure.h"
#include "runtime/messages/message_codes.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"
#include "tests/support/raised_code.h"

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

namespace {

// A straight spline curve on the plane z = 0 with its image on the spline plane z = 0 over
// [-2, 2]^2.
SplineCurveDef *line_on_plane() {
  return new SplineCurveDef(csi_fixture::spline_line(Point3(-1, 0, 0), Point3(1, 0, 0)), 0.0,
                            nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// Records ending at one node share its end point; the coincidence code sets kind and relations;
// the images become parameter curves on their surfaces.
TEST(RecordCurve, KindsEndPointsAndImages) {
  surface_pair_fixture::Surface plane =
      surface_pair_fixture::spline(surface_pair_fixture::spline_plane(0.0));
  surface_pair_fixture::Surface same =
      surface_pair_fixture::spline(surface_pair_fixture::spline_plane(0.0));
  SurfacePairProblem problem(plane.get(), same.get(), k_region, g_resolution);
  file_isolated_point(problem, Point3(1, 0, 0));
  FoundPointNode *node = problem.isolated_points;
  struct Case {
    int e;
    int kind;
    int code;  // of every relation; -1 for the ordinary ones
  };
  for (const Case &c : {Case{0, SSI_ORDINARY, -1}, Case{1, SSI_SAME_NORMALS, REL_NONE},
                        Case{-1, SSI_OPPOSITE_NORMALS, REL_NONE}}) {
    SCOPED_TRACE(c.e);
    problem.record_curve(line_on_plane(), nullptr, nullptr, c.e, nullptr, node);
    const SurfaceIntersection *r = problem.results;
    EXPECT_EQ(r->kind, c.kind);
    if (c.code < 0) {
      EXPECT_EQ(r->relation[0][0], REL_BEHIND);
      EXPECT_EQ(r->relation[0][1], REL_IN_FRONT);
    } else {
      for (int half = 0; half < 2; ++half)
        for (int s = 0; s < 2; ++s) EXPECT_EQ(r->relation[half][s], c.code);
    }
    EXPECT_EQ(r->start, nullptr);
    EXPECT_EQ(r->end, node->end_point);
    EXPECT_EQ(r->start_param, 0.0);
    EXPECT_EQ(r->end_param, 1.0);
    EXPECT_EQ(r->param_curve_a, nullptr);
  }
  // The node and three records hold the shared end point.
  ASSERT_NE(node->end_point, nullptr);
  EXPECT_EQ(node->end_point->use_count, 4);
  EXPECT_NEAR(node->end_point->position.x, 1.0, 1e-12);
  const Param2 image[4] = {Param2(0.25, 0.5), Param2(1.0 / 3, 0.5), Param2(5.0 / 12, 0.5),
                           Param2(0.5, 0.5)};
  const double knots[2] = {0.0, 1.0};
  ParamCurveData *on_a = param_spline_from_points(2, image, knots, 2);
  on_a->closure = CLOSURE_OPEN;
  problem.record_curve(line_on_plane(), on_a, nullptr, 0, node, nullptr);
  ASSERT_NE(problem.results->param_curve_a, nullptr);
  EXPECT_EQ(problem.results->param_curve_b, nullptr);
  EXPECT_EQ(problem.results->start, node->end_point);
  EXPECT_EQ(node->end_point->use_count, 5);
}

// A curve that could not be made is refused before any record or end point is.
TEST(RecordCurve, AMissingCurveRaisesNoMemory) {
  surface_pair_fixture::Surface plane =
      surface_pair_fixture::spline(surface_pair_fixture::spline_plane(0.0));
  surface_pair_fixture::Surface same =
      surface_pair_fixture::spline(surface_pair_fixture::spline_plane(0.0));
  SurfacePairProblem problem(plane.get(), same.get(), k_region, g_resolution);
  file_isolated_point(problem, Point3(1, 0, 0));
  EXPECT_EQ(raised_code([&] {
              problem.record_curve(nullptr, nullptr, nullptr, 0, problem.isolated_points, nullptr);
            }),
            MSG_POOL_NO_MEMORY);
  EXPECT_EQ(problem.results, nullptr);
  EXPECT_EQ(problem.isolated_points->end_point, nullptr);
}
