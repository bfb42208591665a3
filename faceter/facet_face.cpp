/*
 * Turns one parametric face into a mesh. The entry function loads its arguments and the context
 * into the shared record g_fct_face, preparation derives start levels and refinement tests from
 * them, and the loop nodes get evaluated samples. Then either a plane's loops are output directly,
 * or a cell tree is refined and its leaves reach the emit callbacks, which drop repeated points
 * and add vertices to the output. The limits stay in the record from one face to the next, and
 * since the record is shared, faces cannot be nested. A vertex count's sign tells whether that
 * vertex's fields still have to be written.
 */
#include "faceter/facet_face.h"

#include <algorithm>
#include <cmath>

#include "faceter/facet_cell_emit.h"
#include "faceter/facet_cell_tree.h"
#include "faceter/facet_domain.h"
#include "faceter/facet_loop_polygons.h"
#include "faceter/facet_output_builder.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_refine.h"
#include "faceter/facet_tessellate.h"
#include "faceter/facet_vector.h"
#include "faceter/facet_view.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

const double k_fct_default_limit = 0.0;
const double k_fct_param_rel_tol = 1e-12;
int g_fct_skip_loop_check = 0;

namespace {

FctFaceState &F = g_fct_face;
bool g_face_started = false;
FctCellPolygon g_polygon_cb = nullptr;

// A count of zero or below means the vertex's fields are still unwritten. Turning the sign
// afterwards, say from -3 to 3, lets later polygons that share the vertex add it without writing
// it again.
void add_sample(FacetSample *s) {
  if (s->vertex->count <= 0) {
    fct_output_vertex_data(s);
    s->vertex->count = -s->vertex->count;
  }
  fct_polygon_add_vertex(s->vertex);
}

FacetSample *at(void **samples, int i) { return static_cast<FacetSample *>(samples[i]); }

void emit_cell_polygon(int count, void **items) { g_polygon_cb(count, items); }

bool g_triangles = false;

void *trimmed_maker(FacetLoopNode *p, FacetLoopNode *q, double t, int interpolate) {
  return fct_split_point_trimmed(p, q, t, interpolate);
}

// Gives the number of halvings needed for c spans, capped at 2: 1 gives 0, 2 gives 1, 3 and 4 give
// 2, and 5 would need 3 but stays at 2. Zero and negative classes also start at 2. The small
// margin keeps a logarithm just above a whole number from being rounded up.
int initial_level(int c) {
  if (c == 0) return 2;
  if (c == 1 || c == 2) return c - 1;
  if (c < 0) return 2;
  const double x = std::log2(static_cast<double>(c));
  const int up = x - std::floor(x) < k_fct_small ? static_cast<int>(x) : static_cast<int>(x) + 1;
  return std::min(up, 2);
}

// Builds the linear map from the box to the s, t values of the opposite corners 0 and 2, together
// with its inverse slopes. With u from 0 to 2 and s from 10 to 14, ds_du is 2, du_ds is 0.5 and u
// = 1 maps to 12. Without these corners s equals u and t equals v; a zero extent falls back to
// slope 1 instead of dividing by zero.
void set_param_mapping(FacetContext *ctx) {
  const FacetCorner *c0 = ctx->corners[0], *c2 = ctx->corners[2];
  if (c0 == nullptr || c2 == nullptr) {
    F.s0 = F.box_u0;
    F.t0 = F.box_v0;
    F.ds_du = F.dt_dv = F.du_ds = F.dv_dt = 1.0;
    return;
  }
  F.s0 = c0->s;
  F.t0 = c0->t;
  const double du = F.box_u1 - F.box_u0, dv = F.box_v1 - F.box_v0;
  F.ds_du = du != 0.0 ? (c2->s - c0->s) / du : 1.0;
  F.dt_dv = dv != 0.0 ? (c2->t - c0->t) / dv : 1.0;
  F.du_ds = F.ds_du != 0.0 ? 1.0 / F.ds_du : 1.0;
  F.dv_dt = F.dt_dv != 0.0 ? 1.0 / F.dt_dv : 1.0;
}

// Returns 2 when there is nothing to draw, 1 when the box has collapsed in a direction and 0 when
// the face can go on. A return of 2 leaves the fields further down unset, so the caller must stop
// there.
int face_setup(FacetContext *ctx) {
  double box[6];
  std::copy(F.model_box, F.model_box + 6, box);
  if (F.has_transform) fxform_apply_box(box, F.transform);
  F.box_view_class = F.view_dependent ? fct_view_classify_box(box) : 0;
  if (F.box_view_class == 2) return 2;
  if (F.view_dependent) fct_view_depth_scale(box);
  if (F.box_u1 < F.box_u0 || F.box_v1 < F.box_v0) return 2;
  int result = 0;
  // The tolerance grows with the size of the parameters, and the added 1.0 keeps it above zero
  // near the origin: around u = 1000 a width under about 2e-9 is degenerate, around 0 one under
  // about 1e-12.
  if (std::fabs(F.box_u0 - F.box_u1) < (std::fabs(F.box_u1) + std::fabs(F.box_u0) + 1.0) * k_fct_param_rel_tol ||
      std::fabs(F.box_v0 - F.box_v1) < (std::fabs(F.box_v1) + std::fabs(F.box_v0) + 1.0) * k_fct_param_rel_tol)
    result = 1;
  F.fixed_normal_on = 0;
  if (F.kind_plane) {
    // A plane has one normal, so the request moves from the fields evaluated for each sample to a
    // single fixed normal. The bit must be cleared before want_normals is read from it.
    F.fixed_normal_on = F.field_bits & 0x01;
    F.field_bits &= ~0x01;
  }
  F.want_normals = (F.field_bits & 0x01) != 0;
  F.want_pair = (F.field_bits & 0x08) != 0;
  F.want_params = (F.field_bits & 0x10) != 0;
  F.want_partials = (F.field_bits & 0x20) != 0;
  F.want_lengths = (F.field_bits & 0x40) != 0;
  F.need_normals = F.want_normals;
  F.need_partials = F.want_partials || F.want_lengths;
  F.level_u = initial_level(F.u_class);
  F.level_v = initial_level(F.v_class);
  F.u_single = F.u_class == 1;
  F.v_single = F.v_class == 1;
  if (F.trimmed) {
    set_param_mapping(ctx);
    // A single loop of fewer than four nodes starts from one undivided cell.
    if (ctx->loops != nullptr && ctx->loops->next == nullptr && (F.level_u != 0 || F.level_v != 0) &&
        fct_loop_node_count(ctx->loops) < 4)
      F.level_u = F.level_v = 0;
  }
  // Comes after the reset above, so a closed direction starts at level 1 or deeper even for a
  // small single loop.
  if (F.u_closed) F.level_u += 1;
  if (F.v_closed) F.level_v += 1;
  return result;
}

int face_prepare(FacetContext *ctx) {
  const int r = face_setup(ctx);
  if (r == 2) return 2;
  F.tangent_angle_test = 0;
  F.normal_angle_test = 0;
  if (F.angle_given) {
    if (F.kind_plane) {
      // Normals do not turn across a plane, so the angle limit is applied to tangents instead,
      // with the same cosine term. This is also why partials are needed below even if the layout
      // has no field for them.
      F.tangent_angle_test = 1;
      F.tangent_angle_on = 1;
      F.tangent_angle_term = F.normal_angle_term;
      F.normal_angle_on = 0;
    } else {
      F.normal_angle_test = 1;
    }
  }
  // Normals are also evaluated whenever a refinement test reads them.
  F.need_normals = F.want_normals || F.normal_angle_test ||
                   (!F.kind_plane && (F.silhouette_on || !(F.u_single && F.v_single)));
  if (F.tangent_angle_test) F.need_partials = 1;
  F.min_edge_test = F.kind_general;
  F.planar_shortcut = F.kind_plane;
  // A direction of class 1 is never split by default; with both single, the cell stays a leaf.
  if (F.u_single && F.v_single)
    F.default_decision = FCT_CELL_LEAF;
  else if (F.u_single)
    F.default_decision = FCT_CELL_SPLIT_V;
  else if (F.v_single)
    F.default_decision = FCT_CELL_SPLIT_U;
  else
    F.default_decision = FCT_CELL_SPLIT_FOUR;
  // One corner of the box is enough, as the normal is the same all over a plane. Under a transform
  // the normal is carried as part of a plane through that corner, because it does not transform
  // like a point, and it is brought to unit length last.
  if (F.fixed_normal_on && ctx->normal != nullptr) {
    ctx->normal(ctx->user, F.box_u0, F.box_v0, F.fixed_normal);
    if (F.has_transform) {
      double p[3], plane[4];
      ctx->point(ctx->user, F.box_u0, F.box_v0, p);
      fxform_apply_plane(plane, p, F.fixed_normal, F.transform);
      std::copy(plane, plane + 3, F.fixed_normal);
    }
    fct_normalise_at_least(F.fixed_normal, k_fct_given);
  }
  if (F.want_params || F.need_partials) set_param_mapping(ctx);
  return r;
}

// Gives each loop node an evaluated sample and leaves its vertex marked as unwritten. Nodes can
// share a vertex, so the first pass adds 0x10000 to counts of 2 and more: a later node on the same
// vertex then sees the mark and only evaluates its partials. The second pass turns the mark into a
// negative count, so 3 becomes 0x10003 and then -3. Real counts must stay below 0x10000 for this
// to work.
void loop_samples_evaluate(FacetContext *ctx) {
  F.keep_position = 1;
  fct_for_each_loop_node(ctx->loops, [&](FacetLoopNode *node) {
    if (node->data == nullptr) {
      F.keep_position = 0;
      auto *s = fct_sample_make(node->u, node->v);
      F.keep_position = 1;
      // A sample that could not be made leaves the node without data, and the walk goes on.
      if (s == nullptr) return;
      // Held by the context's sample list alone: freed when the context is destroyed.
      fct_sample_unlist_newest(s);
      s->next = ctx->samples;
      ctx->samples = s;
      ctx->sample_count += 1;
      if (F.want_params) {
        s->s = (s->u - F.box_u0) * F.ds_du + F.s0;
        s->t = (s->v - F.box_v0) * F.dt_dv + F.t0;
      }
      node->data = s;
      return;
    }
    auto *s = static_cast<FacetSample *>(node->data);
    if (s->vertex == nullptr) return;
    if (s->vertex->count > 0x10000) {
      fct_sample_evaluate_partials(s);
    } else if (s->vertex->count > 0) {
      fct_sample_evaluate(ctx, s);
      // A count of 1 has no other user that would need the mark, so it is negated at once.
      if (s->vertex->count < 2)
        s->vertex->count = -s->vertex->count;
      else
        s->vertex->count += 0x10000;
    }
    if (F.want_params) {
      s->s = (s->u - F.box_u0) * F.ds_du + F.s0;
      s->t = (s->v - F.box_v0) * F.dt_dv + F.t0;
    }
  });
  fct_for_each_loop_node(ctx->loops, [](FacetLoopNode *node) {
    auto *s = static_cast<FacetSample *>(node->data);
    // A vertex reached again through another node is already negative here, so it is converted
    // only once.
    if (s != nullptr && s->vertex != nullptr && s->vertex->count > 0xFFFF)
      s->vertex->count = 0x10000 - s->vertex->count;
  });
  F.keep_position = 0;
}

FacetMesh *collect_output(FacetContext *ctx) {
  const int mirrored = F.has_transform ? F.transform->reversed : 0;
  // Forward when both reversals are set or neither is: a mirroring transform on a reversed face
  // cancels out. The comparison needs the transform's reversed word to be exactly 0 or 1.
  const bool forward = mirrored == (ctx->orientation != 0 ? 1 : 0);
  F.reverse = forward ? 0 : 1;
  g_polygon_cb = forward ? fct_emit_polygon_forward : fct_emit_polygon_reversed;
  if (!fct_output_begin()) return nullptr;
  fct_set_default_tag_mode(0);
  if (ctx->loops != nullptr) {
    int32_t outer_count = 0;
    FacetSample *outer = nullptr;
    // Clipping the boundary cells can make new samples. The list in progress is set aside and an
    // empty one installed, so that the context adopts just the samples made here; afterwards the
    // earlier list is put back.
    fct_new_samples_take(&outer_count, &outer);
    fct_new_samples_install(0, nullptr);
    g_triangles = F.output_mode == 1;
    // Modes 1 and 2 both cut boundary cells into triangles, but only mode 1 sets g_triangles, so
    // mode 2 keeps the four-sided pieces of inside cells whole.
    fct_emit_domain_polygons(ctx->result, F.output_mode != 3 ? 1 : 0, trimmed_maker, fct_samples_differ,
                             fct_emit_domain_polygon);
    fct_context_adopt_samples(ctx, nullptr);
    fct_new_samples_install(outer_count, outer);
  } else if (F.output_mode == 1)
    fct_emit_cells_triangles(ctx->result, fct_emit_triangle);
  else
    fct_emit_cells_polygons(ctx->result, emit_cell_polygon);
  return fct_output_end();
}

// A plane face bounded only by outer loops is output as its loops: no tree or domain is built.
// An untrimmed face still goes through the cell tree, which gives its box.
bool planar_shortcut_applies(const FacetContext *ctx) {
  return F.planar_shortcut && F.output_mode == 3 && ctx->loops != nullptr && g_fct_skip_loop_check == 0 &&
         fct_loops_all_outer(ctx->loops);
}

FacetMesh *face_finish(FacetContext *ctx) {
  FacetMesh *mesh = nullptr;
  if (planar_shortcut_applies(ctx)) {
    mesh = fct_emit_loop_polygons(ctx);
    fct_context_destroy(ctx, 0, 1);
    fct_pool_trim();
    return mesh;
  }
  fct_tessellate_domain(ctx);
  // The mesh has to be collected before the context is destroyed, since its polygons are built
  // from the samples the context holds.
  if (ctx->result != nullptr) mesh = collect_output(ctx);
  fct_context_destroy(ctx, 0, 1);
  fct_pool_trim();
  return mesh;
}

}  // namespace

