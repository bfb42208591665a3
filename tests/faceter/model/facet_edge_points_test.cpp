/*
 * Checks the sampling of edges into rings of points and the mapping of those points into the
 * parameters of the faces beside them. An edge is sampled once and keeps its ring; each half-edge
 * then gets a ring of boundary points that refer to the edge's points and add u and v on its own
 * face, widening a parameter box on the way. Limits on deviation and level steer how finely curves
 * are cut, while lines and straight splines keep two points. Rings held by an edge or half-edge go
 * with the step's roll-back, but those sampled directly into a local pointer are deleted by the
 * test.
 */
#include "faceter/model/facet_edge_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "faceter/facet_context.h"
#include "faceter/facet_field.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_settings.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/ptr_ring.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/runtime/output_capture.h"

namespace {

constexpr double k_pi = std::numbers::pi;

// Every object made in the test's step goes with its roll-back, the rings of the attributes too.
class FacetEdgePointsTest : public RolledBackStepTest {
 protected:
  void SetUp() override {
    RolledBackStepTest::SetUp();
    fct_core_init();
    fct_context_module_init();
  }
  // The roll-back runs first, while the faceter's modules are still up, because it destroys the
  // attributes and the rings they hold. The pools are released last, after everything that was set
  // up on them has ended.
  void TearDown() override {
    RolledBackStepTest::TearDown();
    fct_context_module_term();
    fct_core_term();
    fct_layouts_term();
    fct_fields_term();
    fct_pool_release_all();
  }

  // Settings without limits, or with only the model deviation and the levels.
  static FacetSettings *no_limits() { return new FacetSettings(0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0); }
  // With a large deviation the levels alone decide the result; with a small one the deviation
  // does, until the greatest level stops it.
  static FacetSettings *model_limit(float deviation, int min_level = 0, int max_level = 0) {
    return new FacetSettings(min_level, max_level, 0.0f, 0.0f, deviation, 0.0f, 0.0f, 0.0f, 0);
  }

  static Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }
  // A full circle in z = 0 about the origin through (radius, 0, 0), counter-clockwise about the
  // normal; one vertex.
  static Edge *circle_edge(double radius, double normal_z = 1.0) {
    const Point3 centre(0, 0, 0);
    const UnitVector3 normal(0, 0, normal_z);
    const Vector3 major(radius, 0, 0);
    Vertex *v = vertex_at(Point3(radius, 0, 0));
    // One vertex at both ends closes the edge, and the ratio of 1 makes the ellipse a circle. With
    // normal_z at -1 the curve leaves (radius, 0, 0) towards negative y.
    return new Edge(v, v, new EllipseCurve(&centre, &normal, &major, 1.0), 0);
  }

  static std::vector<FacetEdgePoint *> points_of(PtrRing *ring) {
    std::vector<FacetEdgePoint *> out;
    // The ring's count is one less than its points, so the index runs up to and including it: a
    // line's ring has count 1 and gives two pointers. A null ring gives an empty list. The points
    // still belong to the ring and are gone once it deletes them.
    for (int i = 0; ring != nullptr && i <= ring->count; ++i) out.push_back(static_cast<FacetEdgePoint *>(ring->at(i)));
    return out;
  }
  static std::vector<FacetBoundaryPoint *> boundary_points_of(PtrRing *ring) {
    std::vector<FacetBoundaryPoint *> out;
    for (int i = 0; ring != nullptr && i <= ring->count; ++i)
      out.push_back(static_cast<FacetBoundaryPoint *>(ring->at(i)));
    return out;
  }
  // Compares without a tolerance, because the ends of a sampled edge must be the vertex positions
  // themselves and not values evaluated from the curve.
  static void expect_same(const Point3 &a, const Point3 &b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
  }

