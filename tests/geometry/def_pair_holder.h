#pragma once
// DefPairHolder: a test-only model object with two definition fields, so that a model file or a
// journal carries definitions the way an entity does. Traits give the definition type, the
// registered class name, the type-code cell and how one field is saved, restored and copied:
//
//   struct Traits {
//     using Def = CurveDef;
//     static constexpr const char *k_class_name = "...";
//     static constexpr int *k_type_code = &g_type_...;
//     static void save(const Def *def);   // a null field included
//     static Def *restore();
//     static Def *clone(const Def *def);  // null for null
//   };
//
// One test source defines each holder's pool and registration with DEF_PAIR_HOLDER_DEFINE.

#include <cstdio>

#include "model/files/model_stream_facade.h"
#include "model/objects/model_class.h"

template <class Def>
struct DefPairHolderFields {
  Def *first;   // owned; may be null
  Def *second;  // owned; may be null
};

template <class Traits>
class DefPairHolder final
    : public ModelClass<DefPairHolder<Traits>, ModelObject, DefPairHolderFields<typename Traits::Def>> {
  MODEL_CLASS_STATICS(DefPairHolder, Traits::k_class_name, *Traits::k_type_code);

 public:
  DefPairHolder() = default;
  ~DefPairHolder() override {
    this->on_destroy();
    delete this->first;
    delete this->second;
  }
  void debug_print(FILE *stream) const override { ModelObject::debug_print(stream); }
  void collect_references(ObjectList *list) const override { ModelObject::collect_references(list); }
  void save_data(ObjectList *saved) const {
    ms_write_name(s_class_name);
    ModelObject::save_data(saved);
    Traits::save(this->first);
    Traits::save(this->second);
  }
  void restore_data() {
    ModelObject::restore_data();
    this->first = Traits::restore();
    this->second = Traits::restore();
  }
  void copy_data(ObjectList *index, const DefPairHolder &source) {
    ModelObject::copy_data(index, source);
    this->first = Traits::clone(source.first);
    this->second = Traits::clone(source.second);
  }
  void fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
};

// MODEL_CLASS_DEFINE for a holder: its statics are explicit specialisations, so that they are
// initialised in the order of their source like any other class's.
#define DEF_PAIR_HOLDER_DEFINE(Holder)                                                       \
  template <>                                                                                \
  constinit BlockPool Holder::s_pool(Holder::s_class_name, sizeof(Holder));                  \
  template <>                                                                                \
  ClassInfo Holder::s_class_info(Holder::parent_class_list(), Holder::s_class_name,          \
                                 Holder::s_type_code, &Holder::make_new, &Holder::s_subclasses)
