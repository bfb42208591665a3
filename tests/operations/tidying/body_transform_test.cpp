/*
 * Checks how a body's placement is given, changed, composed and taken away, and what each does to
 * the stored coordinates. Setting a placement moves points and the roots of lines and planes by
 * the inverse of the change, so the placed body stays where it was; applying a transform only
 * composes into the placement and leaves the coordinates alone. The cube tests take a snapshot of
 * the coordinates or a text dump, act, and compare with it.
 */
#include "operations/tidying/body_transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/tidying/body_transform_fixtures.h"

namespace {

using namespace body_transform_fixture;

class BodyTransformTest : public RolledBackStepTest {
 protected:
  void SetUp() override {
    // The base comes first: the cube's objects are made inside the change step that it leaves
    // open, which RollingBackRestoresTheBody ends by hand.
    RolledBackStepTest::SetUp();
    cube = cube_build(true);
  }
  CubeModel cube;
};

// A translation whose sums with the cube's coordinates are exact.
const Vector3 k_shift(0.5, -2.0, 4.0);

Transform translation(const Vector3 &v) {
  Transform t;
  return transform_make_translation(t, v);
}

// A factor of -1 gives the coordinate expected under a placement of one shift: (1, 1, 1) becomes
// (0.5, 3, -3). A factor of 0 gives p back.
Point3 shifted(const Point3 &p, double factor) {
  return Point3(p.x + factor * k_shift.x, p.y + factor * k_shift.y, p.z + factor * k_shift.z);
}

// The cast is unchecked, so the edge must lie on a line. The result refers into the live curve;
// callers copy it to keep the value from before a move.
const Point3 &line_root(const Edge *edge) { return static_cast<const LineCurve *>(edge->curve)->line_definition()->root; }
const Point3 &plane_root(const Face *face) {
  return static_cast<const PlaneSurface *>(face->surface)->plane_definition()->root;
}

struct CubeCoordinates {
  std::vector<Point3> points, line_roots, plane_roots;
};

CubeCoordinates coordinates(const CubeModel &cube) {
  CubeCoordinates c;
  for (const PointEntity *point : cube.points) c.points.push_back(point->position);
  for (const Edge *edge : cube.edges) c.line_roots.push_back(line_root(edge));
  for (const Face *face : cube.faces) c.plane_roots.push_back(plane_root(face));
  return c;
}

// Compares with ==, with no tolerance; this holds because the shift and the cube's coordinates add
// without rounding. Zeros of either sign count as equal.
void expect_bits_equal(const Point3 &got, const Point3 &want) {
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.z, want.z);
}

void expect_moved_by(const CubeCoordinates &got, const CubeCoordinates &before, double factor) {
  for (std::size_t i = 0; i < got.points.size(); ++i) expect_bits_equal(got.points[i], shifted(before.points[i], factor));
  for (std::size_t i = 0; i < got.line_roots.size(); ++i)
    expect_bits_equal(got.line_roots[i], shifted(before.line_roots[i], factor));
  for (std::size_t i = 0; i < got.plane_roots.size(); ++i)
    expect_bits_equal(got.plane_roots[i], shifted(before.plane_roots[i], factor));
}

TEST_F(BodyTransformTest, APlacementGivenAndTakenAwayBringsEveryCoordinateBack) {
  const CubeCoordinates before = coordinates(cube);
  const Transform shift = translation(k_shift);
  TransformEntity *placement = new TransformEntity(&shift);
  body_set_transform_entity(cube.body, placement, 0);
  ASSERT_NE(cube.body->transform, nullptr);
  EXPECT_NE(cube.body->transform, placement) << "the body holds a copy; the caller keeps its entity";
  EXPECT_TRUE(transform_equal(*cube.body->transform->transform(), shift));
  // Stored minus the shift, then placed by plus the shift, gives the old position: x = 1 is stored
  // as 0.5 and placed at 1 again.
  expect_moved_by(coordinates(cube), before, -1.0);

  body_set_transform_entity(cube.body, nullptr, 0);
  EXPECT_EQ(cube.body->transform, nullptr);
  expect_moved_by(coordinates(cube), before, 0.0);
}

