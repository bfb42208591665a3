#pragma once
// The domain tessellation driver of one face and its surface samples: builds the cell tree over
// the face's parameter box (the trimmed domain when the face has loops), refines it by the
// faceting limits and merges vertices on closed and collapsed borders, at seam twins and at loop
// ends; evaluates samples (position, partials, normal, transform, projection) and
// fills an output vertex's layout fields once from its sample. All face values come from
// g_fct_face.
//
// Sample ownership: every sample made for the cell tree (its corners and split points) is held
// by the tree alone and freed when the tree is destroyed; the context's sample list holds only
// samples that no structure holds.

#include "faceter/facet_cell_tree.h"
#include "faceter/facet_context.h"
#include "faceter/facet_loop.h"

void fct_tessellate_domain(FacetContext *context);
// Moves the samples made since the new-sample list was last emptied to the context's list,
// except those the domain's cell items hold (domain_root may be null).
void fct_context_adopt_samples(FacetContext *context, FctCell *domain_root);
void fct_sample_evaluate(FacetContext *context, FacetSample *sample);
void fct_sample_evaluate_partials(FacetSample *sample);
// A new sample at (u, v), evaluated, its vertex marked not yet filled.
FacetSample *fct_sample_make(double u, double v);
void fct_normal_by_neighbours(FacetContext *context, double u, double v, double out[3]);
void fct_output_vertex_data(FacetSample *sample);
// Split point of a cell tree edge.
void *fct_split_point(void *a, void *b);
// New point on a trimmed domain at t along p -> q (q null: at p). With interpolate set the point
// lies on a trim loop's polyline: its data are interpolated from p's and q's samples (normals
// whenever the layout or a refinement test needs them) and it reuses p's or q's vertex when it
// falls on it.
void *fct_split_point_trimmed(FacetLoopNode *p, FacetLoopNode *q, double t, int interpolate);
// The sample of a twin point at the node's place across a seam: it shares the vertex of the loop
// point's sample.
void *fct_seam_twin_sample(FacetLoopNode *node, FacetLoopNode *point);
// Border callbacks on loop points (items of a trimmed domain): the second's sample takes the
// first's vertex; the `if_close` variant only for two vertices at one position (within
// g_resolution). Both give null: the items stay.
void *fct_share_vertex(void *a, void *b);
void *fct_share_vertex_if_close(void *a, void *b);
// A border point of a trimmed domain takes the vertex of the first loop point of the face at its
// position.
void *fct_merge_loop_vertex(void *item, int border_bit);
// The loop-end and border merging of a trimmed domain: with merge_seams, coincident ends of open
// chains and single points become one vertex; with merge_borders, the points on every border of
// the domain take the vertices of the loop points at their positions.
void fct_merge_loop_points(FctCell *domain, FacetLoop *loops);
void *fct_share_sample_vertex(void *a, void *b);
void *fct_share_sample_vertex_if_close(void *a, void *b);
// 1 when the two samples' vertices differ.
int fct_samples_differ(void *a, void *b);
// The partial derivatives of a sample: in its vertex when the layout has the field.
double *fct_sample_partial(FacetSample *sample, int which);
