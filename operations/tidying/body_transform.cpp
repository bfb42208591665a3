/*
 * Changes where a body sits, either by composing into its placement or by swapping the placement
 * and pushing the difference into the geometry. The second way walks regions, shells, faces,
 * groups, loops and wires down to half-edges, where curves and points are moved. The walkers share
 * one set of lists of moved entities, installed by the outermost call, so an entity reached by
 * several routes is moved a single time. A null transform goes through the same walk and leaves
 * the geometry alone, which is how a body is turned over in place.
 */
#include "operations/tidying/body_transform.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "geometry/entities/param_curve_entity.h"
#include "model/attributes/attribute.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_body_transform("trace_body_transform");

namespace {

constexpr unsigned TRACE_CALLS = 10;

// The shared entities moved so far in the outermost moving call; an entity of one use is moved
// without being listed.
struct MovedEntities {
  std::unordered_set<const ModelObject *> points, curves, param_curves, surfaces;
};

// Null outside a moving call. The code that passes these lists to move_once reads the pointer
// without a test, so a MovedEntitiesScope has to be alive by then.
MovedEntities *g_moved = nullptr;

// Installs the lists unless an outer call already has.
class MovedEntitiesScope {
 public:
  MovedEntitiesScope() {
    if (g_moved == nullptr) {
      g_moved = &lists_;
      installed_ = true;
    }
  }
  ~MovedEntitiesScope() {
    // Only the scope that installed its lists clears the pointer, so a nested call leaves the
    // outer call's lists in place. Clearing in the destructor also covers leaving by an exception,
    // after which g_moved would otherwise point at dead lists.
    if (installed_) g_moved = nullptr;
  }
  MovedEntitiesScope(const MovedEntitiesScope &) = delete;
  MovedEntitiesScope &operator=(const MovedEntitiesScope &) = delete;

 private:
  MovedEntities lists_;
  bool installed_ = false;
};

// True when the entity is to be moved now: always for one use, else the first time it is met.
bool move_once(std::unordered_set<const ModelObject *> &moved, const ModelObject *entity, int uses) {
  // An entity of one use has no second user to meet it through, so it skips the set. With three
  // uses the first insert returns true and the next two false. Nothing is recorded for one use, so
  // callers must reach that single user only once.
  if (uses < 2) return true;
  return moved.insert(entity).second;
}

void move_curve(CurveEntity *curve, const Transform *t) {
  if (curve == nullptr || !move_once(g_moved->curves, curve, curve->uses())) return;
  // The attributes are told while the curve is still in its old position.
  notify_transform(curve, t);
  curve->transform(t);
}

std::vector<HalfEdge *> loop_ring(Loop *loop) {
  return half_edge_next_ring(loop->first_half_edge, MSG_TOPOLOGY_LIST_TOO_LONG);
}

std::vector<HalfEdge *> partner_ring(Edge *edge) {
  return half_edge_partner_ring(edge->half_edge, MSG_TOPOLOGY_LIST_TOO_LONG);
}

void reverse_partner_ring(Edge *edge) {
  const std::vector<HalfEdge *> ring = partner_ring(edge);
  const std::size_t count = ring.size();
  // A ring of one or two reads the same in both directions.
  if (count < 3) return;
  // Each member gets its predecessor as partner: a to b to c to a becomes a to c to b to a. Adding
  // count before subtracting 1 keeps the unsigned index from wrapping at i = 0. The ring was
  // copied first, so relinking does not disturb the loop.
  for (std::size_t i = 0; i < count; ++i) ring[i]->set_partner(ring[(i + count - 1) % count]);
}

// Edges owned by a shell without faces of their own hang off the shell's face vertices (and off
// each other's vertices); their half-edges are in no loop or wire, so the face walk misses them.
void transform_shell_edges(Shell *shell, const Transform *t) {
  std::vector<Vertex *> pending;
  std::unordered_set<const Vertex *> seen_vertices;
  std::unordered_set<const HalfEdge *> seen_half_edges;
  // Each vertex enters pending once, so edges that close a cycle do not keep the search going.
  auto visit_vertex = [&](Vertex *vertex) {
    if (vertex != nullptr && seen_vertices.insert(vertex).second) pending.push_back(vertex);
  };
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      for (HalfEdge *member : loop_ring(loop)) visit_vertex(member->start_vertex());
    }
  }
  while (!pending.empty()) {
    Vertex *vertex = pending.back();
    pending.pop_back();
    const int count = vertex->edge_count();
    for (int i = 0; i < count; ++i) {
      Edge *edge = vertex->edge(i);
      if (edge == nullptr || edge->half_edge == nullptr) continue;
      for (HalfEdge *member : partner_ring(edge)) {
        // A half-edge of another shell is skipped and its end vertices are not followed from here.
        // One of this shell can be met again from the edge's other vertex, where seen_half_edges
        // prevents a second move.
        if (member->shell() != shell || !seen_half_edges.insert(member).second) continue;
        transform_half_edge_geometry(member, t);
        visit_vertex(edge->start_vertex);
        visit_vertex(edge->end_vertex);
      }
    }
  }
}

