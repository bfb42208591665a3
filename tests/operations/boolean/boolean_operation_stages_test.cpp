// The boolean operation's stages and journal: a stage that fails leaves both bodies as they were,
// without a work attribute of the chain on them, and a journal of unions, intersections and
// subtractions replays to the same codes and the same bodies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/attributes/attribute.h"
#include "model/attributes/intersection_curve_attribute.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/files/model_file.h"
#include "model/files/text_writer.h"
#include "model/objects/change_step.h"
#include "model/objects/journal.h"
#include "model/objects/journal_object_map.h"
#include "model/objects/journal_replay.h"
#include "model/objects/object_list.h"
#include "model/objects/op_result.h"
#include "model/objects/operation_frame.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "operations/boolean/boolean_operation.h"
#include "operations/boolean/face_fate_attribute.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/test_temp_path.h"

namespace {

using bi_driver_fixture::block_body;

// Every object of the body from its regions down, the body itself first.
std::vector<ModelObject *> objects_of(Body *body) {
  std::vector<ModelObject *> objects = {body};
  const topology_construction::BodyCounts c = topology_construction::count_body(body);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    objects.push_back(region);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) objects.push_back(shell);
  }
  for (Face *face : c.face_list) objects.push_back(face);
  for (Loop *loop : c.loop_list) {
    objects.push_back(loop);
    for (HalfEdge *h : topology_construction::ring_of(loop->first_half_edge)) objects.push_back(h);
  }
  for (Edge *edge : c.edges) objects.push_back(edge);
  for (Vertex *vertex : c.vertices) objects.push_back(vertex);
  return objects;
}

// The objects of the body carrying an attribute that the boolean's stages make.
int chain_attributes_on(Body *body) {
  const int classes[] = {g_type_intersection_curve_attribute, g_type_intersection_point_attribute,
                         g_type_intersection_vertex_attribute, g_type_pair_attribute, g_type_ring_attribute,
                         g_type_face_fate_attribute};
  int found = 0;
  for (ModelObject *object : objects_of(body))
    for (int type : classes)
      if (find_attribute_of_class(object, type) != nullptr) ++found;
  return found;
}

int g_failing_stage = -1;
std::vector<int> g_stages_entered;
const int k_stage_codes[] = {MSG_BOOL_VERTEX_WITHOUT_MATCH, MSG_IMPRINT_WIRE_OFF_FACE, MSG_BOOL_CONFLICTING_FACE_FATE};

void fail_at_stage(int stage) {
  g_stages_entered.push_back(stage);
  if (stage == g_failing_stage) raise_error(k_stage_codes[stage]);
}

class BooleanStagesTest : public ModelTest {
 protected:
  void TearDown() override {
    g_boolean_stage_hook = nullptr;
    g_failing_stage = -1;
    ModelTest::TearDown();
  }
};

// Blocks that overlap, so that every stage has work, and a block inside another, whose shells
// the intersection only classifies.
TEST_F(BooleanStagesTest, AStageThatFailsGivesItsCodeAndLeavesBothBodiesAsTheyWere) {
  struct Pair {
    const char *name;
    Point3 tool_lo, tool_hi;
  };
  const Pair pairs[] = {{"overlapping", {1, 1, 1}, {3, 3, 3}}, {"inside", {0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}}};
  g_boolean_stage_hook = fail_at_stage;
  for (const Pair &pair : pairs)
    for (int operation : {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION}) {
      change_step_begin(0);
      Body *blank = block_body({0, 0, 0}, {2, 2, 2});
      Body *tool = block_body(pair.tool_lo, pair.tool_hi);
      change_step_end(1, 0);
      const std::string saved_blank = saved_text(blank), saved_tool = saved_text(tool);
      for (int stage : {BOOLEAN_STAGE_INTERSECTION, BOOLEAN_STAGE_IMPRINT, BOOLEAN_STAGE_ASSEMBLY}) {
        SCOPED_TRACE(testing::Message() << pair.name << " operation " << operation << " stage " << stage);
        g_failing_stage = stage;
        g_stages_entered.clear();
        OpResult result;
        Body *out = nullptr;
        EXPECT_EQ(op_boolean(&result, blank, tool, operation, &out)->code, k_stage_codes[stage]);
        EXPECT_EQ(out, nullptr);
        std::vector<int> expected_stages;
        for (int s = 0; s <= stage; ++s) expected_stages.push_back(s);
        EXPECT_EQ(g_stages_entered, expected_stages);
        EXPECT_EQ(saved_text(blank), saved_blank);
        EXPECT_EQ(saved_text(tool), saved_tool);
        EXPECT_EQ(chain_attributes_on(blank), 0);
        EXPECT_EQ(chain_attributes_on(tool), 0);
      }
      // Unhindered, the same call runs through every stage and consumes both bodies.
      SCOPED_TRACE(testing::Message() << pair.name << " operation " << operation << " unhindered");
      g_failing_stage = -1;
      g_stages_entered.clear();
      OpResult result;
      Body *out = nullptr;
      ASSERT_EQ(op_boolean(&result, blank, tool, operation, &out)->code, 0);
      EXPECT_EQ(g_stages_entered, (std::vector<int>{0, 1, 2}));
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(chain_attributes_on(out), 0);
    }
}

