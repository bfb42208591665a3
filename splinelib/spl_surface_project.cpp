// Projection of points onto surfaces: a search over the spans nearest first by their control
// boxes, pruned by the best distance found, each span searched by the certified subdivision of
// its net, so that the nearest point found is the global one.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "splinelib/spl_surface_internal.h"

using namespace spl_detail;

namespace {

// Finds the nearest surface point by ranking spans on the distance to their boxes and handing them
// one at a time to a span search through the surface's cursor. The point, in-place and list
// projections and one signed distance go through this driver, while the Newton routines refine
// parameters supplied by the caller and so reach a foot that depends on the start. Distances stay
// squared inside the driver, with a negative value meaning no bound, and the root is taken only
// for the tolerance test. The cursor is shared state: each visit moves it, and a successful search
// leaves it on the winning span.
constexpr int SPL_ERR_SIGNED_DISTANCE = 5117;
constexpr int LOCAL_SPANS = 1024;   // spans searched without allocation
struct SpanRef {
  SplNetNode *node;
  // Squared, like the best distance it is compared with; -1 later marks a span already visited.
  double dist;
};

// Box distance of the span at node from p (plain coordinates).
double span_box_distance(const SplSurface *s, SplNetNode *k, const double *p) {
  // Boxes the (degree_u + 1) x (degree_v + 1) control points that shape the span. With positive
  // weights the span lies in their convex hull, so the result never exceeds the true squared
  // distance and can be used to discard spans.
  const int dim = s->dimension;
  const bool h = surf_homogeneous(s);
  double lo[PROJECT_MAX_DIM], hi[PROJECT_MAX_DIM];
  bool first = true;
  SplNetNode *col = k;
  for (int a = 0; a <= s->degree_u && col != nullptr; ++a, col = col->next_u) {
    SplNetNode *n = col;
    for (int b = 0; b <= s->degree_v && n != nullptr; ++b, n = n->next_v) {
      const double *q = n->point;
      // Homogeneous points are divided by their weight to compare with the plain p; a zero weight
      // leaves the coordinates undivided.
      double inv = h && q[dim] != 0.0 ? 1.0 / q[dim] : 1.0;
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
    // Gap along one axis: for a box from 2 to 5, p at 1 gives 1, at 7 gives 2 and at 3 gives 0.
    double g = p[c] < lo[c] ? lo[c] - p[c] : (p[c] > hi[c] ? p[c] - hi[c] : 0.0);
    d += g * g;
  }
  return d;
}

}  // namespace

// On entry *best is a squared bound, or negative for none. Only a strictly nearer point returns 1
// and changes uv and *best.
int spl_surf_project_driver(SplSurface *s, SplSurfSpanSearchFn callback, int passed,
                            const double *p, double uv[2], double *best, int *status) {
  (void)status;
  if (s == nullptr || p == nullptr || uv == nullptr || best == nullptr || s->dimension < 1 ||
      s->dimension > PROJECT_MAX_DIM)
    return 0;
  if (callback == nullptr) callback = spl_surf_patch_search;
  int count = s->span_count_u * s->span_count_v;
  if (count < 1) return 0;
  SpanRef local[LOCAL_SPANS];
  SpanRef *spans = local;
  // Above the local capacity the list comes from the library's allocator.
  struct Heap {
    SpanRef *data = nullptr;
    int count = 0;
    // Releases the list on every way out of the driver, with the byte size it was allocated with,
    // as spl_free requires.
    ~Heap() {
      void *p = data;
      if (p != nullptr) spl_free(&p, static_cast<int>(sizeof(SpanRef)) * count);
    }
  } heap;
  if (count > LOCAL_SPANS) {
    heap.count = count;
    heap.data = static_cast<SpanRef *>(spl_alloc(static_cast<int>(sizeof(SpanRef)) * count));
    spans = heap.data;
  }
  int n = 0;
  SurfCache *cache = surf_cache(s);
  const int dim = s->dimension;
  if (cache != nullptr) {
    // The cached boxes of the spans' Bezier nets.
    n = cache->spans_u * cache->spans_v;
    const double *hulls = surf_cache_hulls(s, cache);
    // Without branches, the loop over every span of a large surface stays cheap.
    for (int k = 0; k < n; ++k) {
      // Each span stores its dim minima and then its dim maxima: in three dimensions span 4 starts
      // at 24 and its maxima at 27.
      const double *lo = hulls + 2L * dim * k, *hi = lo + dim;
      double d = 0.0;
      for (int c = 0; c < dim; ++c) {
        const double g = std::max(std::max(lo[c] - p[c], p[c] - hi[c]), 0.0);
        d += g * g;
      }
      spans[k] = SpanRef{cache->nodes[k], d};
    }
  } else {
    // Every non-empty span: the last node of each run of equal knots starts it.
    for (SplNetNode *col = s->first_corner; col != nullptr && col->next_u != nullptr &&
                                            col->u_knot != s->last_corner->u_knot;
         col = col->next_u) {
      if (col->next_u->u_knot == col->u_knot) continue;
      for (SplNetNode *k = col; k != nullptr && k->next_v != nullptr &&
                                k->v_knot != s->last_corner->v_knot;
           k = k->next_v) {
        if (k->next_v->v_knot == k->v_knot) continue;
        // The count check keeps the list within the buffer sized from the span counts.
        if (n < count) spans[n++] = SpanRef{k, span_box_distance(s, k, p)};
      }
    }
  }
  bool found = false;
  SplNetNode *best_node = nullptr;
  auto visit = [&](int k) {
    // The callback searches whichever span the cursor names, so the cursor must be set before the
    // call.
    s->cursor = spans[k].node;
    double cand[2], d = *best;
    // The callback's own success is not enough: the distance must also beat the bound, so on a tie
    // the earlier span stays.
    if (callback(s, passed, p, cand, &d) != 0 && (*best < 0.0 || d < *best)) {
      *best = d;
      uv[0] = cand[0];
      uv[1] = cand[1];
      best_node = s->cursor;
      found = true;
    }
  };
  // The nearest box first, to get a bound; then only the spans whose boxes lie within it, in
  // order of their box distance, while they stay within the shrinking bound.
  int nearest = -1;
  for (int k = 0; k < n; ++k)
    if (nearest < 0 || spans[k].dist < spans[nearest].dist) nearest = k;
  // If even the nearest box lies beyond the caller's bound, no span is searched.
  if (nearest >= 0 && (*best < 0.0 || spans[nearest].dist <= *best)) {
    visit(nearest);
    // Real box distances are never negative, so the filter below drops this span and it is not
    // searched twice.
    spans[nearest].dist = -1.0;
    int m = 0;
    // Compacts in place, which works because m never passes k. With boxes at 0, 1, 9 and 16 and a
    // first result of 4, only the box at 1 is left to sort.
    for (int k = 0; k < n; ++k)
      if (spans[k].dist >= 0.0 && (*best < 0.0 || spans[k].dist <= *best)) spans[m++] = spans[k];
    std::sort(spans, spans + m, [](const SpanRef &a, const SpanRef &b) { return a.dist < b.dist; });
    for (int k = 0; k < m; ++k) {
      // The list is in ascending order, so the first box beyond the bound rules out all that
      // follow.
      if (*best >= 0.0 && spans[k].dist > *best) break;
      visit(k);
    }
  }
  // Later visits may have moved the cursor off the winning span.
  if (found) s->cursor = best_node;
  return found ? 1 : 0;
}

int spl_surf_project_point_search(SplSurface *s, const double *p, double uv[2], int *status) {
  double best = -1.0;
  return spl_surf_project_driver(s, spl_surf_patch_search, 0, p, uv, &best, status);
}

int spl_surf_project_point(SplSurface *s, const double *p, double *u, double *v, double tolerance,
                           int *status) {
  if (s == nullptr || p == nullptr) return 0;
  double uv[2], best = -1.0;
  if (spl_surf_project_driver(s, spl_surf_patch_search, 0, p, uv, &best, status) == 0) return 0;
  // The parameters are written before the tolerance test, so a return of 0 can still come with the
  // foot of a point that is too far away.
  if (u != nullptr) *u = uv[0];
  if (v != nullptr) *v = uv[1];
  return std::sqrt(best) <= tolerance ? 1 : 0;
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

// The values in *u and *v are the starting point as well as the result, so they must be set before
// the call.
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
  // The ranges below read the surface, so null has to be caught before the shared argument checks.
  if (s == nullptr) return 0;
  double lo[2] = {u_start(s), v_start(s)}, hi[2] = {u_end(s), v_end(s)};
  return spl_surf_newton_project_in(s, p, u, v, lo, hi, foot, tolerance);
}

double spl_surf_signed_distance(SplSurface *s, const double *p, double *foot, double *u, double *v,
                                double tolerance, int *code) {
  if (code != nullptr) *code = 0;
  double f[3];
  // The Newton call also rejects a null p, u or v, which is why they can be dereferenced
  // afterwards.
  if (s == nullptr || s->dimension != 3 || spl_surf_newton_project(s, p, u, v, f, tolerance) == 0) {
    if (code != nullptr) *code = 1;
    return SPL_UNSET_DISTANCE;
  }
  double pt[3], n[3];
  int r = spl_surf_point_normal(*u, *v, s, pt, n);
  // The foot is stored before the normal is tested, so code 2 still delivers it.
  if (foot != nullptr) std::memcpy(foot, pt, sizeof(pt));
  if (r < 0) {
    if (code != nullptr) *code = 2;
    return SPL_UNSET_DISTANCE;
  }
  if (r == 1 && code != nullptr) *code = 3;
  double d[3];
  spl_vec_sub(p, pt, d, 3);
  // Gives the component along the normal, which equals the full distance only when the offset is
  // parallel to it. With normal (0, 0, 1), a foot held on a boundary at the origin and p = (3, 0,
  // 4), the result is 4, not 5.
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
  // Stricter than the Newton variant: a normal from flagged derivatives (1) also counts as
  // failure, and foot, u and v are written only on success.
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

// Replaces each point in place by its surface parameters. Every node must hold at least as many
// coordinates as the surface's dimension, since the projection reads that many.
int spl_surf_project_plist(SplSurface *s, SplPointList *list, int *failures, int *status) {
  if (failures != nullptr) *failures = 0;
  if (s == nullptr || list == nullptr) return 0;
  double off_u = 0.0, off_v = 0.0, prev_u = 0.0, prev_v = 0.0;
  bool have_prev = false;
  double ru = u_end(s) - u_start(s), rv = v_end(s) - v_start(s);
  int guard = list->count + 1;
  for (SplPointNode *n = list->head; n != nullptr && guard-- > 0; n = n->next) {
    double u = 0.0, v = 0.0;
    // A point that fails keeps its spatial coordinates and does not affect the seam tracking, so
    // the list can end up mixed; the failure count tells the caller.
    if (spl_surf_project_point(s, n->point, &u, &v, g_spl_tol_point, status) == 0) {
      if (failures != nullptr) ++*failures;
      continue;
    }
    if (have_prev) {
      // Keep the parameters continuous across the seam of a closed direction.
      if (s->closure_u > 0) {
        // A jump of more than half the range is taken as a seam crossing. Over [0, 1], 0.95
        // followed by 0.05 raises the offset to 1 and stores 1.05; the reverse order stores -0.05.
        if (u < prev_u - 0.5 * ru) off_u += ru;
        else if (u > prev_u + 0.5 * ru) off_u -= ru;
      }
      if (s->closure_v > 0) {
        if (v < prev_v - 0.5 * rv) off_v += rv;
        else if (v > prev_v + 0.5 * rv) off_v -= rv;
      }
    }
    // The raw parameters are kept, without offsets, so that the next jump is measured within the
    // base range.
    prev_u = u;
    prev_v = v;
    have_prev = true;
    n->point[0] = u + off_u;
    if (list->dimension > 1) n->point[1] = v + off_v;
    if (list->dimension > 2) n->point[2] = 0.0;
  }
  return 1;
}
