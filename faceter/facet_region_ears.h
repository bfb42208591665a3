#pragma once
// Triangulation of a parameter-plane region bounded by several loops, in time close to n log n in
// its nodes: every hole is bridged into the outer loop around it (left to right, each to the
// nearest boundary vertex it sees), then the single ring is cut by ear clipping whose emptiness
// test visits only the nodes near the ear, through a z-order index of the points.

#include "faceter/facet_loop.h"
#include "faceter/facet_triangulate.h"

// Triangulates the region of the list: counter-clockwise loops bound it from outside, clockwise
// ones are holes in the outer loop that holds them; loops of a single point, discarded loops and
// loops of no area are passed over. Triangles are reported counter-clockwise as the data words of
// their nodes; a node that lies on the line between its neighbours is still a corner of the
// triangles, so neighbouring regions meet vertex to vertex. The loops are not changed.
void fct_triangulate_region(const FacetLoop *loops, FctTriangleCallback triangle);
