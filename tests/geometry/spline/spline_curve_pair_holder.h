#pragma once
// A test-only model object with two curve definition fields, for saving and restoring curve
// definitions in model files. Defined (MODEL_CLASS_DEFINE) in spline_curve_save_test.cpp.

#include "geometry/curves/curve_def.h"
#include "model/objects/model_class.h"

extern int g_type_spline_curve_pair_holder;

struct SplineCurvePairHolderFields {
  CurveDef *first;   // owned; may be null
  CurveDef *second;  // owned; may be null
};

class SplineCurvePairHolder final
    : public ModelClass<SplineCurvePairHolder, ModelObject, SplineCurvePairHolderFields> {
  MODEL_CLASS_STATICS(SplineCurvePairHolder, "SplineCurvePairHolderTest",
                      g_type_spline_curve_pair_holder);

 public:
  SplineCurvePairHolder() = default;
  ~SplineCurvePairHolder() override {
    on_destroy();
    delete first;
    delete second;
  }
  void debug_print(FILE *stream) const override { ModelObject::debug_print(stream); }
  void collect_references(ObjectList *list) const override { ModelObject::collect_references(list); }
  void save_data(ObjectList *saved) const {
    ms_write_name(s_class_name);
    ModelObject::save_data(saved);
    curve_def_save(first);
    curve_def_save(second);
  }
  void restore_data() {
    ModelObject::restore_data();
    first = curve_def_restore();
    second = curve_def_restore();
  }
  void copy_data(ObjectList *index, const SplineCurvePairHolder &source) {
    ModelObject::copy_data(index, source);
    first = source.first == nullptr ? nullptr : source.first->clone();
    second = source.second == nullptr ? nullptr : source.second->clone();
  }
  void fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
};

