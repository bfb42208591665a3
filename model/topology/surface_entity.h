#pragma once
// SurfaceEntity: the use-counted model object through which a face reaches its surface. A kind
// (plane, cone, sphere, torus and spline surfaces) embeds one SurfaceDef by value; the rest of the
// kernel evaluates a face's geometry through definition().
//
// Use counting: every face holds one use through add_use and gives it back through release; the
// last release loses the entity. Every count change is logged first, so roll-back restores counts.
//
// A kind follows the model-class pattern (model/objects/model_class.h) with SurfaceEntity as Parent; its
// fields struct holds an EmbeddedDefinition (geometry/entities/embedded_definition.h) of its definition
// class. It takes the first four entity operations below from EmbeddingEntity
// (geometry/entities/embedding_entity.h), overrides the box where it bounds its faces more tightly,
// constructs the definition in every constructor and destroys it in its destructor; its
// debug_index answers entity_debug_index.

#include <cstdio>

#include "model/objects/model_class.h"
#include "runtime/values/box3.h"
#include "runtime/values/transform.h"

class Loop;
class SurfaceDef;

extern int g_type_surface_entity;

struct SurfaceEntityFields {
  int use_count;  // faces holding a use; 0 after construction
};

class SurfaceEntity : public ModelClass<SurfaceEntity, ModelObject, SurfaceEntityFields> {
  MODEL_CLASS_STATICS(SurfaceEntity, "SurfaceEntity", g_type_surface_entity);

 public:
  SurfaceEntity() = default;
  ~SurfaceEntity() override;

  // The five entity operations, after the thirteen of ModelObject.

  // The embedded definition, for reading; null in the base.
  virtual const SurfaceDef *definition() const;
  // Backs the entity up, then answers the embedded definition for changing in place.
  virtual SurfaceDef *definition_for_update();
  // A new heap copy of the definition transformed by t, then reversed when reversed is non-zero;
  // the caller deletes it. The entity is not changed.
  virtual SurfaceDef *transformed_definition(const Transform *t, int reversed) const;
  // Backs the entity up, then transforms the definition. Callers notify the attributes first.
  // Nothing in the base.
  virtual void transform(const Transform *t);
  // Box of a face on the surface bounded by the chain of loops from first_loop (each loop's
  // next); the base unites the loops' boxes, the empty box when there is no loop.
  virtual Box3 *box(Box3 *out, const Loop *first_loop) const;

  // The topology's name for the box of the surface bounded by a loop list.
  Box3 *bounded_box(Box3 *out, const Loop *first_loop) const { return box(out, first_loop); }

  // Logged: one more use.
  void add_use();
  // Logged: one use fewer; the entity is lost when the count reaches exactly 0.
  void release();
  int uses() const { return use_count; }

  // The one debug numbering of surface entities of every kind; each kind answers debug_index
  // through it.
  int entity_debug_index(int add) {
    return debug_list_index(&SurfaceEntity::s_debug_list, SurfaceEntity::s_class_name, this, add);
  }

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const SurfaceEntity &source);
  void fix_pointers_data(ModelObject **table);
};

// The union of the boxes of the loops of the chain from first_loop, untransformed; the empty box
// for null. Answered by the topology's loop boxes.
Box3 *surface_loop_chain_box(Box3 *out, const Loop *first_loop);
