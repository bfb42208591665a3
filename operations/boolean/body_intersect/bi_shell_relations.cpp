#include "operations/boolean/body_intersect/bi_shell_relations.h"

#include <cmath>
#include <new>

#include "geometry/curves/curve_def.h"
#include "model/attributes/data_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/shell_relation.h"
#include "model/topology/vertex.h"
#include "model/topology/topology_walk.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_constants.h"
#include "operations/boolean/body_intersect/bi_module.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "operations/edges/half_edge_surface_eval.h"
#include "curveint/containment/point_containment.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

namespace {

double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(const Vector3 &a, const Vector3 &b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
Vector3 scaled(double s, const Vector3 &v) { return Vector3(s * v.x, s * v.y, s * v.z); }
Vector3 unit(const Vector3 &v) {
  const double length = std::sqrt(dot(v, v));
  return length > 0.0 ? scaled(1.0 / length, v) : v;
}

Face *pair_face(const HalfEdge *h) {
  const PairAttribute *pair = bi_pair_attribute(h);
  return pair != nullptr ? static_cast<Face *>(pair->entity) : nullptr;
}

// The unit tangent of the half-edge's edge at the middle of its range, along the half-edge.
Vector3 mid_tangent(const HalfEdge *h) {
  Edge *edge = h->edge;
  if (edge == nullptr || edge->curve == nullptr || edge->curve->definition() == nullptr)
    raise_error(MSG_HALF_EDGE_NO_CURVE);
  Interval range;
  edge->param_range(&range);
  const double mid = 0.5 * (range.low + range.high);
  Vector3 d1;
  edge->curve->definition()->derivative_at(&d1, edge->sense != 0 ? -mid : mid, 0, 0);
  // The curve's derivative runs along the curve; the edge and the half-edge may each turn it.
  return scaled(((edge->sense != 0) != (h->sense != 0)) ? -1.0 : 1.0, unit(d1));
}

Vector3 mid_normal(const HalfEdge *h, const Face *face, const Transform *placement) {
  Vector3 n;
  edge_surface_normal_at_mid(&n, h->edge, nullptr, face, placement);
  return unit(n);
}

double mid_curvature(const HalfEdge *h, const Face *face, const Transform *placement) {
  return edge_normal_curvature_at_mid(h->edge, nullptr, face, placement, h->sense);
}

// The normal curvature of the face of ring half-edge f along it, turned to a's direction.
double ring_curvature(const HalfEdge *f, const HalfEdge *a, const Transform *tb) {
  return (f->sense != a->sense ? -1.0 : 1.0) * mid_curvature(f, pair_face(f), tb);
}

// The angular width within which two faces whose normal curvatures differ by the given amount
// cannot be told apart by angle.
double curvature_width(double kappa_1, double kappa_2) {
  return std::sqrt(std::fabs(kappa_1 - kappa_2) * g_resolution * k_bi_curvature_factor);
}

// The next half-edge of a partner ring, null back at its start.
HalfEdge *ring_next(const HalfEdge *h, const HalfEdge *start) {
  return h->partner != start && h->partner != h ? h->partner : nullptr;
}

// The shell relations made so far, freed when an error unwinds before the attribute takes them.
struct RelationList {
  ShellRelation *head = nullptr;
  ObjectList recorded;
  RelationList() = default;
  RelationList(const RelationList &) = delete;
  RelationList &operator=(const RelationList &) = delete;
  ~RelationList() {
    while (head != nullptr) {
      ShellRelation *next = head->next;
      delete head;
      head = next;
    }
  }
  bool has(Shell *shell) { return shell == nullptr || recorded.index_of(shell) >= 0; }
  ShellRelation *push() {
    // A lost record would leave a shell without relation: an allocation failure raises.
    ShellRelation *record = new (std::nothrow) ShellRelation{};
    if (record == nullptr) raise_error(MSG_POOL_NO_MEMORY);
    return record;
  }
  void add(Shell *shell, int flag, Shell *other, int code) {
    ShellRelation *record = push();
    data_item_init(record, head, shell, flag, other, code);
    head = record;
    recorded.add(shell);
  }
  void add_from_region(Shell *shell, int flag, Region *region, int code) {
    ShellRelation *record = push();
    data_item_init_from_owner(record, head, shell, flag, region, code);
    head = record;
    recorded.add(shell);
  }
  ShellRelation *release() {
    ShellRelation *list = head;
    head = nullptr;
    return list;
  }
};

Shell *face_shell(const Face *face) { return face != nullptr ? face->shell : nullptr; }

// Code 0 for the shells of both bodies that the wire body's edges touch.
void record_touched_shells(Body *wire_body, RelationList *relations) {
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = wire_body->first_wire; wire != nullptr; wire = wire->next) {
    wires.step();
    if (wire->first_half_edge == nullptr || wire->first_half_edge->edge == nullptr) continue;
    ObjectList edges;
    edges.add(wire->first_half_edge->edge);
    edges.rewind();
    while (ModelObject *object = edges.next()) {
      Edge *edge = static_cast<Edge *>(object);
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      for (HalfEdge *h = edge->half_edge; h != nullptr; h = ring_next(h, edge->half_edge)) {
        ring.step();
        if (h->next != nullptr) edges.add(h->next->edge);
        if (h->previous != nullptr) edges.add(h->previous->edge);
      }
      if (edge->half_edge != nullptr) {
        Shell *shell_b = face_shell(pair_face(edge->half_edge));
        if (!relations->has(shell_b)) relations->add(shell_b, 1, nullptr, SHELL_RELATION_UNSET);
      }
      const RingAttribute *ring_attribute = bi_ring_attribute(edge);
      if (ring_attribute != nullptr && ring_attribute->half_edges != nullptr) {
        Shell *shell_a = face_shell(pair_face(ring_attribute->half_edges));
        if (!relations->has(shell_a)) relations->add(shell_a, 0, nullptr, SHELL_RELATION_UNSET);
      }
    }
  }
}

// When every face of the shell of B lies in a coincident pair, the pair's shell of A and mode.
bool coincident_shell(Shell *shell, const FacePairNode *pairs, Shell **other, int *mode) {
  if (pairs == nullptr || shell_has_open_edge(shell, 1) != 0) return false;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    const FacePairNode *node = pairs;
    while (node != nullptr && node->face_b != face) node = node->next;
    if (node == nullptr) return false;
    *other = face_shell(node->face_a);
    *mode = node->mode;
  }
  return *other != nullptr;
}

