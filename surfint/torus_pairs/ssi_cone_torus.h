#pragma once
// The parts of the cone-torus intersector that stand on their own: the closed form of a circular
// cone coaxial with the torus, and the surface that stands for the torus near one of its points.
#include "geometry/surfaces/surface_intersection_record.h"
#include <vector>

#include "runtime/values/box3.h"
#include "runtime/polynomials/rational_poly_curve.h"

class ConeDef;
class SurfaceDef;
class TorusDef;

// 1 when the cone is circular and shares the torus's axis, with *out (the caller's) the complete
// answer, untrimmed: no section, a touching circle (a point where it shrinks onto the axis) with
// its contact plane, or two crossing circles, where a circle through a pole is replaced by the
// cone's intersection with the torus's tangent cone there (a point record at a horn torus's
// centre). 0, *out untouched, otherwise.
int ssi_cone_torus_coaxial(const ConeDef *cone, const TorusDef *torus, int swapped, const Box3 *box,
                           SurfaceIntersection **out);

// The first-order stand-in for the torus at p, new and the caller's: the tangent plane, or at a
// pole (where the tube reaches the axis) the tangent cone there, with the torus's sense; null at
// the centre of a horn torus, where the tube only touches the axis.
SurfaceDef *ssi_torus_local_surface(const TorusDef *torus, const Point3 &p);

// Half of the torus's spine circle as a rational quadratic over t in [-1, 1]: T + (2t E -
// (1 - t^2) F) / (1 + t^2), with E of length R across the axis and F = A x E; the other half
// with the fraction negated.
RationalPolyCurve ssi_torus_spine_half(const TorusDef *torus, bool other);
// The points of the half spine over [lo, hi] where the spine tangent runs across the cone's
// normal in the meridian plane of the cone through the point: where the tube can touch the cone.
std::vector<Point3> ssi_cone_torus_spine_points(const RationalPolyCurve &half, double lo, double hi,
                                                const ConeDef *cone);
