/*
 * Drives test widgets through change steps and checks what the change log records, undoes and
 * frees. Most tests commit a widget in a first step and work on it in a second, so that the second
 * step's record describes a change or a loss and not the widget's creation. A step that ends as
 * failed keeps its changes until the next change_step_begin rolls them back, which is why many
 * tests open one more step before they look at the restored state. With history keeping on, the
 * logs gather in a history that change_history_close hands to the caller, who restores or deletes
 * it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/objects/change_history.h"
#include "model/objects/change_log.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "tests/model/objects/change_log_record_count.h"
#include "tests/model/objects/test_widget.h"
#include "tests/support/raised_code.h"

namespace {

using ChangeLogTest = ModelTest;

TEST_F(ChangeLogTest, ChangesOutsideAStepRaise5003) {
  // Construction itself raises here, because no step is open to hold a creation record.
  EXPECT_EQ(raised_code([] { new TestWidget(1); }), MSG_LOG_CHANGE_OUTSIDE_STEP);
  EXPECT_TRUE(TestWidget::instances().empty()) << "a refused object must not stay in memory";

  change_step_begin(0);
  auto *widget = new TestWidget(1);
  // The first argument says whether the step succeeded, the second whether to undo it at once
  // instead of at the next begin.
  change_step_end(1, 0);
  EXPECT_EQ(raised_code([&] { widget->set_value(2); }), MSG_LOG_CHANGE_OUTSIDE_STEP);
  EXPECT_EQ(raised_code([&] { widget->lose(); }), MSG_LOG_CHANGE_OUTSIDE_STEP);
  // The refusal comes before the value is written, so a setter that raises leaves the object as it
  // was.
  EXPECT_EQ(widget->value, 1);
}

TEST_F(ChangeLogTest, ObjectMadeInAFailedStepIsGoneWhenTheNextStepBegins) {
  change_step_begin(0);
  new TestWidget(7);
  change_step_end(0, 0);
  EXPECT_EQ(TestWidget::instances().size(), 1u) << "a failed step is not undone when it ends";
  change_step_begin(0);
  EXPECT_TRUE(TestWidget::instances().empty());
  EXPECT_EQ(TestWidget::s_rollback_notices[ROLLBACK_CREATED], 1);
  change_step_end(1, 0);
}

// The first change in a step saves the old contents and later ones rely on that backup. Here the
// explicit backup() saves value 1, so the setters to 2 and 3 add neither a record nor a block, and
// a roll-back would go to 1, not 2.
TEST_F(ChangeLogTest, TwoSettersInOneStepMakeOneBackup) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);

  ChangeLog *log = change_step_begin(0);
  ModelObject *first = widget->backup();
  EXPECT_NE(first, nullptr);
  widget->set_value(2);
  widget->set_value(3);
  EXPECT_EQ(widget->backup(), nullptr) << "the second change finds the record";
  EXPECT_EQ(record_count(log), 1);
  EXPECT_EQ(TestWidget::instances().size(), 2u) << "the object and one backup";
  EXPECT_EQ(widget->change_record->kind(), CHANGE_CHANGED);
  change_step_end(1, 0);
}

// Other objects hold plain pointers to the widget, so undoing must put the old contents back into
// the same block; a restored copy elsewhere would leave those pointers dangling.
TEST_F(ChangeLogTest, RollBackRestoresTheOldStateAtTheSameAddress) {
  change_step_begin(0);
  auto *partner = new TestWidget(10);
  auto *widget = new TestWidget(1);
  widget->set_cache(5);
  change_step_end(1, 0);

  change_step_begin(0);
  widget->set_value(2);
  widget->set_partner(partner);
  widget->set_cache(6);
  change_step_end(0, 0);
  // The failed step's value is still visible between its end and the next begin.
  EXPECT_EQ(widget->value, 2);

  change_step_begin(0);
  ASSERT_EQ(TestWidget::instances().count(widget), 1u);
  EXPECT_EQ(widget->value, 1);
  EXPECT_EQ(widget->partner, nullptr);
  // The cache held 5 before the step, yet it comes back as null and not as 5, so code using a
  // cache must be ready to rebuild it after a roll-back.
  EXPECT_EQ(widget->cache, nullptr) << "caches are never part of a backup";
  EXPECT_EQ(widget->change_record, nullptr);
  EXPECT_EQ(TestWidget::instances().size(), 2u) << "the backup went with the log";
  // One notice per changed object, not per setter: three setters ran on the widget.
  EXPECT_EQ(TestWidget::s_rollback_notices[ROLLBACK_CHANGED], 1);
  change_step_end(1, 0);
}

// Follows who keeps a lost object alive: first its deletion record in the open step, then the kept
// history after the commit, then the caller who closed that history. Freeing it sooner would leave
// nothing to bring back on an undo.
TEST_F(ChangeLogTest, LostObjectStaysInMemoryUntilItsLogDies) {
  set_keep_history(1);
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);

  change_step_begin(0);
  widget->lose();
  ASSERT_NE(widget->change_record, nullptr);
  EXPECT_EQ(widget->change_record->kind(), CHANGE_DELETED);
  change_step_end(1, 0);
  change_step_begin(0);  // commits the step; the kept history still holds the record
  change_step_end(1, 0);
  EXPECT_EQ(TestWidget::instances().count(widget), 1u);

  ChangeHistory *history = change_history_close();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(TestWidget::instances().count(widget), 1u) << "a history handed out still holds it";
  delete history;
  EXPECT_TRUE(TestWidget::instances().empty()) << "destroying the history frees the lost object";
}

TEST_F(ChangeLogTest, ObjectCreatedAndLostInOneStepIsFreedAtOnce) {
  ChangeLog *log = change_step_begin(0);
  auto *widget = new TestWidget(1);
  // Creation and loss within one step cancel out: the model before the step did not know the
  // object, so there is nothing to restore and both the record and the block can go.
  widget->lose();
  EXPECT_TRUE(TestWidget::instances().empty());
  EXPECT_EQ(log->first_record, nullptr) << "no record is left";
  change_step_end(1, 0);
}

TEST_F(ChangeLogTest, ObjectChangedThenLostComesBackWithItsOldContents) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);

  change_step_begin(0);
  widget->set_value(2);
  widget->lose();
  // Losing a changed object first moves the backup's contents back into it, so its value goes from
  // 2 to 1 and the spare block is freed. Rolling back the loss then needs no second restore of the
  // contents.
  EXPECT_EQ(widget->value, 1) << "a lost object holds its contents from before the step";
  EXPECT_EQ(TestWidget::instances().size(), 1u) << "the newer contents went with the backup block";
  change_step_end(0, 0);

  change_step_begin(0);
  ASSERT_EQ(TestWidget::instances().count(widget), 1u);
  EXPECT_EQ(widget->value, 1);
  EXPECT_EQ(widget->change_record, nullptr);
  change_step_end(1, 0);
}

TEST_F(ChangeLogTest, LosingTwiceInOneStepRaises8002) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);

  change_step_begin(0);
  widget->lose();
  // The error leaves the step open, so it must still be ended below.
  EXPECT_EQ(raised_code([&] { widget->lose(); }), MSG_OBJECT_ALREADY_LOST);
  change_step_end(1, 0);
}

// A nested step that succeeds is still undone when the outer one fails, since its records sit in
// the outer log: one for the changed widget and one for the inner object, two in all.
TEST_F(ChangeLogTest, NestedStepsShareTheOuterLog) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);

  ChangeLog *outer = change_step_begin(0);
  widget->set_value(2);
  EXPECT_EQ(change_step_begin(0), nullptr) << "a nested step makes no log";
  auto *inner = new TestWidget(3);
  EXPECT_EQ(change_step_end(1, 0), nullptr) << "only the outermost step decides";
  EXPECT_EQ(outer->state, LOG_OPEN);
  EXPECT_EQ(record_count(outer), 2);
  change_step_end(0, 0);

  change_step_begin(0);
  EXPECT_EQ(TestWidget::instances().count(inner), 0u) << "the inner step's object went with the outer failure";
  EXPECT_EQ(widget->value, 1);
  change_step_end(1, 0);
}

TEST_F(ChangeLogTest, KeepHistoryDecidesWhetherTheStepHandsBackItsLog) {
  set_keep_history(0);
  change_step_begin(0);
  EXPECT_EQ(change_step_end(1, 0), nullptr);
  change_step_begin(0);
  change_step_begin(0);
  change_step_end(1, 0);
  change_step_end(1, 0);
  int logs = 0;
  // Two outermost steps have ended by now, the second with a nested one inside, yet the walk finds
  // one log: the first was dropped when the second began, and the nested step made none.
  for (ChangeLog *log = change_log_current(); log != nullptr; log = log->next) ++logs;
  EXPECT_EQ(logs, 1) << "without history keeping the history holds the newest step only";

  set_keep_history(1);
  ChangeLog *made = change_step_begin(0);
  EXPECT_EQ(change_step_end(0, 0), made) << "a failed step hands back its log too";
  EXPECT_EQ(made->state, LOG_FAILED);
}

TEST_F(ChangeLogTest, EndWithoutOpenStepRaises5001) {
  EXPECT_EQ(raised_code([] { change_step_end(1, 0); }), MSG_LOG_NO_OPEN_STEP);
  // The refused end must not push the depth below zero, or the next begin would be taken for a
  // nested one.
  EXPECT_EQ(change_step_depth(), 0);
}

TEST_F(ChangeLogTest, DiscardRollsBackAtOnce) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);

  change_step_begin(0);
  widget->set_value(2);
  // Unlike a plain nested step, this one has its own log, so it can be undone without touching the
  // outer changes. The value runs 1, 2, 3, back to 2, then 4.
  change_step_begin(1);  // a separate step inside
  widget->set_value(3);
  EXPECT_EQ(change_step_end(1, 1), nullptr);
  EXPECT_EQ(widget->value, 2) << "the separate step's change is undone";
  widget->set_value(4);
  // Null means the outer log already holds the contents from before the outer step, where the
  // value was 1.
  EXPECT_EQ(widget->backup(), nullptr) << "the enclosing log's record is linked again";
  change_step_end(1, 0);
}

// Restoring swaps the model between the two ends of a history, so the same call undoes and then
// redoes. Across the two steps the widget goes 1, 2, 3, while the second object is created and
// lost again.
TEST_F(ChangeLogTest, HistoryRestoreMovesTheModelBackAndForth) {
  set_keep_history(1);
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);
  ChangeHistory *before = change_history_close();
  ASSERT_NE(before, nullptr);
  delete before;  // the widget's creation is now beyond undoing

  change_step_begin(0);
  widget->set_value(2);
  auto *made = new TestWidget(5);
  change_step_end(1, 0);
  change_step_begin(0);
  widget->set_value(3);
  made->lose();
  change_step_end(1, 0);
  ChangeHistory *history = change_history_close();
  ASSERT_NE(history, nullptr);

  EXPECT_EQ(change_history_restore(history), 1);
  EXPECT_EQ(widget->value, 1);
  EXPECT_EQ(widget->change_record, nullptr);
  EXPECT_EQ(TestWidget::instances().count(made), 1u) << "an undone creation is held by its record";

  EXPECT_EQ(change_history_restore(history), 1);
  EXPECT_EQ(widget->value, 3) << "applying again redoes the changes";

  EXPECT_EQ(raised_code([&] {
              // Shifting the current state id makes the model no longer match either end of the
              // history, and the restore must refuse instead of applying old contents to it.
              change_state_set(g_change_state_id + 100);
              change_history_restore(history);
            }),
            MSG_LOG_HISTORY_STATE_MISMATCH);
  delete history;
  EXPECT_EQ(TestWidget::instances().count(made), 0u) << "the lost object died with its history";
}

TEST_F(ChangeLogTest, ForgottenHistoryLeavesNoObjectPointingAtItsRecords) {
  set_keep_history(1);
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  widget->set_value(2);
  change_step_end(1, 0);
  // Taken before the forget, because afterwards g_change_history is null and the log can no longer
  // be reached through it.
  ChangeLog *orphan = change_log_current();
  change_history_forget();
  EXPECT_EQ(g_change_history, nullptr);
  EXPECT_EQ(widget->change_record, nullptr);

  // The host may free the orphaned log; later changes must not reach its records.
  delete orphan;
  change_step_begin(0);
  widget->set_value(3);
  // The new step made a fresh record, and its roll-back below returns the value from 3 to 2.
  EXPECT_NE(widget->change_record, nullptr);
  change_step_end(0, 0);
  change_step_begin(0);
  EXPECT_EQ(widget->value, 2);
  change_step_end(1, 0);
}

// Discarding a history drops the means to undo but undoes nothing, unlike ending a step with the
// discard argument set.
TEST_F(ChangeLogTest, DiscardedHistoryKeepsTheModelAsItIs) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);
  change_step_begin(0);
  widget->set_value(2);
  change_step_end(1, 0);
  change_history_discard();
  EXPECT_EQ(g_change_history, nullptr);
  EXPECT_EQ(widget->value, 2);
  EXPECT_EQ(widget->change_record, nullptr);
}

TEST_F(ChangeLogTest, AbortRollsBackOpenSteps) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);
  change_step_begin(0);
  change_step_begin(0);
  widget->set_value(9);
  // A single call closes both nested steps and rolls back right away, without waiting for another
  // begin.
  EXPECT_EQ(change_abort_open_steps(), nullptr);
  EXPECT_EQ(change_step_depth(), 0);
  EXPECT_EQ(widget->value, 1);
}

}  // namespace

namespace {

using ChangeLogTraceTest = ModelTest;

TEST_F(ChangeLogTraceTest, LosingTwiceAtTraceLevel30WritesALineInsteadOfRaising) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);

  FILE *trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  FILE *old_debug = g_debug_file;
  const int old_level = trace_model_object.level;
  g_debug_file = trace;
  trace_model_object.level = 30;
  change_step_begin(0);
  widget->lose();
  EXPECT_EQ(raised_code([&] { widget->lose(); }), 0);
  change_step_end(1, 0);
  // Put the globals back before the temporary file is closed, so that g_debug_file does not go on
  // pointing at a closed stream.
  trace_model_object.level = old_level;
  g_debug_file = old_debug;

  std::rewind(trace);
  char text[512] = {};
  size_t length = std::fread(text, 1, sizeof text - 1, trace);
  std::fclose(trace);
  std::string written(text, length);
  EXPECT_NE(written.find("TestWidget"), std::string::npos);
  EXPECT_NE(written.find("already lost"), std::string::npos);
}

// No step is opened here: with logging on, both the construction and the setter would raise.
// Without records nothing can be undone, so the loss frees the object directly.
TEST_F(ChangeLogTraceTest, WithLoggingOffObjectsAreMadeAndLostAtOnce) {
  set_change_logging(0);
  auto *widget = new TestWidget(1);
  EXPECT_EQ(widget->change_record, nullptr);
  widget->set_value(2);
  widget->lose();
  set_change_logging(1);
  EXPECT_TRUE(TestWidget::instances().empty());
}

TEST_F(ChangeLogTraceTest, DebugPrintsNameStatesAndKinds) {
  set_keep_history(1);
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  // Ended as failed so that the printed log has a state to name besides the created record.
  change_step_end(0, 0);
  FILE *out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  change_history_debug_print(nullptr, out);
  widget->debug_print(out);
  std::rewind(out);
  char text[2048] = {};
  size_t length = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  std::string printed(text, length);
  EXPECT_NE(printed.find("failed"), std::string::npos);
  EXPECT_NE(printed.find("created"), std::string::npos);
  EXPECT_NE(printed.find("TestWidget"), std::string::npos);
}

}  // namespace
