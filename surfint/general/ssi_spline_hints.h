#pragma once
// The start hints the spline pair routines hand to the general intersector, from the analytic
// surface's geometry: lists the caller owns, the parameter pair on the spline surface filled in
// where the routine that found the point knows it.
#include "runtime/values/intersection_point.h"

class ConeDef;
class SphereDef;
class SurfaceDef;
class TorusDef;

// Looked up by this name at every call and never registered: when it exists as a boolean option
// and is on, a torus gives no hints; absent, it counts as off.
extern const char *const SSI_TORUS_SEEDS_OFF_NAME;

// One record at the foot of the sphere's centre on the spline surface, with its parameters.
IntersectionPoint *ssi_sphere_spline_hints(const SphereDef *sphere, const SurfaceDef *spline);
// The crossings of one ruling of the cone (through the end of its base's major axis) with the
// spline surface, over the whole line.
IntersectionPoint *ssi_cone_spline_hints(const ConeDef *cone, const SurfaceDef *spline);
// The crossings of the spine circle with the spline surface, last first, then those of the axis;
// no spine crossings when the tube reaches the axis.
IntersectionPoint *ssi_torus_spline_hints(const TorusDef *torus, const SurfaceDef *spline);
