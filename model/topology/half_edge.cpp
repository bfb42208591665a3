/*
 * Maintains the oriented uses of edges: their place in the ring of a loop or wire, their place
 * among the other uses of the same edge, and their parameter curve. The linking constructor joins
 * both kinds of ring, but the owner is set afterwards, as the Loop constructor does for a whole
 * ring. Direction is never stored as vertices; it is worked out from the sense and the edge.
 * Parameter curves are use-counted and may be shared, so they are copied before being changed in
 * place.
 */
#include "model/topology/half_edge.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/loop.h"
#include "model/topology/shell.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/topology_refs.h"
#include "model/topology/wire.h"

MODEL_CLASS_DEFINE(HalfEdge);

HalfEdge::HalfEdge() = default;

// Either neighbour may be null, and a null edge skips the partner ring. The neighbours are updated
// through their setters, so they are backed up before they change.
HalfEdge::HalfEdge(Edge *used_edge, int use_sense, HalfEdge *previous_half_edge, HalfEdge *next_half_edge) {
  next = next_half_edge;
  previous = previous_half_edge;
  edge = used_edge;
  sense = use_sense;
  if (used_edge != nullptr) {
    // Right after the edge's first half-edge, so that two half-edges point at each other.
    HalfEdge *first = used_edge->half_edge;
    // The first use A has a null partner. A second use B gets partner A and A gets B. A third use
    // C takes A's partner B and A then points at C, giving A, C, B and back to A.
    if (first == nullptr) {
      used_edge->set_half_edge(this);
      partner = nullptr;
    } else {
      // A's old partner must be read before set_partner overwrites it, or the rest of the ring
      // would be cut off.
      partner = first->partner != nullptr ? first->partner : first;
      first->set_partner(this);
    }
  }
  if (previous_half_edge != nullptr) previous_half_edge->set_next(this);
  if (next_half_edge != nullptr) next_half_edge->set_previous(this);
}

Vertex *HalfEdge::start_vertex() const { return start_vertex_as(0); }

Vertex *HalfEdge::end_vertex() const { return end_vertex_as(0); }

Vertex *HalfEdge::start_vertex_as(int flag) const {
  if (edge == nullptr) return nullptr;
  // The two reversals cancel out: sense 1 with flag 0 starts at the edge's end vertex, sense 1
  // with flag 1 at its start vertex.
  const bool reversed = (sense != 0) != (flag != 0);
  return reversed ? edge->end_vertex : edge->start_vertex;
}

Vertex *HalfEdge::end_vertex_as(int flag) const {
  if (edge == nullptr) return nullptr;
  // Same test as in start_vertex_as with the vertices swapped, so the two always name opposite
  // ends of the edge.
  const bool reversed = (sense != 0) != (flag != 0);
  return reversed ? edge->start_vertex : edge->end_vertex;
}

// The one owner field serves three classes, so its class is checked before the cast.
Loop *HalfEdge::loop() const { return topology_is<Loop>(owner) ? static_cast<Loop *>(owner) : nullptr; }
Wire *HalfEdge::wire() const { return topology_is<Wire>(owner) ? static_cast<Wire *>(owner) : nullptr; }
Shell *HalfEdge::shell() const { return topology_is<Shell>(owner) ? static_cast<Shell *>(owner) : nullptr; }

void HalfEdge::set_next(HalfEdge *half_edge) {
  backup();
  next = half_edge;
}

void HalfEdge::set_previous(HalfEdge *half_edge) {
  backup();
  previous = half_edge;
}

// Pairs with set_previous_or_next: called on a with b and on b with a under the same flag, they
// link a before b for flag 0 and b before a for flag 1.
void HalfEdge::set_next_or_previous(HalfEdge *other, int flag) {
  if (flag != 0) {
    set_previous(other);
  } else {
    set_next(other);
  }
}

void HalfEdge::set_previous_or_next(HalfEdge *other, int flag) {
  if (flag != 0) {
    set_next(other);
  } else {
    set_previous(other);
  }
}

void HalfEdge::set_partner(HalfEdge *half_edge) {
  backup();
  partner = half_edge;
}

void HalfEdge::set_edge(Edge *used_edge) {
  backup();
  edge = used_edge;
}

void HalfEdge::set_sense(int use_sense) {
  backup();
  sense = use_sense;
}

// Replaces the owner whatever its class, so setting a loop also drops a former wire or shell.
void HalfEdge::set_owner(ModelObject *new_owner) {
  backup();
  owner = new_owner;
}

void HalfEdge::set_loop(Loop *owner_loop) { set_owner(owner_loop); }
void HalfEdge::set_wire(Wire *owner_wire) { set_owner(owner_wire); }
void HalfEdge::set_shell(Shell *owner_shell) { set_owner(owner_shell); }

