#include "faceter/facet_refine.h"

#include <algorithm>
#include <cmath>

#include "faceter/facet_cell_emit.h"
#include "faceter/facet_face_state.h"
#include "faceter/facet_domain.h"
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
// A cell whose pieces fail is split one way when its failing chords run less than this fraction
// as much the other way.
constexpr double k_fct_one_way_ratio = 0.25;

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

// The cell of an untrimmed tree being decided: its side midpoints and its centre are evaluated
// once, as the samples its splits and its neighbours then use. Null for a trimmed domain and
// outside a decision, where measures evaluate the surface themselves.
FctCell *g_deciding = nullptr;

const FacetSample *cached_mid(int slot) {
  if (g_deciding == nullptr) return nullptr;
  auto *s = static_cast<const FacetSample *>(slot < 4 ? fct_cell_side_mid_item(g_deciding, slot)
                                                       : fct_cell_centre_item(g_deciding));
  return s != nullptr && s->vertex != nullptr ? s : nullptr;
}

void chord_mean(const FacetSample *a, const FacetSample *b, double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = 0.5 * (position(a)[k] + position(b)[k]);
}

// The largest curvature of the surface over the cell being decided; negative when unknown, and
// then chords are measured by their full offset.
double g_curvature = -1.0;

// The unit normal at the surface point of the chord's mean parameters: that point's own when it
// has one, else the mean of the ends' normals. False where the face keeps no normals or they
// cancel.
bool chord_normal(const FacetSample *a, const FacetSample *b, const FacetSample *mid, double out[3]) {
  if (!F.need_normals || F.kind_plane) return false;
  if (mid != nullptr) {
    std::copy(mid->normal, mid->normal + 3, out);
    if (fct_normalise_at_least(out, k_fct_given)) return true;
  }
  for (int k = 0; k < 3; ++k) out[k] = a->normal[k] + b->normal[k];
  return fct_normalise_at_least(out, k_fct_given);
}

// How far the chord's midpoint lies from the surface, from the surface point p at the chord's
// mean parameters: their offset along the normal at p. The rest of the offset lies in the
// tangent plane, where the parametrisation rather than the surface put p; counted, it grows
// towards a sphere's poles (along the latitude circles and across the cells) while the chords
// there come nearer the surface, and cells are split that the deviation passes. What the
// tangent plane leaves out is at most half the curvature times the square of the tangential
// part, and is added: a long chord along a line of no normal curvature (the top of a torus) lies
// off the surface while its midpoint lies off p only in the tangent plane.
double normal_offset(const double mean[3], const double p[3], const FacetSample *a, const FacetSample *b,
                     const FacetSample *mid) {
  Vector3 off;
  point3_diff(off, fct_point3(p), fct_point3(mean));
  double normal[3];
  if (g_curvature < 0.0 || !chord_normal(a, b, mid, normal)) return vec3_length(off);
  const double along = std::fabs(vec3_dot(off, fct_vec3(normal)));
  const double across_sq = std::max(0.0, vec3_dot(off, off) - along * along);
  return std::min(vec3_length(off), along + 0.5 * g_curvature * across_sq);
}

// How fast the normal turns between the corners, per unit of distance: on a sphere exactly the
// curvature, elsewhere the largest the corners see.
double cell_curvature(FacetSample *const c[4]) {
  if (!F.need_normals || F.kind_plane) return -1.0;
  double k = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      const double gap = std::sqrt(squared_distance(position(c[i]), position(c[j])));
      if (!(gap > 0.0)) continue;
      double ni[3], nj[3];
      std::copy(c[i]->normal, c[i]->normal + 3, ni);
      std::copy(c[j]->normal, c[j]->normal + 3, nj);
      if (!fct_normalise_at_least(ni, k_fct_given) || !fct_normalise_at_least(nj, k_fct_given)) return -1.0;
      Vector3 dn;
      vec3_sub(dn, fct_vec3(ni), fct_vec3(nj));
      k = std::max(k, vec3_length(dn) / gap);
    }
  return k;
}

double screen_deviation(const double chord[4], const double surface[4]) {
  if (chord[3] <= F.near_w || surface[3] <= F.near_w) return k_fct_huge;
  double a[3], b[3];
  screen(chord, a);
  screen(surface, b);
  return squared_distance(a, b);
}

