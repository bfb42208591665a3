// Parameter-domain polygons: construction, cut positions and cutting by a line.

#include "pointeval/evaluation/param_polygon.h"

#include <cmath>
#include <new>

#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/unset_value.h"

// --- nodes ------------------------------------------------------------------------------------

ParamPointNode *param_node_new(ParamPointNode *next, const Param2 &p) {
  return new (std::nothrow) ParamPointNode{p.u, p.v, next};
}

ParamPointNode *param_node_insert_after(ParamPointNode *node, const Param2 &p) {
  ParamPointNode *added = param_node_new(node != nullptr ? node->next : nullptr, p);
  if (added != nullptr && node != nullptr) node->next = added;
  return added;
}

ParamPointNode *param_nodes_copy(const ParamPointNode *first) {
  ParamPointNode *copy = nullptr;
  ParamPointNode *last = nullptr;
  for (const ParamPointNode *node = first; node != nullptr; node = node->next) {
    ParamPointNode *added = param_node_insert_after(last, Param2(node->u, node->v));
    if (added == nullptr) {
      param_nodes_free(copy);
      return nullptr;
    }
    if (copy == nullptr) copy = added;
    last = added;
  }
  return copy;
}

void param_nodes_free(ParamPointNode *first) {
  while (first != nullptr) {
    ParamPointNode *next = first->next;
    delete first;
    first = next;
  }
}

// --- crossing of a segment and a line -----------------------------------------------------------

int segment_line_crossing(const Param2 &p, const ParamDir2 &d, const Param2 &a, const Param2 &b,
                          Param2 *out, int *rightward) {
  const double tol = g_direction_tolerance;
  ParamVec2 e, to_p;
  param2_diff(e, b, a);
  param2_diff(to_p, p, a);
  const ParamVec2 right_normal(d.dv, -d.du);
  const double q = param_vec2_dot(to_p, right_normal);
  const double k = param_vec2_dot(e, right_normal);
  if (std::fabs(k) <= tol) {
    if (std::fabs(q) > tol) return SEGMENT_CROSSING_NONE;
    *out = a;
    *rightward = param_vec2_dot(e, d) > 0.0 ? 1 : 0;
    return SEGMENT_CROSSING_START;
  }
  const double t = q / k;
  if (t < -tol || t > 1.0 + tol) return SEGMENT_CROSSING_NONE;
  *out = Param2(a.u + t * e.du, a.v + t * e.dv);
  *rightward = param_vec2_cross(e, d) > 0.0 ? 1 : 0;
  if (t < tol) return SEGMENT_CROSSING_START;
  return t <= 1.0 - tol ? SEGMENT_CROSSING_INSIDE : SEGMENT_CROSSING_END;
}

// --- lists ------------------------------------------------------------------------------------

ParamPointList::~ParamPointList() { param_nodes_free(first); }

ParamPointList *ParamPointList::clone() const {
  ParamPointNode *copy = param_nodes_copy(first);
  if (copy == nullptr && first != nullptr) return nullptr;
  ParamPointList *list = new (std::nothrow) ParamPointList(copy);
  if (list == nullptr) param_nodes_free(copy);
  return list;
}

// --- polygons ---------------------------------------------------------------------------------

