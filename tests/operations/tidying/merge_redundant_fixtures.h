#pragma once
// Plane-faced sheets, a cone triangle and boxes for the tests of merging redundant edges and vertices, built from
// corner points and faces given as corner indices.

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/cone_def.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace merge_redundant_fixture {

// Faces given as corner indices in loop order; each face on the plane through its first three
// corners with the normal their turn gives (flipped on request), sense 0. Edges are lines from the
// lower to the higher corner index, made in the order the faces meet them, so a vertex lists the
// first edge made at it.
struct Model {
  std::vector<Point3> points;
  std::vector<Vertex *> vertices;
  std::map<std::pair<int, int>, Edge *> edges;
  std::vector<Face *> faces;
  std::vector<std::vector<HalfEdge *>> uses;  // per face, in loop order
  Body *body = nullptr;
  Shell *shell = nullptr;

  Edge *edge(int a, int b) const { return edges.at({std::min(a, b), std::max(a, b)}); }
};

inline Model build(const std::vector<Point3> &points, const std::vector<std::vector<int>> &faces,
                   const std::vector<bool> &flip_normal = {}) {
  Model m;
  m.points = points;
  for (const Point3 &p : points) m.vertices.push_back(new Vertex(new PointEntity(p)));
  Face *face_list = nullptr;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const std::vector<int> &corners = faces[f];
    std::vector<HalfEdge *> ring;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const int a = corners[i], b = corners[(i + 1) % corners.size()];
      const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
      if (m.edges.count(key) == 0)
        m.edges[key] = new Edge(m.vertices[key.first], m.vertices[key.second],
                                topology_construction::line_between(points[key.first], points[key.second]), 0);
      ring.push_back(new HalfEdge(m.edges[key], a < b ? 0 : 1, nullptr, nullptr));
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
      ring[i]->set_next(ring[(i + 1) % ring.size()]);
      ring[(i + 1) % ring.size()]->set_previous(ring[i]);
    }
    const Point3 &p0 = points[corners[0]], &p1 = points[corners[1]], &p2 = points[corners[2]];
    Vector3 u, v, n;
    vec3_cross(n, point3_diff(u, p1, p0), point3_diff(v, p2, p0));
    if (f < flip_normal.size() && flip_normal[f]) vec3_neg(n, n);
    const UnitVector3 normal(n);
    face_list = new Face(new Loop(ring[0], nullptr), face_list, new PlaneSurface(&p0, &normal), 0);
    m.faces.push_back(face_list);
    m.uses.push_back(ring);
  }
  m.shell = new Shell(face_list, nullptr, nullptr);
  Region *region = new Region(m.shell, nullptr);
  m.body = new Body();
  m.body->set_first_region(region);
  region->set_body(m.body);
  return m;
}

// Two unit squares side by side in z = 0, sharing the edge from corner 1 to corner 4.
//   3---4---5
//   | A | B |
//   0---1---2
inline const std::vector<Point3> TWO_SQUARES = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
inline const std::vector<std::vector<int>> TWO_SQUARE_FACES = {{0, 1, 4, 3}, {1, 2, 5, 4}};

// A square 0-1-2-3 with a spur from corner 2 to a vertex 4 inside it.
inline const std::vector<Point3> SPUR_SQUARE = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}};
inline const std::vector<std::vector<int>> SPUR_SQUARE_FACES = {{0, 1, 2, 4, 2, 3}};

// A square ring 0-1-2-3 around a square hole 4-5-6-7 bounded by one loop through the bridge 0-4.
inline const std::vector<Point3> BRIDGED_RING = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0},
                                                 {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
inline const std::vector<std::vector<int>> BRIDGED_RING_FACES = {{0, 1, 2, 3, 0, 4, 7, 6, 5, 4}};

// Two faces sharing the collinear edges 0-1 and 1-2 along y = 0.
//   3-------4
//   |   A   |
//   0---1---2
//   |   B   |
//   5-------6
inline const std::vector<Point3> SPLIT_SIDE = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0},
                                               {2, 1, 0}, {0, -1, 0}, {2, -1, 0}};
inline const std::vector<std::vector<int>> SPLIT_SIDE_FACES = {{0, 1, 2, 4, 3}, {0, 5, 6, 2, 1}};

