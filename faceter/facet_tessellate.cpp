#include "faceter/facet_tessellate.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "faceter/facet_domain.h"
#include "faceter/facet_face_state.h"
#include "faceter/facet_lattice.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_refine.h"
#include "faceter/facet_vector.h"
#include "runtime/settings/tolerance.h"

namespace {

FctFaceState &F = g_fct_face;

int field_offset(int id) {
  return F.layout != nullptr ? F.layout->builtin_offsets[id - 1] : -1;
}

// Direction d at p through the transform's linear part.
void transform_direction(const double p[3], double d[3]) {
  double q[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]}, tp[3], tq[3];
  fxform_apply_point(tp, p, F.transform);
  fxform_apply_point(tq, q, F.transform);
  for (int k = 0; k < 3; ++k) d[k] = tq[k] - tp[k];
}

void set_mapped(FacetSample *s) {
  s->s = (s->u - F.box_u0) * F.ds_du + F.s0;
  s->t = (s->v - F.box_v0) * F.dt_dv + F.t0;
}

// The normal at the sample from partials already evaluated, or from the callback.
void normal_from(FacetContext *ctx, FacetSample *s, const double *pu, const double *pv, bool callback) {
  if (callback) {
    ctx->normal(ctx->user, s->u, s->v, s->normal);
    if (!fct_normalise_at_least(s->normal, k_fct_given)) {
      double sum[3];
      fct_normal_by_neighbours(ctx, s->u, s->v, sum);
      if (fct_normalise_at_least(sum, k_fct_given)) std::copy(sum, sum + 3, s->normal);
    }
    return;
  }
  // Su x Sv: the order of the partials gives the surface its normal sense.
  Vector3 normal;
  fct_store3(s->normal, vec3_cross(normal, fct_vec3(pu), fct_vec3(pv)));
  fct_normalise_at_least(s->normal, k_fct_given);
}

void transform_sample(FacetSample *s, bool partials) {
  double *pos = s->vertex->position;
  if (F.has_transform) {
    if (!F.kind_plane) {
      double plane[4];
      fxform_apply_plane(plane, pos, s->normal, F.transform);
      std::copy(plane, plane + 3, s->normal);
      fct_normalise_at_least(s->normal, k_fct_given);
    }
    if (partials) {
      transform_direction(pos, fct_sample_partial(s, 0));
      transform_direction(pos, fct_sample_partial(s, 1));
    }
    double moved[3];
    fxform_apply_point(moved, pos, F.transform);
    std::copy(moved, moved + 3, pos);
  }
  if (partials) {
    double *pu = fct_sample_partial(s, 0), *pv = fct_sample_partial(s, 1);
    for (int k = 0; k < 3; ++k) {
      pu[k] *= F.du_ds;
      pv[k] *= F.dv_dt;
    }
  }
}

void project_sample(FacetSample *s) {
  if (!F.view_dependent) return;
  double *p = s->vertex->projected;
  fct_view_project(s->vertex->position, p);
  if (p[3] > F.near_w) {
    s->screen_x = (p[0] / p[3] + 1.0) * F.half_w;
    s->screen_y = (1.0 - p[1] / p[3]) * F.half_h;
  }
}

FacetSample *as_sample(void *x) { return static_cast<FacetSample *>(x); }

void share(FacetSample *from, FacetSample *to) {
  if (from->vertex == to->vertex || from->vertex == nullptr) return;
  if (to->vertex != nullptr && fct_vertex_count_lower(to->vertex) == 0 && to->vertex_pool != nullptr)
    fct_pool_free(to->vertex_pool, to->vertex);
  to->vertex = from->vertex;
  to->vertex_pool = from->vertex_pool;
  fct_vertex_count_raise(from->vertex);
}

// Two samples with vertices of their own at one position.
bool apart_but_coincident(const FacetSample *a, const FacetSample *b) {
  return a != nullptr && b != nullptr && a->vertex != nullptr && b->vertex != nullptr && a->vertex != b->vertex &&
         fct_samples_coincide(a, b);
}

}  // namespace

