// The crossing-count classifier of plane faces answers as point_in_face does wherever it answers,
// and declines faces it cannot hold.
#include "curveint/rays/plane_face_polygon.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "operations/faces/point_in_face.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/support/sanitized_build.h"

namespace {

using curved_face_fixture::circle_edge;
using curved_face_fixture::polygon_loop;
using curved_face_fixture::ring_loop;
using curved_face_fixture::square_with_hole;
using curved_face_fixture::vertex_at;

using PlaneFacePolygonTest = RolledBackStepTest;

// A face on the plane z = 0 with normal +z, or -z when flipped, over the loops.
Face *plane_face(Loop *loops, bool flipped = false) {
  // The surface takes the root and normal by address, while the loops go straight to the face.
  // With the sense fixed at 0, flipping changes just the plane's normal, so one outline that runs
  // counter-clockwise about +z runs clockwise about the flipped normal.
  const Point3 root(0, 0, 0);
  const UnitVector3 down(0, 0, -1);
  return new Face(loops, nullptr, new PlaneSurface(&root, flipped ? &down : &g_z_axis), 0);
}

// Asks the face's own surface for its definition, reversed when the face sense is 1, and builds
// the polygon from it. The cast is unchecked, so the face must lie on a plane. The definition is
// freed on return, while callers go on classifying with the polygon. A face that cannot be held
// comes back as null.
std::unique_ptr<PlaneFacePolygon> polygon_of(Face *face) {
  const std::unique_ptr<SurfaceDef> plane(face->surface->transformed_definition(nullptr, face->sense() == 1 ? 1 : 0));
  return PlaneFacePolygon::make(face, static_cast<const PlaneDef *>(plane.get()));
}

// Counter-clockwise about +z: the square [0, 2]^2 less its upper right quarter. The re-entrant
// corner (1, 1) lies on the grid lines x = 1 and y = 1 that other corners share.
const std::vector<Point3> L_OUTLINE = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

TEST_F(PlaneFacePolygonTest, SeededPointsAnswerAsPointInFace) {
  const struct {
    const char *what;
    std::function<Face *()> build;
  } faces[] = {
      {"L outline", [] { return plane_face(polygon_loop(L_OUTLINE, nullptr)); }},
      {"L outline on the flipped plane", [] { return plane_face(polygon_loop(L_OUTLINE, nullptr), true); }},
      {"square with a hole", square_with_hole},
      {"two holes alone",
       [] {
         // Built first because a loop takes its successor as an argument. Both squares run
         // clockwise about +z, so no outer loop surrounds them.
         Loop *second = polygon_loop({{3, 1, 0}, {3, 2, 0}, {4, 2, 0}, {4, 1, 0}}, nullptr);
         return plane_face(polygon_loop({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, second));
       }},
  };
  for (const auto &f : faces) {
    SCOPED_TRACE(f.what);
    Face *face = f.build();
    const std::unique_ptr<PlaneFacePolygon> polygon = polygon_of(face);
    ASSERT_NE(polygon, nullptr);
    // Seeded afresh for each face, so the faces are tried at the same points and a failure can be
    // repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-1.0, 5.0);
    const int count = sanitized_sample_count(400);
    int decided = 0;
    for (int i = 0; i < count; ++i) {
      // Every fifth point on a corner's grid line, where the crossing count meets vertices.
      const double y = i % 5 == 0 ? static_cast<double>(i % 3) : coordinate(random);
      // Holds a single draw, y having been settled above, so the sequence of points does not hang
      // on argument evaluation order.
      const Point3 p(coordinate(random), y, 0.0);
      SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
      const int answer = polygon->classify(p);
      if (answer == PIF_UNDECIDED) continue;
      ++decided;
      EXPECT_EQ(answer, point_in_face(&p, face, nullptr, nullptr));
    }
    // Skipped points prove nothing, so a classifier that declined too often would pass without
    // this: of 400 points more than 320 must be decided.
    EXPECT_GT(decided, count * 4 / 5);
  }
}

TEST_F(PlaneFacePolygonTest, NearTheBoundaryOrOffThePlaneItLeavesTheAnswerToPointInFace) {
  Face *face = square_with_hole();
  const std::unique_ptr<PlaneFacePolygon> polygon = polygon_of(face);
  ASSERT_NE(polygon, nullptr);
  // Half the margin must be declined and twice the margin answered, which brackets the switch
  // without testing the exact limit.
  const double near = 0.5 * PLANE_POLYGON_MARGIN_FACTOR * g_resolution;
  const double clear = 2.0 * PLANE_POLYGON_MARGIN_FACTOR * g_resolution;
  // The square spans [0, 4] and its hole [1, 3]. The point diagonally off the hole's corner (3, 3)
  // is about 0.71 margins away, still too close. Height counts too: half a margin off the plane is
  // answered, four margins are not.
  const struct {
    Point3 p;
    int want;
  } cases[] = {
      {{0.5, 0.5, 0}, PIF_INSIDE},           {{2, 2, 0}, PIF_OUTSIDE},
      {{-3, 2, 0}, PIF_OUTSIDE},             {{2, near, 0}, PIF_UNDECIDED},
      {{1 - near, 2, 0}, PIF_UNDECIDED},     {{3 + near, 3 + near, 0}, PIF_UNDECIDED},
      {{2, clear, 0}, PIF_INSIDE},           {{1 + clear, 2, 0}, PIF_OUTSIDE},
      {{0.5, 0.5, 2 * clear}, PIF_UNDECIDED}, {{0.5, 0.5, near}, PIF_INSIDE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
    EXPECT_EQ(polygon->classify(c.p), c.want);
  }
}

TEST_F(PlaneFacePolygonTest, FacesItCannotHoldGiveNone) {
  const struct {
    const char *what;
    std::function<Face *()> build;
  } faces[] = {
      {"no loops", [] { return plane_face(nullptr); }},
      {"a circle", [] { return plane_face(ring_loop({circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(1, 0, 0))}, {0}, nullptr)); }},
      {"an isolated vertex beside the square",
       [] {
         Vertex *v = vertex_at(Point3(5, 5, 0));
         // An edge without a curve, with one vertex as both its ends, stands for the isolated
         // point.
         Edge *edge = new Edge(v, v, nullptr, 0);
         v->add_edge(edge);
         return plane_face(ring_loop({edge}, {0}, polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, nullptr)));
       }},
      // The hole runs the way the outer loop does.
      {"a hole the wrong way round",
       [] {
         Loop *hole = polygon_loop({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}, nullptr);
         return plane_face(polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, hole));
       }},
      {"a loop touching another",
       [] {
         // Clockwise, as a hole should be, so the fault is the touch alone: its corner (0, 1) lies
         // in the middle of the outer loop's side x = 0.
         Loop *hole = polygon_loop({{0, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}, nullptr);
         return plane_face(polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, hole));
       }},
      {"a corner off the plane", [] { return plane_face(polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0.5}}, nullptr)); }},
  };
  for (const auto &f : faces) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(polygon_of(f.build()), nullptr);
  }
}

}  // namespace
