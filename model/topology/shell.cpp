/*
 * Holds the faces of a shell in two structures, a plain list and a tree of groups, and keeps each
 * face's back pointer in step when a shell is constructed over them. References are stored as
 * indices by restore_data and copy_data and become pointers in fix_pointers_data, which must run
 * before they are followed. The owner reference has two file forms, chosen by version: a region,
 * or a body in files without regions. The box is a cache the shell owns, left out of files and
 * copies.
 */
#include "model/topology/shell.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/region.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "runtime/values/box3.h"

MODEL_CLASS_DEFINE(Shell);

Shell::Shell() = default;

Shell::Shell(Face *faces, FaceGroup *groups, Shell *next_shell) {
  next = next_shell;
  first_group = groups;
  first_ungrouped_face = faces;
  // Both structures are adopted, since a face belongs to just one of them and would otherwise keep
  // its former shell.
  shell_adopt_faces(faces, this);
  shell_adopt_group_faces(groups, this);
}

Shell::~Shell() {
  on_destroy();
  delete box;
}

void shell_adopt_faces(Face *faces, Shell *shell) {
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = faces; face != nullptr; face = face->next) {
    walk.step();
    face->set_shell(shell);
  }
}

// The sibling list and the subtrees below it; one budget over every group visited ends a walk
// round a corrupt cyclic tree.
static void shell_adopt_group_list(FaceGroup *groups, Shell *shell, TopologyWalk &walk) {
  for (FaceGroup *group = groups; group != nullptr; group = group->next) {
    walk.step();
    // The group's own faces come before its children. With group A holding child B, and C next to
    // A, the faces are adopted in the order A, B, C.
    shell_adopt_faces(group->first_own_face, shell);
    shell_adopt_group_list(group->first_child, shell, walk);
  }
}

void shell_adopt_group_faces(FaceGroup *groups, Shell *shell) {
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  shell_adopt_group_list(groups, shell, walk);
}

// Follows shell order, so a grouped face is the answer only when the ungrouped list is empty.
Face *Shell::first_face() const {
  if (first_ungrouped_face != nullptr) return first_ungrouped_face;
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (FaceGroup *group = first_group; group != nullptr; group = group->next) {
    walk.step();
    // A group that yields no face is passed over. If the first group yields none and the second
    // yields F, the answer is F.
    if (Face *face = group->first_face(); face != nullptr) return face;
  }
  return nullptr;
}

void Shell::set_next(Shell *shell) {
  backup();
  next = shell;
}

void Shell::set_first_group(FaceGroup *group) {
  backup();
  first_group = group;
}

void Shell::set_first_face(Face *face) {
  backup();
  first_ungrouped_face = face;
}

void Shell::set_region(Region *owner) {
  backup();
  region = owner;
}

// Takes ownership of new_box and frees the one held before; null makes shell_box compute the box
// again.
void Shell::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

void Shell::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "region", region, 0);
  topology_print_ref(stream, "next", next, 0);
  topology_print_ref(stream, "first group", first_group, 1);
  topology_print_ref(stream, "first face", first_ungrouped_face, 1);
  Box3::debug_print(box, "box", stream);
}

void Shell::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, first_group);
  object_list_add(list, first_ungrouped_face);
  object_list_add(list, region);
}

void Shell::lose() {
  change_require_open_step();
  delete box;
  // The destructor deletes box too, so the freed pointer must not stay in the field.
  box = nullptr;
  ModelObject::lose();
}

void Shell::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(next, saved);
  obj_write_ref(first_group, saved);
  obj_write_ref(first_ungrouped_face, saved);
  // The owner takes up one reference in either form, so restore_data reads the same number of
  // items for every version.
  if (g_save_version <= MODEL_FILE_VERSION_NO_REGION) {
    // Such files have no regions: the shell names its body.
    obj_write_ref(region == nullptr ? nullptr : region->body, saved);
  } else {
    obj_write_ref(region, saved);
  }
}

void Shell::restore_data() {
  ModelObject::restore_data();
  next = model_index_as_ref<Shell>(obj_read_ref());
  first_group = model_index_as_ref<FaceGroup>(obj_read_ref());
  first_ungrouped_face = model_index_as_ref<Face>(obj_read_ref());
  // For a file without regions this is the index of a body despite the Region type, and
  // fix_pointers_data tells the two apart by g_restore_version.
  region = model_index_as_ref<Region>(obj_read_ref());
}

void Shell::copy_data(ObjectList *index, const Shell &source) {
  ModelObject::copy_data(index, source);
  next = topology_index_ref<Shell>(index, source.next);
  first_group = topology_index_ref<FaceGroup>(index, source.first_group);
  first_ungrouped_face = topology_index_ref<Face>(index, source.first_ungrouped_face);
  region = topology_index_ref<Region>(index, source.region);
}

void Shell::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_next(topology_fix_ref<Shell>(table, next));
  set_first_group(topology_fix_ref<FaceGroup>(table, first_group));
  set_first_face(topology_fix_ref<Face>(table, first_ungrouped_face));
  if (g_restore_version <= MODEL_FILE_VERSION_NO_REGION) {
    // The stored owner is a body; its region was made when the body was read.
    Body *owner = topology_fix_ref<Body>(table, region);
    // Every shell stored under the same body ends up in that body's first region; a shell without
    // an owner gets a null region.
    set_region(owner == nullptr ? nullptr : owner->first_region);
  } else {
    set_region(topology_fix_ref<Region>(table, region));
  }
}
