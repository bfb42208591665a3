#include "faceter/facet_refine.h"

#include <algorithm>
#include <cmath>

#include "faceter/facet_face_state.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_vector.h"
#include "faceter/facet_view.h"

const double k_fct_default_model_dev = 0.0;  // no model deviation unless asked for
const double k_fct_default_angle = 0.0;
const double k_fct_default_tangent_term = 1.0 - 0.96592582628906831;  // 15 degrees
const double k_fct_default_silhouette_dev_sq = 0.25;
const double k_fct_probe_step = 2.0;
const double k_fct_aspect_min_length = 1e-9;
const double k_fct_facing_limit = -1e-9;

namespace {

FctFaceState &F = g_fct_face;

bool given(double x) { return std::fabs(x) >= k_fct_given; }

double squared_distance(const double *a, const double *b) {
  Vector3 d;
  point3_diff(d, fct_point3(a), fct_point3(b));
  return vec3_dot(d, d);
}

const double *position(const FacetSample *s) { return s->vertex->position; }
const double *projected(const FacetSample *s) { return s->vertex->projected; }

void surface_point(double u, double v, double out[3]) {
  double p[3];
  F.context->point(F.context->user, u, v, p);
  if (F.has_transform)
    fxform_apply_point(out, p, F.transform);
  else
    std::copy(p, p + 3, out);
}

void screen(const double p[4], double out[3]) {
  out[0] = (p[0] / p[3] + 1.0) * F.half_w;
  out[1] = (1.0 - p[1] / p[3]) * F.half_h;
  out[2] = p[2] / p[3] * F.depth_scale;
}

using Measure = double (*)(const FacetSample *a, const FacetSample *b, int slot);

double model_measure(const FacetSample *a, const FacetSample *b, int) { return fct_model_chord_deviation(a, b); }

// Returns 1 when the test decides (flags set to 0x1F).
int edge_deviation_test(FacetSample *const c[4], double tol, int silhouette, Measure m, int *flags,
                        int *count) {
  if (!F.v_single) {
    if (m(c[1], c[2], 1) >= tol) {
      *flags |= 0x02;
      ++*count;
    }
    if (m(c[0], c[3], 3) >= tol) {
      *flags |= 0x08;
      ++*count;
    }
  }
  if (F.u_single && F.v_single) {
    if (m(c[0], c[2], 4) >= tol || m(c[1], c[3], 4) >= tol) {
      *flags = 0x1F;
      return 1;
    }
    return 0;
  }
  if (F.u_single) return 0;
  if (m(c[0], c[1], 0) >= tol) {
    *flags |= 0x01;
    ++*count;
  }
  if (m(c[3], c[2], 2) >= tol) {
    *flags |= 0x04;
    ++*count;
  }
  if (silhouette && !F.v_single && *flags <= 0x10 && *count <= 1 && fct_cell_straddles_silhouette(c)) {
    if (m(c[0], c[2], 4) >= tol || m(c[1], c[3], 4) >= tol) {
      *flags = 0x1F;
      return 1;
    }
  }
  // A leaf is emitted as triangles across a diagonal, whose chord the side tests do not see: in
  // model space, where the deviation is a promise about the mesh, a curved cell whose sides all
  // pass is split when a diagonal does not.
  if (!silhouette && *count == 0 && (m(c[0], c[2], 4) >= tol || m(c[1], c[3], 4) >= tol)) {
    *flags = 0x1F;
    return 1;
  }
  return 0;
}

int view_quarter_check(int flags, FacetSample *const c[4]) {
  int i = 0;
  while (i < 4 && (1 << i) != flags) ++i;
  if (i == 4) return flags;
  const FacetSample *a = c[i], *b = c[(i + 1) % 4];
  const double du = b->u - a->u, dv = b->v - a->v;
  const double f1 = k_fct_default_view_dev_sq, f2 = k_fct_default_view_dev_sq * k_fct_probe_step;
  double chord[4], surface[4];
  for (int k = 0; k < 4; ++k) chord[k] = 0.5 * (projected(a)[k] + F.slots[i][k]);
  if (fct_view_point_deviation(a->u + du * f1, a->v + dv * f1, chord, surface) >= F.view_dev_sq) return flags | 0x10;
  for (int k = 0; k < 4; ++k) chord[k] = 0.5 * (F.slots[i][k] + projected(b)[k]);
  if (fct_view_point_deviation(a->u + du * (f1 + f2), a->v + dv * (f1 + f2), chord, surface) >= F.view_dev_sq)
    return flags | 0x10;
  return flags;
}

void angle_test(const double *const p[8], int unit, double term, int *flags, int *count) {
  // Pairs: edge 0 (c0, c1 first vectors), edge 2 (c3, c2), edge 3 (c0, c3 second), edge 1 (c2, c1).
  const int edges[4][3] = {{0, 0, 2}, {2, 6, 4}, {3, 1, 7}, {1, 5, 3}};
  for (const auto &e : edges) {
    const int bit = 1 << e[0];
    if ((*flags & bit) != 0) continue;
    const Vector3 a = fct_vec3(p[e[1]]), b = fct_vec3(p[e[2]]);
    double l = 1.0;
    if (!unit) l = vec3_length(a) * vec3_length(b);
    if (!(l > 0.0)) continue;
    const double dot = vec3_dot(a, b);
    if (std::fabs(dot / l - 1.0) >= term) {
      *flags |= bit;
      ++*count;
    }
  }
}

const double *partial(const FacetSample *s, int which) {
  const int off = F.layout != nullptr ? F.layout->builtin_offsets[FACET_FIELD_PARTIALS - 1] : -1;
  if (off >= 0) return fct_vertex_doubles(s->vertex, off) + 3 * which;
  return which == 0 ? s->first : s->second;
}

void corners_of(FctCell *cell, bool trimmed, FacetSample *out[4]) {
  void *items[4];
  fct_cell_corner_items(cell, items);
  for (int i = 0; i < 4; ++i) {
    out[i] = trimmed ? (items[i] != nullptr
                            ? static_cast<FacetSample *>(static_cast<FacetLoopNode *>(items[i])->data)
                            : nullptr)
                     : static_cast<FacetSample *>(items[i]);
  }
}

int decide_with(FctCell *cell, bool trimmed) {
  FacetSample *c[4];
  corners_of(cell, trimmed, c);
  for (FacetSample *s : c)
    if (s == nullptr || s->vertex == nullptr) return FCT_CELL_LEAF;
  const int d = fct_refine_decide(cell, c);
  // Count the cells a split makes, so that no limit can make the face grow without end.
  if ((d & FCT_CELL_LEAF) != 0 && d != FCT_CELL_LEAF) {
    if (F.cell_count >= k_fct_max_face_cells) return FCT_CELL_LEAF;
    F.cell_count += d == FCT_CELL_SPLIT_FOUR ? 3 : 2;
  }
  return d;
}

}  // namespace