TEST_F(BodyTransformTest, AnotherPlacementMovesByTheChange) {
  const CubeCoordinates before = coordinates(cube);
  const Transform first = translation(k_shift);
  Vector3 twice;
  const Transform second = translation(vec3_scale(twice, 2.0, k_shift));
  TransformEntity *first_placement = new TransformEntity(&first);
  TransformEntity *second_placement = new TransformEntity(&second);
  body_set_transform_entity(cube.body, first_placement, 0);
  TransformEntity *held = cube.body->transform;
  // Only the step from first to second is applied here: a coordinate x = 0 goes to -0.5 with the
  // first placement and to -1 with the second, which is the factor -2 below.
  body_set_transform_entity(cube.body, second_placement, 0);
  EXPECT_EQ(cube.body->transform, held) << "the body's entity takes the new transform";
  EXPECT_TRUE(transform_equal(*held->transform(), second));
  expect_moved_by(coordinates(cube), before, -2.0);
}

TEST_F(BodyTransformTest, TheOwnPlacementWithoutReverseDoesNothing) {
  const Transform shift = translation(k_shift);
  body_apply_transform(cube.body, &shift);
  const std::vector<std::string> before = topology_dump(cube.body);
  body_set_transform_entity(cube.body, cube.body->transform, 0);
  EXPECT_EQ(topology_dump(cube.body), before);
}

TEST_F(BodyTransformTest, TheOwnPlacementWithReverseTurnsEveryFaceOver) {
  // Makes this face double-sided with side state 0, so that a toggle to 1 can be told apart from
  // faces[0], which stays at 1.
  cube.faces[2]->set_sidedness(1);
  cube.faces[2]->set_side_state(0);
  const CubeCoordinates before = coordinates(cube);
  std::vector<int> senses, half_edge_senses;
  std::vector<HalfEdge *> nexts, previouses;
  for (const Face *face : cube.faces) senses.push_back(face->sense());
  for (const HalfEdge *h : cube.half_edges) {
    half_edge_senses.push_back(h->sense);
    nexts.push_back(h->next);
    previouses.push_back(h->previous);
  }
  // A fresh cube has no placement, so this passes null; the reverse flag alone turns the faces
  // over and no coordinate moves.
  body_set_transform_entity(cube.body, cube.body->transform, 1);
  for (int i = 0; i < CubeModel::FACE_COUNT; ++i) EXPECT_EQ(cube.faces[i]->sense(), 1 - senses[i]);
  EXPECT_EQ(cube.faces[2]->side_state(), 1) << "a double-sided face toggles its side state";
  EXPECT_EQ(cube.faces[0]->side_state(), 1) << "a single-sided face keeps it";
  for (int i = 0; i < CubeModel::FACE_COUNT * CubeModel::CORNERS_PER_FACE; ++i) {
    EXPECT_EQ(cube.half_edges[i]->sense, 1 - half_edge_senses[i]);
    EXPECT_EQ(cube.half_edges[i]->next, previouses[i]) << "the loop runs the other way";
    EXPECT_EQ(cube.half_edges[i]->previous, nexts[i]);
  }
  expect_moved_by(coordinates(cube), before, 0.0);
}

TEST_F(BodyTransformTest, SharedGeometryMovesOnce) {
  // One curve now serves two edges and one point two vertices. Moving them once per user would
  // give a factor of -2 instead of the -1 expected below.
  cube.edges[1]->set_curve(cube.edges[0]->curve);
  cube.vertices[1]->set_point(cube.points[0]);
  const Point3 point = cube.points[0]->position;
  const Point3 root = line_root(cube.edges[0]);
  const Transform shift = translation(k_shift);
  TransformEntity *placement = new TransformEntity(&shift);
  body_set_transform_entity(cube.body, placement, 0);
  expect_bits_equal(cube.points[0]->position, shifted(point, -1.0));
  expect_bits_equal(line_root(cube.edges[0]), shifted(root, -1.0));
}

