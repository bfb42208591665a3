#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/objects/change_history.h"
#include "model/objects/change_step.h"
#include "model/objects/journal_command.h"
#include "model/objects/operation_frame.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/test_widget.h"

namespace {

JournalCommand g_property_command("change_log_property", nullptr, 0, 0, {});

// Random edits of a model of widgets, as operations through the frame. The driver keeps its own
// view of which widgets make up the model, so that after every operation the objects in memory can
// be compared with what the model must be.
class RandomModel {
 public:
  explicit RandomModel(unsigned seed) : random_(seed) {}

  std::set<TestWidget *> live;

  // One operation of up to eight changes; it fails (worker says no, or an error part-way) or
  // succeeds, and may call a nested operation that fails on its own.
  OpResult run_random_operation() {
    const int changes = pick(9);
    const int outcome = pick(4);  // 0 success, 1 worker says no, 2 error part-way, 3 nested failure
    const int error_at = pick(changes + 1);
    class Call : public OperationCall {
     public:
      Call(RandomModel &model, int changes, int outcome, int error_at)
          : model_(model), changes_(changes), outcome_(outcome), error_at_(error_at) {}
      int run() override {
        for (int i = 0; i < changes_; ++i) {
          if (outcome_ == 2 && i == error_at_) raise_error(2024);
          if (outcome_ == 3 && i == error_at_) model_.run_nested_failure();
          model_.random_change();
        }
        return outcome_ == 1 ? OP_WORKER_FAILED : OP_SUCCESS;
      }

     private:
      RandomModel &model_;
      int changes_, outcome_, error_at_;
    } call(*this, changes, outcome, error_at);
    OpResult result;
    opframe_run(&result, &g_property_command, call);
    return result;
  }

  std::vector<std::string> dump() const { return widget_dump(live); }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  TestWidget *random_live() {
    if (live.empty()) return nullptr;
    auto it = live.begin();
    std::advance(it, pick(static_cast<int>(live.size())));
    return *it;
  }

  // A nested operation that changes the model and then raises: its frame catches the error and its
  // changes stay in the enclosing step.
  void run_nested_failure() {
    class Nested : public OperationCall {
     public:
      explicit Nested(RandomModel &model) : model_(model) {}
      int run() override {
        model_.random_change();
        raise_error(2039);
      }

     private:
      RandomModel &model_;
    } nested(*this);
    OpResult result;
    opframe_run(&result, &g_property_command, nested);
    EXPECT_EQ(result.code, 2039);
  }

  void random_change() {
    TestWidget *widget = random_live();
    switch (widget == nullptr ? 0 : pick(6)) {
      case 0: {
        auto *made = new TestWidget(pick(1000));
        made->serial = next_serial_++;
        made->set_partner(random_live());
        live.insert(made);
        break;
      }
      case 1:
        widget->set_value(pick(1000));
        break;
      case 2:
        widget->set_partner(random_live());
        break;
      case 3:
        widget->set_cache(pick(3) == 0 ? -1 : pick(100));
        break;
      default: {
        // No model object may keep a reference to a lost one.
        for (TestWidget *other : live) {
          if (other->partner == widget) other->set_partner(nullptr);
        }
        live.erase(widget);
        widget->lose();
        break;
      }
    }
  }

  std::mt19937 random_;
  int next_serial_ = 1;
};

// Caches are never backed up, so a rolled-back widget comes back without one: the expected state
// is the snapshot with its caches dropped where the failed step touched them. Comparing without
// caches keeps the property exact.
std::vector<std::string> without_caches(std::vector<std::string> dump) {
  for (std::string &line : dump) {
    size_t at = line.find(" cache ");
    size_t end = line.find(" partner ");
    line.erase(at, end - at);
  }
  return dump;
}

using ChangeLogProperty = ModelTest;

TEST_F(ChangeLogProperty, FailedOperationsLeaveExactlyThePreviousState) {
  set_keep_history(0);
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    model_test_reset();
    set_keep_history(0);
    RandomModel model(seed);
    int failures_that_changed_the_model = 0;
    for (int operation = 0; operation < 300; ++operation) {
      SCOPED_TRACE(operation);
      const std::set<TestWidget *> before = model.live;
      const std::vector<std::string> before_dump = without_caches(model.dump());
      OpResult result = model.run_random_operation();
      if (result.code != OP_SUCCESS) {
        if (model.live != before || without_caches(model.dump()) != before_dump) ++failures_that_changed_the_model;
        model.live = before;
      }

      // The next operation's step rolls the failed one back (or commits a success) and, without
      // history keeping, frees every backup and lost object.
      {
        class Nothing : public OperationCall {
         public:
          int run() override { return OP_SUCCESS; }
        } nothing;
        OpResult next;
        opframe_run(&next, &g_property_command, nothing);
        ASSERT_EQ(next.code, OP_SUCCESS);
      }
      ASSERT_EQ(TestWidget::instances(), model.live) << "objects in memory are exactly the model's";
      if (result.code != OP_SUCCESS) {
        ASSERT_EQ(without_caches(model.dump()), before_dump) << "failed with " << result.code;
      }
    }
    EXPECT_GT(failures_that_changed_the_model, 50) << "the sequences must exercise roll-back";
  }
}

