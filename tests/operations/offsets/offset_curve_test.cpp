#include "operations/offsets/offset_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/edges/edge_makers.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using OffsetCurveTest = RolledBackStepTest;

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The distance of p from the line through a along unit u, and its signed side along s.
double off_line(const Point3 &p, const Point3 &a, const Vector3 &u) {
  const Vector3 d(p.x - a.x, p.y - a.y, p.z - a.z);
  const double along = d.x * u.x + d.y * u.y + d.z * u.z;
  return std::hypot(d.x - along * u.x, d.y - along * u.y, d.z - along * u.z);
}

// A straight edge offset by d lies parallel at |d|, on the side of (travel x n) for d > 0; a
// half-edge against its edge travels the other way and so moves to the other side.
TEST_F(OffsetCurveTest, StraightPieceIsParallelAtTheDistanceOnTheSideOfTravelCrossNormal) {
  struct Case {
    const char *what;
    Point3 start, end;
    Vector3 normal;
    double d;
    int half_edge_sense;
  };
  const Case cases[] = {
      {"along x, up, outward", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.5, 0},
      {"along x, up, inward", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, -0.5, 0},
      {"slanted, tilted normal", {1, 2, 0}, {4, 6, 0}, {0, 0, 2}, 1.25, 0},
      {"half-edge against its edge", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.5, 1},
      {"small distance", {0, 0, 0}, {0, 3, 0}, {0, 0, 1}, 1e-4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Edge *edge = make_straight_edge(&c.start, &c.end);
    auto *h = new HalfEdge(edge, c.half_edge_sense, nullptr, nullptr);
    HalfEdge *piece = half_edge_offset_piece(h, c.d, c.normal);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->next, piece);
    EXPECT_EQ(piece->previous, piece);
    EXPECT_EQ(piece->sense, c.half_edge_sense);
    ASSERT_NE(piece->edge->curve, nullptr);
    const double len = distance(c.start, c.end);
    const Vector3 u((c.end.x - c.start.x) / len, (c.end.y - c.start.y) / len, (c.end.z - c.start.z) / len);
    // travel x n, normalised, with travel the half-edge's direction.
    const double sgn = c.half_edge_sense == 0 ? 1.0 : -1.0;
    const double nl = std::hypot(c.normal.x, c.normal.y, c.normal.z);
    Vector3 side(sgn * (u.y * c.normal.z - u.z * c.normal.y) / nl, sgn * (u.z * c.normal.x - u.x * c.normal.z) / nl,
                 sgn * (u.x * c.normal.y - u.y * c.normal.x) / nl);
    const Point3 expect_start(c.start.x + c.d * side.x, c.start.y + c.d * side.y, c.start.z + c.d * side.z);
    const Point3 expect_end(c.end.x + c.d * side.x, c.end.y + c.d * side.y, c.end.z + c.d * side.z);
    EXPECT_LT(distance(piece->edge->start_vertex->point->position, expect_start), 1e-12);
    EXPECT_LT(distance(piece->edge->end_vertex->point->position, expect_end), 1e-12);
    const CurveDef *curve = piece->edge->curve->definition();
    for (double t : {-3.0, 0.0, 0.7, 5.0}) {
      Point3 p;
      curve->point_at(&p, t, 0, 0);
      EXPECT_NEAR(off_line(p, c.start, u), std::fabs(c.d), 1e-12);
    }
  }
}