double *fct_sample_partial(FacetSample *s, int which) {
  const int off = field_offset(FACET_FIELD_PARTIALS);
  if (off >= 0) return fct_vertex_doubles(s->vertex, off) + 3 * which;
  return which == 0 ? s->first : s->second;
}

void fct_normal_by_neighbours(FacetContext *ctx, double u, double v, double out[3]) {
  const double m = std::max(k_fct_small, g_resolution);
  const double du = (F.box_u1 - F.box_u0) * m, dv = (F.box_v1 - F.box_v0) * m;
  double um = du, up = du, vm = dv, vp = dv;
  if (u - F.box_u0 < du)
    um = -du;
  else if (F.box_u1 - u < du)
    up = -du;
  if (v - F.box_v0 < dv)
    vm = -dv;
  else if (F.box_v1 - v < dv)
    vp = -dv;
  const double at[4][2] = {{u - um, v - vm}, {u + up, v - vm}, {u + up, v + vp}, {u - um, v + vp}};
  out[0] = out[1] = out[2] = 0.0;
  for (const auto &p : at) {
    double n[3];
    ctx->normal(ctx->user, p[0], p[1], n);
    for (int k = 0; k < 3; ++k) out[k] += n[k];
  }
}

void fct_sample_evaluate(FacetContext *ctx, FacetSample *s) {
  if (ctx == nullptr || s == nullptr || s->vertex == nullptr) return;
  double *pos = s->vertex->position;
  double scratch[3];
  double *target = F.keep_position ? scratch : pos;
  const bool callback_normal = ctx->normal != nullptr && (F.kind_normal_callback || F.kind_plane);
  if (F.need_partials) {
    double *pu = fct_sample_partial(s, 0), *pv = fct_sample_partial(s, 1);
    fct_eval_surface(ctx, s->u, s->v, target, pu, pv);
    if (F.need_normals) normal_from(ctx, s, pu, pv, callback_normal && F.kind_normal_callback);
  } else if (F.need_normals) {
    if (ctx->normal != nullptr) {
      if (!F.keep_position) ctx->point(ctx->user, s->u, s->v, pos);
      normal_from(ctx, s, nullptr, nullptr, true);
    } else {
      double pu[3], pv[3];
      fct_eval_surface(ctx, s->u, s->v, target, pu, pv);
      normal_from(ctx, s, pu, pv, false);
    }
  } else if (!F.keep_position) {
    ctx->point(ctx->user, s->u, s->v, pos);
  }
  transform_sample(s, F.need_partials != 0);
  project_sample(s);
}

void fct_sample_evaluate_partials(FacetSample *s) {
  FacetContext *ctx = F.context;
  if (ctx == nullptr || s == nullptr || s->vertex == nullptr) return;
  const bool in_vertex = field_offset(FACET_FIELD_PARTIALS) >= 0;
  double point[3];
  if (F.need_partials && !in_vertex) {
    fct_eval_surface(ctx, s->u, s->v, point, s->first, s->second);
  }
  if (F.need_normals) {
    if (ctx->normal != nullptr && F.kind_normal_callback) {
      normal_from(ctx, s, nullptr, nullptr, true);
    } else {
      double pu[3], pv[3];
      fct_eval_surface(ctx, s->u, s->v, point, pu, pv);
      normal_from(ctx, s, pu, pv, false);
    }
  }
  // The position is already transformed: transform normals and partials about the original point.
  if (F.has_transform) {
    double p[3];
    ctx->point(ctx->user, s->u, s->v, p);
    if (!F.kind_plane && F.need_normals) {
      double plane[4];
      fxform_apply_plane(plane, p, s->normal, F.transform);
      std::copy(plane, plane + 3, s->normal);
      fct_normalise_at_least(s->normal, k_fct_given);
    }
    if (F.need_partials && !in_vertex) {
      transform_direction(p, s->first);
      transform_direction(p, s->second);
    }
  }
  if (F.need_partials && !in_vertex) {
    for (int k = 0; k < 3; ++k) {
      s->first[k] *= F.du_ds;
      s->second[k] *= F.dv_dt;
    }
  }
}

