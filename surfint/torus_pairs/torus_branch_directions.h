#pragma once
// The tangent directions of the branches of a torus's intersection with a plane or a sphere that
// start at a singular point of it, where the cross product of the two normals gives none.
#include "runtime/values/vector_types.h"

class TorusDef;

// At a point where the other surface touches the torus (equal normals): the directions along
// which the torus's normal curvature equals curvature, the other surface's normal curvature there
// measured with the torus's normal (the signed reciprocal of a sphere's radius, 0 for a plane).
// Returns 0 (the surfaces touch at an isolated point), 1 (*direction1) or 2 (both).
int torus_branch_directions_at_contact(const Point3 &point, const TorusDef *torus, double curvature,
                                       UnitVector3 *direction1, UnitVector3 *direction2);

// At an apex of a self-intersecting torus, where its tube meets the axis: the directions in which
// the plane through the apex with the other surface's normal there cuts the torus's tangent cone.
// Returns 0 (the plane meets the cone only at the apex) or 2 (equal up to sign where the plane
// touches the cone).
int torus_branch_directions_at_apex(const TorusDef *torus, const Point3 &apex, const UnitVector3 &plane_normal,
                                    UnitVector3 *direction1, UnitVector3 *direction2);
