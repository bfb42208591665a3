#include "faceter/facet_region_ears.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "faceter/facet_memory.h"

namespace {

// Below this many nodes the emptiness test walks the whole ring: building the index costs more.
constexpr int k_ear_index_threshold = 80;
// A node standing off the line through its neighbours by no more than this many units in the last
// place of the largest coordinate is straight: its turn is rounding, and an ear cut there would
// be a sliver of no area in the parameter plane but a real triangle on a curved surface (three
// points of one boundary curve).
constexpr double k_ear_straight_ulps = 16.0;
// The z-order key uses 15 bits of each coordinate.
constexpr double k_ear_key_range = 32767.0;
// Bridges add two nodes per hole and every split of a stuck ring two more; a split divides a ring
// of at least four nodes, so four times the nodes given always suffices.
constexpr int k_ear_node_factor = 4;

struct EarNode {
  double x, y;
  void *data;
  int index;  // the loop node it stands for: the twins a bridge makes share it
  uint32_t z;
  EarNode *prev, *next;
  EarNode *prev_z, *next_z;
};

double orient(const EarNode *a, const EarNode *b, const EarNode *c) {
  return (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
}

bool equals(const EarNode *a, const EarNode *b) { return a->x == b->x && a->y == b->y; }

int sign(double x) { return (x > 0.0) - (x < 0.0); }

// q on the segment from p to r, given the three in line.
bool on_segment(const EarNode *p, const EarNode *q, const EarNode *r) {
  return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
         q->y >= std::min(p->y, r->y);
}

bool segments_meet(const EarNode *p1, const EarNode *q1, const EarNode *p2, const EarNode *q2) {
  const int o1 = sign(orient(p1, q1, p2)), o2 = sign(orient(p1, q1, q2));
  const int o3 = sign(orient(p2, q2, p1)), o4 = sign(orient(p2, q2, q1));
  if (o1 != o2 && o3 != o4) return true;
  if (o1 == 0 && on_segment(p1, p2, q1)) return true;
  if (o2 == 0 && on_segment(p1, q2, q1)) return true;
  if (o3 == 0 && on_segment(p2, p1, q2)) return true;
  if (o4 == 0 && on_segment(p2, q1, q2)) return true;
  return false;
}

// p inside or on the triangle (a, b, c) of either orientation.
bool in_triangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
  const double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  const double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
  const double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
  const bool negative = d1 < 0.0 || d2 < 0.0 || d3 < 0.0;
  const bool positive = d1 > 0.0 || d2 > 0.0 || d3 > 0.0;
  return !(negative && positive);
}

// The diagonal from a towards b leaves a into the region.
bool locally_inside(const EarNode *a, const EarNode *b) {
  if (orient(a->prev, a, a->next) > 0.0) return orient(a, b, a->next) <= 0.0 && orient(a, a->prev, b) <= 0.0;
  return orient(a, b, a->prev) > 0.0 || orient(a, a->next, b) > 0.0;
}

// The midpoint of a and b inside the ring, by the crossings of a ray from it.
bool middle_inside(const EarNode *a, const EarNode *b) {
  const double px = 0.5 * (a->x + b->x), py = 0.5 * (a->y + b->y);
  bool inside = false;
  const EarNode *p = a;
  do {
    const EarNode *q = p->next;
    if (((p->y > py) != (q->y > py)) && q->y != p->y && px < (q->x - p->x) * (py - p->y) / (q->y - p->y) + p->x)
      inside = !inside;
    p = q;
  } while (p != a);
  return inside;
}

// The nodes of one region ring, from one block: made, clipped and dropped together.
class RegionEars {
 public:
  RegionEars(EarNode *nodes, int capacity, EarNode **order, FctTriangleCallback triangle)
      : nodes_(nodes), capacity_(capacity), order_(order), triangle_(triangle) {}

  EarNode *add(double x, double y, void *data, int index, EarNode *after) {
    if (used_ >= capacity_) return nullptr;
    EarNode *p = &nodes_[used_++];
    *p = EarNode{x, y, data, index, 0, nullptr, nullptr, nullptr, nullptr};
    if (after == nullptr) {
      p->prev = p->next = p;
    } else {
      p->next = after->next;
      p->prev = after;
      after->next->prev = p;
      after->next = p;
    }
    return p;
  }

