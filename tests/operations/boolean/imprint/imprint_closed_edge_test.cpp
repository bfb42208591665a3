// A closed intersection edge through a body edge: the ring lookups at its one vertex pick the
// member on the other side of the ring, and the imprint of a cylinder cut by two circles that
// cross its seam splits the seam twice and cuts the side face into three bands.
#include <gtest/gtest.h>

#include "geometry/entities/ellipse_curve.h"
#include "tests/support/raised_code.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "operations/boolean/body_intersect/body_intersect.h"
#include "operations/boolean/imprint/imprint_entry.h"
#include "operations/boolean/imprint/imprint_fan.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/closed_body_checks.h"
#include "tests/operations/imprint_fixtures.h"

namespace {

class ImprintClosedEdgeTest : public ModelTest {};

TEST_F(ImprintClosedEdgeTest, RingLookupsAtAClosedEdgesVertexTakeTheOtherMember) {
  change_step_begin(0);
  const Point3 centre(0, 0, 0);
  const Vector3 major(1, 0, 0);
  Vertex *at = imprint_fixture::wire_vertex(Point3(1, 0, 0), nullptr);
  const imprint_fixture::WireEdge circle = imprint_fixture::wire_edge(
      at, at, new EllipseCurve(&centre, &g_z_axis, &major, 1.0), imprint_fixture::Side{}, imprint_fixture::Side{});
  circle.forward->set_partner(circle.backward);
  circle.backward->set_partner(circle.forward);
  imprint_fixture::join(circle.forward, circle.forward);
  imprint_fixture::join(circle.backward, circle.backward);
  for (bool need_link : {false, true}) {
    SCOPED_TRACE(need_link);
    EXPECT_EQ(imprint_ring_ending_at(circle.forward, at, need_link), circle.backward);
    EXPECT_EQ(imprint_ring_ending_at(circle.backward, at, need_link), circle.forward);
    EXPECT_EQ(imprint_ring_starting_at(circle.forward, at, need_link), circle.backward);
    EXPECT_EQ(imprint_ring_starting_at(circle.backward, at, need_link), circle.forward);
  }
  // Round the fan: leaving along the start, the partner arrives there and goes on by its own link.
  EXPECT_EQ(imprint_fan_next(circle.forward, at), circle.backward);
  EXPECT_EQ(imprint_fan_next(circle.backward, at), circle.forward);
  // A half-edge without a partner is its own only candidate.
  circle.forward->set_partner(nullptr);
  EXPECT_EQ(imprint_ring_ending_at(circle.forward, at, true), circle.forward);
  change_step_end(0, 1);
}

TEST_F(ImprintClosedEdgeTest, CirclesThroughACylindersSeamCutItsSideFaceIntoThreeBands) {
  using namespace bi_driver_fixture;
  for (bool block_first : {true, false}) {
    SCOPED_TRACE(block_first);
    change_step_begin(0);
    Body *block = block_body({-2, -2, 0}, {2, 2, 2});
    Body *cylinder = body_of_faces(cylinder_build(1.0, 4.0)).body;
    move_by_hand(cylinder, translation(0, 0, -1));
    Body *wires = block_first ? body_intersect(block, cylinder) : body_intersect(cylinder, block);
    ASSERT_NE(wires, nullptr);
    ObjectList *listed = nullptr;
    ASSERT_EQ(raised_code([&] { listed = imprint_intersection_wires(wires); }), 0);
    delete listed;
    const topology_construction::BodyCounts c = topology_construction::count_body(cylinder);
    EXPECT_EQ(c.faces, 5) << "three bands of the side face and the two caps";
    EXPECT_EQ(c.loops, 5);
    EXPECT_EQ(c.edges.size(), 7u) << "the seam in three pieces, the two caps' circles and the two cuts";
    EXPECT_EQ(c.vertices.size(), 4u);
    EXPECT_EQ(topology_construction::euler_excess(cylinder), 0);
    closed_body_checks::expect_closed_and_oriented(cylinder);
    const topology_construction::BodyCounts b = topology_construction::count_body(block);
    EXPECT_EQ(b.faces, 8) << "a disc cut from the top and from the bottom";
    EXPECT_EQ(b.loops, 10);
    EXPECT_EQ(topology_construction::euler_excess(block), 0);
    closed_body_checks::expect_closed_and_oriented(block);
    change_step_end(0, 1);
  }
}

}  // namespace
