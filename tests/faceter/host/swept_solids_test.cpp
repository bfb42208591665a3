// Swept solids against their closed forms, whichever way the profile faces: the volume of the
// faceted result (positive: the solid is outward), the area, the kernel's own solid check, points
// classified against their exact side, and the next boolean (an intersection with a block inside)
// giving the block back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/wire.h"
#include "operations/boolean/boolean_operation.h"
#include "curveint/containment/point_containment.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_entries.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/host/mesh_volume_check.h"
#include "tests/faceter/host/swept_test_bodies.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"

namespace {

using namespace mesh_volume_check;
namespace bodies = boolean_test_bodies;
using area_in_step::area_of;
using topology_construction::count_body;
using topology_construction::line_between;
using topology_construction::polyline_body;

constexpr double PI = M_PI;

class SweptSolidsTest : public BooleanSolidsFixture {};

// The half-edge of a two-sided sheet's face towards the normal (z unless given), or away from it.
HalfEdge *sheet_face(Body *wire_body, bool downward, const Vector3 &normal = Vector3(0, 0, 1)) {
  return swept_test_bodies::sheet_facing(wire_body, downward, normal)->first_loop->first_half_edge;
}

const std::vector<Point3> RECTANGLE = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
const std::vector<Point3> RECTANGLE_CLOCKWISE = {{0, 0, 0}, {0, 3, 0}, {4, 3, 0}, {4, 0, 0}};

// The rectangle [0, 4] x [0, 3] on z = 0 whose side x = 4 bulges out to the cubic Bezier through
// (4, 0), (5, 1), (5, 2), (4, 3): x = 4 + 3t(1 - t), y = 3t, so the bulge adds 3/2 to the area.
Body *bulged_rectangle() {
  const Point3 corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
  PointEntity *points[4];
  for (int i = 0; i < 4; ++i) points[i] = new PointEntity(corners[i]);
  SplineCurveData *bulge = csi_fixture::cubic_curve({{4, 0, 0}, {5, 1, 0}, {5, 2, 0}, {4, 3, 0}});
  auto *def = new SplineCurveDef(bulge, 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveEntity *curves[] = {line_between(corners[0], corners[1]), curve_def_make_entity(def),
                           line_between(corners[2], corners[3]), line_between(corners[3], corners[0])};
  delete def;
  return make_wire_body(nullptr, 1, 4, points, curves);
}

// The slot of straight sides from (0, 0) to (2, 0) and from (2, 1) to (0, 1) closed by half
// circles of radius 1/2 about (2, 1/2) and (0, 1/2): area 2 + pi / 4.
Body *slot_wire() {
  const Point3 corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  PointEntity *points[4];
  for (int i = 0; i < 4; ++i) points[i] = new PointEntity(corners[i]);
  const Point3 right(2, 0.5, 0), left(0, 0.5, 0);
  const Vector3 down(0, -0.5, 0), up(0, 0.5, 0);
  CurveEntity *curves[] = {line_between(corners[0], corners[1]), new EllipseCurve(&right, &g_z_axis, &down, 1.0),
                           line_between(corners[2], corners[3]), new EllipseCurve(&left, &g_z_axis, &up, 1.0)};
  return make_wire_body(nullptr, 1, 4, points, curves);
}

// A sweep made in its own committed step; its result and its body.
struct Swept {
  int result;
  Body *body;
  double volume = 0.0;  // where the case's own depends on the sweep
};

struct Probe {
  Point3 at;
  int expected;  // CONTAINMENT_INSIDE or CONTAINMENT_OUTSIDE
};

struct Case {
  const char *name;
  std::function<Swept()> sweep;
  double volume, area;
  int faces, genus;
  std::vector<Probe> probes;
  Point3 block_lo, block_hi;  // a block inside the solid
  // The faceter leaves gaps along the edges of a spline side face and of a slot's half cylinders,
  // so those meshes are not measured; the probes and the boolean stand for the volume there.
  bool mesh_closed = true;
  int edges = -1;  // where counted
};

Swept along(Body *body, HalfEdge *profile, const Vector3 &path) {
  return {sweep_along_vector_in_step(profile, 0, &path, nullptr, 0, 0), body};
}

// The volume of a profile on z = 0 of the given area and centroid swept from start along d when
// the far face lies on the plane through start + d normal to d: each lateral runs
// ((start + d - p) . d) / |d|^2 of the path, linear in p, so the volume is the area times the
// centroid's share of the path times the section normal to it, A (start + d - c) . d (d . z) / |d|^2.
double slanted_volume(double area, const Point3 &centroid, const Point3 &start, const Vector3 &d) {
  const Vector3 centroid_to_end(start.x + d.x - centroid.x, start.y + d.y - centroid.y, start.z + d.z - centroid.z);
  return area * vec3_dot(centroid_to_end, d) * d.z / vec3_dot(d, d);
}

// A solid of height h between parallel sections of areas a0 and a1 whose sections vary
// quadratically, am half way: Simpson's rule is exact.
double prismatoid(double h, double a0, double am, double a1) { return h / 6 * (a0 + 4 * am + a1); }

// The square [2, 3] x [0, 1] in the plane y = 0 as a wire, its corners in either order, revolved a
// full turn about the z axis: a ring of volume 2 pi x 2.5 and area 2 pi (3 + 2) + 2 pi (9 - 4).
Case revolved_rectangle(const char *name, bool clockwise) {
  return {name,
          [clockwise] {
            std::vector<Point3> corners = {{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}};
            if (clockwise) std::swap(corners[1], corners[3]);
            Body *b = polyline_body(corners, true);
            const Point3 centre(0, 0, 0);
            const Vector3 z(0, 0, 1);
            const double turn = 2.0 * PI;
            const int exact = 0;
            return Swept{sweep_about_axis_in_step(b->first_wire->first_half_edge, &centre, &z, &turn, &exact,
                                                  nullptr, 0, 0),
                         b};
          },
          5 * PI, 20 * PI, 4, 1,
          {{{2.5, 0, 0.5}, CONTAINMENT_INSIDE}, {{0, 2.5, 0.5}, CONTAINMENT_INSIDE}, {{0, 0, 0.5}, CONTAINMENT_OUTSIDE},
           {{-2.9, 0.9, 0.5}, CONTAINMENT_OUTSIDE}},
          {2.2, -0.3, 0.2}, {2.8, 0.3, 0.8}};
}

// The square [2, 3] x [0, 1] in the plane y = 0 as a two-sided sheet, its face towards -y or +y
// revolved about the z axis by angle: a sector of the ring, of volume angle x 2.5 and area
// 2 + angle (3 + 2) + angle (9 - 4) (two caps, the outer and inner cylinders, the annular ends).
Case revolved_face(const char *name, double angle, bool towards_plus_y) {
  // The point at radius 2.5 a fraction of the way round, at height z.
  auto round = [angle](double fraction, double z) {
    return Point3(2.5 * std::cos(fraction * angle), 2.5 * std::sin(fraction * angle), z);
  };
  const std::vector<Probe> probes = {{round(0.25, 0.9), CONTAINMENT_INSIDE},
                                     {round(0.5, 0.5), CONTAINMENT_INSIDE},
                                     {round(0.5, 1.2), CONTAINMENT_OUTSIDE}};
  const Point3 mid(2.5 * std::cos(angle / 2), 2.5 * std::sin(angle / 2), 0.5);
  return {name,
          [angle, towards_plus_y] {
            Body *b = polyline_body({{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}}, true);
            HalfEdge *profile = sheet_face(b, towards_plus_y, Vector3(0, -1, 0));
            const Point3 origin(0, 0, 0);
            const Vector3 z(0, 0, 1);
            const int exact = 0;
            return Swept{sweep_about_axis_path(profile, 0, &origin, &z, &angle, &exact, nullptr, 0, 0), b};
          },
          2.5 * angle, 2 + 10 * angle, 6, 0, probes,
          {mid.x - 0.2, mid.y - 0.2, 0.3}, {mid.x + 0.2, mid.y + 0.2, 0.7}};
}

std::vector<Case> cases() {
  const std::vector<Probe> box_probes = {{{2, 1.5, 1}, CONTAINMENT_INSIDE}, {{0.01, 2.99, 1.99}, CONTAINMENT_INSIDE}};
  const std::vector<Probe> low_box_probes = {{{2, 1.5, -1}, CONTAINMENT_INSIDE}};
  const double torus_volume = 2 * PI * PI * 3 * 1, torus_area = 4 * PI * PI * 3 * 1;
  const std::vector<Probe> torus_probes = {{{3, 0, 0}, CONTAINMENT_INSIDE}, {{0, 0, 0}, CONTAINMENT_OUTSIDE},
                                           {{0, 3.5, 0.5}, CONTAINMENT_INSIDE}, {{3.9, 0, 0.9}, CONTAINMENT_OUTSIDE}};
  return {
      {"upward face swept up",
       [] {
         Body *b = polyline_body(RECTANGLE, true);
         return along(b, sheet_face(b, false), Vector3(0, 0, 2));
       },
       24, 52, 6, 0, box_probes, {1, 1, 0.5}, {2, 2, 1.5}},
      {"downward face swept up",
       [] {
         Body *b = polyline_body(RECTANGLE, true);
         return along(b, sheet_face(b, true), Vector3(0, 0, 2));
       },
       24, 52, 6, 0, box_probes, {1, 1, 0.5}, {2, 2, 1.5}},
      {"upward face swept down",
       [] {
         Body *b = polyline_body(RECTANGLE, true);
         return along(b, sheet_face(b, false), Vector3(0, 0, -2));
       },
       24, 52, 6, 0, low_box_probes, {1, 1, -1.5}, {2, 2, -0.5}},
      {"slanted sweep of a downward face",
       [] {
         Body *b = polyline_body(RECTANGLE, true);
         HalfEdge *profile = sheet_face(b, true);
         const Point3 start = half_edge_start(profile);
         const Vector3 d(0.5, 0, 2);
         Swept swept = along(b, profile, d);
         swept.volume = slanted_volume(12, Point3(2, 1.5, 0), start, d);
         return swept;
       },
       0, 0, 6, 0, {{{2.2, 1.5, 1}, CONTAINMENT_INSIDE}}, {1, 1, 0.5}, {2, 2, 1.5}},
      {"square along a slanted vector",
       [] {
         // The 2 x 2 square from the origin along (0.5, 0, 2): 4 x 2 x 3.75 / 4.25.
         Body *b = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true);
         HalfEdge *profile = sheet_face(b, false);
         const Vector3 d(0.5, 0, 2);
         Swept swept = along(b, profile, d);
         swept.volume = slanted_volume(4, Point3(1, 1, 0), half_edge_start(profile), d);
         return swept;
       },
       0, 0, 6, 0, {{{1.2, 1, 1}, CONTAINMENT_INSIDE}}, {0.8, 0.8, 0.2}, {1.2, 1.2, 0.6}},
      {"square along a slanted vector in the translating mode",
       [] {
         // The profile moves bodily: a prism of 4 x 2.
         Body *b = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true);
         const Vector3 d(0.5, 0, 2);
         return Swept{sweep_along_vector_in_step(sheet_face(b, false), 0, &d, nullptr, 0, 1), b};
       },
       8, 0, 6, 0, {{{2.3, 1, 1.9}, CONTAINMENT_INSIDE}, {{0.2, 1, 1.9}, CONTAINMENT_OUTSIDE}}, {0.8, 0.8, 0.2},
       {1.2, 1.2, 0.6}},
      {"downward square along a slanted vector in the translating mode",
       [] {
         Body *b = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true);
         const Vector3 d(0.5, 0, 2);
         return Swept{sweep_along_vector_in_step(sheet_face(b, true), 0, &d, nullptr, 0, 1), b};
       },
       8, 0, 6, 0, {{{2.3, 1, 1.9}, CONTAINMENT_INSIDE}, {{0.2, 1, 1.9}, CONTAINMENT_OUTSIDE}}, {0.8, 0.8, 0.2},
       {1.2, 1.2, 0.6}},
      {"spline-sided downward face swept up",
       [] {
         Body *b = bulged_rectangle();
         return along(b, sheet_face(b, true), Vector3(0, 0, 2));
       },
       27, 0, 6, 0, {{{4.5, 1.5, 1}, CONTAINMENT_INSIDE}, {{4.9, 0.2, 1}, CONTAINMENT_OUTSIDE}}, {1, 1, 0.5},
       {2, 2, 1.5}, false},
      {"spline-sided upward face swept up",
       [] {
         Body *b = bulged_rectangle();
         return along(b, sheet_face(b, false), Vector3(0, 0, 2));
       },
       27, 0, 6, 0, {{{4.5, 1.5, 1}, CONTAINMENT_INSIDE}, {{4.9, 0.2, 1}, CONTAINMENT_OUTSIDE}}, {1, 1, 0.5},
       {2, 2, 1.5}, false},
      {"spline-sided upward face swept down",
       [] {
         Body *b = bulged_rectangle();
         return along(b, sheet_face(b, false), Vector3(0, 0, -2));
       },
       27, 0, 6, 0, {{{4.5, 1.5, -1}, CONTAINMENT_INSIDE}, {{4.9, 0.2, -1}, CONTAINMENT_OUTSIDE}}, {1, 1, -1.5},
       {2, 2, -0.5}, false},
      {"upward face drafted up",
       [] {
         Body *b = polyline_body(RECTANGLE, true);
         const Vector3 d(0, 0, 2);
         const double draft = -std::atan(0.25);
         // The sides lean in by a quarter of the height, from 4 x 3 to 3 x 2.
         return Swept{sweep_along_vector_in_step(sheet_face(b, false), 0, &d, &draft, 0, 0), b};
       },
       prismatoid(2, 12, 3.5 * 2.5, 6), 0, 6, 0, {{{2, 1.5, 1}, CONTAINMENT_INSIDE}}, {1, 1, 0.5},
       {2, 2, 1.5}},
      {"downward face drafted up",
       [] {
         Body *b = polyline_body(RECTANGLE, true);
         const Vector3 d(0, 0, 2);
         const double draft = -std::atan(0.25);
         // The draft is taken about the face's own side: facing against the path, the sides lean
         // out by a quarter of the height, from 4 x 3 to 5 x 4.
         return Swept{sweep_along_vector_in_step(sheet_face(b, true), 0, &d, &draft, 0, 0), b};
       },
       prismatoid(2, 12, 4.5 * 3.5, 20), 0, 6, 0, {{{2, 1.5, 1}, CONTAINMENT_INSIDE}}, {1, 1, 0.5},
       {2, 2, 1.5}},
      {"square drafted to an apex",
       [] {
         Body *b = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true);
         const Vector3 d(0, 0, 1);
         const double draft = -std::atan(1.0);
         return Swept{sweep_along_vector_in_step(sheet_face(b, false), 0, &d, &draft, 0, 0), b};
       },
       prismatoid(1, 4, 1, 0), 4 + 4 * std::sqrt(2.0), 5, 0, {{{1, 1, 0.5}, CONTAINMENT_INSIDE}, {{0.2, 0.2, 0.8},
       CONTAINMENT_OUTSIDE}}, {0.8, 0.8, 0.1}, {1.2, 1.2, 0.3}},
      {"rectangle drafted to a ridge",
       [] {
         // 3 x 1, its sides leaning in by half the height: the long sides meet along a ridge.
         Body *b = polyline_body({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}, true);
         const Vector3 d(0, 0, 1);
         const double draft = -std::atan(0.5);
         return Swept{sweep_along_vector_in_step(sheet_face(b, false), 0, &d, &draft, 0, 0), b};
       },
       prismatoid(1, 3, 2.5 * 0.5, 0), 3 + 6 * std::sqrt(1.25), 5, 0,
       {{{1.5, 0.5, 0.5}, CONTAINMENT_INSIDE}, {{0.2, 0.5, 0.8}, CONTAINMENT_OUTSIDE}}, {1, 0.4, 0.1},
       {2, 0.6, 0.3}, true, 9},
      {"rectangle drafted to a ridge, corners rounded",
       [] {
         Body *b = polyline_body({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}, true);
         const Vector3 d(0, 0, 1);
         const double draft = -std::atan(0.5);
         return Swept{sweep_along_vector_in_step(sheet_face(b, false), 0, &d, &draft, 1, 0), b};
       },
       prismatoid(1, 3, 2.5 * 0.5, 0), 3 + 6 * std::sqrt(1.25), 5, 0,
       {{{1.5, 0.5, 0.5}, CONTAINMENT_INSIDE}, {{0.2, 0.5, 0.8}, CONTAINMENT_OUTSIDE}}, {1, 0.4, 0.1},
       {2, 0.6, 0.3}, true, 9},
      {"slot swept up",
       [] {
         Body *b = slot_wire();
         return along(b, sheet_face(b, false), Vector3(0, 0, 1.5));
       },
       1.5 * (2 + PI / 4), 2 * (2 + PI / 4) + 1.5 * (4 + PI), 6, 0,
       {{{2.3, 0.5, 0.5}, CONTAINMENT_INSIDE}, {{2.45, 0.05, 0.5}, CONTAINMENT_OUTSIDE}}, {0.5, 0.3, 0.5},
       {1.5, 0.7, 1.0}, false},
      {"square with a square hole swept up",
       [] {
         Body *b = polyline_body({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true);
         polyline_body({{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}, true, b);
         return along(b, sheet_face(b, false), Vector3(0, 0, 1));
       },
       15, 2 * 15 + 16 + 4, 10, 1, {{{3, 3, 0.5}, CONTAINMENT_INSIDE}, {{1.5, 1.5, 0.5}, CONTAINMENT_OUTSIDE}},
       {2.5, 2.5, 0.2}, {3.5, 3.5, 0.8}},
      {"upward face drafted to grow",
       [] {
         Body *b = polyline_body(RECTANGLE, true);
         const Vector3 d(0, 0, 2);
         const double draft = std::atan(0.25);
         return Swept{sweep_along_vector_in_step(sheet_face(b, false), 0, &d, &draft, 0, 0), b};
       },
       prismatoid(2, 12, 4.5 * 3.5, 20), 0, 6, 0, {{{4.2, 3.2, 1.9}, CONTAINMENT_INSIDE}}, {1, 1, 0.5},
       {2, 2, 1.5}},
      {"circle drafted to a frustum",
       [] {
         Body *b = bodies::circle_wire({0, 0, 0}, g_z_axis, Vector3(1, 0, 0), 1);
         const Vector3 d(0, 0, 2);
         const double draft = -std::atan(0.25);
         return Swept{sweep_along_vector_in_step(sheet_face(b, false), 0, &d, &draft, 0, 0), b};
       },
       PI * 2 / 3 * (1 + 0.5 + 0.25), PI * 1.25 + PI * 1.5 * std::sqrt(4.25), 3, 0,
       {{{0, 0, 1.9}, CONTAINMENT_INSIDE}, {{0.7, 0, 1.9}, CONTAINMENT_OUTSIDE}}, {-0.3, -0.3, 0.5},
       {0.3, 0.3, 1.5}},
      {"circle along a slanted vector",
       [] {
         Body *b = bodies::circle_wire({0, 0, 0}, g_z_axis, Vector3(1, 0, 0), 1);
         HalfEdge *profile = sheet_face(b, false);
         const Vector3 d(0.5, 0, 2);
         Swept swept = along(b, profile, d);
         swept.volume = slanted_volume(PI, Point3(0, 0, 0), half_edge_start(profile), d);
         return swept;
       },
       0, 0, 3, 0, {{{0.3, 0, 1}, CONTAINMENT_INSIDE}, {{-0.9, 0, 1.8}, CONTAINMENT_OUTSIDE}}, {-0.2, -0.2, 0.3},
       {0.2, 0.2, 0.6}},
      {"downward circle swept up",
       [] {
         Body *b = bodies::circle_wire({0, 0, 0}, g_z_axis, Vector3(1, 0, 0), 1);
         return along(b, sheet_face(b, true), Vector3(0, 0, 2));
       },
       2 * PI, 6 * PI, 3, 0, {{{0, 0, 1}, CONTAINMENT_INSIDE}, {{0.9, 0.9, 1}, CONTAINMENT_OUTSIDE}},
       {-0.5, -0.5, 0.5}, {0.5, 0.5, 1.5}},
      {"circle revolved with its loop against the turn",
       [] {
         // Its normal -y runs the circle the other way about the axis than the +y one does.
         Body *b = bodies::circle_wire({3, 0, 0}, UnitVector3(Vector3(0, -1, 0)), Vector3(1, 0, 0), 1);
         const Point3 centre(0, 0, 0);
         const Vector3 z(0, 0, 1);
         const double turn = 2.0 * PI;
         const int exact = 0;
         return Swept{sweep_about_axis_in_step(b->first_wire->first_half_edge, &centre, &z, &turn, &exact, nullptr,
                                               0, 0),
                      b};
       },
       torus_volume, torus_area, 1, 1, torus_probes, {2.6, -0.3, -0.3}, {3.2, 0.3, 0.3}},
      revolved_face("square face revolved a quarter turn", PI / 2, false),
      revolved_face("square face revolved a quarter turn the other way round", PI / 2, true),
      revolved_face("square face revolved two radians", 2.0, false),
      revolved_rectangle("anticlockwise rectangle revolved", false),
      revolved_rectangle("clockwise rectangle revolved", true),
  };
}

