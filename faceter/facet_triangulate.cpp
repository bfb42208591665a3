#include "faceter/facet_triangulate.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "faceter/facet_loop_geometry.h"
#include "faceter/facet_memory.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_region_ears.h"

// Cross products and dot sums at or below this count as zero.
const double k_fct_ear_eps = 1.0e-20;
const double k_fct_tri_rel_tol = 1.0e-10;
const double k_fct_tri_angle_tol = 1.0e-9;
const double k_fct_region_tol = 1.0e-10;
const double k_fct_region_tol2 = 1.0e-20;

namespace {

// Scales quality; only the order of qualities matters.
const double k_fct_tri_quality_scale = 2.0;
// Radius given to ears without a circumcircle.
const double k_fct_huge_radius = 1.0e300;
const double k_fct_half_turn = std::numbers::pi;
const double k_fct_half_turn_ref = std::numbers::pi;

constexpr uint32_t k_ear_pool_tag = 0x46454152;  // "FEAR"
// Up to this many nodes a loop is clipped by the best-shaped ear with an empty circumcircle,
// whose choice costs a pass over the ring per candidate; longer loops go to the indexed clipper.
constexpr int k_fct_ear_quality_nodes = 32;
constexpr int k_mono_capacity = 256;

struct FctEarNode {
  FctEarNode *next;
  FctEarNode *previous;
  FacetLoopNode *node;
  double area2;
  double quality;
  double centre_u, centre_v;
  double radius;
  double turn;
};

struct MonoEntry {
  FacetLoopNode *node;
  int link;  // next entry by falling c, or -1
};

FacetPool *g_fct_ear_pool = nullptr;
bool g_fct_ear_started = false;
bool g_fct_region_started = false;
double g_tri_rel_tol = k_fct_tri_rel_tol;
double g_tri_angle_tol = k_fct_tri_angle_tol;
double g_region_tol = k_fct_region_tol;
MonoEntry *g_mono_entries = nullptr;
FacetLoopNode **g_mono_stack = nullptr;
int g_mono_capacity = 0;

double cross2(double au, double av, double bu, double bv) { return au * bv - av * bu; }

void ear_evaluate(FctEarNode *n) {
  const FacetLoopNode *a = n->node;
  const FacetLoopNode *b = n->next->node;
  const FacetLoopNode *c = n->next->next->node;
  const double cross = cross2(b->u - a->u, b->v - a->v, c->u - a->u, c->v - a->v);
  n->area2 = std::fabs(cross);
  const double dA = (b->u - a->u) * (c->u - a->u) + (b->v - a->v) * (c->v - a->v);
  const double dB = (a->u - b->u) * (c->u - b->u) + (a->v - b->v) * (c->v - b->v);
  const double dC = (a->u - c->u) * (b->u - c->u) + (a->v - c->v) * (b->v - c->v);
  auto degenerate = [&]() {
    n->radius = k_fct_huge_radius;
    n->quality = k_fct_ear_eps;
    n->centre_u = n->centre_v = k_fct_ear_eps;
  };
  if (n->area2 > k_fct_ear_eps) {
    n->turn = cross > 0.0 ? 1.0 : -1.0;
    if (n->turn <= 0.0) return;
    const double s = dA * dB + dA * dC + dB * dC;
    if (s > k_fct_ear_eps) {
      const double cA = dB * dC, cB = dA * dC, cC = dA * dB;
      n->centre_u = (a->u * (cB + cC) + b->u * (cA + cC) + c->u * (cA + cB)) / (2.0 * s);
      n->centre_v = (a->v * (cB + cC) + b->v * (cA + cC) + c->v * (cA + cB)) / (2.0 * s);
      n->radius = 0.5 * std::sqrt((dA + dB) * (dB + dC) * (dC + dA) / s);
      const double perimeter = std::hypot(a->u - b->u, a->v - b->v) + std::hypot(b->u - c->u, b->v - c->v) +
                               std::hypot(c->u - a->u, c->v - a->v);
      n->quality = n->area2 / perimeter * k_fct_tri_quality_scale / n->radius;
    } else {
      n->turn = dB > 0.0 ? -1.0 : k_fct_ear_eps;
      degenerate();
    }
    return;
  }
  // A, B and C in line: the loop doubles back at B, or B lies between A and C.
  n->turn = dB > k_fct_ear_eps ? -1.0 : k_fct_ear_eps;
  degenerate();
}

bool reflex(const FctEarNode *n) { return n->turn <= 0.0; }

bool in_circle(const FacetLoopNode *p, const FctEarNode *n) {
  const double d = std::hypot(p->u - n->centre_u, p->v - n->centre_v);
  return d < n->radius &&
         std::fabs(d - n->radius) >= (std::fabs(n->radius) + std::fabs(d) + 1.0) * g_tri_rel_tol;
}

double orient(const FacetLoopNode *a, const FacetLoopNode *b, const FacetLoopNode *c) {
  return cross2(b->u - a->u, b->v - a->v, c->u - a->u, c->v - a->v);
}

bool same_point(const FacetLoopNode *a, const FacetLoopNode *b) { return a->u == b->u && a->v == b->v; }

// Segments (a, b) and (c, d) cross properly: boxes overlap and each pair of ends lies on both
// sides of the other segment.
bool fct_segments_cross(const FacetLoopNode *a, const FacetLoopNode *b, const FacetLoopNode *c,
                        const FacetLoopNode *d) {
  if (std::fmax(a->u, b->u) < std::fmin(c->u, d->u) - k_fct_ear_eps ||
      std::fmax(c->u, d->u) < std::fmin(a->u, b->u) - k_fct_ear_eps ||
      std::fmax(a->v, b->v) < std::fmin(c->v, d->v) - k_fct_ear_eps ||
      std::fmax(c->v, d->v) < std::fmin(a->v, b->v) - k_fct_ear_eps)
    return false;
  const double scale =
      std::fabs(b->u - a->u) + std::fabs(b->v - a->v) + std::fabs(d->u - c->u) + std::fabs(d->v - c->v);
  const double tol = g_tri_rel_tol * scale * scale;
  const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  return ((o1 > tol && o2 < -tol) || (o1 < -tol && o2 > tol)) &&
         ((o3 > tol && o4 < -tol) || (o3 < -tol && o4 > tol));
}

// Whether the diagonal from ear node x's point towards n's point starts inside the loop's
// interior angle at x, and no ring edge crosses it.
bool fct_ear_sees(const FctEarNode *n, const FctEarNode *x) {
  const FacetLoopNode *p = x->node;
  const FacetLoopNode *q = n->node;
  if (same_point(p, q)) return true;
  const FacetLoopNode *prev = x->previous->node;
  const FacetLoopNode *next = x->next->node;
  // Inside the cone at x: for a convex corner between its edges, for a reflex one outside the
  // opposite cone.
  const bool convex = orient(prev, p, next) > 0.0;
  const double a1 = orient(p, next, q), a2 = orient(p, q, prev);
  const bool in_cone = convex ? (a1 > 0.0 && a2 > 0.0) : !(a1 <= 0.0 && a2 <= 0.0);
  if (!in_cone) return false;
  const FctEarNode *e = x->next;
  for (int guard = 0; e != x && guard < k_fct_max_loop_nodes; e = e->next, ++guard) {
    const FctEarNode *f = e->next;
    if (e == n || f == n || e == x || f == x) continue;
    if (fct_segments_cross(p, q, e->node, f->node)) return false;
  }
  return true;
}

bool fct_ear_blocked(const FctEarNode *n, const FctEarNode *x) {
  const FctEarNode *tip = n->next;
  const FctEarNode *after = tip->next;
  const bool sees_n = x == n->previous || fct_ear_sees(n, x);
  const bool sees_after = x == after->next || fct_ear_sees(after, x);
  if (sees_n && sees_after) return true;
  if (sees_n != sees_after) return fct_ear_sees(tip, x);
  return false;
}

// Strictly inside the ear's triangle (or on its open diagonal).
bool in_triangle(const FctEarNode *n, const FacetLoopNode *p) {
  const FacetLoopNode *a = n->node, *b = n->next->node, *c = n->next->next->node;
  if (same_point(p, a) || same_point(p, b) || same_point(p, c)) return false;
  return orient(a, b, p) > 0.0 && orient(b, c, p) > 0.0 && orient(c, a, p) >= 0.0;
}

FctEarNode *fct_choose_ear(FctEarNode *start, int reflex_count) {
  FctEarNode *best_good = nullptr;
  FctEarNode *best_clear = nullptr;  // spoilt, but no vertex inside its triangle
  FctEarNode *best_spoilt = nullptr;
  FctEarNode *n = start;
  for (int guard = 0; guard < k_fct_max_loop_nodes; ++guard) {
    if (!reflex(n)) {
      bool good = true;
      bool clear = true;
      const FctEarNode *after = n->next->next;
      for (const FctEarNode *x = after->next; x != n; x = x->next) {
        if (clear && in_triangle(n, x->node)) clear = false;
        if (good && in_circle(x->node, n) && (reflex_count == 0 || fct_ear_blocked(n, x))) good = false;
        if (!good && !clear) break;
      }
      // An ear with a vertex inside its triangle would overlap the rest of the region.
      if (!clear) good = false;
      if (good) {
        if (best_good == nullptr || n->quality > best_good->quality) best_good = n;
      } else if (clear) {
        if (best_clear == nullptr || n->quality > best_clear->quality) best_clear = n;
      } else if (best_spoilt == nullptr || n->quality > best_spoilt->quality) {
        best_spoilt = n;
      }
    }
    n = n->next;
    if (n == start) break;
  }
  if (best_good != nullptr) return best_good;
  return best_clear != nullptr ? best_clear : best_spoilt;
}

void ear_ring_free(FctEarNode *start) {
  if (start == nullptr) return;
  FctEarNode *n = start;
  for (int guard = 0; guard < k_fct_max_loop_nodes; ++guard) {
    FctEarNode *next = n->next;
    fct_pool_free(g_fct_ear_pool, n);
    if (next == start) break;
    n = next;
  }
}

bool mono_reserve(int n) {
  if (g_mono_capacity >= n && g_mono_entries != nullptr) return true;
  auto *entries = static_cast<MonoEntry *>(fct_mem_realloc(g_mono_entries, sizeof(MonoEntry) * n));
  if (entries == nullptr) return false;
  g_mono_entries = entries;
  auto *stack = static_cast<FacetLoopNode **>(fct_mem_realloc(g_mono_stack, sizeof(FacetLoopNode *) * n));
  if (stack == nullptr) return false;
  g_mono_stack = stack;
  g_mono_capacity = n;
  return true;
}

double coord(const FacetLoopNode *n, int c) { return c == 0 ? n->u : n->v; }

bool mono_equal(double a, double b) {
  return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * g_tri_rel_tol;
}

bool ring_neighbours(const FacetLoopNode *a, const FacetLoopNode *b) { return a->next == b || b->next == a; }

// A node repeating top's or bottom's vertex.
bool repeats_end(const FacetLoopNode *x, const FacetLoopNode *top, const FacetLoopNode *bottom,
                 FctDataDiffer differ) {
  return differ(x->data, top->data) == 0 || differ(x->data, bottom->data) == 0;
}

// Unlinks the stretch of repeats from `latest` to `first` (ring order) and releases it. The
// stretch goes only when every node in it repeats an end vertex: any other node may still be an
// entry of the sweep and must survive.
void drop_remembered(FacetLoopNode *first, FacetLoopNode *latest, FacetLoopNode *top, FacetLoopNode *bottom,
                     FctDataDiffer differ, int n) {
  FacetLoopNode *pred = top;
  int guard = 0;
  while (pred->next != latest && guard < n) {
    pred = pred->next;
    ++guard;
    if (pred == nullptr || pred == top) return;  // not in top's ring
  }
  if (pred->next != latest) return;
  FacetLoopNode *x = latest;
  for (guard = 0; x != first && guard < n; ++guard) {
    x = x->next;
    if (x == nullptr || x == top || x == bottom || !repeats_end(x, top, bottom, differ)) return;
  }
  if (x != first || pred == first || first->next == latest) return;
  FacetLoopNode *after = first->next;
  pred->next = after;
  x = latest;
  for (guard = 0; guard <= n; ++guard) {
    FacetLoopNode *next = x->next;
    const bool last = x == first;
    fct_loop_node_release(&x, nullptr);
    if (last) break;
    x = next;
  }
}

// The next entry to sweep after `entry`: entries whose nodes repeat top's or bottom's vertex are
// passed over; those that follow a or b in the ring are unlinked and released, the others are
// cut out of the ring as one stretch once the walk stops. -1 when the list ends first.
int fct_mono_skip_duplicates(int entry, FacetLoopNode *a, FacetLoopNode *b, FacetLoopNode *top,
                             FacetLoopNode *bottom, FctDataDiffer differ, int n) {
  FacetLoopNode *first_kept = nullptr;
  FacetLoopNode *latest_kept = nullptr;
  int at = g_mono_entries[entry].link;
  for (int guard = 0; at >= 0 && guard < n; ++guard) {
    FacetLoopNode *x = g_mono_entries[at].node;
    const bool stop = x == bottom ? differ(bottom->data, top->data) != 0
                                  : differ(x->data, top->data) != 0 && differ(x->data, bottom->data) != 0;
    if (stop) {
      if (latest_kept != nullptr) drop_remembered(first_kept, latest_kept, top, bottom, differ, n);
      return at;
    }
    // A repeat of the top or bottom vertex: it would give triangles of no area.
    if (x != top && x != bottom) {
      FacetLoopNode *owner = a != nullptr && a->next == x ? a : (b != nullptr && b->next == x ? b : nullptr);
      if (owner != nullptr) {
        owner->next = x->next;
        fct_loop_node_release(&x, nullptr);
      } else {
        if (first_kept == nullptr) first_kept = x;
        latest_kept = x;
      }
    }
    at = g_mono_entries[at].link;
  }
  return -1;
}

}  // namespace