void fct_set_refine_limits(double view_deviation, double model_deviation, double normal_angle_term,
                           double tangent_angle_term, double min_edge, int min_level, int max_level,
                           double silhouette_deviation) {
  F.view_on = given(view_deviation);
  F.model_on = given(model_deviation);
  F.normal_angle_on = given(normal_angle_term);
  F.tangent_angle_on = given(tangent_angle_term);
  F.min_edge_on = given(min_edge);
  F.silhouette_on = given(silhouette_deviation);
  if (F.view_on) F.view_dev_sq = view_deviation > 0.0 ? view_deviation * view_deviation : k_fct_default_view_dev_sq;
  F.model_dev_sq = model_deviation > 0.0 ? model_deviation * model_deviation : k_fct_default_model_dev;
  F.normal_angle_term = normal_angle_term > 0.0 ? normal_angle_term : k_fct_default_angle;
  F.tangent_angle_term = tangent_angle_term > 0.0 ? tangent_angle_term : k_fct_default_tangent_term;
  F.min_edge = min_edge > 0.0 ? min_edge : 1.0;
  F.min_level = min_level > 0 ? min_level : 0;
  F.max_level = max_level > 0 ? max_level : -1;
  if (F.max_level > 0 && F.max_level < F.min_level) F.min_level = F.max_level;
  F.silhouette_dev_sq = F.silhouette_on ? (silhouette_deviation > 0.0 ? silhouette_deviation * silhouette_deviation
                                                                      : k_fct_default_silhouette_dev_sq)
                                        : F.view_dev_sq;
}

void fct_limits_finish(int phase) {
  if (phase == 1) {
    if (!F.view_on && !F.model_on && !F.min_edge_on && F.max_level <= 0) {
      F.view_on = 1;
      F.view_dev_sq = k_fct_default_view_dev_sq;
    }
    F.view_dependent = F.view_on || F.min_edge_on || F.silhouette_on;
    return;
  }
  if (F.level_u < F.min_level)
    F.level_u = F.min_level;
  else if (F.max_level > 0 && F.max_level < F.level_u)
    F.level_u = F.max_level;
  if (F.level_v < F.min_level)
    F.level_v = F.min_level;
  else if (F.max_level > 0 && F.max_level < F.level_v)
    F.level_v = F.max_level;
  F.any_limit = F.view_on || F.model_on || F.min_edge_on || F.normal_angle_on || F.silhouette_on;
}

int fct_refine_decide_untrimmed(FctCell *cell, FctCell *) { return decide_with(cell, false); }
int fct_refine_decide_trimmed(FctCell *cell, FctCell *) { return decide_with(cell, true); }

