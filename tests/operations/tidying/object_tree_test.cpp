/*
 * Checks the deep copy of an object with all it refers to, and the listing of the topology that
 * can be reached from an object. The listing serves the copy tests too: it is run on the copy and
 * held against the original's objects, which must match in number and share no member. Expected
 * listings come from the cube fixture's own arrays, not from the code under test. Links are
 * followed in every direction, so a face or a vertex leads to the whole cube.
 */
#include "operations/tidying/object_tree.h"

#include <gtest/gtest.h>

#include <set>

#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"
#include "operations/boolean/face_fate_attribute.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

using ObjectTreeTest = RolledBackStepTest;

// A set drops order and repeats, so tests that care about those look at the list's positions and
// count instead.
std::set<ModelObject *> listed(ObjectList &list) {
  std::set<ModelObject *> objects;
  for (int i = 0; i < list.count(); ++i) objects.insert(list.get(i));
  return objects;
}

// The cube's topology as the fixture built it: the independent truth of a listing.
std::set<ModelObject *> cube_topology(const CubeModel &cube) {
  // For the closed cube this comes to 3 + 8 + 12 + 6 + 6 + 24 = 59 objects.
  std::set<ModelObject *> objects{cube.body, cube.region, cube.shell};
  for (Vertex *vertex : cube.vertices) objects.insert(vertex);
  for (Edge *edge : cube.edges) objects.insert(edge);
  for (Face *face : cube.faces) objects.insert(face);
  for (Loop *loop : cube.loops) objects.insert(loop);
  for (HalfEdge *half_edge : cube.half_edges) objects.insert(half_edge);
  return objects;
}

TEST_F(ObjectTreeTest, AnObjectReferencingNothingCopiesToOneNewObject) {
  auto *point = new PointEntity(Point3{1.0, 2.0, 3.0});
  auto *copy = static_cast<PointEntity *>(copy_object_tree(point));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, point);
  EXPECT_EQ(copy->position.x, 1.0);
  EXPECT_EQ(copy->position.z, 3.0);
  ObjectList closure;
  // Other objects head their own listing, but a point is left out even when it is the starting
  // object.
  collect_referenced_objects(copy, &closure);
  EXPECT_EQ(closure.count(), 0) << "a point is geometry, never listed";
}

TEST_F(ObjectTreeTest, CopiesSharedObjectsOnceAndRingsAsRings) {
  CubeModel cube = cube_build(true);
  auto *copy = static_cast<Body *>(copy_object_tree(cube.body));
  ASSERT_NE(copy, nullptr);
  const std::set<ModelObject *> originals = cube_topology(cube);

  ObjectList copied;
  collect_referenced_objects(copy, &copied);
  EXPECT_EQ(copied.count(), static_cast<int>(originals.size())) << "each shared object copied once";
  for (int i = 0; i < copied.count(); ++i) EXPECT_EQ(originals.count(copied.get(i)), 0u) << "copy shares nothing";

  int half_edges = 0;
  for (Face *face = copy->first_region->first_shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    HalfEdge *first = face->first_loop->first_half_edge;
    HalfEdge *half_edge = first;
    // Bounds the walk, so that a badly linked copy fails the test instead of looping for ever. The
    // loop ends after at most four moves, and in a good ring the fourth is back at the first
    // half-edge.
    int steps = 0;
    do {
      EXPECT_EQ(half_edge->next->previous, half_edge);
      EXPECT_EQ(half_edge->loop(), face->first_loop);
      ASSERT_NE(half_edge->partner, nullptr);
      EXPECT_EQ(half_edge->partner->partner, half_edge) << "two faces per cube edge: a ring of two";
      EXPECT_EQ(half_edge->partner->edge, half_edge->edge);
      EXPECT_NE(half_edge->partner->loop(), face->first_loop);
      half_edge = half_edge->next;
      ++half_edges;
    } while (half_edge != first && ++steps < CubeModel::CORNERS_PER_FACE);
    EXPECT_EQ(half_edge, first) << "the loop closes after four half-edges";
  }
  EXPECT_EQ(half_edges, CubeModel::FACE_COUNT * CubeModel::CORNERS_PER_FACE);
}

TEST_F(ObjectTreeTest, ReferencedObjectsOfAFaceAreTopologyOnly) {
  CubeModel cube = cube_build(true);
  // The mark hangs on the face through its constructor, so a listing that followed attributes
  // would pick it up.
  new FaceFateAttribute(cube.faces[3], FATE_DELETE, 0);
  ObjectList out;
  collect_referenced_objects(cube.faces[3], &out);
  ASSERT_GT(out.count(), 0);
  EXPECT_EQ(out.get(0), cube.faces[3]) << "the object itself comes first";
  EXPECT_EQ(listed(out), cube_topology(cube)) << "the face reaches the whole cube; no point, line, plane or mark";
}

TEST_F(ObjectTreeTest, ListingAppendsToWhatTheListHolds) {
  CubeModel cube = cube_build(true);
  ObjectList out;
  // The listing itself never adds a point, so finding this one still at index 0 shows that the
  // earlier content was kept.
  out.add(cube.points[0]);
  collect_referenced_objects(cube.vertices[7], &out);
  EXPECT_EQ(out.get(0), cube.points[0]);
  EXPECT_EQ(out.get(1), cube.vertices[7]);
  EXPECT_EQ(out.count(), 1 + static_cast<int>(cube_topology(cube).size()));
}

}  // namespace