// The first closed region of the other body holding p strictly, or null; *on set when p lies on the
// boundary of a closed region tested.
Region *region_holding(const Point3 &p, Body *other, bool *on) {
  *on = false;
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = other->first_region; region != nullptr; region = region->next) {
    regions.step();
    if (region_has_open_shell(region) != 0) continue;
    const int where = point_in_region(&p, region);
    if (where == CONTAINMENT_INSIDE) return region;
    if (where == CONTAINMENT_ON) *on = true;
  }
  return nullptr;
}

// A shell that no intersection edge touches lies wholly on one side of the other body, so every
// vertex of it off the other's boundary must lie where its test point lies. A vertex elsewhere
// means the face intersections missed a crossing: answering by the one point would keep or drop
// the whole shell and give a wrong result, so the run stops instead. Not while only marked faces
// are intersected: a shell may then cross the other body with no edge made.
// Each vertex of the shell's loops (moved into the other body's frame by to_other) with the
// region of the other body holding it and whether it lies on the other's boundary.
template <class Visit>
void for_each_shell_vertex_place(Shell *shell, const Transform *to_other, Body *other, Visit visit) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      HalfEdge *h = loop->first_half_edge;
      while (h != nullptr) {
        ring.step();
        const Vertex *vertex = h->start_vertex();
        if (vertex != nullptr && vertex->point != nullptr) {
          Point3 q = vertex->point->position;
          point3_transform_in_place(q, to_other);
          bool on = false;
          visit(region_holding(q, other, &on), on);
        }
        h = h->next;
        if (h == loop->first_half_edge) break;
      }
    }
  }
}

