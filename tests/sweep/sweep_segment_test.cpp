/*
 * Sweeps one face of a flat two-sided sheet along a path of a single edge and checks the body that
 * results. Each test closes a wire, covers it on both sides, takes the face that looks along the
 * path as the profile and hands its first half-edge to sweep_segment. That face itself travels to
 * the far end, while its back face stays behind as the near cap. Results are judged by counts,
 * edge orientation, end positions and total area, and refusals by the code raised and an unchanged
 * face count.
 */
#include "sweep/sweep_segment.h"

#include <gtest/gtest.h>

#include "geometry/surfaces/plane_def.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "curveint/area/area_properties.h"
#include "operations/building/loops_from_edges.h"
#include "runtime/messages/message_codes.h"
#include "sweep/sweep_state.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace sweep_fixture;
using namespace topology_construction;

class SweepSegmentTest : public RolledBackStepTest {
 protected:
  // The sweep state is cleared first, while the base fixture's step is still open, so one test's
  // state does not reach the next.
  void TearDown() override {
    sweep_state_clear();
    RolledBackStepTest::TearDown();
  }
};

// A closed two-sided sheet through the corners on the plane through the origin with the normal:
// the face and its back face.
Body *two_sided_sheet(const std::vector<Point3> &corners, const Vector3 &normal = Vector3(0, 0, 1)) {
  Body *body = polyline_body(corners, true);
  const PlaneDef front = plane_through({0, 0, 0}, normal);
  ObjectList faces;
  // The first cover uses one side of every wire edge and the second closes the side left free.
  // Four corners thus give 2 faces, 4 edges and 4 vertices.
  sheet_from_wire_loops(body, &front, &faces);
  const PlaneDef back = plane_through({0, 0, 0}, Vector3(-normal.x, -normal.y, -normal.z));
  cover_free_boundaries(body, &back, &faces);
  return body;
}

// The sheet's face whose plane faces along the direction.
Face *face_toward(Body *body, const Vector3 &direction = Vector3(0, 0, 1)) {
  for (Face *face : count_body(body).face_list) {
    const auto *plane = static_cast<const PlaneDef *>(face->surface->definition());
    // The two normals are opposite unit vectors, so along the sheet's normal the dot product is 1
    // for one face and -1 for the other, and 0.5 separates them. The cast above requires every
    // face of the body to be planar.
    if (vec3_dot(plane->normal, direction) > 0.5) return face;
  }
  return nullptr;
}

// Every edge is used twice, once each way: the swept body is closed and consistently oriented.
void expect_closed_and_oriented(Body *body) {
  EXPECT_EQ(euler_excess(body), 0);
  for (Edge *edge : count_body(body).edges) {
    // The assertion stops this helper before a missing partner could be dereferenced.
    ASSERT_EQ(partner_count(edge), 2);
    EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
  }
}

struct Lists {
  ObjectList edges, vertices, param_curves;
};

TEST_F(SweepSegmentTest, ARectangleSweptAlongALineMakesABox) {
  Body *body = two_sided_sheet({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}});
  Face *profile_face = face_toward(body);
  ASSERT_NE(profile_face, nullptr);
  HalfEdge *profile = profile_face->first_loop->first_half_edge;
  HalfEdge *path = path_line({0, 0, 0}, {0, 0, 4});
  Lists lists;
  HalfEdge *next = nullptr;
  ASSERT_EQ(sweep_segment(profile, path, path, path, nullptr, 4, 4, nullptr, 0, &next, &lists.edges, &lists.vertices,
                          &lists.param_curves, 1, 0.0),
            1);
  // Two caps and four sides make 6 faces; 4 edges round each cap and 4 between them make 12.
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 6);
  EXPECT_EQ(counts.edges.size(), 12u);
  EXPECT_EQ(counts.vertices.size(), 8u);
  expect_closed_and_oriented(body);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->loop(), profile_face->first_loop) << "the next profile runs round the moved face";
  const auto *cap = static_cast<const PlaneDef *>(profile_face->surface->definition());
  EXPECT_NEAR(cap->root.z, 4.0, 1e-12);
  EXPECT_NEAR(cap->normal.z, 1.0, 1e-15);
  for (HalfEdge *member : ring_of(next)) EXPECT_NEAR(member->start_vertex()->point->position.z, 4.0, 1e-12);
  double error = 0.0;
  AreaMoments area;
  area_properties(&area, body, 1e-9, &error);
  // The 2 x 3 x 4 box has 2 * 6 + 2 * 8 + 2 * 12 = 52.
  EXPECT_NEAR(area.area(), 52.0, 1e-9);
  EXPECT_TRUE(lists.param_curves.count() == 0) << "no side face lies on a spline";
}

