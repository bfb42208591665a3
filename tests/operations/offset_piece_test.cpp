// Offsets of single half-edges of every curve kind, either way along their curves and their
// edges, checked by dense sampling against the source: every point of the piece lies at the
// distance from the source, on the side of travel x normal for a positive distance, and the
// piece runs between the offsets of the source's ends.
#include "operations/offset_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/edge_makers.h"
#include "runtime/interval.h"
#include "runtime/named_option.h"
#include "runtime/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/sanitized_build.h"

namespace {

using OffsetPieceTest = RolledBackStepTest;

constexpr double PI = std::numbers::pi;
const Vector3 UP(0, 0, 1);

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// The half-edge's parameters, from its start to its end.
Interval half_edge_range(const HalfEdge *h) {
  Interval range;
  h->edge->param_range(&range);
  if (h->sense != 0) return Interval(-range.high, -range.low);
  return range;
}

Point3 point_along(const HalfEdge *h, double t) {
  Point3 p;
  return *half_edge_point_at(&p, h, t, nullptr);
}

// The nearest point of the half-edge to p (dense samples, then golden section) and the signed side
// of p from it along travel x n.
struct Foot {
  double distance;
  double side;
};

Foot foot_on(const HalfEdge *h, const Point3 &p, const Vector3 &n) {
  const Interval range = half_edge_range(h);
  const int samples = 400;
  const double step = (range.high - range.low) / samples;
  double best = range.low, best_distance = distance(point_along(h, best), p);
  for (int i = 1; i <= samples; ++i) {
    const double t = range.low + step * i;
    const double d = distance(point_along(h, t), p);
    if (d < best_distance) best = t, best_distance = d;
  }
  double a = std::max(range.low, best - step), b = std::min(range.high, best + step);
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int i = 0; i < 80; ++i) {
    const double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
    if (distance(point_along(h, x1), p) < distance(point_along(h, x2), p))
      b = x2;
    else
      a = x1;
  }
  const double t = 0.5 * (a + b);
  const Point3 q = point_along(h, t);
  UnitVector3 tangent;
  half_edge_tangent_at(&tangent, h, t, nullptr);
  const Vector3 side(tangent.y * n.z - tangent.z * n.y, tangent.z * n.x - tangent.x * n.z,
                     tangent.x * n.y - tangent.y * n.x);
  const double along_side = (p.x - q.x) * side.x + (p.y - q.y) * side.y + (p.z - q.z) * side.z;
  return Foot{distance(p, q), along_side};
}

// An edge from the curve's point at t0 to its point at t1, on the entity, with the given sense.
Edge *edge_on(CurveEntity *curve, double t0, double t1, int sense) {
  Point3 a, b;
  curve->definition()->point_at(&a, t0, 0, 0);
  curve->definition()->point_at(&b, t1, 0, 0);
  return sense == 0 ? new Edge(vertex_at(a), vertex_at(b), curve, 0) : new Edge(vertex_at(b), vertex_at(a), curve, 1);
}

