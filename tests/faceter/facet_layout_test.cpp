/*
 * Pins down how vertex data is described and laid out: fields are registered, layouts are
 * requested as lists of field ids, and the results are compared with byte offsets worked out by
 * hand. A layout is a fixed head followed by an ordered run of fields; the position lives in the
 * head and so has no entry in the field table. Requests go through fct_layout_make, which gives a
 * status and per-id results, or through the shorter fct_layout_get and layout_of. Layouts sit in a
 * global list, so the sharing and refusal checks compare its count before and after a call.
 */
#include <vector>

#include "faceter_fixture.h"

namespace {

using FacetLayoutTest = FaceterCoreTest;

TEST_F(FacetLayoutTest, BuiltinFieldsAndSizes) {
  struct Case {
    int32_t id;
    FacetFieldType type;
    int32_t count;
    // Total over count values, not the size of one: the partials are two 24-byte vectors, giving
    // 48.
    int bytes;
  };
  // The face tag holds an object pointer: 8 bytes on x86-64.
  const Case cases[] = {
      {FACET_FIELD_POSITION, FACET_POINT, 1, 24},  {FACET_FIELD_NORMAL, FACET_VECTOR, 1, 24},
      {FACET_FIELD_TRIPLE_A, FACET_TRIPLE, 1, 24}, {FACET_FIELD_TRIPLE_B, FACET_TRIPLE, 1, 24},
      {FACET_FIELD_PAIR, FACET_REAL, 2, 16},       {FACET_FIELD_MAPPED_PARAMS, FACET_REAL, 2, 16},
      {FACET_FIELD_PARTIALS, FACET_VECTOR, 2, 48}, {FACET_FIELD_PARTIAL_LENGTHS, FACET_REAL, 2, 16},
      {FACET_FIELD_FACE_TAG, FACET_OBJECT, 1, 8},
  };
  EXPECT_EQ(g_fct_field_registry.count, FACET_BUILTIN_FIELD_COUNT);
  auto *registered = static_cast<FacetField *>(g_fct_field_registry.head);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    FacetField *field = fct_field_find(c.id);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field, registered);  // registered in id order
    EXPECT_EQ(field->type, c.type);
    EXPECT_EQ(field->count, c.count);
    EXPECT_EQ(fct_field_size(field), c.bytes);
    registered = registered->next;
  }
  EXPECT_EQ(fct_field_find(99), nullptr);
  EXPECT_EQ(fct_field_size(nullptr), 0);
  // The position takes 24 bytes from 8, so it ends at 32 where the projected part starts;
  // requested fields begin at 64.
  EXPECT_EQ(fct_vertex_position_offset(), 8);
  EXPECT_EQ(fct_vertex_projected_offset(), 32);
  EXPECT_EQ(fct_vertex_fields_offset(), 64);
}

