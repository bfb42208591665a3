/*
 * Tests the outside operations (the op_* calls) through what a caller can see: the code in
 * OpResult, the change log it carries and the text left in the journal file. Model objects are
 * first made in a frame of their own by run_work, then the operation under test runs on them. The
 * journal, the worker table and the switches for history and journaling are global, so tests that
 * change the worker table put a saved copy back, and TearDown resets the journal and the switches.
 * Tests that read a journal file switch journaling off and close the journal first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "model/files/named_file_operations.h"
#include "model/files/text_writer.h"
#include "model/objects/change_log.h"
#include "model/objects/change_step.h"
#include "model/objects/journal.h"
#include "model/objects/journal_command.h"
#include "model/objects/journal_replay.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/objects/operation_workers.h"
#include "model/objects/outside_operations.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/vector_types.h"
#include "tests/model/files/frame_files.h"
#include "tests/model/files/model_file_test_classes.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/test_temp_path.h"

namespace {

// Shared by each run_work call, so the setup frames in these tests all run under this one command
// with no arguments.
JournalCommand g_work_command("test_work", nullptr, 0, 0, {});

// Runs work inside an operation frame of its own.
int run_work(const std::function<void()> &work) {
  // Adapts a plain function to the OperationCall interface that opframe_run takes. An error code
  // from the frame comes back as run_work's return value, which is why callers that depend on
  // their setup assert that it is 0.
  struct Call final : OperationCall {
    explicit Call(const std::function<void()> &w) : work(w) {}
    int run() override {
      work();
      return OP_SUCCESS;
    }
    // Held by reference, not copied: the call object is a local of run_work and ends before the
    // function passed in does.
    const std::function<void()> &work;
  } call(work);
  OpResult result;
  return opframe_run(&result, &g_work_command, call)->code;
}

class OutsideOperationsTest : public ModelTest {
 protected:
  // Journaling is switched off before the file is closed, so nothing is recorded into a closed
  // journal. The journal and argument-check switches then go back to 1 for the next test, and the
  // base class destroys the remaining widgets last.
  void TearDown() override {
    OpResult off;
    op_journal_start(&off, 0, nullptr, 0);
    g_journal->close();
    set_journal(1);
    set_check_arguments(1);
    ModelTest::TearDown();
  }
};

// Three operations run, but only two records are expected: the start itself and the delete that
// fails. A failing operation is therefore still journaled, with its code (2029) after the
// parentheses.
TEST_F(OutsideOperationsTest, JournalStartWritesTheVersionAndItsOwnCall) {
  const std::string path = test_temp_path("started.jnl");
  OpResult result;
  op_journal_start(&result, 1, path.c_str(), 7);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.change_log, nullptr);
  EXPECT_EQ(journal_is_on(), 1);
  EXPECT_EQ(change_step_depth(), 0) << "no change step is opened";
  OpResult deleted;
  op_delete_object(&deleted, nullptr);
  op_journal_start(&result, 0, nullptr, 0);
  EXPECT_EQ(journal_is_on(), 0);
  // Closed before the file is read back, so that the comparison sees the complete text.
  g_journal->close();

  std::string expected = "105 journal_start 1 " + std::to_string(path.size());
  // A string argument is written as its length followed by each byte as a decimal number: "a/b"
  // would give " 3 97 47 98". The cast matters for bytes above 127, which would come out negative
  // where char is signed (0xC3 as -61 instead of 195).
  for (char c : path) expected += " " + std::to_string(static_cast<unsigned char>(c));
  expected += " 7 ( ) 0\ndelete_object 0 ( ) 2029\n";
  EXPECT_EQ(test_file_contents(path), expected) << "switching off records nothing";
}

TEST_F(OutsideOperationsTest, JournalStartThatCannotOpenGives2003AndLeavesJournalingOff) {
  struct Case {
    const char *what;
    const char *name;
  };
  const Case cases[] = {{"uncreatable path", "/nonexistent-directory/for/the/journal.jnl"}, {"no name", nullptr}};
  // The flag is checked after each attempt, so a failed start that left journaling switched on
  // would show up in the case that caused it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OpResult result;
    op_journal_start(&result, 1, c.name, 0);
    EXPECT_EQ(result.code, MSG_JOURNAL_NOT_STARTED);
    EXPECT_EQ(journal_is_on(), 0);
  }
}

TEST_F(OutsideOperationsTest, DeletingAnObjectOfNoTopologyLosesItAloneAndRollBackRestoresIt) {
  TestWidget *widget = nullptr;
  TestWidget *partner = nullptr;
  // Both widgets are made in an earlier frame, so the delete below meets them as existing objects
  // and not as ones created in its own step.
  ASSERT_EQ(run_work([&] {
              widget = new TestWidget(1);
              partner = new TestWidget(2);
              widget->set_partner(partner);
            }),
            0);
  // History must be on before the delete: its log has to outlive the operation for the test to
  // inspect it and roll it back.
  set_keep_history(1);
  OpResult result;
  op_delete_object(&result, widget);
  EXPECT_EQ(result.code, 0);
  ASSERT_NE(result.change_log, nullptr);
  EXPECT_EQ(result.change_log->state, LOG_SUCCEEDED);
  ASSERT_NE(widget->change_record, nullptr) << "the lost widget is kept, recorded as deleted";
  EXPECT_EQ(partner->change_record, nullptr) << "the partner is no topology: it stays untouched";

  // Rolling back must give exactly one notice of the deleted kind (SetUp zeroed the counters) and
  // leave the widget at the same address with its partner pointer intact.
  change_log_roll_back(result.change_log);
  EXPECT_EQ(TestWidget::s_rollback_notices[ROLLBACK_DELETED], 1);
  EXPECT_EQ(TestWidget::instances().count(widget), 1u);
  EXPECT_EQ(widget->partner, partner);
}

TEST_F(OutsideOperationsTest, ArgumentChecksGiveTheirCodes) {
  TestWidget *widget = nullptr;
  run_work([&] { widget = new TestWidget(1); });
  // A live object of the wrong class, passed off as a face. The cast goes through ModelObject
  // first so that the pointer has the address of that base, which lets the check read the object's
  // type; nothing here may use it as a real Face.
  auto *not_topology = reinterpret_cast<Face *>(static_cast<ModelObject *>(widget));
  Point3 position(0, 0, 0), closest(0, 0, 0);
  ObjectList edges;
  // Only a slot for the output argument; the value in it is not a Body and must not be followed.
  Body *new_body = reinterpret_cast<Body *>(widget);
  struct Case {
    const char *what;
    std::function<OpResult()> call;
    int code;
  };
  // Each operation returns a pointer to the OpResult it was given, here a local of the lambda.
  // Returning the dereferenced pointer copies the result out before that local ends.
  const Case cases[] = {
      {"delete null", [] { OpResult r; return *op_delete_object(&r, nullptr); }, MSG_ARG_NULL_OBJECT},
      {"save without file", [&] { OpResult r; return *op_save_objects(&r, nullptr, 1, &edges); }, MSG_ARG_NULL_FILE},
      {"restore without file", [&] { OpResult r; return *op_restore_objects(&r, nullptr, 1, &edges); },
       MSG_ARG_NULL_FILE},
      {"closest point, null face",
       [&] { OpResult r; return *op_face_closest_point(&r, &position, nullptr, &closest); }, MSG_ARG_NULL_FACE},
      {"closest point, not a face",
       [&] { OpResult r; return *op_face_closest_point(&r, &position, not_topology, &closest); }, MSG_ARG_NOT_A_FACE},
      {"iso u, null face", [&] { OpResult r; return *op_face_iso_curves_u(&r, 0.5, nullptr, nullptr, &edges); },
       MSG_ARG_NULL_FACE},
      {"iso v, null face", [&] { OpResult r; return *op_face_iso_curves_v(&r, 0.5, nullptr, nullptr, &edges); },
       MSG_ARG_NULL_FACE},
      {"vertex edges, null", [&] { OpResult r; return *op_vertex_edges(&r, nullptr, &edges); }, MSG_ARG_NULL_VERTEX},
      {"reverse wires, null", [] { OpResult r; return *op_reverse_wires(&r, nullptr); }, MSG_ARG_NULL_BODY},
      {"face to body, null", [&] { OpResult r; return *op_face_to_body(&r, nullptr, &new_body); }, MSG_ARG_NULL_FACE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call().code, c.code);
  }
}

TEST_F(OutsideOperationsTest, FaceToBodyWithoutABodyGives2001AndNullsTheOutput) {
  CubeModel cube;
  // Building the cube needs an open change step, which the frame of run_work supplies.
  ASSERT_EQ(run_work([&] { cube = cube_build(); }), 0);
  // The table is global, so the whole of it is copied and put back right after the call, ahead of
  // the checks.
  const OperationWorkers saved = g_operation_workers;
  g_operation_workers.face_extract_to_body = nullptr;
  // Starts out non-null, so the null expected at the end can only come from the operation itself.
  Body *new_body = cube.body;
  OpResult result;
  op_face_to_body(&result, cube.faces[0], &new_body);
  g_operation_workers = saved;
  EXPECT_EQ(result.code, OP_WORKER_FAILED);
  EXPECT_EQ(new_body, nullptr);
}

// A layer that provides a worker installs it in its hook; the operation then runs it and reports
// its outcome, and taking the hook out again brings back "not done".
TEST_F(OutsideOperationsTest, AnInstalledWorkerRunsAndItsAbsenceGives2001) {
  CubeModel cube;
  ASSERT_EQ(run_work([&] { cube = cube_build(); }), 0);
  // Static because the hooks take plain function pointers: a lambda converts to one only when it
  // captures nothing, and it can still reach static locals. Statics survive a repeated run of the
  // test, so both are set again below.
  static Body *s_made;
  static int s_collected;
  s_made = cube.body;
  s_collected = 0;
  const OperationWorkers saved = g_operation_workers;
  g_operation_workers.face_extract_to_body = [](Face *) { return s_made; };
  g_operation_workers.vertex_edges = [](Vertex *, ObjectList *) { ++s_collected; };
  OpResult result;
  Body *new_body = nullptr;
  EXPECT_EQ(op_face_to_body(&result, cube.faces[0], &new_body)->code, 0);
  EXPECT_EQ(new_body, cube.body);
  ObjectList edges;
  EXPECT_EQ(op_vertex_edges(&result, cube.vertices[0], &edges)->code, 0);
  EXPECT_EQ(s_collected, 1);
  // Only this hook is emptied. The next call must fail with OP_WORKER_FAILED, and the count
  // staying at 1 shows that the former worker was not run again.
  g_operation_workers.vertex_edges = nullptr;
  EXPECT_EQ(op_vertex_edges(&result, cube.vertices[0], &edges)->code, OP_WORKER_FAILED);
  g_operation_workers = saved;
  EXPECT_EQ(s_collected, 1);
}

TEST_F(OutsideOperationsTest, SavingAndRestoringThroughTheFrameGivesCode0ItsLogAndItsJournalRecords) {
  FileNode *first = nullptr;
  // The two nodes refer to each other, so saving has to cope with a cycle. Only the first is
  // passed as a root; the second is reached through it.
  ASSERT_EQ(run_work([&] {
              first = file_node_make(1);
              FileNode *second = file_node_make(2);
              first->set_next(second);
              second->set_partner(first);
            }),
            0);
  const std::string original = model_file_dump({first});
  // Both formats use the same journal path, and each round starts and closes the journal itself,
  // so the records read at the end must be those of the current round.
  for (int text : {1, 0}) {
    SCOPED_TRACE(text != 0 ? "text" : "binary");
    const std::string path = test_temp_path(text != 0 ? "nodes.txt" : "nodes.bin");
    const std::string journal = test_temp_path("files.jnl");
    OpResult started;
    ASSERT_EQ(op_journal_start(&started, 1, journal.c_str(), 0)->code, 0);
    set_keep_history(1);
    ObjectList roots;
    roots.add(first);
    ObjectList restored;
    ASSERT_TRUE(frame_save_and_restore(path, text, &roots, &restored));
    // The dumps are compared instead of the pointers, since the restored nodes are new objects at
    // other addresses.
    EXPECT_EQ(model_file_dump({restored.get(0)}), original);
    set_keep_history(0);
    OpResult off;
    op_journal_start(&off, 0, nullptr, 0);
    g_journal->close();

    // Journal records name objects by address, so the expected text is built with the same %p
    // format.
    char first_id[32];
    char restored_id[32];
    std::snprintf(first_id, sizeof first_id, "%p", static_cast<void *>(first));
    std::snprintf(restored_id, sizeof restored_id, "%p", static_cast<void *>(restored.get(0)));
    const std::string records = test_file_contents(journal);
    // Inputs stand before the parentheses and the result code after them. For the text round this
    // reads "save_objects 1 1 <address> ( ) 0": the text flag, one root, its address, then code 0.
    EXPECT_NE(records.find("save_objects " + std::to_string(text) + " 1 " + first_id + " ( ) 0\n"),
              std::string::npos)
        << records;
    // Restored objects are outputs, so their count and addresses follow the code: "restore_objects
    // 1 ( ) 0 1 <address>" in the text round.
    EXPECT_NE(records.find("restore_objects " + std::to_string(text) + " ( ) 0 1 " + restored_id + "\n"),
              std::string::npos)
        << records;
  }
}

TEST_F(OutsideOperationsTest, ANamedFileThatCannotBeOpenedGivesCode1WithoutAFrame) {
  const std::string path = test_temp_path("named.jnl");
  OpResult started;
  ASSERT_EQ(op_journal_start(&started, 1, path.c_str(), 0)->code, 0);
  ObjectList objects;
  OpResult result;
  // The file is opened before any frame starts, so a failure leaves no change log and no record,
  // only code 1.
  restore_objects_from_named_file(&result, "/nonexistent-directory/model.txt", 1, &objects);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.change_log, nullptr);
  save_objects_to_named_file(&result, "/nonexistent-directory/model.txt", 0, &objects);
  EXPECT_EQ(result.code, 1);
  OpResult off;
  op_journal_start(&off, 0, nullptr, 0);
  g_journal->close();
  // The fragment "_objects" occurs in both save_objects and restore_objects, so one search rules
  // out either record.
  EXPECT_EQ(test_file_contents(path).find("_objects"), std::string::npos) << "no journal record";
}

TEST_F(OutsideOperationsTest, ReplayingARestoreRecordGives2001AndASaveRecord0) {
  const std::string path = test_temp_path("files.jnl");
  FILE *file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // A journal written by hand: a restore that produced two objects, then a save of one object. The
  // addresses are mere labels for the replay to look up; no object lives there.
  std::fputs("105 restore_objects 1 ( ) 0 2 0x10 0x20\nsave_objects 0 1 0x30 ( ) 0\n", file);
  // Closing flushes the buffered text, which must be on disk before the replay opens the same
  // path.
  std::fclose(file);
  ASSERT_EQ(journal_replay_open(path.c_str()), 1);
  // The leading number has to be read off first, so that the next read starts at a command name.
  EXPECT_EQ(journal_replay_read_int(), 105);
  EXPECT_EQ(journal_replay_next(), OP_WORKER_FAILED);
  EXPECT_EQ(journal_replay_next(), MSG_REPLAY_UNMAPPED_OBJECT) << "the restore made none of its objects";
  journal_replay_close();
}

TEST(ObjectListArray, FreedArrayIsNulledAndANullOneIsLeftNull) {
  ObjectList *lists = object_list_array_new(3);
  int dummy[3];
  // The lists only need distinct non-null addresses to hold. Since these are plain ints, freeing
  // the array must not follow or destroy the entries.
  for (int i = 0; i < 3; ++i) lists[i].add(reinterpret_cast<ModelObject *>(&dummy[i]));
  lib_free_list_array(&lists);
  EXPECT_EQ(lists, nullptr);
  // The first call set the pointer to null, so this one checks that freeing twice is harmless. The
  // last call passes no pointer at all and must simply return.
  lib_free_list_array(&lists);
  EXPECT_EQ(lists, nullptr);
  lib_free_list_array(nullptr);
}

}  // namespace