CurveEntity *circle(double radius, double ratio) {
  const Point3 centre(1, 1, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(radius, 0, 0);
  return new EllipseCurve(&centre, &normal, &major, ratio);
}

CurveEntity *line_curve() {
  const Point3 root(0, 0, 0);
  const UnitVector3 along(Vector3(3, 1, 0));
  return new LineCurve(&root, &along);
}

// A planar cubic in z = 0, an S over [0, 1].
SplineCurveData *s_curve() {
  const Point3 points[] = {{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 0, 0}};
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  return SplineCurveData::from_arrays(3, 0, 0, 0, 4, points, nullptr, 0.0, 8, knots, 1e-12, nullptr);
}

CurveEntity *spline_curve(bool reversed) {
  SplineCurveData *data = s_curve();
  auto *def = new SplineCurveDef(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  if (reversed) def->reverse();
  CurveEntity *entity = curve_def_make_entity(def);
  delete def;
  return entity;
}

// A periodic cubic about (0, 0) through a wavy ring of eight control points.
CurveEntity *periodic_spline() {
  Point3 points[11];
  for (int i = 0; i < 8; ++i) {
    const double a = 2.0 * PI * i / 8.0, r = i % 2 == 0 ? 2.0 : 2.4;
    points[i] = Point3(r * std::cos(a), r * std::sin(a), 0);
  }
  for (int i = 0; i < 3; ++i) points[8 + i] = points[i];
  double knots[15];
  for (int i = 0; i < 15; ++i) knots[i] = i - 3.0;
  SplineCurveData *data = SplineCurveData::from_arrays(3, 0, 1, 1, 11, points, nullptr, 0.0, 15, knots, 1e-12, nullptr);
  if (data == nullptr) return nullptr;
  auto *def = new SplineCurveDef(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveEntity *entity = curve_def_make_entity(def);
  delete def;
  return entity;
}

TEST_F(OffsetPieceTest, EveryKindLiesAtTheDistanceOnTheSideOfTravel) {
  struct Case {
    const char *what;
    std::function<Edge *()> make;
    int half_edge_sense;
    double d;
    double tolerance;
  };
  const Case cases[] = {
      {"line against its curve", [] { return edge_on(line_curve(), 0.5, 2.5, 1); }, 0, 0.5, 1e-12},
      {"arc along its curve", [] { return edge_on(circle(1.0, 1.0), 0.0, PI / 2, 0); }, 0, 0.3, 1e-12},
      {"arc against its curve", [] { return edge_on(circle(1.0, 1.0), 0.0, PI / 2, 1); }, 0, 0.3, 1e-12},
      {"arc against its curve, half-edge against the edge", [] { return edge_on(circle(1.0, 1.0), 0.0, PI / 2, 1); },
       1, 0.3, 1e-12},
      {"ellipse arc", [] { return edge_on(circle(2.0, 0.5), 0.3, 2.0, 0); }, 0, 0.2, 1e-6},
      {"ellipse arc against its curve", [] { return edge_on(circle(2.0, 0.5), 0.3, 2.0, 1); }, 0, -0.2, 1e-6},
      {"spline", [] { return edge_on(spline_curve(false), 0.0, 1.0, 0); }, 0, 0.25, 1e-6},
      {"spline cut to a sub-range", [] { return edge_on(spline_curve(false), 0.2, 0.7, 0); }, 0, 0.25, 1e-6},
      {"reversed spline", [] { return edge_on(spline_curve(true), -1.0, 0.0, 0); }, 0, 0.25, 1e-6},
      {"reversed spline, sub-range against the edge", [] { return edge_on(spline_curve(true), -0.8, -0.1, 1); }, 1,
       -0.25, 1e-6},
  };
  const int samples = sanitized_sample_count(40);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto *h = new HalfEdge(c.make(), c.half_edge_sense, nullptr, nullptr);
    HalfEdge *piece = half_edge_offset_piece(h, c.d, UP);
    ASSERT_NE(piece->edge->curve, nullptr);
    EXPECT_EQ(piece->sense, h->sense);
    const Interval range = half_edge_range(piece);
    for (int i = 0; i <= samples; ++i) {
      const Point3 p = point_along(piece, range.low + (range.high - range.low) * i / samples);
      const Foot foot = foot_on(h, p, UP);
      EXPECT_NEAR(foot.distance, std::fabs(c.d), c.tolerance);
      EXPECT_GT(foot.side * c.d, 0.0);
    }
    // The piece runs from the offset of the source's start to that of its end.
    for (int end = 0; end < 2; ++end) {
      const Interval source = half_edge_range(h);
      const double t = end == 0 ? source.low : source.high;
      UnitVector3 tangent;
      half_edge_tangent_at(&tangent, h, t, nullptr);
      const Point3 q = point_along(h, t);
      const Point3 expected(q.x + c.d * tangent.y, q.y - c.d * tangent.x, q.z);
      Point3 got;
      if (end == 0)
        half_edge_start_point(&got, piece, nullptr);
      else
        half_edge_end_point(&got, piece, nullptr);
      EXPECT_LT(distance(got, expected), c.tolerance) << "end " << end;
    }
  }
}

// The offset of a periodic spline is periodic and closed, at the distance all round.
TEST_F(OffsetPieceTest, APeriodicSplineGivesAPeriodicOffset) {
  CurveEntity *curve = periodic_spline();
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(curve->definition()->is_periodic(), 0);
  Interval full;
  curve->definition()->param_range(&full, nullptr);
  Point3 start;
  curve->definition()->point_at(&start, full.low, 0, 0);
  Vertex *v = vertex_at(start);
  auto *h = new HalfEdge(new Edge(v, v, curve, 0), 0, nullptr, nullptr);
  for (double d : {0.3, -0.3}) {
    SCOPED_TRACE(d);
    HalfEdge *piece = half_edge_offset_piece(h, d, UP);
    ASSERT_NE(piece->edge->curve, nullptr);
    EXPECT_NE(piece->edge->curve->definition()->is_periodic(), 0);
    EXPECT_EQ(piece->edge->start_vertex, piece->edge->end_vertex);
    const int samples = sanitized_sample_count(40);
    Interval range;
    piece->edge->curve->definition()->param_range(&range, nullptr);
    for (int i = 0; i < samples; ++i) {
      Point3 p;
      piece->edge->curve->definition()->point_at(&p, range.low + (range.high - range.low) * i / samples, 0, 0);
      const Foot foot = foot_on(h, p, UP);
      EXPECT_NEAR(foot.distance, std::fabs(d), 1e-6);
      EXPECT_GT(foot.side * d, 0.0);
    }
  }
}

// An arc offset into its centre degenerates: the piece has no curve, and both its ends are the
// centre, so one vertex serves both.
TEST_F(OffsetPieceTest, AnArcOffsetIntoItsCentreHasNoCurve) {
  for (int sense : {0, 1}) {
    SCOPED_TRACE(sense);
    auto *h = new HalfEdge(edge_on(circle(0.5, 1.0), 0.0, PI / 2, sense), 0, nullptr, nullptr);
    // Along the curve the centre lies to the left, travel x up points away from it.
    HalfEdge *piece = half_edge_offset_piece(h, sense == 0 ? -0.5 : 0.5, UP);
    EXPECT_EQ(piece->edge->curve, nullptr);
    EXPECT_EQ(piece->edge->start_vertex, piece->edge->end_vertex);
    EXPECT_LT(distance(piece->edge->start_vertex->point->position, Point3(1, 1, 0)), 1e-12);
  }
}

}  // namespace
