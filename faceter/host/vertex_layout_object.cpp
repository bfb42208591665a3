/*
 * Implements a reference-counted model object that names one shared vertex layout, together with
 * helpers that compare and unite layouts. Layouts are obtained by handing a list of field ids to
 * fct_layout_get; a change of fields swaps the object's pointer to another layout and leaves the
 * old layout as it was. The swapping methods, and lose, call backup() before they write, so the
 * earlier state is recorded first. Saving turns the layout into a count and field ids, with
 * run-time fields spelled out, and restoring reads the same sequence and asks for a layout again.
 */
#include "faceter/host/vertex_layout_object.h"

#include "faceter/facet_field.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_mesh_print.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/debug_field_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

int g_type_code_vertex_layout_object = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(VertexLayoutObject);

namespace {

// The record's marker of a field registered at run time, written out in full after it.
constexpr int32_t k_vlo_user_field_marker = -1;

// Gives null unless fct_layout_get reports exactly 1, so callers need only test the pointer to
// learn whether the ids made a layout.
FacetLayout *layout_of_ids(int count, const int32_t *ids) {
  FacetLayout *layout = nullptr;
  return fct_layout_get(count, ids, &layout) == 1 ? layout : nullptr;
}

}  // namespace

VertexLayoutObject::VertexLayoutObject() : VertexLayoutObject(static_cast<FacetLayout *>(nullptr)) {}

VertexLayoutObject::VertexLayoutObject(FacetLayout *layout_) {
  layout = layout_;
  ref_count = 1;
}

VertexLayoutObject::VertexLayoutObject(int count, const int32_t *ids)
    : VertexLayoutObject(layout_of_ids(count, ids)) {}

// The destroy hook runs only when no reference is left; deleting an object that still counts a
// holder, such as a fresh one with count 1, skips it.
VertexLayoutObject::~VertexLayoutObject() {
  if (ref_count <= 0) on_destroy();
}

void VertexLayoutObject::set_fields(int count, const int32_t *ids) {
  // The layout is made before the backup, so ids that make none leave neither a changed pointer
  // nor a needless change record.
  FacetLayout *made = layout_of_ids(count, ids);
  if (made == nullptr) return;
  // Shared by every holder: backed up so that a failed step gives the old layout back.
  backup();
  layout = made;
}

FacetVertex *VertexLayoutObject::new_vertex(const VertexLayoutObject *object) {
  if (object == nullptr || object->layout == nullptr) return nullptr;
  return fct_vertex_alloc(object->layout);
}

int VertexLayoutObject::has_normal(const VertexLayoutObject *object) {
  return find_field(object, FACET_FIELD_NORMAL) != nullptr ? 1 : 0;
}

const FacetLayoutEntry *VertexLayoutObject::find_field(const VertexLayoutObject *object, int32_t id) {
  // The position is not an entry of the table, so its id is turned away here and callers such as
  // has_field must treat it themselves.
  if (object == nullptr || object->layout == nullptr || id == FACET_FIELD_POSITION) return nullptr;
  const FacetLayout *layout = object->layout;
  for (int32_t i = 0; i < layout->count; ++i)
    if (layout->table[i].field != nullptr && layout->table[i].field->id == id) return &layout->table[i];
  return nullptr;
}

int VertexLayoutObject::has_field(const VertexLayoutObject *object, int32_t id) {
  // The condition groups as (position or found) ? 1 : 0. The position therefore gives 1 even for a
  // null object or one without a layout.
  return id == FACET_FIELD_POSITION || find_field(object, id) != nullptr ? 1 : 0;
}

int VertexLayoutObject::equal(const VertexLayoutObject *a, const VertexLayoutObject *b) {
  // Two null pointers are the same pointer but do not count as equal.
  if (a == b) return a != nullptr ? 1 : 0;
  if (a == nullptr || b == nullptr) return 0;
  // This also makes two distinct objects equal when neither has a layout; the next test then
  // handles just one of them being null.
  if (a->layout == b->layout) return 1;
  if (a->layout == nullptr || b->layout == nullptr) return 0;
  return fct_layout_same_fields(a->layout, b->layout);
}

void VertexLayoutObject::merge(VertexLayoutObject *object, const VertexLayoutObject *other) {
  if (object == nullptr || other == nullptr) return;
  // The result may be the other object's layout itself: with table {A} here and {B, A} there, the
  // larger table is the base and already holds A, so this object takes {B, A}. Entries can move
  // this way, so an entry found before a merge must be looked up again afterwards.
  FacetLayout *merged = fct_layout_union(object->layout, other->layout);
  if (merged == nullptr || merged == object->layout) return;
  object->backup();
  object->layout = merged;
}

VertexLayoutObject *VertexLayoutObject::clone(const VertexLayoutObject *object) {
  if (object == nullptr) return nullptr;
  // The copy points at the same layout but starts with its own count of 1, however many holders
  // the source has.
  VertexLayoutObject *copy = new VertexLayoutObject(object->layout);
  // The clone's own creation is what the change log records: it takes no change record.
  copy->first_attribute = object->first_attribute;
  foreign_data_assign(&copy->foreign_data, &object->foreign_data);
  return copy;
}

void VertexLayoutObject::print(const VertexLayoutObject *object, FILE *stream) {
  if (stream == nullptr) return;
  if (object == nullptr) {
    std::fprintf(stream, "vertex layout: none\n");
    return;
  }
  std::fprintf(stream, "reference count %d\n", object->ref_count);
  std::fprintf(stream, "layout %p\n", static_cast<const void *>(object->layout));
  if (object->layout == nullptr) return;
  std::fprintf(stream, "fields:\n");
  fct_print_field_names(stream, object->layout, " ");
  std::fprintf(stream, "\nend of fields\n");
}

