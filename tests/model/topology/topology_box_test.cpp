/*
 * Checks the bounding boxes computed for each level of a topology graph, and above all when a box
 * is cached. The tests query a box, look at the object's box field, and often overwrite that field
 * with a marker no real computation would give. Whether the marker shows in the next answer tells
 * if the cache was read. Faces and loops move their cached box by the transform, while an edge
 * under a transform is computed anew. Further cases cover an unbounded face and edges that belong
 * to no face.
 */
#include "model/topology/topology_box.h"

#include <gtest/gtest.h>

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
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

using TopologyBoxTest = RolledBackStepTest;

// Coordinates are small and exact here, so this only leaves room for rounding. The comparison is
// absolute, not relative.
constexpr double BOX_TOLERANCE = 1e-12;

void expect_box(const Box3 &box, const Point3 &low, const Point3 &high) {
  EXPECT_NEAR(box.x.low, low.x, BOX_TOLERANCE);
  EXPECT_NEAR(box.y.low, low.y, BOX_TOLERANCE);
  EXPECT_NEAR(box.z.low, low.z, BOX_TOLERANCE);
  EXPECT_NEAR(box.x.high, high.x, BOX_TOLERANCE);
  EXPECT_NEAR(box.y.high, high.y, BOX_TOLERANCE);
  EXPECT_NEAR(box.z.high, high.z, BOX_TOLERANCE);
}

Transform translation(double x, double y, double z) {
  Transform t;
  Vector3 v(x, y, z);
  return transform_make_translation(t, v);
}

TEST_F(TopologyBoxTest, EveryLevelOfTheCubeBoxesTheUnitCubeAndCachesIt) {
  // Both variants must give the same boxes, so the result may not depend on curves and surfaces
  // being present.
  for (bool with_geometry : {false, true}) {
    SCOPED_TRACE(with_geometry ? "with geometry" : "points only");
    CubeModel cube = cube_build(with_geometry);
    Box3 box;
    // The query without a transform fills the caches that the next checks look at, from the body
    // down to the edges.
    expect_box(*body_box(&box, cube.body, nullptr), Point3(0, 0, 0), Point3(1, 1, 1));
    ASSERT_NE(cube.body->box, nullptr);
    ASSERT_NE(cube.region->box, nullptr);
    ASSERT_NE(cube.shell->box, nullptr);
    for (Face *face : cube.faces) EXPECT_NE(face->box, nullptr);
    for (Edge *edge : cube.edges) EXPECT_NE(edge->box, nullptr);
    // A face's box is the box of its corners.
    Box3 corners;
    for (int c = 0; c < CubeModel::CORNERS_PER_FACE; ++c)
      corners.unite(Box3(cube.points[CUBE_FACE_CORNERS[0][c]]->position));
    expect_box(*face_box(&box, cube.faces[0], nullptr), Point3(corners.x.low, corners.y.low, corners.z.low),
               Point3(corners.x.high, corners.y.high, corners.z.high));
    // The caches are full by now, so this also checks that stored boxes are moved on the way out:
    // the unit cube becomes (2, 3, 4) to (3, 4, 5).
    Transform shift = translation(2, 3, 4);
    expect_box(*body_box(&box, cube.body, &shift), Point3(2, 3, 4), Point3(3, 4, 5));
  }
}

TEST_F(TopologyBoxTest, FaceBoxIsComputedOnceAndTransformedPerQuery) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[0];
  Box3 box;
  Transform first = translation(1, 0, 0);
  // Even a query under a transform stores a box on the face. Edges and loops behave differently,
  // as their own tests show.
  face_box(&box, face, &first);
  ASSERT_NE(face->box, nullptr);
  Box3 *cached = face->box;
  // A recomputation would overwrite this marker with the face's true box.
  *cached = Box3(Point3(10, 10, 10), Point3(11, 11, 11));
  // The marker spans 10 to 11 on each axis; moving y by -10 gives 0 to 1 there. The first query's
  // shift of 1 in x must leave no trace.
  Transform second = translation(0, -10, 0);
  expect_box(*face_box(&box, face, &second), Point3(10, 0, 10), Point3(11, 1, 11));
  EXPECT_EQ(face->box, cached);
}

// Without loops nothing limits the plane, so the answer is the fixed extent b in both directions
// on each axis. The shift by 5 must not move it, and the field stays null after either query.
TEST_F(TopologyBoxTest, LooplessPlaneFaceIsUnboundedAndNeverCached) {
  Point3 root(0, 0, 0);
  UnitVector3 normal(0, 0, 1);
  Face *face = new Face(nullptr, nullptr, new PlaneSurface(&root, &normal), 0);
  const double b = TOPOLOGY_INFINITE_BOX_EXTENT;
  Transform shift = translation(5, 5, 5);
  // Both entries are cast to one pointer type because the list's element type cannot be deduced
  // from a bare nullptr beside a pointer.
  for (const Transform *tr : {static_cast<const Transform *>(nullptr), static_cast<const Transform *>(&shift)}) {
    Box3 box;
    expect_box(*face_box(&box, face, tr), Point3(-b, -b, -b), Point3(b, b, b));
    EXPECT_EQ(face->box, nullptr);
  }
}