// An edge whose half-edge the shell owns, hanging off the cube's corner (1, 1, 1).
TEST_F(BodyTransformTest, AShellOwnedWireEdgeMovesWithTheBody) {
  const Point3 tip(2.0, 2.0, 2.0);
  Vertex *corner = cube.vertices[7];
  const Point3 corner_point = corner->point->position;
  // The new line is rooted at the corner, so its root is expected to move like the corner's point;
  // the tip is reached only through this wire edge.
  Edge *wire_edge = shell_wire_edge(cube.shell, corner, tip);
  Vertex *tip_vertex = wire_edge->end_vertex;
  const Transform shift = translation(k_shift);
  TransformEntity *placement = new TransformEntity(&shift);
  body_set_transform_entity(cube.body, placement, 0);
  expect_bits_equal(tip_vertex->point->position, shifted(tip, -1.0));
  expect_bits_equal(line_root(wire_edge), shifted(corner_point, -1.0));
  // The corner lists a cube edge first, so the face walk moves it, and only once.
  expect_bits_equal(corner->point->position, shifted(corner_point, -1.0));
}

// Three planes about the x axis in one shell; a mirror runs the edge's partner ring the other way.
TEST_F(BodyTransformTest, AReflectingPlacementReversesAThreeFacePartnerRing) {
  const ThreePlanes planes = three_planes_about_an_edge();
  Body *body = planes.body;
  const std::vector<HalfEdge *> &uses = planes.uses;

  Transform mirror;
  transform_make_reflection(mirror, Vector3(0, 0, 1));
  TransformEntity *placement = new TransformEntity(&mirror);
  // The faces leave the edge at 0, 225 and 315 degrees; negating z puts them at 0, 135 and 45, so
  // radial order becomes use 0, 2, 1. Three uses are needed to see this, as a ring of two reads
  // the same both ways.
  body_set_transform_entity(body, placement, 0);
  EXPECT_EQ(uses[0]->partner, uses[2]);
  EXPECT_EQ(uses[2]->partner, uses[1]);
  EXPECT_EQ(uses[1]->partner, uses[0]);
}

TEST_F(BodyTransformTest, ApplyingComposesIntoThePlacementOnly) {
  const CubeCoordinates before = coordinates(cube);
  body_apply_transform(cube.body, nullptr);
  EXPECT_EQ(cube.body->transform, nullptr) << "no placement to remove";
  const Transform shift = translation(k_shift);
  body_apply_transform(cube.body, &shift);
  body_apply_transform(cube.body, &shift);
  ASSERT_NE(cube.body->transform, nullptr);
  Vector3 twice;
  EXPECT_TRUE(transform_equal(*cube.body->transform->transform(), translation(vec3_scale(twice, 2.0, k_shift))));
  expect_moved_by(coordinates(cube), before, 0.0);
  body_apply_transform(cube.body, nullptr);
  EXPECT_EQ(cube.body->transform, nullptr);
  body_apply_transform(nullptr, &shift);
}

TEST_F(BodyTransformTest, CheckedFormsActOnBodiesOnly) {
  const Transform shift = translation(k_shift);
  TransformEntity *placement = new TransformEntity(&shift);
  // A face is refused with 0, and the placement of the body that owns it must stay unset.
  EXPECT_EQ(body_apply_transform_checked(cube.faces[0], &shift), 0);
  EXPECT_EQ(body_set_transform_entity_checked(cube.faces[0], placement, 0), 0);
  EXPECT_EQ(cube.body->transform, nullptr);
  EXPECT_EQ(body_apply_transform_checked(cube.body, &shift), 1);
  EXPECT_NE(cube.body->transform, nullptr);
  EXPECT_EQ(body_set_transform_entity_checked(cube.body, nullptr, 0), 1);
  EXPECT_EQ(cube.body->transform, nullptr);
}

TEST_F(BodyTransformTest, RollingBackRestoresTheBody) {
  // Closes the step the cube was built in and keeps it, so that the rollback below undoes only the
  // placement and not the cube itself.
  change_step_end(1, 0);
  const std::vector<std::string> before = topology_dump(cube.body);
  change_step_begin(0);
  const Transform shift = translation(k_shift);
  TransformEntity *placement = new TransformEntity(&shift);
  body_set_transform_entity(cube.body, placement, 1);
  // Guards against an empty pass: without a visible change the comparison after the rollback would
  // prove nothing.
  EXPECT_NE(topology_dump(cube.body), before);
  change_step_end(0, 1);
  EXPECT_EQ(topology_dump(cube.body), before);
  // Leaves a step open, as there was on entry.
  change_step_begin(0);
}

}  // namespace
