/*
 * Checks the edges made along lines of constant surface parameter, one at a time or as a grid, and
 * cut to a face. A case turns a point into its parameters with param_of, passes one of them on,
 * and reads the edges back from an ObjectList. The crossing is easy to get wrong:
 * face_iso_curves_u runs along u and takes a v, while face_iso_curves_v runs along v and takes a
 * u. Most results then go through expect_edges_cut_to_face, which tests them against the surface
 * and the face's boundary. The last case calls the op_ versions, after building its face in a
 * frame of its own.
 */
#include "operations/faces/face_iso_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/journal_command.h"
#include "model/objects/object_list.h"
#include "model/objects/operation_frame.h"
#include "model/objects/outside_operations.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "operations/faces/point_in_face.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"

namespace {

using FaceIsoCurvesTest = RolledBackStepTest;

using namespace curved_face_fixture;

// Every edge lies on the face's surface, runs inside the face and ends on its boundary or at one of
// the poles given, where the surface's iso curves end.
void expect_edges_cut_to_face(const std::vector<Edge *> &edges, Face *face, const std::vector<Point3> &poles = {}) {
  const SurfaceDef *surface = face->surface->definition();
  for (Edge *edge : edges) {
    // The values are fractions of the way along the edge, with both ends included.
    for (double s : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
      const Point3 p = edge_point(edge, s);
      Point3 foot;
      // A point lies on the surface when its projection is no further away than the resolution.
      surface->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
      EXPECT_LT(distance(p, foot), g_resolution) << s;
    }
    const Point3 middle = edge_point(edge, 0.5);
    EXPECT_EQ(point_in_face(&middle, face, nullptr, nullptr), PIF_INSIDE);
    // A closed edge has one vertex, placed where the line closes and not where it meets the
    // boundary, so the test of the ends does not apply to it.
    if (edge->start_vertex != edge->end_vertex) {
      for (const Point3 *end : {edge->start_position(), edge->end_position()}) {
        const bool at_pole = std::any_of(poles.begin(), poles.end(),
                                         [&](const Point3 &pole) { return distance(*end, pole) < g_resolution; });
        if (!at_pole) {
          EXPECT_EQ(point_in_face(end, face, nullptr, nullptr), PIF_ON_BOUNDARY);
        }
      }
    }
    // The vertices must sit where the edge's curve starts and stops, otherwise the edge's range
    // and its vertices would disagree.
    EXPECT_LT(distance(*edge->start_position(), edge_point(edge, 0.0)), g_resolution);
    EXPECT_LT(distance(*edge->end_position(), edge_point(edge, 1.0)), g_resolution);
  }
}

TEST_F(FaceIsoCurvesTest, ClosedCylinderLineUnmetByTheBoundaryIsOneClosedEdge) {
  Face *face = cylinder_band();
  const Point3 on_line(1, 0, 0.5);
  ASSERT_EQ(point_in_face(&on_line, face, nullptr, nullptr), PIF_INSIDE);
  ObjectList out;
  // Holding u fixes the height, so the line is the circle at z = 0.5. It meets neither rim of the
  // band, which leaves nothing to cut it.
  face_iso_curves_v(param_of(face, on_line).u, face, nullptr, &out);
  const std::vector<Edge *> edges = edges_of(out);
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(edges[0]->start_vertex, edges[0]->end_vertex);
  // The fraction 1.0 is left out because on a closed edge it is the same point as 0.0.
  for (double s : {0.0, 0.25, 0.5, 0.75}) {
    const Point3 p = edge_point(edges[0], s);
    EXPECT_NEAR(p.z, 0.5, g_resolution);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, g_resolution);
  }
  expect_edges_cut_to_face(edges, face);
}

