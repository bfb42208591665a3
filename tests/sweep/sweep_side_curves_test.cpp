/*
 * Checks the curves that bound a swept side face: the lateral traced by a profile half-edge's end
 * vertex, and the far curve where the side meets the end plane. Laterals come through lateral_of;
 * far curves are asked for with the side surface already made by sweep_side_surface. Expected
 * positions are worked out by moving or turning the profile's own points. On a measured segment
 * the two steps are linked, since making the lateral leaves a surface on the path's frame
 * attribute for the later side surface call to take.
 */
#include "sweep/sweep_side_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/sweep_frame_attribute.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/message_codes.h"
#include "sweep/sweep_side_surface.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace sweep_fixture;
using SweepSideCurvesTest = RolledBackStepTest;

// Distance from the point to its projection on the curve, so a small value shows that the point
// lies on it but says nothing of the curve's direction.
double distance_to_curve(const CurveDef &curve, const Point3 &p) {
  Point3 foot;
  curve.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  return distance(p, foot);
}

// Where the curve starts: its range's low end, or for a closed ellipse the end of its major axis.
Point3 curve_start(const CurveDef &curve) {
  Interval range;
  curve.param_range(&range, nullptr);
  Point3 p;
  return *curve.point_at(&p, curve.kind() == CURVE_ELLIPSE ? 0.0 : range.low, 0, 0);
}

// The lateral under test starts at this vertex, the end of the profile half-edge and not its
// start.
Point3 end_of(const HalfEdge *half_edge) {
  Point3 p = half_edge->end_vertex()->point->position;
  return p;
}

// Supplies the path's start point and the tangent there, as a sweep along its first segment needs
// them. The caller owns the result, which is null when the vertex does not move. A nonzero measure
// selects the measured segment, whose lateral is a spline even on a straight path.
std::unique_ptr<CurveDef> lateral_of(const HalfEdge *profile, const HalfEdge *path, int *degenerate,
                                     double measure = 0.0) {
  const Point3 start = path->start_vertex()->point->position;
  UnitVector3 direction;
  Interval range;
  path->edge->compute_param_range(&range);
  path->edge->curve->definition()->tangent_at_point(&direction, &start, nullptr);
  return std::unique_ptr<CurveDef>(
      sweep_side_curve_general(profile, path, &start, &direction, degenerate, 0, 3, measure));
}

TEST_F(SweepSideCurvesTest, ExtrudingGivesStraightLateralsAndTranslatedFarCurves) {
  Loop *square = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr);
  HalfEdge *path = path_line({0, 0, 0}, {0, 0, 4});
  const Point3 root(0, 0, 4);
  const Vector3 up(0, 0, 1);
  PlaneDef end(&root, &up);
  HalfEdge *h = square->first_half_edge;
  for (int i = 0; i < 4; ++i, h = h->next) {
    SCOPED_TRACE(i);
    // Starting from -1 makes sure that the 0 expected below was really written by the call.
    int degenerate = -1;
    std::unique_ptr<CurveDef> lateral = lateral_of(h, path, &degenerate);
    ASSERT_NE(lateral, nullptr);
    EXPECT_EQ(degenerate, 0);
    ASSERT_EQ(lateral->kind(), CURVE_LINE);
    const Point3 v = end_of(h);
    EXPECT_LT(distance_to_curve(*lateral, v), 1e-12);
    // The vertex and its copy 4 higher are two distinct points, which together fix the line.
    EXPECT_LT(distance_to_curve(*lateral, Point3(v.x, v.y, 4)), 1e-12);

    std::unique_ptr<SurfaceDef> side(sweep_side_surface(h, path, nullptr, 0.0));
    const Point3 far_end(v.x, v.y, 4);
    std::unique_ptr<CurveDef> far(sweep_side_curve(side.get(), &end, &far_end, path, h, 1, nullptr, 0.0));
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(far->kind(), CURVE_LINE);
    for (const Point3 &p : profile_samples(h)) EXPECT_LT(distance_to_curve(*far, Point3(p.x, p.y, 4)), 1e-12);
    Vector3 along;
    h->edge->curve->definition()->derivative_at(&along, 0.0, 0, 0);
    // Distances cannot tell which way the line runs, so the sign of the dot product with the
    // profile's derivative does.
    EXPECT_LT(vec3_dot(static_cast<const LineDef &>(*far).direction, along), 0.0) << "it runs against the profile";
  }
}

