#pragma once
// Visiting the intersection point attributes an object holds, with a guard against a corrupt
// attribute chain.
#include "model/attributes/attribute.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"

// Every IntersectionPointAttribute of the owner.
template <class Visit>
void for_each_hits_attribute(const ModelObject *owner, Visit visit) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Attribute *found = find_attribute(owner, g_type_system_attribute, g_type_intersection_point_attribute, -1, -1);
       found != nullptr;
       found = find_next_attribute(found, g_type_system_attribute, g_type_intersection_point_attribute, -1, -1)) {
    guard.step(found);
    visit(static_cast<IntersectionPointAttribute *>(found));
  }
}
