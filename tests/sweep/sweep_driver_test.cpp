/*
 * Runs sweep_profile and two ring helpers on small hand-built bodies and checks the outcome
 * through counts, positions and raised codes. A test takes a profile half-edge from a sheet's loop
 * or a wire and a path half-edge from a second polyline, then hands both to the sweep. The sweep
 * turns the profile's own body into the result, so the tests keep a pointer to that body or its
 * face and inspect it afterwards. An Euler excess of 0 goes with a plain closed solid, and -2 with
 * a ring that has one hole.
 */
#include "sweep/sweep_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/end_data_curve.h"
#include "geometry/surfaces/plane_def.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/wire.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "sweep/sweep_state.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"
#include "tests/sweep/sweep_sheet_fixture.h"

namespace {

using namespace sweep_fixture;
using namespace topology_construction;
using namespace sweep_sheet_fixture;
using SweepDriverTest = RolledBackStepTest;

// Counter-clockwise seen from +z, so a sheet on it faces up and a path towards +z leaves on the
// side it faces.
const std::vector<Point3> RECTANGLE = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};

// The first half-edge of a wire through the points.
HalfEdge *path_through(const std::vector<Point3> &points, bool closed) {
  return polyline_body(points, closed)->first_wire->first_half_edge;
}

// Fixes the side to 0 and leaves the optional pointers null and the numbers zero. The result is
// sweep_profile's own, 1 on success; a refusal comes as a raised code instead.
int sweep(HalfEdge *profile, HalfEdge *path) {
  return sweep_profile(profile, 0, path, nullptr, nullptr, 0, 0, 0.0);
}

