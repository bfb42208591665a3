/*
 * Makes, fills and tears down the records through which a surface is evaluated and sampled, and
 * runs that evaluation. The records come from pools that fct_context_module_init creates, so it
 * has to run first. A context is created with its callbacks, then fct_context_set_domain gives it
 * corners for a layout. New samples go on a global list that fct_new_samples_take reads and
 * fct_new_samples_install replaces. fct_eval_surface calls the partials callback and turns to
 * fct_eval_repair_partials when a derivative is almost zero. fct_context_destroy frees samples and
 * result but spares the samples that trim loops still refer to.
 */
#include "faceter/facet_context.h"

#include <cmath>
#include <unordered_set>

#include "faceter/facet_cell_tree.h"
#include "faceter/facet_domain.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_output_builder.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_vector.h"
#include "runtime/settings/tolerance.h"

// The two limits serve twice: in order as the default mapped square, and swapped as the empty box
// of a new context.
const double k_fct_range_low = 0.0;
const double k_fct_range_high = 1.0;
// Fraction of the box's extent between a degenerate point and its four repair samples.
const double k_fct_repair_step = 1.0e-4;
const double k_fct_min_partial = 1.0e-12;
// The mean of the four partials.
const double k_fct_partial_mean_factor = 0.25;

// Head and count describe one list and have to change together.
FacetSample *g_fct_new_samples = nullptr;
int32_t g_fct_new_sample_count = 0;
FacetPool *g_fct_corner_pool = nullptr;
FacetPool *g_fct_sample_pool = nullptr;
FacetPool *g_fct_context_pool = nullptr;
FacetPool *g_fct_curve_context_pool = nullptr;

namespace {

constexpr uint32_t k_corner_pool_tag = 0x46434f52;   // "FCOR"
constexpr uint32_t k_sample_pool_tag = 0x4653414d;   // "FSAM"
constexpr uint32_t k_context_pool_tag = 0x46435458;  // "FCTX"
constexpr uint32_t k_curve_pool_tag = 0x46435256;    // "FCRV"

bool g_started = false;

// One holder less; at zero the vertex goes back to the pool it came from.
void vertex_release(FacetVertex *vertex, FacetPool *pool) {
  if (vertex == nullptr) return;
  // The lowering stands first in the condition so that the count drops even when there is no pool
  // to return the vertex to.
  if (fct_vertex_count_lower(vertex) == 0 && pool != nullptr) fct_pool_free(pool, vertex);
}

// While a context with loops goes, the samples its loops hold: they stay for the loops' holder.
const std::unordered_set<const void *> *g_loop_samples = nullptr;

// The release callback for a context's samples and for its result. Outside fct_context_destroy the
// set is null and the sample is simply freed.
void sample_release_word(void *sample) {
  if (g_loop_samples != nullptr && g_loop_samples->count(sample) != 0) return;
  fct_sample_free(static_cast<FacetSample *>(sample));
}

}  // namespace

void fct_context_module_init() {
  // A second call before fct_context_module_term does nothing, so pools in use are not replaced.
  if (g_started) return;
  g_started = true;
  g_fct_corner_pool = fct_pool_create(k_corner_pool_tag, sizeof(FacetCorner));
  g_fct_sample_pool = fct_pool_create(k_sample_pool_tag, sizeof(FacetSample));
  g_fct_context_pool = fct_pool_create(k_context_pool_tag, sizeof(FacetContext));
  g_fct_curve_context_pool = fct_pool_create(k_curve_pool_tag, sizeof(FacetCurveContext));
  g_fct_new_samples = nullptr;
  g_fct_new_sample_count = 0;
  fct_output_builder_reset();
}

void fct_context_module_term() { g_started = false; }