  void set_bounds(double min_x, double min_y, double max_x, double max_y, int count) {
    min_x_ = min_x;
    min_y_ = min_y;
    const double size = std::max(max_x - min_x, max_y - min_y);
    hashed_ = count > k_ear_index_threshold && size > 0.0 && std::isfinite(size);
    inv_size_ = hashed_ ? k_ear_key_range / size : 0.0;
    const double magnitude = std::max({std::fabs(min_x), std::fabs(min_y), std::fabs(max_x), std::fabs(max_y)});
    straight_tol_ = std::isfinite(magnitude) ? k_ear_straight_ulps * std::numeric_limits<double>::epsilon() * magnitude
                                             : 0.0;
  }

  // Joins the hole (its leftmost node) to the ring through outer by a bridge to the nearest
  // vertex that the hole's leftmost node sees; false when none is found.
  bool bridge_hole(EarNode *hole, EarNode *outer) {
    EarNode *bridge = find_bridge(hole, outer);
    if (bridge == nullptr) return false;
    return split(bridge, hole) != nullptr;
  }

  void clip(EarNode *ear, int pass) {
    if (ear == nullptr) return;
    if (pass == 0 && hashed_) index_ring(ear);
    EarNode *stop = ear;
    // Each ear cut removes a node and each full turn without an ear ends this pass.
    const long long bound = static_cast<long long>(capacity_) * capacity_ + 16;
    for (long long guard = 0; ear->prev != ear->next && guard < bound; ++guard) {
      EarNode *prev = ear->prev, *next = ear->next;
      if (hashed_ ? is_ear_hashed(ear) : is_ear(ear)) {
        emit(prev, ear, next);
        unlink(ear);
        // Skipping the next node spreads the cuts round the ring: fewer slivers.
        ear = next->next;
        stop = next->next;
        continue;
      }
      ear = next;
      if (ear == stop) {
        if (pass == 0)
          clip(filter(ear, nullptr), 1);
        else if (pass == 1)
          clip(cure_local_crossings(filter(ear, nullptr)), 2);
        else
          split_and_clip(ear);
        break;
      }
    }
  }

 private:
  void emit(const EarNode *a, const EarNode *b, const EarNode *c) {
    auto repeats = [](const EarNode *p, const EarNode *q) { return p->data != nullptr && p->data == q->data; };
    if (repeats(a, b) || repeats(b, c) || repeats(c, a)) return;
    triangle_(a->data, b->data, c->data);
  }

  void unlink(EarNode *p) {
    p->next->prev = p->prev;
    p->prev->next = p->next;
    if (p->prev_z != nullptr) p->prev_z->next_z = p->next_z;
    if (p->next_z != nullptr) p->next_z->prev_z = p->prev_z;
  }

  uint32_t key(double x, double y) const {
    auto spread = [](double t) {
      uint32_t v = static_cast<uint32_t>(std::clamp(t, 0.0, k_ear_key_range));
      v = (v | (v << 8)) & 0x00FF00FFu;
      v = (v | (v << 4)) & 0x0F0F0F0Fu;
      v = (v | (v << 2)) & 0x33333333u;
      v = (v | (v << 1)) & 0x55555555u;
      return v;
    };
    return spread((x - min_x_) * inv_size_) | (spread((y - min_y_) * inv_size_) << 1);
  }

  // The ring's nodes sorted by key and linked in that order.
  void index_ring(EarNode *start) {
    int count = 0;
    EarNode *p = start;
    do {
      p->z = key(p->x, p->y);
      order_[count++] = p;
      p = p->next;
    } while (p != start && count < capacity_);
    std::sort(order_, order_ + count, [](const EarNode *a, const EarNode *b) { return a->z < b->z; });
    for (int i = 0; i < count; ++i) {
      order_[i]->prev_z = i > 0 ? order_[i - 1] : nullptr;
      order_[i]->next_z = i + 1 < count ? order_[i + 1] : nullptr;
    }
  }

  // The turn at b from a to c: orient, or 0 where b stands off the line a c by rounding only.
  double turn(const EarNode *a, const EarNode *b, const EarNode *c) const {
    const double o = orient(a, b, c);
    return std::fabs(o) <= straight_tol_ * (std::fabs(c->x - a->x) + std::fabs(c->y - a->y)) ? 0.0 : o;
  }

  // A reflex or straight node inside the ear's triangle keeps the ear from being cut; nodes on
  // the ear's ends (a bridge's twins among them) do not.
  bool blocks(const EarNode *p, const EarNode *a, const EarNode *b, const EarNode *c) const {
    return p != a && p != c && !equals(p, a) && !equals(p, c) && in_triangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) &&
           turn(p->prev, p, p->next) <= 0.0;
  }

