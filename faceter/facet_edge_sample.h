#pragma once
// The curve sampling core: bisects a curve's parameter interval until every piece meets the
// curve limits (chord deviation on the screen or in model space, angle between the end
// tangents) and reports the accepted points in order of growing parameter. It shares the face
// tessellation's working record and view values.

#include "faceter/facet_context.h"
#include "faceter/facet_face_state.h"
#include "faceter/facet_transform.h"

// Depth limit when the caller gives none, and the hard cap on any depth asked for.
constexpr int k_fct_default_max_depth = 16;
constexpr int k_fct_max_edge_depth = 40;

// Points behind the eye are not reported; a curve passing behind it is cut into runs.
extern int g_fct_cull_behind_eye;
// With a transform, report the transformed points rather than the curve's own.
extern int g_fct_report_transformed;

// Nothing happens without point_cb. The tangent angle is in degrees; limits below k_fct_given
// are not given, and with none given the default view deviation applies.
void fct_edge_sample_core(const FacetCurveContext *curve, FacetTransform *transform, FctCurveReport start_cb,
                          FctCurveReport point_cb, FctCurveEnd end_cb, double t0, double t1, int min_depth,
                          int max_depth, double view_deviation, double model_deviation, double tangent_angle);
// Squared screen distance of two projected points, coarser far outside the viewport.
double fct_view_chord_deviation(const double a[4], const double b[4]);
