// The boolean operation's entry: bad arguments come back with their codes and nothing changed, the
// rule rows hold the fates of the three operations, and solids are told from sheets and wires.
#include "operations/boolean/boolean_operation.h"

#include <gtest/gtest.h>

#include <string>

#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/boolean/face_fate_attribute.h"
#include "runtime/messages/message_codes.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/closed_body_checks.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace bi_driver_fixture;

class BooleanOperationTest : public ModelTest {};

// One square face of z = 0: an open shell.
Body *square_sheet() {
  const Point3 root(0, 0, 0);
  Face *face = new Face(curved_face_fixture::polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr),
                        nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  return body_of_faces({face}).body;
}

TEST_F(BooleanOperationTest, BadArgumentsGiveTheirCodesAndChangeNothing) {
  change_step_begin(0);
  Body *a = block_body({0, 0, 0}, {2, 2, 2});
  Body *b = block_body({1, 1, 1}, {3, 3, 3});
  Body *wire = topology_construction::polyline_body({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
  Body *sheet = square_sheet();
  change_step_end(1, 0);
  const std::string saved_a = saved_text(a);
  const std::string saved_b = saved_text(b);
  struct Case {
    const char *name;
    Body *blank;
    Body *tool;
    int operation;
    int code;
  };
  const Case cases[] = {
      {"no blank", nullptr, b, BOOLEAN_UNION, MSG_ARG_NULL_BODY},
      {"no tool", a, nullptr, BOOLEAN_SUBTRACTION, MSG_ARG_NULL_BODY},
      {"the blank as its own tool", a, a, BOOLEAN_INTERSECTION, MSG_BOOL_BODY_WITH_ITSELF},
      {"operation 0", a, b, 0, MSG_BOOL_OPERATION_UNKNOWN},
      {"operation 4", a, b, 4, MSG_BOOL_OPERATION_UNKNOWN},
      {"a wire body", a, wire, BOOLEAN_UNION, MSG_ARG_CONDITION_NOT_MET},
      {"an open shell", sheet, b, BOOLEAN_UNION, MSG_ARG_CONDITION_NOT_MET},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpResult result;
    Body *out = nullptr;
    EXPECT_EQ(op_boolean(&result, c.blank, c.tool, c.operation, &out)->code, c.code);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(saved_text(a), saved_a);
    EXPECT_EQ(saved_text(b), saved_b);
  }
}

TEST_F(BooleanOperationTest, SolidsAreToldFromSheetsAndWires) {
  change_step_begin(0);
  Body *block = block_body({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(body_is_solid(block), 1);
  EXPECT_EQ(body_is_solid(topology_construction::polyline_body({{0, 0, 0}, {1, 0, 0}}, false)), 0);
  EXPECT_EQ(body_is_solid(square_sheet()), 0);
  Body *double_sided = block_body({0, 0, 0}, {1, 1, 1});
  faces_of(double_sided)[0]->set_sidedness(1);
  EXPECT_EQ(body_is_solid(double_sided), 0);
  EXPECT_EQ(body_is_solid(nullptr), 0);
  change_step_end(0, 1);
}

TEST_F(BooleanOperationTest, TheRuleRowsHoldEachOperationsFates) {
  struct Case {
    int operation;
    int blank_inside, blank_outside, tool_inside, tool_outside, tool_same;
  };
  // Union keeps what lies outside the other body, intersection what lies inside; subtraction keeps
  // the blank outside the tool and the tool inside the blank, turned round.
  const Case cases[] = {
      {BOOLEAN_UNION, FATE_DELETE, FATE_KEEP, FATE_DELETE, FATE_KEEP, FATE_KEEP},
      {BOOLEAN_INTERSECTION, FATE_KEEP, FATE_DELETE, FATE_KEEP, FATE_DELETE, FATE_KEEP},
      {BOOLEAN_SUBTRACTION, FATE_DELETE, FATE_KEEP, FATE_REVERSE_SINGLE, FATE_DELETE, FATE_DELETE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    const BooleanRuleRow *row = boolean_rule_row(c.operation);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->entries[RULE_FIRST_SECTION + 1], c.blank_inside);
    EXPECT_EQ(row->entries[RULE_FIRST_SECTION + 2], c.blank_outside);
    EXPECT_EQ(row->entries[RULE_FIRST_SECTION + 4], FATE_DELETE) << "the blank's coincident faces always go";
    EXPECT_EQ(row->entries[RULE_SECOND_SECTION + 1], c.tool_inside);
    EXPECT_EQ(row->entries[RULE_SECOND_SECTION + 2], c.tool_outside);
    EXPECT_EQ(row->entries[RULE_SECOND_SECTION + 4], c.tool_same);
    for (int i = RULE_MATRIX; i < BOOLEAN_RULE_ROW_SIZE; ++i) EXPECT_EQ(row->entries[i], c.tool_same);
  }
  EXPECT_EQ(boolean_rule_row(0), nullptr);
  EXPECT_EQ(boolean_rule_row(4), nullptr);
}

// A cylinder through the block: its two cut circles cross the seam of the cylinder's side face at
// their one vertex. The counts, closure and Euler sum with the genus stand for the volumes, which
// need the faceter.
TEST_F(BooleanOperationTest, ACylinderThroughABlockGivesClosedSolidsOfEachOperation) {
  struct Case {
    int operation;
    int faces, shells, genus;
  };
  const Case cases[] = {
      {BOOLEAN_UNION, 10, 1, 0},
      {BOOLEAN_INTERSECTION, 3, 1, 0},
      {BOOLEAN_SUBTRACTION, 7, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    change_step_begin(0);
    Body *block = block_body({-2, -2, 0}, {2, 2, 2});
    Body *cylinder = body_of_faces(cylinder_build(1.0, 4.0)).body;
    move_by_hand(cylinder, translation(0, 0, -1));
    change_step_end(1, 0);
    OpResult result;
    Body *out = nullptr;
    op_boolean(&result, block, cylinder, c.operation, &out);
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(body_is_solid(out), 1);
    const topology_construction::BodyCounts counts = topology_construction::count_body(out);
    EXPECT_EQ(counts.faces, c.faces);
    EXPECT_EQ(counts.shells, c.shells);
    EXPECT_EQ(topology_construction::euler_excess(out), -2 * c.genus);
    closed_body_checks::expect_closed_and_oriented(out);
  }
}

// A torus wholly inside a block meets it nowhere: the shell relations alone decide. The torus is
// one face without loops, so its shell adds nothing to the Euler sum.
TEST_F(BooleanOperationTest, ATorusInsideABlockIsKeptDroppedOrMadeACavity) {
  struct Case {
    int operation;
    int faces, shells;
  };
  const Case cases[] = {
      {BOOLEAN_UNION, 6, 1},
      {BOOLEAN_INTERSECTION, 1, 1},
      {BOOLEAN_SUBTRACTION, 7, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    change_step_begin(0);
    Body *block = block_body({0, 0, 0}, {10, 10, 10});
    Body *torus = body_of_faces(torus_build(3.0, 1.0)).body;
    move_by_hand(torus, translation(5, 5, 5));
    change_step_end(1, 0);
    OpResult result;
    Body *out = nullptr;
    op_boolean(&result, block, torus, c.operation, &out);
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(body_is_solid(out), 1);
    const topology_construction::BodyCounts counts = topology_construction::count_body(out);
    EXPECT_EQ(counts.regions, 1);
    EXPECT_EQ(counts.faces, c.faces);
    EXPECT_EQ(counts.shells, c.shells);
    EXPECT_EQ(topology_construction::euler_excess(out), 0);
    closed_body_checks::expect_closed_and_oriented(out);
  }
}

}  // namespace
