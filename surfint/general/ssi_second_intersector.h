#pragma once
// The second surface-pair and curve-surface intersectors, built on the point-evaluation layer's
// adaptors, relations and tracing (pointeval/), beside the marcher: the general surface-pair
// intersectors call them when their options choose them. Lists belong to the caller.

#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class CurveDef;
class CurveSurfaceIntersector;
class IntersectorSolution;
class PointRecord;
class SplineSurfaceImpl;
class SurfaceDef;
struct Param2;
struct Point3;
struct SurfaceIntersection;
struct UnitVector3;

// The class name of the spline surface implementation that is built along a spline curve lying
// on two surfaces; those two surfaces are not intersected with it here.
extern const char *const SUPPORTED_SURFACE_TYPE_NAME;

// Where the two surfaces meet inside box (null: where their boxes overlap), through the
// point-evaluation layer's surface-pair intersection; tolerance is raised to g_resolution when
// smaller. Raises 38001 for a pair ssi_second_pair_refused refuses, in either order.
SurfaceIntersection *ssi_second_intersector(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box,
                                            double tolerance);

// The implementation of s when s is a spline surface of the class SUPPORTED_SURFACE_TYPE_NAME whose
// defining curve is a spline curve; null otherwise (also for null).
const SplineSurfaceImpl *ssi_supported_surface(const SurfaceDef *s);

// 1 when s is a spline surface of the class SUPPORTED_SURFACE_TYPE_NAME whose defining curve is a
// spline curve on two surfaces, and other equals one of them; 0 otherwise (also for null).
int ssi_second_pair_refused(const SurfaceDef *s, const SurfaceDef *other);

// Where the curve meets the surface over the curve's whole range, ascending, with containment
// states: a spline curve against a spline surface; every other pair answers none. tolerance is
// raised to g_resolution when smaller; angle is the smallest crossing angle (radians) that is not
// tangential (0: the intersector's default); mode is handed to the intersector. A piece of the
// curve lying in the surface gives two records, after CS_ON at its start and before CS_ON at its
// end.
IntersectionPoint *csi_second_intersector(const CurveDef *curve, const SurfaceDef *surface, double tolerance,
                                          double angle, int mode);

// The containment state of one side (SIDE_POSITIVE or SIDE_NOT_POSITIVE; anything else is
// undecided) of a solution at the record: the touching state when the record is tangential or lies
// at an end of the intersector's curve range.
int ssi_second_solution_state(CurveSurfaceIntersector *relation, const IntersectorSolution *solution,
                              const PointRecord *record, int side);
// A new record at the solution's record (its curve and surface points filled in where unknown)
// with the two states; the solution's parameter range when it was bracketed.
IntersectionPoint *ssi_second_solution_record(const IntersectorSolution *solution, PointRecord *record,
                                              int before, int after);

// Gives every spline curve record of the list its parameter curves on a and b where it has none:
// the curve's own where it keeps one for that surface, else a projection fitted to the tolerance.
void ssi_hand_on_param_curves(SurfaceIntersection *list, const SurfaceDef *a, const SurfaceDef *b,
                              double tolerance);

// The start point of a surface pair from the second intersector's search: none yet, always 0 with
// the outputs untouched; the surface-pair marching problem falls back to its own search.
int ssi_second_start_point(const SurfaceDef *a, const SurfaceDef *b, Point3 *point, Param2 *param_a,
                           Param2 *param_b, UnitVector3 *tangent);