// The boundary crosses the circle at azimuths 0 and 3/2 pi. The part inside the face runs between
// them through pi, where the surface's own parameter wraps, and must come out as one edge and not
// as two that meet at the seam.
TEST_F(FaceIsoCurvesTest, CrossedClosedLineKeepsThePieceAcrossTheSeam) {
  Face *face = cylinder_patch();
  ObjectList out;
  face_iso_curves_v(param_of(face, Point3(1, 0, 0.5)).u, face, nullptr, &out);
  const std::vector<Edge *> edges = edges_of(out);
  ASSERT_EQ(edges.size(), 1u);
  // Which end comes first is left open, so both pairings are tried and the better one counts. The
  // bound is twice the resolution because two distances are added.
  const Point3 ends[2] = {*edges[0]->start_position(), *edges[0]->end_position()};
  const Point3 a(1, 0, 0.5), b(0, -1, 0.5);
  EXPECT_LT(std::min(distance(ends[0], a) + distance(ends[1], b), distance(ends[0], b) + distance(ends[1], a)),
            2 * g_resolution);
  // Three quarters of the circle, through the seam's azimuth pi.
  Interval range;
  edges[0]->param_range(&range);
  // The circle's parameter is its angle, so the width of the range is the angle covered.
  EXPECT_NEAR(range.high - range.low, 1.5 * PI, 1e-9);
  expect_edges_cut_to_face(edges, face);
}

// The lines of both directions through a point; the counts of pieces, smaller first, do not
// depend on which surface parameter runs along x.
TEST_F(FaceIsoCurvesTest, PlaneLinesThroughAHoleAreCutInTwo) {
  Face *face = square_with_hole();
  struct Case {
    Point3 through;
    size_t fewer, more;
  };
  // The hole spans 1 to 3 both ways in a square of side 4. Through (0.5, 2) the line x = 0.5
  // passes clear of the hole and gives one piece, while y = 2 is cut in two, hence 1 and 2.
  // Through (2, 6) the line x = 2 gives two pieces and y = 6 misses the face, hence 0 and 2. The
  // point itself may lie in the hole or off the face, as it just supplies the parameters.
  const Case cases[] = {{{2, 2, 0}, 2, 2}, {{0.5, 0.5, 0}, 1, 1}, {{0.5, 2, 0}, 1, 2}, {{6, 6, 0}, 0, 0}, {{2, 6, 0}, 0, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.through.x << " " << c.through.y);
    const Param2 uv = param_of(face, c.through);
    ObjectList along_u, along_v;
    face_iso_curves_u(uv.v, face, nullptr, &along_u);
    face_iso_curves_v(uv.u, face, nullptr, &along_v);
    const std::vector<Edge *> edges[2] = {edges_of(along_u), edges_of(along_v)};
    EXPECT_EQ(std::min(edges[0].size(), edges[1].size()), c.fewer);
    EXPECT_EQ(std::max(edges[0].size(), edges[1].size()), c.more);
    for (const std::vector<Edge *> &family : edges) {
      // Two pieces are the unit stretches either side of the hole.
      if (family.size() == 2) {
        for (Edge *edge : family) EXPECT_NEAR(distance(*edge->start_position(), *edge->end_position()), 1.0, 1e-9);
      }
      expect_edges_cut_to_face(family, face);
    }
  }
}

TEST_F(FaceIsoCurvesTest, LinesOfCurvedFacesLieOnTheSurfaceInsideTheFace) {
  struct Case {
    const char *name;
    Face *(*build)();
    Point3 through[2];
    // Points where lines may end without meeting the boundary. The meridians of the sphere less
    // its cap run into the south pole, which is inside the face.
    std::vector<Point3> poles;
  };
  const Case cases[] = {
      {"cylinder band", cylinder_band, {{0, 1, 0.3}, {-1, 0, 0.8}}, {}},
      {"cylinder patch", cylinder_patch, {{0, 1, 0.3}, {-0.6, 0.8, 0.8}}, {}},
      {"sphere less cap", sphere_less_cap, {{0.6, 0, -0.8}, {0, -0.8, 0.2}}, {{0, 0, -1}}},
      {"torus patch", torus_patch, {{-4, 0, 0}, {0, 2.5, std::sqrt(0.75)}}, {}},
      {"cone frustum", cone_frustum, {{0.7, 0, 0.3}, {0, -0.8, 0.2}}, {}},
  };
  for (const Case &c : cases) {
    Face *face = c.build();
    for (const Point3 &through : c.through) {
      SCOPED_TRACE(testing::Message() << c.name << " through " << through.x << " " << through.y << " " << through.z);
      const Param2 uv = param_of(face, through);
      for (int direction : {0, 1}) {
        ObjectList out;
        if (direction == 0)
          face_iso_curves_u(uv.v, face, nullptr, &out);
        else
          face_iso_curves_v(uv.u, face, nullptr, &out);
        const std::vector<Edge *> edges = edges_of(out);
        // An empty list would pass the check that follows without testing anything.
        EXPECT_FALSE(edges.empty()) << direction;
        expect_edges_cut_to_face(edges, face, c.poles);
      }
    }
  }
}