FacetContext *fct_context_create(void *user, int mode, FctPointCallback point, FctNormalCallback normal,
                                 FctPartialsCallback partials, int u_class, int v_class, int u_seam_split,
                                 int v_seam_split, int orientation) {
  auto *ctx = static_cast<FacetContext *>(fct_pool_alloc(g_fct_context_pool));
  if (ctx == nullptr) return nullptr;
  *ctx = FacetContext{};
  ctx->user = user;
  // A mode outside 0 to 2 falls back to 2, the cross product of the partials.
  ctx->mode = mode < 0 || mode > 2 ? 2 : mode;
  ctx->u_seam_split = u_seam_split;
  ctx->v_seam_split = v_seam_split;
  ctx->u_class = u_class;
  ctx->v_class = v_class;
  ctx->orientation = orientation;
  ctx->point = point;
  ctx->normal = normal;
  ctx->partials = partials;
  // Low above high marks the box as empty: umin 1, umax 0, and the same in v.
  ctx->box = {k_fct_range_high, k_fct_range_low, k_fct_range_high, k_fct_range_low};
  ctx->result_words[0] = ctx->result_words[1] = -1;
  return ctx;
}

FacetCorner *fct_corner_new(double u, double v, double s, double t) {
  auto *corner = static_cast<FacetCorner *>(fct_pool_alloc(g_fct_corner_pool));
  if (corner == nullptr) return nullptr;
  corner->u = u;
  corner->v = v;
  corner->s = s;
  corner->t = t;
  corner->vertex = fct_vertex_new();
  // The pool is recorded now because another layout may be current when the corner is released.
  corner->vertex_pool = g_fct_current_layout != nullptr ? g_fct_current_layout->vertex_pool : nullptr;
  if (corner->vertex != nullptr) corner->vertex->count = 1;
  return corner;
}

// Each slot is cleared after its corner is freed, so a second call finds nothing to do. With a
// null layout the corners go but their vertices are not released.
void fct_context_corners_release(FacetContext *ctx, FacetLayout *layout) {
  if (ctx == nullptr) return;
  for (FacetCorner *&corner : ctx->corners) {
    if (corner == nullptr) continue;
    if (corner->vertex != nullptr && layout != nullptr) vertex_release(corner->vertex, corner->vertex_pool);
    fct_pool_free(g_fct_corner_pool, corner);
    corner = nullptr;
  }
}

void fct_context_set_domain(FacetContext *ctx, const FacetParamBox &box, const FacetParamBox &range,
                            FacetLayout *layout) {
  if (ctx == nullptr) return;
  // The old corners have to go before ctx->layout is overwritten, since their release is given the
  // layout they were made under.
  fct_context_corners_release(ctx, ctx->layout);
  ctx->layout = layout;
  // fct_corner_new takes the vertex pool from the current layout, so the layout is pushed around
  // the four calls and popped after them.
  fct_layout_push(layout);
  FacetParamBox mapped = range;
  // Only u decides whether the range is empty. A range with umin 1 and umax 0 gives the corners
  // the mapped values (0,0), (1,0), (1,1) and (0,1), counter-clockwise from the low corner.
  if (range.umin > range.umax)
    mapped = {k_fct_range_low, k_fct_range_high, k_fct_range_low, k_fct_range_high};
  ctx->corners[0] = fct_corner_new(box.umin, box.vmin, mapped.umin, mapped.vmin);
  ctx->corners[1] = fct_corner_new(box.umax, box.vmin, mapped.umax, mapped.vmin);
  ctx->corners[2] = fct_corner_new(box.umax, box.vmax, mapped.umax, mapped.vmax);
  ctx->corners[3] = fct_corner_new(box.umin, box.vmax, mapped.umin, mapped.vmax);
  fct_layout_pop();
}

// Fills out by corner index, with null where a corner is missing or no sample could be made. The
// return value is the outcome of the last attempt, so it can be null while earlier slots are
// filled.
FacetSample *fct_context_corner_samples(FacetContext *ctx, FctSampleEvaluate evaluate, FacetSample *out[4]) {
  FacetSample *sample = nullptr;
  for (int i = 0; i < 4; ++i) {
    out[i] = nullptr;
    const FacetCorner *corner = ctx != nullptr ? ctx->corners[i] : nullptr;
    if (corner == nullptr) continue;
    sample = fct_sample_new(corner->u, corner->v);
    if (sample == nullptr) continue;
    if (evaluate != nullptr) evaluate(ctx, sample);
    // Written after the evaluation, so the corner's mapped values win over whatever the callback
    // stored there.
    sample->s = corner->s;
    sample->t = corner->t;
    out[i] = sample;
  }
  return sample;
}

