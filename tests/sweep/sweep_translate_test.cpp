#include "sweep/sweep_translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/end_data_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/building/loops_from_edges.h"
#include "operations/edges/wire_building.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/spline_curve_data.h"
#include "sweep/sweep_driver.h"
#include "sweep/sweep_entries.h"
#include "sweep/sweep_queries.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace sweep_fixture;
using namespace topology_construction;
using SweepTranslateTest = RolledBackStepTest;

Point3 moved(const Point3 &p, const Vector3 &by) { return {p.x + by.x, p.y + by.y, p.z + by.z}; }

// The wire body made a two-sided sheet on the plane through root with the given normal; the first
// loop's half-edge of the face along the normal.
HalfEdge *sheet_of(Body *body, const Point3 &root, const Vector3 &normal) {
  const PlaneDef front = plane_through(root, normal);
  const PlaneDef back = plane_through(root, Vector3(-normal.x, -normal.y, -normal.z));
  ObjectList faces;
  sheet_from_wire_loops(body, &front, &faces);
  cover_free_boundaries(body, &back, &faces);
  return static_cast<Face *>(faces.get(0))->first_loop->first_half_edge;
}

const std::vector<Point3> RECTANGLE = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};

HalfEdge *rectangle_sheet(Body **body) {
  *body = polyline_body(RECTANGLE, true);
  return sheet_of(*body, {0, 0, 0}, Vector3(0, 0, 1));
}

// A sheet disc of the circle about centre with the given normal and radial vector.
HalfEdge *disc_sheet(const Point3 &centre, const UnitVector3 &normal, const Vector3 &radial, Body **body) {
  PointEntity *points[] = {new PointEntity(moved(centre, radial))};
  CurveEntity *curves[] = {new EllipseCurve(&centre, &normal, &radial, 1.0)};
  *body = make_wire_body(nullptr, 1, 1, points, curves);
  return sheet_of(*body, centre, normal);
}

HalfEdge *line_path(const Vector3 &by) { return path_line({0, 0, 0}, {by.x, by.y, by.z}); }

int translate(HalfEdge *profile, HalfEdge *path) { return sweep_profile(profile, 0, path, nullptr, nullptr, 0, 1, 0.0); }

// Valid and closed: V - E + F - (L - F) = 2 (S - G), every edge used once each way.
void expect_closed(Body *body) {
  EXPECT_EQ(euler_excess(body), 0);
  for (Edge *edge : count_body(body).edges) {
    ASSERT_EQ(partner_count(edge), 2);
    EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
  }
}

std::vector<Point3> loop_points(const Loop *loop) {
  std::vector<Point3> points;
  for (HalfEdge *h : ring_of(loop->first_half_edge)) points.push_back(half_edge_start(h));
  return points;
}

bool holds_point(const std::vector<Point3> &points, const Point3 &p) {
  return std::any_of(points.begin(), points.end(), [&](const Point3 &q) { return distance(p, q) < 1e-12; });
}

Face *face_of_kind(const Body *body, SurfaceKind kind) {
  for (Face *face : count_body(body).face_list)
    if (face->surface != nullptr && face->surface->definition()->kind() == kind) return face;
  return nullptr;
}