void fct_ear_module_init() {
  if (g_fct_ear_started) return;
  g_fct_ear_started = true;
  g_fct_ear_pool = fct_pool_create(k_ear_pool_tag, sizeof(FctEarNode));
  g_mono_capacity = 0;
  g_mono_entries = nullptr;
  g_mono_stack = nullptr;
  g_tri_rel_tol = k_fct_tri_rel_tol;
  g_tri_angle_tol = k_fct_tri_angle_tol;
}

void fct_ear_module_term() {
  if (!g_fct_ear_started) return;
  if (g_mono_capacity != 0) {
    fct_mem_free(g_mono_entries);
    fct_mem_free(g_mono_stack);
  }
  g_mono_entries = nullptr;
  g_mono_stack = nullptr;
  g_mono_capacity = 0;
  g_fct_ear_pool = nullptr;
  g_fct_ear_started = false;
}

void fct_region_module_init() {
  if (g_fct_region_started) return;
  g_fct_region_started = true;
  g_region_tol = k_fct_region_tol;
}

void fct_region_module_term() { g_fct_region_started = false; }

void fct_box_set(double box[4], double u0, double v0, double u1, double v1) {
  box[0] = u0;
  box[1] = u1;
  box[2] = v0;
  box[3] = v1;
}

void fct_box_scale_u(double box[4], double factor) {
  const double mid = 0.5 * (box[0] + box[1]), half = 0.5 * (box[1] - box[0]) * factor;
  box[0] = mid - half;
  box[1] = mid + half;
}

