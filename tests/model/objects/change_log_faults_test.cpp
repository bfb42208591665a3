#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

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

using ChangeLogFaultTest = ModelTest;

// A widget kept by the history, then lost in a step that is committed into the same kept history.
TestWidget *make_committed_lost_widget() {
  set_keep_history(1);
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);
  change_step_begin(0);
  widget->lose();
  change_step_end(1, 0);
  return widget;
}

// Losing again after the loss was committed must neither make a second deletion record (both
// would free the object with the history) nor go unnoticed.
TEST_F(ChangeLogFaultTest, LosingAgainAfterTheLossWasCommittedRaises8002) {
  TestWidget *widget = make_committed_lost_widget();
  ChangeLog *log = change_step_begin(0);  // commits the step that lost it
  EXPECT_EQ(raised_code([&] { widget->lose(); }), MSG_OBJECT_ALREADY_LOST);
  EXPECT_EQ(record_count(log), 0) << "no second deletion record";
  change_step_end(1, 0);

  ChangeHistory *history = change_history_close();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(TestWidget::instances().count(widget), 1u);
  delete history;
  EXPECT_TRUE(TestWidget::instances().empty()) << "the one deletion record freed it once";
}

TEST_F(ChangeLogFaultTest, LosingAgainAfterTheLossWasCommittedAtTraceLevel30RecordsNothing) {
  TestWidget *widget = make_committed_lost_widget();
  FILE *trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  FILE *old_debug = g_debug_file;
  const int old_level = trace_model_object.level;
  g_debug_file = trace;
  trace_model_object.level = 30;
  ChangeLog *log = change_step_begin(0);
  const int code = raised_code([&] { widget->lose(); });
  trace_model_object.level = old_level;
  g_debug_file = old_debug;
  std::fclose(trace);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(record_count(log), 0);
  change_step_end(1, 0);
  delete change_history_close();
  EXPECT_TRUE(TestWidget::instances().empty());
}

TEST_F(ChangeLogFaultTest, LosingTheLostObjectOfAHandedOutHistoryRaises8002) {
  TestWidget *widget = make_committed_lost_widget();
  ChangeHistory *history = change_history_close();
  ASSERT_NE(history, nullptr);
  change_step_begin(0);
  EXPECT_EQ(raised_code([&] { widget->lose(); }), MSG_OBJECT_ALREADY_LOST);
  change_step_end(1, 0);
  delete change_history_close();
  delete history;
  EXPECT_TRUE(TestWidget::instances().empty());
}

// Applying a history moves objects between lost and live: an object whose creation was undone is
// lost (a further lose raises), and one brought back is live again (its next change is recorded).
TEST_F(ChangeLogFaultTest, AppliedHistoryKeepsLostAndLiveObjectsApart) {
  set_keep_history(1);
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  change_step_end(1, 0);
  ChangeHistory *history = change_history_close();
  ASSERT_NE(history, nullptr);

  ASSERT_EQ(change_history_restore(history), 1);  // undoes the creation
  change_step_begin(0);
  EXPECT_EQ(raised_code([&] { widget->lose(); }), MSG_OBJECT_ALREADY_LOST);
  change_step_end(1, 0);
  ChangeHistory *empty_step = change_history_close();
  ASSERT_NE(empty_step, nullptr);
  ASSERT_EQ(change_history_restore(empty_step), 1);  // back to the state the first restore reached

  ASSERT_EQ(change_history_restore(history), 1);  // redoes the creation
  EXPECT_EQ(widget->change_record, nullptr);
  change_step_begin(0);
  widget->set_value(2);
  ASSERT_NE(widget->change_record, nullptr);
  EXPECT_EQ(widget->change_record->kind(), CHANGE_CHANGED) << "the change is recorded";
  widget->lose();
  change_step_end(1, 0);
  ChangeHistory *lost_step = change_history_close();
  // Oldest first: an older history's records still name the object the newest one frees.
  delete history;
  delete empty_step;
  delete lost_step;
  EXPECT_TRUE(TestWidget::instances().empty());
}

// Enough widgets that freeing them gives whole pool blocks back to the system: a later read of a
// freed one is then caught by the address checker rather than landing in a recycled element.
constexpr int k_pool_blocks_of_widgets = 400;

std::vector<TestWidget *> make_widgets_in_a_step() {
  change_step_begin(0);
  std::vector<TestWidget *> made;
  for (int i = 0; i < k_pool_blocks_of_widgets; ++i) made.push_back(new TestWidget(i));
  change_step_end(1, 0);
  return made;
}

