#pragma once
// Bodies made by the sweeps, for the faceting tests: their volumes and areas in closed form. Each is
// built inside the open step of the test.
#include <cmath>
#include <functional>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/surfaces/plane_def.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/wire.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "sweep/sweep_entries.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace swept_test_bodies {

using topology_construction::count_body;
using topology_construction::plane_through;
using topology_construction::polyline_body;

inline BuiltBody built(Body *body) { return {body, count_body(body).face_list}; }

// A two-sided sheet of the wire on z = 0; its upward face.
inline Face *upward_sheet(Body *body) {
  const PlaneDef up = plane_through({0, 0, 0}, Vector3(0, 0, 1));
  const PlaneDef down = plane_through({0, 0, 0}, Vector3(0, 0, -1));
  ObjectList faces;
  sheet_from_wire_loops(body, &up, &faces);
  cover_free_boundaries(body, &down, &faces);
  return static_cast<Face *>(faces.get(0));
}

// The upward face of a sheet on the wire moved bodily by path: the translating sweep.
inline BuiltBody translated(Body *wire_body, const Vector3 &path) {
  Face *face = upward_sheet(wire_body);
  sweep_along_vector_in_step(face->first_loop->first_half_edge, 0, &path, nullptr, 0, 1);
  return built(wire_body);
}

// The 2 x 3 rectangle [0, 2] x [0, 3] on z = 0.
inline Body *rectangle_on_floor() { return polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}, true); }

// The unit circle about the origin on z = 0.
inline Body *circle_on_floor() {
  const Point3 centre(0, 0, 0), on_circle(1, 0, 0);
  const Vector3 radial(1, 0, 0);
  PointEntity *points[] = {new PointEntity(on_circle)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &g_z_axis, &radial, 1.0)};
  return make_wire_body(nullptr, 1, 1, points, curves);
}

// A 2 x 3 rectangle on z = 0 swept by (0, 0, 4).
inline BuiltBody extruded_box() {
  Body *body = rectangle_on_floor();
  const Vector3 path(0, 0, 4);
  sweep_along_vector_in_step(upward_sheet(body)->first_loop->first_half_edge, 0, &path, nullptr, 0, 0);
  return built(body);
}

// The swept box with its top pulled out by (0, 0, 2) by the translating sweep: a 2 x 3 x 6 box.
inline BuiltBody pulled_box() {
  Body *body = rectangle_on_floor();
  Face *top = upward_sheet(body);
  const Vector3 path(0, 0, 4), pull(0, 0, 2);
  sweep_along_vector_in_step(top->first_loop->first_half_edge, 0, &path, nullptr, 0, 0);
  sweep_along_vector_in_step(top->first_loop->first_half_edge, 0, &pull, nullptr, 0, 1);
  return built(body);
}

// The wire revolved about the z axis by angle.
inline BuiltBody revolved(Body *wire_body, double angle) {
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const int exact = 0;
  sweep_about_axis_in_step(wire_body->first_wire->first_half_edge, &origin, &z, &angle, &exact, nullptr, 0, 0);
  return built(wire_body);
}

// The profile face of a two-sided sheet on z = 0, on the wire body given, swept by (0, 0, height)
// with the draft angle and option.
inline BuiltBody drafted(Body *body, double height, double angle, int option) {
  const PlaneDef up = plane_through({0, 0, 0}, Vector3(0, 0, 1));
  const PlaneDef down = plane_through({0, 0, 0}, Vector3(0, 0, -1));
  ObjectList faces;
  sheet_from_wire_loops(body, &up, &faces);
  cover_free_boundaries(body, &down, &faces);
  const Vector3 path(0, 0, height);
  sweep_along_vector_in_step(static_cast<Face *>(faces.get(0))->first_loop->first_half_edge, 0, &path, &angle, option,
                             0);
  return built(body);
}

// The square [0, 2] x [0, 2] on z = 0.
inline Body *square_wire() { return polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true); }

// The circle of radius 1 about the origin on z = 0.
inline Body *unit_circle_wire() {
  const Point3 centre(0, 0, 0), on_circle(1, 0, 0);
  const Vector3 radial(1, 0, 0);
  PointEntity *points[] = {new PointEntity(on_circle)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &g_z_axis, &radial, 1.0)};
  return make_wire_body(nullptr, 1, 1, points, curves);
}

// The rectangle [1, 2] x [0, 3] of the xz-plane.
inline Body *rectangle_wire() { return polyline_body({{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}}, true); }

// The circle of radius 1 about (3, 0, 0) in the xz-plane.
inline Body *circle_wire() {
  const Point3 centre(3, 0, 0), on_circle(4, 0, 0);
  const Vector3 radial(1, 0, 0);
  PointEntity *points[] = {new PointEntity(on_circle)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &g_y_axis, &radial, 1.0)};
  return make_wire_body(nullptr, 1, 1, points, curves);
}

// The half circle from (0, 0, -1) through (1, 0, 0) to (0, 0, 1).
inline Body *half_circle_wire() {
  const Point3 centre(0, 0, 0), bottom(0, 0, -1), top(0, 0, 1);
  const Vector3 down(0, 0, -1);
  const UnitVector3 normal(0, -1, 0);
  PointEntity *points[] = {new PointEntity(bottom), new PointEntity(top)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &normal, &down, 1.0)};
  return make_wire_body(nullptr, 0, 2, points, curves);
}

}  // namespace swept_test_bodies
