/*
 * Adds one edge to a face or wire boundary and mends the loops, faces, shells and regions that the
 * change joins or divides. A spur puts the two half-edges of one edge into the ring after a given
 * half-edge. A join checks its input, then welds two near vertices or builds an edge, and from
 * there splits the face or passes the relinked ring to join_loops. That ring must be complete by
 * then, since join_loops relabels half-edges by walking it. Both operations end in finish_edge.
 */
#include "operations/building/edge_from_geometry.h"

#include <cstdio>

#include "model/objects/class_type_codes.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/faces/face_surface_assignment.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"

TraceOption trace_edge_from_geometry("edge_from_geometry");

namespace {

// Null when the level is off and also when there is no debug file, so callers need one pointer
// test.
FILE *trace_at(unsigned level) { return trace_edge_from_geometry.at(level) ? g_debug_file : nullptr; }

// %p needs a void pointer, and a variadic call does not convert the argument by itself.
const void *address(const void *object) { return object; }

void trace_case(const char *what, const HalfEdge *forward, const HalfEdge *backward) {
  if (FILE *out = trace_at(30))
    std::fprintf(out, "edge_from_geometry: %s, half-edges %p and %p\n", what, address(forward), address(backward));
}

// With no_align set, the vertices are assigned again unchanged, for the setters' effect of
// dropping the cached parameter range. Otherwise the curves are fitted to the vertices, so both
// end vertices must be final before this is called.
void finish_edge(Edge *edge, int no_align) {
  if (no_align != 0) {
    edge->set_start_vertex(edge->start_vertex);
    edge->set_end_vertex(edge->end_vertex);
  } else {
    edge_align_param_curves(edge);
  }
  if (FILE *out = trace_at(40)) {
    Interval range;
    edge->compute_param_range(&range);
    std::fprintf(out, "edge_from_geometry: edge %p curve %p range %g %g\n", address(edge), address(edge->curve),
                 range.low, range.high);
  }
}

void set_owner_like(HalfEdge *half_edge, const HalfEdge *model) {
  if (Loop *loop = model->loop())
    half_edge->set_loop(loop);
  else if (Wire *wire = model->wire())
    half_edge->set_wire(wire);
  else if (Shell *shell = model->shell())
    half_edge->set_shell(shell);
}

// Appends the list that starts at moved at the end of the list that starts at head (linked by
// next); an empty receiving list takes the moved list as it is.
template <class T, class SetHead>
void append_list(T *head, T *moved, SetHead set_head) {
  if (moved == nullptr) return;
  if (head == nullptr) {
    set_head(moved);
    return;
  }
  TopologyWalk walk(T::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  T *last = head;
  while (last->next != nullptr) {
    walk.step();
    last = last->next;
  }
  last->set_next(moved);
}

// A face list of a shell or group holds a face besides the given one.
bool holds_other_face(const Face *head, const Face *face) {
  return head != nullptr && (head != face || head->next != nullptr);
}

// The next link is read after apply returns, so apply may change a face's owner but must leave its
// next link alone.
template <class F>
void for_each_face(Face *head, F &&apply) {
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = head; face != nullptr; face = face->next) {
    walk.step();
    apply(face);
  }
}

// The ends are tested separately, so a closed edge with both ends at from is moved at both.
void replace_vertex(Edge *edge, Vertex *from, Vertex *into) {
  if (edge->start_vertex == from) edge->set_start_vertex(into);
  if (edge->end_vertex == from) edge->set_end_vertex(into);
}

// Moves every edge end at from, around the fan of half-edges that meet there, to into. The fan is
// walked back from first (ending at from) across partners; where a partner is missing (the edge
// of a sheet) it is walked on from first's next as well, so no edge keeps the lost vertex.
void merge_fan(HalfEdge *first, Vertex *from, Vertex *into) {
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *member = first;
  bool open = false;
  for (;;) {
    walk.step();
    replace_vertex(member->edge, from, into);
    if (member->partner == nullptr) {
      open = true;
      break;
    }
    // member ends at from, so its partner starts there and the partner's previous ends there
    // again: one step round the fan.
    member = member->partner->previous;
    if (member == nullptr) {
      open = true;
      break;
    }
    if (member == first) break;
  }
  if (!open) return;
  // This direction goes over half-edges that start at from. It needs first->next to be the old
  // neighbour still, which is why join_half_edges calls merge_fan before it relinks the ring.
  HalfEdge *start = first->next;
  member = start;
  while (member != nullptr) {
    walk.step();
    replace_vertex(member->edge, from, into);
    if (member->partner == nullptr) break;
    member = member->partner->next;
    if (member == start) break;
  }
}

// Works from the inside outwards: half-edges, loop, face, shell or group, region. When both loops
// bound the same face, such as an outer boundary bridged to a hole, the second loop goes and none
// of the later moves applies.
void join_loops(HalfEdge *result, HalfEdge *back, Loop *first_loop, Loop *second_loop) {
  Face *first_face = first_loop->face;
  Face *second_face = second_loop->face;
  {
    // Going back from back to result passes what came from the second loop. With 3 half-edges in
    // the first loop, 4 in the second and a new edge, the ring has 9 and the walk relabels 6:
    // back, the 4, and result. After a merge the ring has 7, and back and result are first's old
    // next and first itself.
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    HalfEdge *member = back;
    for (;;) {
      walk.step();
      member->set_loop(first_loop);
      if (member == result) break;
      member = member->previous;
      if (member == nullptr) raise_error(MSG_TOPOLOGY_RING_BROKEN);
    }
  }
  // What the second loop's owners hold besides it is read before anything is taken apart.
  Shell *first_shell = first_face != nullptr ? first_face->shell : nullptr;
  FaceGroup *first_group = first_face != nullptr ? first_face->face_group : nullptr;
  Shell *second_shell = second_face != nullptr ? second_face->shell : nullptr;
  FaceGroup *second_group = second_face != nullptr ? second_face->face_group : nullptr;
  // Tells whether the list still has a face once second_face is gone; the moves below depend on
  // these flags so that they do not take over an emptied container.
  const bool shell_holds_more =
      second_shell != nullptr && holds_other_face(second_shell->first_ungrouped_face, second_face);
  const bool group_holds_more =
      second_group != nullptr && holds_other_face(second_group->first_own_face, second_face);
  Region *first_region = first_shell != nullptr ? first_shell->region : nullptr;
  Region *second_region = second_shell != nullptr ? second_shell->region : nullptr;
  const bool region_holds_more =
      second_region != nullptr && (second_region->first_shell != second_shell || second_shell->next != nullptr);

  // Unhooked before the face's loop list is read, so the loops moved below do not include it and
  // may be none.
  unhook_loop(second_loop);
  if (second_face != nullptr && first_face != nullptr && second_face != first_face) {
    // The second face's other loops bound the joined face now; a second face left without loops
    // goes, rather than stay in the model as a face with no boundary.
    Loop *moved = second_face->first_loop;
    for (Loop *loop = moved; loop != nullptr; loop = loop->next) loop->set_face(first_face);
    append_list(first_face->first_loop, moved, [first_face](Loop *head) { first_face->set_first_loop(head); });
    // The moved loops belong to first_face now; the head is cleared so that unhook_face cannot
    // reach them through the face being removed.
    second_face->set_first_loop(nullptr);
    unhook_face(second_face);
    first_face->set_box(nullptr);
  }

  // Of the moves into the first face's shell (or group), only the first that applies runs: a
  // second would find its source list already emptied and unhook that container again.
  bool shell_moved = false;
  // Owners are changed first, then the lists are joined, and the source is emptied before it is
  // unhooked. The other transfers below keep the same order.
  if (shell_holds_more && first_shell != nullptr && first_shell != second_shell) {
    Face *moved = second_shell->first_ungrouped_face;
    for_each_face(moved, [first_shell](Face *face) { face->set_shell(first_shell); });
    append_list(first_shell->first_ungrouped_face, moved,
                [first_shell](Face *head) { first_shell->set_first_face(head); });
    second_shell->set_first_face(nullptr);
    unhook_shell(second_shell);
    first_shell->set_box(nullptr);
    shell_moved = true;
  }
  bool group_moved = false;
  if (group_holds_more && first_group != nullptr && first_group != second_group) {
    Face *moved = second_group->first_own_face;
    for_each_face(moved, [first_group, first_shell](Face *face) {
      face->set_face_group(first_group);
      face->set_shell(first_shell);
    });
    append_list(first_group->first_own_face, moved, [first_group](Face *head) { first_group->set_first_face(head); });
    second_group->set_first_face(nullptr);
    unhook_face_group(second_group, second_shell);
    first_group->set_box(nullptr);
    group_moved = true;
  }
  if (!shell_moved && shell_holds_more && second_group == nullptr && first_group != nullptr) {
    Face *moved = second_shell->first_ungrouped_face;
    for_each_face(moved, [first_group, first_shell](Face *face) {
      face->set_face_group(first_group);
      face->set_shell(first_shell);
    });
    append_list(first_group->first_own_face, moved, [first_group](Face *head) { first_group->set_first_face(head); });
    second_shell->set_first_face(nullptr);
    unhook_shell(second_shell);
    first_group->set_box(nullptr);
  }
  if (!group_moved && group_holds_more && first_group == nullptr && first_shell != nullptr) {
    Face *moved = second_group->first_own_face;
    for_each_face(moved, [first_shell](Face *face) {
      face->set_face_group(nullptr);
      face->set_shell(first_shell);
    });
    append_list(first_shell->first_ungrouped_face, moved,
                [first_shell](Face *head) { first_shell->set_first_face(head); });
    second_group->set_first_face(nullptr);
    unhook_face_group(second_group, second_shell);
    first_shell->set_box(nullptr);
  }
  // The flag dates from before the moves, but the list head is read now, so a second shell
  // unhooked above is not carried along.
  if (region_holds_more && first_region != nullptr && first_region != second_region) {
    Shell *moved = second_region->first_shell;
    TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = moved; shell != nullptr; shell = shell->next) {
      walk.step();
      shell->set_region(first_region);
    }
    append_list(first_region->first_shell, moved, [first_region](Shell *head) { first_region->set_first_shell(head); });
    second_region->set_first_shell(nullptr);
    unhook_region(second_region);
    first_region->set_box(nullptr);
  }
}

}  // namespace

