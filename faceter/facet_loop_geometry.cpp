#include "faceter/facet_loop_geometry.h"

#include <cmath>
#include <numbers>
#include <utility>

const double k_fct_tol_floor = 1.0e-15;
// Offset of the module's relative comparisons: values near zero compare absolutely.
const double k_fct_clip_offset = 1.0;
// Cross products below this put the box centre on the left of a segment.
const double k_fct_clip_turn_min = -1.0e-14;
const double k_fct_full_turn = 2.0 * std::numbers::pi;
// A closed loop of n kept nodes turns through (n - 2) half turns counter-clockwise and
// (n + 2) clockwise; n half turns separate the two.
const double k_fct_winding_factor = std::numbers::pi;

double g_fct_clip_length_tol = 1.0e-10;
double g_fct_clip_rel_tol = 1.0e-10;
double g_fct_clip_angle_tol = 1.0e-9;

namespace {

bool is_closed(const FacetLoop *loop) {
  const FacetLoopNode *last = fct_loop_last_of(loop);
  return (loop->flags & FACET_LOOP_CLOSED) != 0 || (last != nullptr && last->next == loop->first);
}

bool equal_rel(double a, double b) { return !fct_clip_differ(a, b, g_fct_clip_rel_tol); }

bool equal_points(const FacetLoopNode *a, const FacetLoopNode *b) {
  return equal_rel(a->u, b->u) && equal_rel(a->v, b->v);
}

// Calls visit(p, q) for each edge of the loop, the closing edge from last to first included;
// a non-zero answer stops the walk and is returned.
template <typename Visit>
int for_each_edge(const FacetLoop *loop, Visit visit) {
  const FacetLoopNode *first = loop->first;
  if (first == nullptr) return 0;
  const FacetLoopNode *last = fct_loop_last_of(loop);
  const FacetLoopNode *node = first;
  for (int32_t i = 0; i < k_fct_max_loop_nodes; ++i) {
    const bool at_last = node == last || node->next == nullptr || node->next == first;
    const FacetLoopNode *next = at_last ? first : node->next;
    const int r = visit(node, next);
    if (r != 0) return r;
    if (at_last) break;
    node = next;
  }
  return 0;
}

// The even-odd count along the line of constant v. With boundary detection on, 1 is returned
// at once for a point on the loop, else 0 inside and 2 outside.
int crossing_count(double u, double v, const FacetLoop *loop, bool full_boundary) {
  int crossings = 0;
  const int on = for_each_edge(loop, [&](const FacetLoopNode *p, const FacetLoopNode *q) -> int {
    const bool p_above = p->v > v;
    const bool q_above = q->v > v;
    if (p_above != q_above) {
      const double cu = p->u + (v - p->v) * (q->u - p->u) / (q->v - p->v);
      if (equal_rel(cu, u)) return 1;
      if (cu < u) ++crossings;
      return 0;
    }
    if (!full_boundary) return 0;
    // An edge that does not cross holds the point only at an end of it, or along it when it
    // lies on the line itself.
    if (equal_rel(p->v, v) && equal_rel(p->u, u)) return 1;
    if (equal_rel(q->v, v) && equal_rel(q->u, u)) return 1;
    if (equal_rel(p->v, v) && equal_rel(q->v, v)) {
      const double lo = std::fmin(p->u, q->u), hi = std::fmax(p->u, q->u);
      if (u >= lo && u <= hi) return 1;
    }
    return 0;
  });
  if (on != 0) return 1;
  return (crossings % 2) == 1 ? 0 : 2;
}

// Unlinks node (after prev) from the loop, keeping first and last right.
void unlink_after(FacetLoop *loop, FacetLoopNode *prev, FacetLoopNode *node, FctDataRelease release) {
  FacetLoopNode *next = node->next;
  prev->next = next;
  if (loop->first == node) loop->first = next != nullptr && next != node ? next : prev;
  if (loop->last == node) loop->last = prev;
  fct_loop_node_release(&node, release);
}

int count_nodes(const FacetLoop *loop, bool closed) {
  (void)closed;
  int n = 0;
  for_each_edge(loop, [&](const FacetLoopNode *, const FacetLoopNode *) {
    ++n;
    return 0;
  });
  return n;
}

bool angle_removable(double e) {
  return std::fabs(e) < g_fct_clip_angle_tol || !fct_clip_differ(e, k_fct_full_turn, g_fct_clip_angle_tol);
}

double winding_term(double e) { return e > 0.0 ? k_fct_full_turn - e : -e; }

// Sum and count over every node of a closed loop, unchanged.
void closed_winding(const FacetLoop *loop, int *out_kept, double *out_sum, bool *out_removable) {
  int kept = 0;
  double sum = 0.0;
  bool removable = false;
  const FacetLoopNode *prev = fct_loop_last_of(loop);
  for_each_edge(loop, [&](const FacetLoopNode *node, const FacetLoopNode *next) {
    const double e = fct_param_angle(prev, node, next);
    if (angle_removable(e)) removable = true;
    sum += winding_term(e);
    ++kept;
    prev = node;
    return 0;
  });
  *out_kept = kept;
  *out_sum = sum;
  *out_removable = removable;
}

}  // namespace