TEST_F(SweepTranslateTest, ARectangleMovedAlongALineHasFourPlaneSidesAndItselfAsTheFarCap) {
  for (const Vector3 &by : {Vector3(0, 0, 4), Vector3(1, -2, 4)}) {
    SCOPED_TRACE(by.x);
    Body *body = nullptr;
    HalfEdge *profile = rectangle_sheet(&body);
    Face *cap = profile->loop()->face;
    ASSERT_EQ(translate(profile, line_path(by)), 1);
    const BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, 6);
    EXPECT_EQ(counts.edges.size(), 12u);
    EXPECT_EQ(counts.vertices.size(), 8u);
    expect_closed(body);
    // The cap keeps its facing on the moved plane, its loop on the moved corners.
    const auto *plane = static_cast<const PlaneDef *>(cap->surface->definition());
    EXPECT_NEAR(plane->normal.z, 1.0, 1e-15);
    const std::vector<Point3> corners = loop_points(cap->first_loop);
    ASSERT_EQ(corners.size(), 4u);
    for (const Point3 &c : RECTANGLE) {
      EXPECT_TRUE(holds_point(corners, moved(c, by)));
      EXPECT_NEAR(distance_to(*plane, moved(c, by)), 0.0, 1e-12);
    }
    // Every side on a plane through its corners, facing out of the box.
    for (Face *face : counts.face_list) {
      ASSERT_EQ(face->surface->definition()->kind(), SURF_PLANE);
      if (face == cap || std::fabs(static_cast<const PlaneDef *>(face->surface->definition())->normal.z) > 0.99)
        continue;
      const auto *side = static_cast<const PlaneDef *>(face->surface->definition());
      const std::vector<Point3> points = loop_points(face->first_loop);
      ASSERT_EQ(points.size(), 4u);
      Vector3 out(0, 0, 0);
      for (const Point3 &p : points) {
        EXPECT_NEAR(distance_to(*side, p), 0.0, 1e-12);
        out = Vector3(out.x + p.x - 1.0 - by.x / 2, out.y + p.y - 1.5 - by.y / 2, 0.0);
      }
      EXPECT_GT(vec3_dot(out, side->normal), 0.0);
    }
  }
}

TEST_F(SweepTranslateTest, AFaceOfASolidPulledOutMergesWithTheSidesItContinues) {
  Body *body = nullptr;
  HalfEdge *profile = rectangle_sheet(&body);
  Face *top = profile->loop()->face;
  ASSERT_EQ(sweep_profile(profile, 0, line_path(Vector3(0, 0, 4)), nullptr, nullptr, 0, 0, 0.0), 1);
  ASSERT_EQ(translate(top->first_loop->first_half_edge, line_path(Vector3(0, 0, 2))), 1);
  // The new sides lie on the planes of the old ones: a taller box.
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 6);
  EXPECT_EQ(counts.edges.size(), 12u);
  EXPECT_EQ(counts.vertices.size(), 8u);
  expect_closed(body);
  for (const Point3 &c : RECTANGLE) EXPECT_TRUE(holds_point(loop_points(top->first_loop), moved(c, Vector3(0, 0, 6))));
}

