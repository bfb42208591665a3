#pragma once
// CurveEntity: the use-counted model object through which an edge reaches its curve. A kind
// (line_curve.h, ellipse_curve.h, end_data_curve.h, and the spline kind) embeds one CurveDef by
// value; the rest of the kernel evaluates an edge's geometry through definition().
//
// Use counting: every holder (an edge, a parameter-curve entity that refers to the curve) holds
// one use through add_use and gives it back through release; the last release loses the entity.
// Every count change is logged first, so roll-back restores counts.
//
// A kind follows the model-class pattern (model/objects/model_class.h) with CurveEntity as Parent; its
// fields struct holds an EmbeddedDefinition of its definition class. It takes the first four
// entity operations below from EmbeddingEntity (geometry/entities/embedding_entity.h), overrides the box
// where it can do better than the end points, constructs the definition in every constructor and
// destroys it in its destructor; its debug_index answers entity_debug_index.

#include <cstdio>

#include "model/objects/model_class.h"
#include "runtime/values/box3.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class CurveEvaluator;

extern int g_type_curve_entity;

struct CurveEntityFields {
  int use_count;  // holders of a use; 0 after construction
};

class CurveEntity : public ModelClass<CurveEntity, ModelObject, CurveEntityFields> {
  MODEL_CLASS_STATICS(CurveEntity, "CurveEntity", g_type_curve_entity);

 public:
  CurveEntity() = default;
  ~CurveEntity() override;

  // The five entity operations, after the thirteen of ModelObject.

  // The embedded definition, for reading; null in the base.
  virtual const CurveDef *definition() const;
  // Backs the entity up, then answers the embedded definition for changing in place.
  virtual CurveDef *definition_for_update();
  // A new heap copy of the definition transformed by t, then reversed when reversed is non-zero;
  // the caller deletes it. The entity is not changed.
  virtual CurveDef *transformed_definition(const Transform *t, int reversed) const;
  // Backs the entity up, then transforms the definition. Callers notify the attributes first.
  virtual void transform(const Transform *t);
  // Box of the curve between the two end positions (an edge's vertices, swapped when the edge
  // runs against its curve), transformed; the empty box when either is missing. The base boxes
  // the two end positions, exact for a line.
  virtual Box3 *box(Box3 *out, const Point3 *start, const Point3 *end, const Transform *t) const;

  // The topology's name for the box of the piece between two end positions.
  Box3 *box_between(Box3 *out, const Point3 *start, const Point3 *end, const Transform *t) const {
    return box(out, start, end, t);
  }
  // A heap evaluator of the curve under t, reversed when reversed is non-zero; the caller deletes
  // it. Defined with the evaluator (geometry/curves/curve_evaluator.cpp), the layer that knows
  // definitions; topology itself never evaluates.
  CurveEvaluator *make_evaluator(const Transform *t, int reversed) const;

  // Logged: one more use.
  void add_use();
  // Logged: one use fewer; the entity is lost when the count reaches exactly 0.
  void release();
  int uses() const { return use_count; }

  // The one debug numbering of curve entities of every kind; each kind answers debug_index
  // through it.
  int entity_debug_index(int add) {
    return debug_list_index(&CurveEntity::s_debug_list, CurveEntity::s_class_name, this, add);
  }

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const CurveEntity &source);
  void fix_pointers_data(ModelObject **table);
};