// Repeated calls do nothing, and they are not counted: a single facet_face_module_term ends the
// module however often it was started.
void facet_face_module_init() {
  if (g_face_started) return;
  fct_core_init();
  facet_view_acquire();
  facet_view_update_matrices();
  facet_set_face_limits(0, 6, k_fct_default_limit, k_fct_default_limit, k_fct_default_model_dev,
                        k_fct_default_angle, k_fct_default_limit, k_fct_default_limit);
  F.field_bits = 0x01;
  fct_context_module_init();
  fct_cells_module_init();
  fct_loop_module_init();
  fct_domain_module_init();
  F.busy = 0;
  g_face_started = true;
}

void facet_face_module_term() {
  if (!g_face_started) return;
  facet_view_release();
  fct_core_term();
  fct_context_module_term();
  fct_cells_module_term();
  fct_loop_module_term();
  fct_domain_module_term();
  // The pools go last, after the modules that draw on them have shut down.
  fct_pool_release_all();
  g_face_started = false;
}

// Stores the limits for the faces that follow. The angle, in degrees, becomes 1 - cos(angle),
// which can be compared with a dot product directly: 60 degrees gives 0.5. Returns whether an
// aspect limit is in force.
int facet_set_face_limits(int min_level, int max_level, double view_deviation, double silhouette_deviation,
                          double model_deviation, double normal_angle, double min_edge, double aspect) {
  F.angle_given = std::fabs(normal_angle) >= k_fct_given;
  double term = 0.0;
  if (F.angle_given) {
    const double used = std::fabs(normal_angle) < k_fct_angle_cap ? std::fabs(normal_angle) : 0.0;
    term = 1.0 - std::cos(used * k_fct_deg_to_rad);
  }
  fct_set_refine_limits(view_deviation, model_deviation, term, 0.0, min_edge, min_level, max_level,
                        silhouette_deviation);
  F.aspect_on = std::fabs(aspect) >= k_fct_given;
  F.aspect_factor = 0.5 * aspect;
  return F.aspect_on;
}