TEST_F(SweepTranslateTest, EveryLoopOfTheFaceIsMoved) {
  // A 4 x 4 square with a 1 x 1 hole, its inner wire running the other way.
  Body *body = polyline_body({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true);
  polyline_body({{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}, true, body);
  HalfEdge *profile = sheet_of(body, {0, 0, 0}, Vector3(0, 0, 1));
  Face *cap = profile->loop()->face;
  ASSERT_NE(cap->first_loop->next, nullptr);
  ASSERT_EQ(translate(profile, line_path(Vector3(0, 0, 2))), 1);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 10) << "the back, the cap and four sides round each loop";
  EXPECT_EQ(counts.vertices.size(), 16u);
  EXPECT_EQ(euler_excess(body), -2) << "a block with a hole through it: genus one";
  for (Loop *loop = cap->first_loop; loop != nullptr; loop = loop->next)
    for (const Point3 &p : loop_points(loop)) EXPECT_NEAR(p.z, 2.0, 1e-15);
}

TEST_F(SweepTranslateTest, ACircleMovedAslantMakesAnEllipticCylinder) {
  Body *body = nullptr;
  const Point3 centre(0, 0, 0);
  const Vector3 radial(1, 0, 0);
  HalfEdge *profile = disc_sheet(centre, UnitVector3(0, 0, 1), radial, &body);
  Face *cap = profile->loop()->face;
  const Vector3 by(1, 0, 2);
  ASSERT_EQ(translate(profile, line_path(by)), 1);
  EXPECT_EQ(count_body(body).faces, 3);
  expect_closed(body);
  const Face *side = face_of_kind(body, SURF_CONE);
  ASSERT_NE(side, nullptr);
  const SurfaceDef &cylinder = *side->surface->definition();
  for (int i = 0; i < 12; ++i) {
    const double a = i * PI / 6;
    for (double t : {0.0, 0.3, 1.0}) {
      const Point3 p(std::cos(a) + t * by.x, std::sin(a) + t * by.y, t * by.z);
      EXPECT_NEAR(distance_to(cylinder, p), 0.0, 1e-12);
      if (t == 0.3) {
        // Facing away from the axis through the moving centre.
        UnitVector3 n;
        cylinder.normal_at_point(&n, &p, nullptr);
        EXPECT_GT(n.x * std::cos(a) + n.y * std::sin(a), 0.0) << a;
      }
    }
  }
  const auto *plane = static_cast<const PlaneDef *>(cap->surface->definition());
  EXPECT_NEAR(distance_to(*plane, moved(centre, by)), 0.0, 1e-12);
}

TEST_F(SweepTranslateTest, AnEdgeMovedAlongACircleGetsARuledSplineFaceWithParameterCurves) {
  // A disc of radius 0.5 in the plane y = 0 facing along the quarter turn's start tangent.
  Body *body = nullptr;
  const Point3 centre(5, 0, 1);
  HalfEdge *profile = disc_sheet(centre, UnitVector3(0, 1, 0), Vector3(0.5, 0, 0), &body);
  Face *cap = profile->loop()->face;
  HalfEdge *path = path_quarter_turn();
  ASSERT_EQ(translate(profile, path), 1);
  EXPECT_EQ(count_body(body).faces, 3);
  expect_closed(body);
  const Face *side = face_of_kind(body, SURF_SPLINE);
  ASSERT_NE(side, nullptr);
  for (HalfEdge *h : ring_of(side->first_loop->first_half_edge)) EXPECT_NE(h->param_curve, nullptr);
  // Every point of the circle moved by the path's displacement lies on it.
  const SurfaceDef &surface = *side->surface->definition();
  for (int i = 0; i < 8; ++i) {
    const double a = i * PI / 4;
    for (double turn : {0.0, 0.4, 1.2, PI / 2}) {
      const Point3 p(centre.x + 0.5 * std::cos(a) + 5 * std::cos(turn) - 5, 5 * std::sin(turn),
                     centre.z + 0.5 * std::sin(a));
      EXPECT_NEAR(distance_to(surface, p), 0.0, 1e-6) << a << " " << turn;
    }
  }
  const auto *plane = static_cast<const PlaneDef *>(cap->surface->definition());
  EXPECT_NEAR(distance_to(*plane, Point3(0, 5, 1)), 0.0, 1e-12);
  EXPECT_NEAR(plane->normal.y, 1.0, 1e-15);
}

TEST_F(SweepTranslateTest, AFaceOnASplineSurfaceMovesWithItsSurfaceAndGetsParameterCurves) {
  // The saddle over [0, 1] x [0, 2], bounded by its iso-curves, facing up.
  const SplineSurfaceDef saddle(splgeom::saddle_holder());
  const auto corner = [&](double u, double v) {
    const Param2 uv(u, v);
    Point3 p;
    saddle.point_at_param(&p, &uv);
    return p;
  };
  Vertex *c00 = vertex_at(corner(0, 0)), *c10 = vertex_at(corner(1, 0)), *c12 = vertex_at(corner(1, 2)),
         *c02 = vertex_at(corner(0, 2));
  const auto iso_edge = [](Vertex *a, Vertex *b, CurveDef *curve) {
    Edge *edge = new Edge(a, b, curve_def_make_entity(curve), 0);
    delete curve;
    a->add_edge(edge);
    b->add_edge(edge);
    return edge;
  };
  Loop *loop = ring_loop({iso_edge(c00, c10, saddle.iso_curve_at_v(0)), iso_edge(c10, c12, saddle.iso_curve_at_u(1)),
                          iso_edge(c02, c12, saddle.iso_curve_at_v(2)), iso_edge(c00, c02, saddle.iso_curve_at_u(0))},
                         {0, 0, 1, 1}, nullptr);
  Face *face = new Face(loop, nullptr, new SplineSurface(&saddle), 0);
  const Vector3 by(0.3, 0.2, 1);
  ASSERT_EQ(translate(loop->first_half_edge, line_path(by)), 1);
  // The cap on the moved saddle, its loop on the moved corners with parameter curves.
  const SurfaceDef &moved_saddle = *face->surface->definition();
  ASSERT_EQ(moved_saddle.kind(), SURF_SPLINE);
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 1.2, 2.0}) {
      const Param2 uv(u, v);
      Point3 p, q;
      saddle.point_at_param(&p, &uv);
      moved_saddle.point_at_param(&q, &uv);
      EXPECT_NEAR(distance(q, moved(p, by)), 0.0, 1e-12);
    }
  const std::vector<Point3> corners = loop_points(face->first_loop);
  ASSERT_EQ(corners.size(), 4u);
  for (const Point3 &c : {corner(0, 0), corner(1, 0), corner(1, 2), corner(0, 2)})
    EXPECT_TRUE(holds_point(corners, moved(c, by)));
  // The iso-curves across v are straight and sweep planes; those across u are parabolas in planes
  // of constant y, moved aslant out of them onto spline faces. Every half-edge of the cap and of
  // a spline side has its parameter curve.
  int spline_sides = 0, plane_sides = 0;
  for (HalfEdge *h : ring_of(face->first_loop->first_half_edge)) {
    EXPECT_NE(h->param_curve, nullptr);
    const Face *side = h->partner->loop()->face;
    if (side->surface->definition()->kind() == SURF_PLANE) ++plane_sides;
    if (side->surface->definition()->kind() != SURF_SPLINE) continue;
    ++spline_sides;
    for (HalfEdge *member : ring_of(side->first_loop->first_half_edge)) EXPECT_NE(member->param_curve, nullptr);
  }
  EXPECT_EQ(spline_sides, 2);
  EXPECT_EQ(plane_sides, 2);
}

