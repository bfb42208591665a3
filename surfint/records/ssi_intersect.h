#pragma once
// The one entry through which the kernel intersects two surfaces.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "runtime/values/transform.h"

class Face;
class SurfaceDef;

// The records where a and b (in a common frame) meet within box (null: no limit), in the order
// the pair routine built them; null when there are none or either surface is null. Equal
// surfaces, and a surface equal to the other reversed, give one coincidence record. A pair of
// kinds that cannot be intersected gives null with warning 20010. The faces and transforms are
// accepted for the callers' sake and not used. The caller owns the list.
SurfaceIntersection *ssi_intersect(SurfaceDef *a, Face *face_a, Transform *transform_a, SurfaceDef *b,
                                   Face *face_b, Transform *transform_b, Box3 *box);