// In a ring a, b, c, d with after = a, the result is a, forward, backward, b, c, d: out to the tip
// and straight back. On a reused point's edge the ring is just forward and backward, each
// following the other.
HalfEdge *make_edge_from_geometry(HalfEdge *after, PointEntity *point, CurveEntity *curve, ModelObject *traced,
                                  ParamCurveEntity *forward_curve, ParamCurveEntity *backward_curve, int no_align) {
  if (FILE *out = trace_at(10))
    std::fprintf(out, "edge_from_geometry: spur after %p to point %p on curve %p, traced %p\n", address(after),
                 address(point), address(curve), address(traced));
  Vertex *corner = after->end_vertex();
  // Read before forward is built, since linking that in changes what follows after.
  HalfEdge *old_next = after->next;
  // Decided once, here: the curve and second vertex given to the edge below would make the same
  // test false.
  const bool reuse = after->edge->curve == nullptr && after->start_vertex() == after->end_vertex();
  auto *tip = new Vertex(point);
  Edge *edge;
  HalfEdge *forward;
  HalfEdge *back_next;
  if (reuse) {
    edge = after->edge;
    edge->set_end_vertex(tip);
    edge->set_curve(curve);
    edge->set_sense(0);
    // No Edge is constructed on this path, so the new vertex has to be told its edge explicitly.
    tip->set_edge(edge);
    forward = after;
    back_next = after;
  } else {
    edge = new Edge(corner, tip, curve, 0);
    forward = new HalfEdge(edge, 0, after, nullptr);
    back_next = old_next;
  }
  auto *backward = new HalfEdge(edge, 1, forward, back_next);
  trace_case(reuse ? "spur on the point's edge" : "spur on a new edge", forward, backward);
  if (forward_curve != nullptr) forward->set_param_curve(forward_curve);
  if (backward_curve != nullptr) backward->set_param_curve(backward_curve);
  set_owner_like(forward, after);
  set_owner_like(backward, after);
  finish_edge(edge, no_align);
  return forward;
}