FacetSample *fct_sample_make(double u, double v) {
  FacetSample *s = fct_sample_new(u, v);
  if (s == nullptr) return nullptr;
  if (s->vertex == nullptr) {
    fct_sample_discard_newest(s);
    return nullptr;
  }
  s->vertex->count = -std::abs(s->vertex->count);
  fct_sample_evaluate(F.context, s);
  if (F.want_params) set_mapped(s);
  return s;
}

void *fct_split_point(void *a, void *b) {
  FacetSample *sa = as_sample(a), *sb = as_sample(b);
  const double u = fct_lattice_split(0, sa->u, sb->u), v = fct_lattice_split(1, sa->v, sb->v);
  FacetSample *s = fct_sample_make(u, v);
  if (s == nullptr) return nullptr;
  // The tree holds it alone, and the refinement frees those it no longer needs.
  fct_sample_unlist_newest(s);
  // The pair is carried by interpolation, at the split's place along the side (the ends of a
  // cell tree's split differ in one parameter); the mapped parameters are the sample's own.
  const int pair = field_offset(FACET_FIELD_PAIR);
  if (F.want_pair && pair >= 0) {
    double t = 0.5;
    if (sb->u != sa->u)
      t = (u - sa->u) / (sb->u - sa->u);
    else if (sb->v != sa->v)
      t = (v - sa->v) / (sb->v - sa->v);
    double *p = fct_vertex_doubles(s->vertex, pair);
    const double *pa = fct_vertex_doubles(sa->vertex, pair), *pb = fct_vertex_doubles(sb->vertex, pair);
    p[0] = pa[0] + t * (pb[0] - pa[0]);
    p[1] = pa[1] + t * (pb[1] - pa[1]);
  }
  return s;
}

void *fct_split_point_trimmed(FacetLoopNode *p, FacetLoopNode *q, double t, int interpolate) {
  if (p == nullptr) return nullptr;
  if (q == nullptr) return fct_sample_make(p->u, p->v);
  const double u = p->u + t * (q->u - p->u), v = p->v + t * (q->v - p->v);
  FacetSample *sp = as_sample(p->data), *sq = as_sample(q->data);
  if (!interpolate || sp == nullptr || sq == nullptr || sp->vertex == nullptr || sq->vertex == nullptr)
    return fct_sample_make(u, v);
  FacetSample *s = fct_sample_new(u, v);
  if (s == nullptr) return nullptr;
  if (s->vertex == nullptr) {
    fct_sample_discard_newest(s);
    return nullptr;
  }
  s->vertex->count = -std::abs(s->vertex->count);
  const double w = 1.0 - t;
  for (int k = 0; k < 3; ++k) s->vertex->position[k] = w * sp->vertex->position[k] + t * sq->vertex->position[k];
  // The refinement tests read normals even when the layout has none: interpolate whenever they
  // are needed, and keep the result unit length as evaluated normals are.
  if ((F.want_normals || F.need_normals) && !F.kind_plane) {
    for (int k = 0; k < 3; ++k) s->normal[k] = t * sq->normal[k] + w * sp->normal[k];
    fct_normalise_at_least(s->normal, k_fct_given);
  }
  const int pair = field_offset(FACET_FIELD_PAIR);
  if (F.want_pair && pair >= 0)
    for (int k = 0; k < 2; ++k)
      fct_vertex_doubles(s->vertex, pair)[k] =
          w * fct_vertex_doubles(sp->vertex, pair)[k] + t * fct_vertex_doubles(sq->vertex, pair)[k];
  if (field_offset(FACET_FIELD_PARTIALS) >= 0 || F.want_lengths || F.need_partials) {
    for (int which = 0; which < 2; ++which) {
      double *d = fct_sample_partial(s, which);
      const double *a = fct_sample_partial(sp, which), *b = fct_sample_partial(sq, which);
      for (int k = 0; k < 3; ++k) d[k] = w * a[k] + t * b[k];
    }
  }
  if (F.want_params) {
    s->s = w * sp->s + t * sq->s;
    s->t = w * sp->t + t * sq->t;
  }
  project_sample(s);
  auto close_to = [&](const FacetSample *o) {
    for (int k = 0; k < 3; ++k)
      if (std::fabs(s->vertex->position[k] - o->vertex->position[k]) > F.param_coincidence_tol) return false;
    return true;
  };
  if (close_to(sp))
    share(sp, s);
  else if (close_to(sq))
    share(sq, s);
  return s;
}