int facet_face_tessellate(FacetContext *ctx, FacetTransform *transform, int output_mode, int border_flags,
                          int merge_seams, int merge_borders, const double box[4], const double model_box[6],
                          FacetLoop **loops, FacetLayout *layout, intptr_t face_tag, FctInterrupt interrupt,
                          FacetMesh **out) {
  // Cleared before the checks, so the caller reads null after any failure.
  if (out != nullptr) *out = nullptr;
  if (ctx == nullptr || layout == nullptr || out == nullptr || box == nullptr || model_box == nullptr) return 2;
  F.busy = 1;
  // An interrupt ends one face only.
  F.abort = 0;
  if (g_facet_view.changed) fct_view_update();
  F.param_coincidence_tol = fct_param_coincidence_tol();
  F.context = ctx;
  F.trimmed = loops != nullptr && *loops != nullptr ? 1 : 0;
  F.face_tag = face_tag;
  // An identity transform is treated as none, which spares each point the multiplication.
  F.transform = transform != nullptr && transform->type != FXFORM_IDENTITY ? transform : nullptr;
  F.has_transform = F.transform != nullptr ? 1 : 0;
  F.box_u0 = box[0];
  F.box_u1 = box[1];
  F.box_v0 = box[2];
  F.box_v1 = box[3];
  ctx->box = FacetParamBox{box[0], box[1], box[2], box[3]};
  std::copy(model_box, model_box + 6, F.model_box);
  F.kind_plane = ctx->mode == 0;
  F.kind_normal_callback = ctx->mode == 1;
  F.kind_general = ctx->mode == 2;
  // Any mode outside 1 to 3 selects the default for the kind of face: polygons for a plane, mode 2
  // for context mode 1 and triangles for the rest.
  if (output_mode >= 1 && output_mode <= 3)
    F.output_mode = output_mode;
  else
    F.output_mode = F.kind_plane ? 3 : (F.kind_normal_callback ? 2 : 1);
  F.border_flags = static_cast<uint8_t>(border_flags);
  F.u_class = ctx->u_class;
  F.v_class = ctx->v_class;
  F.u_closed = ctx->u_seam_split;
  F.v_closed = ctx->v_seam_split;
  F.reverse = ctx->orientation;
  F.layout = layout;
  F.merge_seams = merge_seams;
  F.merge_borders = merge_borders;
  F.interrupt = interrupt;
  ctx->loops = F.trimmed ? *loops : nullptr;
  ctx->result = nullptr;
  ctx->sample_count = 0;
  ctx->samples = nullptr;
  ctx->result_words[0] = ctx->result_words[1] = 0;
  F.field_bits = 0;
  const int ids[5] = {FACET_FIELD_NORMAL, FACET_FIELD_PAIR, FACET_FIELD_MAPPED_PARAMS, FACET_FIELD_PARTIALS,
                      FACET_FIELD_PARTIAL_LENGTHS};
  const uint8_t bits[5] = {0x01, 0x08, 0x10, 0x20, 0x40};
  // A field is evaluated if either the context's layout or the output layout has a place for it.
  // Field ids start at 1, hence the index less one, and a negative offset means the field is
  // absent.
  for (int i = 0; i < 5; ++i) {
    const bool in_context = ctx->layout != nullptr && ctx->layout->builtin_offsets[ids[i] - 1] >= 0;
    if (in_context || layout->builtin_offsets[ids[i] - 1] >= 0) F.field_bits |= bits[i];
  }
  fct_limits_finish(1);
  // Popped at the end. No path in between returns, and a new early exit would have to pop the
  // layout and clear busy as well.
  fct_layout_push(layout);
  const int prepared = face_prepare(ctx);
  fct_limits_finish(0);
  int result = prepared;
  // A collapsed box gives no mesh, but a trimmed face still gets its loop samples evaluated and
  // reports 1. An untrimmed one has no samples to fill and reports 2.
  if (prepared == 1) {
    if (F.trimmed) {
      loop_samples_evaluate(ctx);
      // Nothing is output: every loop vertex counts as filled again.
      fct_for_each_loop_node(ctx->loops, [](FacetLoopNode *node) {
        auto *s = static_cast<FacetSample *>(node->data);
        if (s != nullptr && s->vertex != nullptr) s->vertex->count = std::abs(s->vertex->count);
      });
    } else {
      result = 2;
    }
  } else if (prepared == 0) {
    if (ctx->loops != nullptr) loop_samples_evaluate(ctx);
    FacetMesh *mesh = face_finish(ctx);
    // Hands back the head of the loop list, which may have changed during tessellation.
    if (loops != nullptr) *loops = ctx->loops;
    if (mesh == nullptr || mesh->polygons.count == 0) {
      if (mesh != nullptr) fct_mesh_destroy(mesh);
      mesh = nullptr;
      result = 2;
    }
    *out = mesh;
    // A face stopped by the interrupt or the cell cap is not done, whatever it holds.
    if (mesh != nullptr && (F.abort || F.cell_cap_met)) result = FCT_FACE_INTERRUPTED;
    // Raised even when no mesh came out. An interrupt alone gives no warning, only the result
    // code.
    if (F.cell_cap_met) raise_warning(MSG_FACET_REFINEMENT_LIMIT);
  }
  g_facet_view.changed = 0;
  fct_layout_pop();
  F.busy = 0;
  return result;
}

