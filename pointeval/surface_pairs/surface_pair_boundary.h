#pragma once
// The boundary walk of the general surface-pair intersector: each boundary side of one surface
// intersected with the other surface, its hits classified and filed.

#include "runtime/values/interval.h"
#include "runtime/values/param_box.h"

class LinearParamMap;
class SurfacePairProblem;
class SurfacePoint;

// Intersects side's curve (a boundary side of one of the problem's surfaces) with the other
// surface and files each hit: crossings as boundary starts, touching hits as start or isolated
// points, tangent contacts as conic arcs; stretches lying in the other surface become records at
// once. A stretch along one of the second surface's first four sides marks that side as done.
void intersect_boundary_curve(SurfacePairProblem *problem, LinearParamMap *side);

// The unit square of the normalised parameter plane: the searches for singular and curve points
// from a boundary hit stay in it.
extern const ParamBox g_unit_param_box;

// t moved by whole periods to within g_direction_tolerance of [low, high], then clamped to it.
double periodic_param_into_range(double t, double period, double low, double high);

// The side of the other surface along which a coincident stretch of side's curve runs, start
// and end being the stretch's ends on that surface (their parameters found first when unset):
// a side both ends lie on that also holds four samples inside the stretch; -1 for none.
int stretch_boundary_index(LinearParamMap *side, const Interval &stretch, SurfacePoint *start,
                           SurfacePoint *end);