// A circle's offset is the concentric circle of radius R + d when it turns about the offset
// normal, R - d when against it; shrinking it to its centre gives no curve.
TEST_F(OffsetCurveTest, CircleOffsetIsConcentric) {
  struct Case {
    const char *what;
    Vector3 circle_normal;
    double d;
    double radius;  // expected; 0: no curve
  };
  const Case cases[] = {
      {"with the normal, out", {0, 0, 1}, 0.5, 2.5},
      {"with the normal, in", {0, 0, 1}, -0.5, 1.5},
      {"against the normal", {0, 0, -1}, 0.5, 1.5},
      {"to the centre", {0, 0, 1}, -2.0, 0.0},
  };
  const Point3 centre(1, 2, 3);
  const Vector3 major(2, 0, 0);
  const Vector3 n(0, 0, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const UnitVector3 normal(c.circle_normal);
    const EllipseDef circle(&centre, &normal, &major, 1.0);
    const OffsetCurve offset(&circle, n, c.d, nullptr);
    CurveDef *result = offset.make_definition();
    if (c.radius == 0.0) {
      EXPECT_EQ(result, nullptr);
      continue;
    }
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->kind(), CURVE_ELLIPSE);
    for (double t : {-2.0, 0.0, 1.0, 2.5}) {
      Point3 p, q;
      result->point_at(&p, t, 0, 0);
      EXPECT_NEAR(distance(p, centre), c.radius, 1e-12);
      // The record's own evaluation agrees with the definition made from it.
      offset.point_at(t, &q);
      EXPECT_LT(distance(p, q), 1e-12);
    }
    delete result;
  }
}

// Below the offset tolerance the offset is the curve itself; the unset record grows by
// add_distance.
TEST_F(OffsetCurveTest, DistanceBelowToleranceCopiesTheCurve) {
  const Point3 root(1, 1, 0);
  const UnitVector3 dir(1, 1, 0);
  const LineDef line(&root, &dir, 2.0);
  OffsetCurve offset(&line, Vector3(0, 0, 1), nullptr);
  EXPECT_EQ(offset.unset, 1);
  EXPECT_EQ(offset.distance, 0.0);
  for (double d : {0.0, 0.5 * g_resolution, -0.5 * g_resolution}) {
    SCOPED_TRACE(d);
    offset.distance = d;
    CurveDef *copy = offset.make_definition();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->equals(&line), 1);
    delete copy;
  }
  offset.distance = 0.0;
  offset.add_distance(1.0);
  EXPECT_EQ(offset.unset, 0);
  CurveDef *moved = offset.make_definition();
  ASSERT_NE(moved, nullptr);
  Point3 p;
  moved->point_at(&p, 0.0, 0, 0);
  EXPECT_NEAR(off_line(p, root, Vector3(dir.x, dir.y, dir.z)), 1.0, 1e-12);
  delete moved;
}

// A spline whose control polygon leaves its plane cannot be offset: the piece has no curve, a
// planar one is offset within the fit tolerance.
TEST_F(OffsetCurveTest, SplinePieceOfNonPlanarPolygonHasNoCurve) {
  struct Case {
    const char *what;
    double lift;  // z of the third control point
    bool curve;
  };
  const Case cases[] = {{"planar", 0.0, true}, {"non-planar", 0.5, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Point3 points[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, c.lift}, {3, 0, 0}};
    const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
    SplineCurveData *data =
        SplineCurveData::from_arrays(3, 0, 0, 0, 4, points, nullptr, 0.0, 8, knots, 1e-12, nullptr);
    ASSERT_NE(data, nullptr);
    SplineCurveData *base = SplineCurveData::copy(data);
    Edge *edge = make_spline_edge(data, nullptr, nullptr);
    auto *h = new HalfEdge(edge, 0, nullptr, nullptr);
    HalfEdge *piece = half_edge_offset_piece(h, 0.25, Vector3(0, 0, 1));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->edge->curve != nullptr, c.curve);
    if (piece->edge->curve != nullptr) {
      // Every point of the offset lies at the distance from the base curve.
      const CurveDef *curve = piece->edge->curve->definition();
      Interval range;
      curve->param_range(&range, nullptr);
      for (int i = 0; i <= 20; ++i) {
        Point3 p, foot;
        curve->point_at(&p, range.low + (range.high - range.low) * i / 20.0, 0, 0);
        SplineCurveData::closest_point(&p, base, &foot, nullptr, nullptr, nullptr);
        EXPECT_NEAR(distance(p, foot), 0.25, 1e-6);
      }
    }
    spl_host_curve_holder_destroy(&base);
  }
}

}  // namespace