void check_vertices_agree(Shell *shell, const Transform *to_other, Body *other, const Region *expected) {
  if (bi_marked_faces_only()) return;
  for_each_shell_vertex_place(shell, to_other, other, [&](Region *holding, bool on) {
    if (!on && holding != expected) raise_error(MSG_BOOL_HIT_STATE_CONFLICT);
  });
}

// Where the test point lies on the other body's boundary (a sphere touching the other from
// inside, its test point at the contact) it decides nothing: the first vertex off the boundary
// stands for the shell instead. Null and *found clear when every vertex lies on it too.
Region *region_of_first_vertex_off_boundary(Shell *shell, const Transform *to_other, Body *other, bool *found) {
  *found = false;
  Region *region = nullptr;
  for_each_shell_vertex_place(shell, to_other, other, [&](Region *holding, bool on) {
    if (*found || on) return;
    *found = true;
    region = holding;
  });
  return region;
}

// The relation of a shell by its test point (moved into the other body's frame by to_other)
// against the other body's regions.
void classify_by_test_point(Shell *shell, int flag, const Transform *to_other, Body *other, int test_points,
                            RelationList *relations) {
  if (test_points == 0) {
    if (other->first_region != nullptr) {
      relations->add_from_region(shell, flag, other->first_region, SHELL_RELATION_CROSSING_FIRST);
      return;
    }
    relations->add(shell, flag, nullptr, SHELL_RELATION_SECOND_SIDE);
    return;
  }
  Point3 p;
  shell_test_point(&p, shell, nullptr);
  point3_transform_in_place(p, to_other);
  bool on = false;
  Region *region = region_holding(p, other, &on);
  if (on && region == nullptr) {
    bool found = false;
    Region *by_vertex = region_of_first_vertex_off_boundary(shell, to_other, other, &found);
    if (found) region = by_vertex;
  }
  check_vertices_agree(shell, to_other, other, region);
  if (region != nullptr) {
    relations->add_from_region(shell, flag, region, SHELL_RELATION_FIRST_SIDE);
    return;
  }
  relations->add(shell, flag, nullptr, SHELL_RELATION_SECOND_SIDE);
}

}  // namespace

HalfEdge *bi_select_half_edge_by_angle(HalfEdge *a, const Transform *ta, HalfEdge *ring, const Transform *tb,
                                       int forward) {
  const Face *fa = pair_face(a);
  Vector3 t = mid_tangent(a);
  if (forward == 0) t = scaled(-1.0, t);
  const Vector3 na = mid_normal(a, fa, ta);
  const Vector3 x = cross(na, t);
  HalfEdge *best = nullptr;
  double best_angle = k_bi_angle_start;
  double kappa_a = 0.0, kappa_best = 0.0;
  bool have_kappa_a = false, have_kappa_best = false;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *f = ring; f != nullptr; f = ring_next(f, ring)) {
    walk.step();
    const Face *g = pair_face(f);
    if (g == nullptr) continue;
    const double turn = f->sense != a->sense ? -1.0 : 1.0;
    const Vector3 nf = scaled(turn, mid_normal(f, g, tb));
    const Vector3 y = cross(nf, t);
    double angle = std::atan2(-dot(y, na), -dot(y, x));
    if (std::fabs(angle - k_bi_angle_top) <= g_numeric_tolerance) angle = k_bi_angle_bottom;
    double kappa_f = 0.0;
    bool have_kappa_f = false;
    if (angle + k_bi_angle_top < k_bi_angle_tolerance || k_bi_angle_top - angle < k_bi_angle_tolerance) {
      // Tangent to a's face: which side the other face lies on is decided by how it bends.
      if (!have_kappa_a) kappa_a = mid_curvature(a, fa, ta), have_kappa_a = true;
      kappa_f = ring_curvature(f, a, tb), have_kappa_f = true;
      const double d = curvature_width(kappa_f, kappa_a);
      if (d > angle + k_bi_angle_top || !(d <= k_bi_angle_top - angle))
        angle = kappa_a > kappa_f ? k_bi_angle_bottom : k_bi_angle_top;
    }
    if (angle > best_angle + k_bi_angle_tolerance) continue;
    if (best != nullptr && angle > best_angle - k_bi_angle_tolerance) {
      // A tie with the best so far: the curvatures decide.
      if (!have_kappa_f) kappa_f = ring_curvature(f, a, tb), have_kappa_f = true;
      if (!have_kappa_best) kappa_best = ring_curvature(best, a, tb), have_kappa_best = true;
      const double d = curvature_width(kappa_f, kappa_best);
      if (angle > best_angle + d || (angle > best_angle - d && kappa_best >= kappa_f)) continue;
    }
    best = f;
    best_angle = angle;
    kappa_best = kappa_f;
    have_kappa_best = have_kappa_f;
  }
  return best;
}

