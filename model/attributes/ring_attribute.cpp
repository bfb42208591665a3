/*
 * Joins attributes into a circular list and holds a chain of half-edges for each. The constructor
 * splices a new attribute in after an existing one, and lose() takes it out again once its
 * half-edges are gone. An attribute alone has a null ring_next, not a link to itself, so both
 * handle that case separately. Changes to a neighbour are logged on that neighbour.
 */
#include "model/attributes/ring_attribute.h"

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"

int g_type_ring_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(RingAttribute);

RingAttribute::RingAttribute() = default;

RingAttribute::RingAttribute(ModelObject *owner_object, RingAttribute *other) {
  if (other != nullptr) {
    entity_a = other->entity_b;
    flag_a = other->flag_b;
    entity_b = other->entity_a;
    flag_b = other->flag_a;
    // If other is alone, the two now point at each other. If the ring was A, C and other is A, it
    // becomes A, this, C.
    ring_next = other->ring_next != nullptr ? other->ring_next : other;
    other->backup();
    other->ring_next = this;
  }
  link_at_head(owner_object);
}

void RingAttribute::set_side_a(ModelObject *entity, int flag) {
  backup();
  entity_a = entity;
  flag_a = flag;
}

void RingAttribute::set_side_b(ModelObject *entity, int flag) {
  backup();
  entity_b = entity;
  flag_b = flag;
}

// Replaces the pointer without losing the chain held before; lose() will walk only the new one.
void RingAttribute::set_half_edges(HalfEdge *chain) {
  backup();
  half_edges = chain;
}

void RingAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  topology_print_ref(stream, "entity a", entity_a, 0);
  if (stream != nullptr) std::fprintf(stream, "  flag a %s\n", flag_a != 0 ? "set" : "clear");
  topology_print_ref(stream, "entity b", entity_b, 0);
  if (stream != nullptr) std::fprintf(stream, "  flag b %s\n", flag_b != 0 ? "set" : "clear");
  topology_print_ref(stream, "half-edges", half_edges, 1);
  topology_print_ref(stream, "ring next", ring_next, 0);
}

void RingAttribute::collect_references(ObjectList *list) const { SystemAttribute::collect_references(list); }

void RingAttribute::lose() {
  change_require_open_step();
  // The chain is read link by link before each half-edge goes.
  TopologyWalk chain_walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *half_edge = half_edges;
  while (half_edge != nullptr) {
    chain_walk.step();
    HalfEdge *following = half_edge->partner;
    half_edge->lose();
    // The chain may end in null or close on its head. The head is only compared by address here,
    // not read again after it was lost.
    half_edge = following == half_edges ? nullptr : following;
  }
  if (half_edges != nullptr) {
    backup();
    half_edges = nullptr;
  }
  // A lost twin left in the ring would be reached through its predecessor after it is gone.
  if (ring_next != nullptr) {
    TopologyWalk ring_walk(RingAttribute::s_pool, MSG_ATTRIBUTE_RING_BROKEN);
    RingAttribute *predecessor = ring_next;
    // The ring is linked one way, so the predecessor is found by going round from ring_next. In a
    // ring of two the loop body does not run.
    while (predecessor->ring_next != this) {
      ring_walk.step();
      predecessor = predecessor->ring_next;
      // Reaching null or the starting twin again means the ring does not lead back to this
      // attribute.
      if (predecessor == nullptr || predecessor == ring_next) raise_error(MSG_ATTRIBUTE_RING_BROKEN);
    }
    predecessor->backup();
    // Losing A from A, B, C links C to B. Losing A from A, B leaves B with null, the mark of an
    // attribute alone.
    predecessor->ring_next = ring_next == predecessor ? nullptr : ring_next;
    backup();
    ring_next = nullptr;
  }
  // Comes last, as the steps above still back up and change this attribute.
  SystemAttribute::lose();
}

void RingAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
}

void RingAttribute::restore_data() { SystemAttribute::restore_data(); }

void RingAttribute::copy_data(ObjectList *index, const RingAttribute &source) {
  SystemAttribute::copy_data(index, source);
}

void RingAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
