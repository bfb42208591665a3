/*
 * Keeps a body's region list, wire list, transform and cached box, and carries them through change
 * logging, saving, restoring and copying. The setters call backup before they change a field.
 * Restoring and copying first leave object indexes in the pointer fields, and these must not be
 * followed until fix_pointers_data has turned them into objects. File versions without regions
 * take their own branch in save_data, restore_data and fix_pointers_data, and the three must
 * agree.
 */
#include "model/topology/body.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/wire.h"
#include "runtime/values/box3.h"

MODEL_CLASS_DEFINE(Body);

Body::Body() = default;

Body::Body(Region *regions) {
  first_region = regions;
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // The step count is taken before the region is touched, so a list that loops back on itself ends
  // in an error instead of running for ever. A null list gives a body without regions.
  for (Region *region = regions; region != nullptr; region = region->next) {
    walk.step();
    region->set_body(this);
  }
}

Body::Body(Wire *wires) {
  first_wire = wires;
  TopologyWalk walk(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = wires; wire != nullptr; wire = wire->next) {
    walk.step();
    wire->set_body(this);
  }
}

Body::~Body() {
  on_destroy();
  delete box;
}

void Body::set_first_region(Region *region) {
  backup();
  first_region = region;
}

void Body::set_first_wire(Wire *wire) {
  backup();
  first_wire = wire;
}

void Body::set_transform(TransformEntity *new_transform) {
  backup();
  transform = new_transform;
}

void Body::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

void Body::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "first region", first_region, 1);
  topology_print_ref(stream, "first wire", first_wire, 1);
  topology_print_ref(stream, "transform", topology_object(transform), 1);
  Box3::debug_print(box, "body box", stream);
}

void Body::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, first_region);
  object_list_add(list, first_wire);
  object_list_add(list, topology_object(transform));
}

void Body::lose() {
  // Checked before anything is freed, so a call outside an open step leaves the box alone.
  change_require_open_step();
  delete box;
  box = nullptr;
  topology_lose(transform);
  ModelObject::lose();
}

void Body::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  if (g_save_version <= MODEL_FILE_VERSION_NO_REGION) {
    // Such files have no regions: the body names its first shell, and only the first region's
    // shells can be reached.
    if (first_region != nullptr && first_region->next != nullptr) raise_warning(MSG_OLD_VERSION_SECOND_REGION);
    obj_write_ref(first_region == nullptr ? nullptr : first_region->first_shell, saved);
  } else {
    obj_write_ref(first_region, saved);
  }
  obj_write_ref(first_wire, saved);
  obj_write_ref(topology_object(transform), saved);
}

void Body::restore_data() {
  ModelObject::restore_data();
  const int first = obj_read_ref();
  if (g_restore_version <= MODEL_FILE_VERSION_NO_REGION) {
    // The stored reference is the first shell: a region is made around it, holding the shell's
    // index until the fix-up.
    if (first >= 0) {
      auto *region = new Region();
      // The region has no record in the file, so it is handed to the restore here.
      restore_take_object(region);
      first_region = region;
      region->set_body(this);
      region->set_first_shell(model_index_as_ref<Shell>(first));
    }
  } else {
    first_region = model_index_as_ref<Region>(first);
  }
  first_wire = model_index_as_ref<Wire>(obj_read_ref());
  transform = model_index_as_ref<TransformEntity>(obj_read_ref());
}

void Body::copy_data(ObjectList *index, const Body &source) {
  ModelObject::copy_data(index, source);
  // The box is left out, because it is a heap cache with one owner; two bodies holding it would
  // both delete it.
  first_region = topology_index_ref<Region>(index, source.first_region);
  first_wire = topology_index_ref<Wire>(index, source.first_wire);
  transform = topology_index_ref<TransformEntity>(index, topology_object(source.transform));
}

void Body::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  if (g_restore_version <= MODEL_FILE_VERSION_NO_REGION) {
    // Here first_region is already the real region made by restore_data, and only its first_shell
    // still holds an index. Looking the region up in the table would take its address for an
    // index.
    if (first_region != nullptr) {
      first_region->set_first_shell(topology_fix_ref<Shell>(table, first_region->first_shell));
    }
  } else {
    set_first_region(topology_fix_ref<Region>(table, first_region));
  }
  set_first_wire(topology_fix_ref<Wire>(table, first_wire));
  set_transform(topology_as_transform(restore_ref_to_object(table, model_ref_as_index(transform))));
}

// Later shells and regions are not looked at: a body whose first region has one face answers 1
// even if a second region follows. A null body, or one without a region, shell or face, answers 0.
int body_is_single_face(const Body *body) {
  if (body == nullptr || body->first_region == nullptr) return 0;
  const Shell *shell = body->first_region->first_shell;
  if (shell == nullptr) return 0;
  const Face *face = shell->first_face();
  return face != nullptr && face->next_in_shell() == nullptr ? 1 : 0;
}
