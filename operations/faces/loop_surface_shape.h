#pragma once
// How a loop lies on its face's surface: whether it bounds a finite piece, the outer part, or goes
// round the surface, found by the kind of the surface.
#include "operations/faces/surface_local_shape.h"

class Loop;
class TraceOption;

// Level 30 prints each record.
extern TraceOption trace_loop_surface_shape;

// The loop's shape on its face's surface taken with the face's sense: on a plane and on an open
// spline surface by where a point beyond the loop lies (the spline case with the loop's parameter
// box), on a cone by how the loop meets a ruling, on a ring torus by whether it goes round the
// tube or the axis (side codes 3 and 3, else 1 and 1); a sphere loop and a spindle torus loop
// stay unclassified (side codes 1 and 1). Unclassified without a face or surface.
SurfaceLocalShape *loop_surface_shape(SurfaceLocalShape *out, Loop *loop);
