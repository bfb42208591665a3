/*
 * Sweeps profiles with a draft angle along straight, spline and polygonal paths, and once about an
 * axis, then checks the resulting bodies by face counts, corner positions and distances to the
 * expected surfaces. A test builds a profile half-edge and a path half-edge and hands both to the
 * sweep, which grows the profile's own body into the result; that same body is then counted and
 * measured. Per unit of path the sides move by tan(angle): inward on the square for a negative
 * angle, to the right of an open chain's run for a positive one. Model entities are not deleted by
 * the tests, while surface definitions are locals or held by unique_ptr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/line_curve.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "runtime/values/interval.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/edges/wire_building.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_driver.h"
#include "sweep/sweep_entries.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"
#include "tests/sweep/sweep_sheet_fixture.h"

namespace {

using namespace sweep_fixture;
using namespace topology_construction;
using namespace sweep_sheet_fixture;
using SweepDraftedDriverTest = RolledBackStepTest;

// Side 2 in the plane z = 0, running anticlockwise about +z, so a path along +z leaves on the side
// the profile faces and a negative angle shrinks the section.
const std::vector<Point3> SQUARE = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

// The half-edge of a wire of one edge on the curve from a to b.
HalfEdge *path_on(CurveEntity *curve, const Point3 &a, const Point3 &b) {
  // The two points are the ends of an open wire, so the curve must pass through a and b; the
  // half-edge returned starts the path.
  PointEntity *points[] = {new PointEntity(a), new PointEntity(b)};
  CurveEntity *curves[] = {curve};
  return make_wire_body(nullptr, 0, 2, points, curves)->first_wire->first_half_edge;
}

HalfEdge *line_path(const Point3 &a, const Point3 &b) {
  // The direction comes from the difference of the points, so a and b must be distinct.
  const UnitVector3 direction(Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
  return path_on(new LineCurve(&a, &direction), a, b);
}

int faces_of_kind(Body *body, SurfaceKind kind) {
  int n = 0;
  // A face may have no surface yet, hence the null test before its kind is read.
  for (Face *face : count_body(body).face_list)
    if (face->surface != nullptr && face->surface->definition()->kind() == kind) ++n;
  return n;
}

void expect_valid(Body *body) {
  // Holds for closed bodies only: an open sheet has free edges, whose partner count is not 2. A
  // failed ASSERT leaves just this helper, and the calling test goes on.
  EXPECT_EQ(euler_excess(body), 0);
  for (Edge *edge : count_body(body).edges) {
    ASSERT_EQ(partner_count(edge), 2);
    // The two faces at an edge must run along it in opposite directions, or their orientations
    // disagree.
    EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
  }
}

// The corners of the body above z = 0 and their largest distance from the plane.
double farthest_from(const PlaneDef &plane, Body *body, int *above) {
  // With no corner above the profile plane the result is 0.0, which looks like a perfect fit;
  // callers must therefore check the count in above as well.
  double worst = 0.0;
  *above = 0;
  for (const Vertex *v : count_body(body).vertices) {
    const Point3 &p = v->point->position;
    // Skips the corners of the profile itself, which stay in z = 0 and do not belong to the end
    // plane.
    if (p.z < g_resolution) continue;
    ++*above;
    worst = std::fmax(worst, distance_to(plane, p));
  }
  return worst;
}

TEST_F(SweepDraftedDriverTest, ArgumentsThatDoNotFitADraftAreRefused) {
  struct Case {
    const char *name;
    // Path and end surface are made by functions so that each case builds its own inside the loop,
    // when its turn comes.
    std::function<HalfEdge *()> path;
    std::function<SurfaceDef *()> end;
    int code;
    bool on_cylinder = false;  // the profile is a face of a cylinder, else the square sheet's
  };
  const Point3 top(0, 0, 1);
  // As the normal of a plane through (0, 0, 1) this gives the plane x = 0, which contains the path
  // direction +z, so lines along the path never cross it at a single point.
  const Vector3 sideways(1, 0, 0);
  const Case cases[] = {
      {"a circular path", [] { return path_quarter_turn()->edge->half_edge; }, [] { return nullptr; },
       MSG_SWEEP_PATH_NOT_STRAIGHT},
      {"a path that starts off the profile plane", [] { return line_path({0, 0, 0.5}, {0, 0, 1.5}); },
       [] { return nullptr; }, MSG_SWEEP_PATH_OFF_PROFILE_PLANE},
      {"an end surface that holds the path's direction", [] { return line_path({0, 0, 0}, {0, 0, 1}); },
       [&] { return new PlaneDef(&top, &sideways); }, MSG_SWEEP_MITRE_UNDEFINED},
      {"a profile face that is not plane", [] { return line_path({1, 0, 0}, {2, 0, 0}); }, [] { return nullptr; },
       MSG_SWEEP_PROFILE_NOT_PLANAR, true},
      {"a closed path", [] { return polyline_body({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, true)->first_wire->first_half_edge; },
       [] { return nullptr; }, MSG_SWEEP_DRAFT_CLOSED_PATH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    // The cylinder case takes its profile from a curved face and leaves body null; the other cases
    // use the flat square.
    HalfEdge *profile = c.on_cylinder ? cylinder_patch()->first_loop->first_half_edge : sheet_profile(SQUARE, &body);
    HalfEdge *path = c.path();
    // The sweep is given a bare pointer and the test frees the surface at the end of each round,
    // after a refused sweep too.
    std::unique_ptr<SurfaceDef> end(c.end());
    const double angle = -0.2;
    EXPECT_EQ(raised_code([&] { sweep_profile(profile, 0, path, end.get(), &angle, 0, 0, 0.0); }), c.code);
    // A sweep that ends by raising must still leave the tolerance option at g_resolution, or the
    // next case would start with a different tolerance.
    EXPECT_EQ(opt_sweep_tolerance.double_value, g_resolution);
  }
}

// The path is a spline by type but straight in shape. It must be judged by its shape: the result
// is the same frustum that a line would give.
TEST_F(SweepDraftedDriverTest, AStraightSplinePathIsSweptAsALine) {
  Body *body = nullptr;
  HalfEdge *profile = sheet_profile(SQUARE, &body);
  SplineCurveData *line = csi_fixture::spline_line({0, 0, 0}, {0, 0, 1}, 2);
  const std::unique_ptr<SplineCurveDef> def(new SplineCurveDef(line, 0.0, nullptr, nullptr, nullptr, nullptr));
  HalfEdge *path = path_on(curve_def_make_entity(def.get()), {0, 0, 0}, {0, 0, 1});
  const double angle = -0.2, t = std::tan(0.2);
  ASSERT_EQ(sweep_profile(profile, 0, path, nullptr, &angle, 0, 0, 0.0), 1);
  // Two caps and four sides.
  EXPECT_EQ(count_body(body).faces, 6);
  expect_valid(body);
  for (const Vertex *v : count_body(body).vertices) {
    const Point3 &p = v->point->position;
    // Half the height separates the two sections: the profile's corners are at z = 0, the drafted
    // ones at z = 1.
    if (p.z < 0.5) continue;
    EXPECT_NEAR(p.z, 1.0, 1e-12);
    // The distance to the nearer of the old sides x = 0 and x = 2, so one check serves all four
    // corners. With t = tan(0.2), about 0.2027, they lie at 0.2027 and 1.7973.
    EXPECT_NEAR(std::fmin(p.x, 2.0 - p.x), t, 1e-9);
    EXPECT_NEAR(std::fmin(p.y, 2.0 - p.y), t, 1e-9);
  }
}

TEST_F(SweepDraftedDriverTest, AnObliqueEndPlaneCutsTheDraftedSides) {
  Body *body = nullptr;
  HalfEdge *profile = sheet_profile(SQUARE, &body);
  HalfEdge *path = line_path({0, 0, 0}, {0, 0, 1});
  const Point3 root(0, 0, 1);
  // The end plane is z = 1 - 0.3x. Over the square it falls from 1 at x = 0 to 0.4 at x = 2, so it
  // stays clear of the profile plane and cuts all four sides.
  const Vector3 tilted = UnitVector3(0.3, 0, 1);
  const PlaneDef end(&root, &tilted);
  const double angle = -0.2;
  ASSERT_EQ(sweep_profile(profile, 0, path, &end, &angle, 0, 0, 0.0), 1);
  EXPECT_EQ(count_body(body).faces, 6);
  expect_valid(body);
  int above = 0;
  EXPECT_LT(farthest_from(end, body, &above), 1e-9);
  // Shows that the distance check had corners to measure: one at the far end of each of the four
  // laterals.
  EXPECT_EQ(above, 4);
  EXPECT_EQ(opt_sweep_tolerance.double_value, g_resolution);
}

TEST_F(SweepDraftedDriverTest, AProfileFacingAgainstThePathSweepsWithAWarning) {
  Body *body = nullptr;
  // The last argument is what differs from the other square profiles here; the sheet then faces
  // against the path along +z.
  HalfEdge *profile = sheet_profile(SQUARE, &body, true);
  // Warnings left from earlier work would otherwise satisfy the search below.
  clear_warnings();
  const double angle = -0.2;
  ASSERT_EQ(sweep_profile(profile, 0, line_path({0, 0, 0}, {0, 0, 1}), nullptr, &angle, 0, 0, 0.0), 1);
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  bool warned = false;
  // The warning may stand anywhere in the list, and others beside it do not matter.
  for (int i = 0; i < count; ++i) warned = warned || codes[i] == MSG_SWEEP_PROFILE_NORMAL_REVERSED;
  EXPECT_TRUE(warned);
  // The warning does not stop the sweep: the body is the same closed six-faced frustum as for a
  // profile facing along the path.
  EXPECT_EQ(count_body(body).faces, 6);
  expect_valid(body);
}

TEST_F(SweepDraftedDriverTest, AnEdgeThatVanishesInTheOffsetLeavesATriangleToTheNextDraftedEdge) {
  // A 4 x 2 rectangle with one corner cut by a chamfer of legs 0.2: shrinking by 0.5 leaves the
  // chamfer's offset behind its neighbours', and its side face closes in a point.
  Body *body = nullptr;
  HalfEdge *profile = sheet_profile({{0, 0, 0}, {4, 0, 0}, {4, 1.8, 0}, {3.8, 2, 0}, {0, 2, 0}}, &body);
  // Over the height 1 the sides move in by 0.5, so the neighbours' offsets x = 3.5 and y = 1.5
  // meet where x + y = 5. The chamfer's own offset is x + y = 5.8 - 0.707 = 5.093, beyond that
  // corner, and so it bounds nothing.
  const double angle = -std::atan(0.5);
  ASSERT_EQ(sweep_profile(profile, 0, line_path({0, 0, 0}, {0, 0, 1}), nullptr, &angle, 0, 0, 0.0), 1);
  const BodyCounts counts = count_body(body);
  // Two caps, four full sides and the triangle over the chamfer.
  EXPECT_EQ(counts.faces, 7);
  expect_valid(body);
  int above = 0;
  for (const Vertex *v : counts.vertices) {
    const Point3 &p = v->point->position;
    if (p.z < 0.5) continue;
    ++above;
    // Also rules out a corner partway up: above z = 0.5 a vertex must lie in the end plane.
    EXPECT_NEAR(p.z, 1.0, 1e-12);
  }
  EXPECT_EQ(above, 4) << "the drafted section is a rectangle";
}

}  // namespace

namespace {

TEST_F(SweepDraftedDriverTest, AnOpenProfileGoesOnFromItsFirstLateralAlongTheNextSegment) {
  // Two straight segments: the second sweeps the drafted chain the first handed back.
  Body *body = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false);
  HalfEdge *profile = body->first_wire->first_half_edge;
  const double angle = 0.2, t = std::tan(angle);
  // Both path segments run along +z with length 1, so their joint at z = 1 is straight and only
  // the draft changes the section there.
  HalfEdge *path = polyline_body({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, false)->first_wire->first_half_edge;
  ASSERT_EQ(sweep_profile(profile, 0, path, nullptr, &angle, 0, 0, 0.0), 1);
  const BodyCounts counts = count_body(body);
  // Two profile edges times two path segments; an open chain gets no caps.
  EXPECT_EQ(counts.faces, 4);
  // The draft adds up over the two segments: 2t at z = 2. The edge on y = 0 moves to y = -2t and
  // the one on x = 2 to x = 2 + 2t. The free ends move square to their own edge, so they keep x =
  // 0 and y = 2.
  std::vector<Point3> top = {{0, -2 * t, 2}, {2 + 2 * t, -2 * t, 2}, {2 + 2 * t, 2, 2}};
  int at_top = 0;
  for (const Vertex *v : counts.vertices) {
    for (const Point3 &p : top) at_top += point_distance(p, v->point->position) < 1e-9 ? 1 : 0;
  }
  EXPECT_EQ(at_top, 3);
}

TEST_F(SweepDraftedDriverTest, AnOpenProfileIsSweptIntoASheetLeaningOutward) {
  Body *body = polyline_body({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false);
  HalfEdge *profile = body->first_wire->first_half_edge;
  const double angle = 0.2, t = std::tan(angle);
  ASSERT_EQ(sweep_profile(profile, 0, line_path({0, 0, 0}, {0, 0, 1}), nullptr, &angle, 0, 0, 0.0), 1);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 2);
  // The two sides meet along the lateral of the corner; the chain's ends stay free.
  int shared = 0;
  // An edge with two partners joins two faces, while the free edges of the sheet have fewer.
  for (Edge *edge : counts.edges) shared += partner_count(edge) == 2 ? 1 : 0;
  EXPECT_EQ(shared, 1);
  std::vector<Point3> expected = {{0, -t, 1}, {2 + t, -t, 1}, {2 + t, 2, 1}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  // The equal count, together with the match of each vertex below, rules out extra corners.
  EXPECT_EQ(counts.vertices.size(), expected.size());
  for (const Vertex *v : counts.vertices) {
    // Starts above any distance that can occur here, so the first expected point replaces it.
    double nearest = 1e9;
    for (const Point3 &p : expected) nearest = std::fmin(nearest, point_distance(p, v->point->position));
    EXPECT_LT(nearest, 1e-9);
  }
}

}  // namespace

namespace {

TEST_F(SweepDraftedDriverTest, ACircleDraftedToAnObliqueEndPlaneGetsARuledSideFace) {
  Body *body = nullptr;
  HalfEdge *profile = circle_profile(1.0, &body);
  const Point3 root(0, 0, 2);
  // The end plane is z = 2 - 0.3x. A cone cut by it would do for the side, yet the test expects a
  // spline surface ruled between the two edges.
  const Vector3 tilted = UnitVector3(0.3, 0, 1);
  const PlaneDef end(&root, &tilted);
  const double angle = -0.2;
  ASSERT_EQ(sweep_profile(profile, 0, line_path({0, 0, 0}, {0, 0, 2}), &end, &angle, 0, 0, 0.0), 1);
  const BodyCounts counts = count_body(body);
  // Two caps and a single side face that closes on itself along a seam.
  ASSERT_EQ(counts.faces, 3);
  expect_valid(body);
  int ruled = 0;
  for (Face *face : counts.face_list) {
    const SurfaceDef *surface = face->surface->definition();
    if (surface->kind() != SURF_SPLINE) continue;
    ++ruled;
    // Points of the unit profile circle, half a radian apart, must lie on the side surface.
    for (double a = 0.0; a < 6.0; a += 0.5) EXPECT_LT(distance_to(*surface, Point3(std::cos(a), std::sin(a), 0)), 1e-6);
    for (HalfEdge *h : ring_of(face->first_loop->first_half_edge)) {
      ASSERT_NE(h->param_curve, nullptr);
      // Every side of the face, the seam lateral used both ways included, lies on the surface.
      Interval range;
      h->edge->param_range(&range);
      for (int i = 0; i <= 8; ++i) {
        Point3 on_edge;
        edge_point_at(&on_edge, h->edge, range.low + i * (range.high - range.low) / 8.0, nullptr);
        EXPECT_LT(distance_to(*surface, on_edge), 1e-6);
      }
      const Point3 s = half_edge_start(h);
      const Point3 e = half_edge_end(h);
      // Drops the profile circle, which starts and ends at z = 0, and both uses of the seam
      // lateral, which has one end there. What remains is the far edge.
      if (s.z < g_resolution || e.z < g_resolution) continue;
      EXPECT_LT(distance_to(end, s), 1e-9) << "the far edge lies on the end plane";
      // The kind test sits in the loop condition, so the inner points are measured only where the
      // far edge is a spline.
      for (int i = 1; i < 8 && half_edge_curve_kind(h) == CURVE_SPLINE; ++i)
        EXPECT_LT(distance_to(end, edge_point(h->edge, i / 8.0)), 1e-6);
    }
  }
  EXPECT_EQ(ruled, 1);
}

}  // namespace

namespace {

TEST_F(SweepDraftedDriverTest, ADraftedRevolveAlongAPolygonGrowsSegmentBySegment) {
  // A unit square in the plane y = 0, between x = 2 and x = 3, clear of the z axis it turns about.
  Body *body = polyline_body({{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}}, true);
  HalfEdge *profile = body->first_wire->first_half_edge;
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double angle = PI / 2, draft = 0.05;
  const int segments = 8;
  ASSERT_EQ(sweep_about_axis_in_step(profile, &origin, &z, &angle, &segments, &draft, 0, 0), 1);
  const BodyCounts counts = count_body(body);
  // Three path segments of four plane sides each, and the two caps.
  EXPECT_EQ(counts.faces, 14);
  EXPECT_EQ(faces_of_kind(body, SURF_PLANE), 14);
  expect_valid(body);
  // The far cap lies in the plane x = 0, its section grown on every side by each segment's draft.
  double low = 1e9, high = -1e9;
  for (const Vertex *v : counts.vertices) {
    const Point3 &p = v->point->position;
    // The quarter turn brings the section from y = 0 to x = 0. The starting section has x of 2 and
    // 3, so it is not picked up here.
    if (std::fabs(p.x) > 1e-9) continue;
    low = std::fmin(low, p.z);
    high = std::fmax(high, p.z);
  }
  // The profile spans z from 0 to 1, so both bounds ask for more than 0.1 of growth on each side.
  // If no vertex were found, low and high would keep their start values and both checks would
  // fail.
  EXPECT_LT(low, -0.1);
  EXPECT_GT(high, 1.1);
}

}  // namespace

namespace {

// The distance from p to the edge: the nearest of dense samples, refined by ternary search
// between its neighbours.
double distance_to_edge(Edge *edge, const Point3 &p) {
  Interval range;
  edge->param_range(&range);
  const int n = 2048;
  const double step = (range.high - range.low) / n;
  // Clamps the parameter, because the search bracket reaches one step outside the range when the
  // nearest sample is the first or the last.
  const auto at = [&](double t) {
    Point3 q;
    edge_point_at(&q, edge, std::fmin(std::fmax(t, range.low), range.high), nullptr);
    return point_distance(p, q);
  };
  int best = 0;
  for (int i = 1; i <= n; ++i)
    if (at(range.low + i * step) < at(range.low + best * step)) best = i;
  // The nearest sample's two neighbours bracket the minimum, provided the samples are dense enough
  // for the distance to have a single dip between them.
  double a = range.low + (best - 1) * step, b = range.low + (best + 1) * step;
  // Each round keeps two thirds of the bracket; after 60 rounds about 3e-11 of its width is left.
  for (int k = 0; k < 60; ++k) {
    const double m1 = a + (b - a) / 3.0, m2 = b - (b - a) / 3.0;
    if (at(m1) < at(m2))
      b = m2;
    else
      a = m1;
  }
  // Measured at a point of the edge, so apart from rounding the result is never below the true
  // distance.
  return at((a + b) / 2.0);
}

// Every half-edge of a drafted ruled side face carries a parameter curve that, read at the edge
// parameter (negated for a half-edge of sense 1), stays inside the surface's parameter range and
// gives points of the edge near the edge's own point there; the circle's runs round the closed,
// not periodic, direction of the ruled surface and must not be moved a period off it.
TEST_F(SweepDraftedDriverTest, TheRuledSideFaceHalfEdgesParameterCurvesFollowTheirEdges) {
  Body *body = nullptr;
  HalfEdge *profile = circle_profile(1.0, &body);
  const Point3 root(0, 0, 2);
  const Vector3 tilted = UnitVector3(0.3, 0, 1);
  const PlaneDef end(&root, &tilted);
  const double angle = -0.2;
  ASSERT_EQ(sweep_profile(profile, 0, line_path({0, 0, 0}, {0, 0, 2}), &end, &angle, 0, 0, 0.0), 1);
  int checked = 0;
  for (Face *face : count_body(body).face_list) {
    const SurfaceDef *surface = face->surface->definition();
    if (surface->kind() != SURF_SPLINE) continue;
    Interval u_range, v_range;
    surface->u_range(&u_range, nullptr);
    surface->v_range(&v_range, nullptr);
    for (HalfEdge *h : ring_of(face->first_loop->first_half_edge)) {
      ASSERT_NE(h->param_curve, nullptr);
      ParamCurveDef image;
      // The caller supplies the storage for the definition; a null result means that there is no
      // curve to read.
      ASSERT_NE(h->param_curve->definition(&image), nullptr);
      Interval range;
      h->edge->param_range(&range);
      // 65 samples with both ends of the edge included, where a curve moved by a period would
      // leave the surface's range.
      for (int i = 0; i <= 64; ++i) {
        const double t = range.low + i * (range.high - range.low) / 64.0;
        Param2 uv;
        image.uv_at(&uv, h->sense == 1 ? -t : t);
        EXPECT_GT(uv.u, u_range.low - 1e-6);
        EXPECT_LT(uv.u, u_range.high + 1e-6);
        EXPECT_GT(uv.v, v_range.low - 1e-6);
        EXPECT_LT(uv.v, v_range.high + 1e-6);
        Point3 on_surface, on_edge;
        surface->evaluate(&uv, &on_surface, nullptr, nullptr);
        edge_point_at(&on_edge, h->edge, t, nullptr);
        // The far edge's image is a fit through samples, to within its fitting accuracy.
        EXPECT_LT(distance_to_edge(h->edge, on_surface), 1e-3);
        // The images are straight lines or fits over the edge's parameter, not its arc length:
        // the points agree up to that reparametrisation.
        EXPECT_LT(point_distance(on_surface, on_edge), 0.05);
      }
      ++checked;
    }
  }
  // The profile circle, the far edge and the seam lateral used twice. The count also fails if no
  // ruled face was found and the loops above checked nothing.
  EXPECT_EQ(checked, 4);
}

}  // namespace
