#pragma once
// Face: a bounded piece of one surface: a use of its surface entity, the loops that bound it, its
// place in a shell (the shell, and the face group when grouped) and a flags word with three
// two-bit fields: sense (1: the face's normal opposes the surface's), sidedness (1: double-sided)
// and side state (of a double-sided face: 1, both sides count as inside).

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct Box3;
class FaceGroup;
class Loop;
class Shell;
class SurfaceEntity;

class Face;

constexpr int FACE_SENSE_SHIFT = 0;
constexpr int FACE_SIDEDNESS_SHIFT = 2;
constexpr int FACE_SIDE_STATE_SHIFT = 4;
constexpr int FACE_FIELD_MASK = 3;

struct FaceFields {
  Face *next;  // next face of the shell's ungrouped list or of one group's list
  Loop *first_loop;
  Shell *shell;
  FaceGroup *face_group;   // null for an ungrouped face
  SurfaceEntity *surface;  // one use
  int flags;
  Box3 *box;
  void prepare_backup() { box = nullptr; }
};

class Face final : public ModelClass<Face, ModelObject, FaceFields> {
  MODEL_CLASS_STATICS(Face, "Face", g_type_code_face);

 public:
  // Sense 0, single-sided, side state 1.
  Face();
  // Loop::set_face on every loop; one use of the surface.
  Face(Loop *loops, Face *next_face, SurfaceEntity *face_surface, int face_sense);
  // On other's surface with its flags, shell and group, holding the given loops. With link set the
  // new face goes to the head of the list that holds other.
  Face(Face *other, Loop *loops, int link);
  ~Face() override;

  int sense() const { return (flags >> FACE_SENSE_SHIFT) & FACE_FIELD_MASK; }
  int sidedness() const { return (flags >> FACE_SIDEDNESS_SHIFT) & FACE_FIELD_MASK; }
  int side_state() const { return (flags >> FACE_SIDE_STATE_SHIFT) & FACE_FIELD_MASK; }

  // The face after this one in shell order, or null after the shell's last face.
  Face *next_in_shell() const;

  void set_next(Face *face);
  void set_first_loop(Loop *loop);
  void set_shell(Shell *owner);
  void set_face_group(FaceGroup *group);
  // Nothing for the surface held; else the old one is released (lost at its last use) and the new
  // one gains a use.
  void set_surface(SurfaceEntity *new_surface);
  // The flag setters keep the low two bits of their argument.
  void set_sense(int value);
  void set_sidedness(int value);
  void set_side_state(int value);
  void set_box(Box3 *new_box);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // Frees the box and releases the surface, then the base lose.
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const Face &source);
  void fix_pointers_data(ModelObject **table);

 private:
  void set_flag_field(int shift, int value);
};

KERNEL_EXPORT_END
