#include "model/topology_geometry.h"

#include "runtime/error.h"
#include "runtime/interval.h"
#include "runtime/message_codes.h"

// No entity class is registered in this build yet, so no topology object can hold a non-null
// entity: the use calls have nothing to count, and a table that names any object as an entity
// names an object of the wrong class.

void topology_add_use(SurfaceEntity *) {}
void topology_release(SurfaceEntity *) {}
void topology_add_use(CurveEntity *) {}
void topology_release(CurveEntity *) {}
void topology_add_use(ParamCurveEntity *) {}
void topology_release(ParamCurveEntity *) {}
void topology_lose(TransformEntity *) {}

template <class Entity>
static Entity *topology_no_entity_class(ModelObject *object) {
  if (object != nullptr) raise_error(MSG_OBJECT_BAD_REFERENCE);
  return nullptr;
}

SurfaceEntity *topology_as_surface(ModelObject *object) { return topology_no_entity_class<SurfaceEntity>(object); }
CurveEntity *topology_as_curve(ModelObject *object) { return topology_no_entity_class<CurveEntity>(object); }
ParamCurveEntity *topology_as_param_curve(ModelObject *object) {
  return topology_no_entity_class<ParamCurveEntity>(object);
}
TransformEntity *topology_as_transform(ModelObject *object) {
  return topology_no_entity_class<TransformEntity>(object);
}

ModelObject *topology_object(SurfaceEntity *) { return nullptr; }
ModelObject *topology_object(CurveEntity *) { return nullptr; }
ModelObject *topology_object(ParamCurveEntity *) { return nullptr; }
ModelObject *topology_object(TransformEntity *) { return nullptr; }

int topology_use_count(ParamCurveEntity *) { return 0; }
ParamCurveEntity *topology_unshared_copy(ParamCurveEntity *param_curve) { return param_curve; }
void topology_reverse(ParamCurveEntity *) {}

int g_recount_uses = 0;

double topology_curve_param_of(CurveEntity *, const Point3 *) { return 0.0; }
double topology_curve_whole_length(CurveEntity *) { return 0.0; }
int topology_curve_is_periodic_ellipse(CurveEntity *, double *period) {
  *period = 0.0;
  return 0;
}
Interval *topology_param_curve_range(ParamCurveEntity *, Interval *out) {
  *out = Interval();
  return out;
}
