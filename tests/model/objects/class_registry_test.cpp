/*
 * Checks the tree of ClassInfo records that gives each model class its type code, and the
 * per-class operations built on it: level lookup, factories, backups, copies and reference
 * collection. The registry tests build small trees from local records and take them apart again,
 * while the object tests use the registered TestWidget and TestGadget inside change steps. The two
 * halves meet in the type codes: registration writes them, and objects report them by derivation
 * level.
 */
#include <gtest/gtest.h>

#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/class_info.h"
#include "model/objects/foreign_class_data.h"
#include "model/objects/object_list.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/test_widget.h"
#include "tests/support/raised_code.h"

namespace {

// Fills the factory argument of the hand-made records; these tests never call it.
ModelObject *make_nothing() { return nullptr; }

// Records linked and unlinked by hand, away from the registry's root list.
struct ScratchTree {
  // Each field heads one list of siblings. A record joins the list whose address is its first
  // argument, and its last argument names the list that holds its own subclasses, which is how the
  // levels get connected.
  ClassInfo *roots = nullptr;
  ClassInfo *middle_subclasses = nullptr;
  ClassInfo *leaf_subclasses = nullptr;
  ClassInfo *deep_subclasses = nullptr;
};

TEST(ClassRegistry, CodesFollowRegistrationOrderWhateverThePlaceInTheTree) {
  ScratchTree tree;
  int first_code = -5;
  int second_code = -5;
  int third_code = -5;
  // Real classes have registered before the test runs, so codes are checked relative to the
  // current count. If it were 5, the three records would get 6, 7 and 8, although the second sits
  // a level below the others.
  const int start = g_class_count;
  ClassInfo first(&tree.roots, "first", &first_code, make_nothing, &tree.middle_subclasses);
  ClassInfo second(&tree.middle_subclasses, "second", &second_code, make_nothing, &tree.leaf_subclasses);
  ClassInfo third(&tree.roots, "third", &third_code, make_nothing, nullptr);
  EXPECT_EQ(first_code, start + 1);
  EXPECT_EQ(second_code, start + 2);
  EXPECT_EQ(third_code, start + 3);
  EXPECT_EQ(tree.roots, &third) << "a new record goes to the head of its list";
  EXPECT_EQ(third.next, &first);
  EXPECT_EQ(class_info_unlink(&tree.roots, &third), 1);
  // The search reaches this record through the first one's subclass list, so it has to be unlinked
  // before the first.
  EXPECT_EQ(class_info_unlink(&tree.roots, &second), 1);
  EXPECT_EQ(class_info_unlink(&tree.roots, &first), 1);
}

TEST(ClassRegistry, DuplicateSiblingNameStaysUnlinkedAndWritesNoCode) {
  ScratchTree tree;
  int code = -5;
  // A value that registration does not hand out, so that an untouched variable can be told from a
  // written one.
  int duplicate_code = -5;
  ClassInfo original(&tree.roots, "twin", &code, make_nothing, nullptr);
  const int count = g_class_count;
  // The clash is reported on standard output and not raised, so the output is captured to look for
  // the name.
  testing::internal::CaptureStdout();
  ClassInfo duplicate(&tree.roots, "twin", &duplicate_code, make_nothing, nullptr);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("twin"), std::string::npos);
  EXPECT_EQ(duplicate_code, -5);
  EXPECT_EQ(g_class_count, count);
  EXPECT_EQ(tree.roots, &original);
  // Zero means not found: the duplicate was never linked, and looking for it must not remove the
  // original of the same name.
  EXPECT_EQ(class_info_unlink(&tree.roots, &duplicate), 0);
  EXPECT_EQ(class_info_unlink(&tree.roots, &original), 1);
}

TEST(ClassRegistry, UnlinkFindsARecordThreeLevelsDeep) {
  ScratchTree tree;
  int code = 0;
  ClassInfo top(&tree.roots, "top", &code, make_nothing, &tree.middle_subclasses);
  // All three records share one code variable, as only the links matter here.
  ClassInfo middle(&tree.middle_subclasses, "middle", &code, make_nothing, &tree.leaf_subclasses);
  ClassInfo deep(&tree.leaf_subclasses, "deep", &code, make_nothing, &tree.deep_subclasses);
  EXPECT_EQ(class_info_unlink(&tree.roots, &deep), 1);
  EXPECT_EQ(tree.leaf_subclasses, nullptr);
  // A second unlink of the same record finds nothing and reports so.
  EXPECT_EQ(class_info_unlink(&tree.roots, &deep), 0);
  class_info_unlink(&tree.roots, &middle);
  class_info_unlink(&tree.roots, &top);
}

