#pragma once
// For the sweep tests: a fixture whose models are built in committed steps (each sweep opens its
// own), profiles on two-sided planar sheets, and the check a swept solid is held to.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/surfaces/plane_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "runtime/values/vector_types.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"

class SweepSheetTest : public ModelTest {
 protected:
  // What build makes, made in a committed step of its own.
  template <class F>
  auto committed(F &&build) {
    change_step_begin(0);
    auto made = build();
    change_step_end(1, 0);
    return made;
  }
};

namespace sweep_sheet_fixture {

// The closed planar wire body on z = 0 covered on both sides, and the half-edge of its upward face,
// or of its downward one.
inline HalfEdge *two_sided_sheet(Body *wire_body, bool downward = false) {
  using topology_construction::plane_through;
  const PlaneDef up = plane_through({0, 0, 0}, Vector3(0, 0, 1));
  const PlaneDef down = plane_through({0, 0, 0}, Vector3(0, 0, -1));
  ObjectList faces;
  sheet_from_wire_loops(wire_body, &up, &faces);
  cover_free_boundaries(wire_body, &down, &faces);
  return static_cast<Face *>(faces.get(downward ? 1 : 0))->first_loop->first_half_edge;
}

// A two-sided sheet on z = 0 bounded by the polygon through the corners (set in body where one is
// given), and the half-edge of its upward face, or of its downward one.
inline HalfEdge *sheet_profile(const std::vector<Point3> &corners, Body **body = nullptr, bool downward = false) {
  Body *sheet = topology_construction::polyline_body(corners, true);
  if (body != nullptr) *body = sheet;
  return two_sided_sheet(sheet, downward);
}

// The circle of radius r about the origin on z = 0 as a two-sided sheet, and its upward face's
// half-edge.
inline HalfEdge *circle_profile(double r, Body **body) {
  const Point3 centre(0, 0, 0), on_circle(r, 0, 0);
  const Vector3 radial(r, 0, 0);
  PointEntity *points[] = {new PointEntity(on_circle)};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &g_z_axis, &radial, 1.0)};
  *body = make_wire_body(nullptr, 1, 1, points, curves);
  return two_sided_sheet(*body);
}

// V - E + F - (L - F) = 2 (S - G) for a body of the given genus, every edge used once each way.
inline void expect_valid(Body *body, int genus = 0) {
  using namespace topology_construction;
  EXPECT_EQ(euler_excess(body), -2 * genus);
  for (Edge *edge : count_body(body).edges) {
    ASSERT_EQ(partner_count(edge), 2);
    EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
  }
}

}  // namespace sweep_sheet_fixture