  // The greatest distance of the curve from each chord between consecutive points, by dense
  // sampling of the curve between their parameters.
  static double worst_chord_deviation(const CurveDef &curve, const std::vector<FacetEdgePoint *> &points) {
    double worst = 0.0;
    // Adding to i rather than subtracting from the unsigned size keeps an empty list from wrapping
    // round to a huge bound.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const Point3 a = points[i]->position, b = points[i + 1]->position;
      const double ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
      const double ab2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
      // The 63 inner samples leave out the chord's ends, which are points of the ring. The points
      // must carry their curve parameters, as the samples are spaced between them.
      for (int k = 1; k < 64; ++k) {
        Point3 p;
        curve.point_at(&p, points[i]->t + (points[i + 1]->t - points[i]->t) * k / 64.0, 1, 0);
        const double ap[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        // The projection is held to the chord, so a sample beyond an end is measured to that end.
        // A chord of no length, where the division would fail, is measured from its first point.
        const double s = ab2 > 0.0 ? std::clamp((ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / ab2, 0.0, 1.0) : 0.0;
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) d2 += (ap[c] - s * ab[c]) * (ap[c] - s * ab[c]);
        worst = std::max(worst, std::sqrt(d2));
      }
    }
    return worst;
  }
};

TEST_F(FacetEdgePointsTest, ALineGivesItsTwoVerticesExactly) {
  const Point3 a(0.1, 0.2, 0.3), b(1.7, -2.2, 0.3);
  const Vector3 d(b.x - a.x, b.y - a.y, b.z - a.z);
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const UnitVector3 direction(d.x / length, d.y / length, d.z / length);
  // The second settings ask for at least five levels, which would cut a curve into 32 chords; a
  // line must still give two points.
  for (FacetSettings *settings : {no_limits(), model_limit(1e-4f, 5, 12)}) {
    for (int sense = 0; sense < 2; ++sense) {
      SCOPED_TRACE(sense);
      Vertex *va = vertex_at(a), *vb = vertex_at(b);
      // Both edges lie on the same curve running from a to b. The second swaps its vertices and
      // reverses its sense, so the edge runs from b to a against the curve.
      Edge *edge = sense == 0 ? new Edge(va, vb, new LineCurve(&a, &direction), 0)
                              : new Edge(vb, va, new LineCurve(&a, &direction), 1);
      PtrRing *ring = nullptr;
      ASSERT_EQ(facet_edge_points(edge, nullptr, settings, &ring), 2);
      EXPECT_EQ(ring, facet_edge_ring(edge));
      const auto points = points_of(ring);
      // The ring runs with the curve: the vertex at a first whatever the edge's sense.
      expect_same(points[0]->position, a);
      expect_same(points[1]->position, b);
      EXPECT_EQ(points[0]->vertex, va);
      EXPECT_EQ(points[1]->vertex, vb);
      EXPECT_LT(points[0]->t, points[1]->t);
      // A second call reuses the edge's ring.
      PtrRing *again = nullptr;
      EXPECT_EQ(facet_edge_points(edge, nullptr, settings, &again), 2);
      EXPECT_EQ(again, ring);
    }
  }
  PtrRing *ring = nullptr;
  // A null edge is answered with -1, which cannot be mistaken for a number of points.
  EXPECT_EQ(facet_edge_points(nullptr, nullptr, no_limits(), &ring), -1);
}

