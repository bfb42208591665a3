#pragma once
// Adaptive refinement of a face's cell tree: the decision, cell by cell, of which sides get a
// midpoint and whether the cell is split, from the faceting limits kept in g_fct_face (view
// and model chord deviation, a tighter silhouette deviation, normal and tangent angles, a
// minimum screen edge, levels and aspect) and view tests that stop refining outside the view.
// Refinement always ends: no cell goes past k_fct_max_cell_level, a face makes at most about
// k_fct_max_face_cells cells, and an interrupt stops it at once. A face stopped by either is
// reported unfinished. In model deviation every leaf's triangles are held to the deviation over
// their whole faces.

#include <cstdint>

#include "faceter/facet_cell_tree.h"
#include "faceter/facet_context.h"

// A guard against runaway memory, not a limit of accuracy: about four million triangles (some
// hundreds of megabytes), several times what a torus of radii 5 and 2 needs at a model deviation
// of 1e-4.
constexpr int64_t k_fct_max_face_cells = int64_t{1} << 21;

// The pieces of a leaf are held to this fraction of the model deviation: a chord's bulge is
// estimated exactly only where the surface along it is a quartic, and the higher terms of the
// surfaces met stay within it.
constexpr double k_fct_template_margin = 0.9;

extern const double k_fct_default_model_dev;
extern const double k_fct_default_angle;
extern const double k_fct_default_tangent_term;
extern const double k_fct_default_silhouette_dev_sq;
extern const double k_fct_probe_step;
extern const double k_fct_aspect_min_length;
extern const double k_fct_facing_limit;

void fct_set_refine_limits(double view_deviation, double model_deviation, double normal_angle_term,
                           double tangent_angle_term, double min_edge, int min_level, int max_level,
                           double silhouette_deviation);
// Phase 1 before a face is prepared, phase 0 after.
void fct_limits_finish(int phase);

int fct_refine_decide_untrimmed(FctCell *cell, FctCell *parent);
int fct_refine_decide_trimmed(FctCell *cell, FctCell *parent);
int fct_refine_decide(FctCell *cell, FacetSample *const corners[4]);
int fct_refine_cell(FacetSample *const corners[4]);

// 0 inside, 1 straddling, 2 outside, 3 behind the eye.
int fct_view_classify(int count, const double (*projected)[4]);
int fct_view_classify_box(const double box[6]);
int fct_view_classify_cell(FacetSample *const corners[4]);
int fct_cell_mark_behind(FacetSample *const corners[4]);

double fct_view_edge_deviation(const FacetSample *a, const FacetSample *b, int slot);
double fct_view_point_deviation(double u, double v, const double chord[4], double out_surface[4]);
double fct_model_chord_deviation(const FacetSample *a, const FacetSample *b);
int fct_facing_class(const FacetSample *sample);
int fct_cell_straddles_silhouette(FacetSample *const corners[4]);
int fct_aspect_adjust(FacetSample *const corners[4], int flags, double factor);
