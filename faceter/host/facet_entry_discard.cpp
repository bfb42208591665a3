/*
 * Drops facets by walking down the topology, body to regions to shells to faces, each level
 * calling the next until facet_discard_face does the work. The exported entries run the same walks
 * behind an argument check and the entry guard, while kernel callers use facet_discard_body_faces
 * unguarded.
 */
#include "faceter/host/facet_entry_discard.h"

#include <new>

#include "faceter/host/facet_discard.h"
#include "faceter/host/facet_entry_guard.h"
#include "model/objects/argument_checks.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "platform/structured_exception.h"
#include "runtime/messages/message_codes.h"

namespace {

void discard_shell(Shell *shell) {
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    // Stepping comes before the discard, so if the walk raises its error this face is untouched,
    // though earlier ones stay discarded.
    walk.step();
    facet_discard_face(face);
  }
}

void discard_region(Region *region) {
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    discard_shell(shell);
  }
}

template <class Entity>
int guarded(Entity *entity, void (*check)(const ModelObject *), void (*discard)(Entity *)) {
  // No on_error is passed, so an error partway answers 0 without restoring the faces already done.
  return facet_entry_guarded([&] {
    // Must come first: discard_region and discard_shell dereference the entity without a null
    // test.
    check(entity);
    discard(entity);
    return 1;
  });
}

}  // namespace

void facet_discard_body_faces(Body *body) {
  // Null is quietly nothing to do here; through facet_discard_body the check refuses it first,
  // giving 0.
  if (body == nullptr) return;
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    discard_region(region);
  }
}

extern "C" {

int facet_discard_body(Body *body) { return guarded(body, check_body_arg, facet_discard_body_faces); }
int facet_discard_region(Region *region) { return guarded(region, check_region_arg, discard_region); }
int facet_discard_shell(Shell *shell) { return guarded(shell, check_shell_arg, discard_shell); }
int facet_discard_face_entry(Face *face) { return guarded(face, check_face_arg, facet_discard_face); }

}  // extern "C"
