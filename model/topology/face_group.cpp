/*
 * Builds and edits the nodes of a tree of face groups and finds the first face below a node.
 * Parent, sibling and child links shape the tree, while each group's own faces hang on a separate
 * list. Face::next_in_shell relies on first_face to skip groups whose subtree holds no face. As
 * with faces, links restored or copied are references until fix_pointers_data resolves them.
 */
#include "model/topology/face_group.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "runtime/values/box3.h"

MODEL_CLASS_DEFINE(FaceGroup);

FaceGroup::FaceGroup() = default;

// Takes over both lists by setting back links on their members. Only direct children get this
// group as parent; deeper groups and their faces keep their links.
FaceGroup::FaceGroup(Face *faces, FaceGroup *children, FaceGroup *next_sibling) {
  next = next_sibling;
  first_child = children;
  first_own_face = faces;
  TopologyWalk group_walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (FaceGroup *child = children; child != nullptr; child = child->next) {
    group_walk.step();
    child->set_parent(this);
  }
  // Faces get a walk of their own, since the budget is tied to the pool of the class being walked.
  TopologyWalk face_walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = faces; face != nullptr; face = face->next) {
    face_walk.step();
    face->set_face_group(this);
  }
}

FaceGroup::~FaceGroup() {
  on_destroy();
  delete box;
}

// The first face of group's subtree in pre-order; one budget over the whole search.
static Face *face_group_first_face(const FaceGroup *group, TopologyWalk &walk) {
  // Own faces come before those of child groups, which makes the order pre-order.
  if (group->first_own_face != nullptr) return group->first_own_face;
  for (const FaceGroup *child = group->first_child; child != nullptr; child = child->next) {
    // Each child is counted before the search goes down into it, and the walk is shared by all
    // levels, so child links that form a cycle use up the budget.
    walk.step();
    if (Face *face = face_group_first_face(child, walk); face != nullptr) return face;
  }
  return nullptr;
}

// A group with no own faces, an empty first child and a second child holding face F gives F.
Face *FaceGroup::first_face() const {
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  return face_group_first_face(this, walk);
}

void FaceGroup::set_parent(FaceGroup *group) {
  backup();
  parent = group;
}

void FaceGroup::set_next(FaceGroup *group) {
  backup();
  next = group;
}

void FaceGroup::set_first_child(FaceGroup *group) {
  backup();
  first_child = group;
}

// Changes only the head. The face's own next and group must be set separately, as the linking Face
// constructor does.
void FaceGroup::set_first_face(Face *face) {
  backup();
  first_own_face = face;
}

// Takes ownership of new_box and frees the old one; null just drops the box.
void FaceGroup::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

void FaceGroup::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "parent", parent, 0);
  topology_print_ref(stream, "next", next, 0);
  topology_print_ref(stream, "first child", first_child, 1);
  topology_print_ref(stream, "first face", first_own_face, 1);
  Box3::debug_print(box, "box", stream);
}

void FaceGroup::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, parent);
  object_list_add(list, next);
  object_list_add(list, first_child);
  object_list_add(list, first_own_face);
}

// Gives up only this node and its box; child groups, faces and neighbouring links are not changed,
// so callers unlink them.
void FaceGroup::lose() {
  change_require_open_step();
  delete box;
  box = nullptr;
  ModelObject::lose();
}

void FaceGroup::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(parent, saved);
  obj_write_ref(next, saved);
  obj_write_ref(first_child, saved);
  obj_write_ref(first_own_face, saved);
}

// Reads the four links in the order save_data writes them; a change to one needs the same change
// to the other. The box is not in the file.
void FaceGroup::restore_data() {
  ModelObject::restore_data();
  parent = model_index_as_ref<FaceGroup>(obj_read_ref());
  next = model_index_as_ref<FaceGroup>(obj_read_ref());
  first_child = model_index_as_ref<FaceGroup>(obj_read_ref());
  first_own_face = model_index_as_ref<Face>(obj_read_ref());
}

// Maps each link to its place in the index; the box is left out of the copy.
void FaceGroup::copy_data(ObjectList *index, const FaceGroup &source) {
  ModelObject::copy_data(index, source);
  parent = topology_index_ref<FaceGroup>(index, source.parent);
  next = topology_index_ref<FaceGroup>(index, source.next);
  first_child = topology_index_ref<FaceGroup>(index, source.first_child);
  first_own_face = topology_index_ref<Face>(index, source.first_own_face);
}

// Resolves the links through the setters, so each change is preceded by backup. No use counts are
// involved here.
void FaceGroup::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_parent(topology_fix_ref<FaceGroup>(table, parent));
  set_next(topology_fix_ref<FaceGroup>(table, next));
  set_first_child(topology_fix_ref<FaceGroup>(table, first_child));
  set_first_face(topology_fix_ref<Face>(table, first_own_face));
}
