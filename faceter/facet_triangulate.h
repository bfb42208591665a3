#pragma once
// Polygon triangulation of parameter-plane regions: ear clipping of one closed loop (preferring
// ears whose circumcircle holds no other vertex, then the best-shaped one), a stack sweep for
// loops monotone in one coordinate, and the cutting of regions (with holes) into single loops
// monotone in one coordinate. Triangles are reported as the data words of their three nodes.

#include "faceter/facet_loop.h"

using FctTriangleCallback = void (*)(void *a, void *b, void *c);
// Nonzero when the two data words stand for different mesh vertices.
using FctDataDiffer = int (*)(void *a, void *b);
// Makes the data word of a new boundary point at a cut (loop node hit, its data, cut value, extra).
using FctCutPoint = void *(*)(FacetLoopNode *node, void *data, double value, void *extra);

extern const double k_fct_ear_eps;
extern const double k_fct_tri_rel_tol;
extern const double k_fct_tri_angle_tol;
extern const double k_fct_region_tol;
extern const double k_fct_region_tol2;

void fct_ear_module_init();
void fct_ear_module_term();
void fct_region_module_init();
void fct_region_module_term();

// Parameter boxes of this module: u0, u1, v0, v1.
void fct_box_set(double box[4], double u0, double v0, double u1, double v1);
void fct_box_scale_u(double box[4], double factor);
void fct_box_scale_v(double box[4], double factor);
void fct_box_scale(double box[4], double factor);

// Triangulates one closed counter-clockwise loop; its nodes are not changed. Short loops take the
// best-shaped ears with empty circumcircles; long ones the indexed clipper of facet_region_ears.h.
void fct_triangulate_loop(const FacetLoop *loop, FctTriangleCallback triangle);
// Triangulates a list of loops: one loop as it is, several as one region whose holes are bridged
// into their outer loops (fct_triangulate_region); the loops are not changed.
void fct_triangulate_loops(FacetLoop *loops, FctTriangleCallback triangle);
// Stack sweep of every loop of the list that is monotone in coordinate c (0 u, 1 v).
void fct_triangulate_monotone(FacetLoop *loops, int c, FctDataDiffer differ, FctTriangleCallback triangle);
// Cuts the regions of the list into loops monotone in coordinate c (0 u, 1 v) by cuts along c
// from every reflex top or bottom vertex to the nearest boundary (a hole reached joins the
// loop; its own loop reached splits it); returns the new list. Without a point callback cuts
// end at existing vertices; with one, a cut ending inside an edge makes a new node there.
FacetLoop *fct_split_regions(FacetLoop *loops, int c, int d, FctCutPoint point);
