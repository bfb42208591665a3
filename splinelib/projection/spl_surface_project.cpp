// Projection of points onto surfaces: a search over the spans nearest first by their control
// boxes, pruned by the best distance found, each span searched by the certified subdivision of
// its net, so that the nearest point found is the global one.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "splinelib/surfaces/spl_surface_kind_internal.h"

using namespace spl_detail;

namespace {

constexpr int SPL_ERR_SIGNED_DISTANCE = 5117;
constexpr int LOCAL_SPANS = 1024;   // spans searched without allocation
// A span (its node) or, in the cached search, a block of spans (its index) with its distance.
struct SpanRef {
  SplNetNode *node;
  double dist;
  int block;
};

// Above the local capacity the list comes from the library's allocator.
struct Heap {
  SpanRef *data = nullptr;
  int count = 0;
  Heap() = default;
  Heap(const Heap &) = delete;
  Heap &operator=(const Heap &) = delete;
  ~Heap() {
    void *p = data;
    if (p != nullptr) spl_free(&p, static_cast<int>(sizeof(SpanRef)) * count);
  }
};

// Box distance of the span at node from p (plain coordinates); 0 where the span's weights are
// not all of one sign, since its points then need not lie in the box of its control points.
double span_box_distance(const SplSurface *s, SplNetNode *k, const double *p) {
  const int dim = s->dimension;
  const bool h = surf_homogeneous(s);
  double lo[PROJECT_MAX_DIM], hi[PROJECT_MAX_DIM];
  bool first = true, positive = true, negative = true;
  SplNetNode *col = k;
  for (int a = 0; a <= s->degree_u && col != nullptr; ++a, col = col->next_u) {
    SplNetNode *n = col;
    for (int b = 0; b <= s->degree_v && n != nullptr; ++b, n = n->next_v) {
      const double *q = n->point;
      positive = positive && (!h || q[dim] > 0.0);
      negative = negative && h && q[dim] < 0.0;
      if (!positive && !negative) return 0.0;
      double inv = h ? 1.0 / q[dim] : 1.0;
      for (int c = 0; c < dim; ++c) {
        double x = q[c] * inv;
        if (first || x < lo[c]) lo[c] = x;
        if (first || x > hi[c]) hi[c] = x;
      }
      first = false;
    }
  }
  double d = 0.0;
  for (int c = 0; c < dim; ++c) {
    double g = p[c] < lo[c] ? lo[c] - p[c] : (p[c] > hi[c] ? p[c] - hi[c] : 0.0);
    d += g * g;
  }
  return d;
}

// The closed form of a recognised kind. Only the planar form is exact for points off the
// surface; the others place a point within the tolerance, so Newton's method finishes at the
// true foot from there, which must lie within the tolerance too. False leaves the point to the
// search.
bool surf_kind_foot(SplSurface *s, const SplSurfKind &kind, const double *p, double *u,
                    double *v, double tolerance) {
  double uu, vv;
  if (kind_project(s, kind, p, &uu, &vv, tolerance) == 0) return false;
  if (kind.kind != SPL_KIND_PLANAR) {
    const double lo[2] = {u_start(s), v_start(s)}, hi[2] = {u_end(s), v_end(s)};
    double nu = uu, nv = vv, d = 0.0;
    if (surf_newton_box(s, p, &nu, &nv, lo, hi, false, nullptr, &d)) {
      uu = nu;
      vv = nv;
    }
    double x[3];
    spl_surf_eval_point(uu, vv, s, x);
    if (spl_vec_distance(x, p, 3) > tolerance) return false;
  }
  *u = uu;
  *v = vv;
  return true;
}

}  // namespace