TEST(ClassRegistry, TestClassesSitInTheRegistryTree) {
  EXPECT_NE(g_type_code_test_widget, TYPE_CODE_UNREGISTERED);
  EXPECT_NE(g_type_code_test_gadget, TYPE_CODE_UNREGISTERED);
  EXPECT_NE(g_type_code_test_widget, MODEL_OBJECT_TYPE_CODE);
  EXPECT_EQ(TestWidget::s_subclasses, &TestGadget::s_class_info);
  bool widget_at_root = false;
  // A later registration takes the head of the list, so the widget may stand anywhere among the
  // roots and the whole list is searched.
  for (ClassInfo *root = g_class_roots; root != nullptr; root = root->next) {
    widget_at_root = widget_at_root || root == &TestWidget::s_class_info;
  }
  EXPECT_TRUE(widget_at_root);
}

using ModelObjectTest = ModelTest;

// Level 0 is the object's own class. Positive levels count down from the first class below
// ModelObject, negative ones count up from the object's own class. For a gadget, 1 gives the
// widget code and 2 its own, while -1 gives the widget code and -2 ModelObject's. A level past
// either end gives -1.
TEST_F(ModelObjectTest, TypeCodeByDerivationLevel) {
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  auto *gadget = new TestGadget();
  ModelObject *plain = ModelObject::make_new();
  const int w = g_type_code_test_widget;
  const int g = g_type_code_test_gadget;
  struct Case {
    ModelObject *object;
    int level;
    int expected;
  };
  const Case cases[] = {
      {widget, 0, w},  {widget, 1, w},  {widget, 2, -1}, {widget, 5, -1}, {widget, -1, MODEL_OBJECT_TYPE_CODE},
      {gadget, 0, g},  {gadget, 2, g},  {gadget, 1, w},  {gadget, 3, -1}, {gadget, -1, w},
      {gadget, -2, MODEL_OBJECT_TYPE_CODE}, {plain, 0, MODEL_OBJECT_TYPE_CODE}, {plain, 1, -1},
      {plain, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.object->type_name()) + " level " + std::to_string(c.level));
    EXPECT_EQ(c.object->type_code(c.level), c.expected);
  }
  EXPECT_STREQ(gadget->type_name(), "TestGadget");
  EXPECT_EQ(gadget->object_size(), static_cast<int>(sizeof(TestGadget)));
  plain->lose();  // not tracked by the fixture; made in this step, so freed at once
  change_step_end(1, 0);
}

TEST_F(ModelObjectTest, BackupOfASubclassCopiesEveryLevelAndDropsCaches) {
  change_step_begin(0);
  auto *gadget = new TestGadget();
  gadget->set_value(4);
  gadget->set_weight(2.5);
  gadget->set_cache(8);
  change_step_end(1, 0);

  change_step_begin(0);
  auto *backup = static_cast<TestGadget *>(gadget->backup());
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(backup->value, 4);
  EXPECT_EQ(backup->weight, 2.5);
  EXPECT_EQ(backup->cache, nullptr);
  // Object and backup share one record, which ties the two blocks together until the step is
  // resolved.
  EXPECT_EQ(backup->change_record, gadget->change_record);
  // The backup above already holds 2.5 and 4, so these setters need no further one. The roll-back
  // must restore the field of the subclass as well as the one of its base.
  gadget->set_weight(7.0);
  gadget->set_value(5);
  change_step_end(0, 0);
  change_step_begin(0);
  EXPECT_EQ(gadget->weight, 2.5);
  EXPECT_EQ(gadget->value, 4);
  change_step_end(1, 0);
}

