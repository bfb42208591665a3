/*
 * Ties shared settings and layout objects to model entities, and marks bodies whose facets must go
 * when they are transformed. Every pointer the settings attribute takes up goes through hold and
 * every one it gives up through release, so the counts follow the holders through splits, merges
 * and replacement. Restoring and copying run in two stages: the fields first carry table indexes,
 * and fix_pointers_data then turns them into counted pointers. The link attribute's pointer is
 * uncounted and is dropped on every such path.
 */
#include "faceter/host/facet_settings_attribute.h"

#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/vertex_layout_object.h"
#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/debug_field_print.h"
#include "model/objects/object_backup_checked.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/topology_refs.h"

int g_type_facet_settings_attribute = TYPE_CODE_UNREGISTERED;
int g_type_facet_link_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(FacetSettingsAttribute);
MODEL_CLASS_DEFINE(FacetLinkAttribute);

namespace {

// A new holder's reference, logged on the object like the lowering in its lose, so that a
// roll-back gives back the count that matches the pointers it restores.
template <class Counted>
Counted *hold(Counted *object) {
  if (object != nullptr) {
    object->backup();
    object->ref_count += 1;
  }
  return object;
}

template <class Counted>
void release(Counted *object) {
  // lose lowers the count and logs it, so the object may be gone after this call unless another
  // holder remains.
  if (object != nullptr) object->lose();
}

// Folds the other holder's object into ours, or takes the other's object when we hold none.
template <class Counted>
void merge_into(Counted **ours, Counted *theirs) {
  // The merge changes our object in place, so every other holder of it sees the folded values too.
  // In the other branch both attributes end up sharing one object, with one more reference
  // counted.
  if (*ours != nullptr)
    Counted::merge(*ours, theirs);
  else
    *ours = hold(theirs);
}

}  // namespace

// ---- settings

FacetSettingsAttribute::FacetSettingsAttribute(ModelObject *owner_object, FacetSettings *settings_,
                                               VertexLayoutObject *layout_) {
  // The caller keeps its own reference: a new FacetSettings with count 1 stands at 2 after this
  // line.
  settings = hold(settings_);
  layout = hold(layout_);
  link_at_head(owner_object);
}

FacetSettingsAttribute::~FacetSettingsAttribute() {
  // The references went with lose; a backup's pointers were never counted.
  settings = nullptr;
  layout = nullptr;
}

void FacetSettingsAttribute::set_settings(FacetSettingsAttribute *attribute, FacetSettings *value) {
  // Must come first: it refuses a null attribute before the lines below dereference it, and it
  // records the old pointer for a roll-back.
  object_backup_checked(attribute);
  release(attribute->settings);
  attribute->settings = hold(value);
}

void FacetSettingsAttribute::set_layout(FacetSettingsAttribute *attribute, VertexLayoutObject *value) {
  object_backup_checked(attribute);
  release(attribute->layout);
  attribute->layout = hold(value);
}

void FacetSettingsAttribute::owner_split(ModelObject *new_part) {
  // Both parts share the same two objects rather than copies, and the constructor counts the new
  // holder: 1 becomes 2. A later change to the shared settings therefore shows on both parts.
  new FacetSettingsAttribute(new_part, settings, layout);
}

void FacetSettingsAttribute::owner_merged(ModelObject *other, int side) {
  FacetSettingsAttribute *partner = facet_settings_attribute(other);
  if (partner == nullptr) {
    // The merged object keeps the first one's attributes: a second's attribute moves over.
    if (side == 1) move_to(other);
    return;
  }
  // Side 0 is the first object's attribute; the first one's values are the ones folded into.
  FacetSettingsAttribute *first = side == 0 ? this : partner;
  FacetSettingsAttribute *second = side == 0 ? partner : this;
  // The second attribute keeps its pointers and references, which go when it is lost. If the first
  // has minimum level 1 and the second 3, the first's settings end at 3 and the second's stay as
  // they were.
  merge_into(&first->settings, second->settings);
  merge_into(&first->layout, second->layout);
}

void FacetSettingsAttribute::lose() {
  // The pointers stay set after this, so nothing later may release them again.
  release(settings);
  release(layout);
  FacetAttribute::lose();
}

void FacetSettingsAttribute::debug_print(FILE *stream) const {
  FacetAttribute::debug_print(stream);
  debug_print_ref_field("settings", settings, stream);
  debug_print_ref_field("layout", layout, stream);
}