// Three of the paths fail on their directions alone. From (0,0,0) to (0,0,2) to (0,0,1) the
// direction flips from +z to -z, so no plane halves the turn. The closed path through (0,3,4)
// comes home along (0,-0.6,-0.8) and leaves along (0,0,1); their sum (0,-0.6,0.2) is the normal of
// the closing mitre, which is not the profile's z = 0 plane. The closed two-point path has the
// same flip at its join but must raise a different code.
TEST_F(SweepDriverTest, ArgumentsThatDoNotFitEachOtherAreRefused) {
  struct Case {
    const char *name;
    // Builders instead of finished half-edges, so the topology of a case is made when its turn
    // comes and a failure while building shows under that case's trace.
    std::function<HalfEdge *()> profile;
    std::function<HalfEdge *()> path;
    int code;
  };
  const Case cases[] = {
      {"a wire profile whose body has a second wire",
       [] {
         Body *body = polyline_body({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
         // Passing the existing body adds the second triangle to it as another wire, while the
         // profile still comes from the first.
         polyline_body({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}, true, body);
         return body->first_wire->first_half_edge;
       },
       [] { return path_through({{0, 0, 0}, {0, 0, 1}}, false); }, MSG_SWEEP_PROFILE_SEVERAL_WIRES},
      {"an open chain in a face's loop",
       [] {
         HalfEdge *first = sheet_profile(RECTANGLE);
         HalfEdge *last = first->previous;
         // Both links across the gap have to go: first loses its previous and last its next. The
         // chain is then open although its half-edges still belong to the face's loop.
         first->set_previous(nullptr);
         last->set_next(nullptr);
         return first;
       },
       [] { return path_through({{0, 0, 0}, {0, 0, 1}}, false); }, MSG_SWEEP_OPEN_PROFILE_NOT_WIRE},
      {"a path that turns back on itself",
       [] { return sheet_profile(RECTANGLE); },
       [] { return path_through({{0, 0, 0}, {0, 0, 2}, {0, 0, 1}}, false); }, MSG_SWEEP_MITRE_UNDEFINED},
      {"a closed path whose closing mitre is skew to the profile",
       [] { return sheet_profile(RECTANGLE); },
       [] { return path_through({{0, 0, 0}, {0, 0, 2}, {0, 3, 4}}, true); }, MSG_SWEEP_CLOSING_MITRE_SKEW},
      {"a profile edge on a curve known only at its ends",
       [] {
         HalfEdge *first = sheet_profile(RECTANGLE);
         const Point3 &a = first->start_vertex()->point->position, &b = first->end_vertex()->point->position;
         const UnitVector3 along(Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
         // The new curve agrees with the straight edge in both end positions and in direction, so
         // the refusal can come only from the kind of curve and not from a mismatch with the
         // vertices.
         first->edge->set_curve(new EndDataCurve(&a, &along, &g_zero_vector, &b, &along, &g_zero_vector));
         return first;
       },
       [] { return path_through({{0, 0, 0}, {0, 0, 1}}, false); }, MSG_ARG_CONDITION_NOT_MET},
      {"a curved path leaving the profile's plane aslant",
       [] { return sheet_profile(RECTANGLE); },
       [] {
         // An ellipse arc (ratio 0.5) from the origin, leaving along (-0.25, 0, 1).
         const Point3 centre(2, 0, 0.5);
         // The arc starts at centre + major = (0,0,0). The minor axis is 0.5 times (0,1,0) x
         // (-2,0,-0.5), which is (-0.25,0,1): the tangent at the start. A quarter turn ends at
         // centre + minor = (1.75,0,1.5), the second vertex.
         const Vector3 major(-2, 0, -0.5);
         Edge *arc = new Edge(vertex_at({0, 0, 0}), vertex_at({1.75, 0, 1.5}),
                              new EllipseCurve(&centre, &g_y_axis, &major, 0.5), 0);
         return ring_loop({arc}, {0}, nullptr)->first_half_edge;
       },
       MSG_SWEEP_PATH_NOT_PERPENDICULAR},
      {"a closed path that turns straight back at the join",
       [] { return sheet_profile(RECTANGLE); },
       [] { return path_through({{0, 0, 0}, {0, 0, 2}}, true); }, MSG_SWEEP_LATERAL_SELF_CROSSING},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HalfEdge *profile = c.profile();
    HalfEdge *path = c.path();
    // Profile and path are built before the lambda, so a code raised while building them cannot
    // pass for the sweep's refusal.
    EXPECT_EQ(raised_code([&] { sweep(profile, path); }), c.code);
  }
}

TEST_F(SweepDriverTest, AProfileFacingAgainstThePathSweepsWithAWarning) {
  Body *body = nullptr;
  HalfEdge *profile = sheet_profile(RECTANGLE, &body);
  // Fetched before the sweep because this face travels to the end of the path and becomes the far
  // cap, where its plane is read again.
  Face *profile_face = profile->loop()->face;
  // Drops warnings left from earlier work, so that one found below belongs to this sweep.
  clear_warnings();
  ASSERT_EQ(sweep(profile, path_through({{0, 0, 0}, {0, 0, -4}}, false)), 1);
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  bool warned = false;
  // Accepts the expected code anywhere in the list, since the sweep may give other warnings too.
  for (int i = 0; i < count; ++i) warned = warned || codes[i] == MSG_SWEEP_PROFILE_NORMAL_REVERSED;
  EXPECT_TRUE(warned);
  EXPECT_EQ(count_body(body).faces, 6);
  EXPECT_EQ(euler_excess(body), 0);
  // The profile's plane faced up, against the path: the far cap keeps facing up.
  const auto *cap = static_cast<const PlaneDef *>(profile_face->surface->definition());
  EXPECT_NEAR(cap->root.z, -4.0, 1e-12);
  EXPECT_NEAR(cap->normal.z, 1.0, 1e-15);
}

TEST_F(SweepDriverTest, AnOpenWireIsClosedForTheSweepAndItsFaceGoesAfterwards) {
  // Two edges and three corners; the sweep has to add the edge from (2,3,0) back to (0,0,0) to get
  // a closed profile.
  Body *body = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}, false);
  HalfEdge *profile = body->first_wire->first_half_edge;
  ASSERT_EQ(sweep(profile, path_through({{0, 0, 0}, {0, 0, 4}}, false)), 1);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 2) << "two side faces; the closing edge and the temporary face are gone";
  EXPECT_EQ(body->first_wire, nullptr);
}

