#include "operations/offset_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/edge_geometry.h"
#include "model/attributes/attribute.h"
#include "model/attributes/object_ref_attribute.h"
#include "model/attributes/work_attribute.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/offset_chain.h"
#include "operations/offset_profile.h"
#include "runtime/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/offset_profile_support.h"
#include "tests/operations/topology_construction_support.h"

namespace {

using OffsetTrimTest = RolledBackStepTest;
using offset_profile_support::count_of_kind;
using offset_profile_support::measure_wire;
using offset_profile_support::profile_body;
using offset_profile_support::ProfileStep;
using offset_profile_support::wire_is_ring;
using offset_profile_support::wire_pieces;
using topology_construction::line_between;
using topology_construction::polyline_body;

constexpr double PI = 3.14159265358979323846;
const Vector3 UP(0, 0, 1);

int wire_count(const Body *body) {
  int count = 0;
  for (const Wire *wire = body->first_wire; wire != nullptr; wire = wire->next) ++count;
  return count;
}

const std::vector<Point3> SQUARE2 = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
const std::vector<Point3> L_SHAPE = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

// Every piece belongs to the wire and uses its edge alone; consecutive pieces share their vertex,
// and every vertex names one of the wire's edges.
void expect_sound_wire(const Wire *wire) {
  const std::vector<HalfEdge *> pieces = wire_pieces(wire);
  std::vector<const Edge *> edges;
  for (HalfEdge *h : pieces) edges.push_back(h->edge);
  for (HalfEdge *h : pieces) {
    EXPECT_EQ(h->wire(), wire);
    EXPECT_EQ(h->edge->half_edge, h);
    EXPECT_EQ(h->partner, nullptr);
    if (h->next != h) {
      EXPECT_EQ(h->next->previous, h);
      EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
    }
    for (const Vertex *v : {h->start_vertex(), h->end_vertex()})
      EXPECT_NE(std::find(edges.begin(), edges.end(), v->single_edge), edges.end());
  }
}

struct ClosedCase {
  const char *what;
  std::vector<ProfileStep> profile;
  double d;
  int mode;
  int lines, arcs;
  double length, area;
};

std::vector<ProfileStep> lines_through(const std::vector<Point3> &corners) {
  std::vector<ProfileStep> steps;
  for (const Point3 &p : corners) steps.push_back(ProfileStep{p});
  return steps;
}

// The 2 x 2 square with its corner at (2, 2) rounded to radius r.
std::vector<ProfileStep> filleted_square(double r) {
  return {ProfileStep{{0, 0, 0}}, ProfileStep{{2, 0, 0}}, ProfileStep{{2, 2 - r, 0}, 1, {2 - r, 2 - r, 0}},
          ProfileStep{{2 - r, 2, 0}}, ProfileStep{{0, 2, 0}}};
}

TEST_F(OffsetTrimTest, ClosedProfilesGiveTheirTrimmedOffset) {
  const double e = 0.25;
  const double r = 0.2;
  const double fillet_area = 4.0 - r * r + PI * r * r / 4.0;
  const double fillet_perimeter = 8.0 - 2.0 * r + PI * r / 2.0;
  const ClosedCase cases[] = {
      {"square inwards, arcs", lines_through(SQUARE2), -0.5, OFFSET_CORNER_ARC, 4, 0, 4.0, 1.0},
      {"square inwards, mitres", lines_through(SQUARE2), -0.5, OFFSET_CORNER_MITRE, 4, 0, 4.0, 1.0},
      {"L outwards, arcs", lines_through(L_SHAPE), e, OFFSET_CORNER_ARC, 6, 5, 8.0 + 5.0 * PI * e / 2.0 - 2.0 * e,
       3.0 + 8.0 * e + 5.0 * PI * e * e / 4.0 - e * e},
      {"L outwards, mitres", lines_through(L_SHAPE), e, OFFSET_CORNER_MITRE, 6, 0, 10.0, 5.25},
      {"L inwards, arcs", lines_through(L_SHAPE), -e, OFFSET_CORNER_ARC, 6, 1, 8.0 - 10.0 * e + PI * e / 2.0,
       3.0 - 8.0 * e + 5.0 * e * e - PI * e * e / 4.0},
      {"L inwards, mitres", lines_through(L_SHAPE), -e, OFFSET_CORNER_MITRE, 6, 0, 6.0, 1.25},
      {"fillet outwards", filleted_square(r), 0.5, OFFSET_CORNER_ARC, 4, 4, fillet_perimeter + PI,
       fillet_area + 0.5 * fillet_perimeter + PI * 0.25},
      {"fillet offset past its centre", filleted_square(r), -0.5, OFFSET_CORNER_ARC, 4, 0, 4.0, 1.0},
      {"fillet offset into its centre", filleted_square(0.5), -0.5, OFFSET_CORNER_ARC, 4, 0, 4.0, 1.0},
  };
  for (const ClosedCase &c : cases) {
    SCOPED_TRACE(c.what);
    Body *result = sweep_segment_side_edges(profile_body(c.profile, true), c.d, UP, c.mode, 0);
    ASSERT_EQ(wire_count(result), 1);
    const Wire *wire = result->first_wire;
    EXPECT_TRUE(wire_is_ring(wire));
    EXPECT_TRUE(topology_construction::ring_is_closed(wire->first_half_edge));
    expect_sound_wire(wire);
    EXPECT_EQ(count_of_kind(wire, CURVE_LINE), c.lines);
    EXPECT_EQ(count_of_kind(wire, CURVE_ELLIPSE), c.arcs);
    const auto measure = measure_wire(wire);
    EXPECT_NEAR(measure.length, c.length, 1e-12);
    EXPECT_NEAR(measure.area, c.area, 1e-12);
  }
}

// An open profile is offset on one side only: its end caps cut the pieces that run past the ends
// and go themselves.
TEST_F(OffsetTrimTest, OpenProfilesAreTrimmedByTheirCaps) {
  struct Case {
    const char *what;
    std::vector<Point3> profile;
    double d;
    int lines, arcs;
    double length;
    Point3 start, end;
  };
  const double cut = 2.0 - std::sqrt(0.25 - 0.09);  // where the end cap meets y = 0.5
  const Case cases[] = {
      {"L, convex side", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 0.5, 2, 1, 4.0 + PI / 4.0, {0, -0.5, 0}, {2.5, 2, 0}},
      {"L, concave side", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, -0.5, 2, 0, 3.0, {0, 0.5, 0}, {1.5, 2, 0}},
      {"hook, the end cap cuts the first piece", {{0, 0, 0}, {2, 0, 0}, {2, 0.2, 0}}, -0.5, 1, 0, cut, {0, 0.5, 0},
       {cut, 0.5, 0}},
      {"one line", {{0, 0, 0}, {3, 0, 0}}, 0.25, 1, 0, 3.0, {0, -0.25, 0}, {3, -0.25, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Body *result = sweep_segment_side_edges(polyline_body(c.profile, false), c.d, UP, OFFSET_CORNER_ARC, 0);
    ASSERT_EQ(wire_count(result), 1);
    const Wire *wire = result->first_wire;
    EXPECT_FALSE(wire_is_ring(wire));
    expect_sound_wire(wire);
    EXPECT_EQ(count_of_kind(wire, CURVE_LINE), c.lines);
    EXPECT_EQ(count_of_kind(wire, CURVE_ELLIPSE), c.arcs);
    EXPECT_NEAR(measure_wire(wire).length, c.length, 1e-12);
    const std::vector<HalfEdge *> pieces = wire_pieces(wire);
    Point3 start, end;
    half_edge_start_point(&start, pieces.front(), nullptr);
    half_edge_end_point(&end, pieces.back(), nullptr);
    EXPECT_NEAR(start.x, c.start.x, 1e-12);
    EXPECT_NEAR(start.y, c.start.y, 1e-12);
    EXPECT_NEAR(end.x, c.end.x, 1e-12);
    EXPECT_NEAR(end.y, c.end.y, 1e-12);
  }
}

// Every wire of the body is trimmed and rebuilt, not only the first.
TEST_F(OffsetTrimTest, EveryWireOfTheBodyIsTrimmed) {
  Body *profile = polyline_body(SQUARE2, true);
  polyline_body({{5, 0, 0}, {8, 0, 0}, {8, 3, 0}, {5, 3, 0}}, true, profile);
  polyline_body({{0, 5, 0}, {2, 5, 0}, {2, 6, 0}}, false, profile);
  Body *result = sweep_segment_side_edges(profile, -0.5, UP, OFFSET_CORNER_ARC, 0);
  ASSERT_EQ(wire_count(result), 3);
  const double lengths[] = {2.0, 8.0, 4.0};  // the open hook, the 2 x 2 square, the 1 x 1 square
  int i = 0;
  for (const Wire *wire = result->first_wire; wire != nullptr; wire = wire->next, ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wire->body, result);
    expect_sound_wire(wire);
    EXPECT_EQ(count_of_kind(wire, CURVE_ELLIPSE), 0);
    EXPECT_NEAR(measure_wire(wire).length, lengths[i], 1e-12);
  }
}

// With the keep flag every piece names its source: a straight piece the profile half-edge it lies
// beside, a corner arc the profile vertex it turns about.
TEST_F(OffsetTrimTest, KeptPiecesNameTheirSources) {
  struct Case {
    const char *what;
    std::vector<Point3> profile;
    double d;
  };
  const Case cases[] = {{"square outwards", SQUARE2, 0.5}, {"square inwards", SQUARE2, -0.5},
                        {"L outwards", L_SHAPE, 0.25}, {"L inwards", L_SHAPE, -0.25}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Body *profile = polyline_body(c.profile, true);
    Body *result = sweep_segment_side_edges(profile, c.d, UP, OFFSET_CORNER_ARC, 1);
    ASSERT_EQ(wire_count(result), 1);
    for (HalfEdge *piece : wire_pieces(result->first_wire)) {
      const auto *ref = static_cast<const ObjectRefAttribute *>(
          find_attribute(piece, g_type_work_attribute, g_type_object_ref_attribute, 0, 0));
      ASSERT_NE(ref, nullptr);
      const CurveDef *curve = piece->edge->curve->definition();
      if (curve->kind() == CURVE_LINE) {
        auto *source = dynamic_cast<HalfEdge *>(ref->first);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->wire(), profile->first_wire);
        // The piece's middle lies at d beside its source's line, to the side of travel x up.
        Point3 mid, a, b;
        half_edge_mid_point(&mid, piece, nullptr);
        half_edge_start_point(&a, source, nullptr);
        half_edge_end_point(&b, source, nullptr);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double right = ((mid.x - a.x) * (b.y - a.y) - (mid.y - a.y) * (b.x - a.x)) / length;
        EXPECT_NEAR(right, c.d, 1e-12);
      } else {
        auto *source = dynamic_cast<Vertex *>(ref->first);
        ASSERT_NE(source, nullptr);
        const auto *circle = static_cast<const EllipseDef *>(curve);
        EXPECT_NEAR(circle->centre.x, source->point->position.x, 1e-12);
        EXPECT_NEAR(circle->centre.y, source->point->position.y, 1e-12);
      }
    }
  }
}

}  // namespace