TEST_F(SweepTranslateTest, VertexLoopsOfTheFaceMoveWithIt) {
  Body *body = nullptr;
  HalfEdge *profile = rectangle_sheet(&body);
  Face *cap = profile->loop()->face;
  // A lone vertex inside the face, held by a loop of one curveless half-edge.
  Vertex *lone = vertex_at({1, 1, 0});
  Edge *point_edge = new Edge(lone, lone, nullptr, 0);
  lone->add_edge(point_edge);
  auto *h = new HalfEdge(point_edge, 0, nullptr, nullptr);
  h->set_next(h);
  h->set_previous(h);
  auto *vertex_loop = new Loop(h, nullptr);
  cap->first_loop->set_next(vertex_loop);
  vertex_loop->set_face(cap);
  ASSERT_EQ(sweep_is_vertex_loop(vertex_loop), 1);
  ASSERT_EQ(translate(profile, line_path(Vector3(0, 0, 4))), 1);
  EXPECT_EQ(cap->first_loop->next, vertex_loop);
  EXPECT_EQ(sweep_is_vertex_loop(vertex_loop), 1);
  EXPECT_NEAR(distance(lone->point->position, {1, 1, 4}), 0.0, 1e-15);
  EXPECT_EQ(count_body(body).faces, 6);
}

TEST_F(SweepTranslateTest, AnOpenWireMovedLeavesItsSideFacesOnly) {
  Body *body = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}, false);
  ASSERT_EQ(translate(body->first_wire->first_half_edge, line_path(Vector3(0, 0, 4))), 1);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(body->first_wire, nullptr);
  ASSERT_EQ(counts.faces, 2) << "the temporary face and its closing edge are gone";
  EXPECT_EQ(counts.edges.size(), 7u);
  EXPECT_EQ(counts.vertices.size(), 6u);
  EXPECT_EQ(euler_excess(body), 0);
  for (Face *face : counts.face_list) {
    ASSERT_EQ(face->surface->definition()->kind(), SURF_PLANE);
    const auto *side = static_cast<const PlaneDef *>(face->surface->definition());
    for (const Point3 &p : loop_points(face->first_loop)) EXPECT_NEAR(distance_to(*side, p), 0.0, 1e-12);
    // The wire is taken reversed, from (2, 3) to the origin: its sides face in, toward the
    // centroid of the triangle it spans with the closing chord, unlike the sides of the same
    // wire swept without moving its face.
    const Point3 inside(4.0 / 3.0, 1.0, 2.0);
    Vector3 toward;
    EXPECT_GT(vec3_dot(point3_diff(toward, inside, side->root), side->normal), 0.5);
  }
}

