#pragma once
// The faceter core's entry for one face: facet_face_tessellate takes a prepared FacetContext
// (callbacks, parameter box and corners set), an optional transform, the faceting limits set by
// facet_set_face_limits and the output layout, and returns one FacetMesh of polygons or
// triangles whose vertices carry the layout's fields. Output is oriented so that a mirroring
// transform and the context's reversal word cancel.

#include <cstdint>

#include "faceter/facet_context.h"
#include "faceter/facet_face_state.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_transform.h"

// Results of facet_face_tessellate.
constexpr int FCT_FACE_OK = 0;
constexpr int FCT_FACE_DEGENERATE = 1;  // degenerate parameter box, nothing output
constexpr int FCT_FACE_NOTHING = 2;     // missing input, inverted box, outside the view or no polygon
// The interrupt stopped refinement: the mesh holds the cells made so far.
constexpr int FCT_FACE_INTERRUPTED = 3;

extern const double k_fct_default_limit;
extern const double k_fct_param_rel_tol;
// When set, a trimmed plane face never takes the planar shortcut (its loops are not checked).
extern int g_fct_skip_loop_check;

void facet_face_module_init();
void facet_face_module_term();
int facet_set_face_limits(int min_level, int max_level, double view_deviation, double silhouette_deviation,
                          double model_deviation, double normal_angle, double min_edge, double aspect);
// box: u0, u1, v0, v1; model_box: low corner, high corner. loops may be null or point to null.
int facet_face_tessellate(FacetContext *context, FacetTransform *transform, int output_mode, int border_flags,
                          int merge_seams, int merge_borders, const double box[4], const double model_box[6],
                          FacetLoop **loops, FacetLayout *layout, intptr_t face_tag, FctInterrupt interrupt,
                          FacetMesh **out);

// Output callbacks.
void fct_emit_polygon_forward(int count, void **samples);
void fct_emit_polygon_reversed(int count, void **samples);
void fct_emit_triangle(void *a, void *b, void *c);
// A trimmed domain's polygon (flag set for boundary-cell pieces).
void fct_emit_domain_polygon(int count, void **samples, int flag);
// Gives the polygon the default tag when the cell being emitted lies on a flagged border.
void fct_emit_triangle_border_tag();