int fct_refine_decide(FctCell *cell, FacetSample *const corners[4]) {
  const int lu = fct_cell_u_level(cell), lv = fct_cell_v_level(cell);
  F.stat_cell_u = lu;
  F.stat_cell_v = lv;
  if (lu > F.stat_u_level || lv > F.stat_v_level) {
    F.stat_u_level = std::max(F.stat_u_level, lu);
    F.stat_v_level = std::max(F.stat_v_level, lv);
    if (F.stat_u_level == 0 && F.stat_v_level == 0) {
      // A closed direction is always split at the root.
      if (F.u_closed && F.v_closed) return FCT_CELL_SPLIT_FOUR;
      if (F.u_closed)
        return F.aspect_on ? fct_aspect_adjust(corners, FCT_CELL_SPLIT_U, F.aspect_factor) : FCT_CELL_SPLIT_U;
      if (F.v_closed)
        return F.aspect_on ? fct_aspect_adjust(corners, FCT_CELL_SPLIT_V, F.aspect_factor) : FCT_CELL_SPLIT_V;
    }
  }
  if (lu == F.max_level || lv == F.max_level) return FCT_CELL_LEAF;
  if (!F.any_limit)
    return F.aspect_on ? fct_aspect_adjust(corners, F.default_decision, F.aspect_factor) : F.default_decision;
  int d = lu < F.level_u ? FCT_CELL_SPLIT_U : FCT_CELL_LEAF;
  if (lv < F.level_v) d |= FCT_CELL_SPLIT_V;
  if (d == FCT_CELL_LEAF) return fct_refine_cell(corners);
  return F.aspect_on && d != FCT_CELL_SPLIT_FOUR ? fct_aspect_adjust(corners, d, F.aspect_factor) : d;
}

int fct_refine_cell(FacetSample *const c[4]) {
  if (F.abort || (F.interrupt != nullptr && F.interrupt() != 0)) {
    F.abort = 1;
    return 0;
  }
  int flags = 0, count = 0;
  if (F.box_view_class != 0) {
    const int cls = fct_view_classify_cell(c);
    bool outside = false;
    if (F.box_view_class == 1 && cls == 2) outside = true;
    if (F.box_view_class == 3) {
      if (cls == 3) return fct_cell_mark_behind(c);
      if (cls == 2) outside = true;
    }
    if (outside) {
      // The levels of the cell being decided are those recorded by the decision.
      const int cu = F.stat_cell_u, cv = F.stat_cell_v;
      if ((cu > F.level_u || F.u_single) && (cv > F.level_v || F.v_single)) return 0;
      if (cu < F.level_u || cv < F.level_v) return F.default_decision;
      return FCT_CELL_LEAF;
    }
  }
  if (F.view_on) {
    double tol = F.view_dev_sq;
    if (F.silhouette_on && F.view_dev_sq > F.silhouette_dev_sq && fct_cell_straddles_silhouette(c))
      tol = F.silhouette_dev_sq;
    if (edge_deviation_test(c, tol, 1, fct_view_edge_deviation, &flags, &count)) return flags;
    if (flags == 0x1F || count == 4) return flags | 0x10;
    if (flags <= 0x10 && count == 1) flags = view_quarter_check(flags, c);
  }
  if (F.min_edge_test && F.min_edge_on) {
    auto edge = [&](int a, int b) {
      if (projected(c[a])[3] <= F.near_w || projected(c[b])[3] <= F.near_w) return k_fct_huge;
      const double dx = c[a]->screen_x - c[b]->screen_x, dy = c[a]->screen_y - c[b]->screen_y;
      return dx * dx + dy * dy;
    };
    if (std::max(edge(0, 3), edge(1, 2)) < F.min_edge || std::max(edge(0, 1), edge(3, 2)) < F.min_edge)
      return flags <= 0x10 && count == 1 ? flags : flags | 0x10;
  }
  if (F.model_on) {
    if (edge_deviation_test(c, F.model_dev_sq, 0, model_measure, &flags, &count)) return flags;
  }
  if (F.normal_angle_test && F.normal_angle_on) {
    const double *p[8] = {c[0]->normal, c[0]->normal, c[1]->normal, c[1]->normal,
                          c[2]->normal, c[2]->normal, c[3]->normal, c[3]->normal};
    angle_test(p, 1, F.normal_angle_term, &flags, &count);
  }
  if (F.tangent_angle_test && F.tangent_angle_on) {
    const double *p[8] = {partial(c[0], 0), partial(c[0], 1), partial(c[1], 0), partial(c[1], 1),
                          partial(c[2], 0), partial(c[2], 1), partial(c[3], 0), partial(c[3], 1)};
    angle_test(p, 0, F.tangent_angle_term, &flags, &count);
  }
  if (F.aspect_on && (flags & 0x0F) != 0 && (flags | 0x10) != 0x1F)
    flags = fct_aspect_adjust(c, flags, F.aspect_factor);
  if (count == 1 && flags <= 0x10) return flags & ~0x10;
  return flags | 0x10;
}