TEST_F(SweepSegmentTest, ARectangleTurnedAQuarterAboutAnAxisMakesARingSector) {
  // The quarter turn leaves (5, 0, 0) along +y, so the profile lies in the plane y = 0 and the
  // face looking that way is taken.
  const Vector3 along_path(0, 1, 0);
  Body *body = two_sided_sheet({{1, 0, 0}, {1, 0, 3}, {2, 0, 3}, {2, 0, 0}}, along_path);
  Face *profile_face = face_toward(body, along_path);
  ASSERT_NE(profile_face, nullptr);
  HalfEdge *path = path_quarter_turn();
  Lists lists;
  HalfEdge *next = nullptr;
  sweep_segment(profile_face->first_loop->first_half_edge, path, path, path, nullptr, 4, 4, nullptr, 0, &next,
                &lists.edges, &lists.vertices, &lists.param_curves, 1, 0.0);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 6);
  EXPECT_EQ(counts.edges.size(), 12u);
  EXPECT_EQ(counts.vertices.size(), 8u);
  expect_closed_and_oriented(body);
  // A quarter turn takes (x, 0, z) to (0, x, z), so the moved corners all have x = 0.
  for (HalfEdge *member : ring_of(next)) EXPECT_NEAR(member->start_vertex()->point->position.x, 0.0, 1e-12);
  double error = 0.0;
  AreaMoments area;
  area_properties(&area, body, 1e-9, &error);
  // A quarter cylinder of radius r and height 3 has area 1.5 pi r, for radii 2 and 1; each annulus
  // quarter has (4 - 1) pi / 4.
  EXPECT_NEAR(area.area(), 6.0 + 6.0 * PI, 1e-7) << "caps 3 + 3, cylinders 3 pi + 1.5 pi, annulus quarters 1.5 pi";
}

TEST_F(SweepSegmentTest, APathOffOrInTheProfilePlaneIsRefused) {
  struct Case {
    const char *name;
    Point3 from, to;
    int code;
  };
  // The first path starts one unit above the sheet; the second starts on it but runs at right
  // angles to its normal.
  const Case cases[] = {{"off the plane", {0, 0, 1}, {0, 0, 5}, MSG_SWEEP_PATH_OFF_PROFILE_PLANE},
                        {"in the plane", {0, 0, 0}, {1, 1, 0}, MSG_SWEEP_PATH_IN_PROFILE_PLANE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = two_sided_sheet({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}});
    HalfEdge *profile = face_toward(body)->first_loop->first_half_edge;
    HalfEdge *path = path_line(c.from, c.to);
    Lists lists;
    HalfEdge *next = nullptr;
    EXPECT_EQ(raised_code([&] {
                sweep_segment(profile, path, path, path, nullptr, 4, 4, nullptr, 0, &next, &lists.edges,
                              &lists.vertices, &lists.param_curves, 1, 0.0);
              }),
              c.code);
    EXPECT_EQ(count_body(body).faces, 2) << "nothing was built";
    // TearDown runs only after the whole loop, so the state is cleared here before the next case.
    sweep_state_clear();
  }
}

}  // namespace
