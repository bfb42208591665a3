#pragma once
// The surface of the side face one profile half-edge sweeps along one path half-edge: the simplest
// exact surface the pair allows (plane, cylinder or cone, torus or sphere, a ruled or revolved
// surface over the curves themselves), else a spline swept with a moving frame. Each returns a
// new surface the caller owns, or null when none can be made (no error is raised here).

#include "runtime/values/vector_types.h"

class ConeDef;
class HalfEdge;
class SurfaceDef;
class TraceOption;
struct Box3;

extern TraceOption trace_sweep_surfaces;

// The fraction of the way along a straight profile half-edge where its interior point is taken.
inline constexpr double k_sweep_interior_fraction = 0.5;
// Share of the margin (or of what is left of a full turn) a revolved surface grows by when the
// full margin would close it.
inline constexpr double k_sweep_margin_factor = 0.5;

// box: the piece's box, or null; measure: the segment measure, a measured segment from
// g_direction_tolerance on.
SurfaceDef *sweep_side_surface(const HalfEdge *profile, const HalfEdge *path, const Box3 *box, double measure);
// An elliptic profile half-edge.
SurfaceDef *sweep_side_surface_elliptic(const HalfEdge *profile, const HalfEdge *path, const Box3 *box);
// Every other profile curve, and a line skew to a circular path's axis.
SurfaceDef *sweep_side_surface_general(const HalfEdge *profile, const HalfEdge *path, const Box3 *box);
// The elliptic cylinder along direction through the profile's ellipse, on its right section.
ConeDef *sweep_elliptic_cylinder(const HalfEdge *profile, const UnitVector3 *direction);
// An elliptic profile turned about a circular path's axis: torus, sphere or revolved spline.
SurfaceDef *sweep_revolve_ellipse(const HalfEdge *profile, const HalfEdge *path, const Box3 *box);
