#pragma once
// Where a point lies on the boundary of a face: on one of its loops' vertices or inside one of
// their half-edges.

#include "runtime/values/vector_types.h"

class Face;
class ModelObject;

// True with *found the vertex or half-edge the point lies on (within g_resolution of a vertex, on
// the curve within the edge's range otherwise); false with *found untouched.
bool face_boundary_locate(Point3 point, const Face *face, ModelObject **found);