void fct_context_destroy(FacetContext *ctx, int release_loops, int keep) {
  if (ctx == nullptr) return;
  // The loops' data are the samples' holders' business, also those made while clipping (trim
  // points, seam twins) and those a domain cell shares with a loop point: none of them is freed
  // here, so that the loops handed back never hold a freed sample.
  std::unordered_set<const void *> held;
  // The set must be gathered before the loops are released below, because it is read from their
  // nodes.
  fct_for_each_loop_node(ctx->loops, [&held](FacetLoopNode *node) {
    if (node->data != nullptr) held.insert(node->data);
  });
  g_loop_samples = held.empty() ? nullptr : &held;
  FacetSample *sample = ctx->samples;
  for (int32_t i = 0; i < ctx->sample_count && sample != nullptr; ++i) {
    // The link is read first because fct_sample_free clears it.
    FacetSample *next = sample->next;
    sample_release_word(sample);
    sample = next;
  }
  ctx->samples = nullptr;
  ctx->sample_count = 0;
  // The loops tell which kind of result this is, a trimmed domain or a plain cell tree, and each
  // has its own destroy function.
  if (ctx->loops != nullptr) {
    if (release_loops) fct_loop_nodes_release(&ctx->loops, 1, nullptr);
    if (ctx->result != nullptr) fct_domain_destroy(ctx->result, sample_release_word);
  } else if (ctx->result != nullptr) {
    fct_cells_destroy(ctx->result, sample_release_word, nullptr);
  }
  ctx->result = nullptr;
  // The set is local to this call, so the global pointer must not outlive it.
  g_loop_samples = nullptr;
  // With keep set, the context stays with its corners, layout and callbacks, while its samples and
  // result are already gone.
  if (keep) return;
  fct_context_corners_release(ctx, ctx->layout);
  fct_pool_free(g_fct_context_pool, ctx);
}

FacetSample *fct_sample_new(double u, double v) {
  auto *sample = static_cast<FacetSample *>(fct_pool_alloc(g_fct_sample_pool));
  if (sample == nullptr) return nullptr;
  *sample = FacetSample{};
  sample->u = u;
  sample->v = v;
  sample->vertex = fct_vertex_new();
  sample->vertex_pool = g_fct_current_layout != nullptr ? g_fct_current_layout->vertex_pool : nullptr;
  if (sample->vertex != nullptr) fct_vertex_count_raise(sample->vertex);
  // Linking at the head makes the newest sample the first, which the two newest functions below
  // rely on.
  sample->next = g_fct_new_samples;
  g_fct_new_samples = sample;
  g_fct_new_sample_count += 1;
  return sample;
}

// Does not touch the new-sample list, so a sample still on it has to be taken off first.
void fct_sample_free(FacetSample *sample) {
  if (sample == nullptr) return;
  vertex_release(sample->vertex, sample->vertex_pool);
  sample->vertex = nullptr;
  sample->next = nullptr;
  fct_pool_free(g_fct_sample_pool, sample);
}

// Works only on the head of the list, so samples must be discarded in reverse order. After making
// A and then B, discarding A does nothing until B is gone.
void fct_sample_discard_newest(FacetSample *sample) {
  if (sample == nullptr || sample != g_fct_new_samples) return;
  g_fct_new_samples = sample->next;
  g_fct_new_sample_count -= 1;
  fct_sample_free(sample);
}

void fct_sample_unlist_newest(FacetSample *sample) {
  if (sample == nullptr || sample != g_fct_new_samples) return;
  g_fct_new_samples = sample->next;
  g_fct_new_sample_count -= 1;
  sample->next = nullptr;
}

// The previous list is neither freed nor joined to the new one; whoever needs it must take it
// beforehand.
void fct_new_samples_install(int32_t count, FacetSample *head) {
  g_fct_new_sample_count = count;
  g_fct_new_samples = head;
}