  bool is_ear(const EarNode *ear) const {
    const EarNode *a = ear->prev, *b = ear, *c = ear->next;
    if (turn(a, b, c) <= 0.0) return false;
    for (const EarNode *p = c->next; p != a; p = p->next)
      if (blocks(p, a, b, c)) return false;
    return true;
  }

  bool is_ear_hashed(const EarNode *ear) const {
    const EarNode *a = ear->prev, *b = ear, *c = ear->next;
    if (turn(a, b, c) <= 0.0) return false;
    const double x0 = std::min({a->x, b->x, c->x}), x1 = std::max({a->x, b->x, c->x});
    const double y0 = std::min({a->y, b->y, c->y}), y1 = std::max({a->y, b->y, c->y});
    const uint32_t min_z = key(x0, y0), max_z = key(x1, y1);
    auto in_box = [&](const EarNode *p) { return p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1; };
    const EarNode *p = ear->prev_z, *n = ear->next_z;
    while (p != nullptr && p->z >= min_z && n != nullptr && n->z <= max_z) {
      if (in_box(p) && blocks(p, a, b, c)) return false;
      p = p->prev_z;
      if (in_box(n) && blocks(n, a, b, c)) return false;
      n = n->next_z;
    }
    for (; p != nullptr && p->z >= min_z; p = p->prev_z)
      if (in_box(p) && blocks(p, a, b, c)) return false;
    for (; n != nullptr && n->z <= max_z; n = n->next_z)
      if (in_box(n) && blocks(n, a, b, c)) return false;
    return true;
  }

  // Takes out repeated and straight nodes from start to end (the whole ring without end); each
  // is cut as a triangle of no area, so that it stays a corner of the mesh. The node where the
  // filtering ended.
  EarNode *filter(EarNode *start, EarNode *end) {
    if (start == nullptr) return nullptr;
    if (end == nullptr) end = start;
    EarNode *p = start;
    bool again = false;
    for (int guard = 0; guard < 2 * capacity_ + 4; ++guard) {
      again = false;
      if (equals(p, p->next) || turn(p->prev, p, p->next) == 0.0) {
        emit(p->prev, p, p->next);
        unlink(p);
        p = end = p->prev;
        if (p == p->next) break;
        again = true;
      } else {
        p = p->next;
      }
      if (!again && p == end) break;
    }
    return end;
  }

  // Where two edges one apart cross, the node between them is cut off as one triangle.
  EarNode *cure_local_crossings(EarNode *start) {
    if (start == nullptr) return nullptr;
    EarNode *p = start;
    for (int guard = 0; guard < 2 * capacity_ + 4; ++guard) {
      EarNode *a = p->prev, *b = p->next->next;
      if (!equals(a, b) && segments_meet(a, p, p->next, b) && locally_inside(a, b) && locally_inside(b, a)) {
        emit(a, p, p->next);
        EarNode *after = p->next;
        unlink(p);
        unlink(after);
        p = start = b;
      }
      p = p->next;
      if (p == start) break;
    }
    return filter(p, nullptr);
  }

  bool crosses_ring(const EarNode *a, const EarNode *b) const {
    const EarNode *p = a;
    do {
      if (p->index != a->index && p->next->index != a->index && p->index != b->index &&
          p->next->index != b->index && segments_meet(p, p->next, a, b))
        return true;
      p = p->next;
    } while (p != a);
    return false;
  }

  bool valid_diagonal(const EarNode *a, const EarNode *b) const {
    if (a->next->index == b->index || a->prev->index == b->index || crosses_ring(a, b)) return false;
    if (locally_inside(a, b) && locally_inside(b, a) && middle_inside(a, b) &&
        (orient(a->prev, a, b->prev) != 0.0 || orient(a, b->prev, b) != 0.0))
      return true;
    // Two nodes at one point, both reflex: the ring touches itself there.
    return equals(a, b) && orient(a->prev, a, a->next) < 0.0 && orient(b->prev, b, b->next) < 0.0;
  }

