#pragma once
// Trim-loop geometry of the clipping module: its tolerances, points and segments against boxes
// of the parameter plane, point-in-loop tests, loop simplification (spikes and repeated points),
// the winding of a closed loop and the orientation of a loop list by nesting.

#include <cstdint>

#include "faceter/facet_loop.h"
#include "faceter/facet_param_box.h"

extern double g_fct_clip_length_tol;
extern double g_fct_clip_rel_tol;
extern double g_fct_clip_angle_tol;

extern const double k_fct_tol_floor;
extern const double k_fct_clip_offset;
extern const double k_fct_clip_turn_min;
extern const double k_fct_full_turn;
extern const double k_fct_winding_factor;

// Orientation patterns and the bits an orientation keeps.
constexpr uint32_t FACET_LOOP_CCW_PATTERN = 0x0B;
constexpr uint32_t FACET_LOOP_CW_PATTERN = 0x11;
constexpr uint32_t FACET_LOOP_DEGENERATE = 0x204;
constexpr uint32_t FACET_LOOP_ORIENT_KEEP = 0x807;
constexpr uint32_t FACET_LOOP_DEGENERATE_KEEP = 0x803;

// Box side bits.
constexpr int FACET_SIDE_LOW_U = 1;
constexpr int FACET_SIDE_HIGH_U = 2;
constexpr int FACET_SIDE_LOW_V = 4;
constexpr int FACET_SIDE_HIGH_V = 8;

// Removable test of simplification: 0 lets the node go.
using FctNodeRemovable = int (*)(const FacetLoopNode *node, const FacetLoop *loop);

// Each value below k_fct_tol_floor becomes the floor.
void fct_set_tolerances(double length_tol, double rel_tol, double angle_tol);
void fct_get_tolerances(double out[3]);

// The module's relative comparison with a given tolerance.
int fct_clip_differ(double a, double b, double tol);

int fct_point_box_sides(double u, double v, const FacetParamBox &box, int *out_on, int *out_outside);
int fct_param_same_ray(const FacetLoopNode *a, const FacetLoopNode *apex, const FacetLoopNode *b);
int fct_box_centre_left(const FacetParamBox &box, const FacetLoopNode *a, const FacetLoopNode *b);
int fct_clip_segment(const FacetLoopNode *a, const FacetLoopNode *b, const FacetParamBox &box, double *out_t0,
                     double *out_t1, int *touch);
// 0 inside, 1 on the boundary, 2 outside.
int fct_point_in_loop3(double u, double v, const FacetLoop *loop);
// 1 strictly inside.
int fct_point_in_loop(double u, double v, const FacetLoop *loop);
int fct_loop_depth(const FacetLoop *loop, const FacetLoop *list);

int fct_loop_simplify(FacetLoop *loop, FctNodeRemovable removable, FctDataRelease release, int *out_kept,
                      double *out_winding);
uint32_t fct_loop_winding(FacetLoop *loop);
FacetLoop *fct_loops_first_face(FacetLoop *list, int *in_out_count);
int fct_loops_orient(FacetLoop *list, int *out_reversed);
// Gives the loop an orientation pattern, keeping the bits 0x807.
void fct_loop_set_orientation(FacetLoop *loop, uint32_t pattern);
