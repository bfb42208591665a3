/*
 * Passes topology's requests on to the geometry entities it holds. Surfaces, curves and transforms
 * are called directly for their uses and ownership, while parameter curves and questions about a
 * curve's definition go through two tables of function pointers that start out empty. Each table
 * is read through an accessor that raises while nothing is installed, so calls that need one must
 * come after its installation. A null parameter curve is answered before its table is touched.
 */
#include "model/topology/topology_geometry.h"

#include "model/topology/curve_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_refs.h"
#include "model/topology/transform_entity.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"

// Both tables are constant-initialized to null pointers before any dynamic initializer runs, so an
// installer in another source file is not overwritten by these definitions, whatever the load
// order.
TopologyCurveQueries g_topology_curve_queries = {};
TopologyParamCurveOps g_topology_param_curve_ops = {};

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

namespace {

const TopologyParamCurveOps &param_curve_ops() {
  // as_object alone stands for the whole table: an installer has to fill every operation, since
  // the others are called without a test of their own.
  if (g_topology_param_curve_ops.as_object == nullptr) raise_error(MSG_OPERATION_FAILED);
  return g_topology_param_curve_ops;
}

}  // namespace

void topology_add_use(ParamCurveEntity *param_curve) {
  if (param_curve != nullptr) param_curve_ops().add_use(param_curve);
}
void topology_release(ParamCurveEntity *param_curve) {
  if (param_curve != nullptr) param_curve_ops().release(param_curve);
}
int topology_use_count(ParamCurveEntity *param_curve) {
  return param_curve == nullptr ? 0 : param_curve_ops().use_count(param_curve);
}
ParamCurveEntity *topology_unshared_copy(ParamCurveEntity *param_curve) {
  return param_curve == nullptr ? nullptr : param_curve_ops().unshared_copy(param_curve);
}
void topology_reverse(ParamCurveEntity *param_curve) {
  if (param_curve != nullptr) param_curve_ops().reverse(param_curve);
}
Interval *topology_param_curve_range(ParamCurveEntity *param_curve, Interval *out) {
  // Null gives a default-constructed interval, written through out, so out must be valid in this
  // case too.
  if (param_curve == nullptr) return &(*out = Interval());
  return param_curve_ops().param_range(param_curve, out);
}

template <class Entity>
static Entity *topology_entity_of_class(ModelObject *object) {
  if (object == nullptr) return nullptr;
  // A wrong class raises instead of giving null, so a null result means only that object was null.
  if (!topology_is<Entity>(object)) raise_error(MSG_MODEL_FILE_BAD_INDEX);
  return static_cast<Entity *>(object);
}

SurfaceEntity *topology_as_surface(ModelObject *object) { return topology_entity_of_class<SurfaceEntity>(object); }
CurveEntity *topology_as_curve(ModelObject *object) { return topology_entity_of_class<CurveEntity>(object); }
TransformEntity *topology_as_transform(ModelObject *object) {
  return topology_entity_of_class<TransformEntity>(object);
}
ParamCurveEntity *topology_as_param_curve(ModelObject *object) {
  if (object == nullptr) return nullptr;
  // The class test and the cast are both left to the installed as_entity; its null becomes the
  // same error as in topology_entity_of_class.
  ParamCurveEntity *entity = param_curve_ops().as_entity(object);
  if (entity == nullptr) raise_error(MSG_MODEL_FILE_BAD_INDEX);
  return entity;
}

// These are plain derived-to-base conversions, which keep null as null.
ModelObject *topology_object(SurfaceEntity *surface) { return surface; }
ModelObject *topology_object(CurveEntity *curve) { return curve; }
ModelObject *topology_object(TransformEntity *transform) { return transform; }
ModelObject *topology_object(ParamCurveEntity *param_curve) {
  return param_curve == nullptr ? nullptr : param_curve_ops().as_object(param_curve);
}

namespace {

const TopologyCurveQueries &curve_queries() {
  // param_of stands for its whole table, as as_object does for the other.
  if (g_topology_curve_queries.param_of == nullptr) raise_error(MSG_OPERATION_FAILED);
  return g_topology_curve_queries;
}

}  // namespace

double topology_curve_param_of(CurveEntity *curve, const Point3 *point) {
  // Unlike the parameter-curve calls, the three curve questions pass a null curve on to the
  // installed function.
  return curve_queries().param_of(curve, point);
}

double topology_curve_whole_length(CurveEntity *curve) { return curve_queries().whole_length(curve); }

int topology_curve_is_periodic_ellipse(CurveEntity *curve, double *period) {
  return curve_queries().is_periodic_ellipse(curve, period);
}