TEST_F(FacetLayoutTest, RegisteredFieldsTakeAutomaticIdsAndNames) {
  FacetField *a = fct_field_register(FACET_FIELD_AUTO_ID, FACET_REAL, 3, "temperature");
  FacetField *b = fct_field_register(FACET_FIELD_AUTO_ID, FACET_POINT, 1, nullptr);
  // The marker name is turned into no name at all: c->name is null, and a lookup by the marker
  // finds nothing, not even c.
  FacetField *c = fct_field_register(FACET_FIELD_AUTO_ID, FACET_VECTOR, 1, k_fct_no_field_name);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_GT(a->id, FACET_FIELD_FACE_TAG);
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_EQ(c->id, b->id + 1);
  EXPECT_EQ(fct_field_find_by_name("temperature"), a);
  EXPECT_EQ(b->name, nullptr);
  EXPECT_EQ(c->name, nullptr);
  EXPECT_EQ(fct_field_find_by_name(k_fct_no_field_name), nullptr);
  EXPECT_EQ(fct_field_find_by_name("missing"), nullptr);
  EXPECT_EQ(fct_field_find_by_name(nullptr), nullptr);
  EXPECT_EQ(fct_field_find(a->id), a);
  EXPECT_EQ(fct_field_size(a), 24);
  // A negative count is refused at registration, while the unknown type below is accepted and
  // shows only as a size of zero.
  EXPECT_EQ(fct_field_register(FACET_FIELD_AUTO_ID, FACET_REAL, -1, "negative"), nullptr);
  FacetField *odd = fct_field_register(50, static_cast<FacetFieldType>(9), 2, "odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(fct_field_size(odd), 0);  // a type outside the table has no size
}

TEST_F(FacetLayoutTest, LayoutsTheirOffsetsAndRecordSizes) {
  struct Case {
    const char *name;
    std::vector<int32_t> ids;
    int status;
    std::vector<int32_t> offsets;  // per requested id
    int record_size;
  };
  const std::vector<int32_t> ten_normals(10, FACET_FIELD_NORMAL);
  std::vector<int32_t> position_and_ten = {0};
  position_and_ten.insert(position_and_ten.end(), ten_normals.begin(), ten_normals.end());
  // Eleven ids like position_and_ten, but the last is unregistered. The unknown id decides the
  // status, so the caller learns of it rather than of the length.
  std::vector<int32_t> nine_then_unknown = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 99};
  // Sizes add up from 64. For {0, 1, 6} the position stays at 8, the normal takes 64 to 88 and the
  // partials 88 to 136, which is the record size. A repeated id gets a slot of its own: two pairs
  // of 16 bytes stand at 64 and 80 and end at 96.
  const Case cases[] = {
      {"position only", {0}, FACET_LAYOUT_OK, {8}, 64},
      {"normal and partials", {0, 1, 6}, FACET_LAYOUT_OK, {8, 64, 88}, 136},
      {"position last", {1, 6, 0}, FACET_LAYOUT_OK, {64, 88, 8}, 136},
      {"face tag", {0, 8}, FACET_LAYOUT_OK, {8, 64}, 72},
      {"every built-in",
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       FACET_LAYOUT_OK,
       {8, 64, 88, 112, 136, 152, 168, 216, 232},
       240},
      {"same id twice", {0, 4, 4}, FACET_LAYOUT_OK, {8, 64, 80}, 96},
      {"no position", {1, 6}, FACET_LAYOUT_NO_POSITION, {}, 0},
      {"unknown id", {0, 99}, FACET_LAYOUT_UNKNOWN_FIELD, {}, 0},
      {"ten fields", position_and_ten, FACET_LAYOUT_TOO_MANY, {}, 0},
      {"unknown before too many", nine_then_unknown, FACET_LAYOUT_UNKNOWN_FIELD, {}, 0},
      {"nothing", {}, FACET_LAYOUT_NO_POSITION, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int layouts = g_fct_layout_list.count;
    // The spare element gives data() real storage even for the empty request, and the -7 below
    // matches no expected offset, so an entry left unwritten shows up.
    std::vector<FacetField *> fields(c.ids.size() + 1);
    std::vector<int32_t> offsets(c.ids.size() + 1, -7);
    FacetLayout *layout = nullptr;
    int status =
        fct_layout_make(static_cast<int>(c.ids.size()), c.ids.data(), fields.data(), offsets.data(), &layout);
    EXPECT_EQ(status, c.status);
    if (status != FACET_LAYOUT_OK) {
      EXPECT_EQ(layout, nullptr);
      EXPECT_EQ(g_fct_layout_list.count, layouts);  // a refused request makes nothing
      continue;
    }
    ASSERT_NE(layout, nullptr);
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(offsets[i], c.offsets[i]) << "id " << c.ids[i];
      EXPECT_EQ(fields[i], fct_field_find(c.ids[i]));
      // Only presence is checked, because a lookup by id yields one offset and cannot tell the two
      // slots of a repeated id apart.
      EXPECT_EQ(fct_layout_field_offset(layout, c.ids[i]) >= 0, true);
    }
    EXPECT_EQ(fct_layout_record_size(layout), c.record_size);
    EXPECT_EQ(fct_mesh_vertex_bytes(layout), c.record_size);
    // Table offsets start at 64 and follow each other without gaps.
    int expected = 64;
    for (int32_t i = 0; i < layout->count; ++i) {
      EXPECT_EQ(layout->table[i].offset, expected);
      expected += fct_field_size(layout->table[i].field);
    }
  }
}

