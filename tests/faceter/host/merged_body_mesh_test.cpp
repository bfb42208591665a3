// Bodies from sweeps and booleans whose faces meet along curved edges, faceted at the deviations
// 0.1, 0.01 and 0.001 and gathered with boundary merging. The gathering either answers 1 with a
// mesh closed by vertex identity (every edge used once each way, V - E + F as for the solid) whose
// area lies within what the deviation lets chords cut off the exact area and whose volume lies
// within area x deviation of the closed form, or it refuses: 0 and the triangulation failure,
// never an open mesh reported as a solid's. Each body must answer 1 down to the deviation it is
// marked with.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_settings.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "operations/boolean/boolean_operation.h"
#include "runtime/messages/message_codes.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/faceter/host/boolean_solids_fixture.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/host/mesh_volume_check.h"
#include "tests/faceter/host/planar_face_checks.h"
#include "tests/faceter/host/swept_test_bodies.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"

namespace {

using namespace body_mesh_measures;
namespace bodies = boolean_test_bodies;
using topology_construction::line_between;
using topology_construction::polyline_body;

constexpr double PI = M_PI;

class MergedBodyMeshTest : public BooleanSolidsFixture {};

Body *in_step(const std::function<Body *()> &make) {
  change_step_begin(0);
  Body *body = make();
  change_step_end(1, 0);
  return body;
}

Body *boolean_of(const std::function<Body *()> &blank, const std::function<Body *()> &tool, int operation) {
  Body *a = in_step(blank);
  Body *b = in_step(tool);
  OpResult op;
  Body *result = nullptr;
  EXPECT_EQ(op_boolean(&op, a, b, operation, &result)->code, 0);
  return result;
}

Body *unit_sphere() { return swept_test_bodies::revolved(swept_test_bodies::half_circle_wire(), 2.0 * PI).body; }

// The rectangle [1, 2] x [0, 3] of the xz-plane whose side x = 2 bulges out to the cubic Bezier
// through (2, 0), (3, 1), (3, 2), (2, 3): x = 2 + z (3 - z) / 3.
Body *bulged_profile() {
  const Point3 corners[] = {{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}};
  PointEntity *points[4];
  for (int i = 0; i < 4; ++i) points[i] = new PointEntity(corners[i]);
  SplineCurveData *bulge = csi_fixture::cubic_curve({{2, 0, 0}, {3, 0, 1}, {3, 0, 2}, {2, 0, 3}});
  auto *def = new SplineCurveDef(bulge, 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveEntity *curves[] = {line_between(corners[0], corners[1]), curve_def_make_entity(def),
                           line_between(corners[2], corners[3]), line_between(corners[3], corners[0])};
  delete def;
  return make_wire_body(nullptr, 1, 4, points, curves);
}

// Simpson's rule over [-pi/2, pi/2] with n (even) steps.
double simpson(const std::function<double(double)> &f, int n) {
  const double a = -0.5 * PI, h = PI / n;
  double sum = f(a) + f(-a);
  for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * f(a + i * h);
  return sum * h / 3.0;
}

// The part of the torus of radii 3 and 1 about the z axis inside the vertical cylinder of radius
// 1/2 about (3, 0): over the radius rho = 3 + sin(s) / 2 from the torus's axis, the tube's height
// 2 sqrt(1 - (rho - 3)^2) times the arc of that circle inside the cylinder.
double torus_in_cylinder() {
  return simpson(
      [](double s) {
        const double rho = 3.0 + 0.5 * std::sin(s), ds = 0.5 * std::cos(s);
        const double c = std::fmin(1.0, (rho * rho + 8.75) / (6.0 * rho));
        return 2.0 * std::sqrt(1.0 - (rho - 3.0) * (rho - 3.0)) * 2.0 * std::acos(c) * rho * ds;
      },
      20000);
}

// The part of the vertical unit cylinder inside the cylinder of radius 1/2 about the x axis:
// over y = sin(s) / 2, the chord 2 sqrt(1 - y^2) times the height 2 sqrt(1/4 - y^2).
double crossing_cylinders() {
  return simpson(
      [](double s) {
        const double y = 0.5 * std::sin(s), dy = 0.5 * std::cos(s);
        return 2.0 * std::sqrt(1.0 - y * y) * 2.0 * std::sqrt(std::fmax(0.0, 0.25 - y * y)) * dy;
      },
      20000);
}

// The part of the unit ball with every coordinate above c (-1 < c < 0), by the midpoint rule over
// (y, z): the x extent from max(c, -w) to w, w = sqrt(1 - y^2 - z^2).
double ball_above(double c) {
  const int n = 2000;
  const double h = (1.0 - c) / n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double y = c + (i + 0.5) * h, z = c + (j + 0.5) * h, w2 = 1.0 - y * y - z * z;
      if (w2 <= 0.0) continue;
      const double w = std::sqrt(w2);
      sum += std::fmax(0.0, w - std::fmax(c, -w));
    }
  return sum * h * h;
}

struct Case {
  const char *name;
  std::function<Body *()> build;
  double volume;
  int euler;         // V - E + F of the closed mesh: 2 - 2 genus
  double curvature;  // the largest curvature of its faces: a chord within d of an arc of radius
                     // 1 / curvature cuts off at most 2 d curvature of its area
  double closes_to;  // the merged mesh must close at every deviation down to this one (0: none)
};

std::vector<Case> cases() {
  const double t = std::tan(0.2);
  return {
      {"a revolved cone", [] { return in_step([] {
         return swept_test_bodies::revolved(polyline_body({{0, 0, 0}, {3, 0, 0}, {0, 0, 4}}, true), 2 * PI).body; }); },
       12 * PI, 2, 1.0, 0.001},
      {"a half revolution of a triangle touching the axis", [] { return in_step([] {
         return swept_test_bodies::revolved(polyline_body({{0, 0, 0}, {1, 0, 0}, {0, 0, 2}}, true), PI).body; }); },
       PI / 3, 2, 1.0, 0.001},
      // Pappus: pi times the integral of x^2 - 1 over the height, x = 2 + z (3 - z) / 3.
      {"a revolved spline profile", [] { return in_step([] {
         return swept_test_bodies::revolved(bulged_profile(), 2 * PI).body; }); },
       15.9 * PI, 0, 1.0, 0.001},
      // The L of area 3 and perimeter 8 grown by z t at height z: its five convex corners round
      // (5 pi / 4 (z t)^2), its reflex corner mitred (- (z t)^2).
      {"a drafted L with round corners", [] { return in_step([] {
         return swept_test_bodies::drafted(polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0},
                                                          {0, 2, 0}}, true), 1.0, 0.2, 1).body; }); },
       3 + 4 * t + (5 * PI / 4 - 1) * t * t / 3, 2, 1.0 / t, 0.001},
      {"a block less a unit sphere at its corner",
       [] { return boolean_of([] { return bodies::block({0, 0, 0}, {2, 2, 2}); }, unit_sphere, BOOLEAN_SUBTRACTION); },
       8 - PI / 6, 2, 1.0, 0.001},
      {"a block less a unit sphere through its corner",
       [] { return boolean_of([] { return bodies::block({-0.5, -0.5, -0.5}, {2, 2, 2}); }, unit_sphere,
                              BOOLEAN_SUBTRACTION); },
       std::pow(2.5, 3) - ball_above(-0.5), 2, 1.0, 0.001},
      {"a unit sphere's cap beyond x = 1/2",
       [] { return boolean_of([] { return bodies::block({0.5, -2, -2}, {2, 2, 2}); }, unit_sphere,
                              BOOLEAN_INTERSECTION); },
       PI * 0.25 * 2.5 / 3, 2, 1.0, 0.001},
      {"a unit sphere's octant",
       [] { return boolean_of([] { return bodies::block({0, 0, 0}, {2, 2, 2}); }, unit_sphere, BOOLEAN_INTERSECTION); },
       PI / 6, 2, 1.0, 0.001},
      {"a torus less a cylinder through its tube",
       [] { return boolean_of([] { return bodies::torus({0, 0, 0}, 3, 1); },
                              [] { return bodies::cylinder(3, 0, 0.5, -2, 2); }, BOOLEAN_SUBTRACTION); },
       6 * PI * PI - torus_in_cylinder(), -2, 2.0, 0.001},
      {"a cylinder less a crossing cylinder",
       [] { return boolean_of([] { return bodies::cylinder(0, 0, 1, -2, 2); },
                              [] { return bodies::cylinder_along_x(0, 0, 0.5, -3, 3); }, BOOLEAN_SUBTRACTION); },
       4 * PI - crossing_cylinders(), 0, 2.0, 0.001},
  };
}

