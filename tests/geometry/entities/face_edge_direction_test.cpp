/*
 * Checks direction helpers for vectors, faces and half-edges, and the face count of a body. The
 * first two tests work on plain vectors; the others build a cube and take their expected values
 * from its own vertices, or from a normal read before the face is changed. Vector results go
 * through expect_vec, which compares each component on its own.
 */
#include "geometry/entities/face_edge_direction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

constexpr double DIRECTION_TOLERANCE = 1e-12;

using FaceEdgeDirectionTest = RolledBackStepTest;

void expect_vec(const Vector3 &v, const Vector3 &w) {
  EXPECT_NEAR(v.x, w.x, DIRECTION_TOLERANCE);
  EXPECT_NEAR(v.y, w.y, DIRECTION_TOLERANCE);
  EXPECT_NEAR(v.z, w.z, DIRECTION_TOLERANCE);
}

// The first vector is the unit x axis, so its dot product with each case is just that case's x
// component. A value of exactly the tolerance, of either sign, already counts as not
// perpendicular; half of it still passes.
TEST_F(FaceEdgeDirectionTest, PerpendicularityIsStrictAtTheTolerance) {
  const Vector3 x(1, 0, 0);
  struct Case {
    Vector3 other;
    int expected;
  } cases[] = {
      {Vector3(0, 1, 0), 1},
      {Vector3(g_direction_tolerance, 1, 0), 0},
      {Vector3(-g_direction_tolerance, 1, 0), 0},
      {Vector3(g_direction_tolerance / 2, 1, 0), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.other.x);
    EXPECT_EQ(vectors_perpendicular(&x, &c.other), c.expected);
  }
}

TEST_F(FaceEdgeDirectionTest, UnitSumHalvesTheAngleOrVanishes) {
  const Vector3 x(1, 0, 0), y(0, 1, 0), minus_x(-1, 0, 0);
  UnitVector3 out;
  vec3_unit_sum(&out, &x, &y);
  expect_vec(out, Vector3(std::sqrt(0.5), std::sqrt(0.5), 0));
  // Opposite unit vectors add up to zero, which has no direction, so the zero vector is expected
  // instead of a unit one.
  vec3_unit_sum(&out, &x, &minus_x);
  expect_vec(out, Vector3(0, 0, 0));
}

TEST_F(FaceEdgeDirectionTest, FaceNormalsFollowTheFaceSense) {
  CubeModel cube = cube_build(true);
  for (Face *face : cube.faces) {
    Vector3 plane, at;
    face_plane_normal(&plane, face);
    // A plane has the same normal everywhere, so one point serves all the faces.
    const Point3 centre(0.5, 0.5, 0.5);
    face_normal_at(&at, face, &centre);
    expect_vec(at, plane);
    // The unflipped normal is already held in plane, so both helpers can be compared with its
    // negative.
    face->set_sense(1);
    Vector3 flipped;
    face_plane_normal(&flipped, face);
    expect_vec(flipped, Vector3(-plane.x, -plane.y, -plane.z));
    face_normal_at(&at, face, &centre);
    expect_vec(at, flipped);
  }
}

TEST_F(FaceEdgeDirectionTest, LineDirectionAndTiltOfAHalfEdge) {
  CubeModel cube = cube_build(true);
  for (HalfEdge *half_edge : cube.half_edges) {
    ASSERT_EQ(half_edge_is_line(half_edge), 1);
    EXPECT_EQ(half_edge_is_ellipse(half_edge), 0);
    Vector3 direction, chord;
    half_edge_line_direction(&direction, half_edge);
    // The chord is not normalised, so the comparison covers length as well as direction.
    point3_diff(chord, half_edge->end_vertex()->point->position, half_edge->start_vertex()->point->position);
    expect_vec(direction, chord);
  }
  // Half-edge 0 runs along one axis of the cube; tilt it about an axis across it.
  HalfEdge *half_edge = cube.half_edges[0];
  Vector3 chord;
  point3_diff(chord, half_edge->end_vertex()->point->position, half_edge->start_vertex()->point->position);
  // Picks an axis at right angles to the edge, so that the cross product below has full length.
  const Vector3 axis = std::fabs(chord.z) < 0.5 ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
  Vector3 across;
  vec3_cross(across, chord, axis);
  UnitVector3 out;
  half_edge_tilted_direction(&out, half_edge, &axis, 0.0);
  expect_vec(out, across);
  // A quarter turn about the chord: for chord (1, 0, 0) and axis (0, 0, 1), across is (0, -1, 0),
  // and the right-handed turn takes it to (0, 0, -1), the negated axis.
  half_edge_tilted_direction(&out, half_edge, &axis, M_PI / 2);
  expect_vec(out, Vector3(-axis.x, -axis.y, -axis.z));
}

TEST_F(FaceEdgeDirectionTest, FaceCountWalksShellsAndSkipsWires) {
  CubeModel cube = cube_build(false);
  EXPECT_EQ(body_face_count(cube.body), CubeModel::FACE_COUNT);
  EXPECT_EQ(body_has_two_faces(cube.body), 0);
  Body *empty = new Body();
  EXPECT_EQ(body_face_count(empty), 0);
}

}  // namespace