void fct_set_tolerances(double length_tol, double rel_tol, double angle_tol) {
  g_fct_clip_length_tol = length_tol < k_fct_tol_floor ? k_fct_tol_floor : length_tol;
  g_fct_clip_rel_tol = rel_tol < k_fct_tol_floor ? k_fct_tol_floor : rel_tol;
  g_fct_clip_angle_tol = angle_tol < k_fct_tol_floor ? k_fct_tol_floor : angle_tol;
}

void fct_get_tolerances(double out[3]) {
  out[0] = g_fct_clip_length_tol;
  out[1] = g_fct_clip_rel_tol;
  out[2] = g_fct_clip_angle_tol;
}

int fct_clip_differ(double a, double b, double tol) {
  return std::fabs(a - b) >= (std::fabs(a) + std::fabs(b) + k_fct_clip_offset) * tol ? 1 : 0;
}

int fct_point_box_sides(double u, double v, const FacetParamBox &box, int *out_on, int *out_outside) {
  int on = 0, outside = 0;
  if (equal_rel(u, box.umin))
    on |= FACET_SIDE_LOW_U;
  else if (u < box.umin)
    outside |= FACET_SIDE_LOW_U;
  else if (equal_rel(u, box.umax))
    on |= FACET_SIDE_HIGH_U;
  else if (u > box.umax)
    outside |= FACET_SIDE_HIGH_U;
  if (equal_rel(v, box.vmin))
    on |= FACET_SIDE_LOW_V;
  else if (v < box.vmin)
    outside |= FACET_SIDE_LOW_V;
  else if (equal_rel(v, box.vmax))
    on |= FACET_SIDE_HIGH_V;
  else if (v > box.vmax)
    outside |= FACET_SIDE_HIGH_V;
  if (out_on != nullptr) *out_on = on;
  if (out_outside != nullptr) *out_outside = outside;
  return on != 0 && outside == 0 ? 1 : 0;
}

int fct_param_same_ray(const FacetLoopNode *a, const FacetLoopNode *apex, const FacetLoopNode *b) {
  const double au = a->u - apex->u, av = a->v - apex->v;
  const double bu = b->u - apex->u, bv = b->v - apex->v;
  if (au * bu + av * bv < g_fct_clip_rel_tol) return 0;
  const double la = au * au + av * av, lb = bu * bu + bv * bv;
  const FacetLoopNode *near = la <= lb ? a : b;
  const double fu = la <= lb ? bu : au, fv = la <= lb ? bv : av;
  const double ff = fu * fu + fv * fv;
  if (ff <= 0.0) return 1;
  const double nu = near->u - apex->u, nv = near->v - apex->v;
  const double t = (nu * fu + nv * fv) / ff;
  return equal_rel(apex->u + t * fu, near->u) && equal_rel(apex->v + t * fv, near->v) ? 1 : 0;
}

int fct_box_centre_left(const FacetParamBox &box, const FacetLoopNode *a, const FacetLoopNode *b) {
  const double cu = 0.5 * (box.umin + box.umax), cv = 0.5 * (box.vmin + box.vmax);
  const double cross = (cu - a->u) * (b->v - a->v) - (cv - a->v) * (b->u - a->u);
  return cross < k_fct_clip_turn_min ? 1 : 0;
}

