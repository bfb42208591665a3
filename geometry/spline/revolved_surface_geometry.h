#pragma once
// The differential geometry of a surface of revolution S(u, v) = A + t D + cos v r + sin v (D x r),
// where the profile point P(u) lies at height t = (P - A) . D above the axis point A along the
// unit axis D and r is its radius vector from the axis. Kept apart from the implementation so that
// the formulas can be checked against the derivatives directly.

#include "runtime/values/vector_types.h"

// The radius vector of p from the axis; the zero vector when it is shorter than g_resolution.
Vector3 &revolved_radius_vector(Vector3 &out, const Point3 &axis_point,
                                const UnitVector3 &axis_direction, const Point3 &p);

// Position and derivatives at angle v of the profile point p with derivatives p1 and p2 (p1 and
// p2 are read only for the outputs that need them): d1 = (Su, Sv), d2 = (Suu, Suv, Svv). Every
// output may be null.
void revolved_evaluate(const Point3 &axis_point, const UnitVector3 &axis_direction, double v,
                       const Point3 &p, const Vector3 &p1, const Vector3 &p2, Point3 *point,
                       Vector3 *d1, Vector3 *d2);

// Principal directions and curvatures at angle v of the profile point p with derivative p1 and
// curvature vector kv, measured against Su x Sv (positive where the surface bends away from it):
// dir1 along the parallel, dir2 along the meridian, dir1 x dir2 along Su x Sv. A point on the
// axis, or a profile tangent along the parallel, leaves no tangent plane: both curvatures are zero,
// dir1 the profile's tangent turned by v and dir2 the null direction.
void revolved_principal_curvatures(const Point3 &axis_point, const UnitVector3 &axis_direction,
                                   double v, const Point3 &p, const Vector3 &p1, const Vector3 &kv,
                                   UnitVector3 *dir1, double *k1, UnitVector3 *dir2, double *k2);
