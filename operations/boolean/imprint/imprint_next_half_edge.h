#pragma once
// The angular order of the wire half-edges that leave a body loop at one vertex: which loops the
// imprinted edges close depends on the order in which they follow each other round the vertex.

#include <cstdio>

#include "runtime/values/vector_types.h"

class HalfEdge;
class ObjectList;

// One half-edge placed in the fan: its angle about the normal (radians, -pi to pi, the reference
// at pi) and, once computed, its curvature measure on the surface.
struct AngleNode {
  HalfEdge *half_edge = nullptr;
  double angle = 0.0;
  int measure_computed = 0;
  double measure = 0.0;
};

// Puts the wire half-edges leaving the vertex between wire and stop in the fan (those attached to
// attachment when it is given) into ascending angle about normal, measured from the reversed
// start direction of body (of wire when body's edge is a point edge), and relinks the fan in that
// order. Directions within k_imprint_angle_tolerance are ordered by their curvature on the
// surface; 4028 when that cannot tell them apart either (links changed so far stay changed: the
// operation's roll-back restores them). Of the wire half-edges placed, only the first in the fan
// keeps its attachment. The fan is the one at wire's start vertex, which is body's start vertex
// once the wire vertex is merged into the body (or a wire vertex at the same point before); that
// body vertex joins vertices (when given) whenever something is to be ordered. Returns the first
// wire half-edge placed, or wire when nothing was done. 4030 for a fan with a missing link.
HalfEdge *imprint_next_half_edge(HalfEdge *body, HalfEdge *attachment, const Vector3 *normal, HalfEdge *wire,
                                 HalfEdge *stop, ObjectList *vertices);

// The record's angle and, when computed, its curvature measure; magnitudes below
// g_direction_tolerance print as 0.
void imprint_angle_print(const AngleNode *node, FILE *stream);