using Measure = double (*)(const FacetSample *a, const FacetSample *b, int slot);

double model_measure(const FacetSample *a, const FacetSample *b, int slot) {
  const FacetSample *mid = cached_mid(slot);
  double mean[3], p[3];
  chord_mean(a, b, mean);
  if (mid != nullptr)
    std::copy(position(mid), position(mid) + 3, p);
  else
    surface_point(0.5 * (a->u + b->u), 0.5 * (a->v + b->v), p);
  const double offset = normal_offset(mean, p, a, b, mid);
  return offset * offset;
}

double view_measure(const FacetSample *a, const FacetSample *b, int slot) {
  const FacetSample *mid = cached_mid(slot);
  if (mid == nullptr) return fct_view_edge_deviation(a, b, slot);
  double chord[4];
  for (int k = 0; k < 4; ++k) chord[k] = 0.5 * (projected(a)[k] + projected(b)[k]);
  std::copy(projected(mid), projected(mid) + 4, F.slots[slot]);
  return screen_deviation(chord, F.slots[slot]);
}

// The split of an untrimmed cell whose sides pass and whose diagonal chords do not, from the
// measures (squared) of its sides and diagonals. Where the surface is quadratic over the cell a
// diagonal's deviation is Du + Dv + X or Du + Dv - X, Du and Dv those of the sides along u and
// along v, X the twist across the cell; halving the sides along v leaves Du + Dv / 4 + |X| / 2 on
// the children's diagonals. One way is enough when it is predicted to pass, the way that leaves
// less (the children are decided again, and their pieces checked); else the cell is split in four.
int diagonal_split(FacetSample *const c[4], const double side[4], double tol, Measure m) {
  const double along_u = std::sqrt(std::max(side[0], side[2])), along_v = std::sqrt(std::max(side[1], side[3]));
  const double twist = 0.5 * std::fabs(std::sqrt(m(c[0], c[2], 4)) - std::sqrt(m(c[1], c[3], 4)));
  const double after_v = along_u + 0.25 * along_v + 0.5 * twist, after_u = 0.25 * along_u + along_v + 0.5 * twist;
  if (std::min(after_u, after_v) >= std::sqrt(tol)) return FCT_CELL_SPLIT_FOUR;
  return after_v <= after_u ? FCT_CELL_SPLIT_V : FCT_CELL_SPLIT_U;
}

