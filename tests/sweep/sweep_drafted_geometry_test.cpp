/*
 * Calls the geometric steps of a drafted sweep one by one and compares their results with profiles
 * and points worked out by hand: side surfaces, corner faces, laterals, sections, curve normals
 * and ruled surfaces. Piece carries the input that several of them share, a straight path up z
 * with a plane at its end, and tests change its fields to get an oblique or parallel end or a
 * circular path. Curves and surfaces come back as raw pointers, which the tests take over in
 * unique_ptr. Impossible input shows in two ways: a null surface for a line facing a circle, and a
 * raised code for the other refusals.
 */
#include "sweep/sweep_drafted_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/half_edge.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_queries.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace curved_face_fixture;
using namespace sweep_fixture;
using SweepDraftedGeometryTest = RolledBackStepTest;

// The quarter circle of radius r about the corner, anticlockwise about z from +x to +y.
HalfEdge *corner_arc(const Point3 &corner, double r) {
  // For the corner (1, 1, 1) and r = 0.5 the arc runs from (1.5, 1, 1) to (1, 1.5, 1), the same
  // ends as the straight piece it is compared with in the corner test.
  Vertex *from = vertex_at({corner.x + r, corner.y, corner.z});
  Vertex *to = vertex_at({corner.x, corner.y + r, corner.z});
  // The major axis points at the start vertex and has the radius as its length; the ratio 1.0
  // below makes the ellipse a circle.
  const Vector3 major(r, 0, 0);
  Edge *edge = new Edge(from, to, new EllipseCurve(&corner, &g_z_axis, &major, 1.0), 0);
  from->add_edge(edge);
  to->add_edge(edge);
  return ring_loop({edge}, {0}, nullptr)->first_half_edge;
}

// A piece of a drafted segment along (0, 0, h), square on the plane z = h.
struct Piece {
  // The inner piece points at far_plane and box of this same object, so a Piece must not be copied
  // or moved: the copy would still point into the old one. It must also outlive the calls that use
  // it.
  explicit Piece(double h)
      : path(path_line({0, 0, 0}, {0, 0, h})), far_plane(plane_through({0, 0, h}, Vector3(0, 0, 1))) {
    piece.path_copy = path;
    piece.far_surface = &far_plane;
    piece.box = &box;
    // True only for the plane z = h set here. A test that puts in an oblique far surface has to
    // clear it as well.
    piece.square_perpendicular = true;
    piece.end_tangent = UnitVector3(0, 0, 1);
  }
  // PlaneDef takes addresses, which a temporary cannot give; the reference parameters let the
  // constructor above pass temporaries from its initialiser list.
  static PlaneDef plane_through(const Point3 &p, const Vector3 &n) { return PlaneDef(&p, &n); }
  HalfEdge *path;
  PlaneDef far_plane;
  Box3 box{Point3(-10, -10, -10), Point3(10, 10, 10)};
  DraftedPiece piece;
};

// The outward normal of a side surface at p: its normal faces away from the axis z.
void expect_faces_away_from_z(const SurfaceDef &surface, const Point3 &p) {
  // Only the sign of the product with the radial direction counts. The point must lie off the z
  // axis, where that product would be 0 whatever the normal.
  UnitVector3 n;
  surface.normal_at_point(&n, &p, nullptr);
  EXPECT_GT(n.x * p.x + n.y * p.y, 0.0) << p.x << " " << p.y << " " << p.z;
}