// An interpolating spline edge through the points.
Edge *spline_edge(const std::vector<Point3> &points) {
  double error = 0.0;
  const SplineCurveDef def(
      SplineCurveData::interpolate(static_cast<int>(points.size()), points.data(), nullptr, nullptr, 0.0, &error), 0.0,
      nullptr, nullptr, nullptr, nullptr);
  Interval range;
  def.param_range(&range, nullptr);
  Point3 start, end;
  def.point_at(&start, range.low, 0, 0);
  def.point_at(&end, range.high, 0, 0);
  Vertex *a = vertex_at(start), *b = vertex_at(end);
  Edge *edge = new Edge(a, b, curve_def_make_entity(&def), 0);
  a->add_edge(edge);
  b->add_edge(edge);
  return edge;
}

TEST_F(SweepTranslateTest, APathOfTwoSegmentsMovesTheFaceAlongEach) {
  Body *body = nullptr;
  HalfEdge *profile = rectangle_sheet(&body);
  Face *cap = profile->loop()->face;
  HalfEdge *path = polyline_body({{0, 0, 0}, {0, 0, 2}, {1, 0, 3}}, false)->first_wire->first_half_edge;
  ASSERT_EQ(translate(profile, path), 1);
  const BodyCounts counts = count_body(body);
  // Four sides per segment, the cap and the back; the sides of the edges along x lie on the
  // same planes in both segments and merge.
  EXPECT_EQ(counts.faces, 8);
  EXPECT_EQ(counts.vertices.size(), 12u);
  expect_closed(body);
  const std::vector<Point3> corners = loop_points(cap->first_loop);
  ASSERT_EQ(corners.size(), 4u);
  for (const Point3 &c : RECTANGLE) EXPECT_TRUE(holds_point(corners, moved(c, Vector3(1, 0, 3))));
}

// One profile half-edge and the lateral out of its end: the kind of surface the first sweeps along
// the second, every point A(s) + L(t) - L(0) on it, and its normal along A' x L' (out of the
// piece, for a profile loop running anticlockwise about the direction of travel).
TEST_F(SweepTranslateTest, TheTranslationSurfaceHoldsTheProfileMovedAlongTheLateral) {
  struct Case {
    const char *name;
    std::function<Edge *()> profile;
    std::function<Edge *(const Point3 &end)> lateral;
    SurfaceKind kind;
    double tolerance;
  };
  const auto line_from = [](const Vector3 &by) {
    return [by](const Point3 &from) { return line_edge(vertex_at(from), vertex_at(moved(from, by))); };
  };
  // A quarter turn about the z axis from the point given.
  const auto turn_from = [](const Point3 &from) {
    return arc_edge(vertex_at(from), vertex_at({-from.y, from.x, from.z}), from.z);
  };
  const auto quarter_arc = [] { return arc_edge(vertex_at({1, 0, 0}), vertex_at({0, 1, 0}), 0.0); };
  const std::vector<Point3> wavy = {{0, 0, 0}, {1, 1, 0}, {2, 0.5, 0}, {3, 1, 0}};
  const Case cases[] = {
      {"a plane spline along a line in its plane", [=] { return spline_edge(wavy); }, line_from({1, 2, 0}),
       SURF_PLANE, 1e-12},
      {"a straight spline", [] { return spline_edge({{0, 0, 0}, {1, 0, 0}, {2.5, 0, 0}, {3, 0, 0}}); },
       line_from({0, 1, 2}), SURF_PLANE, 1e-12},
      {"a plane spline along a line across its plane", [=] { return spline_edge(wavy); }, line_from({0.5, 0, 2}),
       SURF_SPLINE, 1e-6},
      {"two lines", [] { return line_edge(vertex_at({0, 0, 0}), vertex_at({2, 0, 0})); }, line_from({1, 1, 3}),
       SURF_PLANE, 1e-12},
      {"an arc along a line aslant", quarter_arc, line_from({1, 0, 2}), SURF_CONE, 1e-12},
      {"an arc along a line in its plane", quarter_arc, line_from({3, 1, 0}), SURF_PLANE, 1e-12},
      {"a line along an arc across its plane", [] { return line_edge(vertex_at({5, 0, 1}), vertex_at({5, 0, 2})); },
       turn_from, SURF_CONE, 1e-12},
      {"a line along an arc in its plane", [] { return line_edge(vertex_at({4, 0, 0}), vertex_at({5, 0, 0})); },
       turn_from, SURF_PLANE, 1e-12},
      {"an arc along an arc",
       [] {
         const Point3 c(5, 0, 1);
         const Vector3 radial(0.5, 0, 0);
         return new Edge(vertex_at({5.5, 0, 1}), vertex_at({5, 0, 1.5}), new EllipseCurve(&c, &g_y_axis, &radial, 1.0),
                         0);
       },
       turn_from, SURF_SPLINE, 1e-6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Edge *profile_edge = c.profile();
    const HalfEdge profile_probe(profile_edge, 0, nullptr, nullptr);
    Edge *lateral_edge = c.lateral(half_edge_end(&profile_probe));
    auto *a = new HalfEdge(profile_edge, 0, nullptr, nullptr);
    auto *l = new HalfEdge(lateral_edge, 0, nullptr, nullptr);
    const std::unique_ptr<SurfaceDef> surface(sweep_translation_surface(a, l));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->kind(), c.kind);
    const Point3 anchor = edge_point(lateral_edge, 0.0);
    for (double s : {0.0, 0.25, 0.5, 1.0}) {
      for (double t : {0.0, 0.5, 1.0}) {
        const Point3 p = edge_point(profile_edge, s), q = edge_point(lateral_edge, t);
        const Point3 on(p.x + q.x - anchor.x, p.y + q.y - anchor.y, p.z + q.z - anchor.z);
        EXPECT_NEAR(distance_to(*surface, on), 0.0, c.tolerance) << s << " " << t;
      }
    }
    // The normal at the profile's middle against A' x L'(0), estimated from chords.
    const Point3 mid = edge_point(profile_edge, 0.5), ahead = edge_point(profile_edge, 0.51);
    const Point3 out = edge_point(lateral_edge, 0.01);
    const Vector3 da(ahead.x - mid.x, ahead.y - mid.y, ahead.z - mid.z);
    const Vector3 dl(out.x - anchor.x, out.y - anchor.y, out.z - anchor.z);
    Vector3 expected;
    vec3_cross(expected, da, dl);
    UnitVector3 n;
    surface->normal_at_point(&n, &mid, nullptr);
    EXPECT_GT(vec3_dot(n, expected), 0.0);
  }
}

