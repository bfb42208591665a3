#include "operations/offsets/offset_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/spline/spline_curve_def.h"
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
#include "operations/offsets/offset_chain.h"
#include "operations/offsets/offset_profile.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/offsets/offset_profile_support.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/sanitized_build.h"

namespace {

using OffsetTrimTest = RolledBackStepTest;
using offset_profile_support::count_of_kind;
using offset_profile_support::foot_on;
using offset_profile_support::half_edge_range;
using offset_profile_support::point_along;
using offset_profile_support::measure_wire;
using offset_profile_support::profile_body;
using offset_profile_support::ProfileStep;
using offset_profile_support::wire_is_ring;
using offset_profile_support::wavy_ring;
using offset_profile_support::wire_count;
using offset_profile_support::wire_pieces;
using topology_construction::line_between;
using topology_construction::polyline_body;

constexpr double PI = 3.14159265358979323846;
const Vector3 UP(0, 0, 1);

// A planar cubic in z = 0, an S over [0, 1].
CurveEntity *s_curve() {
  const Point3 points[] = {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}};
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  SplineCurveData *data = SplineCurveData::from_arrays(3, 0, 0, 0, 4, points, nullptr, 0.0, 8, knots, 1e-12, nullptr);
  auto *def = new SplineCurveDef(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveEntity *entity = curve_def_make_entity(def);
  delete def;
  return entity;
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

// The same, starting at the fillet, so that the ring's first piece is the one inverted.
std::vector<ProfileStep> fillet_first(double r) {
  std::vector<ProfileStep> steps = filleted_square(r);
  std::rotate(steps.begin(), steps.begin() + 2, steps.end());
  return steps;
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
      {"fillet first, offset past its centre", fillet_first(r), -0.5, OFFSET_CORNER_ARC, 4, 0, 4.0, 1.0},
      {"fillet first, mitres", fillet_first(r), -0.5, OFFSET_CORNER_MITRE, 4, 0, 4.0, 1.0},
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

// Two squares joined by a neck narrower than twice the distance: offset inwards the neck closes and
// the one profile wire gives two wires, each the inner square bulging round the neck's corners.
TEST_F(OffsetTrimTest, ANarrowNeckSplitsTheOffsetIntoTwoWires) {
  const std::vector<Point3> dumbbell = {{0, 0, 0}, {2, 0, 0}, {2, 0.8, 0}, {3, 0.8, 0}, {3, 0, 0}, {5, 0, 0},
                                        {5, 2, 0}, {3, 2, 0}, {3, 1.2, 0}, {2, 1.2, 0}, {2, 2, 0}, {0, 2, 0}};
  const double d = 0.3;
  // About each neck corner an arc of radius d turns by asin(0.2 / d) up to the neck's middle line.
  const double turn = std::asin(0.2 / d);
  // Three sides of the 1.4 x 1.4 inner square, the fourth up to 0.8 - d below and above the neck.
  const double length = 3.0 * 1.4 + 2.0 * 0.5 + 2.0 * d * turn;
  const double bulge = 2.0 * (d * 0.2 - (0.1 * std::sqrt(d * d - 0.04) + 0.5 * d * d * turn));
  Body *result = sweep_segment_side_edges(polyline_body(dumbbell, true), -d, UP, OFFSET_CORNER_ARC, 1);
  ASSERT_EQ(wire_count(result), 2);
  for (const Wire *wire = result->first_wire; wire != nullptr; wire = wire->next) {
    EXPECT_TRUE(wire_is_ring(wire));
    expect_sound_wire(wire);
    EXPECT_EQ(count_of_kind(wire, CURVE_LINE), 5);
    EXPECT_EQ(count_of_kind(wire, CURVE_ELLIPSE), 2);
    const auto measure = measure_wire(wire);
    EXPECT_NEAR(measure.length, length, 1e-12);
    EXPECT_NEAR(measure.area, 1.96 + bulge, 1e-12);
  }
}

// Offset inwards past its inradius a profile leaves nothing; offset by nothing it is copied.
TEST_F(OffsetTrimTest, TooDeepAnOffsetLeavesNoWireAndNoneACopy) {
  for (int mode : {OFFSET_CORNER_ARC, OFFSET_CORNER_MITRE}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(wire_count(sweep_segment_side_edges(polyline_body(SQUARE2, true), -1.2, UP, mode, 0)), 0);
    EXPECT_EQ(wire_count(sweep_segment_side_edges(polyline_body(L_SHAPE, true), -0.7, UP, mode, 0)), 0);
    Body *copy = sweep_segment_side_edges(polyline_body(L_SHAPE, true), 0.0, UP, mode, 0);
    ASSERT_EQ(wire_count(copy), 1);
    expect_sound_wire(copy->first_wire);
    EXPECT_EQ(count_of_kind(copy->first_wire, CURVE_LINE), 6);
    EXPECT_NEAR(measure_wire(copy->first_wire).area, 3.0, 1e-12);
  }
}

// A profile whose edges run against their curves offsets as the same profile along its curves.
TEST_F(OffsetTrimTest, EdgesAgainstTheirCurvesOffsetAsAlongThem) {
  for (double d : {0.5, -0.5}) {
    SCOPED_TRACE(d);
    Body *profile = polyline_body(SQUARE2, true);
    int i = 0;
    for (HalfEdge *h : wire_pieces(profile->first_wire)) {
      if (i++ % 2 != 0) continue;
      Edge *edge = h->edge;
      const Point3 end = edge->end_vertex->point->position, start = edge->start_vertex->point->position;
      edge->set_curve(line_between(end, start));
      edge->set_sense(1);
    }
    Body *result = sweep_segment_side_edges(profile, d, UP, OFFSET_CORNER_ARC, 0);
    ASSERT_EQ(wire_count(result), 1);
    expect_sound_wire(result->first_wire);
    const auto measure = measure_wire(result->first_wire);
    EXPECT_NEAR(measure.length, d > 0 ? 8.0 + PI : 4.0, 1e-12);
    EXPECT_NEAR(measure.area, d > 0 ? 8.0 + PI / 4.0 : 1.0, 1e-12);
  }
}

// A planar spline profile's offset lies at the distance from the whole profile, within the fit
// tolerance of spline offsets: dense samples of every piece kept, against the nearest point of the
// profile.
TEST_F(OffsetTrimTest, SplineProfilesLieAtTheDistance) {
  struct Case {
    const char *what;
    bool closed;
    double d;
  };
  const Case cases[] = {{"open S, one side", false, 0.1},
                        {"open S, other side", false, -0.1},
                        {"wavy ring outwards", true, 0.3},
                        {"wavy ring inwards", true, -0.3}};
  const int samples = sanitized_sample_count(20);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CurveEntity *curve = c.closed ? wavy_ring() : s_curve();
    ASSERT_NE(curve, nullptr);
    Interval range;
    curve->definition()->param_range(&range, nullptr);
    Point3 start, end;
    curve->definition()->point_at(&start, range.low, 0, 0);
    curve->definition()->point_at(&end, range.high, 0, 0);
    PointEntity *points[2] = {new PointEntity(start), new PointEntity(end)};
    Body *profile = make_wire_body(nullptr, c.closed ? 1 : 0, c.closed ? 1 : 2, points, &curve);
    const std::vector<HalfEdge *> sources = wire_pieces(profile->first_wire);
    Body *result = sweep_segment_side_edges(profile, c.d, UP, OFFSET_CORNER_ARC, 0);
    ASSERT_EQ(wire_count(result), 1);
    EXPECT_EQ(wire_is_ring(result->first_wire), c.closed);
    for (HalfEdge *piece : wire_pieces(result->first_wire)) {
      ASSERT_NE(piece->edge->curve, nullptr);
      const Interval along = half_edge_range(piece);
      for (int i = 0; i <= samples; ++i) {
        const Point3 p = point_along(piece, along.low + (along.high - along.low) * i / samples);
        double nearest = 1e300;
        for (HalfEdge *source : sources) nearest = std::min(nearest, foot_on(source, p, UP).distance);
        EXPECT_NEAR(nearest, std::fabs(c.d), g_fit_tolerance);
      }
    }
  }
}

// A corner mode other than arcs and mitres leaves the gaps open: every piece that no crossing cuts
// stays as an open wire of its own.
TEST_F(OffsetTrimTest, AnotherCornerModeLeavesTheGapsOpen) {
  struct Case {
    const char *what;
    std::vector<Point3> profile;
    bool closed;
    int wires;
  };
  const Case cases[] = {{"closed square", SQUARE2, true, 4}, {"open L", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Body *result = sweep_segment_side_edges(polyline_body(c.profile, c.closed), 0.5, UP, 2, 0);
    ASSERT_EQ(wire_count(result), c.wires);
    for (const Wire *wire = result->first_wire; wire != nullptr; wire = wire->next) {
      EXPECT_FALSE(wire_is_ring(wire));
      EXPECT_EQ(wire_pieces(wire).size(), 1u);
      EXPECT_NEAR(measure_wire(wire).length, 2.0, 1e-12);
    }
  }
}

// Level 20 of the chain's trace marks the end caps; level 30 prints the crossings and the trimmed
// chain.
TEST_F(OffsetTrimTest, TheTraceShowsCapsCrossingsAndChains) {
  struct Case {
    int level;
    bool caps, crossings;
  };
  const Case cases[] = {{0, false, false}, {20, true, false}, {30, true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    CapturedStream debug;
    FILE *saved = g_debug_file;
    const int saved_level = trace_offset_chain.level;
    g_debug_file = debug.file();
    trace_offset_chain.level = c.level;
    sweep_segment_side_edges(polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false), -0.5, UP, OFFSET_CORNER_ARC,
                             0);
    trace_offset_chain.level = saved_level;
    g_debug_file = saved;
    const std::string text = debug.text();
    EXPECT_EQ(text.find("end caps") != std::string::npos, c.caps);
    EXPECT_EQ(text.find("offset crossings") != std::string::npos, c.crossings);
    EXPECT_EQ(text.find("offset chain: distance") != std::string::npos, c.crossings);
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
    EXPECT_NEAR(half_edge_start(node->piece).x, start.x, 1e-15);
    if (split == 0) {
      EXPECT_EQ(node->next, &chain.tail);
      continue;
    }
    OffsetNode *later = node->next;
    ASSERT_NE(later, &chain.tail);
    EXPECT_EQ(later->source_half_edge, piece);
    EXPECT_EQ(later->keep_start, c.later_keep_start);
    EXPECT_EQ(later->keep_end, c.later_keep_end);
    EXPECT_NEAR(half_edge_end(node->piece).x, c.at_x, 1e-15);
    EXPECT_NEAR(half_edge_start(later->piece).x, c.at_x, 1e-15);
    EXPECT_NEAR(half_edge_end(later->piece).x, c.reversed != 0 ? 0.0 : 1.0, 1e-15);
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
