#pragma once
// ParamCurveEntity: the use-counted model object through which a half-edge on a parametric face
// reaches its image in the face's parameter plane. It either owns that parameter curve (index 0)
// or refers to parameter curve |index| (1 for the first surface, 2 for the second) that its
// curve entity's definition keeps, running against it for a negative index, displaced by an
// offset of its own; a referring entity holds one use of its curve entity.

#include "geometry/curves/param_curve_def.h"
#include "geometry/curves/param_curve_impl.h"
#include "geometry/entities/embedded_definition.h"
#include "model/objects/model_class.h"
#include "runtime/values/param2.h"

class CurveEntity;

extern int g_type_param_curve_entity;

// The reference offset of a new entity, in both components.
constexpr double PARAM_CURVE_ENTITY_DEFAULT_OFFSET = PARAM_CURVE_DEFAULT_OFFSET;

struct ParamCurveEntityFields {
  int use_count;  // half-edges holding a use; 0 after construction
  int index;      // 0: owns its definition; else the referenced curve's parameter curve, signed
  EmbeddedDefinition<ParamCurveDef> own;  // while index is 0; kept empty otherwise
  CurveEntity *curve;                     // while index is not 0; one use held
  ParamVec2 reference_offset;             // added to the referenced parameter curve's offset
  // The backup's bytes name the same implementation, so it holds a use of its own; it holds no
  // use of the curve, whose own backup restores its count.
  void prepare_backup() { shared_def_retain(own.get()->implementation()); }
};

class ParamCurveEntity final
    : public ModelClass<ParamCurveEntity, ModelObject, ParamCurveEntityFields> {
  MODEL_CLASS_STATICS(ParamCurveEntity, "ParamCurveEntity", g_type_param_curve_entity);

 public:
  // Owning an empty definition.
  ParamCurveEntity();
  // Owning a copy of the definition (sharing its implementation).
  explicit ParamCurveEntity(const ParamCurveDef *definition);
  // Referring to parameter curve n of curve (reversed when reversed is non-zero), displaced by
  // offset (null: the default); the curve, when given, gains a use.
  ParamCurveEntity(CurveEntity *curve, int n, int reversed, const ParamVec2 *offset);
  ~ParamCurveEntity() override;

  int uses() const { return use_count; }
  int reference_index() const { return index; }
  CurveEntity *referenced_curve() const { return curve; }
  const ParamVec2 &offset() const { return reference_offset; }
  const ParamCurveDef *own_definition() const { return own.get(); }

  // Logged: one more use; one use fewer, the entity lost when the count reaches exactly 0.
  void add_use();
  void release();

  // The effective definition into out: the own one, or the referenced curve's parameter curve
  // displaced by the reference offset; the empty definition when the curve keeps no such curve.
  ParamCurveDef *definition(ParamCurveDef *out) const;
  // A new heap copy of the effective definition transformed by t, then reversed when reversed is
  // non-zero; the caller deletes it. Null when the referenced curve keeps no such parameter
  // curve. The entity is not changed.
  ParamCurveDef *transformed_definition(const Transform *t, int reversed) const;

  // Logged: owns a copy of definition from now on; a referenced curve is released.
  void set_definition(const ParamCurveDef *definition);
  // Logged: refers to parameter curve n of curve, as the referring constructor. The new curve
  // gains its use before the old one is released, so setting the same curve again keeps it.
  void set_reference(CurveEntity *new_curve, int n, int reversed, const ParamVec2 *offset);
  // Logged: a referring entity negates its index, an owning one reverses its definition.
  void reverse();
  // Logged for an owning entity, which transforms its definition; a referring one follows its
  // curve and is left unchanged.
  void transform(const Transform *t);
  // Adds d to the offset in force (the own definition's or the reference offset); not logged.
  void shift_offset(const ParamVec2 *d);

  // A referring entity releases its curve before the entity itself goes.
  void lose() override;
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const ParamCurveEntity &source);
  void fix_pointers_data(ModelObject **table);
};
