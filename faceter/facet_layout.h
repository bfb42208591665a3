#pragma once
// FacetLayout: an ordered selection of vertex fields with the byte offset of each inside a
// FacetVertex record, and the pool those records come from. Equal layouts are made once and
// shared.

#include <cstdint>

#include "faceter/facet_field.h"
#include "faceter/facet_list.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct FacetPool;

// Fields of a layout, the position included.
constexpr int FACET_MAX_FIELDS = 10;
// Built-in fields other than the position (ids 1 to 8).
constexpr int FACET_BUILTIN_OFFSET_COUNT = 8;

struct FacetLayoutEntry {
  FacetField *field;
  int32_t offset;  // byte offset inside the vertex record
};

struct FacetLayout {
  FacetLayout *next;        // link in g_fct_layout_list
  FacetLayoutEntry *table;  // fields other than the position, in the order requested; or null
  int32_t count;            // table entries, 0 to FACET_MAX_FIELDS - 1
  FacetPool *vertex_pool;   // records of 64 bytes plus the table's field sizes
  int32_t builtin_offsets[FACET_BUILTIN_OFFSET_COUNT];  // ids 1..8; -1 when absent
};

// Results of fct_layout_make.
enum FacetLayoutStatus : int {
  FACET_LAYOUT_OK = 0,
  FACET_LAYOUT_UNKNOWN_FIELD = 1,  // an id that no registered field has
  FACET_LAYOUT_TOO_MANY = 2,       // ten or more fields other than the position
  FACET_LAYOUT_NO_POSITION = 3,
  FACET_LAYOUT_NO_MEMORY = 4,  // the record would not fit a pool block, or the heap refused
};

extern FacetList g_fct_layout_list;

void fct_layouts_init();
// Frees every layout's table and record; the vertex pools go with fct_pool_release_all.
void fct_layouts_term();
// Finds or makes the shared layout of the fields `ids` (count of them, in order). out_fields and
// out_offsets receive, per id, its field and offset (8 for the position); each holds count
// entries. Returns a FacetLayoutStatus.
int fct_layout_make(int count, const int32_t *ids, FacetField **out_fields, int32_t *out_offsets,
                    FacetLayout **out_layout);
// 1 when fct_layout_make succeeds, else 0; refuses more than FACET_MAX_FIELDS ids.
int fct_layout_get(int count, const int32_t *ids, FacetLayout **out_layout);
int fct_layout_equal(const FacetLayout *a, const FacetLayout *b);
FacetLayout *fct_layout_find(const FacetLayout *shape);
void fct_layout_add(FacetLayout *layout);
// The vertex record size of the layout in bytes.
int fct_layout_record_size(const FacetLayout *layout);
// Byte offset of the field with this id (8 for the position, the built-in slot for ids 1 to 8,
// else the first table entry with the id); -1 when the layout does not hold it.
int fct_layout_field_offset(const FacetLayout *layout, int32_t id);

KERNEL_EXPORT_END
