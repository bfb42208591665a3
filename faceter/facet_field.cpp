/*
 * Keeps the registry of vertex fields as a linked list and answers questions about their sizes.
 * fct_fields_init has to run first, because it empties the list and enters the built-in fields;
 * fct_fields_term frees the records and names and lets a later init start afresh. Registration
 * appends at the back and the searches walk from the head, so the order of registration decides
 * between fields with the same id or name.
 */
#include "faceter/facet_field.h"

#include <climits>
#include <cstring>

#include "faceter/facet_memory.h"
#include "faceter/facet_pool.h"

FacetList g_fct_field_registry;
// Automatic ids start well clear of the built-in ids 0 to 8.
int32_t g_fct_next_field_id = 1000;
const char *const k_fct_no_field_name = "";

namespace {

constexpr int32_t k_first_automatic_id = 1000;
constexpr int k_vertex_position_offset = 8;
constexpr int k_vertex_projected_offset = 32;
// The position's 24 bytes fill 8 to 31 and the projected value has 32 to 63, so the first
// selectable field starts at 64. Moving one of these offsets means checking the other two.
constexpr int k_vertex_fields_offset = 64;

bool g_fct_fields_started = false;

struct BuiltinField {
  int32_t id;
  const char *name;
  FacetFieldType type;
  int32_t count;
};

constexpr BuiltinField k_builtin_fields[FACET_BUILTIN_FIELD_COUNT] = {
    {FACET_FIELD_POSITION, "position", FACET_POINT, 1},
    {FACET_FIELD_NORMAL, "normal", FACET_VECTOR, 1},
    {FACET_FIELD_TRIPLE_A, "triple_a", FACET_TRIPLE, 1},
    {FACET_FIELD_TRIPLE_B, "triple_b", FACET_TRIPLE, 1},
    {FACET_FIELD_PAIR, "pair", FACET_REAL, 2},
    {FACET_FIELD_MAPPED_PARAMS, "mapped_params", FACET_REAL, 2},
    {FACET_FIELD_PARTIALS, "partials", FACET_VECTOR, 2},
    {FACET_FIELD_PARTIAL_LENGTHS, "partial_lengths", FACET_REAL, 2},
    {FACET_FIELD_FACE_TAG, "face_tag", FACET_OBJECT, 1},
};

}  // namespace

int fct_vertex_position_offset() { return k_vertex_position_offset; }
int fct_vertex_projected_offset() { return k_vertex_projected_offset; }
int fct_vertex_fields_offset() { return k_vertex_fields_offset; }

void fct_fields_init() {
  if (g_fct_fields_started) return;
  g_fct_fields_started = true;
  fct_list_clear(&g_fct_field_registry);
  g_fct_next_field_id = k_first_automatic_id;
  for (const BuiltinField &b : k_builtin_fields) fct_field_register(b.id, b.type, b.count, b.name);
}

void fct_fields_term() {
  if (!g_fct_fields_started) return;
  auto *field = static_cast<FacetField *>(g_fct_field_registry.head);
  for (int32_t i = 0; i < g_fct_field_registry.count && field != nullptr; ++i) {
    // The link is part of the record, so it is read before the record is freed.
    FacetField *next = field->next;
    fct_mem_free(field->name);
    fct_mem_free(field);
    field = next;
  }
  fct_list_clear(&g_fct_field_registry);
  g_fct_fields_started = false;
}

FacetField *fct_field_register(int32_t id, FacetFieldType type, int32_t count, const char *name) {
  if (count < 0) return nullptr;
  // The counter is raised after use, so handing out INT32_MAX would overflow it; the last
  // automatic id is one less.
  if (id == FACET_FIELD_AUTO_ID && g_fct_next_field_id == INT32_MAX) return nullptr;
  auto *field = static_cast<FacetField *>(fct_mem_alloc(sizeof(FacetField)));
  if (field == nullptr) return nullptr;
  field->name = nullptr;
  if (name != nullptr && std::strcmp(name, k_fct_no_field_name) != 0) {
    field->name = fct_string_copy(name);
    if (field->name == nullptr) {
      fct_mem_free(field);
      return nullptr;
    }
  }
  // The counter moves only here, after both allocations have succeeded, so a refused registration
  // uses up no automatic id. An explicit id is stored without a check for an earlier field that
  // has it.
  field->id = id == FACET_FIELD_AUTO_ID ? g_fct_next_field_id++ : id;
  field->type = type;
  field->count = count;
  fct_list_push_back(&g_fct_field_registry, field);
  return field;
}

FacetField *fct_field_find(int32_t id) {
  auto *field = static_cast<FacetField *>(g_fct_field_registry.head);
  for (int32_t i = 0; i < g_fct_field_registry.count && field != nullptr; ++i) {
    // The first match wins: a later field registered with an id already in the list is never
    // returned here.
    if (field->id == id) return field;
    field = field->next;
  }
  return nullptr;
}

FacetField *fct_field_find_by_name(const char *name) {
  if (name == nullptr) return nullptr;
  auto *field = static_cast<FacetField *>(g_fct_field_registry.head);
  for (int32_t i = 0; i < g_fct_field_registry.count && field != nullptr; ++i) {
    if (field->name != nullptr && std::strcmp(field->name, name) == 0) return field;
    field = field->next;
  }
  return nullptr;
}

int fct_field_value_bytes(FacetFieldType type) {
  switch (type) {
    case FACET_REAL:
      return 8;
    case FACET_POINT:
    case FACET_VECTOR:
    case FACET_TRIPLE:
      return 24;
    case FACET_OBJECT:
      return static_cast<int>(sizeof(void *));
  }
  return 0;
}

int fct_field_size(const FacetField *field) {
  if (field == nullptr) return 0;
  // A count too large for any vertex record reports the block's usable size plus one, so that
  // layouts refuse it instead of overflowing their offsets.
  long long bytes = static_cast<long long>(field->count) * fct_field_value_bytes(field->type);
  // The product is compared in 64 bits before it is narrowed: 100 million values of 24 bytes make
  // 2.4 billion, too much for a 32-bit int.
  if (bytes > FACET_BLOCK_USABLE) return FACET_BLOCK_USABLE + 1;
  return static_cast<int>(bytes);
}
