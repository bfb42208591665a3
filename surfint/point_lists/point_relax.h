#pragma once
// Relaxation of a point onto the common curve of two surfaces, or the common point of three, by
// Newton steps onto the surfaces' tangent planes at the point's feet. Any kinds of surface; no
// error is raised: the result says whether the point was moved.
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

class SurfaceDef;
class TraceOption;

extern TraceOption trace_point_relax;

// Moves *point onto the meeting curve of a and b; 1 on success. Fails (0), leaving *point as it
// was, when a step is longer than twice step_limit (callers pass g_fit_tolerance), when the
// surfaces are tangent at a point not on both, or when SSI_RELAX_MAX_ITERATIONS steps do not
// settle. The hints (or null) start each surface's foot-point search.
int relax_point_two_surfaces(Point3 *point, double step_limit, const SurfaceDef *a, const SurfaceDef *b,
                             const Param2 *hint_a, const Param2 *hint_b);

// Moves *point onto the common point of a, b and c; 1 on success. Fails, leaving *point as it
// was, when the distance to the surfaces grows, when all three normals are parallel at a point
// off the surfaces, when the common line of two tangent planes runs along the third off it, or
// when SSI_RELAX_MAX_ITERATIONS steps do not settle. The double is not read.
int relax_point_three_surfaces(Point3 *point, double unused, const SurfaceDef *a, const SurfaceDef *b,
                               const SurfaceDef *c, const Param2 *hint_a, const Param2 *hint_b,
                               const Param2 *hint_c);
