/*
 * Runs body_intersect on whole bodies and checks the wire body it returns by counting wires and
 * edges, measuring lengths and reading end positions. The helpers flatten that result: wires_of
 * lists the wires of a body, edges_of the edges of one wire, and edge_length measures an edge on
 * its own curve. After a successful intersection the tests also confirm that no intersection point
 * attribute is still alive, so a result with the right shape fails if working marks stay behind on
 * the inputs.
 */
#include "operations/body_intersect/body_intersect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "model/attributes/attribute.h"
#include "model/attributes/data_attribute.h"
#include "model/attributes/intersection_curve_attribute.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/change_step.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell_relation.h"
#include "model/topology/topology_box.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/error.h"
#include "runtime/interval.h"
#include "runtime/message_codes.h"
#include "runtime/messages.h"
#include "runtime/named_option.h"
#include "runtime/tolerance.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using namespace bi_driver_fixture;
using BodyIntersectTest = RolledBackStepTest;

constexpr double PI = 3.14159265358979323846;
constexpr double CLOSE = 1e-9;

template <class T>
T *system_attribute(const ModelObject *object, int type) {
  return static_cast<T *>(find_attribute(object, g_type_system_attribute, type, -1, -1));
}

std::vector<Wire *> wires_of(const Body *body) {
  std::vector<Wire *> wires;
  // The cap of 64 ends the walk if a broken next chain loops back on itself, so the test fails on
  // its checks instead of hanging.
  for (Wire *w = body->first_wire; w != nullptr && wires.size() < 64; w = w->next) wires.push_back(w);
  return wires;
}

// The distinct edges reached from the wire's first half-edge along next.
std::vector<Edge *> edges_of(const Wire *wire) {
  std::vector<Edge *> edges;
  for (HalfEdge *h : topology_construction::ring_of(wire->first_half_edge, 256))
    if (std::find(edges.begin(), edges.end(), h->edge) == edges.end()) edges.push_back(h->edge);
  return edges;
}

// Measures the edge between its ends on its curve; an edge without a curve counts as 0. The range
// follows the edge's own direction, so for a reversed edge (sense not 0) both bounds change sign
// and swap places: [1, 3] on the edge becomes [-3, -1] on the curve, which keeps low below high.
double edge_length(Edge *edge) {
  if (edge->curve == nullptr) return 0.0;
  std::unique_ptr<CurveDef> curve(edge->curve->transformed_definition(nullptr, 0));
  Interval range;
  edge->param_range(&range);
  const double low = edge->sense == 0 ? range.low : -range.high;
  const double high = edge->sense == 0 ? range.high : -range.low;
  return curve->length_between(low, high);
}

// The live entries of the list: a roll-back leaves removed entries behind.
int live_hit_attributes() {
  int live = 0;
  // The list carries its own cursor, so the count has to rewind it first and leaves it at the end
  // afterwards.
  g_intersection_point_attrs.rewind();
  while (g_intersection_point_attrs.next() != nullptr) ++live;
  return live;
}

// No intersection point attribute is alive, on the bodies or anywhere.
void expect_no_hits_left(const std::vector<Body *> &bodies) {
  EXPECT_EQ(live_hit_attributes(), 0);
  for (Body *body : bodies)
    for (Face *face : faces_of(body))
      for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next)
        for (HalfEdge *h : topology_construction::ring_of(loop->first_half_edge)) {
          EXPECT_EQ(find_attribute(h->edge, g_type_system_attribute, g_type_intersection_point_attribute, -1, -1),
                    nullptr);
          for (Vertex *v : {h->edge->start_vertex, h->edge->end_vertex})
            EXPECT_EQ(find_attribute(v, g_type_system_attribute, g_type_intersection_point_attribute, -1, -1),
                      nullptr);
        }
}

