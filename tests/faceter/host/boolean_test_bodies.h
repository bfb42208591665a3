#pragma once
// Solids made by the sweeps for the boolean tests, placed anywhere: blocks extruded from rectangles,
// cylinders extruded from circles (vertical or along x), spheres revolved from half circles, tori
// revolved from circles, polygons revolved about any axis, the drafted frustum, and a prism and a
// ring with spline faces. Each is built inside the open step of the test.
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/wire.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"
#include "sweep/sweep_entries.h"
#include "tests/faceter/host/swept_test_bodies.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace boolean_test_bodies {

// The closed planar wire body covered on both sides (its face towards +z first), extruded from
// z = base by height along +z.
inline Body *extruded(Body *wire_body, double base, double height) {
  using topology_construction::plane_through;
  const PlaneDef up = plane_through({0, 0, base}, Vector3(0, 0, 1));
  const PlaneDef down = plane_through({0, 0, base}, Vector3(0, 0, -1));
  ObjectList faces;
  sheet_from_wire_loops(wire_body, &up, &faces);
  cover_free_boundaries(wire_body, &down, &faces);
  const Vector3 path(0, 0, height);
  sweep_along_vector_in_step(static_cast<Face *>(faces.get(0))->first_loop->first_half_edge, 0, &path, nullptr, 0, 0);
  return wire_body;
}

// The block [lo, hi].
inline Body *block(const Point3 &lo, const Point3 &hi) {
  Body *rectangle = topology_construction::polyline_body(
      {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, true);
  return extruded(rectangle, lo.z, hi.z - lo.z);
}

// The circle of radius r about centre with the given normal, as a closed wire of one edge.
inline Body *circle_wire(const Point3 &centre, const UnitVector3 &normal, const Vector3 &radial, double r) {
  // The major axis carries the radius; the last argument is the axis ratio, 1 for a circle.
  const Vector3 major(r * radial.x, r * radial.y, r * radial.z);
  const Point3 start(centre.x + major.x, centre.y + major.y, centre.z + major.z);
  PointEntity *points[] = {new PointEntity(start)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &normal, &major, 1.0)};
  return make_wire_body(nullptr, 1, 1, points, curves);
}

// The cylinder of radius r about the vertical line through (x, y), from z0 to z1.
inline Body *cylinder(double x, double y, double r, double z0, double z1) {
  return extruded(circle_wire({x, y, z0}, g_z_axis, Vector3(1, 0, 0), r), z0, z1 - z0);
}

// The cylinder of radius r about the line through (0, y, z) along x, from x0 to x1.
inline Body *cylinder_along_x(double y, double z, double r, double x0, double x1) {
  using topology_construction::plane_through;
  Body *circle = circle_wire({x0, y, z}, g_x_axis, Vector3(0, 1, 0), r);
  const PlaneDef out = plane_through({x0, y, z}, Vector3(1, 0, 0));
  const PlaneDef in = plane_through({x0, y, z}, Vector3(-1, 0, 0));
  ObjectList faces;
  sheet_from_wire_loops(circle, &out, &faces);
  cover_free_boundaries(circle, &in, &faces);
  const Vector3 path(x1 - x0, 0, 0);
  sweep_along_vector_in_step(static_cast<Face *>(faces.get(0))->first_loop->first_half_edge, 0, &path, nullptr, 0, 0);
  return circle;
}

// The sphere of radius r about centre, revolved about the axis through it (a unit vector) from the
// half circle through centre + r seam: its poles lie on the axis and its seam meridian through
// that point (seam a unit vector normal to the axis).
inline Body *sphere(const Point3 &centre, double r, const Vector3 &axis = Vector3(0, 0, 1),
                    const Vector3 &seam = Vector3(1, 0, 0)) {
  const Point3 bottom(centre.x - r * axis.x, centre.y - r * axis.y, centre.z - r * axis.z);
  const Vector3 down(-r * axis.x, -r * axis.y, -r * axis.z);
  // The half circle starts at the bottom pole and turns towards the seam point: seam x axis.
  const UnitVector3 normal(seam.y * axis.z - seam.z * axis.y, seam.z * axis.x - seam.x * axis.z,
                           seam.x * axis.y - seam.y * axis.x);
  const Point3 top(centre.x + r * axis.x, centre.y + r * axis.y, centre.z + r * axis.z);
  PointEntity *points[] = {new PointEntity(bottom), new PointEntity(top)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &normal, &down, 1.0)};
  Body *half_circle = make_wire_body(nullptr, 0, 2, points, curves);
  const double turn = 2.0 * M_PI;
  const int exact = 0;
  sweep_about_axis_in_step(half_circle->first_wire->first_half_edge, &centre, &axis, &turn, &exact, nullptr, 0, 0);
  return half_circle;
}