double mesh_area(const MeshHandle *handle) {
  using namespace planar_face_checks;
  double area = 0.0;
  for_each_polygon(handle, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
      const Vec c = cross(sub(ring[i]->position, ring[0]->position), sub(ring[i + 1]->position, ring[0]->position));
      area += 0.5 * std::sqrt(dot(c, c));
    }
  });
  return area;
}

TEST_F(MergedBodyMeshTest, AMergedMeshIsClosedWithinItsDeviationOrRefused) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    Body *body = c.build();
    ASSERT_NE(body, nullptr);
    const double area = area_in_step::area_of(body);
    for (double deviation : {0.1, 0.01, 0.001}) {
      SCOPED_TRACE(deviation);
      change_step_begin(0);
      FacetSettings *settings = mesh_volume_check::triangles(deviation);
      EXPECT_EQ(facet_set_body_settings(body, settings, 0), 1);
      EXPECT_EQ(facet_discard_body(body), 1);
      EXPECT_EQ(facet_body(body), 1);
      MeshHandle *merged = nullptr;
      const int answered = facet_body_mesh(body, &merged, 1);
      if (deviation >= c.closes_to && c.closes_to > 0.0) {
        EXPECT_EQ(answered, 1);
      }
      if (answered == 1) {
        const Topology m = topology_of(merged, false);
        EXPECT_EQ(m.bad_edges, 0);
        EXPECT_EQ(m.border_edges, 0);
        EXPECT_EQ(m.euler(), c.euler);
        EXPECT_NEAR(mesh_area(merged), area, 2.0 * deviation * c.curvature * area + 1e-9 * area);
        EXPECT_NEAR(volume_of(merged), c.volume, area * deviation);
      } else {
        EXPECT_EQ(answered, 0);
        EXPECT_EQ(facet_last_error(), MSG_FACET_TRIANGULATION_FAILED);
        EXPECT_EQ(merged, nullptr);
      }
      MeshHandle::discard(merged);
      facet_discard_body(body);
      settings->lose();
      change_step_end(1, 0);
    }
  }
}

}  // namespace
