/*
 * Checks the object that carries a facet vertex layout in the model: field queries, replacing and
 * merging fields, comparing, cloning, roll back, saving and restoring. A layout is built from a
 * list of field ids, and the same ids lead to the same shared layout, so several checks compare
 * layout pointers. Id 0 is the position; it has no entry in the layout's table, which is why the
 * expected tables leave it out. The facet core has to run before an object is made and stops only
 * after the model side is torn down.
 */
#include "faceter/host/vertex_layout_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "faceter/facet_field.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"

namespace {

void core_start() { fct_core_init(); }
// Layouts end before fields because the entries of a layout's table point at fields; the pools'
// memory goes last.
void core_stop() {
  fct_core_term();
  fct_layouts_term();
  fct_fields_term();
  fct_pool_release_all();
}

// Gives the ids in table order, so a comparison checks the order as well as the set. The layout
// must not be null.
std::vector<int32_t> table_ids(const FacetLayout *layout) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < layout->count; ++i) ids.push_back(layout->table[i].field->id);
  return ids;
}

// The core encloses the base fixture on both sides: whatever the base does with objects in its
// set-up and tear-down happens while fields and layouts still exist.
class VertexLayoutObjectTest : public RolledBackStepTest {
 protected:
  void SetUp() override {
    core_start();
    RolledBackStepTest::SetUp();
  }
  void TearDown() override {
    RolledBackStepTest::TearDown();
    core_stop();
  }
  static VertexLayoutObject *object_of(std::vector<int32_t> ids) {
    return new VertexLayoutObject(static_cast<int>(ids.size()), ids.data());
  }
};

// The position is the special case here: has_field answers 1 for it even without a layout, while
// find_field gives null for it with or without one. A null entry therefore doesn't mean that the
// position is absent.
TEST_F(VertexLayoutObjectTest, FieldQueriesWithAndWithoutLayout) {
  VertexLayoutObject *none = new VertexLayoutObject;
  EXPECT_EQ(VertexLayoutObject::has_field(none, FACET_FIELD_POSITION), 1) << "every layout has the position";
  EXPECT_EQ(VertexLayoutObject::find_field(none, FACET_FIELD_POSITION), nullptr);
  EXPECT_EQ(VertexLayoutObject::has_field(none, FACET_FIELD_NORMAL), 0);
  EXPECT_EQ(VertexLayoutObject::has_normal(none), 0);
  EXPECT_EQ(VertexLayoutObject::new_vertex(none), nullptr);
  EXPECT_EQ(VertexLayoutObject::has_field(nullptr, FACET_FIELD_NORMAL), 0);

  // Position, normal (1) and mapped parameters (5).
  VertexLayoutObject *object = object_of({0, 1, 5});
  ASSERT_NE(object->layout, nullptr);
  EXPECT_EQ(object->ref_count, 1);
  EXPECT_EQ(VertexLayoutObject::has_normal(object), 1);
  const FacetLayoutEntry *entry = VertexLayoutObject::find_field(object, FACET_FIELD_MAPPED_PARAMS);
  ASSERT_NE(entry, nullptr);
  // The entry and the lookup by id are two ways to the same offset and must agree.
  EXPECT_EQ(entry->offset, fct_layout_field_offset(object->layout, FACET_FIELD_MAPPED_PARAMS));
  EXPECT_EQ(VertexLayoutObject::has_field(object, FACET_FIELD_FACE_TAG), 0);
  EXPECT_EQ(VertexLayoutObject::find_field(object, FACET_FIELD_POSITION), nullptr);
  FacetVertex *vertex = VertexLayoutObject::new_vertex(object);
  EXPECT_NE(vertex, nullptr);

  // One unknown id spoils the whole list; the known id 1 beside it isn't kept as a smaller layout.
  EXPECT_EQ(object_of({1, 99})->layout, nullptr) << "an id of no field makes no layout";
}

// set_fields replaces the layout only when the new ids make one. With {0, 77} the old pointer
// stays; {0, 8, 1} then gives the table {8, 1}, in the order given and not sorted by id.
TEST_F(VertexLayoutObjectTest, SetFieldsKeepsTheLayoutWhenTheIdsMakeNone) {
  VertexLayoutObject *object = object_of({0, 1});
  FacetLayout *before = object->layout;
  const int32_t unknown[] = {0, 77};
  object->set_fields(2, unknown);
  EXPECT_EQ(object->layout, before);
  const int32_t more[] = {0, 8, 1};
  object->set_fields(3, more);
  EXPECT_EQ(table_ids(object->layout), (std::vector<int32_t>{8, 1}));
}

