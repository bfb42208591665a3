#pragma once
// The frame of the surfaces of revolution (sphere, torus): a centre, a unit axis A and a unit
// reference direction R perpendicular to it, with the second direction S = A x R, negated when
// the surface is mirrored. Longitude v turns about the axis from R towards S.

#include "runtime/values/vector_types.h"

class EllipseDef;

// S = A x R, negated when mirrored.
Vector3 &surface_axis_second_direction(Vector3 &out, const UnitVector3 &axis,
                                       const UnitVector3 &ref_direction, int mirrored);

// The unit direction of longitude v, d(v) = cos v R + sin v S, and its derivative
// d'(v) = -sin v R + cos v S, from cv = cos v and sv = sin v.
void surface_axis_longitude(double cv, double sv, const Vector3 &ref_direction,
                            const Vector3 &second, Vector3 &d, Vector3 &d_prime);

// The parallel through the surface point p: the circle about the axis (normal A, negated when
// mirrored) starting at p, as a new heap circle; null where p lies on the axis.
EllipseDef *surface_axis_parallel(const Point3 &centre, const UnitVector3 &axis, int mirrored,
                                  const Point3 &p);
