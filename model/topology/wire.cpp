/*
 * Stores a wire's links to the next wire, its first half-edge and its body, and owns its cached
 * box. The setters back the wire up before they change a field. Saving and copying carry the three
 * links but leave the box out.
 */
#include "model/topology/wire.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_refs.h"
#include "runtime/values/box3.h"

MODEL_CLASS_DEFINE(Wire);

Wire::Wire() = default;

Wire::Wire(HalfEdge *first, Wire *next_wire) {
  next = next_wire;
  first_half_edge = first;
}

Wire::~Wire() {
  on_destroy();
  delete box;
}

void Wire::set_next(Wire *wire) {
  backup();
  next = wire;
}

void Wire::set_first_half_edge(HalfEdge *half_edge) {
  backup();
  first_half_edge = half_edge;
}

void Wire::set_body(Body *owner) {
  backup();
  body = owner;
}

// The wire takes over new_box, which must not be the box it already holds, because that one is
// deleted before the new pointer is stored.
void Wire::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

// The body and the next wire are not queued by this call, so printing a single wire leads on to
// its half-edges but not to its neighbours.
void Wire::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "body", body, 0);
  topology_print_ref(stream, "next", next, 0);
  topology_print_ref(stream, "first half-edge", first_half_edge, 1);
  Box3::debug_print(box, "box", stream);
}

void Wire::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, first_half_edge);
  object_list_add(list, body);
}

// The box is cleared after the delete so that the destructor does not free it a second time.
void Wire::lose() {
  change_require_open_step();
  delete box;
  box = nullptr;
  ModelObject::lose();
}

void Wire::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(next, saved);
  obj_write_ref(first_half_edge, saved);
  obj_write_ref(body, saved);
}

// Until the fix-up these fields hold list indexes and must not be followed. They are read in the
// order save_data writes them.
void Wire::restore_data() {
  ModelObject::restore_data();
  next = model_index_as_ref<Wire>(obj_read_ref());
  first_half_edge = model_index_as_ref<HalfEdge>(obj_read_ref());
  body = model_index_as_ref<Body>(obj_read_ref());
}

void Wire::copy_data(ObjectList *index, const Wire &source) {
  ModelObject::copy_data(index, source);
  next = topology_index_ref<Wire>(index, source.next);
  first_half_edge = topology_index_ref<HalfEdge>(index, source.first_half_edge);
  body = topology_index_ref<Body>(index, source.body);
}

// No link is use-counted here, so the plain setters can overwrite the stored indexes.
void Wire::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_next(topology_fix_ref<Wire>(table, next));
  set_first_half_edge(topology_fix_ref<HalfEdge>(table, first_half_edge));
  set_body(topology_fix_ref<Body>(table, body));
}