TEST_F(BodyIntersectTest, ACylinderThroughABlockMeetsItInTwoClosedCircles) {
  Body *block = block_body({-2, -2, 0}, {2, 2, 2});
  Body *cylinder = body_of_faces(cylinder_build(1.0, 4.0)).body;
  // The shift makes the side wall pass through both z = 0 and z = 2, the block's bottom and top.
  // With radius 1 the wall stays clear of the block's sides at -2 and 2, so just two circles can
  // arise.
  move_by_hand(cylinder, translation(0, 0, -1));
  Body *wire_body = body_intersect(cylinder, block);
  ASSERT_NE(wire_body, nullptr);
  const std::vector<Wire *> wires = wires_of(wire_body);
  ASSERT_EQ(wires.size(), 2u);
  std::vector<double> heights;
  for (Wire *wire : wires) {
    const std::vector<Edge *> edges = edges_of(wire);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0]->start_vertex, edges[0]->end_vertex) << "a circle from a vertex to itself";
    EXPECT_NEAR(edge_length(edges[0]), 2.0 * PI, 1e-6);
    heights.push_back(edges[0]->start_position()->z);
  }
  // The order of the wires is not part of the expectation, so the heights are sorted before they
  // are compared.
  std::sort(heights.begin(), heights.end());
  EXPECT_NEAR(heights[0], 0.0, CLOSE);
  EXPECT_NEAR(heights[1], 2.0, CLOSE);
  expect_no_hits_left({block, cylinder});
}

TEST_F(BodyIntersectTest, ASheetOnASolidsFaceMeetsItAlongTheSheetsBoundary) {
  struct Case {
    const char *name;
    double normal_z;  // the sheet's normal against the block's top, whose normal is +z
  } cases[] = {{"same orientation", 1.0}, {"opposite orientation", -1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *block = block_body({0, 0, 0}, {1, 1, 1});
    const Point3 root(0, 0, 1);
    const UnitVector3 normal(0, 0, c.normal_z);
    std::vector<Point3> corners = {{0.25, 0.25, 1}, {0.75, 0.25, 1}, {0.75, 0.75, 1}, {0.25, 0.75, 1}};
    // The listed corners turn counterclockwise about +z. For a normal along -z they are reversed,
    // so that the loop still turns the same way about the sheet's own normal.
    if (c.normal_z < 0) std::reverse(corners.begin(), corners.end());
    Face *sheet_face =
        new Face(curved_face_fixture::polygon_loop(corners, nullptr), nullptr, new PlaneSurface(&root, &normal), 0);
    Body *sheet = body_of_faces({sheet_face}).body;
    Body *wire_body = body_intersect(sheet, block);
    ASSERT_NE(wire_body, nullptr);
    double length = 0.0;
    size_t edges = 0;
    for (Wire *wire : wires_of(wire_body))
      for (Edge *edge : edges_of(wire)) {
        ++edges;
        length += edge_length(edge);
        for (const Point3 *end : {edge->start_position(), edge->end_position()}) EXPECT_NEAR(end->z, 1.0, CLOSE);
      }
    // The sheet is a square of side 0.5 strictly inside the block's unit top face, so its four
    // sides give 4 * 0.5 = 2.0. A side reported twice would break both the count and the length.
    EXPECT_EQ(edges, 4u);
    EXPECT_NEAR(length, 2.0, CLOSE) << "the sheet's boundary";
    expect_no_hits_left({sheet, block});
  }
}

TEST_F(BodyIntersectTest, ANullBodyIsRefused) {
  Body *block = block_body({0, 0, 0}, {1, 1, 1});
  // Each argument is null in turn while the other is valid, so a check on one cannot hide a
  // missing check on the other.
  EXPECT_EQ(raised_code([&] { body_intersect(nullptr, block); }), MSG_ARG_NULL_BODY);
  EXPECT_EQ(raised_code([&] { body_intersect(block, nullptr); }), MSG_ARG_NULL_BODY);
}

}  // namespace
