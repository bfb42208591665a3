#pragma once
// The hook through which the sphere and torus surface entities ask whether a point lies inside a
// face bounded by a chain of loops. Point-in-face classification belongs to the modelling
// operations above this layer, which install it; until then every point counts as inside, which
// can only make a box larger, never wrong.

#include "runtime/values/vector_types.h"

class Loop;
class SurfaceDef;

// 1 when q lies inside the face on surface bounded by the loops from first_loop (each loop's next),
// the surface taken with the sense of the loops' face.
using FaceClassifier = int (*)(const Point3 *q, const Loop *first_loop, const SurfaceDef *surface);

extern FaceClassifier g_face_classifier;

// g_face_classifier's answer, or 1 while none is installed.
int face_classifier_inside(const Point3 *q, const Loop *first_loop, const SurfaceDef *surface);