  // A ring that no ear clears is cut by a diagonal in two, each clipped alone.
  void split_and_clip(EarNode *start) {
    EarNode *a = start;
    do {
      for (EarNode *b = a->next->next; b != a->prev; b = b->next) {
        if (a->index == b->index || !valid_diagonal(a, b)) continue;
        EarNode *c = split(a, b);
        if (c == nullptr) return;
        a = filter(a, a->next);
        c = filter(c, c->next);
        clip(a, 0);
        clip(c, 0);
        return;
      }
      a = a->next;
    } while (a != start);
  }

  // Links a to b by a diagonal, both ends doubled so that each side of it has its own nodes: a
  // goes on to b and b's twin comes back to a's twin. b's twin, or null when no node is left.
  EarNode *split(EarNode *a, EarNode *b) {
    if (used_ + 2 > capacity_) return nullptr;
    EarNode *a2 = add(a->x, a->y, a->data, a->index, nullptr);
    EarNode *b2 = add(b->x, b->y, b->data, b->index, nullptr);
    EarNode *an = a->next, *bp = b->prev;
    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
    return b2;
  }

  // The ray from the hole's leftmost node towards falling x meets the nearest edge facing it;
  // of that edge's ends, and of the ring's nodes inside the triangle the ray and that end span,
  // the one nearest the ray in angle (and seen from the hole) is the bridge's other end.
  EarNode *find_bridge(EarNode *hole, EarNode *outer) const {
    const double hx = hole->x, hy = hole->y;
    double qx = -HUGE_VAL;
    EarNode *m = nullptr;
    EarNode *p = outer;
    do {
      if (hy <= p->y && hy >= p->next->y && p->next->y != p->y) {
        const double x = p->x + (hy - p->y) * (p->next->x - p->x) / (p->next->y - p->y);
        if (x <= hx && x > qx) {
          qx = x;
          m = p->x < p->next->x ? p : p->next;
          if (x == hx) return m;  // the hole touches the edge: its left end
        }
      }
      p = p->next;
    } while (p != outer);
    if (m == nullptr) return nullptr;
    const EarNode *stop = m;
    const double mx = m->x, my = m->y;
    double tan_min = HUGE_VAL;
    p = m;
    do {
      if (hx >= p->x && p->x >= mx && hx != p->x && in_triangle(hx, hy, mx, my, qx, hy, p->x, p->y)) {
        const double tan = std::fabs(hy - p->y) / (hx - p->x);
        if (locally_inside(p, hole) &&
            (tan < tan_min || (tan == tan_min && (p->x > m->x || (p->x == m->x && sector_holds(m, p)))))) {
          m = p;
          tan_min = tan;
        }
      }
      p = p->next;
    } while (p != stop);
    return m;
  }

  // m's sector holds p's: of two nodes at one point, the bridge goes to the inner one.
  static bool sector_holds(const EarNode *m, const EarNode *p) {
    return orient(m->prev, m, p->prev) > 0.0 && orient(p->next, m, m->next) > 0.0;
  }

  EarNode *nodes_;
  int capacity_;
  int used_ = 0;
  EarNode **order_;
  FctTriangleCallback triangle_;
  double min_x_ = 0.0, min_y_ = 0.0, inv_size_ = 0.0, straight_tol_ = 0.0;
  bool hashed_ = false;
};

bool loop_takes_part(const FacetLoop *l) {
  return l->first != nullptr && (l->flags & (FACET_LOOP_SINGLE | FACET_LOOP_DISCARD)) == 0;
}

// The loop's nodes in ring order, at most k_fct_max_loop_nodes of them.
template <typename Visit>
void for_each_node(const FacetLoop *loop, Visit visit) {
  const FacetLoopNode *last = fct_loop_last_of(loop);
  const FacetLoopNode *n = loop->first;
  for (int guard = 0; n != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
    visit(n);
    if (n == last || n->next == loop->first) break;
    n = n->next;
  }
}

double loop_area2(const FacetLoop *loop, int *count) {
  double area2 = 0.0;
  const FacetLoopNode *first = loop->first, *previous = nullptr;
  *count = 0;
  for_each_node(loop, [&](const FacetLoopNode *n) {
    if (previous != nullptr) area2 += previous->u * n->v - previous->v * n->u;
    previous = n;
    ++*count;
  });
  if (previous != nullptr) area2 += previous->u * first->v - previous->v * first->u;
  return area2;
}

// Whether (u, v) lies inside the ring, by the crossings of a ray from it.
bool ring_holds(const EarNode *ring, double u, double v) {
  bool inside = false;
  const EarNode *p = ring;
  do {
    const EarNode *q = p->next;
    if ((p->y > v) != (q->y > v) && u < (q->x - p->x) * (v - p->y) / (q->y - p->y) + p->x) inside = !inside;
    p = q;
  } while (p != ring);
  return inside;
}