namespace {

// A free half-edge on a straight edge from p to q, running from q to p when reversed; a ring of
// itself.
HalfEdge *straight_piece(const Point3 &p, const Point3 &q, int reversed = 0) {
  Edge *edge = new Edge(new Vertex(new PointEntity(p)), new Vertex(new PointEntity(q)), line_between(p, q), 0);
  HalfEdge *h = new HalfEdge(edge, reversed, nullptr, nullptr);
  h->set_next(h);
  h->set_previous(h);
  return h;
}

Point3 start_of(const HalfEdge *h) {
  Point3 p;
  return *half_edge_start_point(&p, h, nullptr);
}

Point3 end_of(const HalfEdge *h) {
  Point3 p;
  return *half_edge_end_point(&p, h, nullptr);
}

OffsetCrossing crossing_at(double param_a, double param_b, int first_code, int second_code) {
  return OffsetCrossing{first_code, second_code, CurvePairPoint(nullptr, Point3(0, 0, 0), param_a, param_b)};
}

// A piece from (0, 0) to (1, 0) is split at a crossing only away from its ends (by the factor on
// g_resolution); the codes decide which parts keep their ends.
TEST_F(OffsetTrimTest, ACrossingSplitsAPieceOnlyAwayFromItsEnds) {
  const double at_end = g_resolution * OFFSET_END_PARAM_FACTOR;
  struct Case {
    const char *what;
    int reversed;  // the piece runs against its edge, from (1, 0) to (0, 0)
    double t;      // along the piece
    int side, first_code, second_code;
    int split;
    int keep_start, keep_end;            // of the node
    int later_keep_start, later_keep_end;  // of the new node
    double at_x;                         // where the piece now ends
  };
  const Case cases[] = {
      {"middle, earlier side drops before", 0, 0.5, 0, 0, 1, 1, 1, 0, 1, 1, 0.5},
      {"middle, earlier side drops after", 0, 0.5, 0, 1, 0, 1, 1, 1, 0, 1, 0.5},
      {"middle, later side drops after", 0, 0.5, 1, 0, 1, 1, 1, 1, 0, 1, 0.5},
      {"middle, later side drops before", 0, 0.5, 1, 1, 0, 1, 1, 0, 1, 1, 0.5},
      {"middle, touching", 0, 0.5, 0, 2, 2, 1, 1, 1, 1, 1, 0.5},
      {"inside the end tolerance", 0, 1.0 - 0.5 * at_end, 0, 0, 1, 0, 1, 0, 0, 0, 1.0},
      {"beyond the end tolerance", 0, 1.0 - 2.0 * at_end, 0, 0, 1, 1, 1, 0, 1, 1, 1.0 - 2.0 * at_end},
      {"inside the start tolerance", 0, 0.5 * at_end, 0, 1, 0, 0, 0, 1, 0, 0, 1.0},
      {"at the start, code keeps it", 0, 0.0, 0, 0, 1, 0, 1, 1, 0, 0, 1.0},
      // Along the piece from (1, 0) its parameters run over [-1, 0].
      {"against its edge", 1, -0.25, 0, 0, 1, 1, 1, 0, 1, 1, 0.25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OffsetChain chain(0.5, UP, 0);
    HalfEdge *piece = straight_piece(Point3(0, 0, 0), Point3(1, 0, 0), c.reversed);
    auto *node = new OffsetNode(piece, piece);
    offset_node_insert_after(&chain.head, node);
    const int split = node->split_at_crossing(crossing_at(c.t, c.t, c.first_code, c.second_code), c.side);
    EXPECT_EQ(split, c.split);
    EXPECT_EQ(node->keep_start, c.keep_start);
    EXPECT_EQ(node->keep_end, c.keep_end);
    const Point3 start(c.reversed != 0 ? 1.0 : 0.0, 0, 0);
    EXPECT_NEAR(start_of(node->piece).x, start.x, 1e-15);
    if (split == 0) {
      EXPECT_EQ(node->next, &chain.tail);
      continue;
    }
    OffsetNode *later = node->next;
    ASSERT_NE(later, &chain.tail);
    EXPECT_EQ(later->source_half_edge, piece);
    EXPECT_EQ(later->keep_start, c.later_keep_start);
    EXPECT_EQ(later->keep_end, c.later_keep_end);
    EXPECT_NEAR(end_of(node->piece).x, c.at_x, 1e-15);
    EXPECT_NEAR(start_of(later->piece).x, c.at_x, 1e-15);
    EXPECT_NEAR(end_of(later->piece).x, c.reversed != 0 ? 0.0 : 1.0, 1e-15);
  }
}

// Two pieces that cross once are each split in two there; the sign of the turn at the crossing,
// with the distance's, decides which parts lose their ends. Pieces that meet at a shared vertex,
// or where one ends on the other, are not split.
TEST_F(OffsetTrimTest, CrossingPiecesAreSplitAtTheCrossing) {
  struct Case {
    const char *what;
    Point3 b_from, b_to;
    double d;
    int parts;
    int keeps[4][2];
  };
  const Case cases[] = {
      {"turning left, d > 0", {1, -1, 0}, {1, 1, 0}, 1.0, 4, {{1, 0}, {1, 1}, {1, 1}, {0, 1}}},
      {"turning left, d < 0", {1, -1, 0}, {1, 1, 0}, -1.0, 4, {{1, 1}, {0, 1}, {1, 0}, {1, 1}}},
      {"turning right, d > 0", {1, 1, 0}, {1, -1, 0}, 1.0, 4, {{1, 1}, {0, 1}, {1, 0}, {1, 1}}},
      {"ending on the other", {1, -1, 0}, {1, 0, 0}, 1.0, 3, {{1, 0}, {1, 1}, {1, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OffsetChain chain(c.d, UP, 0);
    HalfEdge *a_piece = straight_piece(Point3(0, 0, 0), Point3(2, 0, 0));
    HalfEdge *b_piece = straight_piece(c.b_from, c.b_to);
    auto *a = new OffsetNode(a_piece, a_piece);
    auto *b = new OffsetNode(b_piece, b_piece);
    offset_node_insert_after(&chain.head, a);
    offset_node_insert_after(a, b);
    offset_nodes_intersect(a, b, c.d, UP);
    int i = 0;
    for (OffsetNode *node = chain.first(); node != &chain.tail; node = node->next, ++i) {
      SCOPED_TRACE(i);
      ASSERT_LT(i, c.parts);
      EXPECT_EQ(node->keep_start, c.keeps[i][0]);
      EXPECT_EQ(node->keep_end, c.keeps[i][1]);
    }
    EXPECT_EQ(i, c.parts);
  }
  // A shared vertex is no crossing.
  OffsetChain chain(1.0, UP, 0);
  HalfEdge *a_piece = straight_piece(Point3(0, 0, 0), Point3(1, 0, 0));
  HalfEdge *b_piece = straight_piece(Point3(1, 0, 0), Point3(1, 1, 0));
  b_piece->edge->set_start_vertex(a_piece->end_vertex());
  auto *a = new OffsetNode(a_piece, a_piece);
  auto *b = new OffsetNode(b_piece, b_piece);
  offset_node_insert_after(&chain.head, a);
  offset_node_insert_after(a, b);
  offset_nodes_intersect(a, b, 1.0, UP);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, &chain.tail);
  EXPECT_EQ(a->keep_end + b->keep_start, 2);
}

// A piece that runs against its source is marked inverted and dropped; it drops the end of the
// piece before it and the start of the piece after it.
TEST_F(OffsetTrimTest, AnInvertedPieceIsDroppedWithTheEndsBesideIt) {
  HalfEdge *source = straight_piece(Point3(0, 1, 0), Point3(3, 1, 0));
  HalfEdge *pieces[] = {straight_piece(Point3(0, 0, 0), Point3(1, 0, 0)),
                        straight_piece(Point3(1.5, -1, 0), Point3(1.2, -1, 0)),
                        straight_piece(Point3(2, -2, 0), Point3(3, -2, 0))};
  OffsetChain working(1.0, UP, 0);
  for (HalfEdge *piece : pieces) working.append_and_trim(new OffsetNode(piece, source));
  OffsetNode *first = working.first();
  OffsetNode *inverted = first->next;
  OffsetNode *last = inverted->next;
  EXPECT_EQ(first->inverted + last->inverted, 0);
  EXPECT_EQ(inverted->inverted, 1);
  EXPECT_EQ(first->keep_start, 1);
  EXPECT_EQ(first->keep_end, 0);
  EXPECT_EQ(inverted->keep_start + inverted->keep_end, 0);
  EXPECT_EQ(last->keep_start, 0);
  EXPECT_EQ(last->keep_end, 1);
}

}  // namespace
