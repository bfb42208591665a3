/*
 * Dissolves nested face groups by splicing their face lists together from the bottom up. Each
 * group first absorbs its children by recursion, then hands its faces to the group or shell above
 * and is lost. The region and body functions repeat this shell by shell.
 */
#include "operations/tidying/face_group_flatten.h"

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"

namespace {

// The last face of the list from first, or null for an empty list.
Face *last_face_of(Face *first) {
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Face *last = first;
  while (last != nullptr && last->next != nullptr) {
    walk.step();
    last = last->next;
  }
  return last;
}

// Appends the list from first after last (or makes it the head through set_head), giving each
// face the group; returns the new last face.
template <class SetHead>
Face *append_faces(Face *last, Face *first, FaceGroup *group, SetHead set_head) {
  // An empty list leaves the tail as it was.
  if (first == nullptr) return last;
  if (last != nullptr)
    last->set_next(first);
  else
    set_head(first);
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Face *face = first;
  for (;;) {
    walk.step();
    // One pass both hands over the group and finds the new tail, so the next list can be appended
    // without walking from the head.
    face->set_face_group(group);
    if (face->next == nullptr) return face;
    face = face->next;
  }
}

}  // namespace

void face_group_flatten(FaceGroup *group) {
  if (group->first_child == nullptr) return;
  Face *last = last_face_of(group->first_own_face);
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // The child is unlinked before it is lost, so first_child is the next one to do. If the group
  // holds F1, child A holds F2 and A's own child F3, then A becomes F2, F3 and the group F1, F2,
  // F3.
  while (FaceGroup *child = group->first_child) {
    walk.step();
    group->set_first_child(child->next);
    face_group_flatten(child);
    Face *faces = child->first_own_face;
    // Emptied before the child is lost, so the faces hang in one list only.
    child->set_first_face(nullptr);
    last = append_faces(last, faces, group, [group](Face *head) { group->set_first_face(head); });
    child->lose();
  }
}

int shell_flatten_groups(Shell *shell) {
  if (shell->first_group == nullptr) return 0;
  Face *last = last_face_of(shell->first_ungrouped_face);
  TopologyWalk walk(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (FaceGroup *group = shell->first_group) {
    walk.step();
    shell->set_first_group(group->next);
    face_group_flatten(group);
    Face *faces = group->first_own_face;
    group->set_first_face(nullptr);
    // A null group marks the faces as the shell's own. The head is set only while the shell's list
    // is still empty.
    last = append_faces(last, faces, nullptr, [shell](Face *head) { shell->set_first_face(head); });
    group->lose();
  }
  return 1;
}

void region_flatten_groups(Region *region) {
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // Flattening leaves the shell list alone, so next can be read afterwards.
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    shell_flatten_groups(shell);
  }
}

void body_flatten_groups(Body *body) {
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    region_flatten_groups(region);
  }
}
