// The order of wire half-edges leaving a body loop at one vertex: ascending angle about the
// surface normal from the body loop's incoming side (directions clearly apart by angle alone),
// tangent directions by their curvature on the surface (a path turning towards the incoming side
// first), and 4028 for directions nothing tells apart. The fan is relinked in that order, and only
// the first wire half-edge keeps its attachment.
#include "operations/boolean/imprint/imprint_next_half_edge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/vertex.h"
#include "operations/boolean/imprint/imprint_fan.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/imprint_fixtures.h"
#include "tests/operations/tidying/merge_redundant_fixtures.h"
#include "tests/support/raised_code.h"

namespace {

using imprint_fixture::join;
using imprint_fixture::Side;
using imprint_fixture::use_between;

constexpr double PI = 3.14159265358979323846;

enum class Bend { STRAIGHT, LEFT, RIGHT };

// An arc leaving along +x, the body half-edge's own direction, turning into the face.
constexpr double ALONG_BODY = 0.0;

// A direction leaving the vertex at the origin: its angle in the plane z = 0 from +x (degrees)
// and how it bends (arcs of radius 1, turning about +z to the left or to the right).
struct Leaving {
  double degrees;
  Bend bend;
  double length = 1.0;
};

imprint_fixture::WireEdge leaving_edge(Vertex *origin, const Leaving &l, Face *face, HalfEdge *attachment) {
  const double a = l.degrees * PI / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const Side out{face, 1, attachment};
  const Side back{face, 2, nullptr};
  if (l.bend == Bend::STRAIGHT) {
    Vertex *end = new Vertex(new PointEntity(Point3(l.length * c, l.length * s, 0)));
    return imprint_fixture::line_wire_edge(origin, end, out, back);
  }
  // The centre lies a unit to the side the arc turns to; the arc runs a third of a turn.
  const double side = l.bend == Bend::LEFT ? 1.0 : -1.0;
  const Point3 centre(-side * s, side * c, 0);
  const Vector3 major(side * s, -side * c, 0);
  const UnitVector3 normal(0, 0, side);
  const double turn = side * PI / 3.0;
  const Point3 end_at(centre.x + major.x * std::cos(turn) - major.y * std::sin(turn),
                      centre.y + major.x * std::sin(turn) + major.y * std::cos(turn), 0);
  Vertex *end = new Vertex(new PointEntity(end_at));
  return imprint_fixture::wire_edge(origin, end, new EllipseCurve(&centre, &normal, &major, 1.0), out, back);
}

// The square [0, 2]^2 of z = 0 facing +z; the fan is at its corner at the origin.
struct Corner {
  merge_redundant_fixture::Model model;
  Vertex *origin = nullptr;
  HalfEdge *body = nullptr;      // leaves the origin along +x
  HalfEdge *incoming = nullptr;  // arrives from +y
  std::vector<imprint_fixture::WireEdge> wires;
};

// The wire half-edges leave the corner between the incoming body half-edge and the leaving one,
// in the listed order, each attached to the leaving body half-edge and turned back at its far end.
Corner corner_with(const std::vector<Leaving> &leaving) {
  Corner corner;
  corner.model = merge_redundant_fixture::build({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}});
  Face *face = corner.model.faces[0];
  corner.origin = corner.model.vertices[0];
  corner.body = use_between(face, corner.model.vertices[0], corner.model.vertices[1]);
  corner.incoming = use_between(face, corner.model.vertices[3], corner.model.vertices[0]);
  HalfEdge *before = corner.incoming;
  for (const Leaving &l : leaving) {
    imprint_fixture::WireEdge e = leaving_edge(corner.origin, l, face, corner.body);
    imprint_fixture::turn_back(e);
    e.backward->set_next(nullptr);
    join(before, e.forward);
    before = e.backward;
    corner.wires.push_back(e);
  }
  join(before, corner.body);
  return corner;
}

// The wire half-edges leaving the corner, in fan order from the incoming body half-edge.
std::vector<HalfEdge *> fan_order(const Corner &corner) {
  std::vector<HalfEdge *> order;
  HalfEdge *at = corner.incoming->next;
  while (at != nullptr && at != corner.body && order.size() < 16) {
    order.push_back(at);
    at = at->next->next;
  }
  return order;
}

