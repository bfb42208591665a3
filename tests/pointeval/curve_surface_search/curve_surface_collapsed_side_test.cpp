#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pointeval/curve_surface_search/curve_surface_collapsed_side.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using csi_fixture::CurveSurfacePair;

namespace {

constexpr double RADIUS = 1.5;

// The first collapsed side of the sphere's adaptor.
DegenerateSide *first_pole(SurfaceAdaptor *adaptor) {
  adaptor->collect_degenerate_sides();
  return adaptor->degenerate_sides != nullptr ? adaptor->degenerate_sides->first : nullptr;
}

// A line through the sphere at 0.2 from its axis passes each pole at that distance: the two
// crossings are found and nothing at the poles.
TEST(CollapsedSide, ACurvePassingThePolesFindsOnlyItsCrossings) {
  constexpr double offset = 0.2;
  for (const double tolerance : {g_resolution, 1e-6}) {
    SCOPED_TRACE(tolerance);
    CurveSurfacePair pair(
        csi_fixture::spline_line(Point3(offset, 0.0, 2.5), Point3(offset, 0.0, -2.5), 2),
        splgeom::sphere_holder(RADIUS));
    ASSERT_NE(first_pole(pair.surface_adaptor.get()), nullptr);
    CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                        tolerance, 0.0, 1);
    ASSERT_EQ(intersector.intersect_splines(), 1);
    const double z = std::sqrt(RADIUS * RADIUS - offset * offset);
    const double expected[2] = {(2.5 - z) / 5.0, (2.5 + z) / 5.0};
    int count = 0;
    for (RelationSolution *s = intersector.solutions; s != nullptr; s = s->next, ++count) {
      ASSERT_LT(count, 2);
      EXPECT_FALSE(s->is_piece());
      EXPECT_NEAR(s->record->t, expected[count], 1e-8);
    }
    EXPECT_EQ(count, 2);
  }
}

// Lines through the pole: along the axis, crossing only there, and slanted, crossing there and
// once more on the equator.
TEST(CollapsedSide, ACurveThroughThePoleCrossesThere) {
  struct Case {
    const char *name;
    Point3 from, to;
    std::vector<double> crossings;
  };
  const Case cases[] = {
      {"along the axis", {0.0, 0.0, 2.5}, {0.0, 0.0, 0.5}, {0.5}},
      {"slanted", {-0.5, 0.0, 2.0}, {2.0, 0.0, -0.5}, {0.2, 0.8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveSurfacePair pair(csi_fixture::spline_line(c.from, c.to, 2), splgeom::sphere_holder(RADIUS));
    CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                        g_resolution, 0.0, 1);
    ASSERT_EQ(intersector.intersect_splines(), 1);
    std::vector<double> found;
    for (RelationSolution *s = intersector.solutions; s != nullptr; s = s->next) {
      EXPECT_FALSE(s->is_piece());
      found.push_back(s->record->t);
    }
    ASSERT_EQ(found.size(), c.crossings.size());
    for (size_t k = 0; k < found.size(); ++k) EXPECT_NEAR(found[k], c.crossings[k], 1e-8);
  }
}

// A line above the pole, nearer than anything else of the sphere but not touching it.
TEST(CollapsedSide, ACurveMissingThePoleHasNoRoot) {
  for (const double gap : {1e-3, 1e-6}) {
    SCOPED_TRACE(gap);
    CurveSurfacePair pair(csi_fixture::spline_line(Point3(-1.0, 0.3, RADIUS + gap),
                                                   Point3(1.0, -0.3, RADIUS + gap)),
                          splgeom::sphere_holder(RADIUS));
    // The line passes over the pole (0, 0, R) at the gap, where it comes nearest the sphere.
    CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                        g_resolution, 0.0, 1);
    ASSERT_EQ(intersector.intersect_splines(), 1);
    EXPECT_EQ(intersector.solutions, nullptr);
  }
}

// A meridian of the sphere from pole to pole lies in it: one coincident solution over the whole
// curve, and nothing else.
TEST(CollapsedSide, AMeridianThroughThePoleIsOneCoincidentPiece) {
  SplineSurfaceData *sphere = splgeom::sphere_holder(RADIUS);
  SplineCurveData *meridian = SplineCurveData::from_surface_at_v(sphere, 0.7);
  ASSERT_NE(meridian, nullptr);
  CurveSurfacePair pair(meridian, sphere);
  CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                      g_resolution, 0.0, 1);
  ASSERT_EQ(intersector.intersect_splines(), 1);
  RelationSolution *s = intersector.solutions;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->next, nullptr);
  ASSERT_TRUE(s->is_piece());
  EXPECT_NEAR(s->record->t, pair.curve_adaptor.range.low, 1e-8);
  EXPECT_NEAR(s->end->t, pair.curve_adaptor.range.high, 1e-8);
  EXPECT_EQ(s->kind_before, SIDE_IN_BAND_TO_END);
  EXPECT_EQ(s->kind_after, SIDE_IN_BAND_TO_END);
}

