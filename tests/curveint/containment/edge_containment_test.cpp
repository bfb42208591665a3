/*
 * Checks how an edge is classified against a body, a face, another edge or a point, and the lists
 * of meeting points that come with the answer. Most tests build a unit cube or a few free edges,
 * get a record through the classify helper, compare its outside flag, kind and lists with values
 * worked out by hand, and then release it. Face targets are also tested through the bare hit list,
 * which has its own release call. Later tests cover raised errors, pool counts, copies of placed
 * edges, body placement and printed output. Some of them change global state, namely the
 * checkpoint callback, the debug stream and the trace level, and have to put it back before they
 * end.
 */
#include "curveint/containment/edge_containment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/line_curve.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/objects/op_result.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "curveint/containment/edge_face_hits.h"
#include "operations/edges/edge_makers.h"
#include "operations/edges/wire_building.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/point_distance.h"
#include "tests/support/raised_code.h"

namespace {

using EdgeContainmentTest = RolledBackStepTest;

// Absolute tolerance for coordinates. The models here measure about one to ten units, so 1e-9 lies
// far above double rounding and far below the smallest deliberate offset, the 1e-3 of the segment
// passing beside the face.
constexpr double EXACT = 1e-9;

// One meeting as the test expects it: the position in placed space and the states of the edge just
// before and just after it, in the order in which the edge runs.
struct ExpectedPoint {
  Point3 at;
  int before;
  int after;
};

// Walks the linked list and the expected vector in step, so order counts as well as content. An
// empty vector demands a null list. The list is only read and still belongs to the caller. A
// failed ASSERT leaves this helper alone, so a caller that goes on to follow the list has to check
// its pointers itself.
void expect_points(const IntersectionPoint *list, const std::vector<ExpectedPoint> &expected) {
  size_t i = 0;
  for (const IntersectionPoint *p = list; p != nullptr; p = p->next, ++i) {
    SCOPED_TRACE(i);
    // Has to stand before the indexing below: a list longer than expected would otherwise read
    // past the end of the vector.
    ASSERT_LT(i, expected.size());
    EXPECT_LT(distance(p->position, expected[i].at), EXACT);
    EXPECT_EQ(p->relation_before, expected[i].before);
    EXPECT_EQ(p->relation_after, expected[i].after);
  }
  // Catches the opposite case, a list that ends too early: the loop then stops without a failure
  // and i stays below the expected count.
  EXPECT_EQ(i, expected.size());
}

// Returns a new record that the caller releases with edge_containment_destroy. The edge's
// transform comes before the target's, so placing only the target needs an explicit nullptr in
// between.
EdgeContainment *classify(Edge *edge, ModelObject *target, const Transform *edge_t = nullptr,
                          const Transform *target_t = nullptr) {
  return new EdgeContainment(edge, target, nullptr, edge_t, target_t);
}

Edge *segment(const Point3 &a, const Point3 &b) { return make_straight_edge(&a, &b); }

// Builds an edge that is a single point: one vertex serves as both start and end, and the curve is
// null. Code that handles such an edge cannot evaluate a curve and has to take the position from
// the vertex.
Edge *point_edge(const Point3 &at) {
  auto *vertex = new Vertex(new PointEntity(at));
  return new Edge(vertex, vertex, nullptr, 0);
}

// The cube face lying in the plane z = level.
Face *cube_face_at_z(const CubeModel &cube, double level) {
  for (Face *face : cube.faces) {
    Box3 box;
    face_box(&box, face, nullptr);
    // Both bounds have to match. At level 0 a side face also has its low bound at 0, but its high
    // bound is 1, so only the face lying flat in the plane passes. With no such face the result is
    // null.
    if (std::fabs(box.z.low - level) < EXACT && std::fabs(box.z.high - level) < EXACT) return face;
  }
  return nullptr;
}

// The kind is compared only when outside is 0, so the 0 given for a segment lying apart is a
// filler and not an expected value. The points are compared in either case.
struct BodyCase {
  const char *name;
  Point3 start, end;
  int outside;
  int kind;
  std::vector<ExpectedPoint> points;
};

// Each segment against the unit cube, with the states worked out from the segment's geometry.
TEST_F(EdgeContainmentTest, SegmentsAgainstABoxGetTheirKindAndTheStatesOfTheEdgeAroundEachMeeting) {
  const CubeModel cube = cube_build(true);
  // A segment that merely starts or ends on the box still gets a point there. Its state is
  // CS_UNDECIDED on the side where the edge has no stretch: the one starting at (0.5, 0.5, 0) and
  // running inwards is undecided before and inside after, and its kind is still EDGE_IN_BODY.
  const std::vector<BodyCase> cases = {
      {"inside", {0.2, 0.5, 0.5}, {0.8, 0.5, 0.5}, 0, EDGE_IN_BODY, {}},
      {"crossing one face", {0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}, 0, EDGE_CROSSES_BODY,
       {{{1, 0.5, 0.5}, CS_INSIDE, CS_OUTSIDE}}},
      {"through and out", {-0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}, 0, EDGE_CROSSES_BODY,
       {{{0, 0.5, 0.5}, CS_OUTSIDE, CS_INSIDE}, {{1, 0.5, 0.5}, CS_INSIDE, CS_OUTSIDE}}},
      {"lying in a face", {0.2, 0.5, 0}, {0.8, 0.5, 0}, 0, EDGE_ON_BODY,
       {{{0.2, 0.5, 0}, CS_UNDECIDED, CS_ON}, {{0.8, 0.5, 0}, CS_ON, CS_UNDECIDED}}},
      // The meetings with the two faces at the box edge are one point.
      {"in through a box edge", {-0.5, 0.5, -0.5}, {0.5, 0.5, 0.5}, 0, EDGE_CROSSES_BODY,
       {{{0, 0.5, 0}, CS_OUTSIDE, CS_INSIDE}}},
      {"from a face inwards", {0.5, 0.5, 0}, {0.5, 0.5, 0.5}, 0, EDGE_IN_BODY,
       {{{0.5, 0.5, 0}, CS_UNDECIDED, CS_INSIDE}}},
      {"apart", {2, 2, 2}, {3, 3, 3}, 1, 0, {}},
  };
  for (const BodyCase &c : cases) {
    SCOPED_TRACE(c.name);
    EdgeContainment *record = classify(segment(c.start, c.end), cube.body);
    EXPECT_EQ(record->outside, c.outside);
    if (c.outside == 0) {
      EXPECT_EQ(record->kind, c.kind);
    }
    expect_points(record->points, c.points);
    // Against a body the meetings go into points, while pair_points stays empty; the tests with an
    // edge or a point as target find it the other way round.
    EXPECT_EQ(record->pair_points, nullptr);
    edge_containment_destroy(record);
  }
}

// The body's placement moves the box: the same segment then lies outside, or inside when it is
// moved along with the body.
TEST_F(EdgeContainmentTest, TheTransformsPlaceTheEdgeAndTheBody) {
  const CubeModel cube = cube_build(true);
  Transform shift;
  transform_make_translation(shift, Vector3(10, 0, 0));
  Edge *edge = segment({0.2, 0.5, 0.5}, {0.8, 0.5, 0.5});
  // The shift moves the box to x from 10 to 11, while the segment stays at x from 0.2 to 0.8.
  EdgeContainment *moved_body = classify(edge, cube.body, nullptr, &shift);
  EXPECT_EQ(moved_body->outside, 1);
  EdgeContainment *both_moved = classify(edge, cube.body, &shift, &shift);
  EXPECT_EQ(both_moved->outside, 0);
  EXPECT_EQ(both_moved->kind, EDGE_IN_BODY);
  // The record keeps the pointer it was given, even when a transform places the edge, so a caller
  // can still identify its own edge by address.
  EXPECT_EQ(both_moved->edge, edge);
  edge_containment_destroy(moved_body);
  edge_containment_destroy(both_moved);
}

// Holds a ready edge instead of two end points, because some cases use an edge without curve. As
// with the body cases, the kind counts only when outside is 0.
struct FaceCase {
  const char *name;
  Edge *edge;
  int outside;
  int kind;
  std::vector<ExpectedPoint> points;
};

TEST_F(EdgeContainmentTest, EdgesAgainstOneFaceOfTheBox) {
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  ASSERT_NE(bottom, nullptr);
  // In the face's plane an end lying inside the face has CS_TOUCH_OUTSIDE on its open side, where
  // the body test expects CS_UNDECIDED. A point edge has CS_ON on both sides, and only the kind
  // tells the interior from the boundary. The segment beside the face passes at x = 1.001, just
  // beyond the boundary at x = 1, and must give no hit.
  const std::vector<FaceCase> cases = {
      {"crossing inside the face", segment({0.5, 0.5, -0.5}, {0.5, 0.5, 0.5}), 0, EDGE_MEETS_FACE,
       {{{0.5, 0.5, 0}, CS_OUTSIDE, CS_INSIDE}}},
      // The bottom face's normal is -z: the segment runs from its outside to its inside.
      {"in the plane from outside to outside", segment({-0.5, 0.5, 0}, {1.5, 0.5, 0}), 0, EDGE_PART_IN_FACE,
       {{{0, 0.5, 0}, CS_TOUCH_OUTSIDE, CS_ON}, {{1, 0.5, 0}, CS_ON, CS_TOUCH_OUTSIDE}}},
      {"in the plane inside the face", segment({0.2, 0.5, 0}, {0.8, 0.5, 0}), 0, EDGE_IN_FACE,
       {{{0.2, 0.5, 0}, CS_TOUCH_OUTSIDE, CS_ON}, {{0.8, 0.5, 0}, CS_ON, CS_TOUCH_OUTSIDE}}},
      // The end on the boundary gives way to the boundary hit there.
      {"in the plane from inside to the boundary", segment({0.5, 0.5, 0}, {1, 0.5, 0}), 0, EDGE_IN_FACE,
       {{{0.5, 0.5, 0}, CS_TOUCH_OUTSIDE, CS_ON}, {{1, 0.5, 0}, CS_ON, CS_TOUCH_OUTSIDE}}},
      {"crossing the plane beside the face", segment({1.0 + 1e-3, 0.5, -0.5}, {1.0 + 1e-3, 0.5, 0.5}), 1, 0, {}},
      {"point inside", point_edge({0.5, 0.5, 0}), 0, EDGE_IN_FACE, {{{0.5, 0.5, 0}, CS_ON, CS_ON}}},
      {"point on the boundary", point_edge({1, 0.5, 0}), 0, EDGE_ON_FACE_BOUNDARY, {{{1, 0.5, 0}, CS_ON, CS_ON}}},
      {"point above", point_edge({0.5, 0.5, 0.25}), 1, 0, {}},
  };
  for (const FaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    EdgeContainment *record = classify(c.edge, bottom);
    EXPECT_EQ(record->outside, c.outside);
    if (c.outside == 0) {
      EXPECT_EQ(record->kind, c.kind);
    }
    expect_points(record->points, c.points);
    edge_containment_destroy(record);
    // The face test is the edge-face hit list itself.
    IntersectionPoint *hits = edge_face_hits(c.edge, bottom, nullptr, nullptr);
    expect_points(hits, c.points);
    lib_free_intersection_points(hits);
  }
}

TEST_F(EdgeContainmentTest, APlacedFaceIsMetWhereItsPlacementPutsIt) {
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  Transform lift;
  transform_make_translation(lift, Vector3(0, 0, 2));
  // The segment already lies at z = 2, where the lift puts the face, so the two coincide only if
  // the face's transform is applied. The positions are expected at z = 2 as well: hits are
  // reported in placed space, not in the face's own coordinates.
  Edge *edge = segment({-0.5, 0.5, 2}, {1.5, 0.5, 2});
  IntersectionPoint *hits = edge_face_hits(edge, bottom, nullptr, &lift);
  expect_points(hits, {{{0, 0.5, 2}, CS_TOUCH_OUTSIDE, CS_ON}, {{1, 0.5, 2}, CS_ON, CS_TOUCH_OUTSIDE}});
  lib_free_intersection_points(hits);
  // The edge placed down onto the unplaced face meets it the same way.
  Transform drop;
  // Now the edge moves from z = 2 to z = 0 and the face stays, so the hits are expected at z = 0.
  // Compared with the lift above, only the height differs; the states are the same.
  transform_make_translation(drop, Vector3(0, 0, -2));
  hits = edge_face_hits(edge, bottom, &drop, nullptr);
  expect_points(hits, {{{0, 0.5, 0}, CS_TOUCH_OUTSIDE, CS_ON}, {{1, 0.5, 0}, CS_ON, CS_TOUCH_OUTSIDE}});
  lib_free_intersection_points(hits);
}

// A circle in the face's plane starting on the boundary at (1, 0.75) leaves the face there and
// comes back at (1, 0.25): it meets the boundary again at its end, one period on.
TEST_F(EdgeContainmentTest, AClosedEdgeStartingOnTheBoundaryGetsAClosingRecord) {
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  const Point3 centre(1, 0.5, 0);
  const Vector3 normal(0, 0, 1), major(0.25, 0, 0);
  const double pi = std::numbers::pi;
  // With equal axes the ellipse is a circle of radius 0.25. At 0.5 pi it is at (1, 0.75), at pi it
  // is inside the face at (0.75, 0.5), at 1.5 pi it reaches (1, 0.25), and the other half of the
  // turn runs outside the face, where x exceeds 1.
  Edge *circle = make_ellipse_edge(&centre, &normal, &major, 1.0, 0.5 * pi, 2.5 * pi);
  // The closing record depends on the edge really being closed, which here means one shared vertex
  // and not two vertices at the same place.
  ASSERT_EQ(circle->start_vertex, circle->end_vertex);
  IntersectionPoint *hits = edge_face_hits(circle, bottom, nullptr, nullptr);
  expect_points(hits, {{{1, 0.75, 0}, CS_TOUCH_OUTSIDE, CS_ON},
                       {{1, 0.25, 0}, CS_ON, CS_TOUCH_OUTSIDE},
                       {{1, 0.75, 0}, CS_TOUCH_OUTSIDE, CS_TOUCH_OUTSIDE}});
  // The asserts inside expect_points return from that helper only, so the chain is checked again
  // before it is followed below.
  ASSERT_NE(hits, nullptr);
  ASSERT_NE(hits->next, nullptr);
  ASSERT_NE(hits->next->next, nullptr);
  // The first and third hits share a position and differ only in parameter. The distances of pi
  // and 2 pi show that the closing hit was moved on by one period instead of repeating the start
  // parameter.
  EXPECT_NEAR(hits->next->parameter - hits->parameter, pi, 1e-9);
  EXPECT_NEAR(hits->next->next->parameter - hits->parameter, 2 * pi, 1e-9);
  lib_free_intersection_points(hits);
}

TEST_F(EdgeContainmentTest, HitsInTheFaceBecomeEdgesAndOtherHitsVertices) {
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  ObjectList made;
  // The segment runs from x = -0.5 to 1.5, but only the stretch between its two hits, from x = 0
  // to 1, lies in the face. That stretch comes back as one edge, with no extra vertices for the
  // hits that bound it.
  edge_face_hits_to_topology(segment({-0.5, 0.5, 0}, {1.5, 0.5, 0}), bottom, &made, nullptr, nullptr);
  ASSERT_EQ(made.count(), 1);
  ASSERT_TRUE(topology_is<Edge>(made.get(0)));
  Edge *piece = static_cast<Edge *>(made.get(0));
  EXPECT_LT(distance(*piece->start_position(), Point3(0, 0.5, 0)), EXACT);
  EXPECT_LT(distance(*piece->end_position(), Point3(1, 0.5, 0)), EXACT);
  ObjectList crossing;
  edge_face_hits_to_topology(segment({0.5, 0.5, -0.5}, {0.5, 0.5, 0.5}), bottom, &crossing, nullptr, nullptr);
  // A plain crossing has no stretch in the face, so its single hit becomes a vertex. The class is
  // asserted before the cast, since the list holds objects of mixed classes.
  ASSERT_EQ(crossing.count(), 1);
  ASSERT_TRUE(topology_is<Vertex>(crossing.get(0)));
  EXPECT_LT(distance(static_cast<Vertex *>(crossing.get(0))->point->position, Point3(0.5, 0.5, 0)), EXACT);
}

// Without a surface only the boundary can be met: the meetings with its edges are listed.
TEST_F(EdgeContainmentTest, AFaceWithoutSurfaceIsMetAtItsBoundaryEdges) {
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  // With the surface gone there is no plane to intersect, and the loop's edges are all that is
  // left of the face to test against.
  bottom->set_surface(nullptr);
  EdgeContainment *crossing = classify(segment({0.5, -0.5, 0}, {0.5, 0.5, 0}), bottom);
  EXPECT_EQ(crossing->outside, 0);
  EXPECT_EQ(crossing->kind, EDGE_MEETS_FACE);
  // The segment crosses the boundary edge at y = 0 and then ends inside the square. Just the
  // crossing is listed; nothing is recorded for the end, because without a surface there is no
  // interior to find it in.
  ASSERT_NE(crossing->pair_points, nullptr);
  EXPECT_EQ(crossing->pair_points->next, nullptr);
  EXPECT_LT(distance(crossing->pair_points->position, Point3(0.5, 0, 0)), EXACT);
  edge_containment_destroy(crossing);
  // The same kind of segment counts as lying in the face while the surface is there. Here it stays
  // clear of the four boundary edges and is therefore reported as outside.
  EdgeContainment *inside = classify(segment({0.25, 0.5, 0}, {0.75, 0.5, 0}), bottom);
  EXPECT_EQ(inside->outside, 1);
  EXPECT_EQ(inside->pair_points, nullptr);
  edge_containment_destroy(inside);
}

// A point edge on a face without loops lies in it when it lies on the surface.
TEST_F(EdgeContainmentTest, APointEdgeAgainstAFaceWithoutLoops) {
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  // The face shares the surface of the bottom face but has no loop to bound it. The point (5, -3,
  // 0) is far outside the unit square and still lies in this face, while (0.5, 0.5, 1) is above
  // the square but off the plane.
  Face *unbounded = new Face(nullptr, nullptr, bottom->surface, 0);
  for (const Point3 &at : {Point3(5, -3, 0), Point3(0.5, 0.5, 1)}) {
    SCOPED_TRACE(at.z);
    IntersectionPoint *hits = edge_face_hits(point_edge(at), unbounded, nullptr, nullptr);
    if (at.z == 0) {
      expect_points(hits, {{at, CS_ON, CS_ON}});
    } else {
      EXPECT_EQ(hits, nullptr);
    }
    // In the second case the list is null, so the release call is also exercised with nothing to
    // free.
    lib_free_intersection_points(hits);
  }
}

// A target of another class meets nothing and says so on the debug stream.
TEST_F(EdgeContainmentTest, AnUnsupportedTargetIsReportedOnTheDebugStream) {
  const CubeModel cube = cube_build(true);
  CapturedStream debug;
  FILE *saved = g_debug_file;
  g_debug_file = debug.file();
  EdgeContainment *record = classify(segment({0, 0, 0}, {1, 0, 0}), cube.loops[0]);
  // The stream is global and the capture object is local to this test, so the old stream goes back
  // before the checks and before the capture ends.
  g_debug_file = saved;
  EXPECT_EQ(record->outside, 1);
  EXPECT_EQ(record->points, nullptr);
  EXPECT_EQ(record->pair_points, nullptr);
  EXPECT_NE(debug.text().find("not a body, face, edge or point"), std::string::npos);
  edge_containment_destroy(record);
}

// Carries no expected points: against another edge the tests look at the outside flag and the
// kind, with 0 again standing in as the kind when the edges lie apart.
struct EdgeCase {
  const char *name;
  Point3 start, end;
  int outside;
  int kind;
};

TEST_F(EdgeContainmentTest, SegmentsAgainstASegment) {
  Edge *base = segment({0, 0, 0}, {1, 0, 0});
  // Direction plays no part in coincidence, so the reversed segment gives the same kind. An
  // overlap needs only a common stretch: the segment from 0.5 to 2 shares 0.5 to 1 with the base,
  // and the one from 0.25 to 0.75 lies wholly within it.
  const std::vector<EdgeCase> cases = {
      {"coincident", {0, 0, 0}, {1, 0, 0}, 0, EDGES_COINCIDE},
      {"coincident, reversed", {1, 0, 0}, {0, 0, 0}, 0, EDGES_COINCIDE},
      {"covering part", {0.5, 0, 0}, {2, 0, 0}, 0, EDGES_OVERLAP},
      {"inside it", {0.25, 0, 0}, {0.75, 0, 0}, 0, EDGES_OVERLAP},
      {"crossing", {0.5, -1, 0}, {0.5, 1, 0}, 0, EDGES_MEET},
      {"parallel apart", {0, 1, 0}, {1, 1, 0}, 1, 0},
  };
  for (const EdgeCase &c : cases) {
    SCOPED_TRACE(c.name);
    EdgeContainment *record = classify(base, segment(c.start, c.end));
    EXPECT_EQ(record->outside, c.outside);
    if (c.outside == 0) {
      EXPECT_EQ(record->kind, c.kind);
    }
    EXPECT_EQ(record->points, nullptr);
    edge_containment_destroy(record);
  }
  // A point edge on the segment meets it at its point, with the segment's parameter there.
  for (const bool point_first : {false, true}) {
    SCOPED_TRACE(point_first);
    Edge *point = point_edge({0.25, 0, 0});
    // Swapping the arguments swaps the parameters too: param_a belongs to the edge given first and
    // param_b to the target. The point edge has no curve, so the test reads the parameter on the
    // base's side and evaluates the base's curve there.
    EdgeContainment *record = point_first ? classify(point, base) : classify(base, point);
    EXPECT_EQ(record->outside, 0);
    EXPECT_EQ(record->kind, EDGES_MEET);
    ASSERT_NE(record->pair_points, nullptr);
    EXPECT_LT(distance(record->pair_points->position, Point3(0.25, 0, 0)), EXACT);
    Point3 on_base;
    const double t = point_first ? record->pair_points->param_b : record->pair_points->param_a;
    base->curve->definition()->point_at(&on_base, t, 0, 0);
    EXPECT_LT(distance(on_base, Point3(0.25, 0, 0)), EXACT);
    edge_containment_destroy(record);
  }
  EdgeContainment *apart = classify(point_edge({0.25, 1, 0}), base);
  EXPECT_EQ(apart->outside, 1);
  edge_containment_destroy(apart);
  // A target edge placed onto the base coincides with it.
  Transform down;
  transform_make_translation(down, Vector3(0, -1, 0));
  // The target is built at y = 1 and its transform brings it down to y = 0, where it covers the
  // base exactly. Unplaced, the same segment is the parallel one that lies apart above.
  EdgeContainment *placed = classify(base, segment({0, 1, 0}, {1, 1, 0}), nullptr, &down);
  EXPECT_EQ(placed->outside, 0);
  EXPECT_EQ(placed->kind, EDGES_COINCIDE);
  edge_containment_destroy(placed);
}

TEST_F(EdgeContainmentTest, PointsAgainstALineAndAnArcWrappingPastItsPeriod) {
  Edge *line = segment({0, 0, 0}, {1, 0, 0});
  const Point3 centre(0, 0, 0);
  const Vector3 normal(0, 0, 1), major(1, 0, 0);
  const double pi = std::numbers::pi;
  // From 3/2 pi round through the seam to 5/2 pi.
  Edge *arc = make_ellipse_edge(&centre, &normal, &major, 1.0, 1.5 * pi, 2.5 * pi);
  // The arc covers parameters from about 4.71 to 7.85. The point at angle 5.0 falls in that range
  // directly, while the one at 0.2 does so only after a period is added, giving about 6.48. The
  // point (-1, 0, 0) has angle pi, and neither 3.14 nor 9.42 is in range.
  ASSERT_NE(arc, nullptr);
  struct PointCase {
    const char *name;
    Edge *edge;
    Point3 at;
    int kind;
  };
  const std::vector<PointCase> cases = {
      {"on the line", line, {0.25, 0, 0}, POINT_ON_EDGE},
      {"at the line's end", line, {1, 0, 0}, POINT_ON_EDGE},
      {"beyond the line's end", line, {2, 0, 0}, POINT_OFF_EDGE},
      {"off the line", line, {0.5, 1, 0}, POINT_OFF_EDGE},
      {"on the arc after the seam", arc, {std::cos(0.2), std::sin(0.2), 0}, POINT_ON_EDGE},
      {"on the arc before the seam", arc, {std::cos(5.0), std::sin(5.0), 0}, POINT_ON_EDGE},
      {"on the circle off the arc", arc, {-1, 0, 0}, POINT_OFF_EDGE},
  };
  for (const PointCase &c : cases) {
    SCOPED_TRACE(c.name);
    EdgeContainment *record = classify(c.edge, new PointEntity(c.at));
    // For a point target outside stays 0 even when the point is off the edge; the kind alone gives
    // the answer.
    EXPECT_EQ(record->outside, 0);
    EXPECT_EQ(record->kind, c.kind);
    // Only a point on the edge has a meeting with a parameter to check. Evaluating the curve at
    // that parameter has to lead back to the point, whichever period the parameter was given in.
    if (c.kind == POINT_ON_EDGE) {
      ASSERT_NE(record->pair_points, nullptr);
      Point3 on_curve;
      c.edge->curve->definition()->point_at(&on_curve, record->pair_points->param_a, 0, 0);
      EXPECT_LT(distance(on_curve, c.at), 1e-7);
    }
    edge_containment_destroy(record);
  }
}

// The box without surfaces has no point to aim a containment ray at: the test raises, and the
// classification raises with it rather than reading the failure as "outside".
TEST_F(EdgeContainmentTest, AFailingPointInBodyTestRaisesItsCode) {
  const CubeModel cube = cube_build(true);
  for (Face *face : cube.faces) face->set_surface(nullptr);
  Edge *edge = segment({0.2, 0.5, 0.5}, {0.8, 0.5, 0.5});
  // The raise happens inside classify, so no record reaches the destroy call in this lambda and
  // there is nothing for the test to release.
  EXPECT_EQ(raised_code([&] { edge_containment_destroy(classify(edge, cube.body)); }), MSG_CONTAINMENT_SURFACE_KIND);
  // The exported function turns the same failure into a null result instead of raising, so its
  // callers have to check for null.
  EXPECT_EQ(lib_new_edge_containment(edge, cube.body), nullptr);
}

// The host's checkpoint callback for one test; the kernel starts without one.
class CheckpointGuard {
 public:
  // Installs the callback for the life of the object. The destructor sets it to null instead of
  // bringing back an earlier one, so two guards must not overlap: the end of the inner one would
  // also remove the outer one's callback.
  explicit CheckpointGuard(CheckpointCallback callback) { set_checkpoint_callback(callback); }
  ~CheckpointGuard() { set_checkpoint_callback(nullptr); }
  // Copying is ruled out because the end of a copy would clear the callback while the original is
  // still meant to hold it.
  CheckpointGuard(const CheckpointGuard &) = delete;
  CheckpointGuard &operator=(const CheckpointGuard &) = delete;
};

// The host's checkpoint callback runs inside each point-in-body test's frame, last of all for
// the sample beyond the second crossing: failing there fails that test alone.
int g_checkpoint_calls = 0;
// First and last call that fail, both included and counted from 1. With both at 0 no call fails,
// since the counter is at least 1 by the time it is compared.
int g_fail_from = 0;
int g_fail_to = 0;
int failing_checkpoint() {
  ++g_checkpoint_calls;
  if (g_checkpoint_calls >= g_fail_from && g_checkpoint_calls <= g_fail_to) raise_error(MSG_CONTAINMENT_RAY_MISSES);
  return 0;
}

// The geometry also calls the checkpoint every so many evaluations, counted across tests: each
// counted run starts the cadence again so that the runs see the same calls.
void count_checkpoints_afresh() {
  g_checkpoint_calls = 0;
  g_curve_checkpoint_count = 0;
  g_surface_eval_count = 0;
}

// Runs the same classification three times: first to count the checkpoint calls, then with the
// last of them failing, then with the call after it failing too. If the first run makes 12 calls,
// the second fails call 12 and the retry goes on from call 13, and the third fails 12 and 13. The
// counters must start afresh before each run, or these numbers would not refer to the same calls.
TEST_F(EdgeContainmentTest, AFailedSampleIsTriedOnceMoreThenItsErrorIsRaised) {
  const CubeModel cube = cube_build(true);
  Edge *edge = segment({-0.5, 0.5, 0.5}, {1.5, 0.5, 0.5});
  const CheckpointGuard guard(failing_checkpoint);
  g_fail_from = g_fail_to = 0;
  count_checkpoints_afresh();
  edge_containment_destroy(classify(edge, cube.body));
  const int calls = g_checkpoint_calls;
  // The last test fails once: its retry at another point of the stretch answers the same.
  count_checkpoints_afresh();
  g_fail_from = g_fail_to = calls;
  EdgeContainment *record = classify(edge, cube.body);
  // The kind and both points match those of an undisturbed run, so the failed sample leaves no
  // trace in the answer.
  EXPECT_EQ(record->kind, EDGE_CROSSES_BODY);
  expect_points(record->points,
                {{{0, 0.5, 0.5}, CS_OUTSIDE, CS_INSIDE}, {{1, 0.5, 0.5}, CS_INSIDE, CS_OUTSIDE}});
  edge_containment_destroy(record);
  // It fails again: the error comes out instead of an answer.
  count_checkpoints_afresh();
  // g_fail_from still holds the number from the second run, so the window now takes in the
  // original sample and its retry.
  g_fail_to = calls + 1;
  EXPECT_EQ(raised_code([&] { edge_containment_destroy(classify(edge, cube.body)); }), MSG_CONTAINMENT_RAY_MISSES);
}

// raise_error does not come back, so control never reaches the end of the function and no return
// value is needed.
int always_failing_checkpoint() { raise_error(MSG_CONTAINMENT_RAY_MISSES); }

// Adds up the three kinds of object that make up the topology of an edge copy, so that a leftover
// edge, vertex or point shows as a higher total.
long live_edge_objects() {
  return topology_pool_live_count(Edge::s_pool) + topology_pool_live_count(Vertex::s_pool) +
         topology_pool_live_count(PointEntity::s_pool);
}

// The copy of a placed edge goes even when the intersection raises: once the step's changes are
// committed nothing of it is left.
class EdgeCopyUnwindTest : public ModelTest {};

// Opens and closes the change steps by hand, because what is left can be judged only after a step
// has been committed. The cube and the edge are built and committed in a first step, so the count
// taken after it includes them and later differences come from the failing calls alone.
TEST_F(EdgeCopyUnwindTest, APlacedEdgesCopyIsReleasedWhenAnErrorUnwinds) {
  change_step_begin(0);
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  // The edge starts above the cube, and the drop of 2 brings it to z from -0.5 to 0.5, across the
  // bottom face. The intersection therefore has real work to do when the callback raises.
  Edge *edge = segment({0.5, 0.5, 1.5}, {0.5, 0.5, 2.5});
  change_step_end(1, 0);
  Transform drop;
  transform_make_translation(drop, Vector3(0, 0, -2));
  const long before = live_edge_objects();
  // Held in an optional so that the callback can be removed partway through the test, before the
  // scope ends.
  std::optional<CheckpointGuard> guard(std::in_place, always_failing_checkpoint);
  change_step_begin(0);
  EXPECT_EQ(raised_code([&] { lib_free_intersection_points(edge_face_hits(edge, bottom, &drop, nullptr)); }),
            MSG_CONTAINMENT_RAY_MISSES);
  EXPECT_EQ(raised_code([&] { edge_containment_destroy(classify(edge, bottom, &drop)); }),
            MSG_CONTAINMENT_RAY_MISSES);
  change_step_end(1, 0);
  // The callback raises on each call, so it is taken out before another step is begun and ended.
  guard.reset();
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(live_edge_objects(), before);
}

// The defaulted comparison covers all four counts, so a single equality check shows whether any
// one of the pools has changed.
struct PoolCounts {
  long points, edges, vertices, positions;
  bool operator==(const PoolCounts &) const = default;
};

PoolCounts pool_counts() {
  return {topology_pool_live_count(g_intersection_point_pool), topology_pool_live_count(Edge::s_pool),
          topology_pool_live_count(Vertex::s_pool), topology_pool_live_count(PointEntity::s_pool)};
}

TEST_F(EdgeContainmentTest, TheExportedHelpersLeaveThePoolsAsTheyWere) {
  const CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  Edge *through = segment({-0.5, 0.5, 0.5}, {1.5, 0.5, 0.5});
  Edge *in_plane = segment({-0.5, 0.5, 0}, {1.5, 0.5, 0});
  // Taken after the cube and both edges exist, so these stay in the count and only what the
  // exported calls allocate can change it.
  const PoolCounts before = pool_counts();
  EdgeContainment *against_body = lib_new_edge_containment(through, cube.body);
  ASSERT_NE(against_body, nullptr);
  EXPECT_EQ(against_body->kind, EDGE_CROSSES_BODY);
  EdgeContainment *against_face = lib_new_edge_containment(in_plane, bottom);
  ASSERT_NE(against_face, nullptr);
  EXPECT_EQ(against_face->kind, EDGE_PART_IN_FACE);
  // Makes the final comparison meaningful: the live records do show up in the counts, so their
  // return to the old values proves a release.
  EXPECT_NE(pool_counts(), before);
  lib_delete_edge_containment(against_body);
  lib_delete_edge_containment(against_face);
  EXPECT_EQ(pool_counts(), before);
  // Deleting null is allowed and does nothing that the test could notice.
  lib_delete_edge_containment(nullptr);
}

TEST_F(EdgeContainmentTest, ATransformedCopyIsTheEdgeMovedWithItsCurve) {
  Transform move;
  transform_make_translation(move, Vector3(1, 2, 3));
  Edge *line = segment({0, 0, 0}, {1, 0, 0});
  // Sets the sense explicitly so that the copy can be checked for carrying it over.
  line->set_sense(1);
  Edge *copy = edge_copy_transformed(line, &move);
  EXPECT_LT(distance(*copy->start_position(), Point3(1, 2, 3)), EXACT);
  EXPECT_LT(distance(*copy->end_position(), Point3(2, 2, 3)), EXACT);
  EXPECT_EQ(copy->sense, 1);
  const Point3 middle(1.5, 2, 3);
  Point3 foot;
  // The end positions alone would not show whether the curve moved with the vertices. Taking the
  // parameter of the moved midpoint and evaluating it again tests the curve itself: one left on
  // the x axis could come no nearer to (1.5, 2, 3) than about 3.6.
  const double t = copy->curve->definition()->param_of_point(&middle, nullptr);
  EXPECT_LT(distance(*copy->curve->definition()->point_at(&foot, t, 0, 0), middle), EXACT);
  // A closed edge keeps its one vertex; a point edge stays without curve.
  const Point3 centre(0, 0, 0);
  const Vector3 normal(0, 0, 1), major(1, 0, 0);
  Edge *circle = make_ellipse_edge(&centre, &normal, &major, 1.0, 0.0, 2 * std::numbers::pi);
  ASSERT_EQ(circle->start_vertex, circle->end_vertex);
  Edge *circle_copy = edge_copy_transformed(circle, &move);
  EXPECT_EQ(circle_copy->start_vertex, circle_copy->end_vertex);
  Edge *point_copy = edge_copy_transformed(point_edge({1, 1, 1}), &move);
  EXPECT_EQ(point_copy->curve, nullptr);
  EXPECT_LT(distance(*point_copy->start_position(), Point3(2, 3, 4)), EXACT);
}

// A face's loop edges, and every edge of a body's wires (linked at their vertices, not in a ring).
TEST_F(EdgeContainmentTest, TheRingEdgesOfAFaceAndOfAWireBody) {
  const CubeModel cube = cube_build(true);
  ObjectList face_edges;
  ring_edges_collect(cube.faces[2], &face_edges);
  ASSERT_EQ(face_edges.count(), CubeModel::CORNERS_PER_FACE);
  for (int i = 0; i < face_edges.count(); ++i) {
    const Edge *edge = static_cast<const Edge *>(face_edges.get(i));
    int corners = 0;
    // A ring edge joins two corners of its own face, so the sum over those corners is 2. An edge
    // leading away from the face would give 1, and one elsewhere on the cube 0.
    for (int corner : CUBE_FACE_CORNERS[2])
      corners += (edge->start_vertex == cube.vertices[corner]) + (edge->end_vertex == cube.vertices[corner]);
    EXPECT_EQ(corners, 2);
  }
  for (const int closed : {0, 1}) {
    SCOPED_TRACE(closed);
    PointEntity *points[3] = {new PointEntity(Point3(0, 0, 0)), new PointEntity(Point3(1, 0, 0)),
                              new PointEntity(Point3(1, 1, 0))};
    std::vector<CurveEntity *> curves;
    // Three points need two lines when the wire is open and three when it is closed. In the closed
    // case the index wraps, so the last line runs from points[2] back to points[0].
    for (int i = 0; i < 2 + closed; ++i) {
      const Point3 &from = points[i]->position;
      const Point3 &to = points[(i + 1) % 3]->position;
      Vector3 along;
      point3_diff(along, to, from);
      const UnitVector3 direction(along);
      curves.push_back(new LineCurve(&from, &direction));
    }
    Body *wires = make_wire_body(nullptr, closed, 3, points, curves.data());
    ObjectList wire_edges;
    ring_edges_collect(wires, &wire_edges);
    EXPECT_EQ(wire_edges.count(), 2 + closed);
  }
}

TEST_F(EdgeContainmentTest, EveryObjectOfAPlacedBodyAnswersItsPlacement) {
  CubeModel cube = cube_build(true);
  // Without a transform on the body the answer is null, not an identity transform.
  EXPECT_EQ(object_body_transform(cube.faces[0]), nullptr);
  Transform shift;
  transform_make_translation(shift, Vector3(10, 0, 0));
  cube.body->set_transform(new TransformEntity(&shift));
  // The loop below compares addresses, not values: each object has to lead to the placement held
  // by the body's own transform entity, so the pointer is of use only while the body keeps that
  // entity.
  const Transform *placement = &cube.body->transform->placement;
  for (ModelObject *object : std::vector<ModelObject *>{cube.vertices[3], cube.edges[5], cube.half_edges[7],
                                                        cube.loops[2], cube.faces[4], cube.shell, cube.region,
                                                        cube.body}) {
    SCOPED_TRACE(object->type_name());
    EXPECT_EQ(object_body_transform(object), placement);
  }
  // An edge that belongs to no body has no placement. The cube's point gives null as well,
  // although the body it is used in is placed, so a caller that needs the placement has to ask
  // through the vertex.
  EXPECT_EQ(object_body_transform(segment({0, 0, 0}, {1, 0, 0})), nullptr);
  EXPECT_EQ(object_body_transform(cube.points[0]), nullptr);
  EXPECT_EQ(object_body_transform(nullptr), nullptr);
}

// The closest-point operation answers in model space, through the body's placement.
TEST_F(EdgeContainmentTest, TheClosestPointOperationUsesTheBodysPlacement) {
  CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  Transform shift;
  transform_make_translation(shift, Vector3(10, 0, 0));
  cube.body->set_transform(new TransformEntity(&shift));
  struct ClosestCase {
    Point3 from, nearest;
  };
  // The placed face covers x from 10 to 11. The first point has its foot inside the face, the
  // second is held to the boundary at x = 11. The third lies below the unplaced square and would
  // get (0.5, 0.5, 0) if the placement were ignored; with it the nearest point is on the boundary
  // at x = 10.
  for (const ClosestCase &c : {ClosestCase{{10.5, 0.25, -1}, {10.5, 0.25, 0}}, ClosestCase{{12, 0.5, -1}, {11, 0.5, 0}},
                               ClosestCase{{0.5, 0.5, -1}, {10, 0.5, 0}}}) {
    SCOPED_TRACE(c.from.x);
    Point3 nearest;
    OpResult result;
    // No transform is passed: the operation finds the placement from the face's own body.
    op_face_closest_point(&result, &c.from, bottom, &nearest);
    EXPECT_EQ(result.code, 0);
    EXPECT_LT(distance(nearest, c.nearest), 1e-9);
  }
}

// A surface entity of a class the kernel does not know holds no definition: nothing is found on
// such a face and nothing meets it.
TEST_F(EdgeContainmentTest, AFaceOnAnUnknownSurfaceClassHasNoClosestPointAndNoHits) {
  CubeModel cube = cube_build(true);
  Face *bottom = cube_face_at_z(cube, 0.0);
  bottom->set_surface(new SurfaceEntity());
  const Point3 from(0.5, 0.5, -1);
  Point3 nearest;
  OpResult result;
  // Here the failure is reported through the result code, while the hit list below is simply empty
  // and the record says outside. Both the segment and the point edge would meet this face if its
  // plane were still there.
  EXPECT_EQ(op_face_closest_point(&result, &from, bottom, &nearest)->code, OP_WORKER_FAILED);
  EXPECT_EQ(edge_face_hits(segment({0.5, 0.5, -0.5}, {0.5, 0.5, 0.5}), bottom, nullptr, nullptr), nullptr);
  EdgeContainment *record = classify(point_edge({0.5, 0.5, 0}), bottom);
  EXPECT_EQ(record->outside, 1);
  edge_containment_destroy(record);
}

TEST_F(EdgeContainmentTest, ThePrintShowsTheOutcomeAndTheLists) {
  const CubeModel cube = cube_build(true);
  EdgeContainment *record = classify(segment({-0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}), cube.body);
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  edge_containment_print(record, stream, nullptr);
  edge_containment_print(record, nullptr, "nothing");
  // The buffer and its size are dependable only once the stream has been flushed or closed, so
  // this comes before the string is built. The buffer then belongs to the test, which frees it.
  std::fclose(stream);
  const std::string printed(text, size);
  std::free(text);
  EXPECT_NE(printed.find("kind 1"), std::string::npos);
  EXPECT_NE(printed.find(containment_state_name(CS_OUTSIDE)), std::string::npos);
  edge_containment_destroy(record);
  // The trace writes the arguments, the edge's graph and the outcome to the debug stream.
  CapturedStream debug;
  FILE *saved = g_debug_file;
  g_debug_file = debug.file();
  // The trace level is global like the stream; it goes back to 0 right after the call so that
  // later tests do not write traces.
  trace_edge_containment.level = 40;
  edge_containment_destroy(classify(segment({0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}), cube.body));
  trace_edge_containment.level = 0;
  g_debug_file = saved;
  const std::string traced = debug.text();
  EXPECT_NE(traced.find("against body"), std::string::npos);
  EXPECT_NE(traced.find("kind 1"), std::string::npos);
}

}  // namespace