TEST_F(FaceIsoCurvesTest, ValuesOutsideTheFaceGiveNoEdges) {
  Face *face = cylinder_band();
  ObjectList out;
  // The band reaches from z = 0 to z = 1, so the circle at z = 3 misses it. The two calls after
  // this one pass a null face, which must add nothing. All three share one list, so a single count
  // covers them.
  face_iso_curves_v(param_of(face, Point3(1, 0, 3)).u, face, nullptr, &out);
  face_iso_curves_u(0.0, nullptr, nullptr, &out);
  face_iso_curve_grid(2, 2, nullptr, nullptr, &out);
  EXPECT_EQ(out.count(), 0);
}

// The fixed coordinate of each straight line of the grid, x of the lines along y, y of the others.
void straight_line_positions(const std::vector<Edge *> &edges, std::vector<double> *xs, std::vector<double> *ys) {
  // Expects lines parallel to an axis: equal x at both ends means the line runs along y, and
  // anything else is filed under y.
  for (Edge *edge : edges) {
    const Point3 &a = *edge->start_position();
    const Point3 &b = *edge->end_position();
    if (std::fabs(a.x - b.x) < g_resolution)
      xs->push_back(a.x);
    else
      ys->push_back(a.y);
  }
  // Sorted so that the comparison does not depend on the order in which the edges were made.
  std::sort(xs->begin(), xs->end());
  std::sort(ys->begin(), ys->end());
}

// A failed ASSERT leaves just this helper, which keeps the loop from reading past the shorter
// list; the calling test carries on.
void expect_values(const std::vector<double> &got, const std::vector<double> &expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
}

TEST_F(FaceIsoCurvesTest, GridDividesARangeIntoEqualPartsOffItsEnds) {
  const Point3 root(0, 0, 0);
  Face *square = new Face(polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, nullptr), nullptr,
                          new PlaneSurface(&root, &g_z_axis), 0);
  struct Case {
    int count_a, count_b;
  };
  // Which family runs along x depends on the plane's parameters: one line of the first tells.
  ObjectList probe;
  face_iso_curve_grid(1, 0, square, nullptr, &probe);
  ASSERT_EQ(probe.count(), 1);
  const Edge *first_line = static_cast<Edge *>(probe.get(0));
  // True when the lines of the first count have a fixed x. It decides below which sorted list is
  // compared with which count.
  const bool a_fixed_x = std::fabs(first_line->start_position()->x - first_line->end_position()->x) < g_resolution;
  // The zero counts check that a family can be left out without affecting the other.
  const Case cases[] = {{3, 3}, {3, 0}, {0, 3}, {0, 0}, {1, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count_a << " " << c.count_b);
    ObjectList out;
    face_iso_curve_grid(c.count_a, c.count_b, square, nullptr, &out);
    const std::vector<Edge *> edges = edges_of(out);
    ASSERT_EQ(static_cast<int>(edges.size()), c.count_a + c.count_b);
    std::vector<double> xs, ys;
    straight_line_positions(edges, &xs, &ys);
    std::vector<double> family_a, family_b;
    // On an open range n lines make n + 1 equal parts, so that none falls on the boundary: 3 lines
    // across 0 to 4 lie at 1, 2 and 3, and 2 lines at 4/3 and 8/3.
    for (int k = 1; k <= c.count_a; ++k) family_a.push_back(4.0 * k / (c.count_a + 1));
    for (int k = 1; k <= c.count_b; ++k) family_b.push_back(4.0 * k / (c.count_b + 1));
    expect_values(a_fixed_x ? xs : ys, family_a);
    expect_values(a_fixed_x ? ys : xs, family_b);
    expect_edges_cut_to_face(edges, square);
  }
}