class BooleanJournalTest : public ModelTest {
 protected:
  void TearDown() override {
    OpResult off;
    op_journal_start(&off, 0, nullptr, 0);
    g_journal->close();
    set_journal(1);
    ModelTest::TearDown();
  }
};

JournalObjectId id_of(const ModelObject *object) {
  return static_cast<JournalObjectId>(reinterpret_cast<std::uintptr_t>(object));
}

// The bodies of the file, in the order saved.
std::vector<Body *> restore_bodies(const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "r");
  EXPECT_NE(file, nullptr);
  ObjectList restored;
  OpResult result;
  EXPECT_EQ(op_restore_objects(&result, file, 1, &restored)->code, 0);
  std::fclose(file);
  std::vector<Body *> bodies;
  for (int i = 0; i < object_list_count(&restored); ++i) bodies.push_back(static_cast<Body *>(restored.get(i)));
  return bodies;
}

// Three pairs of blocks restored from a file are combined by union, intersection and subtraction,
// a fourth call combines a body with itself, and a fifth subtracts the second result from the
// first, leaving a cavity. Replayed on the bodies restored again from the same file, each call gives its recorded
// code and each result saves to the same text.
TEST_F(BooleanJournalTest, AJournalOfBooleansReplaysToTheSameCodesAndBodies) {
  const std::string model = test_temp_path("blocks.txt"), journal = test_temp_path("booleans.jnl");
  {
    change_step_begin(0);
    ObjectList roots;
    // The second pair's intersection, [0.5, 1]^3, lies strictly inside the first pair's union.
    const Point3 corners[6][2] = {{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}},
                                  {{0, 0, 0}, {1, 1, 1}}, {{0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}},
                                  {{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    for (const auto &block : corners) roots.add(block_body(block[0], block[1]));
    FILE *file = std::fopen(model.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(save_object_list(file, 1, &roots), 1);
    std::fclose(file);
    change_step_end(1, 0);
  }
  const std::vector<Body *> recorded = restore_bodies(model);
  ASSERT_EQ(recorded.size(), 6u);

  OpResult started;
  ASSERT_EQ(op_journal_start(&started, 1, journal.c_str(), 0)->code, 0);
  struct Call {
    int blank, tool;  // indices into the bodies: 0-5 restored, 6 on the results in call order
    int operation, code;
  };
  const Call calls[] = {
      {0, 1, BOOLEAN_UNION, 0},       {2, 3, BOOLEAN_INTERSECTION, 0}, {4, 5, BOOLEAN_SUBTRACTION, 0},
      {6, 6, BOOLEAN_UNION, MSG_BOOL_BODY_WITH_ITSELF}, {6, 7, BOOLEAN_SUBTRACTION, 0},
  };
  std::vector<Body *> bodies = recorded;
  std::vector<std::string> saved_results;
  for (const Call &call : calls) {
    OpResult result;
    Body *out = nullptr;
    ASSERT_EQ(op_boolean(&result, bodies[call.blank], bodies[call.tool], call.operation, &out)->code, call.code);
    if (call.code == 0) {
      bodies.push_back(out);
      saved_results.push_back(saved_text(out));
    }
  }
  OpResult stopped;
  op_journal_start(&stopped, 0, nullptr, 0);
  g_journal->close();
  // The last result: the union with the intersection as a cavity.
  EXPECT_EQ(topology_construction::count_body(bodies.back()).faces, 12 + 6);
  EXPECT_EQ(topology_construction::count_body(bodies.back()).shells, 2);
  EXPECT_EQ(body_is_solid(bodies.back()), 1);

  const std::vector<Body *> replayed = restore_bodies(model);
  ASSERT_EQ(replayed.size(), 6u);
  ASSERT_EQ(journal_replay_open(journal.c_str()), 1);
  EXPECT_GE(journal_replay_read_int(), 0);
  EXPECT_EQ(journal_replay_next(), 0) << "the journal start";
  for (size_t i = 0; i < replayed.size(); ++i)
    journal_map_object(&g_journal_object_map, id_of(recorded[i]), replayed[i]);
  size_t made = 0;
  for (const Call &call : calls) {
    SCOPED_TRACE(testing::Message() << "operation " << call.operation << " on " << call.blank << ", " << call.tool);
    ASSERT_EQ(journal_replay_next(), call.code);
    if (call.code != 0) continue;
    Body *again = static_cast<Body *>(journal_map_object(&g_journal_object_map, id_of(bodies[6 + made]), nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, bodies[6 + made]);
    EXPECT_EQ(saved_text(again), saved_results[made]);
    ++made;
  }
  EXPECT_EQ(journal_replay_next(), MSG_REPLAY_END_OF_JOURNAL);
  journal_replay_close();
}

}  // namespace