TEST_F(FacetEdgePointsTest, WithoutLimitsAFullCircleTakesItsUniformSteps) {
  for (double radius : {0.01, 1.0, 250.0}) {
    SCOPED_TRACE(radius);
    Edge *edge = circle_edge(radius);
    PtrRing *ring = nullptr;
    const int count = facet_edge_points(edge, nullptr, no_limits(), &ring);
    const int steps = facet_ellipse_steps(edge->curve->definition(), 0.0, 2.0 * k_pi);
    // The expected density grows with the square root of the radius and has a lower bound for
    // small circles; it is then rounded up to at least four whole steps.
    const double density = std::max(std::sqrt(radius * k_facet_ellipse_scale) * k_facet_ellipse_factor,
                                    k_facet_ellipse_min_density);
    EXPECT_EQ(steps, std::max(4, static_cast<int>(std::ceil(density))));
    // One point more than there are steps, since the closing point is stored again at the end of
    // the ring.
    ASSERT_EQ(count, steps + 1);
    const auto points = points_of(ring);
    for (size_t i = 0; i < points.size(); ++i) {
      const Point3 &p = points[i]->position;
      EXPECT_NEAR(std::hypot(p.x, p.y), radius, 1e-12 * radius);
      // Parameters are measured from the first point, so the check does not depend on where the
      // curve's range starts. With 8 steps, point 2 would stand at pi/2.
      EXPECT_NEAR(points[i]->t - points[0]->t, 2.0 * k_pi * static_cast<double>(i) / steps, 1e-12);
    }
    // Both ends are the one vertex.
    EXPECT_EQ(points.front()->vertex, edge->start_vertex);
    EXPECT_EQ(points.back()->vertex, edge->start_vertex);
    expect_same(points.back()->position, *edge->start_position());
  }
}

TEST_F(FacetEdgePointsTest, WithLimitsEveryChordOfACircleStaysWithinTheModelDeviation) {
  for (double radius : {1.0, 40.0}) {
    for (float deviation : {1e-1f, 1e-3f, 1e-5f}) {
      SCOPED_TRACE(testing::Message() << "radius " << radius << " deviation " << deviation);
      Edge *edge = circle_edge(radius);
      PtrRing *ring = nullptr;
      const int count = facet_edge_points(edge, nullptr, model_limit(deviation), &ring);
      // More than four points means at least four chords. Even the coarsest limit needs more on
      // the unit circle: quarters bulge 0.293 off their chords, above 0.1, while eighths bulge
      // 0.076.
      ASSERT_GT(count, 4);
      const auto points = points_of(ring);
      // The small relative slack covers rounding in the sampler and in this measurement, not a
      // looser limit.
      EXPECT_LE(worst_chord_deviation(*edge->curve->definition(), points), deviation * (1.0 + 1e-6));
      EXPECT_EQ(points.front()->vertex, edge->start_vertex);
      EXPECT_EQ(points.back()->vertex, edge->start_vertex);
      for (size_t i = 0; i + 1 < points.size(); ++i) EXPECT_LT(points[i]->t, points[i + 1]->t);
    }
  }
}

TEST_F(FacetEdgePointsTest, LevelsAreClampedToTwoAndSixteen) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  struct Case {
    int min_level, max_level;
    float deviation;
    int segments;
  };
  // Each level doubles the chords, and a circle bulges alike over all of them, so the result is an
  // exact power of two. A minimum of 1 is raised to 2 and gives 4 chords; a maximum of 30 is
  // lowered to 16 and gives 65536. Even then the unit circle bulges about 1.1e-9 off its chords,
  // above the limit of 1e-11, so it is the level that ends the bisection.
  const Case cases[] = {
      {0, 0, 100.0f, 4},         // a coarse limit still bisects twice
      {1, 0, 100.0f, 4},         //
      {3, 0, 100.0f, 8},         //
      {0, 30, 1e-11f, 1 << 16},  // the finest limit stops at sixteen levels
      {0, 5, 1e-11f, 1 << 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.min_level << " to " << c.max_level);
    PtrRing *ring = nullptr;
    fct_edge_sample(&circle, nullptr, 0.0, 2.0 * k_pi, model_limit(c.deviation, c.min_level, c.max_level), &ring);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->count, c.segments);  // count is the number of points less one
    // This ring was sampled from a bare curve and hangs on no edge, so the roll-back does not
    // reach it: its points are deleted first, then the ring.
    ring->delete_all();
    delete ring;
  }
}