void transform_loop(Loop *loop, const Transform *t, bool flip) {
  if (t != nullptr) loop->set_box(nullptr);
  notify_transform(loop, t);
  // The members come as a vector filled before any link changes, so swapping next and previous
  // below cannot derail the walk.
  for (HalfEdge *member : loop_ring(loop)) {
    transform_half_edge_geometry(member, t);
    if (!flip) continue;
    member->reverse();
    // Saved because set_next overwrites it. A loop a, b, c then runs a, c, b.
    HalfEdge *next = member->next;
    member->set_next(member->previous);
    member->set_previous(next);
  }
}

}  // namespace

void transform_vertex_point(Vertex *vertex, const Transform *t) {
  MovedEntitiesScope scope;
  // The vertex is notified even when t is null or its point has already moved through another
  // vertex.
  notify_transform(vertex, t);
  PointEntity *point = vertex->point;
  if (t == nullptr || point == nullptr || !move_once(g_moved->points, point, point->use_count)) return;
  notify_transform(point, t);
  point->transform(t);
}

void transform_half_edge_geometry(HalfEdge *half_edge, const Transform *t) {
  if (t == nullptr) return;
  MovedEntitiesScope scope;
  // A parameter curve that moves takes along the curve it refers to. That curve goes through the
  // same list as edge curves, so when it is shared, its other users do not move it again.
  if (ParamCurveEntity *param_curve = half_edge->param_curve;
      param_curve != nullptr && move_once(g_moved->param_curves, param_curve, param_curve->uses())) {
    notify_transform(param_curve, t);
    param_curve->transform(t);
    move_curve(param_curve->referenced_curve(), t);
  }
  Edge *edge = half_edge->edge;
  // The rest is work for the edge as a whole. Doing it from the first half-edge alone keeps an
  // edge with several half-edges from moving several times.
  if (edge == nullptr || edge->half_edge != half_edge) return;
  edge->set_box(nullptr);
  notify_transform(edge, t);
  // In a mirror image the partners follow one another around the edge in the opposite order.
  if (t->reflection != 0) reverse_partner_ring(edge);
  move_curve(edge->curve, t);
  // Several edges can meet at a vertex, and the one at index 0 moves its point. This matters for a
  // point of one use, which move_once does not list. The comparison of end_vertex with
  // start_vertex below serves the same purpose for a closed edge.
  if (edge->start_vertex != nullptr && edge->start_vertex->edge(0) == edge) transform_vertex_point(edge->start_vertex, t);
  if (edge->end_vertex != nullptr && edge->end_vertex != edge->start_vertex && edge->end_vertex->edge(0) == edge)
    transform_vertex_point(edge->end_vertex, t);
}

void transform_face_list(Face *first, const Transform *t, int reverse) {
  MovedEntitiesScope scope;
  const bool turn_over = reverse != 0;
  // Mirroring and turning over each reverse the loop direction, so together they cancel: flip is
  // true for a reflection alone or reverse alone, and false for both or neither. Without a
  // transform only reverse counts.
  const bool flip = t != nullptr ? ((t->reflection != 0) != turn_over) : turn_over;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = first; face != nullptr; face = face->next) {
    faces.step();
    if (t != nullptr) face->set_box(nullptr);
    notify_transform(face, t);
    SurfaceEntity *surface = face->surface;
    if (t != nullptr && surface != nullptr && move_once(g_moved->surfaces, surface, surface->uses())) {
      notify_transform(surface, t);
      surface->transform(t);
    }
    if (turn_over) {
      face->set_sense(face->sense() == 1 ? 0 : 1);
      if (face->sidedness() == 1) face->set_side_state(face->side_state() == 1 ? 0 : 1);
    }
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      transform_loop(loop, t, flip);
    }
  }
}