TEST_F(SweepDraftedGeometryTest, SideSurfacesHoldTheProfileEdgeAndItsDraftedCounterpart) {
  Piece piece(2.0);
  // The sections grow or shrink by 0.5 over the height 2: the side at x = 1 goes to x = 1.5, the
  // unit circle to radius 1.5 or 0.5.
  const double h = 2.0, grow = 0.5;
  const UnitVector3 z(0, 0, 1);
  struct Case {
    const char *name;
    HalfEdge *profile;
    HalfEdge *drafted;  // null: toward the apex
    Point3 apex;
    SurfaceKind kind;
  };
  const Case cases[] = {
      {"square side to a wider side: a plane", profile_line({1, -1, 0}, {1, 1, 0}, {-1, 1, 0}),
       profile_line({1 + grow, -1 - grow, h}, {1 + grow, 1 + grow, h}, {-1, 1, h}), {0, 0, 0}, SURF_PLANE},
      {"square side to the apex: a plane", profile_line({1, -1, 0}, {1, 1, 0}, {-1, 1, 0}), nullptr, {0, 0, h},
       SURF_PLANE},
      {"circle to a wider circle: a cone", profile_circle({0, 0, 0}, z, Vector3(1, 0, 0)),
       profile_circle({0, 0, h}, z, Vector3(1 + grow, 0, 0)), {0, 0, 0}, SURF_CONE},
      {"circle to a narrower circle: a cone", profile_circle({0, 0, 0}, z, Vector3(1, 0, 0)),
       profile_circle({0, 0, h}, z, Vector3(1 - grow, 0, 0)), {0, 0, 0}, SURF_CONE},
      {"circle to the apex: a cone", profile_circle({0, 0, 0}, z, Vector3(1, 0, 0)), nullptr, {0, 0, h}, SURF_CONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The apex matters only where drafted is null. The cases with a counterpart pass the origin
    // there, and it is not checked.
    std::unique_ptr<SurfaceDef> surface(sweep_drafted_side_surface(piece.piece, c.profile, c.drafted, c.apex));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->kind(), c.kind);
    for (const Point3 &p : profile_samples(c.profile)) EXPECT_LT(distance_to(*surface, p), 1e-9);
    if (c.drafted != nullptr) {
      for (const Point3 &p : profile_samples(c.drafted)) EXPECT_LT(distance_to(*surface, p), 1e-9);
    } else {
      EXPECT_LT(distance_to(*surface, c.apex), 1e-9);
    }
    // One sample is enough for the direction, and on the circle it lies away from the start point.
    expect_faces_away_from_z(*surface, profile_samples(c.profile)[5]);
  }
}

