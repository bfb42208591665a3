#pragma once
// FacetContext: the core's view of one face being tessellated. It holds the host-side surface
// evaluator as three callbacks with their user data, the parameter box with four corner
// records mapping it onto a mapped range, the face's trim loops, the samples made while
// tessellating and the resulting cell tree or trimmed domain. Surface evaluation repairs
// degenerate partial derivatives (poles, collapsed edges) from four nearby evaluations.
// FacetCurveContext is the smaller record through which edges are sampled.

#include <cmath>
#include <cstdint>

#include "faceter/facet_layout.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_param_box.h"
#include "runtime/settings/tolerance.h"

struct FacetPool;
struct FctCell;

// Evaluators; outputs are three doubles each.
using FctPointCallback = void (*)(void *user, double u, double v, double *out_point);
using FctNormalCallback = void (*)(void *user, double u, double v, double *out_normal);
using FctPartialsCallback = void (*)(void *user, double u, double v, double *out_point, double *out_du,
                                     double *out_dv);
using FctCurvePointCallback = void (*)(void *user, double t, double *out_point);
using FctCurveTangentCallback = void (*)(void *user, double t, double *out_tangent);

struct FacetCorner {
  double u, v;
  double s, t;             // the corner's value in the mapped range
  FacetVertex *vertex;     // held once by the corner, or null
  FacetPool *vertex_pool;  // the pool the vertex came from
};

struct FacetSample {
  double screen_x, screen_y;  // pixels, in the view-dependent mode
  double u, v;
  double normal[3];
  double first[3];         // the u partial, kept when the layout has no partials field
  double second[3];        // the v partial, likewise
  double s, t;             // mapped parameters
  FacetVertex *vertex;     // held once by the sample
  FacetPool *vertex_pool;  // the pool the vertex came from: it goes back there, whatever layout is current
  FacetSample *next;       // new-sample list or the context's samples
};

struct FacetContext {
  void *user;
  int mode;  // 0 constant normal, 1 normal callback, 2 cross product of the partials
  int u_seam_split, v_seam_split;
  int u_class, v_class;  // 1 straight, 2 curved, 0 free-form
  int orientation;
  FctPointCallback point;
  FctNormalCallback normal;
  FctPartialsCallback partials;
  FacetLayout *layout;
  FacetCorner *corners[4];
  FacetParamBox box;
  FctCell *result;  // a trimmed domain's root when the face has loops, else a cell tree's
  int32_t sample_count;
  FacetSample *samples;
  int32_t result_words[2];  // of the domain driver, -1 until it has run
  FacetLoop *loops;
};

struct FacetCurveContext {
  void *user;
  int32_t word;         // -1 at creation
  int32_t caller_word;  // 0 from the edge sampler
  int curve_class;      // 1 line, 2 ellipse, 0 other
  FctCurvePointCallback point;
  FctCurveTangentCallback tangent;
};

// Hands a sample made at a corner to its evaluation.
using FctSampleEvaluate = void (*)(FacetContext *ctx, FacetSample *sample);

extern const double k_fct_range_low;
extern const double k_fct_range_high;
extern const double k_fct_repair_step;
extern const double k_fct_min_partial;
extern const double k_fct_partial_mean_factor;

extern FacetSample *g_fct_new_samples;
extern int32_t g_fct_new_sample_count;
extern FacetPool *g_fct_corner_pool;
extern FacetPool *g_fct_sample_pool;
extern FacetPool *g_fct_context_pool;
extern FacetPool *g_fct_curve_context_pool;

void fct_context_module_init();
void fct_context_module_term();

FacetContext *fct_context_create(void *user, int mode, FctPointCallback point, FctNormalCallback normal,
                                 FctPartialsCallback partials, int u_class, int v_class, int u_seam_split,
                                 int v_seam_split, int orientation);
// range: umin, umax, vmin, vmax of the mapped values; an empty range takes the default square.
void fct_context_set_domain(FacetContext *ctx, const FacetParamBox &box, const FacetParamBox &range,
                            FacetLayout *layout);
FacetCorner *fct_corner_new(double u, double v, double s, double t);
void fct_context_corners_release(FacetContext *ctx, FacetLayout *layout);
FacetSample *fct_context_corner_samples(FacetContext *ctx, FctSampleEvaluate evaluate, FacetSample *out[4]);
void fct_context_destroy(FacetContext *ctx, int release_loops, int keep);

FacetSample *fct_sample_new(double u, double v);
void fct_sample_free(FacetSample *sample);
void fct_sample_discard_newest(FacetSample *sample);
// Takes the newest sample off the new-sample list, for a holder that frees it itself.
void fct_sample_unlist_newest(FacetSample *sample);
// Whether the vertices of two samples lie within the resolution of each other in every coordinate.
// Inline: the polygon emission asks it of every pair of neighbouring samples.
inline bool fct_samples_coincide(const FacetSample *a, const FacetSample *b) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(a->vertex->position[k] - b->vertex->position[k]) >= g_resolution) return false;
  return true;
}
void fct_new_samples_install(int32_t count, FacetSample *head);
void fct_new_samples_take(int32_t *out_count, FacetSample **out_head);

FacetCurveContext *fct_curve_context_create(void *user, FctCurvePointCallback point,
                                            FctCurveTangentCallback tangent, int curve_class,
                                            int32_t caller_word);
void fct_curve_context_free(FacetCurveContext *curve);

void fct_eval_surface(FacetContext *ctx, double u, double v, double *out_point, double *out_du,
                      double *out_dv);
void fct_eval_repair_partials(FacetContext *ctx, double u, double v, int force, double *du, double *dv);