// Skips a sample that coincides with the one before it. If the last coincides with the first, the
// first is dropped after the rest have been added: A B B C A becomes A B C A and then B C A.
void fct_emit_polygon_forward(int n, void **s) {
  if (n < 1 || !fct_polygon_begin()) return;
  add_sample(at(s, 0));
  for (int i = 1; i < n; ++i)
    if (!fct_samples_coincide(at(s, i), at(s, i - 1))) add_sample(at(s, i));
  if (n > 1 && fct_samples_coincide(at(s, n - 1), at(s, 0))) fct_polygon_drop_first();
  fct_polygon_end();
}

// Walks the samples backwards, so A B C is output as C B A, with the same treatment of repeated
// points.
void fct_emit_polygon_reversed(int n, void **s) {
  if (n < 1 || !fct_polygon_begin()) return;
  add_sample(at(s, n - 1));
  for (int i = n - 2; i >= 0; --i)
    if (!fct_samples_coincide(at(s, i), at(s, i + 1))) add_sample(at(s, i));
  if (n > 1 && fct_samples_coincide(at(s, n - 1), at(s, 0))) fct_polygon_drop_first();
  fct_polygon_end();
}

void fct_emit_domain_polygon(int n, void **s, int flag) {
  if (flag != 0) {
    fct_set_default_tag_mode(1);
    g_polygon_cb(n, s);
    return;
  }
  fct_set_default_tag_mode(0);
  // Cuts the quad along the diagonal from corner 0 to corner 2. Both halves pass through
  // g_polygon_cb, so they keep the orientation chosen for the face.
  if (g_triangles && n == 4) {
    void *first[3] = {s[0], s[1], s[2]};
    g_polygon_cb(3, first);
    fct_emit_triangle(s[0], s[2], s[3]);
    return;
  }
  fct_emit_triangle_border_tag();
  g_polygon_cb(n, s);
}

// Sets the tag mode anew for every triangle, so nothing carries over from the one before. Bit i of
// border_flags stands for cell edge i: flags 5 test edges 0 and 2. With no current cell the mode
// is 0.
void fct_emit_triangle(void *a, void *b, void *c) {
  int tag_mode = 0;
  if (F.border_flags != 0 && g_fct_emit_cell != nullptr) {
    for (int i = 0; i < 4; ++i) {
      if ((F.border_flags & (1 << i)) != 0 && fct_cell_edge_on_border(g_fct_emit_cell, i)) {
        tag_mode = 1;
        break;
      }
    }
  }
  fct_set_default_tag_mode(tag_mode);
  void *s[3] = {a, b, c};
  g_polygon_cb(3, s);
}

// Only ever raises the mode to 1, so the caller has to set it to 0 first.
void fct_emit_triangle_border_tag() {
  if (F.border_flags == 0 || g_fct_emit_cell == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    if ((F.border_flags & (1 << i)) != 0 && fct_cell_edge_on_border(g_fct_emit_cell, i)) {
      fct_set_default_tag_mode(1);
      return;
    }
  }
}
