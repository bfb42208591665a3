/*
 * Removes topology from the bottom up. A call enters at a loop, face, face group, shell or region
 * and climbs through the owners to the body. At each level the object is backed up and its cached
 * box dropped, and an owner with nothing left in it is taken out of its list and lost before the
 * climb goes on. Emptiness is tested after the level below has been unhooked, so one removed face
 * can empty a whole chain of owners.
 */
#include "model/topology/topology_unhook.h"

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// Takes object out of the list that starts at head (links through next): the predecessor's next,
// or the head through set_head, becomes object's next. An object not in the list changes nothing
// and gives false.
template <class T, class SetHead>
static bool unhook_from_list(T *head, T *object, SetHead set_head) {
  // The head has no predecessor, so the owner's field changes instead. In a list A, B, C, taking
  // out B makes A's next C, while taking out A makes the head B.
  if (head == object) {
    set_head(object->next);
    return true;
  }
  TopologyWalk walk(T::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (T *previous = head; previous != nullptr; previous = previous->next) {
    walk.step();
    if (previous->next == object) {
      // Callers back up the owner of the list, not its members, so the predecessor is logged here
      // before its link changes.
      previous->backup();
      previous->set_next(object->next);
      return true;
    }
  }
  return false;
}

bool face_unlink_loop(Face *face, Loop *loop) {
  return unhook_from_list(face->first_loop, loop, [face](Loop *rest) { face->set_first_loop(rest); });
}

void unhook_loop(Loop *loop) {
  Face *face = loop->face;
  if (face == nullptr) {
    loop->lose();
    return;
  }
  // The face still holds the loop here, so only the boxes go.
  unhook_face(face);
  face->backup();
  face_unlink_loop(face, loop);
  loop->lose();
}

void unhook_face(Face *face) {
  face->backup();
  face->set_box(nullptr);
  // The owners are read before the face can be lost, because the climb below continues from them.
  FaceGroup *group = face->face_group;
  Shell *shell = face->shell;
  if (face->first_loop == nullptr) {
    if (group != nullptr) {
      group->backup();
      unhook_from_list(group->first_own_face, face, [group](Face *rest) { group->set_first_face(rest); });
    } else if (shell != nullptr) {
      shell->backup();
      unhook_from_list(shell->first_ungrouped_face, face, [shell](Face *rest) { shell->set_first_face(rest); });
    }
    face->lose();
  }
  // The group's climb ends in unhook_shell, so the shell is visited directly only for an ungrouped
  // face.
  if (group != nullptr) {
    unhook_face_group(group, shell);
  } else if (shell != nullptr) {
    unhook_shell(shell);
  }
}

// If group G is the only child of P and neither has faces, G is taken out of P's children, which
// leaves P empty, so the next round loses P too. The climb does not stop at a group that stays, as
// the boxes above it must still go. The walk's budget ends a cyclic parent chain.
void unhook_face_group(FaceGroup *group, Shell *shell) {
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (group != nullptr) {
    walk.step();
    group->backup();
    group->set_box(nullptr);
    FaceGroup *parent = group->parent;
    if (group->first_own_face == nullptr && group->first_child == nullptr) {
      // Only a group without a parent stands in the shell's own list.
      if (parent != nullptr) {
        parent->backup();
        unhook_from_list(parent->first_child, group, [parent](FaceGroup *rest) { parent->set_first_child(rest); });
      } else if (shell != nullptr) {
        shell->backup();
        unhook_from_list(shell->first_group, group, [shell](FaceGroup *rest) { shell->set_first_group(rest); });
      }
      group->lose();
    }
    group = parent;
  }
  if (shell != nullptr) unhook_shell(shell);
}

void unhook_shell(Shell *shell) {
  shell->backup();
  shell->set_box(nullptr);
  Region *region = shell->region;
  if (shell->first_group == nullptr && shell->first_ungrouped_face == nullptr) {
    if (region != nullptr) {
      region->backup();
      unhook_from_list(region->first_shell, shell, [region](Shell *rest) { region->set_first_shell(rest); });
    }
    shell->lose();
  }
  if (region != nullptr) unhook_region(region);
}

// The climb ends here: the body only drops its box and is kept even when its last region goes.
void unhook_region(Region *region) {
  region->backup();
  region->set_box(nullptr);
  Body *body = region->body;
  if (region->first_shell == nullptr) {
    if (body != nullptr) {
      body->backup();
      unhook_from_list(body->first_region, region, [body](Region *rest) { body->set_first_region(rest); });
    }
    region->lose();
  }
  if (body != nullptr) {
    body->backup();
    body->set_box(nullptr);
  }
}