void *fct_share_sample_vertex(void *a, void *b) {
  if (a != nullptr && b != nullptr) share(as_sample(a), as_sample(b));
  return nullptr;
}

void *fct_share_sample_vertex_if_close(void *a, void *b) {
  if (a == nullptr || b == nullptr) return nullptr;
  FacetSample *sa = as_sample(a), *sb = as_sample(b);
  if (apart_but_coincident(sa, sb)) share(sa, sb);
  return nullptr;
}

void *fct_seam_twin_sample(FacetLoopNode *node, FacetLoopNode *point) {
  if (node == nullptr || point == nullptr) return nullptr;
  FacetSample *s = fct_sample_make(node->u, node->v);  // with its mapped parameters
  if (s == nullptr) return nullptr;
  // The same point of the surface seen from the other side of the seam: one vertex for both.
  FacetSample *from = as_sample(point->data);
  if (from != nullptr && from->vertex != nullptr) share(from, s);
  return s;
}

namespace {

FacetSample *node_sample(void *item) {
  return item != nullptr ? as_sample(static_cast<FacetLoopNode *>(item)->data) : nullptr;
}

// `to` takes `from`'s vertex when they are two vertices at one position.
void take_if_coincident(FacetSample *from, FacetSample *to) {
  if (apart_but_coincident(from, to)) share(from, to);
}

FacetSample *first_sample(const FacetLoop *l) { return l->first != nullptr ? as_sample(l->first->data) : nullptr; }
FacetSample *last_sample(const FacetLoop *l) {
  const FacetLoopNode *last = fct_loop_last_of(l);
  return last != nullptr ? as_sample(last->data) : nullptr;
}

}  // namespace

void *fct_share_vertex(void *a, void *b) {
  FacetSample *sa = node_sample(a), *sb = node_sample(b);
  if (sa != nullptr && sb != nullptr) share(sa, sb);
  return nullptr;
}

void *fct_share_vertex_if_close(void *a, void *b) {
  FacetSample *sa = node_sample(a), *sb = node_sample(b);
  if (apart_but_coincident(sa, sb)) share(sa, sb);
  return nullptr;
}

void *fct_merge_loop_vertex(void *item, int) {
  FacetSample *p = node_sample(item);
  if (p == nullptr || p->vertex == nullptr || F.context == nullptr) return nullptr;
  FacetSample *found = nullptr;
  fct_for_each_loop_node(F.context->loops, [&](FacetLoopNode *node) {
    if (found == nullptr && apart_but_coincident(node_sample(node), p)) found = node_sample(node);
  });
  if (found != nullptr) share(found, p);
  return nullptr;
}

void fct_merge_loop_points(FctCell *domain, FacetLoop *loops) {
  constexpr uint32_t k_ends = FACET_LOOP_OPEN | FACET_LOOP_SINGLE;
  if (F.merge_seams) {
    // The ends of open chains and single points stand where the face's loops were cut at a seam:
    // coincident ends become one vertex.
    for (FacetLoop *l : fct_bounded(loops)) {
      if ((l->flags & k_ends) == 0) continue;
      FacetSample *a = first_sample(l), *b = last_sample(l);
      if (a == nullptr || b == nullptr) continue;
      bool one = (l->flags & FACET_LOOP_SINGLE) != 0 || a->vertex == b->vertex;
      if (!one && apart_but_coincident(a, b)) {
        share(b, a);
        one = true;
      }
      for (FacetLoop *m : fct_bounded(l->next)) {
        if ((m->flags & k_ends) == 0) continue;
        FacetSample *c = first_sample(m), *d = last_sample(m);
        take_if_coincident(a, c);
        take_if_coincident(a, d);
        if (!one) {
          take_if_coincident(b, c);
          take_if_coincident(b, d);
        }
      }
    }
  }
  // A border point of the domain standing where a loop point stands (a cell's corner or midpoint
  // on a loop that runs along the box's side, the far side of a closed direction, a collapsed
  // side) is that point of the face: one vertex for both.
  if (F.merge_borders && domain != nullptr) fct_cells_walk_border_vertices(domain, 0x0F, fct_merge_loop_vertex);
}