// Around the cylinder the period is divided, the last line on the seam; along it the range.
TEST_F(FaceIsoCurvesTest, GridDividesAPeriodWithTheLastLineOnTheSeam) {
  Face *face = cylinder_band();
  const SurfaceDef *surface = face->surface->definition();
  ObjectList around, along;
  // The first count gives lines along the axis, spread round the period; the second gives circles,
  // spread along the height. Round a period n lines make n parts and not n + 1, because its two
  // ends are the same line.
  face_iso_curve_grid(3, 0, face, nullptr, &around);
  face_iso_curve_grid(0, 3, face, nullptr, &along);
  const std::vector<Edge *> lines = edges_of(around);
  const std::vector<Edge *> circles = edges_of(along);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(circles.size(), 3u);
  // The lines along the axis at the azimuths a third of a turn apart, one on the seam.
  Point3 seam;
  const Param2 at_seam(0.0, PI);
  surface->point_at_param(&seam, &at_seam);
  std::vector<double> turns;
  for (Edge *edge : lines) {
    const Point3 &p = *edge->start_position();
    double turn = std::atan2(p.y, p.x) - std::atan2(seam.y, seam.x);
    // The remainder lies between -pi and pi, so 4/3 pi comes back as -2/3 pi and is raised by a
    // full turn. The small negative limit keeps a line on the seam at 0 when rounding puts it just
    // below, where it would otherwise become almost 2 pi and sort last.
    turn = std::remainder(turn, 2 * PI);
    turns.push_back(turn < -1e-9 ? turn + 2 * PI : turn);
    // Each line runs from rim to rim, and the band is 1 high.
    EXPECT_NEAR(std::fabs(edge->start_position()->z - edge->end_position()->z), 1.0, 1e-9);
  }
  std::sort(turns.begin(), turns.end());
  expect_values(turns, {0.0, 2 * PI / 3, 4 * PI / 3});
  std::vector<double> heights;
  for (Edge *edge : circles) {
    EXPECT_EQ(edge->start_vertex, edge->end_vertex);
    heights.push_back(edge->start_position()->z);
  }
  std::sort(heights.begin(), heights.end());
  // Three circles cut the height of 1 into four parts, clear of both rims.
  expect_values(heights, {0.25, 0.5, 0.75});
  expect_edges_cut_to_face(lines, face);
  expect_edges_cut_to_face(circles, face);
}

JournalCommand g_build_command("test_build_iso_face", nullptr, 0, 0, {});

// The operations run in frames of their own: the face is built in a committed frame first.
class FaceIsoOperationsTest : public ModelTest {};

TEST_F(FaceIsoOperationsTest, TheOperationsReturn0AndTheEdges) {
  Face *face = nullptr;
  struct Build final : OperationCall {
    explicit Build(Face **f) : made(f) {}
    // The face is handed out through the pointer given to the constructor, since the return value
    // carries the operation code.
    int run() override {
      *made = cylinder_band();
      return OP_SUCCESS;
    }
    Face **made;
  } build(&face);
  OpResult result;
  ASSERT_EQ(opframe_run(&result, &g_build_command, build)->code, OP_SUCCESS);
  // At (0, 1, 0.5) the u value selects the circle at half height and the v value the line along
  // the axis, so each operation should give one edge.
  const Param2 uv = param_of(face, Point3(0, 1, 0.5));
  ObjectList circle, line;
  EXPECT_EQ(op_face_iso_curves_v(&result, uv.u, face, nullptr, &circle)->code, OP_SUCCESS);
  EXPECT_EQ(op_face_iso_curves_u(&result, uv.v, face, nullptr, &line)->code, OP_SUCCESS);
  // The counts are asserted before the first entry of each list is taken and cast to an edge.
  ASSERT_EQ(circle.count(), 1);
  ASSERT_EQ(line.count(), 1);
  const Edge *ring = static_cast<Edge *>(circle.get(0));
  EXPECT_EQ(ring->start_vertex, ring->end_vertex);
  EXPECT_NEAR(ring->start_position()->z, 0.5, g_resolution);
  const Edge *axial = static_cast<Edge *>(line.get(0));
  EXPECT_NEAR(std::fabs(axial->start_position()->z - axial->end_position()->z), 1.0, 1e-9);
}

}  // namespace