// Leaves early for the curve already held, since releasing its only use first would lose it.
void HalfEdge::set_param_curve(ParamCurveEntity *curve) {
  if (curve == param_curve) return;
  backup();
  topology_release(param_curve);
  param_curve = curve;
  topology_add_use(curve);
}

// A use count at which the parameter curve is shared with another half-edge.
constexpr int HALF_EDGE_SHARED_USES = 2;

void HalfEdge::unshare_param_curve() {
  // With one use the curve is already this half-edge's own and stays. With two, the copy is set
  // here and the old curve keeps its other use.
  if (param_curve == nullptr || topology_use_count(param_curve) < HALF_EDGE_SHARED_USES) return;
  set_param_curve(topology_unshared_copy(param_curve));
}

void HalfEdge::reverse() {
  // Any nonzero sense counts as reversed and becomes 0.
  set_sense(sense == 0 ? 1 : 0);
  if (param_curve == nullptr) return;
  // Must come before the reversal, or other half-edges sharing the curve would have theirs turned
  // round as well.
  unshare_param_curve();
  topology_reverse(param_curve);
}

void HalfEdge::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "owner", owner, 0);
  topology_print_ref(stream, "partner", partner, 0);
  topology_print_ref(stream, "previous", previous, 1);
  topology_print_ref(stream, "next", next, 1);
  topology_print_ref(stream, "edge", edge, 1);
  if (stream != nullptr) std::fprintf(stream, "  sense %s\n", sense != 0 ? "reversed" : "forward");
  topology_print_ref(stream, "parameter curve", topology_object(param_curve), 1);
}

void HalfEdge::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, previous);
  object_list_add(list, partner);
  object_list_add(list, edge);
  object_list_add(list, owner);
  object_list_add(list, topology_object(param_curve));
}

// Drops the curve's use but leaves both rings alone; leave_partner_ring takes a half-edge out of
// its edge's ring.
void HalfEdge::lose() {
  change_require_open_step();
  set_param_curve(nullptr);
  ModelObject::lose();
}

// The sense is a plain integer between the edge and owner references, and restore_data must read
// it at that same place.
void HalfEdge::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(next, saved);
  obj_write_ref(previous, saved);
  obj_write_ref(partner, saved);
  obj_write_ref(edge, saved);
  ms_write_int(sense);
  obj_write_ref(owner, saved);
  obj_write_ref(topology_object(param_curve), saved);
}

// Only the sense is final after this; the links and the curve hold file indices.
void HalfEdge::restore_data() {
  ModelObject::restore_data();
  next = model_index_as_ref<HalfEdge>(obj_read_ref());
  previous = model_index_as_ref<HalfEdge>(obj_read_ref());
  partner = model_index_as_ref<HalfEdge>(obj_read_ref());
  edge = model_index_as_ref<Edge>(obj_read_ref());
  sense = ms_read_int();
  owner = model_index_as_ref<ModelObject>(obj_read_ref());
  param_curve = model_index_as_ref<ParamCurveEntity>(obj_read_ref());
}

// The curve is mapped like any other reference, without gaining a use.
void HalfEdge::copy_data(ObjectList *index, const HalfEdge &source) {
  ModelObject::copy_data(index, source);
  next = topology_index_ref<HalfEdge>(index, source.next);
  previous = topology_index_ref<HalfEdge>(index, source.previous);
  partner = topology_index_ref<HalfEdge>(index, source.partner);
  edge = topology_index_ref<Edge>(index, source.edge);
  sense = source.sense;
  owner = topology_index_ref<ModelObject>(index, source.owner);
  param_curve = topology_index_ref<ParamCurveEntity>(index, topology_object(source.param_curve));
}

void HalfEdge::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_next(topology_fix_ref<HalfEdge>(table, next));
  set_previous(topology_fix_ref<HalfEdge>(table, previous));
  set_partner(topology_fix_ref<HalfEdge>(table, partner));
  set_edge(topology_fix_ref<Edge>(table, edge));
  // The owner has no single class to resolve to, so it is fetched as a plain object and checked
  // against the three allowed ones. A null owner is accepted.
  ModelObject *holder = restore_ref_to_object(table, model_ref_as_index(owner));
  if (holder != nullptr && !topology_is<Loop>(holder) && !topology_is<Wire>(holder) && !topology_is<Shell>(holder)) {
    raise_error(MSG_MODEL_FILE_BAD_INDEX);
  }
  set_owner(holder);
  ParamCurveEntity *entity = topology_as_param_curve(restore_ref_to_object(table, model_ref_as_index(param_curve)));
  // Cleared because it holds an index, which set_param_curve would otherwise release as if it were
  // a curve.
  param_curve = nullptr;
  if (entity == nullptr) return;
  if (g_recount_uses != 0) {
    set_param_curve(entity);
  } else {
    // The use is not counted on this path, so the curve is stored without set_param_curve.
    backup();
    param_curve = entity;
  }
}