namespace {

// Appends a new node at p to the chain (first, last); false, with the chain freed, when
// allocation fails.
bool append_new_node(ParamPointNode **first, ParamPointNode **last, const Param2 &p) {
  ParamPointNode *added = param_node_insert_after(*last, p);
  if (added == nullptr) {
    param_nodes_free(*first);
    *first = *last = nullptr;
    return false;
  }
  if (*first == nullptr) *first = added;
  *last = added;
  return true;
}

// A polygon taking the chain over; null, with the chain freed, when allocation fails.
ParamPolygon *polygon_of_chain(ParamPointNode *first) {
  ParamPolygon *polygon = new (std::nothrow) ParamPolygon(first);
  if (polygon == nullptr) param_nodes_free(first);
  return polygon;
}

Param2 node_point(const ParamPointNode *node) { return Param2(node->u, node->v); }

// The side of the line through p along d on which the node lies: 1 left, -1 right, 0 on the
// line within tol.
int side_of_line(const Param2 &p, const ParamDir2 &d, const ParamPointNode *node) {
  ParamVec2 offset;
  param2_diff(offset, node_point(node), p);
  const double s = param_vec2_cross(d, offset);
  if (s > g_direction_tolerance) return 1;
  return s < -g_direction_tolerance ? -1 : 0;
}

// A chain built by appending nodes at its end.
struct NodeChain {
  ParamPointNode *first = nullptr;
  ParamPointNode *last = nullptr;
  void append(ParamPointNode *node) {
    node->next = nullptr;
    if (last == nullptr)
      first = node;
    else
      last->next = node;
    last = node;
  }
};

// Takes a node from a chain of spare nodes allocated in advance, so that a cut never fails
// half-way.
ParamPointNode *take_spare(ParamPointNode **spare, const Param2 &p) {
  ParamPointNode *node = *spare;
  *spare = node->next;
  node->u = p.u;
  node->v = p.v;
  return node;
}

// An edge runs along an axis when the ratio of its smaller to its larger component is within
// tol; along_u tells which axis.
bool edge_is_axis_parallel(const ParamVec2 &e, bool *along_u) {
  const double au = std::fabs(e.du);
  const double av = std::fabs(e.dv);
  const double larger = au > av ? au : av;
  if (!(larger > 0.0)) return false;
  *along_u = au >= av;
  return (au < av ? au : av) / larger <= g_direction_tolerance;
}

}  // namespace

ParamPolygon *ParamPolygon::clone() const {
  ParamPointNode *copy = param_nodes_copy(first);
  if (copy == nullptr && first != nullptr) return nullptr;
  return polygon_of_chain(copy);
}

ParamPolygon *ParamPolygon::from_box(const ParamBox &box) {
  const Param2 points[4] = {Param2(box.u.low, box.v.low), Param2(box.u.high, box.v.low),
                            Param2(box.u.high, box.v.high), Param2(box.u.low, box.v.high)};
  ParamPointNode *first = nullptr;
  ParamPointNode *last = nullptr;
  for (const Param2 &point : points)
    if (!append_new_node(&first, &last, point)) return nullptr;
  return polygon_of_chain(first);
}

ParamPolygon *ParamPolygon::from_patch(PatchDomain &patch) {
  ParamPointNode *first = nullptr;
  ParamPointNode *last = nullptr;
  for (int i = 0; i < patch.side_count(); ++i)
    if (!append_new_node(&first, &last, patch.side_end_point(i))) return nullptr;
  return polygon_of_chain(first);
}

int ParamPolygon::vertex_count() const {
  int count = 0;
  for (const ParamPointNode *node = first; node != nullptr; node = node->next) ++count;
  return count;
}

ParamPointNode *ParamPolygon::next_node(const ParamPointNode *node) const {
  return node->next != nullptr ? node->next : first;
}

Param2 ParamPolygon::next_point(const ParamPointNode *node) const {
  const ParamPointNode *after = next_node(node);
  return Param2(after->u, after->v);
}

ParamPointNode *ParamPolygon::node_before(const ParamPointNode *node) const {
  ParamPointNode *before = first;
  if (before == nullptr) return nullptr;
  while (before->next != nullptr && before->next != node) before = before->next;
  return before;
}

void ParamPolygon::edge(const ParamPointNode *node, Param2 *a, Param2 *b) const {
  *a = Param2(node->u, node->v);
  *b = next_point(node);
}

Param2 *ParamPolygon::split_position(Param2 *out) const {
  double hi_u = 0.0, lo_u = 1.0, hi_v = 0.0, lo_v = 1.0;
  if (first != nullptr) {
    const ParamPointNode *before = first;
    while (before->next != nullptr) before = before->next;
    const ParamPointNode *node = first;
    do {
      const ParamPointNode *after = next_node(node);
      // A later extreme overrides an earlier one, as the vertices are met in list order.
      if (before->u <= node->u && node->u > after->u)
        hi_u = std::fmax(before->u, after->u);
      else if (before->u >= node->u && node->u < after->u)
        lo_u = std::fmin(before->u, after->u);
      if (before->v <= node->v && node->v > after->v)
        hi_v = std::fmax(before->v, after->v);
      else if (before->v >= node->v && node->v < after->v)
        lo_v = std::fmin(before->v, after->v);
      before = node;
      node = node->next;
    } while (node != nullptr);
  }
  const double tol = g_direction_tolerance;
  out->u = lo_u + tol >= hi_u ? g_unset_double : (lo_u + hi_u) / 2.0;
  out->v = lo_v + tol >= hi_v ? g_unset_double : (lo_v + hi_v) / 2.0;
  return out;
}