// The torus about the vertical axis through centre, with major radius R and minor radius r.
inline Body *torus(const Point3 &centre, double R, double r) {
  Body *circle = circle_wire({centre.x + R, centre.y, centre.z}, g_y_axis, Vector3(1, 0, 0), r);
  const Vector3 z(0, 0, 1);
  const double turn = 2.0 * M_PI;
  const int exact = 0;
  sweep_about_axis_in_step(circle->first_wire->first_half_edge, &centre, &z, &turn, &exact, nullptr, 0, 0);
  return circle;
}

// The polygon given, closed, revolved a full turn about the axis through origin.
inline Body *revolved_polygon(const std::vector<Point3> &profile, const Point3 &origin, const Vector3 &axis) {
  Body *wire = topology_construction::polyline_body(profile, true);
  const double turn = 2.0 * M_PI;
  const int exact = 0;
  sweep_about_axis_in_step(wire->first_wire->first_half_edge, &origin, &axis, &turn, &exact, nullptr, 0, 0);
  return wire;
}

// The unit circle on z = 0 drafted by -0.3 over a height of 2: a truncated cone.
inline Body *drafted_frustum() {
  return swept_test_bodies::drafted(swept_test_bodies::unit_circle_wire(), 2.0, -0.3, 0).body;
}

// The quadratic arc through three control points, as a curve of its own.
inline CurveEntity *quadratic_arc(const Point3 &start, const Point3 &control, const Point3 &end) {
  const double controls[] = {start.x, start.y, start.z, control.x, control.y, control.z, end.x, end.y, end.z};
  const double boundaries[] = {0, 1};
  SplCurve *arc = spl_curve_from_arrays(3, 0, 2, 1, 1, 0, controls, boundaries);
  const SplineCurveDef def(SplineCurveData::make(arc, CLOSURE_OPEN), 0.0, nullptr, nullptr, nullptr, nullptr);
  return new SplineCurve(&def);
}

// The prism over the profile bounded below by the quadratic arc y = -x (2 - x) / 2 (its control
// points (0, 0), (1, -1), (2, 0)) and by lines through (2, 2) and (0, 2), from z = 0 to 1: its
// profile's area, and its volume, 14 / 3.
inline Body *spline_prism() {
  const Point3 corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  PointEntity *points[] = {new PointEntity(corners[0]), new PointEntity(corners[1]), new PointEntity(corners[2]),
                           new PointEntity(corners[3])};
  CurveEntity *curves[] = {quadratic_arc(corners[0], {1, -1, 0}, corners[1]),
                           topology_construction::line_between(corners[1], corners[2]),
                           topology_construction::line_between(corners[2], corners[3]),
                           topology_construction::line_between(corners[3], corners[0])};
  return extruded(make_wire_body(nullptr, 1, 4, points, curves), 0, 1);
}

// The ring revolved about z from the profile in the xz-plane bounded by the quadratic arc from
// (1, 0, 0) to (1, 0, 2) through the control point (2, 0, 1), the radius 1 + z - z^2 / 2, and the
// line back down.
inline Body *revolved_spline_ring() {
  const Point3 bottom(1, 0, 0), top(1, 0, 2);
  PointEntity *points[] = {new PointEntity(bottom), new PointEntity(top)};
  CurveEntity *curves[] = {quadratic_arc(bottom, {2, 0, 1}, top), topology_construction::line_between(top, bottom)};
  Body *profile = make_wire_body(nullptr, 1, 2, points, curves);
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double turn = 2.0 * M_PI;
  const int exact = 0;
  sweep_about_axis_in_step(profile->first_wire->first_half_edge, &origin, &z, &turn, &exact, nullptr, 0, 0);
  return profile;
}

}  // namespace boolean_test_bodies
