/*
 * Links a list of shells to the body that holds them and keeps a cached box over them. The setters
 * back the region up before changing a field. References pass through files and copies as indices:
 * restore_data or copy_data leaves them in the pointer fields, and fix_pointers_data must run
 * before any of them is followed. The box is neither saved nor copied, because region_box rebuilds
 * it when it is null.
 */
#include "model/topology/region.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "runtime/values/box3.h"

MODEL_CLASS_DEFINE(Region);

Region::Region() = default;

Region::Region(Shell *shells, Region *next_region) {
  next = next_region;
  first_shell = shells;
  // Bounds the walk, so a shell list linked into a cycle raises instead of looping forever.
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = shells; shell != nullptr; shell = shell->next) {
    walk.step();
    shell->set_region(this);
  }
}

Region::~Region() {
  on_destroy();
  delete box;
}

void Region::set_next(Region *region) {
  backup();
  next = region;
}

void Region::set_first_shell(Shell *shell) {
  backup();
  first_shell = shell;
}

void Region::set_body(Body *owner) {
  backup();
  body = owner;
}

// Takes ownership of new_box, which must come from new; null empties the cache.
void Region::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

void Region::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "body", body, 0);
  topology_print_ref(stream, "next", next, 0);
  topology_print_ref(stream, "first shell", first_shell, 1);
  Box3::debug_print(box, "box", stream);
}

void Region::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, first_shell);
  object_list_add(list, body);
}

void Region::lose() {
  change_require_open_step();
  delete box;
  // Cleared so that neither region_box nor the destructor's delete meets the freed box.
  box = nullptr;
  ModelObject::lose();
}

void Region::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(next, saved);
  obj_write_ref(first_shell, saved);
  obj_write_ref(body, saved);
}

void Region::restore_data() {
  ModelObject::restore_data();
  // The reads follow the order of the writes in save_data: next, first shell, body.
  next = model_index_as_ref<Region>(obj_read_ref());
  first_shell = model_index_as_ref<Shell>(obj_read_ref());
  body = model_index_as_ref<Body>(obj_read_ref());
}

void Region::copy_data(ObjectList *index, const Region &source) {
  ModelObject::copy_data(index, source);
  next = topology_index_ref<Region>(index, source.next);
  first_shell = topology_index_ref<Shell>(index, source.first_shell);
  body = topology_index_ref<Body>(index, source.body);
}

void Region::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  // Each call reads the index held in the field and stores the object it stands for in its place.
  set_next(topology_fix_ref<Region>(table, next));
  set_first_shell(topology_fix_ref<Shell>(table, first_shell));
  set_body(topology_fix_ref<Body>(table, body));
}