TEST_F(FacetEdgePointsTest, SplinesAreSampledWithinTheDeviationAndAStraightOneGivesTwoPoints) {
  // These points lie on one line through the origin, at distances 0, 3, 6 and 12. The uneven
  // spacing makes the spline straight without relying on equal steps.
  const Point3 straight_points[] = {{0, 0, 0}, {1, 2, 2}, {2, 4, 4}, {4, 8, 8}};
  const Point3 curved_points[] = {{0, 0, 0}, {1, 1, 0.5}, {2, 0.5, 1}, {3, -0.5, 0.5}, {4, 0, 0}};
  double error = 0.0;
  SplineCurveDef straight(SplineCurveData::interpolate(4, straight_points, nullptr, nullptr, 0.0, &error), 0.0,
                          nullptr, nullptr, nullptr, nullptr);
  SplineCurveDef curved(SplineCurveData::interpolate(5, curved_points, nullptr, nullptr, 0.0, &error), 0.0,
                        nullptr, nullptr, nullptr, nullptr);
  Interval range;
  straight.param_range(&range, nullptr);
  PtrRing *ring = nullptr;
  // Up to sixteen levels are allowed, yet the straight spline must stay at its two ends: the least
  // number of bisections that curved shapes get does not apply to it.
  fct_edge_sample(&straight, nullptr, range.low, range.high, model_limit(1e-6f, 0, 16), &ring);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->count + 1, 2);
  ring->delete_all();
  delete ring;
  curved.param_range(&range, nullptr);
  for (float deviation : {1e-2f, 1e-4f}) {
    SCOPED_TRACE(deviation);
    fct_edge_sample(&curved, nullptr, range.low, range.high, model_limit(deviation), &ring);
    ASSERT_NE(ring, nullptr);
    const auto points = points_of(ring);
    // Three bisections make 8 chords, and so 9 points.
    EXPECT_GE(points.size(), 9u);  // a curved spline bisects at least three times
    EXPECT_LE(worst_chord_deviation(curved, points), deviation * (1.0 + 1e-6));
    ring->delete_all();
    delete ring;
  }
  // Without limits, the uniform steps of its length.
  const int steps = facet_spline_steps(&curved, range.low, range.high);
  EXPECT_GE(steps, 4);
}

TEST_F(FacetEdgePointsTest, BothHalfEdgesShareTheEdgePointsEachInItsOwnFaceParameters) {
  CubeModel cube = cube_build(true);
  FacetSettings *settings = model_limit(1e-3f);
  for (Edge *edge : cube.edges) {
    HalfEdge *first = edge->half_edge;
    HalfEdge *second = first->partner;
    ASSERT_NE(first, second);
    std::vector<FacetBoundaryPoint *> sides[2];
    int side = 0;
    for (HalfEdge *half_edge : {first, second}) {
      Face *face = static_cast<Loop *>(half_edge->owner)->face;
      FacetFaceDomain domain;
      FacetUVBox box;
      // The box has to be emptied before the call, which only widens it to take in the points it
      // maps.
      box.clear();
      PtrRing *ring = nullptr;
      const SurfaceDef *surface = face->surface->definition();
      ASSERT_EQ(facet_half_edge_points(&domain, half_edge, nullptr, 0, surface, settings, &ring, &box), 2);
      EXPECT_EQ(ring, facet_half_edge_ring(half_edge));
      sides[side] = boundary_points_of(ring);
      for (FacetBoundaryPoint *point : sides[side]) {
        // Compared as a whole, so that a stray flag, such as the one for loop nodes, fails the
        // test too.
        EXPECT_EQ(point->flags, FACET_BOUNDARY_POINT_EDGE_POINT | FACET_BOUNDARY_POINT_PARAMS);
        Point3 on_face;
        const Param2 uv(point->u, point->v);
        // Evaluating the surface at the mapped parameters must lead back to the edge point, which
        // shows that u and v belong to this face and not to its neighbour.
        surface->point_at_param(&on_face, &uv);
        EXPECT_NEAR(on_face.x, point->edge_point->position.x, 1e-12);
        EXPECT_NEAR(on_face.y, point->edge_point->position.y, 1e-12);
        EXPECT_NEAR(on_face.z, point->edge_point->position.z, 1e-12);
        EXPECT_GE(point->u, box.u_min);
        EXPECT_LE(point->u, box.u_max);
      }
      ++side;
    }
    const auto edge_points = points_of(facet_edge_ring(edge));
    ASSERT_EQ(sides[0].size(), edge_points.size());
    ASSERT_EQ(sides[1].size(), edge_points.size());
    for (size_t i = 0; i < edge_points.size(); ++i) {
      // The pointers are compared, not the positions: both faces must use the very same edge
      // points for their meshes to meet along the edge. Both rings also keep the order of the
      // edge's ring, whichever way the half-edge runs.
      EXPECT_EQ(sides[0][i]->edge_point, edge_points[i]);
      EXPECT_EQ(sides[1][i]->edge_point, edge_points[i]);
    }
  }
  FacetFaceDomain domain;
  FacetUVBox box;
  PtrRing *ring = nullptr;
  EXPECT_EQ(facet_half_edge_points(&domain, nullptr, nullptr, 0, nullptr, settings, &ring, &box), -1);
}