// The models are built in committed steps; each sweep opens its own and undoes it when it fails.
class SweepTranslateRefusalTest : public ModelTest {};

TEST_F(SweepTranslateRefusalTest, RefusalsLeaveTheModelAsItWas) {
  struct Case {
    const char *name;
    double draft;
    bool curveless_edge;
    Vector3 path;
    int code;
  };
  const Case cases[] = {
      {"a draft angle", 0.1, false, {0, 0, 4}, MSG_SWEEP_DRAFT_IN_MODE_ONE},
      {"a profile edge without curve sweeps no surface", 0.0, true, {0, 0, 4}, MSG_SWEEP_NO_SIDE_SURFACE},
      {"a profile edge on a curve known only at its ends", 0.0, false, {0, 0, 4}, MSG_ARG_CONDITION_NOT_MET},
      {"a straight profile edge moved along itself sweeps no surface", 0.0, false, {1, 0, 0},
       MSG_SWEEP_NO_SIDE_SURFACE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *body = nullptr;
    HalfEdge *profile = rectangle_sheet(&body);
    if (c.curveless_edge) profile->next->edge->set_curve(nullptr);
    if (c.code == MSG_ARG_CONDITION_NOT_MET) {
      const Point3 a = half_edge_start(profile), b = half_edge_end(profile);
      const UnitVector3 along(Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
      profile->edge->set_curve(new EndDataCurve(&a, &along, &g_zero_vector, &b, &along, &g_zero_vector));
    }
    change_step_end(1, 0);
    EXPECT_EQ(sweep_along_vector(profile, 0, &c.path, &c.draft, 0, 1), 0);
    EXPECT_EQ(sweep_last_error(), c.code);
    const BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, 2);
    EXPECT_EQ(counts.edges.size(), 4u);
    ASSERT_EQ(counts.vertices.size(), 4u);
    for (const Vertex *v : counts.vertices) EXPECT_TRUE(holds_point(RECTANGLE, v->point->position));
    EXPECT_EQ(ring_of(profile).size(), 4u);
  }
}

}  // namespace