TEST_F(SweepDraftedGeometryTest, AStraightSideToACurvedCounterpartHasNoSurface) {
  Piece piece(2.0);
  HalfEdge *side = profile_line({1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
  HalfEdge *arc = profile_circle({0, 0, 2}, g_z_axis, Vector3(1, 0, 0));
  // A pair of unlike curves is answered with null and not with a raised code, so a caller has to
  // test the result.
  EXPECT_EQ(std::unique_ptr<SurfaceDef>(sweep_drafted_side_surface(piece.piece, side, arc, Point3(0, 0, 0))), nullptr);
}

TEST_F(SweepDraftedGeometryTest, ACircleRunningAgainstItsCurveGetsTheSameConeFacingTheSameWay) {
  Piece piece(2.0);
  const UnitVector3 down(0, 0, -1);
  // Clockwise about -z is anticlockwise about z: the same profile, its curve the other way.
  HalfEdge *profile = profile_circle({0, 0, 0}, down, Vector3(1, 0, 0));
  // The same growth as in the anticlockwise case, radius 1 to 1.5 over the height 2, so only the
  // sense of the circles differs.
  HalfEdge *drafted = profile_circle({0, 0, 2}, down, Vector3(1.5, 0, 0));
  std::unique_ptr<SurfaceDef> surface(sweep_drafted_side_surface(piece.piece, profile, drafted, Point3(0, 0, 0)));
  ASSERT_NE(surface, nullptr);
  for (const Point3 &p : profile_samples(drafted)) EXPECT_LT(distance_to(*surface, p), 1e-9);
  UnitVector3 n;
  // Here the radial direction is +x, so the sign of n.x alone tells inward from outward.
  const Point3 p(1, 0, 0);
  surface->normal_at_point(&n, &p, nullptr);
  // Inward for a clockwise circle about z, as the straight sweep's cylinder of the same circle.
  EXPECT_LT(n.x, 0.0);
}

TEST_F(SweepDraftedGeometryTest, CornerFacesArePlanesOverStraightPiecesAndConesWithTheirApexAtTheVertex) {
  Piece piece(1.0);
  // The profile vertex at z = 0; the corner pieces lie 0.5 away from it on the plane z = 1.
  const Point3 v(1, 1, 0);
  const double d = 0.5;
  struct Case {
    const char *name;
    HalfEdge *corner;
    SurfaceKind kind;
  };
  const Case cases[] = {
      {"straight piece", profile_line({1 + d, 1, 1}, {1, 1 + d, 1}, {0, 0, 1}), SURF_PLANE},
      {"quarter arc", corner_arc({1, 1, 1}, d), SURF_CONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CornerGeometry g;
    sweep_corner_face_geometry(piece.piece, v, c.corner, &g);
    // The three curves and the surface in g belong to the caller, so they are taken over before
    // the first ASSERT can leave the test.
    std::unique_ptr<CurveDef> first(g.first_lateral), second(g.second_lateral), far(g.far_curve);
    std::unique_ptr<SurfaceDef> surface(g.surface);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->kind(), c.kind);
    EXPECT_LT(distance_to(*surface, v), 1e-9);
    for (const Point3 &p : profile_samples(c.corner)) EXPECT_LT(distance_to(*surface, p), 1e-9);
    // a and b are the ends of the corner piece in its own running order; the far curve checked
    // below goes the opposite way.
    EXPECT_LT(distance(g.a, half_edge_start(c.corner)), 1e-12);
    EXPECT_LT(distance(g.b, half_edge_end(c.corner)), 1e-12);
    ASSERT_NE(far, nullptr);
    Interval range;
    far->param_range(&range, nullptr);
    Point3 far_start;
    // Projects b onto the far curve and evaluates there: coming back to b shows that the curve
    // passes through it.
    far->point_at(&far_start, far->param_of_point(&g.b, nullptr), 0, 0);
    EXPECT_LT(distance(far_start, g.b), 1e-9);
    // The far curve runs from b to a: against the piece.
    UnitVector3 along;
    far->tangent_at_point(&along, &g.b, nullptr);
    // Both directions are taken at b, where the piece ends, so a negative product means that the
    // curve sets off back along the piece.
    EXPECT_LT(vec3_dot(along, half_edge_end_direction(c.corner)), 0.0);
    // The face leans outward from the vertex: its normal has no part along z against the lean.
    UnitVector3 n;
    // A sample from within the piece, away from the laterals at its two ends.
    const Point3 mid = profile_samples(c.corner)[8];
    surface->normal_at_point(&n, &mid, nullptr);
    // Both pieces lie toward +x and +y from the vertex, so the sum of these two components is
    // positive for an outward normal.
    EXPECT_GT(n.x + n.y, 0.0);
  }
}

TEST_F(SweepDraftedGeometryTest, AnOffsetPastAnArcsCentreInvertsIt) {
  const UnitVector3 z(0, 0, 1);
  HalfEdge *circle = profile_circle({0, 0, 0}, z, Vector3(2, 0, 0));
  HalfEdge *line = profile_line({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  struct Case {
    HalfEdge *half_edge;
    double distance;
    int inverts;
  };
  // Anticlockwise about z, a positive distance moves outward.
  const Case cases[] = {{circle, 5.0, 0}, {circle, -1.0, 0}, {circle, -1.999, 0}, {circle, -2.001, 1},
                        {circle, -7.0, 1}, {line, -100.0, 0}};
  // The radius is 2, so the change comes at the distance -2: -1.999 leaves an arc of radius 0.001,
  // and -2.001 has passed the centre. A line has no centre and does not invert even at -100.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(sweep_offset_inverts_arc(c.half_edge, c.distance, z), c.inverts);
  }
}

TEST_F(SweepDraftedGeometryTest, LateralsRunFromTheVertexToTheirTargetOrToTheObliqueFarSurface) {
  Piece square(1.0);
  HalfEdge *w = profile_line({1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
  const Point3 target(1.5, 1.5, 1.0);
  Point3 far;
  // Returns the curve, owned by the caller, and writes its far end to the last argument. With a
  // square far plane that end is the target itself.
  std::unique_ptr<CurveDef> lateral(sweep_drafted_lateral(square.piece, w, target, &far));
  EXPECT_EQ(lateral->kind(), CURVE_LINE);
  EXPECT_LT(distance(far, target), 1e-12);
  EXPECT_NE(lateral->contains_point(&far, g_resolution, nullptr, nullptr), 0);

  // An oblique far plane z = 1 + x / 2 beyond the target: the line goes on until it meets it.
  const Point3 root(0, 0, 1);
  const Vector3 tilted(-0.5, 0, 1);
  PlaneDef oblique(&root, &tilted);
  square.piece.far_surface = &oblique;
  // Has to change together with the far surface, since the end is no longer the target but the
  // point where the line meets the plane.
  square.piece.square_perpendicular = false;
  lateral.reset(sweep_drafted_lateral(square.piece, w, target, &far));
  // Per unit of height the lateral moves 0.5 in x from x = 1. It meets z = 1 + x / 2 where z = 1 +
  // (1 + z / 2) / 2, which gives z = 2 and x = 2, twice as far as the target.
  EXPECT_LT(distance_to(oblique, far), 1e-9);
  EXPECT_NE(lateral->contains_point(&far, g_resolution, nullptr, nullptr), 0);
  EXPECT_GT(far.z, 1.0);

  // A target level with the vertex: the lateral runs parallel to the far plane z = 1.
  const Vector3 up(0, 0, 1);
  PlaneDef parallel(&root, &up);
  square.piece.far_surface = &parallel;
  const Point3 level(2, 1, 0);
  // The lateral stays in z = 0 and cannot reach z = 1. The delete frees the curve if the call
  // returns one, so that a failing test does not leak it.
  EXPECT_EQ(raised_code([&] { delete sweep_drafted_lateral(square.piece, w, level, &far); }),
            MSG_SWEEP_LATERAL_MISSES_END);
}

TEST_F(SweepDraftedGeometryTest, ACircularPathTakesNoDraft) {
  Piece piece(1.0);
  // Only the path is replaced; the end plane and flags stay those of the straight piece, so the
  // refusal must come from the shape of the path.
  piece.piece.path_copy = path_quarter_turn();
  HalfEdge *w = profile_line({1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
  Point3 far;
  EXPECT_EQ(raised_code([&] { delete sweep_drafted_lateral(piece.piece, w, Point3(2, 2, 1), &far); }),
            MSG_SWEEP_PATH_NOT_STRAIGHT);
  EXPECT_EQ(raised_code([&] { delete sweep_drafted_side_surface(piece.piece, w, nullptr, Point3(0, 0, 1)); }),
            MSG_SWEEP_PATH_NOT_STRAIGHT);
}

TEST_F(SweepDraftedGeometryTest, SectionsGiveTheCurveThroughThePointAndRefuseAPointContact) {
  Box3 box(Point3(-10, -10, -10), Point3(10, 10, 10));
  const Point3 origin(0, 0, 0), high(0, 0, 1);
  const Vector3 z(0, 0, 1), x(1, 0, 0);
  // The wall x = 0 and the floor z = 0 meet in the y axis, which holds (0, 3, 0); the ceiling z =
  // 1 is parallel to the floor and meets it nowhere.
  PlaneDef floor(&origin, &z), wall(&origin, &x), ceiling(&high, &z);
  CurveDef *section = nullptr;
  const Point3 on_both(0, 3, 0);
  EXPECT_EQ(sweep_surface_section(&wall, &floor, &box, &on_both, &section), 1);
  // The section is handed over to the caller, who must free it.
  std::unique_ptr<CurveDef> owned(section);
  ASSERT_NE(owned, nullptr);
  EXPECT_NE(owned->contains_point(&on_both, g_resolution, nullptr, nullptr), 0);

  EXPECT_EQ(raised_code([&] { sweep_surface_section(&floor, &ceiling, &box, &on_both, &section); }),
            MSG_SWEEP_NO_FAR_CURVE);
  // A sphere resting on the floor touches it in one point: no curve bounds a face there.
  const Point3 centre(0, 0, 1);
  SphereDef ball(&centre, 1.0);
  EXPECT_EQ(raised_code([&] { sweep_surface_section(&ball, &floor, &box, &origin, &section); }),
            MSG_SWEEP_NO_FAR_CURVE);

  Point3 hit;
  const UnitVector3 up(0, 0, 1), sideways(1, 0, 0);
  const Point3 below(2, 2, -5);
  // The first line climbs from z = -5 and meets the ceiling at (2, 2, 1); the second stays at z =
  // -5, parallel to it.
  LineDef rising(&below, &up, 1.0), level(&below, &sideways, 1.0);
  EXPECT_EQ(sweep_curve_hits_surface(&rising, &ceiling, &hit), 1);
  EXPECT_LT(distance(hit, Point3(2, 2, 1)), 1e-12);
  EXPECT_EQ(raised_code([&] { sweep_curve_hits_surface(&level, &ceiling, &hit); }), MSG_SWEEP_LATERAL_MISSES_END);
}

TEST_F(SweepDraftedGeometryTest, CurveNormalsOfEllipsesAndPlaneSplines) {
  const Point3 centre(1, 2, 3);
  // Already of unit length, as 0.36 + 0.64 = 1, and square to the major axis along x. Matching y
  // and z therefore leaves nothing for the x component, which is not checked.
  const UnitVector3 tilted(0, 0.6, 0.8);
  const Vector3 major(1, 0, 0);
  EllipseDef ellipse(&centre, &tilted, &major, 0.5);
  UnitVector3 n;
  sweep_curve_normal(&n, &ellipse);
  EXPECT_LT(std::fabs(n.y - 0.6) + std::fabs(n.z - 0.8), 1e-12);
  const UnitVector3 x(1, 0, 0);
  LineDef line(&centre, &x, 1.0);
  sweep_curve_normal(&n, &line);
  // A line lies in many planes, so it has no normal of its own, and the null vector says so.
  EXPECT_TRUE(n.is_null());
}

TEST_F(SweepDraftedGeometryTest, ARuledSurfaceHoldsBothCurves) {
  HalfEdge *low = profile_line({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
  HalfEdge *high = profile_line({-1, 0, 3}, {3, 0, 3}, {0, 1, 3});
  const HalfEdge *pair[] = {low, high};
  std::unique_ptr<SurfaceDef> ruled(sweep_ruled_surface(2, pair));
  ASSERT_NE(ruled, nullptr);
  EXPECT_EQ(ruled->kind(), SURF_SPLINE);
  for (const HalfEdge *h : pair) {
    // The sampling helper takes a non-const half-edge, while the ruled surface wants an array of
    // const ones.
    for (const Point3 &p : profile_samples(const_cast<HalfEdge *>(h))) EXPECT_LT(distance_to(*ruled, p), 1e-7);
  }
  // At one third along both lines the points are x = 2/3 at z = 0 and x = 1/3 at z = 3; halfway
  // between them lies (0.5, 0, 1.5).
  EXPECT_LT(distance_to(*ruled, Point3(0.5, 0, 1.5)), 1e-7) << "the ruling's middle";
}

}  // namespace