int fct_clip_segment(const FacetLoopNode *a, const FacetLoopNode *b, const FacetParamBox &box, double *out_t0,
                     double *out_t1, int *touch) {
  const bool report_touch = touch != nullptr && *touch != 0;
  if (touch != nullptr) *touch = 0;
  const double lo_u = std::fmin(a->u, b->u), hi_u = std::fmax(a->u, b->u);
  const double lo_v = std::fmin(a->v, b->v), hi_v = std::fmax(a->v, b->v);
  if ((hi_u < box.umin && !equal_rel(hi_u, box.umin)) || (lo_u > box.umax && !equal_rel(lo_u, box.umax)))
    return 0;
  if ((hi_v < box.vmin && !equal_rel(hi_v, box.vmin)) || (lo_v > box.vmax && !equal_rel(lo_v, box.vmax)))
    return 0;
  double t0 = 0.0, t1 = 1.0;
  const double du = b->u - a->u, dv = b->v - a->v;
  const bool u_extent = std::fabs(du) > g_fct_clip_length_tol;
  const bool v_extent = std::fabs(dv) > g_fct_clip_length_tol;
  if (!u_extent && !v_extent) return 0;
  auto misses = [&]() {
    if (report_touch) return t0 > t1 && fct_clip_differ(t0, t1, g_fct_clip_length_tol);
    if (t0 >= t1) return true;
    const bool near_zero = std::fabs(t0) < g_fct_clip_length_tol && std::fabs(t1) < g_fct_clip_length_tol;
    return !fct_clip_differ(t0, t1, g_fct_clip_length_tol) && !near_zero;
  };
  // The u direction, then v.
  for (int dir = 0; dir < 2; ++dir) {
    const double d = dir == 0 ? du : dv;
    const double start = dir == 0 ? a->u : a->v;
    const double lo = dir == 0 ? box.umin : box.vmin;
    const double hi = dir == 0 ? box.umax : box.vmax;
    const bool extent = dir == 0 ? u_extent : v_extent;
    const double along = dir == 0 ? dv : du;  // the other direction's extent
    if (extent) {
      double entry = (lo - start) / d, exit = (hi - start) / d;
      if (d < 0.0) std::swap(entry, exit);
      t0 = std::fmax(t0, entry);
      t1 = std::fmin(t1, exit);
    } else {
      // Along a side, the box must lie on the segment's left.
      if (equal_rel(start, lo) && ((dir == 0 && along > 0.0) || (dir == 1 && along < 0.0))) return 0;
      if (equal_rel(start, hi) && ((dir == 0 && along < 0.0) || (dir == 1 && along > 0.0))) return 0;
    }
    if (misses()) return 0;
  }
  if (report_touch && touch != nullptr) *touch = fct_clip_differ(t0, t1, g_fct_clip_length_tol) ? 0 : 1;
  *out_t0 = t0;
  *out_t1 = t1;
  return 1;
}

int fct_point_in_loop3(double u, double v, const FacetLoop *loop) {
  if (loop == nullptr || loop->first == nullptr) return 2;
  return crossing_count(u, v, loop, true);
}

int fct_point_in_loop(double u, double v, const FacetLoop *loop) {
  if (loop == nullptr || loop->first == nullptr) return 0;
  return crossing_count(u, v, loop, false) == 0 ? 1 : 0;
}

int fct_loop_depth(const FacetLoop *loop, const FacetLoop *list) {
  int depth = 0;
  for (const FacetLoop *other : fct_bounded(list)) {
    if (other == loop || other->first == nullptr) continue;
    int answer = 1;
    for_each_edge(loop, [&](const FacetLoopNode *node, const FacetLoopNode *) {
      answer = fct_point_in_loop3(node->u, node->v, other);
      return answer != 1 ? 1 : 0;
    });
    if (answer == 1) return -1;
    if (answer == 0) ++depth;
  }
  return depth;
}

