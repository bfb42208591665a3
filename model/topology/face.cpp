#include "model/topology/face.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/face_group.h"
#include "model/topology/loop.h"
#include "model/topology/shell.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "runtime/values/box3.h"

MODEL_CLASS_DEFINE(Face);

// Side state of a new face: both sides of a double-sided face count as inside.
constexpr int FACE_DEFAULT_SIDE_STATE = 1;

// Follows Loop::next to its null end and points each loop back at the face. The walk's budget
// comes from the loop pool, so a list that closes on itself ends in an error instead of running
// on.
static void face_adopt_loops(Loop *loops, Face *face) {
  TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = loops; loop != nullptr; loop = loop->next) {
    walk.step();
    loop->set_face(face);
  }
}

// The state sits at bit 4, so a new face has flags 1 << 4 = 16, with sense and sidedness both 0.
Face::Face() { flags = FACE_DEFAULT_SIDE_STATE << FACE_SIDE_STATE_SHIFT; }

// Delegating first leaves the sense bits zero, so the sense can simply be or-ed in: sense 1 turns
// flags 16 into 17. Shell and group are not set here, so the caller places the face in its shell.
Face::Face(Loop *loops, Face *next_face, SurfaceEntity *face_surface, int face_sense) : Face() {
  first_loop = loops;
  next = next_face;
  set_surface(face_surface);
  flags |= (face_sense & FACE_FIELD_MASK) << FACE_SENSE_SHIFT;
  face_adopt_loops(loops, this);
}

// The loops now name this face as their owner, but other's first_loop is not changed; a caller
// that splits other's loops must relink it. Without link, next is not set from other either.
Face::Face(Face *other, Loop *loops, int link) {
  set_surface(other->surface);
  flags = other->flags;
  first_loop = loops;
  shell = other->shell;
  face_group = other->face_group;
  face_adopt_loops(loops, this);
  if (link == 0) return;
  // The group is tested first because a grouped face can name its shell too, and it belongs in the
  // group's list, not the shell's ungrouped one. The old head is read into next before this face
  // replaces it.
  if (face_group != nullptr) {
    next = face_group->first_own_face;
    face_group->set_first_face(this);
  } else if (shell != nullptr) {
    next = shell->first_ungrouped_face;
    shell->set_first_face(this);
  }
}

Face::~Face() {
  on_destroy();
  delete box;
}

// Shell order is the ungrouped faces, then each top-level group in pre-order, with a group's own
// faces before those of its children.
Face *Face::next_in_shell() const {
  if (next != nullptr) return next;
  // Up the group tree from this face's group: each level's later children, then the group's own
  // later siblings. One budget over every group visited ends a walk round a cyclic tree.
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  FaceGroup *parent = face_group;
  // At the end of a group's own list the search goes on with that group's children; at the end of
  // the ungrouped list it starts at the shell's top groups.
  FaceGroup *candidate = parent != nullptr ? parent->first_child : (shell != nullptr ? shell->first_group : nullptr);
  for (;;) {
    for (; candidate != nullptr; candidate = candidate->next) {
      walk.step();
      if (Face *face = candidate->first_face(); face != nullptr) return face;
    }
    // A null parent means the top-level groups have been tried. Otherwise the search moves to the
    // parent's later siblings, one level up. For a last face in group B, child of A, it tries B's
    // children, B's siblings, then A's siblings.
    if (parent == nullptr) return nullptr;
    walk.step();
    candidate = parent->next;
    parent = parent->parent;
  }
}

void Face::set_next(Face *face) {
  backup();
  next = face;
}

void Face::set_first_loop(Loop *loop) {
  backup();
  first_loop = loop;
}

void Face::set_shell(Shell *owner) {
  backup();
  shell = owner;
}

void Face::set_face_group(FaceGroup *group) {
  backup();
  face_group = group;
}

// The equality test must come first: releasing a surface whose only use is this face would lose it
// before the use was added again.
void Face::set_surface(SurfaceEntity *new_surface) {
  if (new_surface == surface) return;
  backup();
  topology_release(surface);
  surface = new_surface;
  topology_add_use(new_surface);
}

void Face::set_flag_field(int shift, int value) {
  backup();
  // Clears the two bits, then puts in the new ones, leaving the other fields alone. Setting
  // sidedness 1 on flags 17 gives (17 & ~12) | (1 << 2) = 21.
  flags = (flags & ~(FACE_FIELD_MASK << shift)) | ((value & FACE_FIELD_MASK) << shift);
}

void Face::set_sense(int value) { set_flag_field(FACE_SENSE_SHIFT, value); }
void Face::set_sidedness(int value) { set_flag_field(FACE_SIDEDNESS_SHIFT, value); }
void Face::set_side_state(int value) { set_flag_field(FACE_SIDE_STATE_SHIFT, value); }

// The face owns its box and frees it here, in lose and in the destructor, so new_box must be a
// separate heap object that nobody else deletes.
void Face::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

