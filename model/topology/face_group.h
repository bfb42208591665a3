#pragma once
// FaceGroup: a node of a shell's tree of face groups: its own list of faces and a list of child
// groups.

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"

struct Box3;
class Face;

class FaceGroup;

struct FaceGroupFields {
  FaceGroup *parent;       // null for a top-level group
  FaceGroup *next;         // next sibling
  FaceGroup *first_child;  // siblings by next
  Face *first_own_face;    // head of the group's own faces, linked by Face::next
  Box3 *box;
  void prepare_backup() { box = nullptr; }
};

class FaceGroup final : public ModelClass<FaceGroup, ModelObject, FaceGroupFields> {
  MODEL_CLASS_STATICS(FaceGroup, "FaceGroup", g_type_code_face_group);

 public:
  FaceGroup();
  // FaceGroup::set_parent on every child, Face::set_face_group on every face of the list.
  FaceGroup(Face *faces, FaceGroup *children, FaceGroup *next_sibling);
  ~FaceGroup() override;

  // The first face of the group's subtree in pre-order, or null.
  Face *first_face() const;

  void set_parent(FaceGroup *group);
  void set_next(FaceGroup *group);
  void set_first_child(FaceGroup *group);
  // The head of the group's own faces.
  void set_first_face(Face *face);
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const FaceGroup &source);
  void fix_pointers_data(ModelObject **table);
};
