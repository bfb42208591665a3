// Cutting regions with holes: each hole is joined to the loop around it by a cut along the c
// axis from its extreme vertex, so that every region becomes one loop for ear clipping.

#include <cmath>

#include "faceter/facet_loop_geometry.h"
#include "faceter/facet_triangulate.h"

namespace {

double coord(const FacetLoopNode *n, int c) { return c == 0 ? n->u : n->v; }

bool region_equal(double a, double b) { return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * k_fct_region_tol; }

bool is_hole(const FacetLoop *loop) {
  return (loop->flags & FACET_LOOP_CW) != 0 && (loop->flags & (FACET_LOOP_CCW | FACET_LOOP_BOX)) == 0;
}

uint32_t combined_flags(uint32_t a, uint32_t b) {
  const uint32_t both = a | b;
  if ((both & FACET_LOOP_OPEN) != 0) return 32;
  if ((both & (FACET_LOOP_CCW | FACET_LOOP_BOX)) != 0) return 11;
  if ((both & FACET_LOOP_CW) != 0) return 17;
  return 129;
}

template <typename Visit>
void for_each_node(FacetLoop *loop, Visit visit) {
  FacetLoopNode *node = loop->first;
  const FacetLoopNode *last = fct_loop_last_of(loop);
  for (int guard = 0; node != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
    FacetLoopNode *next = node->next;
    visit(node);
    if (node == last || next == loop->first || next == nullptr) break;
    node = next;
  }
}

// Strictly inside the triangle a, b, p (either orientation).
bool in_triangle(const FacetLoopNode *a, const FacetLoopNode *b, double pu, double pv, const FacetLoopNode *x) {
  auto side = [](double au, double av, double bu, double bv, double xu, double xv) {
    return (bu - au) * (xv - av) - (bv - av) * (xu - au);
  };
  const double s1 = side(a->u, a->v, b->u, b->v, x->u, x->v);
  const double s2 = side(b->u, b->v, pu, pv, x->u, x->v);
  const double s3 = side(pu, pv, a->u, a->v, x->u, x->v);
  const double tol = k_fct_region_tol2;
  return (s1 > tol && s2 > tol && s3 > tol) || (s1 < -tol && s2 < -tol && s3 < -tol);
}

}  // namespace

FacetLoop *fct_split_regions(FacetLoop *loops, int c, int d, FctCutPoint point) {
  const int loop_count = fct_loops_count(loops);
  // Every join removes one loop from the list, so there are fewer joins than loops.
  for (int round = 0; round < loop_count; ++round) {
    FacetLoop *hole = nullptr;
    for (FacetLoop *l = loops; l != nullptr; l = l->next) {
      if (is_hole(l) && l->first != nullptr && (l->flags & FACET_LOOP_SINGLE) == 0) {
        hole = l;
        break;
      }
    }
    if (hole == nullptr || fct_loops_count(loops) < 2) break;
    // The hole's extreme vertex in c; the cut runs from it towards growing c.
    FacetLoopNode *vertex = hole->first;
    for_each_node(hole, [&](FacetLoopNode *n) {
      if (coord(n, c) > coord(vertex, c) || (coord(n, c) == coord(vertex, c) && coord(n, d) > coord(vertex, d))) vertex = n;
    });
    const double vc = coord(vertex, c), vd = coord(vertex, d);
    FacetLoop *hit_loop = nullptr;
    FacetLoopNode *hit_start = nullptr;
    double hit_c = HUGE_VAL;
    for (FacetLoop *l = loops; l != nullptr; l = l->next) {
      if (l == hole || l->first == nullptr || (l->flags & FACET_LOOP_SINGLE) != 0) continue;
      for_each_node(l, [&](FacetLoopNode *p) {
        const FacetLoopNode *q = p->next != nullptr ? p->next : l->first;
        const double pd = coord(p, d), qd = coord(q, d);
        // Half-open on d so that a vertex on the cut line is met by exactly one of its edges.
        if ((pd < vd) == (qd < vd)) return;
        const double t = (vd - pd) / (qd - pd);
        const double cc = coord(p, c) + t * (coord(q, c) - coord(p, c));
        if (cc <= vc || region_equal(cc, vc)) return;
        if (cc < hit_c) {
          hit_c = cc;
          hit_loop = l;
          hit_start = p;
        }
      });
    }
    if (hit_loop == nullptr) break;
    FacetLoopNode *hit_end = hit_start->next != nullptr ? hit_start->next : hit_loop->first;
    FacetLoopNode *target = nullptr;
    const double hu = c == 0 ? hit_c : vd, hv = c == 0 ? vd : hit_c;
    if (point != nullptr && !region_equal(coord(hit_start, c), hit_c) && !region_equal(coord(hit_end, c), hit_c)) {
      void *data = point(hit_start, hit_start->data, hit_c, nullptr);
      target = fct_loop_node_new(hu, hv, data, hit_end);
      if (target == nullptr) break;
      hit_start->next = target;
      if (hit_loop->last == hit_start) hit_loop->last = target;
    } else {
      // The edge end beyond the cut start, then any vertex inside the triangle vertex, end, hit
      // that lies nearer the cut's direction, until none is left.
      const bool start_beyond = coord(hit_start, c) > vc && !region_equal(coord(hit_start, c), vc);
      const bool end_beyond = coord(hit_end, c) > vc && !region_equal(coord(hit_end, c), vc);
      target = hit_end;
      if (start_beyond && (!end_beyond || std::fabs(coord(hit_start, d) - vd) < std::fabs(coord(hit_end, d) - vd)))
        target = hit_start;
      for (int guard = 0; guard < k_fct_max_loop_nodes; ++guard) {
        FacetLoopNode *better = nullptr;
        FacetLoop *better_loop = nullptr;
        double best_angle = HUGE_VAL;
        for (FacetLoop *l = loops; l != nullptr; l = l->next) {
          if (l == hole || l->first == nullptr) continue;
          for_each_node(l, [&](FacetLoopNode *x) {
            if (x == target || !in_triangle(vertex, target, hu, hv, x)) return;
            const double angle = std::atan2(std::fabs(coord(x, d) - vd), coord(x, c) - vc);
            if (angle < best_angle) {
              best_angle = angle;
              better = x;
              better_loop = l;
            }
          });
        }
        if (better == nullptr) break;
        target = better;
        hit_loop = better_loop;
      }
    }
    // The cut, with both ends doubled so that each side of it has its own nodes.
    FacetLoopNode *vertex_twin = fct_loop_node_clone(vertex, nullptr);
    FacetLoopNode *target_twin = fct_loop_node_clone(target, nullptr);
    if (vertex_twin == nullptr || target_twin == nullptr) {
      fct_loop_node_release(&vertex_twin, nullptr);
      fct_loop_node_release(&target_twin, nullptr);
      break;
    }
    FacetLoopNode *hit_last = fct_loop_last_of(hit_loop);
    target->next = vertex_twin;
    vertex->next = target_twin;
    if (hit_last == target) hit_loop->last = target_twin;
    else hit_loop->last = hit_last;
    hit_loop->flags = combined_flags(hit_loop->flags, hole->flags);
    // The hole's record goes; its nodes now belong to the joined loop.
    FacetLoop **link = &loops;
    while (*link != nullptr && *link != hole) link = &(*link)->next;
    if (*link == hole) *link = hole->next;
    fct_loop_free(hole);
  }
  return loops;
}
