#pragma once
// Profile and path half-edges for the sweep's builders, made in code inside an open change step,
// with the checks their results are held to.
#include <cmath>
#include <vector>

#include "geometry/surfaces/surface_def.h"
#include "tests/operations/curved_face_fixtures.h"

namespace sweep_fixture {

using namespace curved_face_fixture;

inline double distance_to(const SurfaceDef &surface, const Point3 &p) {
  Point3 foot;
  surface.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  return distance(p, foot);
}

// The first half-edge of a triangle a, b, c: a straight profile half-edge with neighbours.
inline HalfEdge *profile_line(const Point3 &a, const Point3 &b, const Point3 &c) {
  return polygon_loop({a, b, c}, nullptr)->first_half_edge;
}

inline HalfEdge *profile_circle(const Point3 &centre, const UnitVector3 &normal, const Vector3 &radial) {
  return ring_loop({circle_edge(centre, normal, radial)}, {0}, nullptr)->first_half_edge;
}

inline HalfEdge *path_line(const Point3 &a, const Point3 &b) {
  return ring_loop({line_edge(vertex_at(a), vertex_at(b))}, {0}, nullptr)->first_half_edge;
}

// A quarter turn about the z axis from (5, 0, 0) to (0, 5, 0).
inline HalfEdge *path_quarter_turn() {
  return ring_loop({arc_edge(vertex_at({5, 0, 0}), vertex_at({0, 5, 0}), 0.0)}, {0}, nullptr)->first_half_edge;
}

// Points of the profile half-edge, dense along it.
inline std::vector<Point3> profile_samples(const HalfEdge *profile) {
  std::vector<Point3> points;
  const int n = 16;
  for (int i = 0; i <= n; ++i) points.push_back(edge_point(profile->edge, static_cast<double>(i) / n));
  return points;
}

inline Point3 turned_about_z(const Point3 &p, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

}  // namespace sweep_fixture
