#pragma once
// Test-only model-object classes built to the kernel's class pattern: TestWidget directly below
// ModelObject with a logged setter, a reference and a heap cache, and TestGadget below it. Every
// object in memory (model objects, backups and lost objects alike) is tracked, so that tests can
// see exactly what the change log keeps and frees.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/objects/model_class.h"

extern int g_type_code_test_widget;
extern int g_type_code_test_gadget;

class TestWidget;

struct TestWidgetFields {
  TestWidget *partner;
  int serial;
  int value;
  int *cache;  // on the heap; never part of a backup
  void prepare_backup() { cache = nullptr; }
};

class TestWidget : public ModelClass<TestWidget, ModelObject, TestWidgetFields> {
  MODEL_CLASS_STATICS(TestWidget, "TestWidget", g_type_code_test_widget);

 public:
  TestWidget();
  explicit TestWidget(int initial_value);
  ~TestWidget() override;

  void set_value(int new_value);
  void set_partner(TestWidget *new_partner);
  // Replaces the heap cache (no cache for a negative value).
  void set_cache(int cached);

  void notify_rollback(int kind, ModelObject *other) override;
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const TestWidget &source);
  void fix_pointers_data(ModelObject **table);

  // Every TestWidget and TestGadget in memory.
  static std::set<TestWidget *> &instances();
  // notify_rollback calls by kind (index 1 to 3).
  static int s_rollback_notices[4];
  // When not 0, notify_rollback raises this code once s_rollback_error_skip notices have passed.
  static int s_rollback_error;
  static int s_rollback_error_skip;
  // When not 0, the constructor raises this code after ModelObject has recorded the creation.
  static int s_construct_error;
};

struct TestGadgetFields {
  double weight;
};

class TestGadget final : public ModelClass<TestGadget, TestWidget, TestGadgetFields> {
  MODEL_CLASS_STATICS(TestGadget, "TestGadget", g_type_code_test_gadget);

 public:
  TestGadget() = default;
  void set_weight(double new_weight);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const TestGadget &source);
  void fix_pointers_data(ModelObject **table);
};

// The state of a set of widgets, independent of addresses: one line per widget sorted by serial,
// with its value, cache and its partner's serial.
std::vector<std::string> widget_dump(const std::set<TestWidget *> &widgets);

// Rolls back or commits whatever a test left, then frees every history, log and tracked object.
void model_test_reset();

// Leaves the change log empty, with history keeping off, before and after every test.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