// Returns 1 when the test decides (flags set to a split).
int edge_deviation_test(FacetSample *const c[4], double tol, int silhouette, Measure m, int *flags,
                        int *count) {
  double side[4] = {0.0, 0.0, 0.0, 0.0};
  if (!F.v_single) {
    side[1] = m(c[1], c[2], 1);
    side[3] = m(c[0], c[3], 3);
    if (side[1] >= tol) {
      *flags |= 0x02;
      ++*count;
    }
    if (side[3] >= tol) {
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
  side[0] = m(c[0], c[1], 0);
  side[2] = m(c[3], c[2], 2);
  if (side[0] >= tol) {
    *flags |= 0x01;
    ++*count;
  }
  if (side[2] >= tol) {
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
  // pass is split when a diagonal does not, in four where its pieces are not checked again.
  if (!silhouette && *count == 0 && (m(c[0], c[2], 4) >= tol || m(c[1], c[3], 4) >= tol)) {
    *flags = g_deciding != nullptr || g_curvature >= 0.0 ? diagonal_split(c, side, tol, m) : FCT_CELL_SPLIT_FOUR;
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

// The model deviation of the triangles a leaf emits: each triangle is held to the limit over its
// whole face, not only at its chords' midpoints. On a surface that is quadratic over the
// triangle, the deviation at barycentric (l0, l1, l2) is 4 (l0 l1 D01 + l1 l2 D12 + l0 l2 D02)
// with Dij the deviation at the midpoint of chord ij, so the largest of its bound over the
// triangle is the test: up to 4/3 of the largest chord's.
// Chords the pieces of one leaf share (sides, inner edges, diagonals) are measured once.
constexpr int k_fct_check_chords = 24;

struct TemplateCheck {
  FctCell *cell;
  const FacetSample *corner[4];
  double tol;
  bool fails;
  double bend_u, bend_v;  // how much the failing chords run along u and along v
  // Known chords: the sides' halves with their midpoints, then the diagonals (whose midpoint,
  // the centre, is fetched when first measured), then chords met while checking.
  int chord_count;
  int diagonals;  // the index of the first diagonal
  void *chords[k_fct_check_chords][3];
  double chord_dev[k_fct_check_chords];  // negative until measured
};
TemplateCheck *g_check = nullptr;

// Points at which the bulge of a chord's quartic is sampled (the quartic is smooth and has at
// most three extrema between the ends).
constexpr int k_fct_bulge_samples = 16;

// The deviation of the chord from the surface: at its midpoint (the sample mid, or evaluated
// when null), and, where the surface bends the other way along it (an inflection, invisible at
// the midpoint), the largest of the quartic t (1 - t) (p + q t + r t^2) across the chord that
// has the chord's slopes against the two end tangent planes and the midpoint's deviation along
// the mean normal.
double chord_deviation(const FacetSample *a, const FacetSample *b, const FacetSample *mid) {
  double mean[3], p[3];
  chord_mean(a, b, mean);
  if (mid != nullptr && mid->vertex != nullptr)
    std::copy(position(mid), position(mid) + 3, p);
  else
    surface_point(0.5 * (a->u + b->u), 0.5 * (a->v + b->v), p);
  double deviation = normal_offset(mean, p, a, b, mid != nullptr && mid->vertex != nullptr ? mid : nullptr);
  if (!F.need_normals || F.kind_plane) return deviation;
  Vector3 d, off, n;
  point3_diff(d, fct_point3(position(b)), fct_point3(position(a)));
  point3_diff(off, fct_point3(p), fct_point3(mean));
  const Vector3 na = fct_vec3(a->normal), nb = fct_vec3(b->normal);
  vec3_add(n, na, nb);
  const double nl = vec3_length(n);
  if (!(nl > 0.0)) return deviation;
  const double m = vec3_dot(off, n) / nl;
  const double slope0 = -vec3_dot(na, d), sum = vec3_dot(nb, d);  // f'(0) and -f'(1)
  const double qr = sum - slope0, half = 4.0 * m - slope0;
  const double r = 2.0 * qr - 4.0 * half, q = qr - r;
  // |t (1 - t)| is at most 1/4: where the quadratic factor stays within four times the
  // midpoint's deviation, no sample can exceed it.
  double factor = std::max(std::fabs(slope0), std::fabs(slope0 + q + r));
  const double top = r != 0.0 ? -q / (2.0 * r) : -1.0;
  if (top > 0.0 && top < 1.0) factor = std::max(factor, std::fabs(slope0 + top * (q + top * r)));
  if (0.25 * factor <= deviation) return deviation;
  for (int i = 1; i < k_fct_bulge_samples; ++i) {
    const double t = static_cast<double>(i) / k_fct_bulge_samples;
    deviation = std::max(deviation, std::fabs(t * (1.0 - t) * (slope0 + t * (q + t * r))));
  }
  return deviation;
}

double measured_chord(const FacetSample *a, const FacetSample *b) {
  TemplateCheck &check = *g_check;
  int i = 0;
  while (i < check.chord_count && !((check.chords[i][0] == a && check.chords[i][1] == b) ||
                                     (check.chords[i][0] == b && check.chords[i][1] == a)))
    ++i;
  if (i < check.chord_count && check.chord_dev[i] >= 0.0) return check.chord_dev[i];
  const FacetSample *mid = nullptr;
  if (i < check.chord_count) {
    if (i == check.diagonals || i == check.diagonals + 1) check.chords[i][2] = fct_cell_centre_item(check.cell);
    mid = static_cast<const FacetSample *>(check.chords[i][2]);
  }
  const double deviation = chord_deviation(a, b, mid);
  if (i == check.chord_count && i < k_fct_check_chords) {
    check.chords[i][0] = const_cast<FacetSample *>(a);
    check.chords[i][1] = const_cast<FacetSample *>(b);
    check.chords[i][2] = nullptr;
    check.chord_count += 1;
  }
  if (i < k_fct_check_chords) check.chord_dev[i] = deviation;
  return deviation;
}

void check_triangle(void *x, void *y, void *z) {
  if (g_check->fails) return;
  auto *a = static_cast<const FacetSample *>(x), *b = static_cast<const FacetSample *>(y),
       *c = static_cast<const FacetSample *>(z);
  const double ab = measured_chord(a, b), bc = measured_chord(b, c), ca = measured_chord(c, a);
  double bound = std::max({ab, bc, ca});
  // The stationary point of the bound inside the triangle, where the three chords pull together.
  if (ab > 0.0 && bc > 0.0 && ca > 0.0) {
    const double x0 = (ca + ab - bc) / (2.0 * ca * ab), x1 = (bc + ab - ca) / (2.0 * bc * ab),
                 x2 = (bc + ca - ab) / (2.0 * bc * ca);
    if (x0 > 0.0 && x1 > 0.0 && x2 > 0.0) bound = std::max(bound, 2.0 / (x0 + x1 + x2));
  }
  if (bound < g_check->tol) return;
  g_check->fails = true;
  // The failing chords, weighed by their deviation, across the cell's extent in u and in v.
  const FacetSample *c0 = g_check->corner[0], *c2 = g_check->corner[2];
  const double width = std::fabs(c2->u - c0->u), height = std::fabs(c2->v - c0->v);
  const FacetSample *ends[3][2] = {{a, b}, {b, c}, {c, a}};
  const double dev[3] = {ab, bc, ca};
  for (int i = 0; i < 3; ++i) {
    const double du = width > 0.0 ? std::fabs(ends[i][1]->u - ends[i][0]->u) / width : 0.0;
    const double dv = height > 0.0 ? std::fabs(ends[i][1]->v - ends[i][0]->v) / height : 0.0;
    const double l = du * du + dv * dv;
    if (l <= 0.0) continue;
    g_check->bend_u += dev[i] * du * du / l;
    g_check->bend_v += dev[i] * dv * dv / l;
  }
}

// A trimmed cell's pieces are its template's, on loop nodes, whose quadrilaterals the mesh may
// still cut across either diagonal: both ways are held to the limit. A cell the loops cross has
// its pieces clipped from these.
void trimmed_piece(int count, void **items) {
  const FacetSample *s[4];
  for (int i = 0; i < count && i < 4; ++i) {
    s[i] = items[i] != nullptr ? static_cast<const FacetSample *>(static_cast<FacetLoopNode *>(items[i])->data)
                               : nullptr;
    if (s[i] == nullptr || s[i]->vertex == nullptr) return;
  }
  auto *p = const_cast<FacetSample **>(s);
  if (count == 3) check_triangle(p[0], p[1], p[2]);
  if (count != 4) return;
  for (int i = 0; i < 4; ++i) check_triangle(p[i], p[(i + 1) % 4], p[(i + 2) % 4]);
}

// The split of a cell whose pieces fail: across the direction its failing chords run along, or
// in four when they run along both; never across a straight direction; 0x10 when the pieces
// meet the deviation.
int template_split(FctCell *cell, FacetSample *const c[4], bool trimmed) {
  TemplateCheck check{cell, {c[0], c[1], c[2], c[3]}, std::sqrt(F.model_dev_sq) * k_fct_template_margin,
                      false, 0.0, 0.0, 0, k_fct_check_chords, {}, {}};
  if (!trimmed) {
    check.chord_count = fct_cell_side_chords(cell, k_fct_check_chords - 2, check.chords);
    check.diagonals = check.chord_count;
    void *corner[4];
    fct_cell_corner_items(cell, corner);
    for (int i = 0; i < 2; ++i) {
      void **diagonal = check.chords[check.chord_count++];
      diagonal[0] = corner[i];
      diagonal[1] = corner[i + 2];
      diagonal[2] = nullptr;
    }
  }
  for (int i = 0; i < check.chord_count; ++i) check.chord_dev[i] = -1.0;
  g_check = &check;
  if (trimmed)
    fct_emit_leaf(cell, nullptr, trimmed_piece);
  else
    fct_emit_leaf(cell, check_triangle, nullptr);
  g_fct_emit_cell = nullptr;
  g_check = nullptr;
  if (!check.fails) return FCT_CELL_LEAF;
  if (F.u_single) return FCT_CELL_SPLIT_V;
  if (F.v_single) return FCT_CELL_SPLIT_U;
  if (check.bend_v < check.bend_u * k_fct_one_way_ratio) return FCT_CELL_SPLIT_U;
  if (check.bend_u < check.bend_v * k_fct_one_way_ratio) return FCT_CELL_SPLIT_V;
  if (trimmed) {
    // Failing chords across a long thin cell: halving its short sides leaves the diagonals about
    // as long, so it is halved across its length.
    const double along_u = std::sqrt(std::max(squared_distance(position(c[0]), position(c[1])),
                                              squared_distance(position(c[3]), position(c[2]))));
    const double along_v = std::sqrt(std::max(squared_distance(position(c[0]), position(c[3])),
                                              squared_distance(position(c[1]), position(c[2]))));
    if (along_v >= 2.0 * along_u) return FCT_CELL_SPLIT_V;
    if (along_u >= 2.0 * along_v) return FCT_CELL_SPLIT_U;
  }
  return FCT_CELL_SPLIT_FOUR;
}

// A trimmed cell wholly inside the loops, whose pieces are its template's.
bool inside_cell(FctCell *cell) {
  const auto *part = static_cast<const FacetCellPart *>(fct_cell_owner(cell));
  return part != nullptr && part->kind == FACET_CELL_INSIDE;
}

void release_sample(void *sample) { fct_sample_free(static_cast<FacetSample *>(sample)); }

int decide_with(FctCell *cell, bool trimmed) {
  FacetSample *c[4];
  corners_of(cell, trimmed, c);
  for (FacetSample *s : c)
    if (s == nullptr || s->vertex == nullptr) return FCT_CELL_LEAF;
  // The cap guards memory: past it nothing more is split and the face is reported unfinished.
  if (F.cell_count >= k_fct_max_face_cells && g_fct_cell_forced == 0) {
    F.cell_cap_met = 1;
    return FCT_CELL_LEAF;
  }
  g_deciding = trimmed ? nullptr : cell;
  // The pieces of a cell the loops cross are clipped and not checked: its chords keep their full
  // offset, and a failing diagonal splits it in four.
  const bool checked = !trimmed || inside_cell(cell);
  g_curvature = checked ? cell_curvature(c) : -1.0;
  int d = fct_refine_decide(cell, c);
  const int lu = fct_cell_u_level(cell), lv = fct_cell_v_level(cell);
  const bool whole = d == FCT_CELL_LEAF || (d != 0 && (d & FCT_CELL_LEAF) == 0);
  if (whole && checked && F.model_on && !F.abort && g_fct_cell_forced == 0 && lu != F.max_level && lv != F.max_level) {
    // A side the decision gives a midpoint changes the pieces: the cell is decided again once it
    // has it.
    void *mids[4];
    fct_cell_edge_midpoints(cell, mids);
    bool settled = true;
    for (int side = 0; side < 4; ++side)
      if ((d & (1 << side)) != 0 && mids[side] == nullptr) settled = false;
    if (settled) {
      const int split = template_split(cell, c, trimmed);
      if (split != FCT_CELL_LEAF) d = d == FCT_CELL_LEAF ? split : d | FCT_CELL_LEAF;
    }
  }
  g_deciding = nullptr;
  g_curvature = -1.0;
  // What only measured a leaf is freed while it is still in the cache, for the next samples.
  if (d == FCT_CELL_LEAF && !trimmed && g_fct_cell_forced == 0) fct_cell_release_measures(cell, release_sample);
  // Count the cells a split makes, so that no limit can make the face grow without end.
  if (((d & FCT_CELL_LEAF) != 0 && d != FCT_CELL_LEAF) || (g_fct_cell_forced != 0 && d != 0))
    F.cell_count += d == FCT_CELL_SPLIT_U || d == FCT_CELL_SPLIT_V ? 2 : 4;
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
    if (edge_deviation_test(c, tol, 1, view_measure, &flags, &count)) return flags;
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
  return screen_deviation(chord, out_surface);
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