void transform_face_groups(FaceGroup *first, const Transform *t, int reverse) {
  MovedEntitiesScope scope;
  TopologyWalk groups(FaceGroup::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (FaceGroup *group = first; group != nullptr; group = group->next) {
    groups.step();
    if (t != nullptr) group->set_box(nullptr);
    notify_transform(group, t);
    // Own faces come first, then child groups by recursion. The nested calls find g_moved already
    // set, so a surface shared by two groups is still moved once.
    transform_face_list(group->first_own_face, t, reverse);
    transform_face_groups(group->first_child, t, reverse);
  }
}

void transform_wire(Wire *wire, const Transform *t) {
  MovedEntitiesScope scope;
  if (t != nullptr) wire->set_box(nullptr);
  notify_transform(wire, t);
  std::vector<HalfEdge *> pending;
  std::unordered_set<const HalfEdge *> seen;
  // Each half-edge is queued once, so a closed wire does not keep the walk going round.
  auto visit = [&](HalfEdge *half_edge) {
    if (half_edge != nullptr && seen.insert(half_edge).second) pending.push_back(half_edge);
  };
  visit(wire->first_half_edge);
  while (!pending.empty()) {
    HalfEdge *half_edge = pending.back();
    pending.pop_back();
    transform_half_edge_geometry(half_edge, t);
    visit(half_edge->next);
    visit(half_edge->previous);
    visit(half_edge->partner);
  }
}

void body_apply_transform(Body *body, const Transform *t) {
  if (body == nullptr) return;
  TransformEntity *placement = body->transform;
  if (t != nullptr) {
    notify_transform(body, t);
    if (placement == nullptr) {
      placement = new TransformEntity();
      body->set_transform(placement);
    }
    // compose changes the entity in place, so backup has to come first.
    placement->backup();
    placement->compose(t);
    return;
  }
  if (placement == nullptr) return;
  Transform inverse;
  // Taking a placement away moves the body by its inverse, which is what the attributes are told.
  // Inverting first means that a placement without an inverse raises its error before the body has
  // changed.
  transform_inverse(placement->transform(), inverse);
  notify_transform(body, &inverse);
  body->set_transform(nullptr);
  placement->lose();
}

int body_apply_transform_checked(ModelObject *object, const Transform *t) {
  if (!topology_is<Body>(object)) return 0;
  body_apply_transform(static_cast<Body *>(object), t);
  return 1;
}

void body_set_transform_entity(Body *body, TransformEntity *placement, int reverse) {
  TransformEntity *current = body->transform;
  if (placement == current && reverse == 0) return;
  Transform move;
  const Transform *t = nullptr;
  // The geometry moves by the current placement followed by the inverse of the new one. With a
  // current shift of 5 and a new one of 2, a point at 1 lies at 6 in space; it moves by 3 to 4,
  // and 4 + 2 is 6 again. Without a current placement it would move by -2, without a new one by 5.
  if (placement != current && placement != nullptr) {
    Transform inverse;
    transform_inverse(placement->transform(), inverse);
    if (current != nullptr) {
      // Composed while current still holds the old transform, which the next line overwrites.
      transform_compose(move, current->transform(), &inverse);
      current->set_transform(placement->transform());
    } else {
      move = inverse;
      body->set_transform(new TransformEntity(placement->transform()));
    }
    t = &move;
  } else if (placement != current) {
    // Copied by value, because current is lost below while the walk still needs its transform.
    move = *current->transform();
    t = &move;
    body->set_transform(nullptr);
    current->lose();
  }
  if (trace_body_transform.at(TRACE_CALLS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "body transform: %s geometry, reverse %d\n", t != nullptr ? "moving" : "keeping",
                 reverse);

  // Held for the whole walk, so that a curve shared by a face and a wire moves once. Scopes in the
  // separate walkers would forget it in between.
  MovedEntitiesScope scope;
  // The old box describes the geometry before the move; turning over alone leaves it valid.
  if (t != nullptr) body->set_box(nullptr);
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    if (t != nullptr) region->set_box(nullptr);
    notify_transform(region, t);
    TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shells.step();
      if (t != nullptr) shell->set_box(nullptr);
      notify_transform(shell, t);
      transform_face_list(shell->first_ungrouped_face, t, reverse);
      transform_face_groups(shell->first_group, t, reverse);
      // These edges lie in no loop and have no face to turn over, so without a transform there is
      // nothing to do.
      if (t != nullptr) transform_shell_edges(shell, t);
    }
  }
  TopologyWalk wires(Wire::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) {
    wires.step();
    transform_wire(wire, t);
  }
}

int body_set_transform_entity_checked(ModelObject *object, TransformEntity *placement, int reverse) {
  if (!topology_is<Body>(object)) return 0;
  body_set_transform_entity(static_cast<Body *>(object), placement, reverse);
  return 1;
}
