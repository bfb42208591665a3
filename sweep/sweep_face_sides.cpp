/*
 * Rebuilds the boundary of a face as new topology, so that a face used from both sides can be
 * swept as two one-sided ones. The split copies the face first and then reverses the copy, which
 * leaves the two results sharing edges and a surface entity. The source face is then taken out of
 * its shell and deleted, the pair goes in at the head of the shell's face list, and the old
 * neighbours are stitched to the copy. Source half-edges and their copies travel in two lists
 * whose equal indices belong together.
 */
#include "sweep/sweep_face_sides.h"

#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/objects/outside_operations.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "operations/stitching/stitch_join.h"
#include "sweep/sweep_close_ring.h"
#include "sweep/sweep_queries.h"

namespace {

// Parameter curves on a surface that needs them are made afresh for the new half-edges.
void make_param_curves(Face *face) {
  // Has to run once the loops hang on the face and their rings are closed, since it walks both.
  const SurfaceDef *surface = face->surface != nullptr ? face->surface->definition() : nullptr;
  if (surface == nullptr || surface->needs_param_curves() == 0) return;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next)
    for (HalfEdge *half_edge : sweep_ring_half_edges(loop->first_half_edge)) half_edge_make_param_curve(&half_edge, 1);
}

void link_ring(std::vector<HalfEdge *> &ring) {
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    // The modulo closes the ring: of three half-edges the last runs on to the first, and a single
    // one is linked to itself.
    ring[i]->set_next(ring[(i + 1) % n]);
    ring[(i + 1) % n]->set_previous(ring[i]);
  }
}

}  // namespace

Face *sweep_copy_face_fresh(Face *face, ObjectList *new_half_edges, ObjectList *old_half_edges, int collect,
                            HalfEdge **out, const HalfEdge *wanted) {
  const SurfaceDef *surface = face->surface != nullptr ? face->surface->definition() : nullptr;
  auto *copy = new Face(nullptr, nullptr, surface != nullptr ? surface_def_make_entity(surface) : nullptr, face->sense());
  Loop *last_loop = nullptr;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    const std::vector<HalfEdge *> source = sweep_ring_half_edges(loop->first_half_edge);
    std::vector<HalfEdge *> made;
    Vertex *first_vertex = new Vertex(new PointEntity(half_edge_start(source.front())));
    Vertex *start = first_vertex;
    for (size_t i = 0; i < source.size(); ++i) {
      const HalfEdge *old = source[i];
      // The last half-edge ends at the vertex the first one starts from, so a triangle gets three
      // vertices and a ring of one closed edge gets one.
      const bool closes = i + 1 == source.size() || old->start_vertex() == old->end_vertex();
      Vertex *end = closes ? first_vertex : new Vertex(new PointEntity(half_edge_end(old)));
      const CurveDef *curve = old->edge->curve != nullptr ? old->edge->curve->definition() : nullptr;
      CurveEntity *entity = curve != nullptr ? curve_def_make_entity(curve) : nullptr;
      // The half-edge runs from start to end; its edge runs that way for sense 0.
      auto *edge = old->sense == 0 ? new Edge(start, end, entity, old->edge->sense)
                                   : new Edge(end, start, entity, old->edge->sense);
      auto *half_edge = new HalfEdge(edge, old->sense, nullptr, nullptr);
      made.push_back(half_edge);
      if (old == wanted) *out = half_edge;
      if (collect != 0 && old->partner != nullptr) {
        // Both lists grow in step; the split later pairs them by index.
        old_half_edges->add(const_cast<HalfEdge *>(old));
        new_half_edges->add(half_edge);
      }
      start = end;
    }
    link_ring(made);
    auto *new_loop = new Loop(made.front(), nullptr);
    new_loop->set_face(copy);
    if (last_loop != nullptr)
      last_loop->set_next(new_loop);
    else
      copy->set_first_loop(new_loop);
    last_loop = new_loop;
  }
  make_param_curves(copy);
  return copy;
}

Face *sweep_reversed_face(Face *face, HalfEdge **out, const HalfEdge *wanted) {
  // The surface entity itself is shared, not copied; the flipped sense alone turns the face round.
  auto *reversed = new Face(nullptr, nullptr, face->surface, face->sense() == 0 ? 1 : 0);
  Loop *last_loop = nullptr;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    const std::vector<HalfEdge *> source = sweep_ring_half_edges(loop->first_half_edge);
    // The same edges the other way: the ring runs backwards.
    std::vector<HalfEdge *> made;
    for (auto it = source.rbegin(); it != source.rend(); ++it) {
      // Going backwards with the sense flipped keeps the ring head to tail: a, b, c becomes c, b,
      // a, and the reversed c ends where the reversed b starts.
      auto *half_edge = new HalfEdge((*it)->edge, (*it)->sense == 0 ? 1 : 0, nullptr, nullptr);
      made.push_back(half_edge);
      if (*it == wanted) *out = half_edge;
    }
    link_ring(made);
    auto *new_loop = new Loop(made.front(), nullptr);
    new_loop->set_face(reversed);
    if (last_loop != nullptr)
      last_loop->set_next(new_loop);
    else
      reversed->set_first_loop(new_loop);
    last_loop = new_loop;
  }
  make_param_curves(reversed);
  return reversed;
}

void sweep_split_double_sided_face(HalfEdge **profile, int side, ObjectList *new_half_edges,
                                   ObjectList *old_half_edges) {
  Face *face = (*profile)->loop()->face;
  Shell *shell = face->shell;
  HalfEdge *copy_profile = nullptr, *reversed_profile = nullptr;
  // The copy comes first because the reverse is built on its edges; copy_profile carries the
  // profile half-edge through to its counterpart in the reverse.
  Face *copy = sweep_copy_face_fresh(face, new_half_edges, old_half_edges, 1, &copy_profile, *profile);
  Face *reversed = sweep_reversed_face(copy, &reversed_profile, copy_profile);
  // The neighbours across the face's edges stay; the face goes.
  std::vector<HalfEdge *> neighbours;
  // The partners are read here, while the old half-edges still exist; the detaching and deletion
  // below take them away.
  for (int i = 0; i < old_half_edges->count(); ++i) neighbours.push_back(static_cast<HalfEdge *>(old_half_edges->get(i))->partner);
  face_detach_from_shell(face);
  face->set_shell(nullptr);
  face->set_face_group(nullptr);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next)
    sweep_detach_loop_half_edges(loop, nullptr, nullptr, nullptr);
  delete_object_tree(face);
  // The two sides take its place in the shell.
  reversed->set_next(shell->first_ungrouped_face);
  // The shell's list then starts with the copy, followed by its reverse and the ungrouped faces
  // that remained.
  copy->set_next(reversed);
  shell->set_first_face(copy);
  copy->set_shell(shell);
  reversed->set_shell(shell);
  *profile = side != 0 ? reversed_profile : copy_profile;
  // neighbours[i] came from old half-edge i, whose copy is new half-edge i, so both lists must
  // hold this call's pairs from index 0.
  for (size_t i = 0; i < neighbours.size(); ++i)
    body_stitch_join_edges(neighbours[i], static_cast<HalfEdge *>(new_half_edges->get(static_cast<int>(i))), nullptr, 1);
}
