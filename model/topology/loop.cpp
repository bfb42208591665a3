/*
 * Keeps a loop's links to its face, its sibling loops and its ring of half-edges, with an optional
 * box it owns. The constructor claims the ring by making the loop the owner of each member, while
 * the face claims its loops in its own constructors. Setters change a single link each, so the
 * caller keeps both sides in agreement.
 */
#include "model/topology/loop.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "runtime/values/box3.h"

MODEL_CLASS_DEFINE(Loop);

Loop::Loop() = default;

// Ends at a null link as well as on return to first, so an open chain is accepted too. The face
// stays unset here.
Loop::Loop(HalfEdge *first, Loop *next_loop) {
  next = next_loop;
  first_half_edge = first;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *half_edge = first;
  while (half_edge != nullptr) {
    walk.step();
    half_edge->set_loop(this);
    half_edge = half_edge->next;
    // Tested after the step, since at the start the current half-edge is first itself.
    if (half_edge == first) break;
  }
}

Loop::~Loop() {
  on_destroy();
  delete box;
}

void Loop::set_next(Loop *loop) {
  backup();
  next = loop;
}

// Moves only the starting point; half-edges of a new ring still need set_loop.
void Loop::set_first_half_edge(HalfEdge *half_edge) {
  backup();
  first_half_edge = half_edge;
}

void Loop::set_face(Face *owner) {
  backup();
  face = owner;
}

// The old box is freed, so new_box must not be the one already held.
void Loop::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

void Loop::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  topology_print_ref(stream, "face", face, 0);
  topology_print_ref(stream, "next", next, 0);
  topology_print_ref(stream, "first half-edge", first_half_edge, 1);
  Box3::debug_print(box, "box", stream);
}

void Loop::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, next);
  object_list_add(list, first_half_edge);
  object_list_add(list, face);
}

// Half-edges are not lost with the loop; a caller that wants them gone can gather them with
// loop_ring beforehand.
void Loop::lose() {
  change_require_open_step();
  delete box;
  box = nullptr;
  ModelObject::lose();
}

void Loop::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(next, saved);
  obj_write_ref(first_half_edge, saved);
  obj_write_ref(face, saved);
}

// Follows the order of save_data; all three fields hold indices until fix_pointers_data.
void Loop::restore_data() {
  ModelObject::restore_data();
  next = model_index_as_ref<Loop>(obj_read_ref());
  first_half_edge = model_index_as_ref<HalfEdge>(obj_read_ref());
  face = model_index_as_ref<Face>(obj_read_ref());
}

void Loop::copy_data(ObjectList *index, const Loop &source) {
  ModelObject::copy_data(index, source);
  next = topology_index_ref<Loop>(index, source.next);
  first_half_edge = topology_index_ref<HalfEdge>(index, source.first_half_edge);
  face = topology_index_ref<Face>(index, source.face);
}

void Loop::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_next(topology_fix_ref<Loop>(table, next));
  set_first_half_edge(topology_fix_ref<HalfEdge>(table, first_half_edge));
  set_face(topology_fix_ref<Face>(table, face));
}
