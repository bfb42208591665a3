#include "faceter/host/facet_entry_discard.h"

#include "faceter/host/facet_discard.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "runtime/message_codes.h"

int facet_discard_body(Body *body) {
  if (body == nullptr) return 0;
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    facet_discard_region(region);
  }
  return 1;
}

int facet_discard_region(Region *region) {
  if (region == nullptr) return 0;
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    facet_discard_shell(shell);
  }
  return 1;
}

int facet_discard_shell(Shell *shell) {
  if (shell == nullptr) return 0;
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    walk.step();
    facet_discard_face(face);
  }
  return 1;
}

int facet_discard_face_entry(Face *face) {
  if (face == nullptr) return 0;
  facet_discard_face(face);
  return 1;
}
