// A lofted tube stitched with the plane faces that cap its ends closes a shell, and that shell is
// a solid: every edge used once each way, points classified against where they lie, and the
// next boolean accepting it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/vertex.h"
#include "operations/boolean/boolean_operation.h"
#include "operations/loft/loft_sheet_body.h"
#include "operations/loft/loft_skin.h"
#include "curveint/containment/point_containment.h"
#include "operations/stitching/stitch_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/face_container_fixtures.h"
#include "tests/operations/loft/loft_skin_fixtures.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"

namespace {

using area_in_step::area_of;
using topology_construction::count_body;

class StitchClosedShellTest : public ModelTest {};

// A closed ring of four points about the z axis at height z, repeated first point last.
LoftSection ring_at(double r, double z) {
  std::vector<Point3> points;
  for (int j = 0; j < 4; ++j) points.emplace_back(r * std::cos(M_PI / 2 * j), r * std::sin(M_PI / 2 * j), z);
  points.push_back(points.front());
  return loft_skin_fixture::section_of(points, {}, 1);
}

// The tube lofted through rings of radius 1 at z = 0 and 0.5 at z = 1, as a sheet.
Body *lofted_tube() {
  std::vector<LoftSection> sections = {ring_at(1.0, 0.0), ring_at(0.5, 1.0)};
  GenericArray array = loft_skin_fixture::section_array(sections);
  SplineSurfaceRef surface;
  loft_skin(surface, array);
  return loft_sheet_body_from_surface(surface, nullptr, nullptr);
}

// The plane face that caps the tube at its free closed edge: its loop on a copy of the edge runs
// against the tube's half-edge there, and its plane faces the way that loop turns about the z
// axis (the tube's axis).
Body *cap_on(const Edge *edge) {
  const HalfEdge *tube_side = edge->half_edge;
  Vertex *v = new Vertex(new PointEntity(edge->start_vertex->point->position));
  CurveDef *copy = edge->curve->definition()->clone();
  Edge *e = new Edge(v, v, curve_def_make_entity(copy), edge->sense);
  delete copy;
  const int sense = tube_side->sense == 0 ? 1 : 0;
  UnitVector3 tangent;
  half_edge_start_tangent(&tangent, tube_side, nullptr);
  const Point3 root = edge->start_vertex->point->position;
  // The tube's half-edge turns one way about the axis; the cap's runs the other way.
  const double turn = root.x * tangent.y - root.y * tangent.x;
  const UnitVector3 normal(Vector3(0, 0, turn > 0 ? -1 : 1));
  return face_container_fixture::one_shell_body(
      new Face(curved_face_fixture::ring_loop({e}, {sense}, nullptr), nullptr, new PlaneSurface(&root, &normal), 0));
}

// The tube's two free closed edges.
std::vector<Edge *> free_closed_edges(const Body *body) {
  std::vector<Edge *> ends;
  for (Edge *e : count_body(body).edges)
    if (e->start_vertex == e->end_vertex && e->curve != nullptr && topology_construction::partner_count(e) == 1)
      ends.push_back(e);
  return ends;
}

TEST_F(StitchClosedShellTest, ALoftedTubeStitchedWithItsCapsIsASolidTheBooleansAccept) {
  change_step_begin(0);
  Body *tube = lofted_tube();
  change_step_end(1, 0);
  const std::vector<Edge *> ends = free_closed_edges(tube);
  ASSERT_EQ(ends.size(), 2u);
  double area = area_of(tube);
  for (Edge *end : ends) {
    change_step_begin(0);
    Body *cap = cap_on(end);
    change_step_end(1, 0);
    area += area_of(cap);
    change_step_begin(0);
    EXPECT_EQ(stitch_bodies(tube, cap, 0), 1);
    change_step_end(1, 0);
  }
  const topology_construction::BodyCounts counts = count_body(tube);
  EXPECT_EQ(counts.shells, 1);
  EXPECT_EQ(counts.faces, 3);
  EXPECT_EQ(counts.edges.size(), 3u);  // the two rims and the tube's seam
  for (Edge *e : counts.edges) EXPECT_EQ(topology_construction::partner_count(e), 2);
  EXPECT_EQ(body_is_solid(tube), 1);
  // Stitching passes the faces through: the area is the sum of the pieces'.
  EXPECT_NEAR(area_of(tube), area, 1e-9 * area);
  change_step_begin(0);
  const Point3 inside(0, 0, 0.5), above(0, 0, 1.5), beside(0.9, 0, 0.9);
  EXPECT_EQ(point_in_body(&inside, tube), CONTAINMENT_INSIDE);
  EXPECT_EQ(point_in_body(&above, tube), CONTAINMENT_OUTSIDE);
  EXPECT_EQ(point_in_body(&beside, tube), CONTAINMENT_OUTSIDE);
  change_step_end(1, 0);

  // The next boolean takes it: a block inside comes back whole from the intersection.
  change_step_begin(0);
  Body *block = bi_driver_fixture::block_body({-0.2, -0.2, 0.3}, {0.2, 0.2, 0.7});
  change_step_end(1, 0);
  OpResult op;
  Body *result = nullptr;
  ASSERT_EQ(op_boolean(&op, tube, block, BOOLEAN_INTERSECTION, &result)->code, 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(count_body(result).faces, 6);
  EXPECT_NEAR(area_of(result), 6 * 0.16, 1e-9);
}

}  // namespace
