#pragma once
// Chains of spline library curves made compatible and skinned into one surface.

struct Point3;
struct SplComposite;
struct SplSurface;
struct Vector3;

// 1 when every member of the chain is compatible with the others afterwards, else 0.
int spline_chain_make_compatible(SplComposite *chain);
// The surface through the chain's members (null for fewer than two or a library failure);
// raises 302001 when they cannot be made compatible.
SplSurface *spline_chain_skin(SplComposite *chain);

// At trace level 30 of the spline surface trace, the count and, per index, the index, the value,
// the point and the vector of the sweep's sampled frame; nothing otherwise. Answers 0.
int sweep_debug_print_points(int count, const Point3 *points, const Vector3 *vectors, const double *values);