void VertexLayoutObject::lose() {
  // The backup comes before the decrement so that the record keeps the count as it was. The base
  // class loses the object only at the step from 1 to 0.
  backup();
  --ref_count;
  if (ref_count == 0) ModelObject::lose();
}

void VertexLayoutObject::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  layout %p\n", static_cast<const void *>(layout));
}

void VertexLayoutObject::collect_references(ObjectList *list) const { ModelObject::collect_references(list); }

void VertexLayoutObject::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  // A null layout saves as no entries, which reads back as a null layout.
  if (layout == nullptr) {
    ms_write_int(0);
    return;
  }
  // One more than the table's count, because the position is written first and has no table entry.
  // A layout with just a normal is written as 2, the position id, the normal id.
  ms_write_int(layout->count + 1);
  ms_write_int(FACET_FIELD_POSITION);
  for (int32_t i = 0; i < layout->count; ++i) {
    const FacetField *field = layout->table[i].field;
    // Ids up to this bound are written as plain integers; a field above it takes the marker, type,
    // value count and name, which restore_data must read in that same order.
    if (field->id <= FACET_FIELD_FACE_TAG) {
      ms_write_int(field->id);
      continue;
    }
    // Ids of run-time fields differ from run to run: the field itself is written.
    ms_write_int(k_vlo_user_field_marker);
    ms_write_int(field->type);
    ms_write_int(field->count);
    ms_write_string(field->name != nullptr ? field->name : k_fct_no_field_name);
  }
}

void VertexLayoutObject::restore_data() {
  ModelObject::restore_data();
  const int count = ms_read_int();
  // The layout is left untouched here, which is null for an object built by the default
  // constructor.
  if (count == 0) return;
  // Checked before anything is read into the id array.
  if (count < 1 || count > FACET_MAX_FIELDS) raise_error(MSG_FACET_LAYOUT_TOO_MANY_FIELDS);
  int32_t ids[FACET_MAX_FIELDS];
  for (int i = 0; i < count; ++i) {
    ids[i] = ms_read_int();
    // A plain id is complete after one integer. After the marker the type, value count and name
    // are read even when the type is then refused, so that the next read starts at the next field.
    if (ids[i] != k_vlo_user_field_marker) continue;
    const int type = ms_read_int();
    const int value_count = ms_read_int();
    char name[k_vlo_max_field_name + 1];
    ms_read_string_into(name, k_vlo_max_field_name);
    // A field is registered anew by every restore; a type no vertex can hold makes no field.
    FacetField *field = nullptr;
    if (type >= FACET_REAL && type <= FACET_OBJECT)
      field = fct_field_register(FACET_FIELD_AUTO_ID, static_cast<FacetFieldType>(type), value_count, name);
    // The id registered in this run replaces the marker. When no field was made the marker itself
    // stays in the array and goes to the layout request with the other ids.
    ids[i] = field != nullptr ? field->id : k_vlo_user_field_marker;
  }
  layout = layout_of_ids(count, ids);
}

void VertexLayoutObject::copy_data(ObjectList *index, const VertexLayoutObject &source) {
  ModelObject::copy_data(index, source);
  // Only the pointer is copied, so both objects share the layout; ref_count is not touched here.
  layout = source.layout;
}

void VertexLayoutObject::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }

// Fields are compared by address and by place, so tables {A, B} and {B, A} give 0 although they
// hold the same fields.
int fct_layout_same_fields(const FacetLayout *a, const FacetLayout *b) {
  if (a == b) return 1;
  if (a == nullptr || b == nullptr || a->count != b->count) return 0;
  for (int32_t i = 0; i < a->count; ++i)
    if (a->table[i].field != b->table[i].field) return 0;
  return 1;
}

int fct_layout_contains(const FacetLayout *layout, const FacetField *field) {
  if (layout == nullptr) return 0;
  for (int32_t i = 0; i < layout->count; ++i)
    if (layout->table[i].field == field) return 1;
  return 0;
}

FacetLayout *fct_layout_union(FacetLayout *a, FacetLayout *b) {
  // A null side yields the other side, so the result is null only when both are null or when the
  // combined ids make no layout.
  if (a == nullptr) return b;
  if (b == nullptr || fct_layout_same_fields(a, b)) return a;
  // On equal counts a is the base. With 2 entries in a, 3 in b and one shared, b is the base and
  // the request carries 1 + 3 + 1 = 5 ids.
  FacetLayout *base = b->count > a->count ? b : a;
  const FacetLayout *addition = base == a ? b : a;
  // Room for the position and both tables, given that each layout has at most FACET_MAX_FIELDS
  // fields with the position counted: 1 + 2 * (FACET_MAX_FIELDS - 1) ids at worst.
  int32_t ids[2 * FACET_MAX_FIELDS];
  int count = 0;
  ids[count++] = FACET_FIELD_POSITION;
  for (int32_t i = 0; i < base->count; ++i) ids[count++] = base->table[i].field->id;
  const int base_count = count;
  for (int32_t i = 0; i < addition->count; ++i)
    if (!fct_layout_contains(base, addition->table[i].field)) ids[count++] = addition->table[i].field->id;
  if (count == base_count) return base;
  return layout_of_ids(count, ids);
}