TEST_F(ChangeLogProperty, KeptHistoryRestoresBothEnds) {
  RandomModel model(11);
  // Without history keeping, a model to start from.
  for (int operation = 0; operation < 20; ++operation) {
    const std::set<TestWidget *> before = model.live;
    if (model.run_random_operation().code != OP_SUCCESS) model.live = before;
  }
  change_history_close();
  ASSERT_EQ(TestWidget::instances(), model.live);
  set_keep_history(1);
  const std::set<TestWidget *> start = model.live;
  const std::vector<std::string> start_dump = without_caches(model.dump());

  for (int operation = 0; operation < 200; ++operation) {
    const std::set<TestWidget *> before = model.live;
    if (model.run_random_operation().code != OP_SUCCESS) model.live = before;
  }
  // The last failed step is rolled back by the close.
  ChangeHistory *history = change_history_close();
  ASSERT_NE(history, nullptr);
  const std::set<TestWidget *> end = model.live;
  const std::vector<std::string> end_dump = without_caches(model.dump());

  ASSERT_EQ(change_history_restore(history), 1);
  model.live = start;
  EXPECT_EQ(without_caches(model.dump()), start_dump);
  ASSERT_EQ(change_history_restore(history), 1);
  model.live = end;
  EXPECT_EQ(without_caches(model.dump()), end_dump);
  delete history;
  EXPECT_EQ(TestWidget::instances(), end) << "destroying the history frees exactly the lost objects";
}

// Runs operations, rolling the model's view back where one failed.
void run_operations(RandomModel &model, int count) {
  for (int operation = 0; operation < count; ++operation) {
    const std::set<TestWidget *> before = model.live;
    if (model.run_random_operation().code != OP_SUCCESS) model.live = before;
  }
}

// Kept histories and unkept stretches in turn, some of the newest histories undone, then every
// history destroyed in a random order: what stays in memory is exactly the model, so each lost
// object was freed once, by whichever history held it, and no history read one another had freed.
TEST_F(ChangeLogProperty, HistoriesDestroyedInAnyOrderLeaveExactlyTheModel) {
  for (unsigned seed : {21u, 22u, 23u, 24u, 25u, 26u}) {
    SCOPED_TRACE(seed);
    model_test_reset();
    RandomModel model(seed);
    std::mt19937 random(seed * 7919u);
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    std::vector<ChangeHistory *> histories;
    // The histories since the last unkept stretch, with the model before each and after the last.
    std::vector<ChangeHistory *> restorable;
    std::vector<std::set<TestWidget *>> models_before = {model.live};
    std::vector<std::vector<std::string>> dumps_before = {without_caches(model.dump())};
    for (int stretch = 0; stretch < 8; ++stretch) {
      const bool kept = pick(3) != 0;
      set_keep_history(kept ? 1 : 0);
      run_operations(model, 5 + pick(20));
      ChangeHistory *history = change_history_close();
      if (kept) {
        ASSERT_NE(history, nullptr);
        histories.push_back(history);
        restorable.push_back(history);
      } else {
        ASSERT_EQ(history, nullptr);
        restorable.clear();
        models_before.clear();
        dumps_before.clear();
      }
      models_before.push_back(model.live);
      dumps_before.push_back(without_caches(model.dump()));
    }

    const int undone = pick(static_cast<int>(restorable.size()) + 1);
    for (int k = 0; k < undone; ++k) {
      ASSERT_EQ(change_history_restore(restorable[restorable.size() - 1 - k]), 1);
      models_before.pop_back();
      dumps_before.pop_back();
      model.live = models_before.back();
      ASSERT_EQ(without_caches(model.dump()), dumps_before.back()) << "after undoing " << k + 1;
    }

    std::shuffle(histories.begin(), histories.end(), random);
    for (ChangeHistory *history : histories) delete history;
    EXPECT_EQ(TestWidget::instances(), model.live);
  }
}

}  // namespace