void fct_box_scale_v(double box[4], double factor) {
  const double mid = 0.5 * (box[2] + box[3]), half = 0.5 * (box[3] - box[2]) * factor;
  box[2] = mid - half;
  box[3] = mid + half;
}

void fct_box_scale(double box[4], double factor) {
  fct_box_scale_u(box, factor);
  fct_box_scale_v(box, factor);
}

void fct_triangulate_loop(const FacetLoop *loop, FctTriangleCallback triangle) {
  if (loop == nullptr || loop->first == nullptr) return;
  // 1. The ring of ear nodes in the loop's order.
  FctEarNode *ring = nullptr;
  FctEarNode *tail = nullptr;
  int n = 0;
  const FacetLoopNode *last = fct_loop_last_of(loop);
  FacetLoopNode *node = loop->first;
  for (int guard = 0; node != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
    auto *e = static_cast<FctEarNode *>(fct_pool_alloc(g_fct_ear_pool));
    if (e == nullptr) {
      if (tail != nullptr) tail->next = ring;
      ear_ring_free(ring);
      return;
    }
    e->node = node;
    e->turn = 0.0;
    if (ring == nullptr)
      ring = e;
    else
      tail->next = e;
    e->previous = tail;
    tail = e;
    ++n;
    if (node == last || node->next == loop->first) break;
    node = node->next;
  }
  tail->next = ring;
  ring->previous = tail;
  if (n < 3) {
    ear_ring_free(ring);
    return;
  }
  if (n > k_fct_ear_quality_nodes) {
    ear_ring_free(ring);
    FacetLoop alone = *loop;
    alone.next = nullptr;
    fct_triangulate_region(&alone, triangle);
    return;
  }
  int reflex_count = 0;
  FctEarNode *e = ring;
  for (int i = 0; i < n; ++i, e = e->next) {
    ear_evaluate(e);
    if (reflex(e)) ++reflex_count;
  }
  // 2. Cut ears while more than a triangle is left.
  FctEarNode *ear = ring;
  while (n > 3) {
    ear = fct_choose_ear(ring, reflex_count);
    if (ear == nullptr) {
      ear_ring_free(ring);
      return;
    }
    FctEarNode *tip = ear->next;
    triangle(ear->node->data, tip->node->data, tip->next->node->data);
    ear->next = tip->next;
    tip->next->previous = ear;
    if (ring == tip) ring = ear;
    const bool tip_reflex = reflex(tip);
    fct_pool_free(g_fct_ear_pool, tip);
    if (tip_reflex) --reflex_count;
    --n;
    if (n == 3) break;
    for (FctEarNode *changed : {ear->previous, ear}) {
      const bool was = reflex(changed);
      ear_evaluate(changed);
      const bool now = reflex(changed);
      if (was && !now) --reflex_count;
      if (!was && now) ++reflex_count;
    }
  }
  // 3. The last triangle, when it is not turned over.
  ear_evaluate(ear);
  if (!reflex(ear) && ear->area2 > k_fct_ear_eps)
    triangle(ear->node->data, ear->next->node->data, ear->next->next->node->data);
  ear_ring_free(ring);
}

