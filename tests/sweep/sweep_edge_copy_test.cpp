/*
 * Checks the copying of edges and half-edges and the choice of a plane for a profile that has no
 * surface. Copies are compared with their source by sense, end positions and identity: they must
 * lie where the transform puts them and share no vertex or edge with the source. The plane tests
 * start from bare loops or a single line and look at the returned flag and the plane's normal and
 * root.
 */
#include "sweep/sweep_edge_copy.h"

#include <gtest/gtest.h>

#include "geometry/entities/plane_surface.h"
#include "geometry/spline/spline_curve_def.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_profile_plane.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace sweep_fixture;
using SweepEdgeCopyTest = RolledBackStepTest;

Point3 start_of(const HalfEdge *h) { return h->start_vertex()->point->position; }
Point3 end_of(const HalfEdge *h) { return h->end_vertex()->point->position; }

TEST_F(SweepEdgeCopyTest, CopiesRunLikeTheSourceOrAlongItsUse) {
  Edge *line = line_edge(vertex_at({0, 0, 0}), vertex_at({1, 0, 0}));
  HalfEdge *against = ring_loop({line}, {1}, nullptr)->first_half_edge;  // (1,0,0) to (0,0,0)
  Transform up;
  transform_make_translation(up, Vector3(0, 0, 5));
  struct Case {
    int along_use;
    int sense;
  };
  // With along_use 0 the new edge runs like the source edge and is used against its direction,
  // sense 1. With along_use 1 the new edge is itself turned round, so its half-edge has sense 0.
  // Either way the half-edge goes from (1,0,5) to (0,0,5).
  for (const Case c : {Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.along_use);
    HalfEdge *copy = nullptr;
    sweep_half_edge_copy(&copy, against, &up, c.along_use);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sense, c.sense);
    EXPECT_NE(copy->edge, line);
    EXPECT_LT(distance(start_of(copy), {1, 0, 5}), 1e-15) << "the copy runs the way the source is used";
    EXPECT_LT(distance(end_of(copy), {0, 0, 5}), 1e-15);
    // Samples the curve between the vertices too, since right end points alone would not show that
    // the curve moved with them. x is left out because it runs in opposite directions in the two
    // cases.
    for (double s : {0.0, 0.5, 1.0}) {
      const Point3 p = edge_point(copy->edge, s);
      EXPECT_NEAR(p.z, 5.0, 1e-15);
      EXPECT_NEAR(p.y, 0.0, 1e-15);
    }
  }
}

TEST_F(SweepEdgeCopyTest, AClosedEdgeKeepsOneVertexOfItsOwn) {
  Edge *circle = circle_edge({0, 0, 0}, g_z_axis, {2, 0, 0});
  Edge *copy = nullptr;
  // No transform is given, so the copy lies exactly on the circle; it must still get its own
  // vertex and point, with that one vertex serving both ends.
  sweep_edge_copy(&copy, circle, nullptr, 0, 0);
  EXPECT_EQ(copy->start_vertex, copy->end_vertex);
  EXPECT_NE(copy->start_vertex, circle->start_vertex);
  EXPECT_NE(copy->start_vertex->point, circle->start_vertex->point);
  EXPECT_EQ(copy->curve->definition()->kind(), CURVE_ELLIPSE);
}

TEST_F(SweepEdgeCopyTest, AProfileWithoutSurfaceGetsThePlaneItsHalfEdgesShare) {
  const UnitVector3 along_z = g_z_axis;
  Loop *square = polygon_loop({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, nullptr);
  PlaneSurface *plane = nullptr;
  ASSERT_EQ(sweep_profile_plane(square->first_half_edge, &plane, 4, &along_z, 0), 1);
  const PlaneDef *def = static_cast<const PlaneDef *>(plane->definition());
  EXPECT_NEAR(vec3_dot(def->normal, g_z_axis), 1.0, 1e-15) << "counter-clockwise about +z";
  EXPECT_NEAR(def->root.z, 1.0, 1e-15);

  Loop *skew = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, nullptr);
  // The corner (1,1,1) stands one unit above the plane of the other three, so no common plane
  // exists and the result is 0.
  EXPECT_EQ(sweep_profile_plane(skew->first_half_edge, &plane, 4, &along_z, 0), 0);

  // One open straight piece: the plane holds it and faces along the path.
  HalfEdge *piece = profile_line({0, 0, 0}, {2, 0, 0}, {1, 1, 0});
  const UnitVector3 slanted(0, 1, 1);
  // A lone line lies in many planes, so the given direction settles which is taken: the normal
  // must be at right angles to the line along x and parallel to (0,1,1). The absolute values leave
  // its sign open.
  ASSERT_EQ(sweep_profile_plane(piece, &plane, 1, &slanted, 1), 1);
  def = static_cast<const PlaneDef *>(plane->definition());
  EXPECT_NEAR(std::fabs(vec3_dot(def->normal, g_x_axis)), 0.0, 1e-15);
  EXPECT_NEAR(std::fabs(vec3_dot(def->normal, slanted)), 1.0, 1e-15);
}

}  // namespace