void Face::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "shell", shell, 0);
  topology_print_ref(stream, "face group", face_group, 0);
  topology_print_ref(stream, "next", next, 0);
  topology_print_ref(stream, "first loop", first_loop, 1);
  topology_print_ref(stream, "surface", topology_object(surface), 1);
  // The reference printers above take the stream as it is, but std::fprintf needs a real one.
  if (stream == nullptr) return;
  std::fprintf(stream, "  sense %s\n", sense() != 0 ? "reversed" : "forward");
  if (sidedness() != 0) std::fprintf(stream, "  double-sided, sides %s\n", side_state() != 0 ? "inside" : "outside");
  Box3::debug_print(box, "box", stream);
}

void Face::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, first_loop);
  object_list_add(list, shell);
  object_list_add(list, face_group);
  object_list_add(list, topology_object(surface));
}

// The open step is required before anything is freed. The box pointer is cleared so that the
// destructor's delete does nothing.
void Face::lose() {
  change_require_open_step();
  delete box;
  box = nullptr;
  set_surface(nullptr);
  ModelObject::lose();
}

// The words of the face's logicals in text files.
constexpr const char *FACE_SENSE_WORDS[2] = {"forward", "reversed"};
constexpr const char *FACE_SIDEDNESS_WORDS[2] = {"single", "double"};
constexpr const char *FACE_SIDE_STATE_WORDS[2] = {"out", "in"};
// The version from which files carry the double-sided state.
constexpr int FACE_SIDEDNESS_VERSION = 105;

// A two-bit field read as a signed value (1 is 1, 2 is -2, 3 is -1), as files hold it.
static int face_signed_field(int field) { return field >= 2 ? field - 4 : field; }

// Every nonzero field writes the second word: a sense of 2 becomes -2, then 1, and is saved as
// "reversed".
static void face_write_logical(int field, const char *const (&words)[2]) {
  ms_write_logical(face_signed_field(field) != 0 ? 1 : 0, words[0], words[1]);
}

static int face_read_logical(const char *const (&words)[2]) { return ms_read_logical(words[0], words[1]) != 0 ? 1 : 0; }

void Face::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(next, saved);
  obj_write_ref(first_loop, saved);
  obj_write_ref(shell, saved);
  obj_write_ref(face_group, saved);
  obj_write_ref(topology_object(surface), saved);
  face_write_logical(sense(), FACE_SENSE_WORDS);
  if (g_save_version >= FACE_SIDEDNESS_VERSION) {
    face_write_logical(sidedness(), FACE_SIDEDNESS_WORDS);
    // The side state is written only for a double-sided face, and restore_data reads it under the
    // same condition.
    if (sidedness() != 0) face_write_logical(side_state(), FACE_SIDE_STATE_WORDS);
  } else if (sidedness() != 0) {
    // The older layout has no place for sidedness, so the face is written as single-sided and the
    // user is warned.
    raise_warning(MSG_OLD_VERSION_DOUBLE_SIDED_FACE);
  }
}

// References are read as indices and kept in the pointer fields. A single-sided face comes back
// with side state 0, not the 1 of a new face.
void Face::restore_data() {
  ModelObject::restore_data();
  next = model_index_as_ref<Face>(obj_read_ref());
  first_loop = model_index_as_ref<Loop>(obj_read_ref());
  shell = model_index_as_ref<Shell>(obj_read_ref());
  face_group = model_index_as_ref<FaceGroup>(obj_read_ref());
  surface = model_index_as_ref<SurfaceEntity>(obj_read_ref());
  const int read_sense = face_read_logical(FACE_SENSE_WORDS);
  int read_sidedness = 0;
  int read_side_state = 0;
  if (g_restore_version >= FACE_SIDEDNESS_VERSION) {
    read_sidedness = face_read_logical(FACE_SIDEDNESS_WORDS);
    if (read_sidedness != 0) read_side_state = face_read_logical(FACE_SIDE_STATE_WORDS);
  }
  flags = (read_sense << FACE_SENSE_SHIFT) | (read_sidedness << FACE_SIDEDNESS_SHIFT) |
          (read_side_state << FACE_SIDE_STATE_SHIFT);
}

// References become positions in the index, and no surface use is counted yet. The box is not
// copied.
void Face::copy_data(ObjectList *index, const Face &source) {
  ModelObject::copy_data(index, source);
  next = topology_index_ref<Face>(index, source.next);
  first_loop = topology_index_ref<Loop>(index, source.first_loop);
  shell = topology_index_ref<Shell>(index, source.shell);
  face_group = topology_index_ref<FaceGroup>(index, source.face_group);
  surface = topology_index_ref<SurfaceEntity>(index, topology_object(source.surface));
  flags = source.flags;
}

void Face::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_next(topology_fix_ref<Face>(table, next));
  set_first_loop(topology_fix_ref<Loop>(table, first_loop));
  set_shell(topology_fix_ref<Shell>(table, shell));
  set_face_group(topology_fix_ref<FaceGroup>(table, face_group));
  SurfaceEntity *entity = topology_as_surface(restore_ref_to_object(table, model_ref_as_index(surface)));
  // The field still holds an index, so it is cleared before set_surface could try to release it as
  // an object.
  surface = nullptr;
  if (entity == nullptr) return;
  if (g_recount_uses != 0) {
    set_surface(entity);
  } else {
    // Without recounting, the surface is stored directly, as set_surface would add a use.
    backup();
    surface = entity;
  }
}
