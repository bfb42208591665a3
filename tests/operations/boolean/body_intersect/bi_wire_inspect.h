#pragma once
// Reading an intersection wire body in the driver's tests: its wires, edges, vertices and lengths,
// the shell relations it carries, the attributes on its half-edges, and checks that a run left no
// hits behind on the bodies. A change-log step must be open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/attribute.h"
#include "model/attributes/data_attribute.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell_relation.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/values/interval.h"
#include "surfint/records/ssi_intersect.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace bi_wire_inspect {

using namespace bi_driver_fixture;

constexpr double PI = 3.14159265358979323846;
constexpr double CLOSE = 1e-9;

inline double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

template <class T>
inline T *system_attribute(const ModelObject *object, int type) {
  return static_cast<T *>(find_attribute(object, g_type_system_attribute, type, -1, -1));
}

inline std::vector<Wire *> wires_of(const Body *body) {
  std::vector<Wire *> wires;
  for (Wire *w = body->first_wire; w != nullptr && wires.size() < 64; w = w->next) wires.push_back(w);
  return wires;
}

// The distinct edges of the wire's connected piece: every half-edge reached from its first one
// through next, previous and partner links (a wire branches where three or more edges meet).
inline std::vector<Edge *> edges_of(const Wire *wire) {
  std::vector<HalfEdge *> reached;
  std::vector<Edge *> edges;
  auto reach = [&](HalfEdge *h) {
    if (h != nullptr && reached.size() < 1024 && std::find(reached.begin(), reached.end(), h) == reached.end())
      reached.push_back(h);
  };
  reach(wire->first_half_edge);
  for (size_t i = 0; i < reached.size(); ++i) {
    HalfEdge *h = reached[i];
    if (std::find(edges.begin(), edges.end(), h->edge) == edges.end()) edges.push_back(h->edge);
    reach(h->next);
    reach(h->previous);
    reach(h->partner);
  }
  return edges;
}

inline double edge_length(Edge *edge) {
  if (edge->curve == nullptr) return 0.0;
  std::unique_ptr<CurveDef> curve(edge->curve->transformed_definition(nullptr, 0));
  Interval range;
  edge->param_range(&range);
  const double low = edge->sense == 0 ? range.low : -range.high;
  const double high = edge->sense == 0 ? range.high : -range.low;
  return curve->length_between(low, high);
}

