// Cutting regions into pieces monotone in c: from every reflex vertex that is a top or bottom
// vertex in c, a cut along the c axis runs to the nearest boundary. A cut that reaches another
// loop (a hole) joins the two; one that reaches its own loop splits it.

#include <cmath>
#include <utility>

#include "faceter/facet_loop_geometry.h"
#include "faceter/facet_triangulate.h"

namespace {

double coord(const FacetLoopNode *n, int c) { return c == 0 ? n->u : n->v; }

bool region_equal(double a, double b) {
  return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * k_fct_region_tol;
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
bool in_triangle(const FacetLoopNode *a, const FacetLoopNode *b, double pu, double pv,
                 const FacetLoopNode *x) {
  auto side = [](double au, double av, double bu, double bv, double xu, double xv) {
    return (bu - au) * (xv - av) - (bv - av) * (xu - au);
  };
  const double s1 = side(a->u, a->v, b->u, b->v, x->u, x->v);
  const double s2 = side(b->u, b->v, pu, pv, x->u, x->v);
  const double s3 = side(pu, pv, a->u, a->v, x->u, x->v);
  const double tol = k_fct_region_tol2;
  return (s1 > tol && s2 > tol && s3 > tol) || (s1 < -tol && s2 < -tol && s3 < -tol);
}

int loop_size(const FacetLoop *loop) {
  int n = 0;
  for_each_node(const_cast<FacetLoop *>(loop), [&](FacetLoopNode *) { ++n; });
  return n;
}

struct CutHit {
  FacetLoop *loop;
  FacetLoopNode *start;  // the edge from start to its successor
  double c;
};

// The nearest crossing of the loops' edges with the line of constant d through the vertex, beyond
// it in direction dir (+1 growing c, -1 falling c); the vertex's own two edges do not count.
bool find_cut(FacetLoop *loops, FacetLoopNode *vertex, FacetLoopNode *before, int c, int d, int dir,
              CutHit *out) {
  const double vc = coord(vertex, c), vd = coord(vertex, d);
  bool found = false;
  double best = HUGE_VAL;
  for (FacetLoop *l : fct_bounded(loops)) {
    if (l->first == nullptr || (l->flags & FACET_LOOP_SINGLE) != 0) continue;
    for_each_node(l, [&](FacetLoopNode *p) {
      FacetLoopNode *q = p->next != nullptr ? p->next : l->first;
      if (p == vertex || q == vertex || (p == before && q == vertex)) return;
      const double pd = coord(p, d), qd = coord(q, d);
      // Half-open on d so that a vertex on the cut line is met by exactly one of its edges.
      if ((pd < vd) == (qd < vd)) return;
      const double t = (vd - pd) / (qd - pd);
      const double cc = coord(p, c) + t * (coord(q, c) - coord(p, c));
      const double ahead = (cc - vc) * dir;
      if (ahead <= 0.0 || region_equal(cc, vc)) return;
      if (ahead < best) {
        best = ahead;
        *out = CutHit{l, p, cc};
        found = true;
      }
    });
  }
  return found;
}

// The vertex the cut from `vertex` ends at: a new node at the hit when a point callback is given
// and the hit lies inside its edge, else an existing vertex that the vertex sees.
FacetLoopNode *cut_target(FacetLoop *loops, FacetLoopNode *vertex, CutHit *hit, int c, int d, int dir,
                          FctCutPoint point) {
  const double vc = coord(vertex, c), vd = coord(vertex, d);
  FacetLoopNode *hit_end = hit->start->next != nullptr ? hit->start->next : hit->loop->first;
  const double hu = c == 0 ? hit->c : vd, hv = c == 0 ? vd : hit->c;
  if (point != nullptr && !region_equal(coord(hit->start, c), hit->c) &&
      !region_equal(coord(hit_end, c), hit->c)) {
    void *data = point(hit->start, hit->start->data, hit->c, nullptr);
    FacetLoopNode *made = fct_loop_node_new(hu, hv, data, hit_end);
    if (made == nullptr) return nullptr;
    hit->start->next = made;
    if (hit->loop->last == hit->start) hit->loop->last = made;
    return made;
  }
  auto beyond = [&](const FacetLoopNode *x) {
    return (coord(x, c) - vc) * dir > 0.0 && !region_equal(coord(x, c), vc);
  };
  const bool start_beyond = beyond(hit->start), end_beyond = beyond(hit_end);
  FacetLoopNode *target = hit_end;
  if (start_beyond &&
      (!end_beyond || std::fabs(coord(hit->start, d) - vd) < std::fabs(coord(hit_end, d) - vd)))
    target = hit->start;
  // A vertex inside the triangle of the vertex, the target and the hit would block the cut:
  // the one nearest the cut's direction takes its place, until none is left.
  for (int guard = 0; guard < k_fct_max_loop_nodes; ++guard) {
    FacetLoopNode *better = nullptr;
    FacetLoop *better_loop = nullptr;
    double best_angle = HUGE_VAL;
    for (FacetLoop *l : fct_bounded(loops)) {
      if (l->first == nullptr) continue;
      for_each_node(l, [&](FacetLoopNode *x) {
        if (x == target || x == vertex || !in_triangle(vertex, target, hu, hv, x)) return;
        const double angle = std::atan2(std::fabs(coord(x, d) - vd), (coord(x, c) - vc) * dir);
        if (angle < best_angle) {
          best_angle = angle;
          better = x;
          better_loop = l;
        }
      });
    }
    if (better == nullptr) break;
    target = better;
    hit->loop = better_loop;
  }
  return target;
}

// Whether node lies on the ring that starts at from (bounded walk).
bool on_ring(const FacetLoopNode *from, const FacetLoopNode *node) {
  const FacetLoopNode *n = from;
  for (int guard = 0; n != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
    if (n == node) return true;
    n = n->next;
    if (n == from) break;
  }
  return false;
}

// Inserts the diagonal from vertex (of loop vl) to target (of loop tl), both ends doubled so that
// each side has its own nodes. Two loops become one; one loop becomes two, the second put right
// after it. False when a node cannot be had.
bool insert_cut(FacetLoop **loops, FacetLoop *vl, FacetLoopNode *vertex, FacetLoop *tl,
                FacetLoopNode *target) {
  FacetLoopNode *vertex_twin = fct_loop_node_clone(vertex, nullptr);
  FacetLoopNode *target_twin = fct_loop_node_clone(target, nullptr);
  if (vertex_twin == nullptr || target_twin == nullptr) {
    fct_loop_node_release(&vertex_twin, nullptr);
    fct_loop_node_release(&target_twin, nullptr);
    return false;
  }
  // vertex -> target twin -> target's old successor ...; target -> vertex twin -> vertex's old
  // successor ...
  target->next = vertex_twin;
  vertex->next = target_twin;
  if (vl != tl) {
    vl->flags = combined_flags(vl->flags, tl->flags);
    vl->last = fct_loop_last_node(vl->first);
    FacetLoop **link = loops;
    for (int guard = 0; *link != nullptr && *link != tl && guard < k_fct_max_loop_nodes; ++guard)
      link = &(*link)->next;
    if (*link == tl) *link = tl->next;
    fct_loop_free(tl);
    return true;
  }
  // The loop keeps the ring that holds its first node; the other ring is a new loop.
  FacetLoopNode *other = on_ring(vertex, vl->first) ? target : vertex;
  FacetLoop *piece = fct_loop_new(vl->flags, other, vl->next);
  if (piece == nullptr) return true;  // the nodes stay reachable from neither: keep them linked
  vl->next = piece;
  vl->last = fct_loop_last_node(vl->first);
  piece->last = fct_loop_last_node(piece->first);
  return true;
}

}  // namespace

FacetLoop *fct_split_regions(FacetLoop *loops, int c, int d, FctCutPoint point) {
  int nodes = 0;
  for (FacetLoop *l : fct_bounded(loops))
    nodes += loop_size(l);
  // Every cut removes a reflex turn at a top or bottom vertex, so there are fewer cuts than nodes.
  int budget = nodes;
  for (FacetLoop *l : fct_bounded(loops)) {
    if (budget <= 0) break;
    if (l->first == nullptr || (l->flags & FACET_LOOP_SINGLE) != 0) continue;
    bool cut = true;
    while (cut && budget > 0) {
      cut = false;
      const int n = loop_size(l);
      if (n < 3) break;
      FacetLoopNode *before = fct_loop_last_node(l->first);
      FacetLoopNode *vertex = l->first;
      for (int k = 0; k < n && !cut; ++k) {
        FacetLoopNode *after = vertex->next;
        const double vc = coord(vertex, c), pc = coord(before, c), qc = coord(after, c);
        const bool eq_p = region_equal(vc, pc), eq_q = region_equal(vc, qc);
        const bool above_p = vc > pc && !eq_p, above_q = vc > qc && !eq_q;
        const bool below_p = vc < pc && !eq_p, below_q = vc < qc && !eq_q;
        const bool top = (above_p && !below_q) || (eq_p && above_q);
        const bool bottom = (below_q && !above_p) || (below_p && !above_q);
        // Only a reflex turn needs a cut: the region lies on both sides of the cut line there.
        if ((top || bottom) && fct_param_angle(before, vertex, after) > 0.0) {
          const int dir = top ? 1 : -1;
          CutHit hit{};
          if (find_cut(loops, vertex, before, c, d, dir, &hit)) {
            FacetLoopNode *target = cut_target(loops, vertex, &hit, c, d, dir, point);
            const bool usable = target != nullptr && target != before && target != after &&
                                target != vertex && !(target->u == vertex->u && target->v == vertex->v);
            if (usable && insert_cut(&loops, l, vertex, hit.loop, target)) {
              cut = true;
              --budget;
            }
          }
        }
        before = vertex;
        vertex = after;
      }
    }
  }
  return loops;
}
