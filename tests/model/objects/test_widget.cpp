/*
 * Implements small model classes whose state can be observed, along with the reset that isolates
 * one test from the next. Each constructor enters its object in a global set and the destructor
 * takes it out, so the set shows what is still in memory. Setters call backup before they write,
 * which lets a roll-back return to the old values. Static error codes and counters let a test make
 * construction or roll-back notices fail on demand. The reset depends on that set to find and
 * destroy leftovers.
 */
#include "tests/model/objects/test_widget.h"

#include <algorithm>
#include <cstdio>

#include "model/objects/change_history.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "runtime/messages/error.h"

int g_type_code_test_widget = TYPE_CODE_UNREGISTERED;
int g_type_code_test_gadget = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(TestWidget);
MODEL_CLASS_DEFINE(TestGadget);

int TestWidget::s_rollback_notices[4] = {};
int TestWidget::s_rollback_error = 0;
int TestWidget::s_rollback_error_skip = 0;
int TestWidget::s_construct_error = 0;

std::set<TestWidget *> &TestWidget::instances() {
  // A function-local static is built on first use, so a widget can register itself whatever the
  // order in which globals are initialised.
  static std::set<TestWidget *> all;
  return all;
}

TestWidget::TestWidget() {
  // Raised before the object is tracked: a constructor that raises runs no destructor of its own.
  if (s_construct_error != 0) raise_error(s_construct_error);
  instances().insert(this);
}

// Writes the value directly, without a backup: the object is new and has no earlier state to
// return to.
TestWidget::TestWidget(int initial_value) : TestWidget() { value = initial_value; }

TestWidget::~TestWidget() {
  on_destroy();
  delete cache;
  instances().erase(this);
}

void TestWidget::set_value(int new_value) {
  // The backup has to come before the write, or it would record the new value and a roll-back
  // would change nothing. The other setters keep the same order.
  backup();
  value = new_value;
}

void TestWidget::set_partner(TestWidget *new_partner) {
  backup();
  partner = new_partner;
}

void TestWidget::set_cache(int cached) {
  backup();
  // The old int can be freed at once because prepare_backup nulls the pointer in the backup,
  // leaving the live object as sole owner. A cached value of 0 is kept; only negative numbers mean
  // no cache.
  delete cache;
  cache = cached < 0 ? nullptr : new int(cached);
}

void TestWidget::notify_rollback(int kind, ModelObject *) {
  // With a skip of 2, the first two notices are let through and the third raises before it is
  // counted. Once the skip is 0, further notices raise as well.
  if (s_rollback_error != 0) {
    if (s_rollback_error_skip == 0) raise_error(s_rollback_error);
    --s_rollback_error_skip;
  }
  if (kind >= 1 && kind <= 3) ++s_rollback_notices[kind];
}

void TestWidget::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  serial %d value %d\n", serial, value);
}

void TestWidget::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, partner);
}

void TestWidget::lose() {
  // A lost object can stay in memory for a roll-back, so its cache is released now. Nulling the
  // pointer keeps the destructor from freeing it a second time.
  delete cache;
  cache = nullptr;
  ModelObject::lose();
}

void TestWidget::save_data(ObjectList *saved) const { ModelObject::save_data(saved); }
void TestWidget::restore_data() { ModelObject::restore_data(); }

void TestWidget::copy_data(ObjectList *index, const TestWidget &source) {
  ModelObject::copy_data(index, source);
  // Until fix_pointers_data runs, partner holds an index into the list disguised as a pointer and
  // must not be followed. The heap cache is not copied here.
  partner = model_index_as_ref<TestWidget>(object_list_index_of(index, source.partner));
  serial = source.serial;
  value = source.value;
}

void TestWidget::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  // Turns the stored index back into a pointer by way of the table, and goes through the setter so
  // that the change is backed up like any other.
  set_partner(static_cast<TestWidget *>(restore_ref_to_object(table, model_ref_as_index(partner))));
}

void TestGadget::set_weight(double new_weight) {
  backup();
  weight = new_weight;
}

void TestGadget::debug_print(FILE *stream) const {
  TestWidget::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  weight %g\n", weight);
}

void TestGadget::collect_references(ObjectList *list) const { TestWidget::collect_references(list); }
void TestGadget::save_data(ObjectList *saved) const { TestWidget::save_data(saved); }
void TestGadget::restore_data() { TestWidget::restore_data(); }

void TestGadget::copy_data(ObjectList *index, const TestGadget &source) {
  TestWidget::copy_data(index, source);
  weight = source.weight;
}

void TestGadget::fix_pointers_data(ModelObject **table) { TestWidget::fix_pointers_data(table); }

// A widget with serial 1, value 5, no cache and a partner of serial 2 gives "1 value 5 cache -1
// partner 2"; -1 stands for a missing cache or partner.
std::vector<std::string> widget_dump(const std::set<TestWidget *> &widgets) {
  std::vector<std::pair<int, std::string>> lines;
  for (TestWidget *widget : widgets) {
    char line[128];
    std::snprintf(line, sizeof line, "%d value %d cache %d partner %d", widget->serial, widget->value,
                  widget->cache == nullptr ? -1 : *widget->cache,
                  widget->partner == nullptr ? -1 : widget->partner->serial);
    lines.emplace_back(widget->serial, line);
  }
  // Sorting on the integer puts serial 2 ahead of 10, which sorting the text would not.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> dump;
  for (auto &line : lines) dump.push_back(line.second);
  return dump;
}

void model_test_reset() {
  // The injected errors are cleared first, since aborting the open steps below can send notices
  // that would otherwise raise in the middle of the reset.
  TestWidget::s_rollback_error = 0;
  TestWidget::s_rollback_error_skip = 0;
  TestWidget::s_construct_error = 0;
  change_abort_open_steps();
  set_keep_history(0);
  change_history_close();
  // What is left is live model objects nobody owns: destroyed without records.
  set_change_logging(0);
  // The destructor erases the widget from this set, so the loop takes the first element afresh
  // each time instead of advancing an iterator that has become invalid.
  while (!TestWidget::instances().empty()) {
    TestWidget *widget = *TestWidget::instances().begin();
    widget->change_record = nullptr;
    widget->destroy(DESTROY_FREE_MEMORY);
  }
  set_change_logging(1);
  // Cleared last, because the aborted steps above may have added to the counts.
  std::fill(std::begin(TestWidget::s_rollback_notices), std::end(TestWidget::s_rollback_notices), 0);
}

void ModelTest::SetUp() { model_test_reset(); }
void ModelTest::TearDown() { model_test_reset(); }