int fct_loop_simplify(FacetLoop *loop, FctNodeRemovable removable, FctDataRelease release, int *out_kept,
                      double *out_winding) {
  if (out_kept != nullptr) *out_kept = 0;
  if (out_winding != nullptr) *out_winding = 0.0;
  if (loop == nullptr || loop->first == nullptr || (loop->flags & FACET_LOOP_SINGLE) != 0) return 0;
  const bool closed = is_closed(loop);
  if (loop->last == nullptr) loop->last = fct_loop_last_node(loop->first);
  bool changed = false;
  // Each pass removes a node or ends, so the node count bounds the passes.
  for (int pass = 0; pass < k_fct_max_loop_nodes; ++pass) {
    const int n = count_nodes(loop, closed);
    if (n < 3) break;
    FacetLoopNode *prev = closed ? loop->last : loop->first;
    FacetLoopNode *node = closed ? loop->first : loop->first->next;
    const int triples = closed ? n : n - 2;
    bool removed = false;
    for (int k = 0; k < triples && !removed; ++k) {
      FacetLoopNode *next = node->next;
      if (next == nullptr) break;
      const bool go = removable == nullptr
                          ? angle_removable(fct_param_angle(prev, node, next))
                          : fct_param_same_ray(prev, node, next) && removable(node, loop) == 0;
      if (go) {
        unlink_after(loop, prev, node, release);
        changed = removed = true;
        // Where the spike's two sides meet, their two nodes are one point.
        if (next != prev && equal_points(prev, next) && count_nodes(loop, closed) > 1) {
          unlink_after(loop, prev, next, release);
        }
        break;
      }
      prev = node;
      node = next;
    }
    if (!removed) break;
  }
  const int n = count_nodes(loop, closed);
  // A closed loop needs three nodes; an open chain is a boundary piece as long as it runs
  // between two distinct points.
  const bool degenerate = closed ? n < 3 : (n < 2 || equal_points(loop->first, fct_loop_last_of(loop)));
  if (degenerate) {
    loop->flags = (loop->flags & FACET_LOOP_DEGENERATE_KEEP) | FACET_LOOP_DEGENERATE;
    return 1;
  }
  if (removable == nullptr && (out_kept != nullptr || out_winding != nullptr)) {
    int kept = 0;
    double sum = 0.0;
    if (closed) {
      bool any = false;
      closed_winding(loop, &kept, &sum, &any);
    } else {
      FacetLoopNode *prev = loop->first;
      for (FacetLoopNode *node = prev->next; node != nullptr && node->next != nullptr && kept < n;
           node = node->next) {
        sum += winding_term(fct_param_angle(prev, node, node->next));
        ++kept;
        prev = node;
      }
    }
    if (out_kept != nullptr) *out_kept = kept;
    if (out_winding != nullptr) *out_winding = sum;
  }
  return changed ? 1 : 0;
}

void fct_loop_set_orientation(FacetLoop *loop, uint32_t pattern) {
  loop->flags = (loop->flags & FACET_LOOP_ORIENT_KEEP) | pattern;
}

uint32_t fct_loop_winding(FacetLoop *loop) {
  if (loop == nullptr) return 0;
  if (!is_closed(loop) || loop->first == nullptr || count_nodes(loop, true) < 3) {
    loop->flags = (loop->flags & FACET_LOOP_DEGENERATE_KEEP) | FACET_LOOP_DEGENERATE;
    return loop->flags;
  }
  int kept = 0;
  double sum = 0.0;
  bool removable = false;
  closed_winding(loop, &kept, &sum, &removable);
  if (removable) {
    FacetLoop *copy = fct_loop_copy_one(loop, 3, nullptr);
    if (copy != nullptr) {
      copy->flags |= FACET_LOOP_CLOSED;
      const int changed = fct_loop_simplify(copy, nullptr, nullptr, &kept, &sum);
      const bool degenerate = (copy->flags & FACET_LOOP_DISCARD) != 0;
      if (changed) loop->flags |= FACET_LOOP_CUT;
      if (degenerate) loop->flags = (loop->flags & FACET_LOOP_DEGENERATE_KEEP) | FACET_LOOP_DEGENERATE;
      fct_loop_release(copy, nullptr);
      if (degenerate) return loop->flags;
    }
  }
  const double limit = kept * k_fct_winding_factor;
  const bool ccw = sum < limit || !fct_clip_differ(sum, limit, g_fct_clip_angle_tol);
  const uint32_t pattern = ccw ? FACET_LOOP_CCW_PATTERN : FACET_LOOP_CW_PATTERN;
  fct_loop_set_orientation(loop, pattern);
  return pattern;
}

