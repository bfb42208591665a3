/*
 * Covers the results of body_intersect that are not an open path of edges: no wire at all, circles
 * closed on one vertex, coincident faces and a sheet lying on a solid. Where no wire touches a
 * shell, the shell relations are the whole answer, so the wire body is expected even when it is
 * empty. The remaining tests look at what surrounds a run: the transform from A's frame to B's,
 * which is kept in the shared run state, the trace written to the debug file, and the refusal of
 * null bodies.
 */
#include "operations/boolean/body_intersect/body_intersect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/entities/plane_surface.h"
#include "model/topology/shell_relation.h"
#include "runtime/messages/message_codes.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_wire_inspect.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"

namespace {

using namespace bi_wire_inspect;
using BodyIntersectTest = RolledBackStepTest;

// A shell outside the other body gets the second side and a shell inside it the first side. For B
// inside A, the shell of B names A's shell as the one around it, while A still counts as outside
// B. In the disjoint case B's record names no shell.
TEST_F(BodyIntersectTest, ShellsWithoutWireAreClassifiedByTheirPoints) {
  struct Case {
    const char *name;
    Point3 a_lo, a_hi, b_lo, b_hi;
    int a_code, b_code;
    bool b_names_a;  // B's record names A's first shell
  } cases[] = {
      {"disjoint", {0, 0, 0}, {1, 1, 1}, {5, 5, 5}, {6, 6, 6}, SHELL_RELATION_SECOND_SIDE, SHELL_RELATION_SECOND_SIDE,
       false},
      {"B inside A", {0, 0, 0}, {4, 4, 4}, {1, 1, 1}, {2, 2, 2}, SHELL_RELATION_SECOND_SIDE,
       SHELL_RELATION_FIRST_SIDE, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *a = block_body(c.a_lo, c.a_hi);
    Body *b = block_body(c.b_lo, c.b_hi);
    Body *wire_body = body_intersect(a, b);
    ASSERT_NE(wire_body, nullptr) << "the relations are carried even without a wire";
    EXPECT_EQ(wire_body->first_wire, nullptr);
    const ShellRelation *ra = relation_of(wire_body, first_shell(a));
    const ShellRelation *rb = relation_of(wire_body, first_shell(b));
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(ra->relation, c.a_code);
    EXPECT_EQ(rb->relation, c.b_code);
    EXPECT_EQ(rb->other_shell, c.b_names_a ? first_shell(a) : nullptr);
    expect_no_hits_left({a, b});
  }
}

TEST_F(BodyIntersectTest, IdenticalBlocksLieInCoincidentPairsOfTheSameOrientation) {
  Body *a = block_body({0, 0, 0}, {1, 1, 1});
  Body *b = block_body({0, 0, 0}, {1, 1, 1});
  Body *wire_body = body_intersect(a, b);
  ASSERT_NE(wire_body, nullptr);
  const std::vector<PairAttribute *> pairs = wire_pairs(wire_body);
  EXPECT_FALSE(pairs.empty()) << "the blocks' edges lie on both bodies";
  for (PairAttribute *pair : pairs) {
    // Every face of one block lies on its double in the other with the same normal, so here all
    // pairs must carry the one code, not just some of them.
    EXPECT_EQ(pair->relation, SHELL_RELATION_COINCIDENT_SAME);
    EXPECT_NE(pair->partner, nullptr);
  }
  expect_no_hits_left({a, b});
  // The faces that meet at the blocks' edges make wire edges, so both shells are touched.
  for (Body *body : {a, b}) {
    const ShellRelation *relation = relation_of(wire_body, first_shell(body));
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->relation, SHELL_RELATION_UNSET);
  }
}

// The moved cylinder passes right through the block, so its side cuts the floor z = 0 and the roof
// z = 2 and its end faces touch nothing. Radius 1 gives each circle the length 2 * PI.
TEST_F(BodyIntersectTest, ACylinderThroughABlockMeetsItInTwoClosedCircles) {
  Body *block = block_body({-2, -2, 0}, {2, 2, 2});
  Body *cylinder = body_of_faces(cylinder_build(1.0, 4.0)).body;
  move_by_hand(cylinder, translation(0, 0, -1));
  Body *wire_body = body_intersect(cylinder, block);
  ASSERT_NE(wire_body, nullptr);
  const std::vector<Wire *> wires = wires_of(wire_body);
  ASSERT_EQ(wires.size(), 2u);
  std::vector<double> heights;
  for (Wire *wire : wires) {
    const std::vector<Edge *> edges = edges_of(wire);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0]->start_vertex, edges[0]->end_vertex) << "a circle from a vertex to itself";
    // Inside the block's face the circle is a ring of itself each way, not a path turned back.
    HalfEdge *use = edges[0]->half_edge;
    for (HalfEdge *h : {use, use->partner}) {
      EXPECT_EQ(h->next, h);
      EXPECT_EQ(h->previous, h);
    }
    EXPECT_NEAR(edge_length(edges[0]), 2.0 * PI, 1e-6);
    heights.push_back(edges[0]->start_position()->z);
  }
  // The order of the two wires is not fixed, so the heights are sorted before they are matched
  // with floor and roof.
  std::sort(heights.begin(), heights.end());
  EXPECT_NEAR(heights[0], 0.0, CLOSE);
  EXPECT_NEAR(heights[1], 2.0, CLOSE);
  expect_no_hits_left({block, cylinder});
}