int spl_surf_project_driver(SplSurface *s, SplSurfSpanSearchFn callback, int passed,
                            const double *p, double uv[2], double *best, int *status) {
  if (s == nullptr || p == nullptr || uv == nullptr || best == nullptr || s->dimension < 1 ||
      s->dimension > PROJECT_MAX_DIM)
    return 0;
  if (callback == nullptr) callback = spl_surf_patch_search;
  int count = s->span_count_u * s->span_count_v;
  if (count < 1) return 0;
  SpanRef local[LOCAL_SPANS];
  SpanRef *spans = local;
  Heap heap;
  if (count > LOCAL_SPANS) {
    heap.count = count;
    heap.data = static_cast<SpanRef *>(spl_alloc(static_cast<int>(sizeof(SpanRef)) * count));
    spans = heap.data;
  }
  bool found = false, unproved = false;
  SplNetNode *best_node = nullptr;
  auto visit = [&](SplNetNode *node) {
    s->cursor = node;
    double cand[2], d = *best;
    const int result = callback(s, passed, p, cand, &d);
    unproved = unproved || result == SPL_SEARCH_UNPROVED;
    if (result != 0 && d >= 0.0 && (*best < 0.0 || d < *best)) {
      *best = d;
      uv[0] = cand[0];
      uv[1] = cand[1];
      best_node = s->cursor;
      found = true;
    }
  };
  auto by_distance = [](const SpanRef &a, const SpanRef &b) { return a.dist < b.dist; };
  SurfCache *cache = surf_cache(s);
  const int dim = s->dimension;
  if (cache != nullptr) {
    // Blocks of spans nearest first by the boxes of their hulls; in each block the spans
    // nearest first by their own hull boxes; everything beyond the best distance is dropped.
    const double *hulls = surf_cache_hulls(s, cache);
    auto box_distance = [&](const double *lo) {
      const double *hi = lo + dim;
      double d = 0.0;
      for (int c = 0; c < dim; ++c) {
        const double g = std::max(std::max(lo[c] - p[c], p[c] - hi[c]), 0.0);
        d += g * g;
      }
      return d;
    };
    const int blocks = cache->blocks_u * cache->blocks_v;
    for (int b = 0; b < blocks; ++b)
      spans[b] = SpanRef{nullptr, box_distance(cache->block_hulls + 2L * dim * b), b};
    std::sort(spans, spans + blocks, by_distance);
    for (int ob = 0; ob < blocks; ++ob) {
      if (*best >= 0.0 && spans[ob].dist > *best) break;
      const int b = spans[ob].block;
      const int i0 = (b / cache->blocks_v) * CACHE_BLOCK, j0 = (b % cache->blocks_v) * CACHE_BLOCK;
      SpanRef inside[CACHE_BLOCK * CACHE_BLOCK];
      int m = 0;
      for (int i = i0; i < i0 + CACHE_BLOCK && i < cache->spans_u; ++i)
        for (int j = j0; j < j0 + CACHE_BLOCK && j < cache->spans_v; ++j) {
          const int k = i * cache->spans_v + j;
          const double d = box_distance(hulls + 2L * dim * k);
          if (*best < 0.0 || d <= *best) inside[m++] = SpanRef{cache->nodes[k], d, b};
        }
      std::sort(inside, inside + m, by_distance);
      for (int k = 0; k < m; ++k) {
        if (*best >= 0.0 && inside[k].dist > *best) break;
        visit(inside[k].node);
      }
    }
  } else {
    // Every non-empty span: the last node of each run of equal knots starts it.
    int n = 0;
    for (SplNetNode *col = s->first_corner; col != nullptr && col->next_u != nullptr &&
                                            col->u_knot != s->last_corner->u_knot;
         col = col->next_u) {
      if (col->next_u->u_knot == col->u_knot) continue;
      for (SplNetNode *k = col; k != nullptr && k->next_v != nullptr &&
                                k->v_knot != s->last_corner->v_knot;
           k = k->next_v) {
        if (k->next_v->v_knot == k->v_knot) continue;
        if (n < count) spans[n++] = SpanRef{k, span_box_distance(s, k, p), 0};
      }
    }
    std::sort(spans, spans + n, by_distance);
    for (int k = 0; k < n; ++k) {
      if (*best >= 0.0 && spans[k].dist > *best) break;
      visit(spans[k].node);
    }
  }
  if (found) s->cursor = best_node;
  // The best point found stands, but the caller learns that it may not be the nearest.
  if (found && unproved) spl_report_error(SPL_ERR_NEAREST_UNPROVED, 1, SPL_CAT_DEGENERATE, 1, status);
  return found ? 1 : 0;
}

int spl_surf_project_point_search(SplSurface *s, const double *p, double uv[2], int *status) {
  double best = -1.0;
  return spl_surf_project_driver(s, spl_surf_patch_search, 0, p, uv, &best, status);
}

namespace {

// The squared bound a search within the tolerance starts from: a little above its square, so that
// a foot at the tolerance itself is not pruned by the rounding of the square.
constexpr double WITHIN_BOUND_WIDENING = 1.0 + 1e-9;

// The foot of the point and whether it lies within the tolerance; a search bounded by a positive
// tolerance visits only the spans within it and leaves (u, v) alone for a point beyond.
int project_point(SplSurface *s, const double *p, double *u, double *v, double tolerance, int *status,
                  bool bounded) {
  if (s == nullptr || p == nullptr) return 0;
  double uv[2], best = bounded && tolerance > 0.0 ? tolerance * tolerance * WITHIN_BOUND_WIDENING : -1.0;
  SplSurfKind kind;
  if (spl_surf_kind(s, &kind) != SPL_KIND_GENERAL &&
      surf_kind_foot(s, kind, p, &uv[0], &uv[1], tolerance)) {
    if (u != nullptr) *u = uv[0];
    if (v != nullptr) *v = uv[1];
    return 1;
  }
  if (spl_surf_project_driver(s, spl_surf_patch_search, 0, p, uv, &best, status) == 0) return 0;
  if (u != nullptr) *u = uv[0];
  if (v != nullptr) *v = uv[1];
  return std::sqrt(best) <= tolerance ? 1 : 0;
}

}  // namespace

int spl_surf_project_point(SplSurface *s, const double *p, double *u, double *v, double tolerance,
                           int *status) {
  return project_point(s, p, u, v, tolerance, status, false);
}