class ImprintNextHalfEdgeTest : public ModelTest {};

TEST_F(ImprintNextHalfEdgeTest, WireHalfEdgesAreOrderedByAngleThenByCurvature) {
  struct Case {
    const char *name;
    std::vector<Leaving> listed;
    std::vector<int> expected;  // indices into listed, in fan order
  };
  const Case cases[] = {
      {"two lines clearly apart, listed the wrong way", {{30, Bend::STRAIGHT}, {60, Bend::STRAIGHT}}, {1, 0}},
      {"two lines clearly apart, already in order", {{60, Bend::STRAIGHT}, {30, Bend::STRAIGHT}}, {0, 1}},
      {"an arc among lines goes by its angle alone",
       {{20, Bend::STRAIGHT}, {45, Bend::RIGHT}, {70, Bend::STRAIGHT}},
       {2, 1, 0}},
      {"a line and an arc turning towards the incoming side, tangent",
       {{45, Bend::STRAIGHT}, {45, Bend::LEFT}},
       {1, 0}},
      {"an arc turning away and a line, tangent", {{45, Bend::RIGHT}, {45, Bend::STRAIGHT}}, {1, 0}},
      {"three tangent directions", {{45, Bend::RIGHT}, {45, Bend::LEFT}, {45, Bend::STRAIGHT}}, {1, 2, 0}},
      // The incoming body half-edge meets the corner square, so a direction along the leaving one
      // goes last, whatever its curvature.
      {"an arc leaving along the body half-edge, listed first",
       {{ALONG_BODY, Bend::LEFT}, {45, Bend::STRAIGHT}},
       {1, 0}},
  };
  const Vector3 normal(0, 0, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Corner corner = corner_with(c.listed);
    ObjectList vertices;
    HalfEdge *first = imprint_next_half_edge(corner.body, corner.body, &normal, corner.wires[0].forward, corner.body,
                                             &vertices);
    const std::vector<HalfEdge *> order = fan_order(corner);
    ASSERT_EQ(order.size(), c.expected.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], corner.wires[c.expected[i]].forward) << i;
    EXPECT_EQ(first, order.front());
    // Only the first keeps its attachment: the splice into the body loop happens there.
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(imprint_attachment(order[i]), i == 0 ? corner.body : nullptr);
    EXPECT_TRUE(topology_construction::ring_is_closed(corner.body));
    EXPECT_GE(vertices.index_of(corner.origin), 0);
    change_step_end(0, 1);
  }
}

TEST_F(ImprintNextHalfEdgeTest, NothingIsDoneWhenNoOtherWireHalfEdgeSharesTheAttachment) {
  change_step_begin(0);
  Corner corner = corner_with({{30, Bend::STRAIGHT}});
  const Vector3 normal(0, 0, 1);
  ObjectList vertices;
  EXPECT_EQ(imprint_next_half_edge(corner.body, corner.body, &normal, corner.wires[0].forward, corner.body, &vertices),
            corner.wires[0].forward);
  EXPECT_EQ(imprint_attachment(corner.wires[0].forward), corner.body);
  EXPECT_EQ(vertices.count(), 0);
  change_step_end(0, 1);
}

TEST_F(ImprintNextHalfEdgeTest, DirectionsThatNothingTellsApartRaise4028) {
  const std::vector<std::vector<Leaving>> cases = {
      {{45, Bend::STRAIGHT, 1.0}, {45, Bend::STRAIGHT, 0.5}},
      {{50, Bend::LEFT}, {50, Bend::LEFT}},
  };
  const Vector3 normal(0, 0, 1);
  for (const std::vector<Leaving> &listed : cases) {
    SCOPED_TRACE(listed[0].degrees);
    change_step_begin(0);
    Corner corner = corner_with(listed);
    EXPECT_EQ(raised_code([&] {
                imprint_next_half_edge(corner.body, corner.body, &normal, corner.wires[0].forward, corner.body,
                                       nullptr);
              }),
              MSG_IMPRINT_DIRECTIONS_UNORDERED);
    change_step_end(0, 1);
  }
}

}  // namespace