// A line from the pole into the sphere: its root at the pole is settled there, and the plan
// has no curve piece before the pole, only the one after it.
TEST(CollapsedSide, ACurveEndingAtThePoleGetsNoPieceOnThatSide) {
  SplineSurfaceData *sphere = splgeom::sphere_holder(RADIUS);
  SplineSurfaceDef probe_surface(SplineSurfaceData::copy(sphere));
  std::unique_ptr<SurfaceAdaptor> probe(make_surface_adaptor(&probe_surface, nullptr));
  const DegenerateSide *probe_pole = first_pole(probe.get());
  ASSERT_NE(probe_pole, nullptr);
  const Point3 pole = probe_pole->point;
  CurveSurfacePair pair(csi_fixture::spline_line(pole, Point3(1.0, 0.0, 0.3 * pole.z)), sphere);
  CurveSurfaceIntersector intersector(&pair.curve_adaptor, pair.surface_adaptor.get(),
                                      g_resolution, 0.0, 1);
  CollapsedSidePlan plan;
  ASSERT_EQ(intersector.plan_collapsed_side(first_pole(pair.surface_adaptor.get()), &plan), 1);
  EXPECT_EQ(plan.done, 0);
  EXPECT_EQ(plan.before, nullptr);
  ASSERT_NE(plan.after, nullptr);
  EXPECT_GT(plan.after->range.low, 0.0);
  ASSERT_NE(plan.solutions, nullptr);
  EXPECT_NEAR(plan.solutions->record->t, 0.0, 1e-8);
  EXPECT_NE(plan.trimmed, nullptr);
  plan.release();
  ASSERT_EQ(intersector.intersect_splines(), 1);
  ASSERT_NE(intersector.solutions, nullptr);
  EXPECT_NEAR(intersector.solutions->record->t, 0.0, 1e-8);
  EXPECT_EQ(intersector.solutions->next, nullptr);
}

// The surface without the pole's neighbourhood keeps every point farther than the radius from
// the pole and loses only points nearer than it.
TEST(CollapsedSide, TrimmedAdaptorCutsWithinTheRadius) {
  SplineSurfaceDef surface(splgeom::sphere_holder(RADIUS));
  std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&surface, nullptr));
  const DegenerateSide *pole = first_pole(adaptor.get());
  ASSERT_NE(pole, nullptr);
  for (const double radius : {0.5, 1e-3}) {
    SCOPED_TRACE(radius);
    std::unique_ptr<SurfaceAdaptor> trimmed(
        adaptor_without_collapsed_side(adaptor.get(), radius, pole));
    ASSERT_NE(trimmed, nullptr);
    const bool u_side = pole->kind == DEGENERATE_U_LOW || pole->kind == DEGENERATE_U_HIGH;
    const Interval kept = u_side ? trimmed->box.u : trimmed->box.v;
    const Interval whole = u_side ? adaptor->box.u : adaptor->box.v;
    const bool at_low = pole->kind == DEGENERATE_U_LOW || pole->kind == DEGENERATE_V_LOW;
    const double cut = at_low ? kept.low : kept.high;
    EXPECT_GT(std::fabs(cut - (at_low ? whole.low : whole.high)), 0.0);
    // Points of the part cut off lie within the radius of the pole.
    for (int k = 0; k <= 8; ++k) {
      const double across = at_low ? whole.low + (cut - whole.low) * k / 8.0
                                   : cut + (whole.high - cut) * k / 8.0;
      const Interval &along = u_side ? adaptor->box.v : adaptor->box.u;
      const double w = along.low + (along.high - along.low) * k / 8.0;
      SurfacePoint p(adaptor.get(), u_side ? across : w, u_side ? w : across);
      p.evaluate(0);
      const double d = std::sqrt((p.position.x - pole->point.x) * (p.position.x - pole->point.x) +
                                 (p.position.y - pole->point.y) * (p.position.y - pole->point.y) +
                                 (p.position.z - pole->point.z) * (p.position.z - pole->point.z));
      EXPECT_LE(d, radius * (1.0 + 1e-9));
    }
  }
}

}  // namespace
