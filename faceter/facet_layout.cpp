/*
 * Turns a list of field ids into a vertex record layout, giving each field a byte offset and each
 * new layout a pool of matching record size. fct_layout_make works out the offsets in a scratch
 * table, looks for an equal layout in g_fct_layout_list, and allocates only when there is none.
 * Callers therefore share layouts, which stay listed until fct_layouts_term, and must not free or
 * alter one. The fields have to be registered before a layout can name them.
 */
#include "faceter/facet_layout.h"

#include "faceter/facet_memory.h"
#include "faceter/facet_pool.h"

FacetList g_fct_layout_list;

namespace {

constexpr uint32_t k_vertex_pool_tag = 0x46565458;  // "FVTX"
bool g_fct_layouts_started = false;

}  // namespace

void fct_layouts_init() {
  if (g_fct_layouts_started) return;
  g_fct_layouts_started = true;
  fct_list_clear(&g_fct_layout_list);
}

void fct_layouts_term() {
  if (!g_fct_layouts_started) return;
  auto *layout = static_cast<FacetLayout *>(g_fct_layout_list.head);
  for (int32_t i = 0; i < g_fct_layout_list.count && layout != nullptr; ++i) {
    FacetLayout *next = layout->next;
    fct_mem_free(layout->table);
    fct_mem_free(layout);
    layout = next;
  }
  fct_list_clear(&g_fct_layout_list);
  g_fct_layouts_started = false;
}

// Order counts: normal then pair is not equal to pair then normal, as their offsets differ. The
// position is not in the table, so where it stood in the request makes no difference.
int fct_layout_equal(const FacetLayout *a, const FacetLayout *b) {
  if (a == b) return 1;
  if (a == nullptr || b == nullptr || a->count != b->count) return 0;
  for (int32_t i = 0; i < a->count; ++i) {
    if (a->table[i].field != b->table[i].field || a->table[i].offset != b->table[i].offset) return 0;
  }
  return 1;
}

FacetLayout *fct_layout_find(const FacetLayout *shape) {
  auto *layout = static_cast<FacetLayout *>(g_fct_layout_list.head);
  for (int32_t i = 0; i < g_fct_layout_list.count && layout != nullptr; ++i) {
    if (fct_layout_equal(layout, shape)) return layout;
    layout = layout->next;
  }
  return nullptr;
}

void fct_layout_add(FacetLayout *layout) { fct_list_push_back(&g_fct_layout_list, layout); }

int fct_layout_make(int count, const int32_t *ids, FacetField **out_fields, int32_t *out_offsets,
                    FacetLayout **out_layout) {
  FacetLayoutEntry scratch[FACET_MAX_FIELDS];
  int entries = 0;
  // Offsets run on from the fixed part of the record: for position, normal, pair, the normal lies
  // at 64, the pair at 64 + 24 = 88, and the record ends at 104.
  int offset = fct_vertex_fields_offset();
  bool has_position = false;
  for (int i = 0; i < count; ++i) {
    if (ids == nullptr) return FACET_LAYOUT_UNKNOWN_FIELD;
    FacetField *field = fct_field_find(ids[i]);
    if (field == nullptr) return FACET_LAYOUT_UNKNOWN_FIELD;
    // The position has its fixed place, so it takes no table entry and adds no bytes, even when it
    // is requested more than once.
    if (field->id == FACET_FIELD_POSITION) {
      has_position = true;
      if (out_fields != nullptr) out_fields[i] = field;
      if (out_offsets != nullptr) out_offsets[i] = fct_vertex_position_offset();
      continue;
    }
    if (out_fields != nullptr) out_fields[i] = field;
    if (out_offsets != nullptr) out_offsets[i] = offset;
    scratch[entries].field = field;
    scratch[entries].offset = offset;
    entries += 1;
    offset += fct_field_size(field);
    // The tenth entry still fits in scratch but is refused here, so an eleventh is never written
    // and a finished table has at most nine.
    if (entries == FACET_MAX_FIELDS) return FACET_LAYOUT_TOO_MANY;
    if (offset > FACET_BLOCK_USABLE) return FACET_LAYOUT_NO_MEMORY;
  }
  if (!has_position) return FACET_LAYOUT_NO_POSITION;

  // A stand-alone shape on the stack is enough for the search, because fct_layout_equal reads just
  // the table and the count.
  FacetLayout shape{};
  shape.table = scratch;
  shape.count = entries;
  if (FacetLayout *found = fct_layout_find(&shape)) {
    if (out_layout != nullptr) *out_layout = found;
    return FACET_LAYOUT_OK;
  }

  auto *layout = static_cast<FacetLayout *>(fct_mem_alloc(sizeof(FacetLayout)));
  if (layout == nullptr) return FACET_LAYOUT_NO_MEMORY;
  layout->next = nullptr;
  layout->table = nullptr;
  layout->count = entries;
  if (entries > 0) {
    layout->table = static_cast<FacetLayoutEntry *>(fct_mem_alloc(sizeof(FacetLayoutEntry) * entries));
    if (layout->table == nullptr) {
      fct_mem_free(layout);
      return FACET_LAYOUT_NO_MEMORY;
    }
    for (int i = 0; i < entries; ++i) layout->table[i] = scratch[i];
  }
  layout->vertex_pool = fct_pool_create(k_vertex_pool_tag, offset);
  if (layout->vertex_pool == nullptr) {
    fct_mem_free(layout->table);
    fct_mem_free(layout);
    return FACET_LAYOUT_NO_MEMORY;
  }
  for (int32_t &builtin : layout->builtin_offsets) builtin = -1;
  for (int i = 0; i < entries; ++i) {
    int32_t id = scratch[i].field->id;
    // A built-in field requested twice keeps the offset of its last entry.
    if (id >= 1 && id <= FACET_BUILTIN_OFFSET_COUNT) {
      layout->builtin_offsets[id - 1] = scratch[i].offset;
    }
  }
  // The layout is listed only when its table, pool and offsets are complete, so a search never
  // meets a half-built one and the failure paths above have nothing to unlink.
  fct_layout_add(layout);
  if (out_layout != nullptr) *out_layout = layout;
  return FACET_LAYOUT_OK;
}

int fct_layout_get(int count, const int32_t *ids, FacetLayout **out_layout) {
  // fct_layout_make writes one field and one offset per id, the position included, so more ids
  // than this would run past the two local arrays.
  if (count > FACET_MAX_FIELDS) return 0;
  FacetField *fields[FACET_MAX_FIELDS];
  int32_t offsets[FACET_MAX_FIELDS];
  return fct_layout_make(count, ids, fields, offsets, out_layout) == FACET_LAYOUT_OK ? 1 : 0;
}

int fct_layout_record_size(const FacetLayout *layout) {
  return layout == nullptr ? 0 : fct_pool_element_size(layout->vertex_pool);
}

int fct_layout_field_offset(const FacetLayout *layout, int32_t id) {
  if (layout == nullptr) return -1;
  if (id == FACET_FIELD_POSITION) return fct_vertex_position_offset();
  // For a field requested twice, a built-in id gives the offset of its last entry, while the walk
  // below gives that of the first.
  if (id >= 1 && id <= FACET_BUILTIN_OFFSET_COUNT) return layout->builtin_offsets[id - 1];
  for (int32_t i = 0; i < layout->count; ++i) {
    if (layout->table[i].field->id == id) return layout->table[i].offset;
  }
  return -1;
}