// Order counts because it is part of the layout: {0, 1, 5} and {0, 5, 1} hold the same fields but
// are unequal. Two position-only layouts, whose tables are empty, are equal.
TEST_F(VertexLayoutObjectTest, EqualComparesFieldsInOrder) {
  struct Case {
    std::vector<int32_t> a, b;
    int expected;
  };
  const Case cases[] = {
      {{0, 1, 5}, {0, 1, 5}, 1},
      {{0, 1, 5}, {0, 5, 1}, 0},
      {{0, 1}, {0, 1, 5}, 0},
      {{0}, {0}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.size() << " against " << c.b.size() << " ids");
    EXPECT_EQ(VertexLayoutObject::equal(object_of(c.a), object_of(c.b)), c.expected);
  }
  VertexLayoutObject *a = object_of({0, 1});
  EXPECT_EQ(VertexLayoutObject::equal(a, a), 1);
  EXPECT_EQ(VertexLayoutObject::equal(a, nullptr), 0);
  // A layout on one side only makes the objects unequal.
  EXPECT_EQ(VertexLayoutObject::equal(a, new VertexLayoutObject), 0);
  EXPECT_EQ(VertexLayoutObject::equal(new VertexLayoutObject, new VertexLayoutObject), 1) << "both without layout";
}

// The result is stored in the first object, whichever of the two supplies the base. Fields that
// the base lacks are appended behind its own.
TEST_F(VertexLayoutObjectTest, MergeMakesTheUnionOnTheLargerBase) {
  struct Case {
    const char *what;
    std::vector<int32_t> a, b, expected;
  };
  // For {0, 5} merged with {0, 8, 1} the second has more fields, so its 8, 1 come first and 5
  // follows. With equal sizes, as {0, 1} and {0, 5}, the first object's fields lead. Ids {1, 99}
  // make no layout, so that merge leaves the first object as it was.
  const Case cases[] = {
      {"normal with parameters", {0, 1}, {0, 5}, {1, 5}},
      {"with itself", {0, 1, 5}, {0, 1, 5}, {1, 5}},
      {"the larger is the base", {0, 5}, {0, 8, 1}, {8, 1, 5}},
      {"nothing to add", {0, 1, 5}, {0, 5}, {1, 5}},
      {"other without layout", {0, 1}, {1, 99}, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    VertexLayoutObject *a = object_of(c.a);
    VertexLayoutObject::merge(a, object_of(c.b));
    ASSERT_NE(a->layout, nullptr);
    EXPECT_EQ(table_ids(a->layout), c.expected);
  }
  // A null target has nowhere to put the result; the call must simply return.
  VertexLayoutObject::merge(nullptr, object_of({0}));
}

// Uses no fixture because it opens and ends its own steps. The step that makes the objects is
// kept; the two that change them are rolled back, and each time the object must hold its earlier
// layout pointer again.
TEST(VertexLayoutObjectLog, SetFieldsAndMergeAreUndoneByRollBack) {
  core_start();
  model_test_reset();
  change_step_begin(0);
  const int32_t normal[] = {0, 1};
  VertexLayoutObject *object = new VertexLayoutObject(2, normal);
  const int32_t params[] = {0, 5};
  VertexLayoutObject *other = new VertexLayoutObject(2, params);
  change_step_end(1, 0);
  FacetLayout *before = object->layout;

  change_step_begin(0);
  VertexLayoutObject::merge(object, other);
  EXPECT_NE(object->layout, before);
  change_step_end(0, 1);
  EXPECT_EQ(object->layout, before);

  change_step_begin(0);
  object->set_fields(2, params);
  change_step_end(0, 1);
  EXPECT_EQ(object->layout, before);

  // The objects were made in a kept step, so they are lost in another kept step before the core
  // stops.
  change_step_begin(0);
  object->lose();
  other->lose();
  change_step_end(1, 0);
  model_test_reset();
  core_stop();
}

// The clone takes over the layout pointer but not the count of 3: it starts with its own single
// reference. Losing the original then only lowers its count from 3 to 2.
TEST_F(VertexLayoutObjectTest, CloneSharesTheLayoutWithOneReference) {
  VertexLayoutObject *object = object_of({0, 1});
  object->ref_count = 3;
  VertexLayoutObject *copy = VertexLayoutObject::clone(object);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->layout, object->layout);
  EXPECT_EQ(copy->ref_count, 1);
  EXPECT_EQ(VertexLayoutObject::clone(nullptr), nullptr);
  object->lose();
  EXPECT_EQ(object->ref_count, 2);
}

class VertexLayoutObjectSave : public entity_save_test::EntitySaveTest {
 protected:
  void SetUp() override {
    core_start();
    EntitySaveTest::SetUp();
  }
  void TearDown() override {
    EntitySaveTest::TearDown();
    core_stop();
  }
};

