#pragma once
// The cone-sphere pair's own tests at a point where the surfaces touch.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/vector_types.h"

class ConeDef;
class SphereDef;

// At p, where the cone and the sphere touch: 0 when the intersection is an isolated point there,
// 1 when they curve alike round the cone (*d1 that direction), 2 when the intersection crosses
// itself there (*d1, *d2 the branch directions, symmetric about the generator).
int ssi_cone_sphere_node_directions(const Point3 *p, const ConeDef *cone, const SphereDef *sphere, UnitVector3 *d1,
                                    UnitVector3 *d2);
// Gives a touching record its kind and both surfaces' codes (for the caller's A and B by
// swapped): inner 0 where the sphere touches the cone from the side of its axis, 1 from outside.
SurfaceIntersection *ssi_cone_sphere_contact_codes(const ConeDef *cone, const SphereDef *sphere, int swapped,
                                                   SurfaceIntersection *record, int inner);
