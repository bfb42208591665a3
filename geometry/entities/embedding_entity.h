#pragma once
// EmbeddingEntity: the entity operations and the debug numbering of a geometry entity kind that embeds its
// definition by value (EmbeddedDefinition), written once for every such kind of curve and surface.
//
// A kind derives from EmbeddingEntity<Kind, Parent, KindFields, Definition, &KindFields::member>
// in place of ModelClass<Kind, Parent, KindFields>; Parent is CurveEntity or SurfaceEntity. The
// kind still declares its own model data routines and its debug print, as every model class does,
// and constructs and destroys the definition itself.

#include <type_traits>
#include <utility>

#include "geometry/entities/embedded_definition.h"
#include "model/objects/model_class.h"
#include "runtime/values/transform.h"

template <class T, class Parent, class Fields, class Definition,
          EmbeddedDefinition<Definition> Fields::*embedded>
class EmbeddingEntity : public ModelClass<T, Parent, Fields> {
 public:
  // CurveDef or SurfaceDef: the definition class the parent's operations answer.
  using DefinitionBase =
      std::remove_cvref_t<decltype(*std::declval<const Parent &>().definition())>;

  const DefinitionBase *definition() const override { return stored().get(); }
  DefinitionBase *definition_for_update() override {
    this->backup();
    return stored().get();
  }
  DefinitionBase *transformed_definition(const Transform *t, int reversed) const override {
    return stored().transformed_copy(t, reversed);
  }
  void transform(const Transform *t) override {
    this->backup();
    stored().get()->transform(t);
  }
  // Entities of every kind of a parent share one debug numbering.
  int debug_index(int add) override { return this->entity_debug_index(add); }

 protected:
  EmbeddingEntity() = default;

 private:
  EmbeddedDefinition<Definition> &stored() { return static_cast<Fields &>(*this).*embedded; }
  const EmbeddedDefinition<Definition> &stored() const {
    return static_cast<const Fields &>(*this).*embedded;
  }
};
