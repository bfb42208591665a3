#pragma once
// The geometry entities a topology object holds: a face's surface, an edge's curve and a half-edge's
// parameter curve by one use each, a body's transform as owner. The entity classes live with the
// curves and surfaces; topology reaches them only through these calls, so that this is the one
// place where the two meet.

// g_recount_uses decides how the fix-ups rebuild use-counted references.
#include "model/files/recount_uses.h"

class CurveEntity;
class SurfaceEntity;
class ParamCurveEntity;
class TransformEntity;
class ModelObject;

void topology_add_use(SurfaceEntity *surface);  // null does nothing
void topology_release(SurfaceEntity *surface);  // null does nothing; the last release loses it
void topology_add_use(CurveEntity *curve);
void topology_release(CurveEntity *curve);
void topology_add_use(ParamCurveEntity *param_curve);
void topology_release(ParamCurveEntity *param_curve);
void topology_lose(TransformEntity *transform);  // null does nothing

// The entity of the class named in a restore or copy table; null for null; 28007 for an object of
// another class.
SurfaceEntity *topology_as_surface(ModelObject *object);
CurveEntity *topology_as_curve(ModelObject *object);
ParamCurveEntity *topology_as_param_curve(ModelObject *object);
TransformEntity *topology_as_transform(ModelObject *object);
// The entity as the model object it is (for lists and debug numbering); null for null.
ModelObject *topology_object(SurfaceEntity *surface);
ModelObject *topology_object(CurveEntity *curve);
ModelObject *topology_object(ParamCurveEntity *param_curve);
ModelObject *topology_object(TransformEntity *transform);

// The reversed-use and sharing operations a half-edge needs of its parameter curve.
// The use count of the entity (0 for null).
int topology_use_count(ParamCurveEntity *param_curve);
// A new entity (use count 0) holding the effective definition of param_curve.
ParamCurveEntity *topology_unshared_copy(ParamCurveEntity *param_curve);
// Reverses the entity (logged).
void topology_reverse(ParamCurveEntity *param_curve);

struct Interval;
struct Point3;
// What an edge's parameter range needs of its curve: the curve parameter of a point, the length
// of the whole curve's parameter interval, whether it is an ellipse whose definition is periodic
// (with its angle period), and the parameter interval of a half-edge's effective curve.
double topology_curve_param_of(CurveEntity *curve, const Point3 *point);
double topology_curve_whole_length(CurveEntity *curve);
int topology_curve_is_periodic_ellipse(CurveEntity *curve, double *period);
Interval *topology_param_curve_range(ParamCurveEntity *param_curve, Interval *out);

// The first three are answered by the curve definitions' layer, which installs its answers here
// at load (geometry/entities/topology_curve_queries.cpp): topology holds curves only as entities
// and never reads a definition itself. A question asked while nothing is installed raises 2001.
struct TopologyCurveQueries {
  double (*param_of)(const CurveEntity *curve, const Point3 *point);
  double (*whole_length)(const CurveEntity *curve);
  int (*is_periodic_ellipse)(const CurveEntity *curve, double *period);
};
extern TopologyCurveQueries g_topology_curve_queries;

// What a half-edge needs of its parameter-curve entity, whose class lives with the curves and
// surfaces; that layer installs the operations here at load
// (geometry/entities/topology_param_curve_ops.cpp). Every operation takes a non-null entity;
// as_entity answers null for an object of another class. A call while nothing is installed
// raises 2001.
struct TopologyParamCurveOps {
  ModelObject *(*as_object)(ParamCurveEntity *param_curve);
  ParamCurveEntity *(*as_entity)(ModelObject *object);
  void (*add_use)(ParamCurveEntity *param_curve);
  void (*release)(ParamCurveEntity *param_curve);
  int (*use_count)(const ParamCurveEntity *param_curve);
  ParamCurveEntity *(*unshared_copy)(const ParamCurveEntity *param_curve);
  void (*reverse)(ParamCurveEntity *param_curve);
  Interval *(*param_range)(const ParamCurveEntity *param_curve, Interval *out);
};
extern TopologyParamCurveOps g_topology_param_curve_ops;