// A closed bridge: the loop of a square runs from corner 0 round a closed edge E, round a second
// closed edge G, and back along E.
struct ClosedBridge {
  Model model;
  Edge *bridge = nullptr;      // E
  HalfEdge *inner = nullptr;   // G's use
  HalfEdge *after = nullptr;   // the square's use from corner 0 to corner 1
};

inline ClosedBridge closed_bridge() {
  ClosedBridge result;
  Model &m = result.model;
  m = build({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}}, {{0, 1, 2, 3}});
  Vertex *corner = m.vertices[0];
  const Point3 centre(1, 1, 0), inner_centre(1, 1.2, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 to_corner(-1, -1, 0), to_inner(-1, -1.2, 0);
  result.bridge = new Edge(corner, corner, new EllipseCurve(&centre, &up, &to_corner, 1.0), 0);
  Edge *inner = new Edge(corner, corner, new EllipseCurve(&inner_centre, &up, &to_inner, 1.0), 0);
  HalfEdge *h = new HalfEdge(result.bridge, 0, nullptr, nullptr);
  HalfEdge *p = new HalfEdge(result.bridge, 1, nullptr, nullptr);
  result.inner = new HalfEdge(inner, 0, nullptr, nullptr);
  HalfEdge *before = m.uses[0][3];  // 3 -> 0
  result.after = m.uses[0][0];      // 0 -> 1
  const std::vector<HalfEdge *> chain = {before, h, result.inner, p, result.after};
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    chain[i]->set_next(chain[i + 1]);
    chain[i + 1]->set_previous(chain[i]);
  }
  Loop *loop = m.faces[0]->first_loop;
  for (HalfEdge *member : {h, result.inner, p}) member->set_loop(loop);
  return result;
}

// A triangle on a cone of half-angle 45 degrees with its apex at the origin (corner 2), and a spur
// from base corner 0 to the apex.
inline Model spur_to_cone_apex() {
  const double half = std::sqrt(0.5);
  const Point3 base_centre(0, 0, 1);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const ConeDef cone_def(&base_centre, &up, &major, 1.0, 1.0, half, half);
  Model m = build({{1, 0, 1}, {0, 1, 1}, {0, 0, 0}}, {{0, 1, 0, 2}});
  m.faces[0]->set_surface(new ConeSurface(&cone_def));
  return m;
}

// A 2 x 1 x 1 box whose four long sides are each two unit squares; corner index x + 3 y + 6 z for
// x in 0..2, y, z in 0..1.
inline Model long_box() {
  std::vector<Point3> corners;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) corners.emplace_back(x, y, z);
  auto c = [](int x, int y, int z) { return x + 3 * y + 6 * z; };
  std::vector<std::vector<int>> faces = {
      {c(0, 0, 0), c(0, 0, 1), c(0, 1, 1), c(0, 1, 0)},  // x = 0
      {c(2, 0, 0), c(2, 1, 0), c(2, 1, 1), c(2, 0, 1)},  // x = 2
  };
  for (int x = 0; x < 2; ++x) {
    faces.push_back({c(x, 0, 0), c(x + 1, 0, 0), c(x + 1, 0, 1), c(x, 0, 1)});  // y = 0
    faces.push_back({c(x, 1, 0), c(x, 1, 1), c(x + 1, 1, 1), c(x + 1, 1, 0)});  // y = 1
    faces.push_back({c(x, 0, 0), c(x, 1, 0), c(x + 1, 1, 0), c(x + 1, 0, 0)});  // z = 0
    faces.push_back({c(x, 0, 1), c(x + 1, 0, 1), c(x + 1, 1, 1), c(x, 1, 1)});  // z = 1
  }
  return build(corners, faces);
}

// The block [0, 2]^3: vertex i at 2 (i & 1, (i >> 1) & 1, (i >> 2) & 1), faces facing out; its top
// face is faces[BLOCK_TOP].
inline Model block() {
  std::vector<Point3> corners;
  for (int i = 0; i < 8; ++i) corners.push_back(Point3(2.0 * (i & 1), 2.0 * ((i >> 1) & 1), 2.0 * ((i >> 2) & 1)));
  return build(corners, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}
constexpr int BLOCK_TOP = 1;

}  // namespace merge_redundant_fixture
