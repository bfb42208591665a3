#pragma once
// Vertex fields: one kind of per-vertex value (id, value type, count, optional name) in a
// process-wide registry that starts with the nine built-in fields.

#include <cstdint>

#include "faceter/facet_list.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

enum FacetFieldType : int32_t {
  FACET_REAL = 0,    // a double
  FACET_POINT = 1,   // three doubles
  FACET_VECTOR = 2,  // three doubles
  FACET_TRIPLE = 3,  // three doubles of a third kind
  FACET_OBJECT = 4,  // an object pointer (8 bytes on x86-64)
};

// Ids of the built-in fields, registered in this order.
enum FacetBuiltinField : int32_t {
  FACET_FIELD_POSITION = 0,
  FACET_FIELD_NORMAL = 1,
  FACET_FIELD_TRIPLE_A = 2,
  FACET_FIELD_TRIPLE_B = 3,
  FACET_FIELD_PAIR = 4,
  FACET_FIELD_MAPPED_PARAMS = 5,
  FACET_FIELD_PARTIALS = 6,
  FACET_FIELD_PARTIAL_LENGTHS = 7,
  FACET_FIELD_FACE_TAG = 8,
};
constexpr int FACET_BUILTIN_FIELD_COUNT = 9;
// The id that asks fct_field_register for the next automatic id.
constexpr int32_t FACET_FIELD_AUTO_ID = -1;

struct FacetField {
  FacetField *next;  // registry link
  char *name;        // private copy, or null
  int32_t id;
  FacetFieldType type;
  int32_t count;  // number of values
};

extern FacetList g_fct_field_registry;
extern int32_t g_fct_next_field_id;
// A name given with this text is stored as no name.
extern const char *const k_fct_no_field_name;

// Fixed places in every FacetVertex record.
int fct_vertex_position_offset();   // 8
int fct_vertex_projected_offset();  // 32
int fct_vertex_fields_offset();     // 64

// Once only: empties the registry and registers the built-in fields.
void fct_fields_init();
// Frees every field's name and record.
void fct_fields_term();
// Appends a field; id FACET_FIELD_AUTO_ID takes the next automatic id. Null when the heap
// refuses, the count is negative, or the automatic ids are used up.
FacetField *fct_field_register(int32_t id, FacetFieldType type, int32_t count, const char *name);
FacetField *fct_field_find(int32_t id);
// Fields without a name never match.
FacetField *fct_field_find_by_name(const char *name);
// count times the bytes of one value; 0 for a type outside the table or a null field.
int fct_field_size(const FacetField *field);
int fct_field_value_bytes(FacetFieldType type);

KERNEL_EXPORT_END