FacetLoop *fct_loops_first_face(FacetLoop *list, int *in_out_count) {
  for (FacetLoop *loop : fct_bounded(list)) {
    if ((loop->flags & FACET_LOOP_FACE) != 0) return loop;
    if ((loop->flags & FACET_LOOP_BOX) != 0 && in_out_count != nullptr) *in_out_count += 1;
  }
  return nullptr;
}

int fct_loops_orient(FacetLoop *list, int *out_reversed) {
  if (list == nullptr) {
    *out_reversed = 1;
    return 1;
  }
  bool fixed = false;
  int reversed = 0;
  for (FacetLoop *loop : fct_bounded(list)) {
    if (fixed) break;
    if ((loop->flags & FACET_LOOP_FACE) == 0 || (loop->flags & FACET_LOOP_SINGLE) != 0) continue;
    const uint32_t pattern = fct_loop_winding(loop);
    if ((loop->flags & FACET_LOOP_DISCARD) != 0) continue;
    const int depth = fct_loop_depth(loop, list);
    const uint32_t expected = depth >= 0 && depth % 2 == 1 ? FACET_LOOP_CW_PATTERN : FACET_LOOP_CCW_PATTERN;
    reversed = pattern != expected ? 1 : 0;
    fixed = true;
  }
  for (FacetLoop *loop : fct_bounded(list)) {
    if (fixed) break;
    uint32_t expected = 0;
    if ((loop->flags & (FACET_LOOP_CCW | FACET_LOOP_BOX)) != 0)
      expected = FACET_LOOP_CCW_PATTERN;
    else if ((loop->flags & FACET_LOOP_CW) != 0)
      expected = FACET_LOOP_CW_PATTERN;
    else
      continue;
    const uint32_t keep_flags = loop->flags;
    const uint32_t pattern = fct_loop_winding(loop);
    if ((loop->flags & FACET_LOOP_DISCARD) != 0) {
      loop->flags = keep_flags;
      continue;
    }
    const int depth = fct_loop_depth(loop, list);
    if (depth >= 0 && depth % 2 == 1)
      expected = expected == FACET_LOOP_CCW_PATTERN ? FACET_LOOP_CW_PATTERN : FACET_LOOP_CCW_PATTERN;
    reversed = pattern != expected ? 1 : 0;
    loop->flags = keep_flags;  // a loop of known sense keeps its flags
    fixed = true;
  }
  if (!fixed) return 0;
  int box_loops = 0;
  for (FacetLoop *loop : fct_bounded(list)) {
    if ((loop->flags & FACET_LOOP_BOX) != 0) {
      ++box_loops;
      continue;
    }
    const int depth = fct_loop_depth(loop, list);
    const int parity = depth >= 0 ? depth % 2 : 0;
    if ((loop->flags & FACET_LOOP_SINGLE) != 0) {
      if (parity == reversed) loop->flags |= FACET_LOOP_MATERIAL;
      continue;
    }
    if ((loop->flags & FACET_LOOP_FACE) == 0 || (loop->flags & FACET_LOOP_DISCARD) != 0) continue;
    const bool ccw = (parity == 0) != (reversed != 0);
    fct_loop_set_orientation(loop, ccw ? FACET_LOOP_CCW_PATTERN : FACET_LOOP_CW_PATTERN);
  }
  if (reversed && box_loops % 2 == 1) {
    for (FacetLoop *loop : fct_bounded(list)) {
      if ((loop->flags & FACET_LOOP_CCW) != 0 && (loop->flags & FACET_LOOP_BOX) == 0)
        loop->flags = (loop->flags & 0x806u) | FACET_LOOP_CW_PATTERN;
      else if ((loop->flags & FACET_LOOP_CW) != 0)
        loop->flags = (loop->flags & 0x804u) | FACET_LOOP_CCW_PATTERN;
    }
  }
  *out_reversed = reversed;
  return 1;
}