int fct_view_classify(int count, const double (*projected_points)[4]) {
  FacetClipPoint pts[8];
  const int n = std::min(count, 8);
  for (int i = 0; i < n; ++i)
    pts[i] = FacetClipPoint{projected_points[i][0], projected_points[i][1], projected_points[i][2],
                            projected_points[i][3]};
  const int r = facet_view_classify_points(n, pts);
  if (r == 1) return 2;
  if (r == 0) return 0;
  if (F.perspective)
    for (int i = 0; i < n; ++i)
      if (pts[i].w <= F.near_w) return 3;
  return 1;
}

int fct_view_classify_box(const double box[6]) {
  double p[8][4];
  for (int i = 0; i < 8; ++i) {
    const double c[3] = {box[(i & 1) != 0 ? 3 : 0], box[(i & 2) != 0 ? 4 : 1], box[(i & 4) != 0 ? 5 : 2]};
    fct_view_project(c, p[i]);
  }
  return fct_view_classify(8, p);
}

int fct_view_classify_cell(FacetSample *const c[4]) {
  double p[4][4];
  for (int i = 0; i < 4; ++i) std::copy(projected(c[i]), projected(c[i]) + 4, p[i]);
  return fct_view_classify(4, p);
}

int fct_cell_mark_behind(FacetSample *const c[4]) {
  int flags = 0;
  for (int i = 0; i < 4; ++i)
    if (projected(c[i])[3] <= F.near_w) flags ^= (1 << i) | (1 << ((i + 3) % 4));
  return flags != 0 ? flags | 0x10 : 0;
}

double fct_view_edge_deviation(const FacetSample *a, const FacetSample *b, int slot) {
  double chord[4];
  for (int k = 0; k < 4; ++k) chord[k] = 0.5 * (projected(a)[k] + projected(b)[k]);
  return fct_view_point_deviation(0.5 * (a->u + b->u), 0.5 * (a->v + b->v), chord, F.slots[slot]);
}

double fct_view_point_deviation(double u, double v, const double chord[4], double out_surface[4]) {
  double p[3];
  surface_point(u, v, p);
  fct_view_project(p, out_surface);
  if (chord[3] <= F.near_w || out_surface[3] <= F.near_w) return k_fct_huge;
  double a[3], b[3];
  screen(chord, a);
  screen(out_surface, b);
  return squared_distance(a, b);
}

double fct_model_chord_deviation(const FacetSample *a, const FacetSample *b) {
  double mid[3], p[3];
  for (int k = 0; k < 3; ++k) mid[k] = 0.5 * (position(a)[k] + position(b)[k]);
  surface_point(0.5 * (a->u + b->u), 0.5 * (a->v + b->v), p);
  return squared_distance(mid, p);
}

int fct_facing_class(const FacetSample *s) {
  Vector3 dir;
  if (F.perspective) {
    point3_diff(dir, fct_point3(position(s)), fct_point3(F.eye));
    const double l = vec3_length(dir);
    if (l > 0.0) vec3_div_in_place(dir, l);
  } else {
    dir = fct_vec3(F.view_dir);
  }
  const double e = vec3_dot(fct_vec3(s->normal), dir);
  return e > k_fct_small ? 0 : (e < k_fct_facing_limit ? 2 : 1);
}

int fct_cell_straddles_silhouette(FacetSample *const c[4]) {
  const int first = fct_facing_class(c[0]);
  for (int i = 1; i < 4; ++i)
    if (fct_facing_class(c[i]) != first) return 1;
  return 0;
}

int fct_aspect_adjust(FacetSample *const c[4], int flags, double x) {
  const double lu = std::sqrt(std::max(squared_distance(position(c[0]), position(c[1])),
                                       squared_distance(position(c[3]), position(c[2]))));
  const double lv = std::sqrt(std::max(squared_distance(position(c[0]), position(c[3])),
                                       squared_distance(position(c[1]), position(c[2]))));
  if (lu < k_fct_aspect_min_length) return flags | FCT_CELL_SPLIT_V;
  if (lv < k_fct_aspect_min_length) return flags | FCT_CELL_SPLIT_U;
  if ((flags & 0x05) != 0) return lv <= x * lu ? flags : flags | FCT_CELL_SPLIT_V;
  if ((flags & 0x0A) != 0 && x * lv < lu) return flags | FCT_CELL_SPLIT_U;
  return flags;
}
