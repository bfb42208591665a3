#pragma once
// IntersectionVertexAttribute: where a vertex made at an intersection point lies on each of the two
// bodies, and the vertex that stands for it in the other body. Meaningful only inside one boolean
// operation: a model file keeps none of it.

#include "model/attributes/system_attribute.h"

class CurveCurveHit;
class Vertex;

extern int g_type_intersection_vertex_attribute;

// The parameter of a side made by restore and copy; nothing reads it before the sides are set.
constexpr double INTERSECTION_VERTEX_DEFAULT_PARAM = 0.0;

struct IntersectionVertexSide {
  ModelObject *entity;  // an Edge of that body, another entity, or null
  double param;         // the parameter on entity when it is an Edge
  CurveCurveHit *hit;
};

struct IntersectionVertexAttributeFields {
  IntersectionVertexSide side_a;
  IntersectionVertexSide side_b;
  Vertex *twin_vertex;  // null until made
};

class IntersectionVertexAttribute final
    : public ModelClass<IntersectionVertexAttribute, SystemAttribute, IntersectionVertexAttributeFields> {
  MODEL_CLASS_STATICS(IntersectionVertexAttribute, "IntersectionVertexAttribute", g_type_intersection_vertex_attribute);

 public:
  IntersectionVertexAttribute();
  IntersectionVertexAttribute(ModelObject *owner, ModelObject *entity_a, double param_a, CurveCurveHit *hit_a,
                              ModelObject *entity_b, double param_b, CurveCurveHit *hit_b);
  // On source's twin vertex (which must be set), the sides swapped, pointing back at source's owner.
  explicit IntersectionVertexAttribute(const IntersectionVertexAttribute *source);

  void set_side_a(ModelObject *entity, double param, CurveCurveHit *hit);
  void set_side_b(ModelObject *entity, double param, CurveCurveHit *hit);
  void set_twin_vertex(Vertex *vertex);
  // Called by the hits' owner before it frees them.
  void clear_hit_a();
  void clear_hit_b();

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const IntersectionVertexAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
