#pragma once
// The differential geometry of a translational surface S(u, v) = profile(u) + path(v) - anchor,
// from the unit tangents and curvature vectors of its two curves. Kept apart from the
// implementation so that the formulas can be checked against the derivatives directly.

#include "runtime/values/vector_types.h"

// A negative discriminant of the principal-direction quadratic no larger than this multiple of
// machine epsilon times b^2 + 4 |a e| is round-off of a symmetric problem, whose true
// discriminant is never negative: it is taken as zero.
constexpr double TRANSLATIONAL_DISCRIMINANT_ROUNDOFF = 64.0;

// Principal directions (unit tangents) and curvatures at the point where the profile has unit
// tangent t1 and curvature vector k1v and the path t2 and k2v; measured against t1 x t2
// (positive where the surface bends away from it), dir1 x dir2 along t1 x t2. Parallel tangents
// leave no tangent plane: both curvatures are zero, dir1 = t1 and dir2 the null direction.
// 29001 when the discriminant is negative beyond round-off.
void translational_principal_curvatures(const UnitVector3 &t1, const Vector3 &k1v,
                                        const UnitVector3 &t2, const Vector3 &k2v,
                                        UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                                        double *k2);