void fct_triangulate_loops(FacetLoop *loops, FctTriangleCallback triangle) {
  if (loops == nullptr) return;
  if (loops->next == nullptr) {
    fct_triangulate_loop(loops, triangle);
    return;
  }
  fct_triangulate_region(loops, triangle);
}

void fct_triangulate_monotone(FacetLoop *loops, int c, FctDataDiffer differ, FctTriangleCallback triangle) {
  if (g_mono_capacity == 0 && !mono_reserve(k_mono_capacity)) return;
  const int d = (c + 1) % 2;
  for (FacetLoop *loop : fct_bounded(loops)) {
    FacetLoopNode *first = loop->first;
    if (first == nullptr) continue;
    // a. Top and bottom.
    FacetLoopNode *top = first, *bottom = first;
    int n = 1;
    for (FacetLoopNode *x = first->next; x != nullptr && x != first && n < k_fct_max_loop_nodes;
         x = x->next, ++n) {
      const double xc = coord(x, c), tc = coord(top, c), bc = coord(bottom, c);
      const bool eq_top = mono_equal(xc, tc);
      if ((!eq_top && xc > tc) || (eq_top && coord(x, d) > coord(top, d))) {
        top = x;
        continue;
      }
      const bool eq_bottom = mono_equal(xc, bc);
      if ((eq_bottom && coord(x, d) < coord(bottom, d)) || (!eq_top && !eq_bottom && xc < bc)) bottom = x;
    }
    if (top == bottom || mono_equal(coord(top, c), coord(bottom, c))) continue;
    if (n > g_mono_capacity && !mono_reserve(n)) continue;
    // d. Entries: the first chain from top to bottom, then the second chain.
    int k = 0;
    MonoEntry *en = g_mono_entries;
    for (FacetLoopNode *x = top; x != bottom; x = x->next) {
      en[k].node = x;
      en[k].link = k + 1;
      ++k;
    }
    en[k].node = bottom;
    en[k].link = -1;
    int m = k + 1;
    for (FacetLoopNode *x = bottom->next; x != top && m < n; x = x->next) {
      en[m].node = x;
      en[m].link = m - 1;
      ++m;
    }
    if (m > k + 1) en[k + 1].link = k;
    // e. Merge the second chain into the first by falling c.
    int second = m - 1;
    int prev_first = 0;
    for (int f = 1; f <= k && second > k; ++f) {
      const double fc = coord(en[f].node, c);
      if (second > k && (coord(en[second].node, c) > fc || mono_equal(coord(en[second].node, c), fc))) {
        en[prev_first].link = second;
        int run_end = second;
        while (run_end - 1 > k &&
               (coord(en[run_end - 1].node, c) > fc || mono_equal(coord(en[run_end - 1].node, c), fc)))
          --run_end;
        en[run_end].link = f;
        second = run_end - 1;
      }
      prev_first = f;
    }
    // f. The stack sweep.
    FacetLoopNode **s = g_mono_stack;
    int t = 0;
    s[t++] = top;
    int at =
        differ != nullptr ? fct_mono_skip_duplicates(0, top, nullptr, top, bottom, differ, n) : en[0].link;
    if (at < 0) continue;
    s[t++] = en[at].node;
    for (int guard = 0; guard < n; ++guard) {
      at = differ != nullptr ? fct_mono_skip_duplicates(at, s[0], s[t - 1], top, bottom, differ, n)
                             : en[at].link;
      if (at < 0) break;
      FacetLoopNode *v = en[at].node;
      if (ring_neighbours(v, s[0])) {
        const bool closes = ring_neighbours(v, s[t - 1]);
        const bool flip = closes ? v->next == s[t - 1] : s[0]->next == v;
        for (int i = 0; i + 1 < t; ++i) {
          if (flip)
            triangle(v->data, s[i + 1]->data, s[i]->data);
          else
            triangle(v->data, s[i]->data, s[i + 1]->data);
        }
        if (closes) break;
        s[0] = s[t - 1];
        s[1] = v;
        t = 2;
      } else if (ring_neighbours(v, s[t - 1])) {
        const bool st_is_next = v->next == s[t - 1];
        while (t >= 2) {
          const double angle =
              st_is_next ? fct_param_angle(v, s[t - 1], s[t - 2]) : fct_param_angle(s[t - 2], s[t - 1], v);
          const bool straight = std::fabs(angle + k_fct_half_turn) <
                                (std::fabs(angle) + std::fabs(k_fct_half_turn_ref) + 1.0) * g_tri_angle_tol;
          if (angle > -g_tri_angle_tol || straight) break;
          if (st_is_next)
            triangle(v->data, s[t - 1]->data, s[t - 2]->data);
          else
            triangle(v->data, s[t - 2]->data, s[t - 1]->data);
          --t;
        }
        s[t++] = v;
      } else {
        break;  // not monotone: the rest of this loop stays untriangulated
      }
    }
    // h. The loop restarts at top.
    loop->first = top;
    FacetLoopNode *before_top = top;
    for (int guard = 0; before_top->next != top && guard < n; ++guard) before_top = before_top->next;
    loop->last = before_top;
  }
  if (g_mono_capacity != k_mono_capacity) {
    g_mono_capacity = 0;
    mono_reserve(k_mono_capacity);
  }
}