// With radii 1 and 0.25 the torus reaches 1.25 from its axis and 0.25 to either side of its middle
// plane, so it stays clear of the block's faces at 2 and 1. Its shell is therefore classified by
// position and names the block's shell.
TEST_F(BodyIntersectTest, ATorusInsideABlockMakesNoWire) {
  Body *block = block_body({-2, -2, -1}, {2, 2, 1});
  Body *torus = body_of_faces(torus_build(1.0, 0.25)).body;
  Body *wire_body = body_intersect(block, torus);
  ASSERT_NE(wire_body, nullptr);
  EXPECT_EQ(wire_body->first_wire, nullptr);
  const ShellRelation *relation = relation_of(wire_body, first_shell(torus));
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->relation, SHELL_RELATION_FIRST_SIDE);
  EXPECT_EQ(relation->other_shell, first_shell(block));
}

TEST_F(BodyIntersectTest, ASheetOnASolidsFaceMeetsItAlongTheSheetsBoundary) {
  struct Case {
    const char *name;
    double normal_z;  // the sheet's normal against the block's top, whose normal is +z
  } cases[] = {{"same orientation", 1.0}, {"opposite orientation", -1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *block = block_body({0, 0, 0}, {1, 1, 1});
    const Point3 root(0, 0, 1);
    const UnitVector3 normal(0, 0, c.normal_z);
    std::vector<Point3> corners = {{0.25, 0.25, 1}, {0.75, 0.25, 1}, {0.75, 0.75, 1}, {0.25, 0.75, 1}};
    // The corners run counterclockwise seen from +z. For a normal along -z they must be turned
    // round, so that the loop keeps the same sense about its own face's normal.
    if (c.normal_z < 0) std::reverse(corners.begin(), corners.end());
    Face *sheet_face =
        new Face(curved_face_fixture::polygon_loop(corners, nullptr), nullptr, new PlaneSurface(&root, &normal), 0);
    Body *sheet = body_of_faces({sheet_face}).body;
    Body *wire_body = body_intersect(sheet, block);
    ASSERT_NE(wire_body, nullptr);
    double length = 0.0;
    size_t edges = 0;
    for (Wire *wire : wires_of(wire_body))
      for (Edge *edge : edges_of(wire)) {
        ++edges;
        length += edge_length(edge);
        for (const Point3 *end : {edge->start_position(), edge->end_position()}) EXPECT_NEAR(end->z, 1.0, CLOSE);
      }
    // The sheet is a square with sides of 0.5, so its boundary is 4 * 0.5 = 2. Both orientations
    // give the same wire, as the normal does not change where the sheet lies.
    EXPECT_EQ(edges, 4u);
    EXPECT_NEAR(length, 2.0, CLOSE) << "the sheet's boundary";
    expect_no_hits_left({sheet, block});
  }
}

// The transform takes a point through A's placement and back through the inverse of B's. Null
// stands for the identity, and two equal placements must give null as well, since they cancel out.
TEST_F(BodyIntersectTest, TheRelativeTransformMapsAIntoBsFrame) {
  Transform turn;
  transform_make_rotation(turn, 0.5 * PI, UnitVector3(0, 0, 1));
  turn.translation = Vector3(0, 0, 5);
  const Transform shift = translation(1, 2, 3);
  struct Case {
    const char *name;
    const Transform *a, *b;
    bool identity;
  } cases[] = {{"neither placed", nullptr, nullptr, true}, {"equal placements", &shift, &shift, true},
               {"A placed", &shift, nullptr, false}, {"B placed", nullptr, &turn, false},
               {"both placed", &shift, &turn, false}};
  const Point3 samples[] = {{0, 0, 0}, {1, -2, 0.5}, {3, 1, -4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *a = block_body({0, 0, 0}, {1, 1, 1});
    Body *b = block_body({0, 0, 0}, {1, 1, 1});
    if (c.a != nullptr) body_apply_transform(a, c.a);
    if (c.b != nullptr) body_apply_transform(b, c.b);
    const Transform *r = bi_relative_transform(a, b);
    EXPECT_EQ(r == nullptr, c.identity);
    if (r != nullptr) {
      // The result points into the shared run state and is not a separate allocation, so a caller
      // neither frees it nor counts on it after that state is rewritten.
      EXPECT_EQ(r, &g_bi_run.relative_transform);
    }
    for (const Point3 &p : samples) {
      // Through the world: A's placement, then back through B's.
      Point3 world, expected, got;
      point3_transform(world, p, c.a);
      Transform b_inverse;
      transform_inverse(c.b, b_inverse);
      // With only B placed, the origin stays at the origin in the world and becomes (0, 0, -5) in
      // B's frame, because the turn is about z and B is raised by 5. An unplaced B skips its
      // inverse.
      point3_transform(expected, world, c.b == nullptr ? nullptr : &b_inverse);
      point3_transform(got, p, r);
      EXPECT_LT(distance(got, expected), CLOSE);
    }
  }
}

TEST_F(BodyIntersectTest, TracingARunWritesItsPairsAndGraph) {
  CapturedStream trace;
  FILE *const previous_file = g_debug_file;
  const int previous_level = trace_body_intersect.level;
  g_debug_file = trace.file();
  trace_body_intersect.level = 40;
  Body *cylinder = body_of_faces(cylinder_build(1.0, 4.0)).body;
  move_by_hand(cylinder, translation(0, 0, -1));
  Body *wire_body = body_intersect(cylinder, block_body({-2, -2, 0}, {2, 2, 2}));
  // Level and file are globals, so both are put back before the first assertion, which could leave
  // the test early and let later tests write to this capture.
  trace_body_intersect.level = previous_level;
  g_debug_file = previous_file;
  ASSERT_NE(wire_body, nullptr);
  const std::string text = trace.text();
  EXPECT_NE(text.find("body intersect pair:"), std::string::npos);
  // The cylinder was moved by changing its geometry and not by giving it a transform, so the two
  // frames are the same and the trace says so.
  EXPECT_NE(text.find("no relative transform"), std::string::npos);
  EXPECT_NE(text.find("Wire"), std::string::npos) << "the wire body graph";
}

TEST_F(BodyIntersectTest, ANullBodyIsRefused) {
  Body *block = block_body({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(raised_code([&] { body_intersect(nullptr, block); }), MSG_ARG_NULL_BODY);
  EXPECT_EQ(raised_code([&] { body_intersect(block, nullptr); }), MSG_ARG_NULL_BODY);
}

}  // namespace
