#pragma once
// Shell: the faces of one boundary of a region, held two ways at once: a list of ungrouped faces
// and a tree of face groups. Shell order visits the ungrouped faces in list order, then each
// top-level group's subtree in pre-order (the group's own faces, then its children's subtrees).

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct Box3;
class Face;
class FaceGroup;
class Region;

class Shell;

struct ShellFields {
  Shell *next;
  FaceGroup *first_group;      // first top-level group, siblings by FaceGroup::next
  Face *first_ungrouped_face;  // head of the ungrouped faces, linked by Face::next
  Region *region;
  Box3 *box;
  void prepare_backup() { box = nullptr; }
};

class Shell final : public ModelClass<Shell, ModelObject, ShellFields> {
  MODEL_CLASS_STATICS(Shell, "Shell", g_type_code_shell);

 public:
  Shell();
  // Face::set_shell on every face of the list and of every group below first group.
  Shell(Face *faces, FaceGroup *groups, Shell *next_shell);
  ~Shell() override;

  // The first face in shell order, or null; continue with Face::next_in_shell.
  Face *first_face() const;

  void set_next(Shell *shell);
  void set_first_group(FaceGroup *group);
  // The head of the ungrouped faces.
  void set_first_face(Face *face);
  void set_region(Region *owner);
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Shell &source);
  void fix_pointers_data(ModelObject **table);
};

// Face::set_shell on every face of a next-linked list.
void shell_adopt_faces(Face *faces, Shell *shell);
// Face::set_shell on the faces of every group of a sibling list and, recursively, of its children.
void shell_adopt_group_faces(FaceGroup *groups, Shell *shell);

KERNEL_EXPORT_END
