// Offsets of single half-edges of every curve kind, either way along their curves and their
// edges, checked by dense sampling against the source: every point of the piece lies at the
// distance from the source, on the side of travel x normal for a positive distance, and the
// piece runs between the offsets of the source's ends.
#include "operations/offsets/offset_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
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
#include "operations/edges/edge_makers.h"
#include "runtime/values/interval.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/offsets/offset_profile_support.h"
#include "tests/support/sanitized_build.h"

namespace {

using OffsetPieceTest = RolledBackStepTest;
using offset_profile_support::foot_on;
using offset_profile_support::Foot;
using offset_profile_support::half_edge_range;
using offset_profile_support::point_along;
using offset_profile_support::wavy_ring;

constexpr double PI = std::numbers::pi;
const Vector3 UP(0, 0, 1);

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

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
      {"ellipse arc", [] { return edge_on(circle(2.0, 0.5), 0.3, 2.0, 0); }, 0, 0.2, g_fit_tolerance},
      {"ellipse arc against its curve", [] { return edge_on(circle(2.0, 0.5), 0.3, 2.0, 1); }, 0, -0.2,
       g_fit_tolerance},
      {"spline", [] { return edge_on(spline_curve(false), 0.0, 1.0, 0); }, 0, 0.25, g_fit_tolerance},
      {"spline cut to a sub-range", [] { return edge_on(spline_curve(false), 0.2, 0.7, 0); }, 0, 0.25, g_fit_tolerance},
      {"reversed spline", [] { return edge_on(spline_curve(true), -1.0, 0.0, 0); }, 0, 0.25, g_fit_tolerance},
      {"reversed spline, sub-range against the edge", [] { return edge_on(spline_curve(true), -0.8, -0.1, 1); }, 1,
       -0.25, g_fit_tolerance},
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
  CurveEntity *curve = wavy_ring();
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
      EXPECT_NEAR(foot.distance, std::fabs(d), g_fit_tolerance);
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

// The offset tolerance is the drafted sweep's option, found by name at each call: a distance below
// it copies the curve; an option of another kind counts as no tolerance at all.
TEST_F(OffsetPieceTest, TheSweepToleranceOptionDecidesWhatIsACopy) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef unit_circle(&centre, &normal, &major, 1.0, 0.0);
  struct Case {
    const char *what;
    int kind;  // -1: the registered option as it is
    double d;
    double radius;
  };
  const Case cases[] = {
      {"registered, below g_resolution", -1, 0.1 * g_resolution, 1.0},
      {"registered, above g_resolution", -1, 10.0 * g_resolution, 1.0 + 10.0 * g_resolution},
      {"set to 0.1, below it", OPTION_DOUBLE, 0.05, 1.0},
      {"set to 0.1, above it", OPTION_DOUBLE, 0.2, 1.2},
      {"another kind of value", OPTION_STRING, 0.1 * g_resolution, 1.0 + 0.1 * g_resolution},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<NamedOption> setting;
    if (c.kind == OPTION_DOUBLE) setting = std::make_unique<NamedOption>(OFFSET_TOLERANCE_OPTION, 0.1);
    if (c.kind == OPTION_STRING) setting = std::make_unique<NamedOption>(OFFSET_TOLERANCE_OPTION, "fine");
    const OffsetCurve offset(&unit_circle, UP, c.d, nullptr);
    std::unique_ptr<CurveDef> made(offset.make_definition());
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->kind(), CURVE_ELLIPSE);
    const auto *circle_made = static_cast<const EllipseDef *>(made.get());
    EXPECT_DOUBLE_EQ(std::hypot(circle_made->major_axis.x, circle_made->major_axis.y, circle_made->major_axis.z),
                     c.radius);
  }
}

}  // namespace
