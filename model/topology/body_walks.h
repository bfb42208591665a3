#pragma once
// Walks over the shells and faces of a body or a region, each ring bounded by its pool: a corrupt ring raises
// MSG_TOPOLOGY_LIST_TOO_LONG instead of running for ever. Body and Shell may be const or not; the
// visit takes the shell or face. The visit must not change the lists it is walking.

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"

template <class ShellType, class Visit>
void for_each_shell_face(ShellType *shell, Visit visit) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    visit(face);
  }
}

template <class RegionType, class Visit>
void for_each_region_shell(RegionType *region, Visit visit) {
  TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    shells.step();
    visit(shell);
  }
}

template <class BodyType, class Visit>
void for_each_body_shell(BodyType *body, Visit visit) {
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    for_each_region_shell(region, visit);
  }
}

template <class BodyType, class Visit>
void for_each_body_face(BodyType *body, Visit visit) {
  for_each_body_shell(body, [&](Shell *shell) { for_each_shell_face(shell, visit); });
}
