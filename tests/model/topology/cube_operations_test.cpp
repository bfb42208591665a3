// The outside operations on a real model: the unit cube saved and restored through the frame,
// deleted and brought back by roll-back, and printed by the debug listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/objects/change_log.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/debug_list.h"
#include "model/objects/object_list.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/files/frame_files.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/test_temp_path.h"

namespace {

class CubeOperationsTest : public CubeTest {
 protected:
  // History goes off before the base class cleans up, so that the switch set by these tests does
  // not carry over into its teardown.
  void TearDown() override {
    set_keep_history(0);
    CubeTest::TearDown();
  }
};

// Saves root and what it references through the frame into path; the frame's result.
OpResult save_through_frame(const std::string &path, int text, ModelObject *root) {
  ObjectList roots;
  roots.add(root);
  return frame_save_file(path, text, &roots);
}

TEST_F(CubeOperationsTest, SavingAndRestoringTheCubeThroughTheFrameGivesCode0AndItsLog) {
  // Both formats go through the same steps, each with its own pair of files.
  for (int text : {1, 0}) {
    SCOPED_TRACE(text != 0 ? "text" : "binary");
    const std::string path = test_temp_path(text != 0 ? "cube.txt" : "cube.bin");
    set_keep_history(1);
    ObjectList roots;
    roots.add(cube.body);
    ObjectList restored;
    ASSERT_TRUE(frame_save_and_restore(path, text, &roots, &restored));
    // The restore must produce a new body; getting the original back would make the comparisons
    // below meaningless.
    ASSERT_NE(restored.get(0), cube.body);
    ObjectList graph;
    topology_collect_graph(restored.get(0), &graph);
    // The dump has one line per object, so its size is the number of objects in the original
    // graph.
    EXPECT_EQ(graph.count(), static_cast<int>(topology_dump(cube.body).size()));

    // Save, restore, save: the same bytes.
    const std::string again = test_temp_path(text != 0 ? "cube-again.txt" : "cube-again.bin");
    // Saving the restored copy, whose objects lie at other addresses, must give an identical file.
    // Any address or changed order leaking into the output would show up here.
    EXPECT_EQ(save_through_frame(again, text, restored.get(0)).code, 0);
    EXPECT_EQ(test_file_contents(again), test_file_contents(path));
  }
}

TEST_F(CubeOperationsTest, DeletingAFaceLosesTheWholeBodyAndRollBackBringsItBack) {
  const std::vector<std::string> original = topology_dump(cube.body);
  ObjectList graph;
  // The objects are listed before the delete, so the check afterwards covers the full original
  // graph and does not depend on references that the delete may have altered.
  topology_collect_graph(cube.body, &graph);
  set_keep_history(1);
  OpResult result;
  // One face is named, yet the whole body it belongs to is expected to go.
  op_delete_object(&result, cube.faces[3]);
  ASSERT_EQ(result.code, 0);
  ASSERT_NE(result.change_log, nullptr);
  int lost = 0;
  for (int i = 0; i < graph.count(); ++i) {
    ModelObject *object = graph.get(i);
    // The lost objects can still be read because the kept log holds them. The null test comes
    // first, as an object left untouched has no change record to ask for its kind.
    if (object->change_record != nullptr && object->change_record->kind() == CHANGE_DELETED) ++lost;
  }
  EXPECT_EQ(lost, graph.count()) << "every object of the body, its points with their last users";

  change_log_roll_back(result.change_log);
  // Equal dumps mean that the references, flags, senses, use counts and coordinates are all back,
  // not merely the objects themselves.
  EXPECT_EQ(topology_dump(cube.body), original);
}

TEST_F(CubeOperationsTest, TheCubesGraphPrintsEachObjectOnceWithStableNumbers) {
  CapturedStream first;
  debug_print_graph(cube.body, first.file());
  CapturedStream second;
  debug_print_graph(cube.body, second.file());
  const std::string text = first.text();
  EXPECT_EQ(text, second.text()) << "numbering starts afresh, so both runs agree";
  // Printing must leave none of its global bookkeeping behind, or a later listing could carry on
  // from old numbers.
  EXPECT_EQ(g_debug_lists, nullptr);

  // Every object's print opens with its type name and pointer at the start of a line; the summary
  // lines give the counts of the numbered objects.
  std::set<std::string> headers;
  int printed = 0;
  int numbered = 0;
  std::istringstream lines(text);
  bool in_summary = false;
  for (std::string line; std::getline(lines, line);) {
    // The flag is set on the heading itself, which the next test then skips because it starts with
    // '='. Indented detail, rules and parenthesised lines are skipped in the same way, in both
    // parts of the listing.
    if (line == "==== SUMMARY ====") in_summary = true;
    if (line.empty() || line[0] == ' ' || line[0] == '=' || line[0] == '-' || line[0] == '(') continue;
    if (in_summary) {
      // stoi takes the number at the start of the line, so "24 halfedge objects," adds 24. Lines
      // starting with "total" are left out, since they would count the same objects again.
      if (line.rfind("total", 0) != 0) numbered += std::stoi(line);
    } else {
      ++printed;
      headers.insert(line);
    }
  }
  // The set drops repeated header lines, so a smaller size than the number printed reveals a
  // duplicate.
  EXPECT_EQ(static_cast<int>(headers.size()), printed) << "no object is printed twice";
  EXPECT_EQ(printed, numbered) << "every numbered object is printed";
  struct Count {
    const char *summary;
    int count;
  };
  // These classes account for 59 objects; the points and whatever else is reached are covered by
  // the comparison of printed and numbered above.
  const Count counts[] = {{"1 body object,", 1},
                          {"1 region object,", 1},
                          {"1 shell object,", 1},
                          {"6 face objects,", CubeModel::FACE_COUNT},
                          {"6 loop objects,", CubeModel::FACE_COUNT},
                          {"24 halfedge objects,", CubeModel::FACE_COUNT * CubeModel::CORNERS_PER_FACE},
                          {"12 edge objects,", CubeModel::EDGE_COUNT},
                          {"8 vertex objects,", CubeModel::VERTEX_COUNT}};
  for (const Count &c : counts) {
    SCOPED_TRACE(c.summary);
    EXPECT_NE(text.find(c.summary), std::string::npos) << "every object of the cube is reached";
  }

  CapturedStream counted;
  debug_count_graph(cube.body, counted.file());
  // The count on its own must match the listing from the summary heading to the end. Were the
  // heading absent, substr would throw and the test would fail.
  EXPECT_EQ(counted.text(), text.substr(text.find("==== SUMMARY ====")))
      << "counting reaches what printing does";
}

}  // namespace
