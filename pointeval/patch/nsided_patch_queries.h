#pragma once
// The fixed values of an n-sided patch's boundary location and point inversion, and the distance
// of a point from a triangle that seeds the inversion.

#include <cmath>

#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

// Both coordinates finite: only such a parameter has a sector, a side and a nearest point.
inline bool patch_param_is_finite(const Param2 &p) { return std::isfinite(p.u) && std::isfinite(p.v); }

// Boundary location tests the previous side's neighbour up to this fraction along the sector's
// side and the next side's beyond it: one half tests the nearer neighbour.
constexpr double PATCH_BOUNDARY_NEIGHBOUR_SPLIT = 0.5;

// The steps of the inversion's Newton iterations, and the shortened steps they try in a row
// before they give up.
constexpr int PATCH_INVERSION_ITERATION_LIMIT = 40;
constexpr int PATCH_INVERSION_REDUCTION_LIMIT = 8;
// Divisions of each sector triangle (0, corner i, corner i + 1) of the domain sampled for the
// inversion's further starts, and the most of those starts a point takes: the one start of the
// triangle fan reaches a local nearest point, which on patches of many sides is often not the
// nearest.
constexpr int PATCH_START_DIVISIONS = 16;
constexpr int PATCH_START_LIMIT = 4;
// The projection stops when the target lies within this multiple of g_resolution of the normal
// line at its iterate.
constexpr double PATCH_PROJECTION_CONVERGENCE_FACTOR = 0.1;
// The curvature divisor q of a projection step below this (in size) is not trusted: a q < 0 near
// zero takes the plain tangent step (factor 1), a q >= 0 near zero takes the step grown by at
// most 1 / threshold; the one-dimensional step replaces such a q < 0 by 1 and such a q >= 0 by
// the threshold.
constexpr double PATCH_PROJECTION_DIVISOR_THRESHOLD = 0.25;
constexpr double PATCH_PROJECTION_NEGATIVE_FACTOR = 1.0;
constexpr double PATCH_PROJECTION_SMALL_FACTOR = 1.0 / PATCH_PROJECTION_DIVISOR_THRESHOLD;
constexpr double PATCH_PROJECTION_NEGATIVE_DIVISOR = 1.0;

// The distance of p from the triangle (a, b, c) and the barycentric weights (s, t) of b and c of
// the nearest point found: p's projection onto the triangle's plane is written as
// a + s (b - a) + t (c - a) and the weights are pulled back into the triangle.
double patch_triangle_distance(const Point3 &p, const Point3 &a, const Point3 &b, const Point3 &c,
                               double *s, double *t);