TEST_F(SweepSideCurvesTest, RevolvingTurnsTheFarCurvesAndLeavesAxisVerticesInPlace) {
  // The profile ends at (2, 0, 1), so its lateral is a circle about the z axis with radius 2 at
  // height 1.
  HalfEdge *profile = profile_line({1, 0, 1}, {2, 0, 1}, {1, 0, 3});
  HalfEdge *path = path_quarter_turn();
  int degenerate = -1;
  std::unique_ptr<CurveDef> lateral = lateral_of(profile, path, &degenerate);
  ASSERT_NE(lateral, nullptr);
  EXPECT_EQ(degenerate, 1);
  ASSERT_EQ(lateral->kind(), CURVE_ELLIPSE);
  const auto &circle = static_cast<const EllipseDef &>(*lateral);
  EXPECT_NEAR(vec3_length(circle.major_axis), 2.0, 1e-12);
  EXPECT_NEAR(circle.centre.z, 1.0, 1e-12);
  EXPECT_LT(distance_to_curve(circle, {2, 0, 1}), 1e-12);

  // The end plane holds the axis at the path's end, facing along the path.
  const Point3 origin(0, 0, 0);
  // At (0, 5, 0) the quarter turn is heading along -x, which gives the end plane's normal.
  const Vector3 facing(-1, 0, 0);
  PlaneDef end(&origin, &facing);
  std::unique_ptr<SurfaceDef> side(sweep_side_surface(profile, path, nullptr, 0.0));
  // This is the profile's end (2, 0, 1) after the quarter turn, and it must lie on both the side
  // and the end plane.
  const Point3 far_end(0, 2, 1);
  std::unique_ptr<CurveDef> far(sweep_side_curve(side.get(), &end, &far_end, path, profile, 1, nullptr, 0.0));
  ASSERT_NE(far, nullptr);
  for (const Point3 &p : profile_samples(profile)) EXPECT_LT(distance_to_curve(*far, turned_about_z(p, PI / 2)), 1e-12);

  HalfEdge *on_axis = profile_line({1, 0, 0}, {0, 0, 0}, {1, 0, 1});
  EXPECT_EQ(lateral_of(on_axis, path, &degenerate), nullptr) << "a vertex on the axis does not move";
  EXPECT_EQ(degenerate, 1);
}

TEST_F(SweepSideCurvesTest, AVertexBeyondTheAxisIsRefused) {
  // The path starts at x = 5 while this vertex is at x = -1, on the other side of the axis, and
  // the profile line crosses the axis at the origin.
  HalfEdge *profile = profile_line({1, 0, 0}, {-1, 0, 0}, {1, 0, 1});
  int degenerate = 0;
  EXPECT_EQ(raised_code([&] { lateral_of(profile, path_quarter_turn(), &degenerate); }),
            MSG_SWEEP_LATERAL_SELF_CROSSING);
}

TEST_F(SweepSideCurvesTest, ACircleSweptToAParallelPlaneClosesAtTheFarPoint) {
  HalfEdge *profile = profile_circle({0, 0, 0}, g_z_axis, {1, 0, 0});
  // The path starts at the circle's only vertex, (1, 0, 0), so the far point is that vertex raised
  // by 4.
  HalfEdge *path = path_line({1, 0, 0}, {1, 0, 4});
  const Point3 root(0, 0, 4);
  const Vector3 up(0, 0, 1);
  PlaneDef end(&root, &up);
  std::unique_ptr<SurfaceDef> side(sweep_side_surface(profile, path, nullptr, 0.0));
  const Point3 far_end(1, 0, 4);
  std::unique_ptr<CurveDef> far(sweep_side_curve(side.get(), &end, &far_end, path, profile, 0, nullptr, 0.0));
  ASSERT_NE(far, nullptr);
  EXPECT_NE(far->is_closed(), 0);
  // A closed curve could start anywhere on itself; it has to start at the far vertex for the
  // edge's ends to meet there.
  EXPECT_LT(distance(curve_start(*far), far_end), 1e-9);
  for (const Point3 &p : profile_samples(profile)) EXPECT_LT(distance_to_curve(*far, Point3(p.x, p.y, 4)), 1e-9);
}