int fct_samples_differ(void *a, void *b) {
  if (a == nullptr || b == nullptr) return a != b ? 1 : 0;
  return as_sample(a)->vertex != as_sample(b)->vertex ? 1 : 0;
}

void fct_output_vertex_data(FacetSample *s) {
  FacetVertex *v = s->vertex;
  int off = field_offset(FACET_FIELD_NORMAL);
  if (off >= 0) std::copy(F.fixed_normal_on ? F.fixed_normal : s->normal, (F.fixed_normal_on ? F.fixed_normal : s->normal) + 3,
                          fct_vertex_doubles(v, off));
  off = field_offset(FACET_FIELD_MAPPED_PARAMS);
  if (off >= 0) {
    fct_vertex_doubles(v, off)[0] = s->s;
    fct_vertex_doubles(v, off)[1] = s->t;
  }
  const int partials = field_offset(FACET_FIELD_PARTIALS), lengths = field_offset(FACET_FIELD_PARTIAL_LENGTHS);
  if (partials >= 0 || lengths >= 0) {
    double *pu = fct_sample_partial(s, 0), *pv = fct_sample_partial(s, 1);
    if (lengths >= 0) {
      fct_vertex_doubles(v, lengths)[0] = vec3_length(fct_vec3(pu));
      fct_vertex_doubles(v, lengths)[1] = vec3_length(fct_vec3(pv));
    }
    if (partials >= 0) {
      fct_normalise_at_least(pu, k_fct_given);
      fct_normalise_at_least(pv, k_fct_given);
    }
  }
  off = field_offset(FACET_FIELD_FACE_TAG);
  if (off >= 0) {
    void *tag = reinterpret_cast<void *>(F.face_tag);
    std::copy(reinterpret_cast<unsigned char *>(&tag), reinterpret_cast<unsigned char *>(&tag) + sizeof tag,
              fct_vertex_bytes(v, off));
  }
}

namespace {

std::unordered_set<FacetSample *> *g_item_samples = nullptr;

void collect_item_samples(FctCell *cell) {
  void *items[4];
  fct_cell_corner_items(cell, items);
  for (void *item : items)
    if (item != nullptr) g_item_samples->insert(as_sample(static_cast<FacetLoopNode *>(item)->data));
  if (fct_cell_edge_midpoints(cell, items) > 0)
    for (void *item : items)
      if (item != nullptr) g_item_samples->insert(as_sample(static_cast<FacetLoopNode *>(item)->data));
}

void *split_point_trimmed_word(FacetLoopNode *p, FacetLoopNode *q, double t, int interpolate) {
  return fct_split_point_trimmed(p, q, t, interpolate);
}

// The clipping hands the loop node first and the twin's place second.
void *seam_twin_word(FacetLoopNode *node, FacetLoopNode *twin) { return fct_seam_twin_sample(twin, node); }

}  // namespace

void fct_context_adopt_samples(FacetContext *ctx, FctCell *domain_root) {
  int32_t count = 0;
  FacetSample *made = nullptr;
  fct_new_samples_take(&count, &made);
  fct_new_samples_install(0, nullptr);
  std::unordered_set<FacetSample *> held;
  if (domain_root != nullptr) {
    g_item_samples = &held;
    fct_cells_visit(domain_root, collect_item_samples);
    g_item_samples = nullptr;
  }
  for (int32_t i = 0; i < count && made != nullptr; ++i) {
    FacetSample *next = made->next;
    if (held.count(made) == 0) {
      made->next = ctx->samples;
      ctx->samples = made;
      ctx->sample_count += 1;
    }
    made = next;
  }
}