TEST_F(FacetEdgePointsTest, SeamEndsOfACylinderLandOnTheSideOfTheirNeighbours) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const ConeDef cylinder(&origin, &axis, &major, 1.0, 1.0, 0.0, 1.0);
  FacetFaceDomain domain;
  // The range gives the period of v, the angle about the axis. The seam point (1, 0, 0) fits both
  // of its ends, 0 and 2 pi.
  domain.v_range = Interval(0.0, 2.0 * k_pi);
  struct Case {
    const char *name;
    double normal_z;
    double first_v, last_v;
  };
  // Counter-clockwise the circle leaves the seam upwards and comes back from below; clockwise the
  // other way round.
  const Case cases[] = {{"counter-clockwise", 1.0, 0.0, 2.0 * k_pi}, {"clockwise", -1.0, 2.0 * k_pi, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Edge *edge = circle_edge(1.0, c.normal_z);
    PtrRing *edge_points = nullptr;
    // The ends need inner points beside them, as these decide on which side of the seam an end
    // falls.
    ASSERT_GT(facet_edge_points(edge, nullptr, no_limits(), &edge_points), 2);
    FacetUVBox box;
    box.clear();
    PtrRing *ring = nullptr;
    facet_edge_to_uv(&domain, nullptr, &cylinder, edge_points, &ring, &box);
    const auto points = boundary_points_of(ring);
    // Counter-clockwise, the second point lies just above 0 and the last but one just below 2 pi,
    // so the same seam point becomes 0 at the start and 2 pi at the end. Clockwise the two are
    // exchanged.
    EXPECT_NEAR(points.front()->v, c.first_v, 1e-12);
    EXPECT_NEAR(points.back()->v, c.last_v, 1e-12);
    for (FacetBoundaryPoint *point : points) {
      EXPECT_GE(point->v, 0.0);
      EXPECT_LE(point->v, 2.0 * k_pi);
    }
    // The box must span the whole period. If both ends had been given the same side, it would stop
    // one step short of the other.
    EXPECT_NEAR(box.v_min, 0.0, 1e-12);
    EXPECT_NEAR(box.v_max, 2.0 * k_pi, 1e-12);
    ring->delete_all();
    delete ring;
  }
}