int spl_surf_point_within(SplSurface *s, const double *p, double *u, double *v, double tolerance,
                          int *status) {
  return project_point(s, p, u, v, tolerance, status, true);
}

int spl_surf_project_onto(SplSurface *s, double *p, double *u, double *v, double tolerance,
                          int *status) {
  // The point moves onto its foot only when it lies on the surface within the tolerance.
  double uv[2];
  if (spl_surf_project_point(s, p, &uv[0], &uv[1], tolerance, status) == 0) return 0;
  spl_surf_eval_point(uv[0], uv[1], s, p);
  if (u != nullptr) *u = uv[0];
  if (v != nullptr) *v = uv[1];
  return 1;
}

int spl_surf_newton_project_in(SplSurface *s, const double *p, double *u, double *v,
                               const double range_min[2], const double range_max[2],
                               double *foot, double tolerance) {
  if (s == nullptr || p == nullptr || u == nullptr || v == nullptr || range_min == nullptr ||
      range_max == nullptr || s->dimension > PROJECT_MAX_DIM)
    return 0;
  (void)tolerance;
  return surf_newton_box(s, p, u, v, range_min, range_max, false, foot, nullptr) ? 1 : 0;
}

int spl_surf_newton_project(SplSurface *s, const double *p, double *u, double *v, double *foot,
                            double tolerance) {
  if (s == nullptr) return 0;
  double lo[2] = {u_start(s), v_start(s)}, hi[2] = {u_end(s), v_end(s)};
  return spl_surf_newton_project_in(s, p, u, v, lo, hi, foot, tolerance);
}

double spl_surf_signed_distance(SplSurface *s, const double *p, double *foot, double *u, double *v,
                                double tolerance, int *code) {
  if (code != nullptr) *code = 0;
  double f[3];
  if (s == nullptr || s->dimension != 3 || spl_surf_newton_project(s, p, u, v, f, tolerance) == 0) {
    if (code != nullptr) *code = 1;
    return SPL_UNSET_DISTANCE;
  }
  double pt[3], n[3];
  int r = spl_surf_point_normal(*u, *v, s, pt, n);
  if (foot != nullptr) std::memcpy(foot, pt, sizeof(pt));
  if (r < 0) {
    if (code != nullptr) *code = 2;
    return SPL_UNSET_DISTANCE;
  }
  if (r == 1 && code != nullptr) *code = 3;
  double d[3];
  spl_vec_sub(p, pt, d, 3);
  return spl_vec_dot(d, n, 3);
}

double spl_surf_signed_distance_search(SplSurface *s, const double *p, double *foot, double *u,
                                       double *v, int *status) {
  double uv[2];
  if (s == nullptr || s->dimension != 3 || spl_surf_project_point_search(s, p, uv, status) == 0) {
    spl_report_error(SPL_ERR_SIGNED_DISTANCE, 1, SPL_CAT_DEGENERATE, 2, status);
    return SPL_UNSET_DISTANCE;
  }
  double pt[3], n[3];
  int r = spl_surf_point_normal(uv[0], uv[1], s, pt, n);
  if (r != 0) {
    spl_report_error(SPL_ERR_SIGNED_DISTANCE, 1, SPL_CAT_DEGENERATE, 2, status);
    return SPL_UNSET_DISTANCE;
  }
  if (foot != nullptr) std::memcpy(foot, pt, sizeof(pt));
  if (u != nullptr) *u = uv[0];
  if (v != nullptr) *v = uv[1];
  double d[3];
  spl_vec_sub(p, pt, d, 3);
  return spl_vec_dot(d, n, 3);
}

int spl_surf_project_plist(SplSurface *s, SplPointList *list, int *failures, int *status) {
  if (failures != nullptr) *failures = 0;
  if (s == nullptr || list == nullptr) return 0;
  double off_u = 0.0, off_v = 0.0, prev_u = 0.0, prev_v = 0.0;
  bool have_prev = false;
  double ru = u_end(s) - u_start(s), rv = v_end(s) - v_start(s);
  int guard = list->count + 1;
  for (SplPointNode *n = list->head; n != nullptr && guard-- > 0; n = n->next) {
    double u = 0.0, v = 0.0;
    if (spl_surf_project_point(s, n->point, &u, &v, g_spl_tol_point, status) == 0) {
      if (failures != nullptr) ++*failures;
      continue;
    }
    if (have_prev) {
      // Keep the parameters continuous across the seam of a closed direction.
      if (s->closure_u > 0) {
        if (u < prev_u - 0.5 * ru) off_u += ru;
        else if (u > prev_u + 0.5 * ru) off_u -= ru;
      }
      if (s->closure_v > 0) {
        if (v < prev_v - 0.5 * rv) off_v += rv;
        else if (v > prev_v + 0.5 * rv) off_v -= rv;
      }
    }
    prev_u = u;
    prev_v = v;
    have_prev = true;
    n->point[0] = u + off_u;
    if (list->dimension > 1) n->point[1] = v + off_v;
    if (list->dimension > 2) n->point[2] = 0.0;
  }
  return 1;
}