TEST_F(SweepDriverTest, AClosedPathClosesTheSweepIntoARing) {
  // A square profile in the plane y = 0 swept round a square path in the xy-plane.
  Body *sheet = polyline_body({{1, 0, -0.5}, {2, 0, -0.5}, {2, 0, 0.5}, {1, 0, 0.5}}, true);
  // Opposite normals on the one plane y = 0 give a two-sided sheet. The face made first looks
  // along +y, the way the path sets out, and it supplies the profile.
  const PlaneDef front = plane_through({0, 0, 0}, Vector3(0, 1, 0));
  const PlaneDef back = plane_through({0, 0, 0}, Vector3(0, -1, 0));
  ObjectList faces;
  sheet_from_wire_loops(sheet, &front, &faces);
  cover_free_boundaries(sheet, &back, &faces);
  HalfEdge *profile = static_cast<Face *>(faces.get(0))->first_loop->first_half_edge;
  // The path closes in the middle of a side, so the closing mitre is the profile's plane.
  HalfEdge *path = path_through({{0, 0, 0}, {0, 3, 0}, {-3, 3, 0}, {-3, -3, 0}, {0, -3, 0}}, true);
  // Four profile edges along five path segments make twenty side faces before merging. The last
  // segment and the first both run along +y, so the join needs no turn.
  ASSERT_EQ(sweep(profile, path), 1);
  const BodyCounts counts = count_body(sheet);
  // Faces on one plane merge: the top and the bottom are one annulus each, the walls one per side
  // of the square (the two halves of the side where the path closes become one); no caps.
  EXPECT_EQ(counts.faces, 10);
  EXPECT_EQ(euler_excess(sheet), -2) << "a ring: genus one";
}

}  // namespace

namespace {

TEST_F(SweepDriverTest, ADoubleSidedFaceIsSweptAsTheSideChosen) {
  for (const int side : {0, 1}) {
    SCOPED_TRACE(side);
    Body *body = polyline_body(RECTANGLE, true);
    const PlaneDef up = plane_through({0, 0, 0}, Vector3(0, 0, 1));
    ObjectList faces;
    sheet_from_wire_loops(body, &up, &faces);
    Face *face = static_cast<Face *>(faces.get(0));
    face->set_sidedness(1);
    // The face's normal is +z, so side 0 goes with a path upwards and side 1 with a path
    // downwards. In both cases the path leaves from the chosen side.
    HalfEdge *path = path_through({{0, 0, 0}, {0, 0, side == 0 ? 4.0 : -4.0}}, false);
    ASSERT_EQ(sweep_profile(face->first_loop->first_half_edge, side, path, nullptr, nullptr, 0, 0, 0.0), 1);
    const BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, 6);
    EXPECT_EQ(counts.edges.size(), 12u);
    EXPECT_EQ(euler_excess(body), 0);
    for (Face *f : counts.face_list) EXPECT_EQ(f->sidedness(), 0) << "both sides are one-sided faces";
  }
}

}  // namespace

namespace {

// Reversal keeps the starting half-edge in place and turns the rest round it: with four
// half-edges, reversed[1] is before[3] and reversed[3] is before[1]. Index 0 is therefore left out
// of the order check, but its sense must flip like the others.
TEST_F(SweepDriverTest, AHalfEdgeRemovedLeavesItsRingClosedAndARingReversedRunsBack) {
  Loop *loop = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr);
  HalfEdge *first = loop->first_half_edge;
  std::vector<HalfEdge *> before = ring_of(first);
  std::vector<int> senses;
  for (HalfEdge *h : before) senses.push_back(h->sense);
  sweep_reverse_ring(first);
  std::vector<HalfEdge *> reversed = ring_of(first);
  ASSERT_EQ(reversed.size(), before.size());
  for (size_t i = 1; i < before.size(); ++i) EXPECT_EQ(reversed[i], before[before.size() - i]) << i;
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i]->sense, senses[i]);
  EXPECT_TRUE(ring_is_closed(first));

  // Read before the removal, because first is not to be used once it has left the ring.
  Edge *edge = first->edge;
  sweep_remove_half_edge(first);
  EXPECT_EQ(edge->half_edge, nullptr) << "its edge has no half-edge left";
  // The loop was entered through the removed half-edge, so it must now point at one of the three
  // that remain.
  ASSERT_NE(loop->first_half_edge, nullptr);
  EXPECT_EQ(ring_of(loop->first_half_edge).size(), 3u);
  EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
}

}  // namespace
