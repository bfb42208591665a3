#pragma once
// Bodies with long or many planar boundary loops, made by the sweeps, for the faceting tests and
// benchmarks: prisms over regular polygons and plates with grids of round holes. Each is built
// inside an open step.
#include <cmath>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "model/topology/body.h"
#include "model/topology/point_entity.h"
#include "operations/edges/wire_building.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace planar_test_bodies {

// The regular n-gon of circumradius r about (x, y) on z = 0, counter-clockwise, as a closed wire.
inline Body *polygon_wire(int n, double x, double y, double r) {
  std::vector<Point3> corners;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    corners.push_back({x + r * std::cos(a), y + r * std::sin(a), 0.0});
  }
  return topology_construction::polyline_body(corners, true);
}

// The circle of radius r about (x, y) on z = 0, clockwise seen from +z (a hole's wire), added to
// the wire body.
inline void add_hole(Body *body, double x, double y, double r) {
  const Point3 centre(x, y, 0), start(x + r, y, 0);
  const Vector3 major(r, 0, 0);
  const UnitVector3 down(0, 0, -1);
  PointEntity *points[] = {new PointEntity(start)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &down, &major, 1.0)};
  make_wire_body(body, 1, 1, points, curves);
}

// A plate [0, k] x [0, k] x [0, 1] swept from its rectangle with a k x k grid of round holes of
// radius r, pitch 1, centred at (i + 0.5, j + 0.5): no boolean at all.
inline Body *holed_plate(int k, double r) {
  Body *wire = topology_construction::polyline_body({{0, 0, 0}, {double(k), 0, 0}, {double(k), double(k), 0}, {0, double(k), 0}}, true);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) add_hole(wire, i + 0.5, j + 0.5, r);
  return boolean_test_bodies::extruded(wire, 0.0, 1.0);
}

// The prism of height 1 over the regular n-gon of circumradius 1 about the origin.
inline Body *prism(int n) { return boolean_test_bodies::extruded(polygon_wire(n, 0.0, 0.0, 1.0), 0.0, 1.0); }

}  // namespace planar_test_bodies
