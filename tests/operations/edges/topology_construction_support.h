#pragma once
// Small models for the tests of face and edge construction: line curves, planes, wire bodies
// through points, one-face sheets made from them, and counts of what a body holds.

#include <algorithm>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"
#include "operations/edges/wire_building.h"

namespace topology_construction {

inline CurveEntity *line_between(const Point3 &a, const Point3 &b) {
  const UnitVector3 direction(Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
  return new LineCurve(&a, &direction);
}

inline PlaneDef plane_through(const Point3 &root, const Vector3 &normal) { return PlaneDef(&root, &normal); }

// A wire body through the points, with lines between consecutive points (and back to the first).
inline Body *polyline_body(const std::vector<Point3> &corners, bool closed, Body *body = nullptr) {
  std::vector<PointEntity *> points;
  std::vector<CurveEntity *> curves;
  const int count = static_cast<int>(corners.size());
  for (int i = 0; i < count; ++i) {
    points.push_back(new PointEntity(corners[i]));
    if (i + 1 < count || closed) curves.push_back(line_between(corners[i], corners[(i + 1) % count]));
  }
  return make_wire_body(body, closed ? 1 : 0, count, points.data(), curves.data());
}

inline const std::vector<Point3> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The half-edges of a ring along next, at most limit of them.
inline std::vector<HalfEdge *> ring_of(HalfEdge *first, int limit = 64) {
  std::vector<HalfEdge *> ring;
  HalfEdge *member = first;
  while (member != nullptr && static_cast<int>(ring.size()) < limit) {
    ring.push_back(member);
    member = member->next;
    if (member == first) break;
  }
  return ring;
}

// True when the ring along next comes back to its start, and previous undoes next all round.
inline bool ring_is_closed(HalfEdge *first) {
  std::vector<HalfEdge *> ring = ring_of(first);
  if (ring.empty() || ring.back()->next != first) return false;
  for (HalfEdge *member : ring)
    if (member->next == nullptr || member->next->previous != member) return false;
  return true;
}

struct BodyCounts {
  int regions = 0, shells = 0, faces = 0, loops = 0, half_edges = 0;
  std::vector<Edge *> edges;
  std::vector<Vertex *> vertices;
  std::vector<Face *> face_list;
  std::vector<Loop *> loop_list;
};

// Everything reachable from the body's regions down to the vertices, each object once.
inline BodyCounts count_body(const Body *body) {
  BodyCounts counts;
  auto add_once = [](auto &list, auto *object) {
    if (object != nullptr && std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
  };
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    ++counts.regions;
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      ++counts.shells;
      for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
        ++counts.faces;
        counts.face_list.push_back(face);
        for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
          ++counts.loops;
          counts.loop_list.push_back(loop);
          for (HalfEdge *member : ring_of(loop->first_half_edge)) {
            ++counts.half_edges;
            add_once(counts.edges, member->edge);
            add_once(counts.vertices, member->edge->start_vertex);
            add_once(counts.vertices, member->edge->end_vertex);
          }
        }
      }
    }
  }
  return counts;
}

// The half-edges of the edge's partner ring.
inline int partner_count(const Edge *edge) {
  int count = 0;
  const HalfEdge *member = edge->half_edge;
  while (member != nullptr && count < 16) {
    ++count;
    member = member->partner;
    if (member == edge->half_edge) break;
  }
  return count;
}

// V - E + F - (L - F) - 2 S over the body's faces, with the free boundaries' cycles counted as the
// holes they are: zero for shells without handles.
inline int euler_excess(const Body *body) {
  const BodyCounts c = count_body(body);
  int free_cycles = 0;
  std::vector<HalfEdge *> seen;
  for (Loop *loop : c.loop_list)
    for (HalfEdge *h : ring_of(loop->first_half_edge)) {
      if (h->partner != nullptr && h->partner != h) continue;
      if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
      // Walk the free boundary: from h's end, turn to the next free half-edge round the vertex.
      ++free_cycles;
      HalfEdge *at = h;
      for (int guard = 0; guard < 64 && std::find(seen.begin(), seen.end(), at) == seen.end(); ++guard) {
        seen.push_back(at);
        HalfEdge *step = at->next;
        while (step->partner != nullptr && step->partner != step) step = step->partner->next;
        at = step;
      }
    }
  return static_cast<int>(c.vertices.size()) - static_cast<int>(c.edges.size()) + free_cycles + c.faces -
         (static_cast<int>(c.loop_list.size()) - c.faces) - 2 * c.shells;
}

}  // namespace topology_construction
