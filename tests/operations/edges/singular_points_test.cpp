/*
 * Checks how the degenerate points of analytic surfaces are found and how a face's boundary gets
 * vertices at them. The first tests compare the listed points with positions worked out by hand
 * and probe the yes/no query just beside them. The split test builds a sphere face from one edge,
 * splits it at the poles and looks the poles up again with face_boundary_locate, which a cube face
 * then tests alone. The last test covers the evaluator made from a face's surface, placement and
 * sense.
 */
#include "operations/edges/singular_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/entities/sphere_surface.h"
#include "geometry/surfaces/cone_def.h"
#include "model/objects/class_type_codes.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/edges/edge_makers.h"
#include "operations/edges/face_boundary_locate.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"

namespace {

const Point3 CENTRE(1, 2, 3);

// Circular cone about +z whose radius at CENTRE is 2, the length of the major vector. Sine 0 with
// cosine 1 gives a cylinder, which has no apex; equal sine and cosine put the apex one radius
// below CENTRE, at z = 3 - 2 = 1.
std::unique_ptr<SurfaceDef> cone(double sin_half_angle, double cos_half_angle) {
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  return std::make_unique<ConeDef>(&CENTRE, &normal, &major, 1.0, 1.0, sin_half_angle, cos_half_angle);
}

std::unique_ptr<SurfaceDef> torus(double major, double minor) {
  const Vector3 axis(0, 0, 1);
  return std::make_unique<TorusDef>(&CENTRE, &axis, major, minor);
}

TEST(SingularPoints, EachKindListsItsDegeneratePoints) {
  const double half = std::sqrt(0.5);
  struct Case {
    const char *what;
    std::unique_ptr<SurfaceDef> surface;
    // Order matters, as entry i is compared with points[i]: the sphere lists its upper pole first,
    // the torus its lower point.
    std::vector<Point3> expected;
  };
  // For the spindle torus with radii 3 and 5 the half-length is sqrt(25 - 9) = 4, so the tube
  // crosses the axis at z = 3 - 4 = -1 and 3 + 4 = 7. With the radii swapped the tube stays clear
  // of the axis.
  Case cases[] = {
      {"sphere: the poles", std::make_unique<SphereDef>(&CENTRE, 2.0), {{1, 2, 5}, {1, 2, 1}}},
      {"reversed sphere: the same poles", std::make_unique<SphereDef>(&CENTRE, -2.0), {{1, 2, 5}, {1, 2, 1}}},
      {"spindle torus: +-sqrt(r^2 - R^2)", torus(3.0, 5.0), {{1, 2, -1}, {1, 2, 7}}},
      {"reversed spindle torus", torus(3.0, -5.0), {{1, 2, -1}, {1, 2, 7}}},
      {"ring torus: none", torus(5.0, 3.0), {}},
      {"cylinder: none", cone(0.0, 1.0), {}},
      // Apex C - (a B / A) N with a = 2, A = B.
      {"cone at 45 degrees: the apex", cone(half, half), {{1, 2, 1}}},
      {"plane: none", std::make_unique<PlaneDef>(), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Point3 points[2];
    const int count = surface_singular_points(c.surface.get(), points);
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-12);
      EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-12);
      EXPECT_NEAR(points[i].z, c.expected[i].z, 1e-12);
      EXPECT_TRUE(surface_is_singular_point(c.expected[i], c.surface.get()));
      // Twice the resolution sideways is just outside the tolerance, so the query must refuse this
      // point although it accepted the exact one.
      const Point3 off(c.expected[i].x + 2 * g_resolution, c.expected[i].y, c.expected[i].z);
      EXPECT_FALSE(surface_is_singular_point(off, c.surface.get()));
    }
    EXPECT_FALSE(surface_is_singular_point(CENTRE, c.surface.get()));
  }
}

// Radii equal within the resolution: the tube meets the axis over a short stretch, of the order of
// the square root of the radius times the resolution.
TEST(SingularPoints, ATorusWithRadiiEqualWithinTheResolutionTouchesItsAxisNearTheCentre) {
  for (double scale : {1.0, 1e3}) {
    SCOPED_TRACE(scale);
    const double radius = 4.0 * scale;
    std::unique_ptr<SurfaceDef> surface = torus(radius, radius + 0.5 * g_resolution);
    Point3 points[2];
    ASSERT_EQ(surface_singular_points(surface.get(), points), 2);
    const double height = points[1].z - CENTRE.z;
    EXPECT_NEAR(points[0].z - CENTRE.z, -height, 1e-15);
    EXPECT_GT(height, 0.0);
    // The actual gap of half a resolution would give about sqrt(radius * g_resolution). The
    // expected height is that of a gap of one full resolution e, since (R + e)^2 - R^2 is about 2
    // R e. It grows with the root of the radius, so 1000 times the radius gives about 32 times the
    // height.
    EXPECT_NEAR(height, std::sqrt(2.0 * radius * g_resolution), 1e-12 * scale);
  }
}

}  // namespace

