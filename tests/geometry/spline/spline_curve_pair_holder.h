#pragma once
// A test-only model object with two curve definition fields, for saving and restoring curve
// definitions in model files. Defined (DEF_PAIR_HOLDER_DEFINE) in spline_curve_save_test.cpp.

#include "geometry/curves/curve_def.h"
#include "tests/geometry/def_pair_holder.h"

extern int g_type_spline_curve_pair_holder;

struct SplineCurvePairTraits {
  using Def = CurveDef;
  static constexpr const char *k_class_name = "SplineCurvePairHolderTest";
  static constexpr int *k_type_code = &g_type_spline_curve_pair_holder;
  static void save(const CurveDef *def) { curve_def_save(def); }
  static CurveDef *restore() { return curve_def_restore(); }
  static CurveDef *clone(const CurveDef *def) { return def == nullptr ? nullptr : def->clone(); }
};

using SplineCurvePairHolder = DefPairHolder<SplineCurvePairTraits>;