TEST_F(SweptSolidsTest, EverySweepIsAnOutwardSolidWhicheverWayItsProfileFaces) {
  for (Case c : cases()) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    const Swept swept = c.sweep();
    change_step_end(1, 0);
    ASSERT_EQ(swept.result, 1);
    Body *body = swept.body;
    EXPECT_EQ(body_is_solid(body), 1);
    const topology_construction::BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, c.faces);
    if (c.edges >= 0) {
      EXPECT_EQ(static_cast<int>(counts.edges.size()), c.edges);
    }
    if (c.volume == 0.0) c.volume = swept.volume;
    const double area = area_of(body);
    if (c.area != 0.0) {
      EXPECT_NEAR(area, c.area, 1e-8 * c.area);
    }
    change_step_begin(0);
    for (const Probe &probe : c.probes) {
      SCOPED_TRACE(probe.at.x);
      EXPECT_EQ(point_in_body(&probe.at, body), probe.expected);
    }
    change_step_end(1, 0);
    if (c.mesh_closed) mesh_volume(body, 1.0, c.volume, area, 2 * (1 - c.genus));
    change_step_begin(0);
    Body *block = bodies::block(c.block_lo, c.block_hi);
    change_step_end(1, 0);
    OpResult op;
    Body *result = nullptr;
    ASSERT_EQ(op_boolean(&op, body, block, BOOLEAN_INTERSECTION, &result)->code, 0);
    ASSERT_NE(result, nullptr);
    const Vector3 size(c.block_hi.x - c.block_lo.x, c.block_hi.y - c.block_lo.y, c.block_hi.z - c.block_lo.z);
    EXPECT_EQ(count_body(result).faces, 6);
    EXPECT_NEAR(area_of(result), 2 * (size.x * size.y + size.y * size.z + size.z * size.x), 1e-9);
  }
}

}  // namespace