TEST_F(FacetLayoutTest, BuiltinOffsetsAndSharing) {
  FacetLayout *a = layout_of({0, 1, 6});
  ASSERT_NE(a, nullptr);
  // Indexed by id minus one, as the position has no entry: id 1 gives 64 at index 0, id 6 gives 88
  // at index 5, and -1 marks fields the layout lacks.
  const int32_t expected[FACET_BUILTIN_OFFSET_COUNT] = {64, -1, -1, -1, -1, 88, -1, -1};
  for (int i = 0; i < FACET_BUILTIN_OFFSET_COUNT; ++i) EXPECT_EQ(a->builtin_offsets[i], expected[i]) << i + 1;
  EXPECT_EQ(fct_layout_field_offset(a, FACET_FIELD_PAIR), -1);

  const int layouts = g_fct_layout_list.count;
  EXPECT_EQ(layout_of({0, 1, 6}), a);
  EXPECT_EQ(layout_of({1, 0, 6}), a);  // the position takes no table entry
  EXPECT_EQ(g_fct_layout_list.count, layouts);
  // The same fields in another order are a different layout although the record size is still 136:
  // the partials now take 64 to 112 and the normal 112 to 136.
  FacetLayout *b = layout_of({0, 6, 1});
  EXPECT_NE(b, a);
  EXPECT_EQ(fct_layout_equal(a, b), 0);
  EXPECT_EQ(fct_layout_equal(a, a), 1);
  EXPECT_EQ(fct_layout_find(a), a);
  EXPECT_NE(a->vertex_pool, b->vertex_pool);
}

TEST_F(FacetLayoutTest, LayoutGetRefusesMoreThanTenIds) {
  // The ids are all registered and include the position, so only their number can cause the
  // refusal.
  const int32_t ids[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
  FacetLayout *layout = nullptr;
  EXPECT_EQ(fct_layout_get(11, ids, &layout), 0);
  EXPECT_EQ(fct_layout_get(2, ids + 1, &layout), 0);  // no position
  EXPECT_EQ(layout, nullptr);
}

TEST_F(FacetLayoutTest, OversizedRecordsAndExhaustionAreRefused) {
  FacetField *big = fct_field_register(FACET_FIELD_AUTO_ID, FACET_REAL, 200, "big");
  ASSERT_NE(big, nullptr);
  const int32_t too_big[2] = {0, big->id};
  FacetLayout *layout = nullptr;
  EXPECT_EQ(fct_layout_make(2, too_big, nullptr, nullptr, &layout), FACET_LAYOUT_NO_MEMORY);
  // 24 bytes times 2^30 is six times 2^32, so a product cut to 32 bits would be 0 and the field
  // would seem to cost nothing.
  FacetField *huge = fct_field_register(FACET_FIELD_AUTO_ID, FACET_VECTOR, 1 << 30, "huge");
  const int32_t overflowing[2] = {0, huge->id};
  EXPECT_EQ(fct_layout_make(2, overflowing, nullptr, nullptr, &layout), FACET_LAYOUT_NO_MEMORY);

  // The same request is made twice, first with the heap refusing. The second must succeed, which
  // shows that the failure left nothing behind to block it.
  g_refuse_heap = true;
  const int32_t ids[2] = {0, FACET_FIELD_TRIPLE_A};
  EXPECT_EQ(fct_layout_make(2, ids, nullptr, nullptr, &layout), FACET_LAYOUT_NO_MEMORY);
  EXPECT_EQ(layout, nullptr);
  g_refuse_heap = false;
  EXPECT_EQ(fct_layout_make(2, ids, nullptr, nullptr, &layout), FACET_LAYOUT_OK);
  EXPECT_NE(layout, nullptr);
}

}  // namespace