// Copying takes two passes: first every object is copied, then each copy has its references
// translated. A reference's position in the index picks the entry in the table of copies, so both
// must have the same order, and the table must be full before the first translation.
TEST_F(ModelObjectTest, CopyThroughAListFixesReferencesToTheCopies) {
  change_step_begin(0);
  auto *first = new TestWidget(1);
  auto *second = new TestWidget(2);
  auto *outside = new TestWidget(3);
  first->set_partner(second);
  second->set_partner(outside);

  ObjectList index;
  index.add(first);
  index.add(second);
  ModelObject *copies[2] = {first->copy(&index), second->copy(&index)};
  for (ModelObject *copy : copies) copy->fix_pointers(copies);
  auto *first_copy = static_cast<TestWidget *>(copies[0]);
  auto *second_copy = static_cast<TestWidget *>(copies[1]);
  EXPECT_EQ(first_copy->partner, second_copy);
  EXPECT_EQ(second_copy->partner, nullptr) << "a reference outside the list becomes null";
  EXPECT_EQ(second_copy->value, 2);
  change_step_end(1, 0);
}

TEST_F(ModelObjectTest, CollectReferencesGrowsAWorkList) {
  change_step_begin(0);
  auto *a = new TestWidget(1);
  auto *b = new TestWidget(2);
  auto *c = new TestWidget(3);
  a->set_partner(b);
  b->set_partner(c);
  c->set_partner(a);
  ObjectList list;
  list.add(a);
  // The count is read again on each round because the list grows while it is walked: a adds b, b
  // adds c, and c refers back to a, which is already listed, so the cycle ends at three.
  for (int i = 0; i < list.count(); ++i) list.get(i)->collect_references(&list);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.index_of(c), 2);
  change_step_end(1, 0);
}

}  // namespace

namespace {

TEST_F(ModelObjectTest, RegisteredFactoryMakesObjectsOfItsClass) {
  change_step_begin(0);
  ModelObject *made = TestGadget::s_class_info.make_new();
  EXPECT_EQ(made->type_code(0), g_type_code_test_gadget);
  // The factory runs the normal constructor, so an object made through it is logged like any other
  // and needs an open step.
  EXPECT_EQ(made->change_record->kind(), CHANGE_CREATED);
  ModelObject *plain = ModelObject::make_new();
  EXPECT_STREQ(plain->type_name(), "ModelObject");
  plain->lose();
  change_step_end(1, 0);
}

TEST_F(ModelObjectTest, ForeignDataIsSharedByCountWithBackupsAndCopiedForCopies) {
  auto *kept = new ForeignClassData("Unknown-Other");
  kept->retain();  // the test's own reference
  change_step_begin(0);
  auto *widget = new TestWidget(1);
  foreign_data_set(&widget->foreign_data, kept);
  // One reference is the test's and one the widget's.
  EXPECT_EQ(kept->reference_count, 2);
  change_step_end(1, 0);

  change_step_begin(0);
  widget->set_value(2);
  EXPECT_EQ(kept->reference_count, 3) << "the backup takes a reference";
  ObjectList index;
  index.add(widget);
  ModelObject *copy = widget->copy(&index);
  // The table has one entry, matching the single object in the index.
  ModelObject *table[] = {copy};
  copy->fix_pointers(table);
  // A copy keeps its own record, so that its kept references can name the copies.
  ASSERT_NE(copy->foreign_data, nullptr);
  EXPECT_NE(copy->foreign_data, kept);
  EXPECT_STREQ(copy->foreign_data->names, "Unknown-Other");
  EXPECT_EQ(kept->reference_count, 3);
  copy->lose();
  // The lost copy was made in this step and takes only its own data with it, so the shared count
  // does not move.
  EXPECT_EQ(kept->reference_count, 3);
  change_step_end(0, 0);

  change_step_begin(0);  // rolls back: the backup block goes
  EXPECT_EQ(kept->reference_count, 2);
  widget->lose();
  change_step_end(1, 0);
  change_step_begin(0);  // the lost widget goes with its history
  change_step_end(1, 0);
  // Backup and widget have each given back their reference, leaving the test's own, which the
  // release below gives up.
  EXPECT_EQ(kept->reference_count, 1);
  kept->release();
}

}  // namespace

namespace {

// Derived past the pattern: its extra field would sit outside every fields struct.
class RogueWidget : public TestWidget {
 public:
  int extra = 0;
};

// The mistake surfaces at the first attempt to make such an object, as an error raised from the
// new expression, and no half-made instance stays behind.
TEST_F(ModelObjectTest, ClassDerivedWithoutItsOwnModelClassIsRefused) {
  change_step_begin(0);
  EXPECT_EQ(raised_code([] { new RogueWidget(); }), MSG_POOL_BAD_ELEMENT_SIZE);
  EXPECT_TRUE(TestWidget::instances().empty());
  change_step_end(1, 0);
}

}  // namespace