// Equal bytes from the second save show that the restored object carries everything the record
// holds.
TEST_P(VertexLayoutObjectSave, BuiltinFieldsRoundTripByIdAndSaveTheSameBytes) {
  const int32_t ids[] = {0, 1, 5};
  VertexLayoutObject *object = new VertexLayoutObject(3, ids);
  const std::string bytes = entity_save_test::save_one(object, GetParam().text);
  auto *back = static_cast<VertexLayoutObject *>(entity_save_test::restore_one(bytes, GetParam().text));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->type_code(0), g_type_code_vertex_layout_object);
  EXPECT_EQ(back->layout, object->layout) << "the same ids find the same shared layout";
  EXPECT_EQ(back->ref_count, 1);
  EXPECT_EQ(entity_save_test::save_one(back, GetParam().text), bytes);
  if (GetParam().text) {
    // The record counts the position: 3 ids are written although the layout's table has two
    // entries.
    EXPECT_NE(bytes.find(" 3 0 1 5"), std::string::npos) << bytes;
  }
}

// A user field gets its id at registration, so that id means nothing in a saved record. It is
// written as -1 followed by the field's description, and restoring registers a second field even
// though one of the same name exists.
TEST_P(VertexLayoutObjectSave, UserFieldReturnsAsANewlyRegisteredField) {
  FacetField *field = fct_field_register(FACET_FIELD_AUTO_ID, FACET_REAL, 2, "stress");
  ASSERT_NE(field, nullptr);
  const int32_t ids[] = {0, field->id};
  VertexLayoutObject *object = new VertexLayoutObject(2, ids);
  ASSERT_NE(object->layout, nullptr);
  const std::string bytes = entity_save_test::save_one(object, GetParam().text);
  if (GetParam().text) {
    EXPECT_NE(bytes.find(" 2 0 -1 0 2 "), std::string::npos) << bytes;
  }
  auto *back = static_cast<VertexLayoutObject *>(entity_save_test::restore_one(bytes, GetParam().text));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->layout, nullptr);
  // Just the user field; the position isn't counted.
  ASSERT_EQ(back->layout->count, 1);
  const FacetField *restored = back->layout->table[0].field;
  EXPECT_NE(restored, field) << "registered anew";
  EXPECT_NE(restored->id, field->id);
  EXPECT_EQ(restored->type, FACET_REAL);
  EXPECT_EQ(restored->count, 2);
  ASSERT_NE(restored->name, nullptr);
  EXPECT_STREQ(restored->name, "stress");
}

// Having no layout is a valid state to save: the object itself must come back, not a null.
TEST_P(VertexLayoutObjectSave, NullLayoutRoundTripsAsNullLayout) {
  VertexLayoutObject *object = new VertexLayoutObject;
  const std::string bytes = entity_save_test::save_one(object, GetParam().text);
  auto *back = static_cast<VertexLayoutObject *>(entity_save_test::restore_one(bytes, GetParam().text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->layout, nullptr);
}

// Damaged text records: the entry count is checked before any entry is read, and a user field's
// name is read into a bounded buffer.
class VertexLayoutObjectDamage : public VertexLayoutObjectSave {};

TEST_P(VertexLayoutObjectDamage, BadCountsAndLongNamesRaiseTheirCodes) {
  FacetField *field = fct_field_register(FACET_FIELD_AUTO_ID, FACET_REAL, 2, "stress");
  ASSERT_NE(field, nullptr);
  const int32_t ids[] = {0, 1, field->id};
  const std::string bytes = entity_save_test::save_one(new VertexLayoutObject(3, ids), 1);
  // Three entries: ids 0 and 1, then the user field as -1 with type 0, 2 components and a name of
  // length 6.
  const std::string record = " 3 0 1 -1 0 2 6 stress";
  // Only this stretch is exchanged below, so the rest of the saved text stays well formed and the
  // raised code comes from the damage.
  const std::size_t at = bytes.find(record);
  ASSERT_NE(at, std::string::npos) << bytes;
  struct Case {
    const char *what;
    std::string replacement;
    int code;
  };
  // One character over the limit. Its length is written truthfully in the record, so only the size
  // of the buffer is exceeded.
  const std::string long_name(k_vlo_max_field_name + 1, 'n');
  const Case cases[] = {
      {"count above the most fields", " 11 0 1 -1 0 2 6 stress", MSG_FACET_LAYOUT_TOO_MANY_FIELDS},
      {"negative count", " -2 0 1 -1 0 2 6 stress", MSG_FACET_LAYOUT_TOO_MANY_FIELDS},
      {"huge count", " 2000000000 0 1 -1 0 2 6 stress", MSG_FACET_LAYOUT_TOO_MANY_FIELDS},
      {"name beyond its buffer", " 3 0 1 -1 0 2 " + std::to_string(long_name.size()) + " " + long_name,
       MSG_STREAM_TEXT_TOO_LONG},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    damaged.replace(at, record.size(), c.replacement);
    EXPECT_EQ(raised_code([&] { entity_save_test::restore_one(damaged, 1); }), c.code);
  }
}

// Text only, because the test edits the record as readable text.
INSTANTIATE_TEST_SUITE_P(Text, VertexLayoutObjectDamage, ::testing::Values(entity_save_test::k_encodings[0]),
                         entity_save_test::encoding_test_name);

INSTANTIATE_TEST_SUITE_P(Encodings, VertexLayoutObjectSave, ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

}  // namespace
