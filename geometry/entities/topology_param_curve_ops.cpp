// What a half-edge asks of its parameter-curve entity, answered here and installed in the
// topology at load.
#include "geometry/entities/param_curve_entity.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/topology_refs.h"
#include "runtime/values/interval.h"

namespace {

ModelObject *param_curve_as_object(ParamCurveEntity *param_curve) { return param_curve; }

ParamCurveEntity *param_curve_as_entity(ModelObject *object) {
  return topology_is<ParamCurveEntity>(object) ? static_cast<ParamCurveEntity *>(object) : nullptr;
}

void param_curve_add_use(ParamCurveEntity *param_curve) { param_curve->add_use(); }

void param_curve_release(ParamCurveEntity *param_curve) { param_curve->release(); }

int param_curve_use_count(const ParamCurveEntity *param_curve) { return param_curve->uses(); }

ParamCurveEntity *param_curve_unshared_copy(const ParamCurveEntity *param_curve) {
  ParamCurveDef effective;
  param_curve->definition(&effective);
  return new ParamCurveEntity(&effective);
}

void param_curve_reverse(ParamCurveEntity *param_curve) { param_curve->reverse(); }

Interval *param_curve_range(const ParamCurveEntity *param_curve, Interval *out) {
  ParamCurveDef effective;
  param_curve->definition(&effective);
  if (effective.implementation() == nullptr) return &(*out = Interval());
  return effective.param_range(out);
}

// Zero-initialised storage is written from a static constructor, so the table is in place before
// any model is built, whichever file's constructors run first.
struct InstallParamCurveOps {
  InstallParamCurveOps() {
    g_topology_param_curve_ops = {param_curve_as_object, param_curve_as_entity,
                                  param_curve_add_use,   param_curve_release,
                                  param_curve_use_count, param_curve_unshared_copy,
                                  param_curve_reverse,   param_curve_range};
  }
} g_install_param_curve_ops;

}  // namespace