void FacetSettingsAttribute::collect_references(ObjectList *list) const {
  FacetAttribute::collect_references(list);
  object_list_add(list, settings);
  object_list_add(list, layout);
}

void FacetSettingsAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  FacetAttribute::save_data(saved);
  obj_write_ref(settings, saved);
  obj_write_ref(layout, saved);
}

void FacetSettingsAttribute::restore_data() {
  FacetAttribute::restore_data();
  // Until fix_pointers_data runs, both fields hold indexes dressed as pointers: they must not be
  // dereferenced, held or released. They are read in the order save_data wrote them.
  settings = model_index_as_ref<FacetSettings>(obj_read_ref());
  layout = model_index_as_ref<VertexLayoutObject>(obj_read_ref());
}

void FacetSettingsAttribute::copy_data(ObjectList *index, const FacetSettingsAttribute &source) {
  FacetAttribute::copy_data(index, source);
  // As in restore_data, these are indexes and no count is raised yet.
  settings = topology_index_ref<FacetSettings>(index, source.settings);
  layout = topology_index_ref<VertexLayoutObject>(index, source.layout);
}

void FacetSettingsAttribute::fix_pointers_data(ModelObject **table) {
  FacetAttribute::fix_pointers_data(table);
  // Cleared before the checks, so that a refused reference leaves nothing counted twice.
  const void *settings_index = settings;
  const void *layout_index = layout;
  settings = nullptr;
  layout = nullptr;
  // The one place where a restored or copied attribute gains its references; running it twice
  // would treat real pointers as indexes.
  settings = hold(topology_fix_ref<FacetSettings>(table, settings_index));
  layout = hold(topology_fix_ref<VertexLayoutObject>(table, layout_index));
}

// ---- link

FacetLinkAttribute::FacetLinkAttribute(Body *owner_body, ModelObject *link_) {
  // Not counted, unlike the settings and layout pointers: this attribute does not keep the linked
  // object alive.
  link = link_;
  link_at_head(owner_body);
}

void FacetLinkAttribute::set_link(FacetLinkAttribute *attribute, ModelObject *value) {
  object_backup_checked(attribute);
  attribute->link = value;
}

void FacetLinkAttribute::owner_split(ModelObject *new_part) {
  // Only a body can carry the mark, so a part of another class gets none. The new body's link
  // starts out null.
  if (auto *body = dynamic_cast<Body *>(new_part)) new FacetLinkAttribute(body, nullptr);
}

// The facets are discarded rather than moved, so the transform itself is not used and the faces
// need faceting again.
void FacetLinkAttribute::owner_transformed(const Transform *) { facet_discard_body_faces(dynamic_cast<Body *>(owner)); }

void FacetLinkAttribute::debug_print(FILE *stream) const {
  FacetAttribute::debug_print(stream);
  if (stream == nullptr) return;
  debug_print_label("link", stream);
  std::fprintf(stream, "%p\n", static_cast<const void *>(link));
}

void FacetLinkAttribute::collect_references(ObjectList *list) const { FacetAttribute::collect_references(list); }

void FacetLinkAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  // The link is left out of the record, which is why restore_data sets it to null and
  // fix_pointers_data has only the base's pointers to fix.
  FacetAttribute::save_data(saved);
}

void FacetLinkAttribute::restore_data() {
  FacetAttribute::restore_data();
  link = nullptr;
}

void FacetLinkAttribute::copy_data(ObjectList *index, const FacetLinkAttribute &source) {
  FacetAttribute::copy_data(index, source);
  link = nullptr;
}

void FacetLinkAttribute::fix_pointers_data(ModelObject **table) { FacetAttribute::fix_pointers_data(table); }

FacetSettingsAttribute *facet_settings_attribute(const ModelObject *owner) {
  // The static_cast rests on the type codes given to the search, so they must stay those of the
  // class being returned.
  return owner != nullptr ? static_cast<FacetSettingsAttribute *>(
                                find_attribute(owner, g_type_facet_attribute, g_type_facet_settings_attribute, -1, -1))
                          : nullptr;
}

FacetLinkAttribute *facet_link_attribute(const ModelObject *owner) {
  return owner != nullptr ? static_cast<FacetLinkAttribute *>(
                                find_attribute(owner, g_type_facet_attribute, g_type_facet_link_attribute, -1, -1))
                          : nullptr;
}
