#pragma once
// Small faces built in code on each kind of surface: a plane square with a square hole, a whole
// cylinder band and a cylinder patch across the seam, a sphere less a cap, a torus patch and a
// cone frustum; with helpers that read the edges made on them.
#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"

namespace curved_face_fixture {

constexpr double PI = 3.14159265358979323846;

inline Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

inline Edge *line_edge(Vertex *a, Vertex *b) {
  const Point3 &from = a->point->position;
  const Point3 &to = b->point->position;
  const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
  Edge *edge = new Edge(a, b, new LineCurve(&from, &direction), 0);
  a->add_edge(edge);
  b->add_edge(edge);
  return edge;
}

inline Loop *ring_loop(const std::vector<Edge *> &edges, const std::vector<int> &senses, Loop *next) {
  HalfEdge *first = nullptr;
  HalfEdge *last = nullptr;
  for (size_t i = 0; i < edges.size(); ++i) {
    last = new HalfEdge(edges[i], senses[i], last, nullptr);
    if (first == nullptr) first = last;
  }
  last->set_next(first);
  first->set_previous(last);
  return new Loop(first, next);
}

inline Loop *polygon_loop(const std::vector<Point3> &corners, Loop *next) {
  std::vector<Vertex *> vertices;
  for (const Point3 &c : corners) vertices.push_back(vertex_at(c));
  std::vector<Edge *> edges;
  for (size_t i = 0; i < vertices.size(); ++i) edges.push_back(line_edge(vertices[i], vertices[(i + 1) % vertices.size()]));
  return ring_loop(edges, std::vector<int>(edges.size(), 0), next);
}

inline Edge *circle_edge(const Point3 &centre, const UnitVector3 &normal, const Vector3 &radial) {
  Point3 at;
  point3_add_vec(at, centre, radial);
  Vertex *v = vertex_at(at);
  Edge *edge = new Edge(v, v, new EllipseCurve(&centre, &normal, &radial, 1.0), 0);
  v->add_edge(edge);
  return edge;
}

inline Edge *arc_edge(Vertex *from, Vertex *to, double z) {
  const Point3 centre(0, 0, z);
  const Vector3 major(from->point->position.x, from->point->position.y, 0.0);
  Edge *edge = new Edge(from, to, new EllipseCurve(&centre, &g_z_axis, &major, 1.0), 0);
  from->add_edge(edge);
  to->add_edge(edge);
  return edge;
}

inline ConeSurface *unit_cylinder() {
  const Point3 centre(0, 0, 0);
  const Vector3 major(1, 0, 0);
  return new ConeSurface(&centre, &g_z_axis, &major, 1.0, 0.0, 1.0);
}

// The square [0, 4]^2 of the plane z = 0 less the square [1, 3]^2.
inline Face *square_with_hole() {
  Loop *hole = polygon_loop({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}, nullptr);
  Loop *outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, hole);
  const Point3 root(0, 0, 0);
  return new Face(outer, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
}

// The whole band of the unit cylinder for 0 <= z <= 1, bounded by its two circles only.
inline Face *cylinder_band() {
  const UnitVector3 down(0, 0, -1);
  Loop *loops = ring_loop({circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(1, 0, 0))}, {0},
                          ring_loop({circle_edge(Point3(0, 0, 1), down, Vector3(1, 0, 0))}, {0}, nullptr));
  return new Face(loops, nullptr, unit_cylinder(), 0);
}

// The unit cylinder for 0 <= z <= 1 between the azimuths 0 and 3 pi / 2: across the seam at pi.
inline Face *cylinder_patch() {
  Vertex *a = vertex_at(Point3(1, 0, 0));
  Vertex *b = vertex_at(Point3(0, -1, 0));
  Vertex *c = vertex_at(Point3(0, -1, 1));
  Vertex *d = vertex_at(Point3(1, 0, 1));
  Loop *loop = ring_loop({arc_edge(a, b, 0.0), line_edge(b, c), arc_edge(d, c, 1.0), line_edge(d, a)}, {0, 0, 1, 0},
                         nullptr);
  return new Face(loop, nullptr, unit_cylinder(), 0);
}

// The unit sphere below the circle z = 1/2.
inline Face *sphere_less_cap() {
  const UnitVector3 down(0, 0, -1);
  Edge *circle = circle_edge(Point3(0, 0, 0.5), down, Vector3(std::sqrt(0.75), 0, 0));
  const Point3 centre(0, 0, 0);
  return new Face(ring_loop({circle}, {0}, nullptr), nullptr, new SphereSurface(&centre, 1.0), 0);
}

// The torus R 3, r 1 about z between the meridians at azimuths 0 and 3 pi / 2.
inline Face *torus_patch() {
  Edge *first = circle_edge(Point3(3, 0, 0), g_y_axis, Vector3(1, 0, 0));
  Edge *last = circle_edge(Point3(0, -3, 0), UnitVector3(-1, 0, 0), Vector3(0, -1, 0));
  Loop *loops = ring_loop({first}, {0}, ring_loop({last}, {0}, nullptr));
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  return new Face(loops, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), 0);
}

// The cone from the apex (0, 0, 1) to the unit circle at z = 0, cut below the circle at z = 1/2.
inline Face *cone_frustum() {
  const UnitVector3 down(0, 0, -1);
  Loop *loops = ring_loop({circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(1, 0, 0))}, {0},
                          ring_loop({circle_edge(Point3(0, 0, 0.5), down, Vector3(0.5, 0, 0))}, {0}, nullptr));
  const Point3 centre(0, 0, 0);
  const Vector3 major(1, 0, 0);
  const double h = std::sqrt(0.5);
  return new Face(loops, nullptr, new ConeSurface(&centre, &g_z_axis, &major, 1.0, -h, h), 0);
}

inline std::vector<Edge *> edges_of(ObjectList &list) {
  std::vector<Edge *> edges;
  for (int i = 0; i < list.count(); ++i) edges.push_back(static_cast<Edge *>(list.get(i)));
  return edges;
}

inline Point3 edge_point(Edge *edge, double s) {
  Interval range;
  edge->param_range(&range);
  Point3 p;
  edge->curve->definition()->point_at(&p, range.low + s * (range.high - range.low), 0, 0);
  return p;
}

inline double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

inline Param2 param_of(const Face *face, const Point3 &p) {
  Param2 uv;
  face->surface->definition()->param_of_point(&uv, &p, nullptr);
  return uv;
}

}  // namespace curved_face_fixture
