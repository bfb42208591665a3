#pragma once
// Merging two single-face planar sheets whose planes coincide into the first: the second's loops
// move onto the first's face and the second body is deleted. Every change is logged.

class Body;
class Face;

// 1 when the first faces of the two bodies lie on planes that coincide in space: normals parallel
// (either way) within g_direction_tolerance and the second root point within g_resolution of the
// first plane; 0 otherwise, and for a body without a first face or with a face that is not planar.
int planes_coplanar(const Body *a, const Body *b);

// Moves every loop of b's face, in order, to the head of a's face's loops and deletes b; b is
// first placed by a's transform and, when its face points the other way, turned over, so that its
// loops run the right way round a's normal. Answers a's face. Raises 33022 when the planes do not
// coincide.
Face *planar_sheets_merge(Body *a, Body *b);
