/*
 * Splits a face whose loops share edges among themselves into several faces by moving loops from
 * one face to another. A first scan lists the loops with a half-edge whose partner lies on the
 * same face; they are then taken in turn, each on the face that holds it at that moment. Either
 * the loops outside it leave together for a new face, or the loop itself leaves. New faces made
 * here go through split_off, which links them into the list and only then announces them. Loops
 * round a doubly closed surface are set aside until the other splits are done.
 */
#include "operations/boolean/imprint/imprint_region_edges.h"

#include <algorithm>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "model/attributes/attribute.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/faces/face_split.h"
#include "operations/boolean/imprint/imprint_fan.h"
#include "operations/boolean/imprint/imprint_loops.h"
#include "operations/faces/loop_surface_shape.h"
#include "operations/faces/point_in_face.h"
#include "operations/faces/surface_local_shape.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned REGION_TRACE = 35;

std::vector<HalfEdge *> loop_ring(const Loop *loop) {
  return half_edge_next_ring(loop->first_half_edge, MSG_TOPOLOGY_RING_BROKEN);
}

void unlink_loop(Face *face, Loop *loop) {
  face_unlink_loop(face, loop);
  loop->set_next(nullptr);
}

// A new face on face's surface with its flags holding loops, just before face in the list that
// holds face, announced as split from it.
Face *split_off(Face *face, Loop *loops) {
  auto *made = new Face(face, loops, 0);
  FaceGroup *group = face->face_group;
  Shell *shell = face->shell;
  // The list starts with the group's own faces when face is in a group, otherwise with the shell's
  // ungrouped faces. It is singly linked: if face is the head, the new face becomes the head,
  // otherwise the predecessor of face has to be searched for.
  Face *head = group != nullptr ? group->first_own_face : (shell != nullptr ? shell->first_ungrouped_face : nullptr);
  if (head == face) {
    if (group != nullptr) {
      group->set_first_face(made);
    } else {
      shell->set_first_face(made);
    }
  } else {
    TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Face *before = head; before != nullptr; before = before->next) {
      walk.step();
      if (before->next == face) {
        before->set_next(made);
        break;
      }
    }
  }
  made->set_next(face);
  notify_split(face, made);
  if (trace_imprint.at(REGION_TRACE) && g_debug_file != nullptr) {
    std::fputs("imprint: face split\n", g_debug_file);
    topology_print_ref(g_debug_file, "new", made, 0);
    topology_print_ref(g_debug_file, "from", face, 0);
  }
  return made;
}

// Every edge of the loop is on a curve that can be classified against (not an end-data curve), or
// is a point edge.
bool loop_can_hold_others(const Loop *loop) {
  for (HalfEdge *member : loop_ring(loop)) {
    const Edge *edge = member->edge;
    if (edge->curve == nullptr) {
      if (edge->start_vertex != edge->end_vertex) return false;
      continue;
    }
    const CurveDef *curve = edge->curve->definition();
    if (curve == nullptr || curve->kind() == CURVE_END_DATA) return false;
  }
  return true;
}

// Comparing start vertices is enough, because the end of each half-edge in a ring is the start of
// the next one.
bool touches(const Loop *a, const Loop *b) {
  const std::vector<HalfEdge *> ring_a = loop_ring(a);
  for (HalfEdge *q : loop_ring(b))
    for (HalfEdge *l : ring_a)
      if (q->edge == l->edge || q->start_vertex() == l->start_vertex()) return true;
  return false;
}

// The half-edge's parameter point at its start, when it has a parameter curve: at the edge's start
// parameter, or at minus its end parameter for a half-edge that runs the edge backwards.
bool start_param_point(HalfEdge *half_edge, Param2 *out) {
  if (half_edge->param_curve == nullptr || half_edge->edge == nullptr) return false;
  ParamCurveDef curve;
  half_edge->param_curve->definition(&curve);
  if (curve.implementation() == nullptr) return false;
  double t = 0.0;
  if (half_edge->sense == 0) {
    half_edge->edge->start_param(&t);
  } else {
    // The half-edge runs against the edge here: for an edge from 2 to 5 it starts at the edge's
    // end, and its curve is evaluated at -5.
    half_edge->edge->end_param(&t);
    t = -t;
  }
  curve.uv_at(out, t);
  return true;
}

}  // namespace