namespace {

using SingularEdgeSplitTest = RolledBackStepTest;

// Counts the members along next, or returns -1 as soon as previous does not undo next or a
// member's end vertex is not the following one's start. The cap of 100 ends the walk if it never
// comes back to the first half-edge, which must not be null.
int ring_length(const Loop *loop) {
  int length = 0;
  const HalfEdge *member = loop->first_half_edge;
  do {
    ++length;
    if (member->next->previous != member || member->end_vertex() != member->next->start_vertex()) return -1;
    member = member->next;
  } while (member != loop->first_half_edge && length < 100);
  return length;
}

// A sphere face bounded by a full meridian circle: its one edge passes through both poles.
TEST_F(SingularEdgeSplitTest, ABoundaryEdgeThroughThePolesGetsVerticesThereOnce) {
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 1.0);
  const Vector3 normal(0, 1, 0), major(1, 0, 0);
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "placed" : "unplaced");
    Edge *meridian = make_ellipse_edge(&centre, &normal, &major, 1.0, 0.0, 2 * std::numbers::pi);
    // The full turn starts and ends at one vertex, away from the poles, so splitting at each pole
    // adds one edge: 1 + 2 = 3 below.
    ASSERT_EQ(meridian->start_vertex, meridian->end_vertex);
    auto *use = new HalfEdge(meridian, 0, nullptr, nullptr);
    use->set_next(use);
    use->set_previous(use);
    auto *loop = new Loop(use, nullptr);
    // The face carries no surface of its own, so the split has to use the one passed beside it.
    Face *face = new Face(loop, nullptr, nullptr, 0);
    // A placement moves the sphere's poles into the world; the face's frame is the body's.
    Transform shift;
    transform_make_translation(shift, Vector3(0, 0, 5));
    SphereDef world_sphere = sphere;
    world_sphere.centre = Point3(0, 0, 5);
    // Surface and placement have to agree: with the shift the world poles are (0, 0, 6) and (0, 0,
    // 4), which are (0, 0, 1) and (0, 0, -1) in the body's frame, where the new vertices are
    // looked up.
    const SurfaceDef *surface = placed ? &world_sphere : &sphere;
    const Transform *placement = placed ? &shift : nullptr;
    EXPECT_TRUE(face_split_edges_at_singular_points(surface, face, placement));
    EXPECT_EQ(ring_length(loop), 3);
    ModelObject *found = nullptr;
    for (const Point3 &pole : {Point3(0, 0, 1), Point3(0, 0, -1)}) {
      ASSERT_TRUE(face_boundary_locate(pole, face, &found));
      EXPECT_EQ(found->type_code(0), g_type_code_vertex);
    }
    EXPECT_FALSE(face_split_edges_at_singular_points(surface, face, placement)) << "a second run changes nothing";
    EXPECT_EQ(ring_length(loop), 3);
  }
}

TEST_F(SingularEdgeSplitTest, BoundaryLocationFindsVerticesAndHalfEdgesAndMissesOtherPoints) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[0];
  ModelObject *found = nullptr;
  const HalfEdge *first = face->first_loop->first_half_edge;
  const Point3 corner = first->start_vertex()->point->position;
  ASSERT_TRUE(face_boundary_locate(corner, face, &found));
  EXPECT_EQ(found, first->start_vertex());
  const Point3 &a = first->start_vertex()->point->position, &b = first->end_vertex()->point->position;
  const Point3 middle((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
  ASSERT_TRUE(face_boundary_locate(middle, face, &found));
  EXPECT_EQ(found, first);
  // On the line of the edge but beyond its end.
  const Point3 beyond(2 * b.x - a.x, 2 * b.y - a.y, 2 * b.z - a.z);
  // The point 2b - a lies one edge length past b. A hit on another part of the boundary is allowed
  // there, so only this half-edge is excluded.
  ModelObject *beyond_hit = nullptr;
  const bool beyond_found = face_boundary_locate(beyond, face, &beyond_hit);
  EXPECT_TRUE(!beyond_found || beyond_hit != first) << "outside the edge's range";
  found = nullptr;
  const Point3 inside(0.5, 0.5, 0.5);
  EXPECT_FALSE(face_boundary_locate(inside, face, &found));
  EXPECT_EQ(found, nullptr) << "untouched";
}

}  // namespace

namespace {

using FaceSurfaceEvaluatorTest = RolledBackStepTest;

TEST_F(FaceSurfaceEvaluatorTest, TheEvaluatorIsTheFacesSurfaceMovedAndTurnedByItsSense) {
  EXPECT_EQ(face_surface_evaluator(nullptr, nullptr), nullptr);
  const Point3 centre(0, 0, 0);
  auto *sphere = new SphereSurface(&centre, 2.0);
  const Vector3 shift(1, 2, 3);
  Transform placement;
  transform_make_translation(placement, shift);
  const Point3 p(2, 0, 0);
  for (int sense : {0, 1}) {
    SCOPED_TRACE(sense);
    auto *face = new Face(nullptr, nullptr, sphere, sense);
    // The casts give both items one type: a range-for over a braced list deduces the element type
    // from the items, and a bare nullptr beside &placement would not compile.
    for (const Transform *t : {static_cast<const Transform *>(nullptr), static_cast<const Transform *>(&placement)}) {
      std::unique_ptr<SurfaceDef> evaluator(face_surface_evaluator(face, t));
      ASSERT_NE(evaluator, nullptr);
      Point3 moved = p;
      if (t != nullptr) point3_add_vec_in_place(moved, shift);
      UnitVector3 normal;
      evaluator->normal_at_point(&normal, &moved, nullptr);
      // The point moves with the sphere, from (2, 0, 0) to (3, 2, 3) about the centre (1, 2, 3),
      // so the placement leaves the normal at +x and only sense 1 turns it to -x.
      EXPECT_NEAR(normal.x, sense == 1 ? -1.0 : 1.0, 1e-12);
      EXPECT_NEAR(normal.y, 0.0, 1e-12);
      EXPECT_NEAR(normal.z, 0.0, 1e-12);
    }
  }
  EXPECT_EQ(face_surface_evaluator(new Face(nullptr, nullptr, nullptr, 0), nullptr), nullptr);
}

}  // namespace
