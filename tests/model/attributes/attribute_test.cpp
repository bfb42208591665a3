/*
 * Tests how attributes hang on a model object: the doubly linked list that starts at
 * first_attribute, the searches along it by type code, and the split, merge and transform notices
 * sent down it. Copying, roll-back and the pair, ring, intersection vertex and data attributes are
 * covered too. Changes to the model sit between change_step_begin and change_step_end; ending with
 * (1, 0) keeps them and ending with (0, 1) rolls them back. Some tests therefore commit objects in
 * one step and change them in a second, so that the roll-back has an earlier state to return to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/attributes/attribute.h"
#include "model/attributes/data_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/attributes/system_attribute.h"
#include "model/attributes/vertex_edge_list_attribute.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/half_edge.h"
#include "model/topology/vertex.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/test_widget.h"
#include "tests/support/raised_code.h"

// An attribute that counts the notifications it is given, and on a split moves itself to the new
// part when asked to.
extern int g_type_test_note_attribute;
int g_type_test_note_attribute = TYPE_CODE_UNREGISTERED;

struct TestNoteAttributeFields {
  int splits;
  // Side 0 is the first object given to notify_merge and side 1 the second.
  int merges_side0;
  int merges_side1;
  int transforms;
  // Nonzero makes owner_split take the attribute off the old owner's list while notify_split is
  // still going through that list.
  int move_on_split;
};

class TestNoteAttribute final : public ModelClass<TestNoteAttribute, SystemAttribute, TestNoteAttributeFields> {
  MODEL_CLASS_STATICS(TestNoteAttribute, "TestNoteAttribute", g_type_test_note_attribute);

 public:
  TestNoteAttribute() = default;
  // Linking at the head makes the newest attribute the first in its owner's list, which the orders
  // expected below rely on.
  explicit TestNoteAttribute(ModelObject *owner_object) { link_at_head(owner_object); }
  void owner_split(ModelObject *new_part) override {
    ++splits;
    if (move_on_split != 0) move_to(new_part);
  }
  // Any side other than 0 counts as side 1.
  void owner_merged(ModelObject *, int side) override { ++(side == 0 ? merges_side0 : merges_side1); }
  void owner_transformed(const Transform *) override { ++transforms; }
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override { SystemAttribute::debug_print(stream); }
  void collect_references(ObjectList *list) const override { SystemAttribute::collect_references(list); }
  void save_data(ObjectList *saved) const { SystemAttribute::save_data(saved); }
  void restore_data() { SystemAttribute::restore_data(); }
  void copy_data(ObjectList *index, const TestNoteAttribute &source) { SystemAttribute::copy_data(index, source); }
  void fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
};

MODEL_CLASS_DEFINE(TestNoteAttribute);

namespace {

class AttributeTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The widgets are committed in a step of their own, so a test that rolls back its own step
    // does not undo them.
    change_step_begin(0);
    owner = new TestWidget(1);
    other = new TestWidget(2);
    change_step_end(1, 0);
  }
  // Follows next until it is null, so it must not be called while a list is closed into a loop.
  std::vector<Attribute *> list_of(ModelObject *object) {
    std::vector<Attribute *> list;
    for (auto *a = static_cast<Attribute *>(object->first_attribute); a != nullptr; a = a->next) list.push_back(a);
    return list;
  }
  TestWidget *owner = nullptr;
  TestWidget *other = nullptr;
};

TEST_F(AttributeTest, LinkedHeadFirstAndUnhooked) {
  change_step_begin(0);
  auto *first = new Attribute(owner);
  auto *second = new Attribute(owner);
  auto *third = new Attribute(owner);
  // Each constructor links at the head, so the list reads in the reverse order of creation.
  EXPECT_EQ(list_of(owner), (std::vector<Attribute *>{third, second, first}));
  EXPECT_EQ(third->previous, nullptr);
  EXPECT_EQ(second->previous, third);
  EXPECT_EQ(first->previous, second);
  // Taking out the head has to move first_attribute on to second and clear second's previous link.
  third->unhook();
  EXPECT_EQ(list_of(owner), (std::vector<Attribute *>{second, first}));
  EXPECT_EQ(second->previous, nullptr);
  EXPECT_EQ(third->owner, nullptr);
  // Taking out the tail has to clear the next link of the one before it.
  first->unhook();
  EXPECT_EQ(second->next, nullptr);
  // second already belongs to owner and is its only attribute; moving it there again must neither
  // drop it nor list it twice.
  second->move_to(owner);
  EXPECT_EQ(list_of(owner), (std::vector<Attribute *>{second}));
  // third has had no owner since it was unhooked, so move_to must also work from the unlinked
  // state.
  third->move_to(other);
  EXPECT_EQ(third->owner, other);
  EXPECT_EQ(other->first_attribute, third);
  change_step_end(1, 0);
}

TEST_F(AttributeTest, RollBackRestoresTheListAndLosingTheOwnerLosesItsAttributes) {
  change_step_begin(0);
  auto *kept = new Attribute(owner);
  change_step_end(1, 0);
  // This step both adds an attribute and moves an older one away, so the roll-back has to repair
  // the lists of two owners.
  change_step_begin(0);
  new Attribute(owner);
  kept->move_to(other);
  change_step_end(0, 1);
  EXPECT_EQ(list_of(owner), (std::vector<Attribute *>{kept}));
  EXPECT_EQ(other->first_attribute, nullptr);

  change_step_begin(0);
  new Attribute(owner);
  // kept was committed in an earlier step, so its loss is held as a change record that can be read
  // before this step ends.
  owner->lose();
  ASSERT_NE(kept->change_record, nullptr);
  EXPECT_EQ(kept->change_record->kind(), CHANGE_DELETED) << "losing the owner loses its attributes";
  change_step_end(1, 0);
}

TEST_F(AttributeTest, FoundByCodesAtEachLevel) {
  change_step_begin(0);
  // The finished list runs system, pair, note, plain, because each new attribute goes to the head.
  // The expected results below depend on this order.
  auto *vertex = new Vertex();
  auto *plain = new Attribute(vertex);
  auto *note = new TestNoteAttribute(vertex);
  auto *pair = new PairAttribute(vertex, nullptr, 1, nullptr, 0);
  auto *system = new SystemAttribute(vertex);
  change_step_end(1, 0);
  struct Case {
    int codes[4];
    Attribute *expected;
  };
  // The codes are matched level by level below Attribute. A 0 leaves its level open, so {0, note
  // code} still finds note. A -1 accepts whatever is there, so four of them return the head,
  // system. A code deeper than the class goes matches nothing: a pair has no third level, hence
  // the null in the last case.
  const Case cases[] = {
      {{g_type_system_attribute, g_type_test_note_attribute, -1, -1}, note},
      {{0, g_type_test_note_attribute, -1, -1}, note},
      {{g_type_system_attribute, -1, -1, -1}, system},
      {{g_type_system_attribute, g_type_pair_attribute, -1, -1}, pair},
      {{-1, -1, -1, -1}, system},
      {{g_type_system_attribute, g_type_ring_attribute, -1, -1}, nullptr},
      {{g_type_system_attribute, g_type_pair_attribute, g_type_pair_attribute, -1}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.codes[1]);
    EXPECT_EQ(find_attribute(vertex, c.codes[0], c.codes[1], c.codes[2], c.codes[3]), c.expected);
  }
  // The search starts after the attribute given, so system is not returned again; pair follows it
  // and derives from the same class.
  EXPECT_EQ(find_next_attribute(system, g_type_system_attribute, -1, -1, -1), pair);
  EXPECT_EQ(find_next_attribute(nullptr, 0, -1, -1, -1), nullptr);
  // This search wants the exact class. The three attributes ahead of plain derive from Attribute,
  // yet they are passed over.
  EXPECT_EQ(find_attribute_of_class(vertex, g_type_attribute), plain);
  EXPECT_EQ(find_next_of_same_class(pair), nullptr);
  // Level 0 gives the object's own class, while levels from 1 up count down from Attribute. A
  // level beyond the class gives -1, as level 4 does for a pair.
  EXPECT_EQ(pair->type_code(2), g_type_system_attribute);
  EXPECT_EQ(pair->type_code(1), g_type_attribute);
  EXPECT_EQ(pair->type_code(0), g_type_pair_attribute);
  EXPECT_EQ(pair->type_code(4), -1);
}

TEST_F(AttributeTest, ACyclicListIsRefusedWithoutHanging) {
  change_step_begin(0);
  auto *first = new TestNoteAttribute(owner);
  auto *second = new TestNoteAttribute(owner);
  auto *third = new TestNoteAttribute(owner);
  first->next = second;  // third -> second -> first -> second ...
  // No attribute in the list is a pair, so the search cannot stop at a match and has to meet the
  // loop.
  EXPECT_EQ(raised_code([&] { find_attribute(owner, g_type_system_attribute, g_type_pair_attribute, -1, -1); }),
            MSG_TOPOLOGY_LIST_TOO_LONG);
  EXPECT_EQ(raised_code([&] { notify_split(owner, other); }), MSG_TOPOLOGY_LIST_TOO_LONG);
  // The loop is opened again before the step ends, and the search on the next line needs a list
  // with an end.
  first->next = nullptr;
  EXPECT_EQ(find_next_of_same_class(third), second);
  change_step_end(1, 0);
}

TEST_F(AttributeTest, NotifiedOnSplitMergeAndTransform) {
  change_step_begin(0);
  auto *a = new TestNoteAttribute(owner);
  auto *mover = new TestNoteAttribute(owner);
  // mover was added after a, so it is at the head and is notified first. The walk must still reach
  // a once mover has left the list.
  mover->move_on_split = 1;
  auto *b = new TestNoteAttribute(other);
  notify_split(owner, nullptr);
  EXPECT_EQ(a->splits, 0) << "a split without a new part notifies nobody";
  notify_split(owner, other);
  EXPECT_EQ(a->splits, 1);
  EXPECT_EQ(mover->splits, 1);
  EXPECT_EQ(mover->owner, other) << "an attribute may move itself inside its notification";
  // b was already on the new part, and only the attributes of the part that was split are told.
  EXPECT_EQ(b->splits, 0);
  // By now mover is on other, so it is counted with b on side 1, while a stays on side 0.
  notify_merge(owner, other);
  EXPECT_EQ(a->merges_side0, 1);
  EXPECT_EQ(b->merges_side1, 1);
  EXPECT_EQ(mover->merges_side1, 1);
  Transform t = Transform();
  // A null transform notifies nobody, so a stays at 0; only the call with &t reaches an attribute.
  notify_transform(owner, nullptr);
  notify_transform(other, &t);
  EXPECT_EQ(a->transforms, 0);
  EXPECT_EQ(b->transforms, 1);
  change_step_end(1, 0);
}

TEST_F(AttributeTest, NotificationsAreTracedBeforeTheirArgumentsAreTested) {
  // The trace file and level are globals, so they are kept here and put back before the text is
  // checked.
  FILE *saved_debug_file = g_debug_file;
  const int saved_level = trace_attribute.level;
  g_debug_file = std::tmpfile();
  trace_attribute.level = 30;
  notify_split(owner, nullptr);
  notify_transform(owner, nullptr);
  notify_merge(owner, other);
  // After the writes the file position equals the number of bytes written, which gives the size of
  // the buffer. The rewind that follows is also needed because a stream must be repositioned
  // between writing and reading.
  std::string text(static_cast<std::size_t>(std::ftell(g_debug_file)), '\0');
  std::rewind(g_debug_file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), g_debug_file), text.size());
  std::fclose(g_debug_file);
  g_debug_file = saved_debug_file;
  trace_attribute.level = saved_level;
  EXPECT_NE(text.find("split TestWidget"), std::string::npos) << text;
  EXPECT_NE(text.find("(null)"), std::string::npos) << "a split without a new part is traced too";
  EXPECT_NE(text.find("transform TestWidget"), std::string::npos);
  EXPECT_NE(text.find("merge TestWidget"), std::string::npos);
}

TEST_F(AttributeTest, CopyKeepsTheListOrder) {
  change_step_begin(0);
  auto *vertex = new Vertex();
  auto *first = new Attribute(vertex);
  auto *second = new PairAttribute(vertex, owner, 4, nullptr, 3);
  // The attribute is its own partner, so collecting references meets it a second time; the count
  // of 3 below shows that it is listed once.
  second->set_partner(second);
  ObjectList list;
  list.add(vertex);
  // The list grows while it is walked. count() is read again on each pass, so objects added by one
  // call have their own references collected in turn. It ends with the vertex and its two
  // attributes; the widget that second refers to is not taken in.
  for (int i = 0; i < list.count(); ++i) list.get(i)->collect_references(&list);
  ASSERT_EQ(list.count(), 3);
  std::vector<ModelObject *> table;
  // All copies are made before any pointer is fixed, in list order, so table[i] is the copy of
  // list.get(i) when fix_pointers looks into the table.
  for (int i = 0; i < list.count(); ++i) table.push_back(list.get(i)->copy(&list));
  for (ModelObject *copy : table) copy->fix_pointers(table.data());
  change_step_end(1, 0);
  auto *copied = static_cast<Vertex *>(table[0]);
  auto *copy_second = static_cast<PairAttribute *>(copied->first_attribute);
  ASSERT_NE(copy_second, nullptr);
  EXPECT_EQ(copy_second->type_code(0), g_type_pair_attribute);
  EXPECT_EQ(copy_second->relation, 4) << "the relation is kept";
  EXPECT_EQ(copy_second->mode, PAIR_MODE_WITHOUT_OTHER_ENTITY) << "other fields take their defaults";
  EXPECT_EQ(copy_second->partner, nullptr);
  EXPECT_EQ(copy_second->owner, copied);
  ASSERT_NE(copy_second->next, nullptr);
  EXPECT_EQ(copy_second->next->type_code(0), g_type_attribute);
  EXPECT_EQ(copy_second->next->previous, copy_second);
  EXPECT_NE(copy_second->next, first);
}

TEST_F(AttributeTest, PairModeResolvesByTheOtherEntity) {
  change_step_begin(0);
  // A mode of 3 is settled by the fourth argument: 1 when another entity is given, 2 when it is
  // null. A mode of 0 stays 0.
  EXPECT_EQ((new PairAttribute(owner, nullptr, 0, other, 3))->mode, 1);
  EXPECT_EQ((new PairAttribute(owner, nullptr, 0, nullptr, 3))->mode, 2);
  EXPECT_EQ((new PairAttribute(owner, nullptr, 0, nullptr, 0))->mode, 0);
  auto *source = new PairAttribute(owner, other, 5, other, 1);
  source->set_partner(source);
  // Building from another pair takes over its entity and relation but not its partner link.
  auto *copy = new PairAttribute(other, source);
  EXPECT_EQ(copy->entity, other);
  EXPECT_EQ(copy->relation, 5);
  EXPECT_EQ(copy->partner, nullptr);
  change_step_end(1, 0);
}

TEST_F(AttributeTest, RingTwinsAndLosingOne) {
  change_step_begin(0);
  auto *a = new RingAttribute(owner, nullptr);
  a->set_side_a(owner, 1);
  a->set_side_b(other, 0);
  // Each twin goes in directly after a: the ring is a, b after this line and a, c, b after the
  // next.
  auto *b = new RingAttribute(other, a);
  auto *c = new RingAttribute(other, a);
  EXPECT_EQ(a->ring_next, c);
  EXPECT_EQ(c->ring_next, b);
  EXPECT_EQ(b->ring_next, a);
  // A twin sees the two sides exchanged: a has owner with flag 1 on side a and other with flag 0
  // on side b, so b gets other on side a and flag 1 on side b.
  EXPECT_EQ(b->entity_a, other);
  EXPECT_EQ(b->flag_b, 1);
  // A chain of three half-edges that closes, held by c.
  auto *h1 = new HalfEdge();
  auto *h2 = new HalfEdge();
  auto *h3 = new HalfEdge();
  h1->set_partner(h2);
  h2->set_partner(h3);
  h3->set_partner(h1);
  c->set_half_edges(h1);
  change_step_end(1, 0);

  change_step_begin(0);
  // Following partners from h1 leads back to h1, so the loss has to stop when the chain closes.
  c->lose();
  for (HalfEdge *h : {h1, h2, h3}) {
    ASSERT_NE(h->change_record, nullptr);
    EXPECT_EQ(h->change_record->kind(), CHANGE_DELETED) << "the attribute's chain goes with it";
  }
  EXPECT_EQ(a->ring_next, b) << "the lost twin leaves the ring";
  EXPECT_EQ(b->ring_next, a);
  // With b gone only a is left, and a ring of one is stored as a null ring_next, not as a link to
  // itself.
  b->lose();
  EXPECT_EQ(a->ring_next, nullptr) << "the last twin is alone";
  // Both losses happened in this step, so the roll-back restores the ring a, c, b and the chain
  // held by c.
  change_step_end(0, 1);
  EXPECT_EQ(a->ring_next, c);
  EXPECT_EQ(c->ring_next, b);
  EXPECT_EQ(c->half_edges, h1);

  // A chain that ends with a null partner stops there.
  change_step_begin(0);
  auto *open_end = new HalfEdge();
  auto *open_start = new HalfEdge();
  open_start->set_partner(open_end);
  auto *lone = new RingAttribute(owner, nullptr);
  lone->set_half_edges(open_start);
  change_step_end(1, 0);
  change_step_begin(0);
  lone->lose();
  EXPECT_EQ(open_end->change_record->kind(), CHANGE_DELETED);
  change_step_end(1, 0);
}

TEST_F(AttributeTest, IntersectionVertexTwinAndDataRelations) {
  change_step_begin(0);
  auto *vertex = new Vertex();
  auto *twin = new Vertex();
  auto *source = new IntersectionVertexAttribute(vertex, owner, 0.5, nullptr, other, 0.25, nullptr);
  source->set_twin_vertex(twin);
  // The twin is made on the other vertex with the sides exchanged: owner and twin_vertex change
  // places, side a takes other, and side b takes owner's parameter 0.5.
  auto *made = new IntersectionVertexAttribute(source);
  EXPECT_EQ(made->owner, twin);
  EXPECT_EQ(made->side_a.entity, other);
  EXPECT_EQ(made->side_b.param, 0.5);
  EXPECT_EQ(made->twin_vertex, vertex);

  auto *second = new ShellRelation;
  auto *first = new ShellRelation;
  data_item_init(second, nullptr, nullptr, 0, nullptr, 3);
  // The second argument is the next item, so the list runs first, second, with relations 1 and 3.
  data_item_init(first, second, nullptr, 0, nullptr, 1);
  auto *data = new DataAttribute(nullptr, first);
  data->move_to(vertex);
  change_step_end(1, 0);
  change_step_begin(0);
  data->swap_relations();
  EXPECT_EQ(first->relation, 1) << "relation 1 stays where the flag is clear";
  EXPECT_EQ(second->relation, 4) << "3 becomes 4 whatever the flag";
  change_step_end(0, 1);
  // The values are read through data->relations, because the roll-back restores the list that the
  // attribute points to.
  EXPECT_EQ(data->relations->relation, 1);
  EXPECT_EQ(data->relations->next->relation, 3) << "roll-back brings the old list back";
}

}  // namespace