Face *imprint_split_inner_loops(Loop *loop, SurfaceLocalShape *shape, int shape_valid) {
  Face *face = loop->face;
  // The box is dropped before it is known whether a loop will move, so a null return also leaves
  // the face without one.
  face->set_box(nullptr);
  // Loops are gathered first and unlinked after the walk, since unlink_loop clears the next link
  // that the walk follows.
  std::vector<Loop *> going;
  TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *other = face->first_loop; other != nullptr; other = other->next) {
    walk.step();
    if (other == loop) continue;
    // A loop sharing an edge or vertex may have its test point on the boundary of loop, so it is
    // sent away without asking point_in_loop.
    if (touches(loop, other)) {
      going.push_back(other);
      continue;
    }
    if (shape_valid == 0) {
      loop_surface_shape(shape, loop);
      shape_valid = 1;
    }
    HalfEdge *first = other->first_half_edge;
    const Vertex *start = first != nullptr ? first->start_vertex() : nullptr;
    if (start == nullptr || start->point == nullptr) raise_error(MSG_TOPOLOGY_VERTEX_NO_POINT);
    Param2 hint;
    const bool hinted = start_param_point(first, &hint);
    if (point_in_loop(&start->point->position, loop, nullptr, shape, hinted ? &hint : nullptr) != PIF_INSIDE)
      going.push_back(other);
  }
  if (going.empty()) return nullptr;
  Loop *chain = nullptr;
  // Each loop is put in front of the chain, so a, b, c gathered in that order reach the new face
  // as c, b, a.
  for (Loop *other : going) {
    unlink_loop(face, other);
    other->set_next(chain);
    chain = other;
  }
  return split_off(face, chain);
}

void imprint_region_edges(Face *face) {
  std::vector<Loop *> listed;
  auto list_once = [&listed](Loop *loop) {
    if (std::find(listed.begin(), listed.end(), loop) == listed.end()) listed.push_back(loop);
  };
  TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    walk.step();
    for (HalfEdge *member : loop_ring(loop)) {
      const HalfEdge *partner = member->partner;
      // No partner, or a ring of one, means the edge is not shared. A partner in the same loop
      // does count, so a loop that uses one edge twice is listed too.
      if (partner == nullptr || partner == member) continue;
      if (partner->owner == nullptr) raise_error(MSG_IMPRINT_PARTNER_WITHOUT_OWNER);
      Loop *other = partner->loop();
      if (other != nullptr && other->face == face) {
        list_once(loop);
        list_once(other);
      }
    }
  }
  const bool doubly_closed = face->surface != nullptr && surface_is_doubly_closed(face->surface->definition()) != 0;
  std::vector<Loop *> round_surface;
  bool passed_round = false;
  // A loop is examined on the face that holds it now: a split made for an earlier loop may have
  // moved it to a new face with the rest of the loops it is to be separated from.
  for (size_t i = 0; i < listed.size(); ++i) {
    Loop *loop = listed[i];
    Face *holder = loop->face;
    SurfaceLocalShape shape(SHAPE_UNCLASSIFIED);
    int shape_valid = 0;
    if (doubly_closed) {
      loop_surface_shape(&shape, loop);
      shape_valid = 1;
      if (shape.first_side == 3 && shape.second_side == 3) {
        round_surface.push_back(loop);
        passed_round = true;
        continue;
      }
    }
    // Once a loop has been set aside, this shortcut is off for the listed loops after it,
    // whichever face holds them.
    if (!passed_round) {
      // The last listed loop of its face has nothing left to be split from.
      bool later = false;
      // If A and B share an edge on one face and A sends B to a new face, B then finds no later
      // listed loop on its holder and is skipped.
      for (size_t j = i + 1; j < listed.size() && !later; ++j) later = listed[j] != loop && listed[j]->face == holder;
      if (!later) continue;
    }
    if (loop_can_hold_others(loop)) {
      imprint_split_inner_loops(loop, &shape, shape_valid);
    } else {
      unlink_loop(holder, loop);
      holder->set_box(nullptr);
      split_off(holder, loop);
    }
  }
  std::vector<Face *> closed_faces;
  // loop->face is read only now, because the splits above may have moved a loop that was set
  // aside. Two such loops on one face enter it once, so it is not split twice.
  for (Loop *loop : round_surface)
    if (std::find(closed_faces.begin(), closed_faces.end(), loop->face) == closed_faces.end())
      closed_faces.push_back(loop->face);
  for (Face *closed : closed_faces) face_split_closed_surface(closed);
}
