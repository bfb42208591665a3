/*
 * Keeps a vertex's edges in one of two forms, a single field or a list attribute, and its point
 * under a use count. Every query looks at the field first and searches for the attribute only when
 * the field is null, so the two must not hold edges at once. Adding a second edge moves both into
 * an attribute, and a removal that leaves one edge moves it back. In copy and restore the
 * references pass through as list indexes until fix_pointers_data resolves them.
 */
#include "model/topology/vertex.h"

#include "model/attributes/vertex_edge_list_attribute.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/topology_refs.h"

MODEL_CLASS_DEFINE(Vertex);

// The vertex's edge list attribute, or null.
static VertexEdgeListAttribute *vertex_edge_list(const Vertex *vertex) {
  return static_cast<VertexEdgeListAttribute *>(
      find_attribute(vertex, g_type_system_attribute, g_type_vertex_edge_list, -1, -1));
}

Vertex::Vertex() = default;

Vertex::Vertex(PointEntity *position) { set_point(position); }

// In the single form only index 0 names an edge. In the list form each call searches the
// attributes again, so edges() is the cheaper way to visit them all.
Edge *Vertex::edge(int i) const {
  if (i < 0) return nullptr;
  if (single_edge != nullptr) return i == 0 ? single_edge : nullptr;
  VertexEdgeListAttribute *list = vertex_edge_list(this);
  return list == nullptr ? nullptr : list->get(i);
}

int Vertex::edge_count() const {
  if (single_edge != nullptr) return 1;
  VertexEdgeListAttribute *list = vertex_edge_list(this);
  return list == nullptr ? 0 : list->count();
}

void Vertex::edges(std::vector<Edge *> &out) const {
  out.clear();
  if (single_edge != nullptr) {
    out.push_back(single_edge);
    return;
  }
  VertexEdgeListAttribute *list = vertex_edge_list(this);
  const int count = list == nullptr ? 0 : list->count();
  for (int i = 0; i < count; ++i) out.push_back(list->get(i));
}

int Vertex::has_edge(const Edge *e) const {
  if (e == nullptr) return 0;
  if (single_edge != nullptr) return single_edge == e ? 1 : 0;
  VertexEdgeListAttribute *list = vertex_edge_list(this);
  return list != nullptr && list->index_of(e) >= 0 ? 1 : 0;
}

// The list goes even when e is null: the field is then null already, and the early return below
// would otherwise leave the old edges in place.
void Vertex::set_edge(Edge *e) {
  if (single_edge == nullptr) {
    if (VertexEdgeListAttribute *list = vertex_edge_list(this); list != nullptr) list->lose();
  }
  if (e == single_edge) return;
  backup();
  single_edge = e;
}

// Adding A to an empty vertex fills the field; adding B then builds a list of A and B and clears
// the field; adding C goes into that list. Null, or the edge the field already holds, changes
// nothing.
void Vertex::add_edge(Edge *e) {
  if (e == nullptr) return;
  if (single_edge != nullptr) {
    if (single_edge == e) return;
    backup();
    new VertexEdgeListAttribute(this, single_edge, e);
    single_edge = nullptr;
    return;
  }
  if (VertexEdgeListAttribute *list = vertex_edge_list(this); list != nullptr) {
    list->add(e);
    return;
  }
  backup();
  single_edge = e;
}

void Vertex::remove_edge(Edge *e) {
  if (e == nullptr) return;
  if (single_edge != nullptr) {
    if (single_edge != e) return;
    backup();
    single_edge = nullptr;
    return;
  }
  VertexEdgeListAttribute *list = vertex_edge_list(this);
  if (list == nullptr) return;
  // A non-null result is the one edge that goes back into the field; null leaves the field as it
  // is.
  if (Edge *left = list->remove(e); left != nullptr) {
    backup();
    single_edge = left;
  }
}

void Vertex::set_point(PointEntity *position) {
  // Without this test, setting the held point again would release its use before adding the new
  // one, and that might be the last use.
  if (position == point) return;
  if (point != nullptr) point->release();
  backup();
  point = position;
  if (position != nullptr) position->add_use();
}

void Vertex::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  const int count = edge_count();
  // A vertex without edges still prints a line, "edge none". There is no early return for a null
  // stream, because topology_print_ref numbers the objects even then.
  if (count == 0) topology_print_ref(stream, "edge", nullptr, 1);
  for (int i = 0; i < count; ++i) {
    Edge *e = edge(i);
    topology_print_ref(stream, i == 0 ? "edge" : "and edge", e, 1);
    if (e != nullptr) topology_print_ref(stream, "  its half-edge", e->half_edge, 1);
  }
  topology_print_ref(stream, "point", point, 1);
}

// Edges held in a list attribute are not added here, since the field is null in that form.
void Vertex::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, single_edge);
  object_list_add(list, point);
}

void Vertex::lose() {
  // Checked before the release, so that a refused call leaves the point and its use count alone.
  change_require_open_step();
  set_point(nullptr);
  ModelObject::lose();
}

void Vertex::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  obj_write_ref(single_edge, saved);
  obj_write_ref(point, saved);
}

// The two reads must keep the order of the writes in save_data: edge, then point.
void Vertex::restore_data() {
  ModelObject::restore_data();
  single_edge = model_index_as_ref<Edge>(obj_read_ref());
  point = model_index_as_ref<PointEntity>(obj_read_ref());
}

void Vertex::copy_data(ObjectList *index, const Vertex &source) {
  ModelObject::copy_data(index, source);
  single_edge = topology_index_ref<Edge>(index, source.single_edge);
  point = topology_index_ref<PointEntity>(index, source.point);
}

void Vertex::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  // The edge is stored straight: the vertex's form does not change in a fix-up.
  single_edge = topology_fix_ref<Edge>(table, single_edge);
  PointEntity *entity = topology_fix_ref<PointEntity>(table, point);
  // The field still held a list index, which set_point would try to release as an object, so it is
  // cleared first. It also stays null when the index names nothing.
  point = nullptr;
  if (entity == nullptr) return;
  // When uses are being recounted the point gains one through set_point; otherwise it is stored
  // without touching its count.
  if (g_recount_uses != 0) {
    set_point(entity);
  } else {
    backup();
    point = entity;
  }
}