TEST_F(SweepSideCurvesTest, AnEllipticPathCarriesVerticesAlongOffsetsAndRefusesALoopingOne) {
  // The whole ellipse x^2/16 + y^2/4 = 1, from its vertex (4, 0, 0).
  const Point3 centre(0, 0, 0);
  const Vector3 major(4, 0, 0);
  Vertex *start = vertex_at({4, 0, 0});
  // One vertex serves as both ends of the closed edge and is given the edge once. The ratio 0.5
  // makes the minor half-axis 2.
  Edge *edge = new Edge(start, start, new EllipseCurve(&centre, &g_z_axis, &major, 0.5), 0);
  start->add_edge(edge);
  HalfEdge *path = ring_loop({edge}, {0}, nullptr)->first_half_edge;
  const EllipseDef &ellipse = static_cast<const EllipseDef &>(*edge->curve->definition());

  // At (4, 0, 0) the path runs along y, so a vertex on the x axis is offset squarely: 5.0 lies 1
  // outside the ellipse and 3.5 lies 0.5 inside.
  for (const double x : {5.0, 3.5}) {
    SCOPED_TRACE(x);
    HalfEdge *profile = profile_line({4, 0, 1}, {x, 0, 0}, {4, 0, 0});
    int degenerate = 0;
    std::unique_ptr<CurveDef> lateral = lateral_of(profile, path, &degenerate);
    ASSERT_NE(lateral, nullptr);
    EXPECT_EQ(degenerate, 1);
    EXPECT_LT(distance(curve_start(*lateral), {x, 0, 0}), 1e-6);
    Interval range;
    lateral->param_range(&range, nullptr);
    for (int i = 0; i <= 32; ++i) {
      Point3 p;
      lateral->point_at(&p, range.low + range.length() * i / 32, 0, 0);
      // A curve parallel to an ellipse keeps a constant distance from it, here 1 or 0.5, though it
      // is not an ellipse itself in general. The inner one stays below the least radius of
      // curvature, so the nearest point on the path is the one it was offset from.
      EXPECT_NEAR(distance_to_curve(ellipse, p), std::fabs(x - 4.0), 1e-5) << i;
    }
  }

  // An inward offset by more than the least radius of curvature (1 at the major vertices) loops.
  HalfEdge *inside = profile_line({4, 0, 1}, {2.5, 0, 0}, {4, 0, 0});
  int degenerate = 0;
  // The least radius is 2 * 2 / 4 = 1, and the vertex at 2.5 lies 1.5 inside.
  EXPECT_EQ(raised_code([&] { lateral_of(inside, path, &degenerate); }), MSG_SWEEP_LATERAL_SELF_CROSSING);
}

TEST_F(SweepSideCurvesTest, AMeasuredSegmentSweepsTheLateralAndKeepsTheSurfaceForTheSide) {
  HalfEdge *profile = profile_line({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  HalfEdge *path = path_line({0, 0, 0}, {0, 0, 2});
  const Vector3 profile_tangent(1, 0, 0);
  // The attribute is attached to the path, which is how the calls below reach it without being
  // passed it.
  auto *frame = new SweepFrameAttribute(path, &profile_tangent, nullptr, nullptr, nullptr, nullptr, nullptr);
  int degenerate = 0;
  std::unique_ptr<CurveDef> lateral = lateral_of(profile, path, &degenerate, 0.5);
  ASSERT_NE(lateral, nullptr);
  EXPECT_EQ(lateral->kind(), CURVE_SPLINE);
  EXPECT_LT(distance(curve_start(*lateral), {1, 0, 0}), 1e-6);
  ASSERT_NE(frame->surface_def, nullptr) << "the swept surface waits for the side face";
  // The pointer is kept because the next call is expected to hand the surface over to its caller.
  SurfaceDef *prepared = frame->surface_def;
  std::unique_ptr<SurfaceDef> side(sweep_side_surface(profile, path, nullptr, 0.5));
  // Being the same object shows that the surface was taken over and not made again; from here the
  // unique_ptr owns it.
  EXPECT_EQ(side.get(), prepared);
}

}  // namespace