int bi_point_face_relation(HalfEdge *a, const Transform *ta, HalfEdge *ring, const Transform *tb) {
  const HalfEdge *s = bi_select_half_edge_by_angle(a, ta, ring, tb, 1);
  if (s == nullptr) raise_error(MSG_BOOL_HALF_EDGE_WITHOUT_PAIR);
  const Face *face = pair_face(s);
  if (face->sidedness() != 0) return face->side_state() != 0 ? SHELL_RELATION_FIRST_SIDE : SHELL_RELATION_SECOND_SIDE;
  return s->sense == a->sense ? SHELL_RELATION_FIRST_SIDE : SHELL_RELATION_SECOND_SIDE;
}

int shell_has_open_edge(Shell *shell, int all_faces) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    if (all_faces == 0 && face->sidedness() == 1) break;
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      HalfEdge *h = loop->first_half_edge;
      while (h != nullptr) {
        ring.step();
        const Edge *edge = h->edge;
        if ((h->partner == nullptr || h->partner == h) && edge != nullptr &&
            (edge->curve != nullptr || edge->start_vertex != edge->end_vertex))
          return 1;
        h = h->next;
        if (h == loop->first_half_edge) break;
      }
    }
  }
  return 0;
}

int region_has_open_shell(Region *region) {
  TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    shells.step();
    if (shell_has_open_edge(shell, 0) == 1) return 1;
  }
  return 0;
}

DataAttribute *bi_complete(Body *a, const Transform *r, Body *b, Body *wire_body, const FacePairNode *pairs,
                           int test_points) {
  RelationList relations;
  if (wire_body != nullptr) record_touched_shells(wire_body, &relations);
  Transform r_inverse;
  transform_inverse(r, r_inverse);
  TopologyWalk regions_b(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = b->first_region; region != nullptr; region = region->next) {
    regions_b.step();
    TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shells.step();
      if (relations.has(shell)) continue;
      Shell *other = nullptr;
      int mode = 0;
      if (coincident_shell(shell, pairs, &other, &mode)) {
        relations.add(shell, 1, other, mode);
        if (!relations.has(other)) relations.add(other, 0, shell, mode);
        continue;
      }
      classify_by_test_point(shell, 1, r != nullptr ? &r_inverse : nullptr, a, test_points, &relations);
    }
  }
  TopologyWalk regions_a(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = a->first_region; region != nullptr; region = region->next) {
    regions_a.step();
    TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shells.step();
      if (!relations.has(shell)) classify_by_test_point(shell, 0, r, b, test_points, &relations);
    }
  }
  return new DataAttribute(nullptr, relations.release());
}