HalfEdge *join_half_edges(HalfEdge *first, HalfEdge *second, CurveEntity *curve, SurfaceEntity *surface,
                          ParamCurveEntity *forward_curve, ParamCurveEntity *backward_curve, int no_align) {
  if (FILE *out = trace_at(10))
    std::fprintf(out, "edge_from_geometry: join %p to %p on curve %p\n", address(first), address(second),
                 address(curve));
  Loop *first_loop = first->loop();
  Loop *second_loop = second->loop();
  if (first_loop == nullptr || second_loop == nullptr) raise_error(MSG_JOIN_HALF_EDGE_NOT_IN_LOOP);
  Vertex *from = first->end_vertex();
  Vertex *to = second->start_vertex();
  const bool same_vertex = from == to;
  const bool same_loop = first_loop == second_loop;
  // The backward half-edge of a closed edge would be a ring of its own joining nothing, and the
  // walk that gives the joined loop its half-edges would not end.
  if (same_vertex && !same_loop) raise_error(MSG_JOIN_SAME_HALF_EDGE);
  // A gap of exactly g_resolution still gets an edge, and so does a pair where a vertex has no
  // point, as no distance can be measured there.
  bool merge = false;
  if (!same_vertex && from->point != nullptr && to->point != nullptr) {
    Vector3 gap;
    point3_diff(gap, from->point->position, to->point->position);
    merge = vec3_length(gap) < g_resolution;
  }
  HalfEdge *after_first = same_vertex ? nullptr : first->next;
  HalfEdge *before_second = same_vertex ? nullptr : second->previous;
  if (!same_vertex && (after_first == nullptr || before_second == nullptr)) raise_error(MSG_TOPOLOGY_RING_BROKEN);

  HalfEdge *result;
  HalfEdge *back;
  Edge *edge = nullptr;
  if (merge) {
    result = first;
    back = after_first;
    merge_fan(first, from, to);
    after_first->set_previous(before_second);
    before_second->set_next(after_first);
    first->set_next(second);
    second->set_previous(first);
    // The surviving vertex takes over the edges listed at from before from is dropped; an edge
    // listed at both is not added twice.
    for (int i = 0; i < from->edge_count(); ++i)
      if (to->has_edge(from->edge(i)) == 0) to->add_edge(from->edge(i));
    from->lose();
    trace_case("vertices merged", result, back);
  } else {
    edge = new Edge(from, to, curve, 0);
    result = new HalfEdge(edge, 0, first, second);
    back = new HalfEdge(edge, 1, before_second, after_first);
    // At one shared vertex the backward half-edge was made without neighbours, so it becomes a
    // ring of one, while result alone goes between first and second.
    if (same_vertex) {
      back->set_next(back);
      back->set_previous(back);
    }
    back->set_loop(first_loop);
    if (forward_curve != nullptr) result->set_param_curve(forward_curve);
    if (backward_curve != nullptr) back->set_param_curve(backward_curve);
    trace_case(same_vertex ? "closed edge at one vertex" : "new edge", result, back);
  }

  // Within one loop the relinking has made two rings. For a, b, c, d with first = a, second = d
  // and a new edge, they are a, result, d and b, c, back. The old loop keeps the ring through
  // back, whichever half-edge it started at before, and the old face keeps its other loops.
  if (same_loop) {
    first_loop->set_first_half_edge(back);
    Face *old_face = first_loop->face;
    Shell *shell = old_face != nullptr ? old_face->shell : nullptr;
    auto *loop = new Loop(result, nullptr);
    auto *face = new Face(loop, shell != nullptr ? shell->first_ungrouped_face : nullptr, surface, 0);
    if (shell != nullptr) {
      shell->set_first_face(face);
      face->set_shell(shell);
    }
  } else {
    join_loops(result, back, first_loop, second_loop);
  }
  // After a merge this is first's own edge, whose end has moved to the other vertex and whose
  // curve may need fitting to it.
  finish_edge(result->edge, no_align);
  return result;
}