namespace {

// The vertices across a closed direction's seam become one, and a collapsed border's vertices
// one (or, with the border flag 0x10, those that coincide), through the share callbacks of the
// tree's item kind.
void merge_seams_and_borders(FctCell *root, FctItemShare share, FctItemShare share_if_close) {
  if (F.merge_seams) fct_cells_match_borders(root, share);
  const int borders = F.border_flags & 0x0F;
  if (borders != 0 && F.merge_borders)
    fct_cells_collapse_borders(root, borders, (F.border_flags & 0x10) != 0 ? share_if_close : share);
}

}  // namespace

void fct_tessellate_domain(FacetContext *ctx) {
  F.stat_u_level = -1;
  F.stat_v_level = -1;
  F.cell_count = 0;
  F.cell_cap_met = 0;
  const int closure = (F.u_closed ? 1 : 0) | (F.v_closed ? 2 : 0);
  FctCell *root = nullptr;
  // Samples made from here on belong to the tree; those left when no tree is made go to the
  // context's own list.
  int32_t outer_count = 0;
  FacetSample *outer = nullptr;
  fct_new_samples_take(&outer_count, &outer);
  fct_new_samples_install(0, nullptr);
  FacetSample *corners[4];
  fct_context_corner_samples(ctx, fct_sample_evaluate, corners);
  bool all = true;
  for (int i = 0; i < 4; ++i) {
    if (corners[i] == nullptr || corners[i]->vertex == nullptr) {
      all = false;
      continue;
    }
    corners[i]->vertex->count = -std::abs(corners[i]->vertex->count);
  }
  if (all && ctx->loops != nullptr) {
    // The domain's cell items hold the samples made for them; the trim points made while
    // clipping (and the seam twins) are held by loop nodes and so go to the context.
    if (F.merge_seams)
      fct_seam_twins(ctx->box, F.u_closed, F.v_closed, ctx->loops, seam_twin_word, &ctx->loops);
    void *items[4] = {corners[0], corners[1], corners[2], corners[3]};
    if (F.model_on) {
      fct_lattice_plan();
      // Splits along v put cell corners on the borders u = u0 and u = u1. Unless u is closed
      // (the borders are its seam) a loop may run along them, a cylinder's circles, whose edge
      // samples the corners must meet: halving does, the lattice does not. So the lattice is
      // kept only across a closed direction.
      if (!F.u_closed) fct_lattice_drop(1);
      if (!F.v_closed) fct_lattice_drop(0);
    }
    root = fct_domain_build(ctx->box, items, &ctx->loops, 0, split_point_trimmed_word);
    if (root != nullptr) {
      fct_cell_set_closure(root, closure);
      fct_cell_set_border_flags(root, F.border_flags & 0x0F);
      fct_domain_refine(root, fct_refine_decide_trimmed, split_point_trimmed_word, nullptr);
      merge_seams_and_borders(root, fct_share_vertex, fct_share_vertex_if_close);
      if (F.merge_seams || F.merge_borders) fct_merge_loop_points(root, ctx->loops);
    }
    fct_lattice_clear();
    // Without a domain the corner samples were never handed on: they are the context's too.
    fct_context_adopt_samples(ctx, root);
  } else if (all) {
    void *items[4] = {corners[0], corners[1], corners[2], corners[3]};
    root = fct_cell_tree_new(items);
    if (root != nullptr) {
      fct_cell_set_closure(root, closure);
      if (F.model_on) fct_lattice_plan();
      fct_cells_refine(root, 1, fct_refine_decide_untrimmed, fct_split_point, nullptr);
      merge_seams_and_borders(root, fct_share_sample_vertex, fct_share_sample_vertex_if_close);
      fct_lattice_clear();
      fct_new_samples_install(0, nullptr);  // every one is held by the tree
    } else {
      fct_context_adopt_samples(ctx, nullptr);
    }
  } else {
    fct_context_adopt_samples(ctx, nullptr);
  }
  fct_new_samples_install(outer_count, outer);
  ctx->result_words[0] = F.stat_u_level;
  ctx->result_words[1] = F.stat_v_level;
  ctx->result = root;
}
