#include "model/topology/topology_geometry.h"

#include "geometry/curves/curve_def.h"
#include "geometry/entities/curve_entity.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/surface_entity.h"
#include "geometry/entities/transform_entity.h"
#include "model/topology/topology_refs.h"
#include "runtime/error.h"
#include "runtime/interval.h"
#include "runtime/message_codes.h"

// The level at which a curve entity's type code names its kind.
constexpr int TOPOLOGY_CURVE_KIND_LEVEL = 2;

void topology_add_use(SurfaceEntity *surface) {
  if (surface != nullptr) surface->add_use();
}
void topology_release(SurfaceEntity *surface) {
  if (surface != nullptr) surface->release();
}
void topology_add_use(CurveEntity *curve) {
  if (curve != nullptr) curve->add_use();
}
void topology_release(CurveEntity *curve) {
  if (curve != nullptr) curve->release();
}
void topology_lose(TransformEntity *transform) {
  if (transform != nullptr) transform->lose();
}

// Parameter-curve entities belong to the spline geometry, which has none to offer yet: no
// half-edge can hold one, and a table that names any object as one names the wrong class.
void topology_add_use(ParamCurveEntity *) {}
void topology_release(ParamCurveEntity *) {}
int topology_use_count(ParamCurveEntity *) { return 0; }
ParamCurveEntity *topology_unshared_copy(ParamCurveEntity *param_curve) { return param_curve; }
void topology_reverse(ParamCurveEntity *) {}
Interval *topology_param_curve_range(ParamCurveEntity *, Interval *out) {
  *out = Interval();
  return out;
}

template <class Entity>
static Entity *topology_entity_of_class(ModelObject *object) {
  if (object == nullptr) return nullptr;
  if (!topology_is<Entity>(object)) raise_error(MSG_MODEL_FILE_BAD_INDEX);
  return static_cast<Entity *>(object);
}

SurfaceEntity *topology_as_surface(ModelObject *object) { return topology_entity_of_class<SurfaceEntity>(object); }
CurveEntity *topology_as_curve(ModelObject *object) { return topology_entity_of_class<CurveEntity>(object); }
TransformEntity *topology_as_transform(ModelObject *object) {
  return topology_entity_of_class<TransformEntity>(object);
}
ParamCurveEntity *topology_as_param_curve(ModelObject *object) {
  if (object != nullptr) raise_error(MSG_MODEL_FILE_BAD_INDEX);
  return nullptr;
}

ModelObject *topology_object(SurfaceEntity *surface) { return surface; }
ModelObject *topology_object(CurveEntity *curve) { return curve; }
ModelObject *topology_object(TransformEntity *transform) { return transform; }
ModelObject *topology_object(ParamCurveEntity *) { return nullptr; }

double topology_curve_param_of(CurveEntity *curve, const Point3 *point) {
  const CurveDef *definition = curve->definition();
  return definition == nullptr ? 0.0 : definition->param_of_point(point, nullptr);
}

double topology_curve_whole_length(CurveEntity *curve) {
  const CurveDef *definition = curve->definition();
  if (definition == nullptr) return 0.0;
  Interval whole;
  definition->param_range(&whole, nullptr);
  return whole.is_empty() ? 0.0 : whole.high - whole.low;
}

int topology_curve_is_periodic_ellipse(CurveEntity *curve, double *period) {
  *period = 0.0;
  const CurveDef *definition = curve->definition();
  if (definition == nullptr || curve->type_code(TOPOLOGY_CURVE_KIND_LEVEL) != g_type_ellipse_curve) return 0;
  if (definition->is_periodic() == 0) return 0;
  *period = definition->period();
  return 1;
}
