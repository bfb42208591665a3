/*
 * Runs small made-up operations through opframe_run and checks what comes back: the code, the
 * change log, the hook calls and the journal text. The frame runs the argument checks before the
 * worker, and a failure in either becomes a code in the result instead of an exception for the
 * caller. A failed step keeps its changes until the next operation opens its own step and rolls
 * them back. The hook, the switches and the journal are shared by the whole process, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "model/objects/change_log.h"
#include "model/objects/change_step.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/operation_frame.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/test_widget.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/test_temp_path.h"

namespace {

// One input and one output, both ints, match the 42 and 7 that TestCall writes. There is no replay
// function because the tests call the frame directly.
JournalCommand g_frame_test_command("frame_test", nullptr, 1, 1,
                                    {journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_INT)});

// An operation built from functions; its journal input is 42 and its output 7.
class TestCall : public OperationCall {
 public:
  // Without a checks function, check_arguments only counts its calls.
  explicit TestCall(std::function<int()> worker, std::function<void()> checks = nullptr)
      : worker_(std::move(worker)), checks_(std::move(checks)) {}
  void write_inputs(TextWriter *journal) const override {
    // The separator comes after the input here and before the output below, so the frame's marks
    // and code between them stay separate words.
    text_write_string(text_write_int(journal, 42), JOURNAL_SEPARATOR);
  }
  void check_arguments() const override {
    // Counted before the call, because the check may leave by raising; run does the same. The
    // method is const, hence the mutable counter.
    ++checks_run;
    if (checks_) checks_();
  }
  int run() override {
    ++runs;
    return worker_();
  }
  void write_outputs(TextWriter *journal) const override {
    text_write_int(text_write_string(journal, JOURNAL_SEPARATOR), 7);
  }
  mutable int checks_run = 0;
  int runs = 0;

 private:
  std::function<int()> worker_;
  std::function<void()> checks_;
};

OpResult run_operation(TestCall &call) {
  OpResult result;
  opframe_run(&result, &g_frame_test_command, call);
  return result;
}

int g_step_done_calls = 0;
void count_step_done() { ++g_step_done_calls; }

// Resets the hook count and installs the hook for each test, then removes it, switches argument
// checks back on and closes the journal, so a test may change these and stop early.
class OperationFrameTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_step_done_calls = 0;
    set_step_done_hook(count_step_done);
  }
  void TearDown() override {
    set_step_done_hook(nullptr);
    set_check_arguments(1);
    g_journal->close();
    ModelTest::TearDown();
  }
};

TEST_F(OperationFrameTest, WorkerReturningFalseGives2001AndAFailedLog) {
  set_keep_history(1);
  TestWidget *made = nullptr;
  TestCall call([&] {
    made = new TestWidget(1);
    return opframe_worker_code(false);
  });
  OpResult result = run_operation(call);
  EXPECT_EQ(result.code, OP_WORKER_FAILED);
  ASSERT_NE(result.change_log, nullptr);
  EXPECT_EQ(result.change_log->state, LOG_FAILED);
  EXPECT_EQ(g_step_done_calls, 0);
  // The set is searched by address and the widget is never dereferenced, since after the next
  // operation the pointer no longer refers to a live object.
  EXPECT_EQ(TestWidget::instances().count(made), 1u) << "the changes stay until the next operation";

  // Opening this step first rolls back the failed one, so the widget goes although this worker
  // does nothing.
  TestCall next([] { return opframe_worker_code(true); });
  EXPECT_EQ(run_operation(next).code, OP_SUCCESS);
  EXPECT_EQ(TestWidget::instances().count(made), 0u);
  EXPECT_EQ(g_step_done_calls, 1);
}

TEST_F(OperationFrameTest, RaisedErrorGivesItsCodeAndNoStepDone) {
  struct Case {
    const char *name;
    bool in_checks;
    int expected_runs;
  };
  // An error in the checks means the worker never starts, so 0 runs; an error in the worker comes
  // after its single run was counted.
  const Case cases[] = {{"argument check", true, 0}, {"worker", false, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_keep_history(1);
    TestCall call(
        [&] {
          if (!c.in_checks) raise_error(2039);
          return OP_SUCCESS;
        },
        [&] {
          if (c.in_checks) raise_error(2039);
        });
    OpResult result = run_operation(call);
    EXPECT_EQ(result.code, 2039);
    EXPECT_EQ(call.runs, c.expected_runs);
    EXPECT_EQ(g_step_done_calls, 0);
    ASSERT_NE(result.change_log, nullptr) << "a failing operation still hands back its log";
    EXPECT_EQ(result.change_log->state, LOG_FAILED);
    // The depths must return to 0 on the error path too, or the next operation would be taken for
    // a nested one.
    EXPECT_EQ(change_step_depth(), 0);
    EXPECT_EQ(g_api_frame_depth, 0);
    EXPECT_EQ(g_api_call_depth, 0);
  }
}

TEST_F(OperationFrameTest, OutOfMemoryAndForeignExceptionsBecome16005) {
  // The return type is spelled out because a lambda that only throws would be deduced as void and
  // would not fit a function giving int.
  TestCall call([]() -> int { throw std::bad_alloc(); });
  EXPECT_EQ(run_operation(call).code, MSG_POOL_NO_MEMORY);
  EXPECT_EQ(change_step_depth(), 0);
}

TEST_F(OperationFrameTest, ErrorWhileRollingBackThePreviousStepIsReturnedNotThrown) {
  TestCall setup([] {
    new TestWidget(1);
    return OP_SUCCESS;
  });
  run_operation(setup);
  TestWidget *kept = *TestWidget::instances().begin();
  // Leaves three records: widget 2 made, the kept widget changed from 1 to 3, and widget 4 made.
  // Undoing goes from the newest back, so widget 4 comes first.
  TestCall failing([&] {
    new TestWidget(2);
    kept->set_value(3);
    new TestWidget(4);
    return opframe_worker_code(false);
  });
  run_operation(failing);
  // The newest record is undone; the notice of the one before it raises.
  TestWidget::s_rollback_error = 5014;
  // Lets one notice pass, so the rollback stops in the middle, at the change to the kept widget.
  TestWidget::s_rollback_error_skip = 1;
  TestCall next([] { return OP_SUCCESS; });
  OpResult result = run_operation(next);
  EXPECT_EQ(result.code, 5014);
  EXPECT_EQ(next.runs, 0) << "no worker runs when the step could not open";
  EXPECT_EQ(result.change_log, nullptr);
  EXPECT_EQ(change_step_depth(), 0);

  TestWidget::s_rollback_error = 0;
  // The same call can be run again. The rollback takes up what was left, which removes widget 2
  // and brings the kept value from 3 back to 1, before the worker runs.
  EXPECT_EQ(run_operation(next).code, OP_SUCCESS);
  EXPECT_EQ(TestWidget::instances(), std::set<TestWidget *>{kept}) << "the failed step is rolled back once it can be";
  EXPECT_EQ(kept->value, 1);
}

TEST_F(OperationFrameTest, WithoutHistoryKeepingTheResultCarriesNoLog) {
  // With history keeping off, success and failure alike give a null log.
  set_keep_history(0);
  TestCall ok([] { return OP_SUCCESS; });
  TestCall no([] { return opframe_worker_code(false); });
  EXPECT_EQ(run_operation(ok).change_log, nullptr);
  EXPECT_EQ(run_operation(no).change_log, nullptr);
}

// The inner error is turned into code 2024 by the inner frame. The outer worker only records it
// and returns success, so the shared step succeeds and even the widget made by the failed inner
// call stays.
TEST_F(OperationFrameTest, NestedOperationSharesTheStepAndLeavesTheDecisionToTheOuterWorker) {
  set_keep_history(1);
  TestWidget *inner_made = nullptr;
  int inner_code = -1;
  OpResult inner_result;
  TestCall inner([&] {
    inner_made = new TestWidget(2);
    raise_error(2024);
    return OP_SUCCESS;
  });
  TestCall outer([&] {
    inner_result = run_operation(inner);
    inner_code = inner_result.code;
    return OP_SUCCESS;
  });
  OpResult result = run_operation(outer);
  EXPECT_EQ(inner_code, 2024);
  EXPECT_EQ(inner_result.change_log, nullptr) << "a nested operation hands back no log";
  EXPECT_EQ(result.code, OP_SUCCESS) << "the inner frame caught its error";
  EXPECT_EQ(g_step_done_calls, 1) << "only the outermost step calls the hook";
  ASSERT_NE(result.change_log, nullptr);
  EXPECT_EQ(result.change_log->state, LOG_SUCCEEDED);
  EXPECT_EQ(TestWidget::instances().count(inner_made), 1u);
}

TEST_F(OperationFrameTest, ChecksRunOnlyWhileSwitchedOn) {
  TestCall call([] { return OP_SUCCESS; }, [] { raise_error(2029); });
  // The check would raise 2029, so success here shows that it was not called at all.
  set_check_arguments(0);
  EXPECT_EQ(run_operation(call).code, OP_SUCCESS);
  EXPECT_EQ(call.checks_run, 0);
  set_check_arguments(1);
  EXPECT_EQ(run_operation(call).code, 2029);
}

TEST_F(OperationFrameTest, JournalHoldsCallMarksAndOutcome) {
  const std::string path = test_temp_path("frame_journal.txt");
  TestCall nothing([] { return OP_SUCCESS; });
  run_operation(nothing);  // no file open: nothing written anywhere

  ASSERT_EQ(journal_open(path.c_str()), 1);
  ASSERT_EQ(journal_is_on(), 1);
  TestCall succeeding([] { return OP_SUCCESS; });
  TestCall nested_inside([&] { return run_operation(succeeding).code; });
  TestCall raising([]() -> int { raise_error(2039); });
  run_operation(succeeding);
  run_operation(nested_inside);
  run_operation(raising);
  // Switching the journal off pauses the writing but leaves the file open, so no second open is
  // needed.
  set_journal(0);
  run_operation(succeeding);  // switched off: not written
  set_journal(1);
  g_journal->close();

  // The nested record sits inside the parentheses of its caller with its own line end, which is
  // why the closing one starts a new line. The raising call ends at its code, with no output after
  // it.
  EXPECT_EQ(test_file_contents(path),
            "frame_test 42 ( ) 0 7\n"
            "frame_test 42 ( frame_test 42 ( ) 0 7\n) 0 7\n"
            "frame_test 42 ( ) 2039\n");
}

TEST_F(OperationFrameTest, JournalRecordsReadBack) {
  const std::string path = test_temp_path("frame_journal_read.txt");
  ASSERT_EQ(journal_open(path.c_str()), 1);
  TestCall succeeding([] { return OP_SUCCESS; });
  TestCall nested_inside([&] { return run_operation(succeeding).code; });
  TestCall failing([] { return opframe_worker_code(false); });
  run_operation(nested_inside);
  run_operation(failing);
  g_journal->close();

  TextReader reader;
  ASSERT_EQ(reader.open(path.c_str()), 1);
  struct Expected {
    int code;
    bool has_output;
  };
  // The first record holds a nested call, which journal_read_result must skip to reach the outer
  // code. An output is read only after code 0: a failed record has none, and asking for it would
  // run on into whatever follows.
  for (const Expected &expected : {Expected{0, true}, Expected{OP_WORKER_FAILED, false}}) {
    SCOPED_TRACE(expected.code);
    char name[80];
    int input = 0;
    int code = -1;
    EXPECT_TRUE(text_read_word(&reader, name, sizeof name)->ok());
    EXPECT_STREQ(name, "frame_test");
    EXPECT_TRUE(text_read_int(&reader, &input)->ok());
    EXPECT_EQ(input, 42);
    journal_read_result(&reader, &code);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(code, expected.code);
    if (expected.has_output) {
      int output = 0;
      EXPECT_TRUE(text_read_int(&reader, &output)->ok());
      EXPECT_EQ(output, 7);
    }
  }
  char rest[80];
  // Nothing may be left over, which shows that both records were consumed exactly.
  EXPECT_FALSE(text_read_word(&reader, rest, sizeof rest)->ok());
}

}  // namespace