void lose_in_a_step(const std::vector<TestWidget *> &widgets) {
  change_step_begin(0);
  for (TestWidget *widget : widgets) widget->lose();
  change_step_end(1, 0);
}

// One history creates widgets, the next loses them. Whichever history holds them lost frees them;
// the other still names them, and destroying it afterwards must not read them.
TEST_F(ChangeLogFaultTest, HistoriesDestroyedInAnyOrderFreeEachLostObjectOnce) {
  struct Case {
    const char *name;
    bool restore_both;  // undo both histories first: the creating one then holds the widgets
    bool newest_first;
  };
  static const Case cases[] = {
      {"newest first", false, true},
      {"oldest first", false, false},
      {"restored, newest first", true, true},
      {"restored, oldest first", true, false},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    set_keep_history(1);
    const std::vector<TestWidget *> widgets = make_widgets_in_a_step();
    ChangeHistory *made = change_history_close();
    lose_in_a_step(widgets);
    ChangeHistory *lost = change_history_close();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(lost, nullptr);
    if (row.restore_both) {
      ASSERT_EQ(change_history_restore(lost), 1);
      ASSERT_EQ(change_history_restore(made), 1);
    }
    EXPECT_EQ(TestWidget::instances().size(), widgets.size()) << "lost widgets stay in memory";
    delete (row.newest_first ? lost : made);
    delete (row.newest_first ? made : lost);
    EXPECT_TRUE(TestWidget::instances().empty());
  }
}

// Without history keeping, the step that lost the widgets is destroyed with its history when the
// next step begins; a history handed out earlier still names them.
TEST_F(ChangeLogFaultTest, HistoryNamingObjectsFreedByAnUnkeptStepIsDestroyedSoundly) {
  set_keep_history(1);
  const std::vector<TestWidget *> widgets = make_widgets_in_a_step();
  ChangeHistory *made = change_history_close();
  ASSERT_NE(made, nullptr);
  set_keep_history(0);
  lose_in_a_step(widgets);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_TRUE(TestWidget::instances().empty());
  delete made;
}

// The logs of a forgotten history live on unowned, and the host may free them. An object lost in
// one of them is still held by that log's deletion record: losing it again must be refused, or
// a second deletion record would free it a second time.
TEST_F(ChangeLogFaultTest, ObjectLostInAForgottenHistoryCannotBeLostAgain) {
  struct Case {
    const char *name;
    bool commit_the_loss;  // another step follows the loss before the history is forgotten
  };
  static const Case cases[] = {{"loss in the newest log", false}, {"loss committed", true}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    TestWidget *widget = make_committed_lost_widget();
    if (row.commit_the_loss) {
      change_step_begin(0);
      change_step_end(1, 0);
    }
    std::vector<ChangeLog *> orphans;
    for (ChangeLog *log = change_log_current(); log != nullptr; log = log->next) orphans.push_back(log);
    change_history_forget();

    ChangeLog *log = change_step_begin(0);
    EXPECT_EQ(raised_code([&] { widget->lose(); }), MSG_OBJECT_ALREADY_LOST);
    EXPECT_EQ(record_count(log), 0) << "no second deletion record";
    change_step_end(1, 0);
    delete change_history_close();
    EXPECT_EQ(TestWidget::instances().count(widget), 1u) << "still held by the forgotten log";

    // Oldest first: the log that created the widget still names it.
    for (auto orphan = orphans.rbegin(); orphan != orphans.rend(); ++orphan) delete *orphan;
    EXPECT_TRUE(TestWidget::instances().empty()) << "the one deletion record freed it once";
  }
}

// A constructor below ModelObject that raises leaves no creation record behind, whatever the depth
// of the class.
TEST_F(ChangeLogFaultTest, RaisingConstructorTakesItsCreationRecordWithIt) {
  struct Case {
    const char *name;
    void (*make)();
  };
  static const Case cases[] = {
      {"widget", [] { new TestWidget(1); }},
      {"gadget", [] { new TestGadget(); }},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ChangeLog *log = change_step_begin(0);
    auto *kept = new TestWidget(7);
    TestWidget::s_construct_error = MSG_OBJECT_ALREADY_LOST;
    EXPECT_EQ(raised_code(row.make), MSG_OBJECT_ALREADY_LOST);
    TestWidget::s_construct_error = 0;
    EXPECT_EQ(record_count(log), 1) << "only the kept object's record is left";
    EXPECT_EQ(log->last_record, kept->change_record);
    change_step_end(0, 0);
    change_step_begin(0);  // rolls the failed step back, freeing the kept object
    change_step_end(1, 0);
    EXPECT_TRUE(TestWidget::instances().empty());
  }
}

}  // namespace