inline std::vector<Vertex *> vertices_of(const std::vector<Edge *> &edges) {
  std::vector<Vertex *> vertices;
  for (Edge *e : edges)
    for (Vertex *v : {e->start_vertex, e->end_vertex})
      if (std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
  return vertices;
}

inline const ShellRelation *relations_of(const Body *wire_body) {
  auto *data = system_attribute<DataAttribute>(wire_body, g_type_data_attribute);
  return data == nullptr ? nullptr : data->relations;
}

inline const ShellRelation *relation_of(const Body *wire_body, const Shell *shell) {
  for (const ShellRelation *r = relations_of(wire_body); r != nullptr; r = r->next)
    if (r->shell == shell) return r;
  return nullptr;
}

inline Shell *first_shell(const Body *body) { return body->first_region->first_shell; }

// The distance from p to the segment of a straight model edge.
inline double distance_to_edge(const Point3 &p, const Edge *edge) {
  const Point3 &a = *edge->start_position();
  const Point3 &b = *edge->end_position();
  const Vector3 d(b.x - a.x, b.y - a.y, b.z - a.z);
  const double length2 = d.x * d.x + d.y * d.y + d.z * d.z;
  double s = ((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / length2;
  s = std::clamp(s, 0.0, 1.0);
  return distance(p, Point3(a.x + s * d.x, a.y + s * d.y, a.z + s * d.z));
}

inline bool is_face_of(const ModelObject *object, const Body *body) {
  for (Face *face : faces_of(body))
    if (face == object) return true;
  return false;
}

inline bool is_edge_of(const ModelObject *object, const Body *body) {
  for (Face *face : faces_of(body))
    for (HalfEdge *h : topology_construction::ring_of(face->first_loop->first_half_edge))
      if (h->edge == object) return true;
  return false;
}

// The live entries of the list: a roll-back leaves removed entries behind.
inline int live_hit_attributes() {
  int live = 0;
  g_intersection_point_attrs.rewind();
  while (g_intersection_point_attrs.next() != nullptr) ++live;
  return live;
}

// No intersection point attribute is alive, on the bodies or anywhere.
inline void expect_no_hits_left(const std::vector<Body *> &bodies) {
  EXPECT_EQ(live_hit_attributes(), 0);
  for (Body *body : bodies)
    for (Face *face : faces_of(body))
      for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next)
        for (HalfEdge *h : topology_construction::ring_of(loop->first_half_edge)) {
          EXPECT_EQ(find_attribute(h->edge, g_type_system_attribute, g_type_intersection_point_attribute, -1, -1),
                    nullptr);
          for (Vertex *v : {h->edge->start_vertex, h->edge->end_vertex})
            EXPECT_EQ(find_attribute(v, g_type_system_attribute, g_type_intersection_point_attribute, -1, -1),
                      nullptr);
        }
}

// Every wire half-edge of both rings that names a face.
inline std::vector<PairAttribute *> wire_pairs(const Body *wire_body) {
  std::vector<PairAttribute *> pairs;
  for (Wire *wire : wires_of(wire_body))
    for (Edge *edge : edges_of(wire)) {
      auto *ring = system_attribute<RingAttribute>(edge, g_type_ring_attribute);
      for (HalfEdge *first : {edge->half_edge, ring == nullptr ? nullptr : ring->half_edges}) {
        HalfEdge *h = first;
        for (int guard = 0; h != nullptr && guard < 16; ++guard) {
          auto *pair = system_attribute<PairAttribute>(h, g_type_pair_attribute);
          if (pair != nullptr && pair->entity != nullptr) pairs.push_back(pair);
          h = h->partner;
          if (h == first) break;
        }
      }
    }
  return pairs;
}

// The world positions of the wire body's vertices and the total length of its edges.
struct WireSummary {
  std::vector<Point3> points;
  double length = 0.0;
  size_t edges = 0;
};

inline WireSummary summary_of(const Body *wire_body) {
  WireSummary s;
  const Transform *placement = wire_body->transform == nullptr ? nullptr : wire_body->transform->transform();
  for (Wire *wire : wires_of(wire_body)) {
    const std::vector<Edge *> edges = edges_of(wire);
    s.edges += edges.size();
    for (Edge *edge : edges) s.length += edge_length(edge);
    for (Vertex *v : vertices_of(edges)) {
      Point3 p;
      point3_transform(p, v->point->position, placement);
      s.points.push_back(p);
    }
  }
  return s;
}

// The face of the block whose box is flat on the axis (0 x, 1 y, 2 z) at the value.
inline Face *face_on_plane(const Body *block, int axis, double at) {
  for (Face *face : faces_of(block)) {
    Box3 box;
    face_box(&box, face, nullptr);
    const Interval &range = axis == 0 ? box.x : axis == 1 ? box.y : box.z;
    if (range.high - range.low < 0.5 && std::fabs(range.low - at) < 0.5) return face;
  }
  return nullptr;
}

// The intersection of the two faces' surfaces, as a caller would keep it on one of them.
inline SurfaceIntersection *surface_curves(Face *first, Face *second) {
  std::unique_ptr<SurfaceDef> s1(first->surface->transformed_definition(nullptr, first->sense()));
  std::unique_ptr<SurfaceDef> s2(second->surface->transformed_definition(nullptr, second->sense()));
  return ssi_intersect(s1.get(), first, nullptr, s2.get(), second, nullptr, nullptr);
}

}  // namespace bi_wire_inspect