TEST_F(FacetEdgePointsTest, ParametersFarOutsideThePeriodComeBackInOneStepAndAZeroPeriodClamps) {
  // A point many periods away after the domain's offset comes back into [0, period].
  const Point3 origin(0, 0, 0);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const ConeDef cylinder(&origin, &axis, &major, 1.0, 1.0, 0.0, 1.0);
  struct Case {
    double offset, period, angle, expected_v;
  };
  // The first two cases carry v = 1 a million periods off, and it must return to 1. In the last
  // the range is [0, 0], so whatever the offset makes of v, only 0 is left.
  const Case cases[] = {
      {-1.0e6 * 2.0 * k_pi, 2.0 * k_pi, 1.0, 1.0},  // a million periods below
      {1.0e6 * 2.0 * k_pi, 2.0 * k_pi, 1.0, 1.0},   // and above
      {0.5, 0.0, 1.0, 0.0},                         // no period: clamped
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    FacetFaceDomain domain;
    domain.v_range = Interval(0.0, c.period);
    domain.v_shifted = 1;
    domain.v_offset = c.offset;
    // A ring made by hand with a single point that has only a position: the mapping is tested
    // without an edge, a curve or neighbours to take a side from.
    auto *edge_points = new PtrRing(&k_ptr_ring_edge_points);
    auto *point = new FacetEdgePoint;
    point->flags = FACET_EDGE_POINT_POSITION;
    point->position = Point3(std::cos(c.angle), std::sin(c.angle), 0.5);
    edge_points->append(point);
    FacetUVBox box;
    box.clear();
    PtrRing *ring = nullptr;
    facet_edge_to_uv(&domain, nullptr, &cylinder, edge_points, &ring, &box);
    const auto points = boundary_points_of(ring);
    ASSERT_EQ(points.size(), 1u);
    // The tolerance is wider than elsewhere because v passes through values near 6.3e6, where
    // neighbouring doubles are about 1e-9 apart, and the digits lost there do not come back.
    EXPECT_NEAR(points[0]->v, c.expected_v, 1e-6);
    // The test owns both rings here. The boundary points refer to the edge points, so their ring
    // goes first.
    ring->delete_all();
    delete ring;
    edge_points->delete_all();
    delete edge_points;
  }
}

TEST_F(FacetEdgePointsTest, AnEdgeWithoutACurveGivesOnePointAtItsStartVertex) {
  Vertex *v = vertex_at(Point3(1, 2, 3));
  Edge *edge = new Edge(v, v, nullptr, 0);
  PtrRing *ring = nullptr;
  ASSERT_EQ(facet_edge_points(edge, nullptr, model_limit(1e-3f), &ring), 1);
  const auto points = points_of(ring);
  // The position is the only thing flagged, since there is no curve to take a parameter from. The
  // deviation limit has no effect either.
  EXPECT_EQ(points[0]->flags, FACET_EDGE_POINT_POSITION);
  EXPECT_EQ(points[0]->vertex, v);
  expect_same(points[0]->position, Point3(1, 2, 3));
}

TEST_F(FacetEdgePointsTest, RingPrintsMarkEdgePointsAndLoopNodesTheLatterOnce) {
  // The points are locals, so they are only lent to this ring and it is never told to delete them.
  PtrRing ring(&k_ptr_ring_plain);
  FacetBoundaryPoint made{}, sampled{};
  sampled.flags = FACET_BOUNDARY_POINT_EDGE_POINT | FACET_BOUNDARY_POINT_NODE;
  ring.append(&sampled);
  ring.append(&made);
  CapturedStdout out;
  facet_ring_print_edge_points(&ring);
  facet_ring_print_loop_nodes(&ring);  // the flag is not set
  g_facet_print_loop_nodes = 1;
  facet_ring_print_loop_nodes(&ring);
  facet_ring_print_loop_nodes(&ring);
  // The loop nodes appear once in three calls: the first finds the global at 0 and prints nothing,
  // the second prints and resets it, and the third is silent again. The edge points are printed
  // without such a switch.
  EXPECT_EQ(out.text(), "e.\nn.\n");
  EXPECT_EQ(g_facet_print_loop_nodes, 0);
}

}  // namespace