struct RingInfo {
  EarNode *first;
  EarNode *leftmost;
  double area2;
  int owner;        // for a hole, the outer ring around it; -1 when none
  EarNode *outer;   // that ring's first node
};

}  // namespace

void fct_triangulate_region(const FacetLoop *loops, FctTriangleCallback triangle) {
  if (loops == nullptr || triangle == nullptr) return;
  int total = 0, rings = 0;
  for (const FacetLoop *l : fct_bounded(loops)) {
    if (!loop_takes_part(l)) continue;
    int count = 0;
    loop_area2(l, &count);
    total += count;
    ++rings;
  }
  if (total < 3) return;
  const int capacity = k_ear_node_factor * total + 16;
  auto *nodes = static_cast<EarNode *>(fct_mem_alloc(sizeof(EarNode) * capacity));
  auto *order = static_cast<EarNode **>(fct_mem_alloc(sizeof(EarNode *) * capacity));
  auto *info = static_cast<RingInfo *>(fct_mem_alloc(sizeof(RingInfo) * rings));
  if (nodes == nullptr || order == nullptr || info == nullptr) {
    fct_mem_free(nodes);
    fct_mem_free(order);
    fct_mem_free(info);
    return;
  }
  RegionEars ears(nodes, capacity, order, triangle);
  // The rings, in the loops' own order: counter-clockwise ones bound the region, clockwise ones
  // are holes.
  int made = 0, index = 0;
  double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;
  for (const FacetLoop *l : fct_bounded(loops)) {
    if (!loop_takes_part(l)) continue;
    int count = 0;
    const double area2 = loop_area2(l, &count);
    if (count < 3 || area2 == 0.0 || !std::isfinite(area2)) continue;
    EarNode *last = nullptr, *leftmost = nullptr;
    for_each_node(l, [&](const FacetLoopNode *n) {
      last = ears.add(n->u, n->v, n->data, index++, last);
      if (leftmost == nullptr || n->u < leftmost->x || (n->u == leftmost->x && n->v < leftmost->y)) leftmost = last;
      min_x = std::min(min_x, n->u);
      min_y = std::min(min_y, n->v);
      max_x = std::max(max_x, n->u);
      max_y = std::max(max_y, n->v);
    });
    info[made++] = RingInfo{last->next, leftmost, area2, -1, nullptr};
  }
  ears.set_bounds(min_x, min_y, max_x, max_y, total);
  // Each hole belongs to the smallest outer ring that holds its leftmost point.
  int outers = 0, only_outer = -1;
  for (int i = 0; i < made; ++i)
    if (info[i].area2 > 0.0) {
      ++outers;
      only_outer = i;
    }
  for (int i = 0; i < made; ++i) {
    if (info[i].area2 > 0.0) continue;
    if (outers == 1) {
      info[i].owner = only_outer;
      info[i].outer = info[only_outer].first;
      continue;
    }
    double smallest = HUGE_VAL;
    for (int j = 0; j < made; ++j)
      if (info[j].area2 > 0.0 && info[j].area2 < smallest &&
          ring_holds(info[j].first, info[i].leftmost->x, info[i].leftmost->y)) {
        smallest = info[j].area2;
        info[i].owner = j;
        info[i].outer = info[j].first;
      }
  }
  // Holes go in from left to right: a bridge to the left then meets the outer ring or a hole
  // already joined to it, never a hole still apart. The holes are sorted in place at the front
  // of the ring information.
  int holes = 0;
  for (int i = 0; i < made; ++i)
    if (info[i].area2 < 0.0 && info[i].owner >= 0) std::swap(info[holes++], info[i]);
  std::sort(info, info + holes, [](const RingInfo &a, const RingInfo &b) {
    return a.leftmost->x < b.leftmost->x || (a.leftmost->x == b.leftmost->x && a.leftmost->y < b.leftmost->y);
  });
  for (int h = 0; h < holes; ++h) ears.bridge_hole(info[h].leftmost, info[h].outer);
  for (int i = holes; i < made; ++i)
    if (info[i].area2 > 0.0) ears.clip(info[i].first, 0);
  fct_mem_free(info);
  fct_mem_free(order);
  fct_mem_free(nodes);
}
