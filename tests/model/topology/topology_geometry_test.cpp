/*
 * Checks how topology objects hold their geometry: who counts as a user of a curve or surface, how
 * an edge derives its parameter interval from its vertices, and what a copied graph shares with
 * its source. Edges keep the interval in range_cache, which some setters drop and others leave.
 * The tests build a cube or single edges, change one thing at a time and look at counts and caches
 * after each change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

using TopologyGeometryTest = RolledBackStepTest;

TEST_F(TopologyGeometryTest, CubeEdgesAndFacesHoldOneUseEach) {
  CubeModel cube = cube_build(true);
  for (Edge *edge : cube.edges) {
    ASSERT_NE(edge->curve, nullptr);
    EXPECT_EQ(edge->curve->uses(), 1);
    Interval range;
    edge->param_range(&range);
    EXPECT_NEAR(range.low, 0.0, 1e-12);
    EXPECT_NEAR(range.high, 1.0, 1e-12);
    // Asking for the range above is what filled this cache.
    EXPECT_NE(edge->range_cache, nullptr) << "an edge with a curve caches its range";
  }
  for (Face *face : cube.faces) EXPECT_EQ(face->surface->uses(), 1);
  SurfaceEntity *shared = cube.faces[0]->surface;
  // Faces 0 and 1 now share a surface, so its count is 2. Setting it again must not add a use, and
  // losing face 0 takes one off, back to 1.
  cube.faces[1]->set_surface(shared);
  EXPECT_EQ(shared->uses(), 2);
  cube.faces[1]->set_surface(shared);
  EXPECT_EQ(shared->uses(), 2) << "the surface held changes nothing";
  cube.faces[0]->lose();
  EXPECT_EQ(shared->uses(), 1) << "a lost face releases its surface";
}

TEST_F(TopologyGeometryTest, EdgeParameterRanges) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 x_axis(1, 0, 0);
  auto *line = new LineCurve(&origin, &x_axis);
  auto *five = new Vertex(new PointEntity(5, 0, 0));
  auto *two = new Vertex(new PointEntity(2, 0, 0));
  // The edge runs from x = 5 to x = 2 against the line. With sense 1 the parameters are negated,
  // so the interval is -5 to -2 and still rises from start to end.
  auto *reversed = new Edge(five, two, line, 1);
  Interval range;
  reversed->param_range(&range);
  EXPECT_NEAR(range.low, -5.0, 1e-12);
  EXPECT_NEAR(range.high, -2.0, 1e-12);
  reversed->set_box(nullptr);
  EXPECT_NE(reversed->range_cache, nullptr) << "a box change keeps the interval";
  // The interval depends on the sense, so this setter must drop it; the old -5 to -2 would be
  // wrong for sense 0.
  reversed->set_sense(0);
  EXPECT_EQ(reversed->range_cache, nullptr);
  reversed->param_range(&range);
  EXPECT_NEAR(range.low, 2.0, 1e-12) << "recomputed afresh, in order";
  EXPECT_NEAR(range.high, 5.0, 1e-12);

  const UnitVector3 z_axis(0, 0, 1);
  const Vector3 major(1, 0, 0);
  auto *circle = new EllipseCurve(&origin, &z_axis, &major, 1.0);
  auto *at = new Vertex(new PointEntity(0, 1, 0));
  // Start and end are the same vertex, which must list the edge once. The two equal end parameters
  // would give an empty interval, so the edge takes a full turn beginning at the vertex instead.
  auto *closed = new Edge(at, at, circle, 0);
  EXPECT_EQ(at->edge_count(), 1);
  closed->param_range(&range);
  Interval whole;
  circle->definition()->param_range(&whole, nullptr);
  const double vertex_param = circle->definition()->param_of_point(&at->point->position, nullptr);
  EXPECT_NEAR(range.low, vertex_param, 1e-9);
  EXPECT_NEAR(range.high - range.low, whole.high - whole.low, 1e-9) << "a closed edge covers the whole curve";
}

TEST_F(TopologyGeometryTest, BodyOwnsItsTransform) {
  CubeModel cube = cube_build(true);
  Transform shift;
  transform_make_translation(shift, Vector3(0, 0, 2));
  auto *placement = new TransformEntity(&shift);
  cube.body->set_transform(placement);
  ModelObject *copy = topology_copy_graph(cube.body);
  auto *copied = static_cast<Body *>(copy);
  ASSERT_NE(copied->transform, nullptr);
  // The copy needs a transform object of its own, while the equal dumps below show that the
  // content matches.
  EXPECT_NE(copied->transform, placement);
  EXPECT_EQ(topology_dump(copy), topology_dump(cube.body));
  auto *copied_face = copied->first_region->first_shell->first_face();
  EXPECT_NE(copied_face->surface, cube.faces[0]->surface);
  EXPECT_EQ(copied_face->surface->uses(), 1);
}

}  // namespace
