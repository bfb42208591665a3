/*
 * Records where an intersection vertex lies on two bodies and can mirror that record onto the twin
 * vertex. The filling constructors write the fields before linking the attribute to its owner.
 * Later changes go through setters that call backup() first, so a roll-back can bring the old
 * values back. Copying, like saving, passes on only the SystemAttribute part.
 */
#include "model/attributes/intersection_vertex_attribute.h"

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/edge.h"
#include "model/topology/topology_refs.h"
#include "model/topology/vertex.h"

int g_type_intersection_vertex_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(IntersectionVertexAttribute);

IntersectionVertexAttribute::IntersectionVertexAttribute() {
  side_a.param = INTERSECTION_VERTEX_DEFAULT_PARAM;
  side_b.param = INTERSECTION_VERTEX_DEFAULT_PARAM;
}

IntersectionVertexAttribute::IntersectionVertexAttribute(ModelObject *owner_object, ModelObject *entity_a,
                                                         double param_a, CurveCurveHit *hit_a, ModelObject *entity_b,
                                                         double param_b, CurveCurveHit *hit_b) {
  side_a = {entity_a, param_a, hit_a};
  side_b = {entity_b, param_b, hit_b};
  link_at_head(owner_object);
}

// The source needs its twin set beforehand, because that vertex becomes the owner here. With
// source sides (E, 0.25) and (F, 0.0), this attribute gets side a = (F, 0.0) and side b = (E,
// 0.25). The hit pointers are shared with source, not duplicated.
IntersectionVertexAttribute::IntersectionVertexAttribute(const IntersectionVertexAttribute *source) {
  side_a = source->side_b;
  side_b = source->side_a;
  // A source owner that is not a Vertex leaves the back pointer null.
  twin_vertex = topology_is<Vertex>(source->owner) ? static_cast<Vertex *>(source->owner) : nullptr;
  link_at_head(source->twin_vertex);
}

void IntersectionVertexAttribute::set_side_a(ModelObject *entity, double param, CurveCurveHit *hit) {
  backup();
  side_a = {entity, param, hit};
}

void IntersectionVertexAttribute::set_side_b(ModelObject *entity, double param, CurveCurveHit *hit) {
  backup();
  side_b = {entity, param, hit};
}

void IntersectionVertexAttribute::set_twin_vertex(Vertex *vertex) {
  backup();
  twin_vertex = vertex;
}

// Drops only the pointer; entity and parameter stay. A mirrored attribute holds the same hit as
// its side b and has to be cleared separately.
void IntersectionVertexAttribute::clear_hit_a() {
  backup();
  side_a.hit = nullptr;
}

void IntersectionVertexAttribute::clear_hit_b() {
  backup();
  side_b.hit = nullptr;
}

static void intersection_vertex_print_side(FILE *stream, const char *label, const IntersectionVertexSide &side) {
  topology_print_ref(stream, label, side.entity, 0);
  // The parameter has a meaning only on an Edge, so other entities print without one.
  if (stream != nullptr && topology_is<Edge>(side.entity)) std::fprintf(stream, "  parameter %.14g\n", side.param);
}

void IntersectionVertexAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  intersection_vertex_print_side(stream, "side a", side_a);
  intersection_vertex_print_side(stream, "side b", side_b);
}

void IntersectionVertexAttribute::collect_references(ObjectList *list) const {
  SystemAttribute::collect_references(list);
}

void IntersectionVertexAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
}

void IntersectionVertexAttribute::restore_data() { SystemAttribute::restore_data(); }

void IntersectionVertexAttribute::copy_data(ObjectList *index, const IntersectionVertexAttribute &source) {
  SystemAttribute::copy_data(index, source);
}

void IntersectionVertexAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