TEST_F(TopologyBoxTest, EdgeBoxUnderATransformLeavesTheCacheAlone) {
  for (bool with_geometry : {false, true}) {
    SCOPED_TRACE(with_geometry ? "line" : "no curve");
    CubeModel cube = cube_build(with_geometry);
    Edge *edge = cube.edges[0];
    const Point3 a = *edge->start_position();
    const Point3 b = *edge->end_position();
    Transform shift = translation(0, 0, 7);
    Box3 box;
    edge_box(&box, edge, &shift);
    EXPECT_EQ(edge->box, nullptr);
    // The expected box is built from the two moved end points, which is exact for a straight edge
    // and also for one with no curve.
    Box3 expected(Point3(a.x, a.y, a.z + 7));
    expected.unite(Box3(Point3(b.x, b.y, b.z + 7)));
    expect_box(box, Point3(expected.x.low, expected.y.low, expected.z.low),
               Point3(expected.x.high, expected.y.high, expected.z.high));
    edge_box(&box, edge, nullptr);
    ASSERT_NE(edge->box, nullptr);
    Box3 *cached = edge->box;
    // With a transform the edge is asked afresh, so the cache marker does not show.
    *cached = Box3(Point3(50, 50, 50));
    // Reading the cache would give z = 57, the marker's 50 plus 7. A result below 50 shows that
    // the edge was measured again, and the stored box must still be the same object.
    edge_box(&box, edge, &shift);
    EXPECT_LT(box.z.high, 50.0);
    EXPECT_EQ(edge->box, cached);
  }
}

TEST_F(TopologyBoxTest, LoopBoxCachesOnlyUntransformedAndTransformsItsCache) {
  CubeModel cube = cube_build(true);
  Loop *loop = cube.loops[1];
  Transform shift = translation(1, 1, 1);
  Box3 box;
  // The loop has no box yet, so this answer is computed for the transform and not stored. Storing
  // it would leave a moved box where an untransformed one is expected.
  loop_box(&box, loop, &shift);
  EXPECT_EQ(loop->box, nullptr);
  loop_box(&box, loop, nullptr);
  ASSERT_NE(loop->box, nullptr);
  *loop->box = Box3(Point3(20, 20, 20), Point3(21, 21, 21));
  // Once a box is stored, a transformed query starts from it: the marker's 20 to 21 becomes 21 to
  // 22.
  expect_box(*loop_box(&box, loop, &shift), Point3(21, 21, 21), Point3(22, 22, 22));
}

// Two edges run from a cube corner out to the tip and on to a further point, and no face uses
// them. The wire box covers these edges alone; the shell box unites them with the cube, which
// pulls the low y and z from 1 down to 0.
TEST_F(TopologyBoxTest, ShellBoxIncludesAWireEdgeHangingAtAFaceVertex) {
  CubeModel cube = cube_build(true);
  Vertex *corner = cube.vertices[7];
  Vertex *tip = new Vertex(new PointEntity(2.0, 2.5, 3.0));
  Vertex *further = new Vertex(new PointEntity(-1.0, 2.5, 3.0));
  Edge *hanging = new Edge(corner, tip, nullptr, 0);
  corner->add_edge(hanging);
  Edge *onward = new Edge(tip, further, nullptr, 0);
  tip->add_edge(onward);
  HalfEdge *first = new HalfEdge(hanging, 0, nullptr, nullptr);
  HalfEdge *second = new HalfEdge(onward, 0, first, nullptr);
  // The half-edges are tied to the shell here, since no loop or face leads to them.
  first->set_shell(cube.shell);
  second->set_shell(cube.shell);
  Box3 box;
  expect_box(*shell_wire_box(&box, cube.shell), Point3(-1, 1, 1), Point3(2, 2.5, 3));
  expect_box(*shell_box(&box, cube.shell, nullptr), Point3(-1, 0, 0), Point3(2, 2.5, 3));
}

TEST_F(TopologyBoxTest, WireBoxReachesEveryConnectedEdgeOnce) {
  Vertex *v[4];
  const Point3 at[4] = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 2, 0), Point3(1, 2, 3)};
  for (int i = 0; i < 4; ++i) v[i] = new Vertex(new PointEntity(at[i].x, at[i].y, at[i].z));
  Edge *e[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = new Edge(v[i], v[i + 1], nullptr, 0);
    // Each inner vertex already ends the previous edge, so the edge that starts there is added to
    // it explicitly.
    if (i > 0) v[i]->add_edge(e[i]);
  }
  // Two half-edges on the middle edge: the chain forwards and the middle one back again.
  HalfEdge *h0 = new HalfEdge(e[0], 0, nullptr, nullptr);
  HalfEdge *h1 = new HalfEdge(e[1], 0, h0, nullptr);
  // This half-edge starts a second chain, so e[2] cannot be reached from h0 by next links alone.
  // The search has to cross over at the shared edge e[1].
  HalfEdge *h1_back = new HalfEdge(e[1], 1, nullptr, nullptr);
  HalfEdge *h2 = new HalfEdge(e[2], 0, h1_back, nullptr);
  (void)h1;
  (void)h2;
  Wire *wire = new Wire(h0, nullptr);
  Box3 box;
  // The high z of 3 comes only from the last vertex. Stopping after the first chain would give (1,
  // 2, 0).
  expect_box(*wire_box(&box, wire, nullptr), Point3(0, 0, 0), Point3(1, 2, 3));
  ASSERT_NE(wire->box, nullptr);
}

}  // namespace