// Copies head and count but leaves the list installed, so later samples are still linked in front
// of it.
void fct_new_samples_take(int32_t *out_count, FacetSample **out_head) {
  *out_count = g_fct_new_sample_count;
  *out_head = g_fct_new_samples;
}

FacetCurveContext *fct_curve_context_create(void *user, FctCurvePointCallback point,
                                            FctCurveTangentCallback tangent, int curve_class,
                                            int32_t caller_word) {
  auto *curve = static_cast<FacetCurveContext *>(fct_pool_alloc(g_fct_curve_context_pool));
  if (curve == nullptr) return nullptr;
  *curve = FacetCurveContext{user, -1, caller_word, curve_class, point, tangent};
  return curve;
}

void fct_curve_context_free(FacetCurveContext *curve) { fct_pool_free(g_fct_curve_context_pool, curve); }

void fct_eval_surface(FacetContext *ctx, double u, double v, double *out_point, double *out_du,
                      double *out_dv) {
  ctx->partials(ctx->user, u, v, out_point, out_du, out_dv);
  // Squared lengths against the squared limit: every sample asks, and most partials pass.
  const Vector3 du = fct_vec3(out_du), dv = fct_vec3(out_dv);
  // The limit is squared to match: a partial of length 1e-13 has square 1e-26, below 1e-24, and is
  // repaired.
  const double limit = k_fct_min_partial * k_fct_min_partial;
  if (vec3_dot(du, du) < limit || vec3_dot(dv, dv) < limit)
    fct_eval_repair_partials(ctx, u, v, 0, out_du, out_dv);
}

// Replaces a near-zero partial by the mean of the partials at four points around (u, v); force
// replaces both regardless of length. The steps scale with ctx->box, which fct_context_set_domain
// does not fill, so it must be set before this is called.
void fct_eval_repair_partials(FacetContext *ctx, double u, double v, int force, double *du, double *dv) {
  const double f = std::fmax(k_fct_repair_step, g_resolution);
  const double step_u = f * (ctx->box.umax - ctx->box.umin);
  const double step_v = f * (ctx->box.vmax - ctx->box.vmin);
  // A negative step flips its sample to the other side. With u from 0 to 1 and a step of 1e-4, u =
  // 0.5 samples 0.4999 and 0.5001, while u = 0 samples 1e-4 twice. In a corner of the box all four
  // points therefore coincide, and the mean is simply the value there.
  double forward_u = step_u, backward_u = step_u, forward_v = step_v, backward_v = step_v;
  // Near a box edge both samples of that direction lie inside the box.
  if (u - ctx->box.umin < step_u)
    backward_u = -step_u;
  else if (ctx->box.umax - u < step_u)
    forward_u = -step_u;
  if (v - ctx->box.vmin < step_v)
    backward_v = -step_v;
  else if (ctx->box.vmax - v < step_v)
    forward_v = -step_v;
  const double at[4][2] = {{u - backward_u, v - backward_v},
                           {u + forward_u, v - backward_v},
                           {u + forward_u, v + forward_v},
                           {u - backward_u, v + forward_v}};
  double sum_u[3] = {0, 0, 0}, sum_v[3] = {0, 0, 0};
  for (const auto &p : at) {
    double point[3], pu[3], pv[3];
    ctx->partials(ctx->user, p[0], p[1], point, pu, pv);
    for (int k = 0; k < 3; ++k) {
      sum_u[k] += pu[k];
      sum_v[k] += pv[k];
    }
  }
  // Both decisions are made before the loop, which overwrites du and dv one component at a time
  // and would otherwise change the lengths being tested.
  const bool repair_u = force || vec3_length(fct_vec3(du)) < k_fct_min_partial;
  const bool repair_v = force || vec3_length(fct_vec3(dv)) < k_fct_min_partial;
  for (int k = 0; k < 3; ++k) {
    if (repair_u) du[k] = sum_u[k] * k_fct_partial_mean_factor;
    if (repair_v) dv[k] = sum_v[k] * k_fct_partial_mean_factor;
  }
}