ParamPolygon *ParamPolygon::split_by_line(const Param2 &p, const ParamDir2 &d) {
  // Count the vertices on either side and the new nodes the cut needs: a copy of every vertex
  // on the line (each part keeps its own node) and two nodes for every edge crossed inside.
  bool any_left = false, any_right = false;
  int needed = 0;
  for (ParamPointNode *node = first; node != nullptr; node = node->next) {
    const int side = side_of_line(p, d, node);
    any_left = any_left || side > 0;
    any_right = any_right || side < 0;
    if (side == 0) ++needed;
    if (side * side_of_line(p, d, next_node(node)) < 0) needed += 2;
  }
  if (!any_right) return new (std::nothrow) ParamPolygon();
  if (!any_left) {
    ParamPolygon *right = new (std::nothrow) ParamPolygon(first);
    if (right != nullptr) first = nullptr;
    return right;
  }
  ParamPolygon *right = new (std::nothrow) ParamPolygon();
  if (right == nullptr) return nullptr;
  ParamPointNode *spare = nullptr;
  for (int i = 0; i < needed; ++i) {
    ParamPointNode *added = param_node_new(spare, Param2(0.0, 0.0));
    if (added == nullptr) {
      param_nodes_free(spare);
      delete right;
      return nullptr;
    }
    spare = added;
  }
  // Walk the ring once, dealing each vertex to its side; both parts keep the ring's cyclic
  // order, so each is a closed chain again.
  NodeChain left_chain, right_chain;
  const Param2 first_point = node_point(first);
  const int first_side = side_of_line(p, d, first);
  ParamPointNode *node = first;
  while (node != nullptr) {
    ParamPointNode *following = node->next;
    const int side = side_of_line(p, d, node);
    const Param2 point = node_point(node);
    const Param2 next_point = following != nullptr ? node_point(following) : first_point;
    const int next_side = following != nullptr ? side_of_line(p, d, following) : first_side;
    if (side > 0) {
      left_chain.append(node);
    } else if (side < 0) {
      right_chain.append(node);
    } else {
      left_chain.append(node);
      right_chain.append(take_spare(&spare, point));
    }
    if (side * next_side < 0) {
      // Ends more than tol apart on either side: the edge is not parallel to the line and the
      // crossing lies inside it.
      Param2 crossing;
      int rightward = 0;
      segment_line_crossing(p, d, point, next_point, &crossing, &rightward);
      left_chain.append(take_spare(&spare, crossing));
      right_chain.append(take_spare(&spare, crossing));
    }
    node = following;
  }
  first = left_chain.first;
  right->first = right_chain.first;
  return right;
}

ParamPolygon *ParamPolygon::split_along(const Param2 &p, const ParamVec2 &d) {
  return split_by_line(p, ParamDir2(d));
}

ParamPolygon *ParamPolygon::split_at_u(double u_cut) {
  return split_by_line(Param2(u_cut, 0.0), ParamDir2::from_unit_components(0.0, 1.0));
}

ParamPolygon *ParamPolygon::split_at_v(double v_cut) {
  return split_by_line(Param2(0.0, v_cut), ParamDir2::from_unit_components(1.0, 0.0));
}

int ParamPolygon::start_at_axis_corner() {
  if (first == nullptr) return 0;
  ParamPointNode *before = first;
  while (before->next != nullptr) before = before->next;
  ParamPointNode *last = before;
  for (ParamPointNode *node = first; node != nullptr; before = node, node = node->next) {
    const ParamPointNode *after = next_node(node);
    ParamVec2 incoming, outgoing;
    param2_diff(incoming, node_point(node), node_point(before));
    param2_diff(outgoing, node_point(after), node_point(node));
    bool incoming_u = false, outgoing_u = false;
    if (!edge_is_axis_parallel(incoming, &incoming_u) ||
        !edge_is_axis_parallel(outgoing, &outgoing_u) || incoming_u == outgoing_u)
      continue;
    if (node != first) {
      // Close the ring and open it before this vertex.
      last->next = first;
      before->next = nullptr;
      first = node;
    }
    return 1;
  }
  return 0;
}
