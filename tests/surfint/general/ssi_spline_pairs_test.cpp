#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/records/ssi_intersect.h"
#include "geometry/spline/spline_curve_def.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/general/supported_surface_fixture.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

using spline_pair_fixture::square_patch;

enum AnalyticKind { PLANE, SPHERE, CYLINDER, CONE, TORUS };
const char *const kind_names[] = {"plane", "sphere", "cylinder", "cone", "torus"};

// An analytic surface of the kind placed at random so that it crosses a gently bumped patch
// about z = 0 over [-1.5, 1.5]^2.
std::unique_ptr<SurfaceDef> crossing_surface(AnalyticKind kind, std::mt19937 &rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double turn = std::numbers::pi * unit(rng);
  const Point3 near_axis(0.3 * unit(rng), 0.3 * unit(rng), 0.1 * unit(rng));
  switch (kind) {
    case PLANE: {
      const double tilt = 1.2 * std::fabs(unit(rng)) + 0.2;
      const Vector3 n(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
      return std::make_unique<PlaneDef>(&near_axis, &n);
    }
    case SPHERE:
      return std::make_unique<SphereDef>(&near_axis, 0.6 + 0.3 * std::fabs(unit(rng)));
    case CYLINDER: {
      // A horizontal axis: two lines across the patch.
      const UnitVector3 axis(std::cos(turn), std::sin(turn), 0.0);
      const Vector3 major(0, 0, 0.5 + 0.2 * std::fabs(unit(rng)));
      const Point3 centre(near_axis.x, near_axis.y, 0.2 * unit(rng));
      return std::make_unique<ConeDef>(&centre, &axis, &major, 1.0, 1.0, 0.0, 1.0);
    }
    case CONE: {
      // A vertical axis, the apex above the patch: one closed curve round the axis.
      const double half_angle = 0.4 + 0.4 * std::fabs(unit(rng));
      const UnitVector3 axis(0, 0, 1);
      const Vector3 major(0.5 * std::cos(turn), 0.5 * std::sin(turn), 0.0);
      return std::make_unique<ConeDef>(&near_axis, &axis, &major, 1.0, 1.0, std::sin(half_angle),
                                       std::cos(half_angle));
    }
    case TORUS: {
      const Vector3 lean(0.2 * unit(rng), 0.2 * unit(rng), 1.0);
      Vector3 axis;
      vec3_scale(axis, 1.0 / vec3_length(lean), lean);
      return std::make_unique<TorusDef>(&near_axis, &axis, 0.8, 0.25 + 0.1 * std::fabs(unit(rng)));
    }
  }
  return nullptr;
}

class SplineAnalyticPairs : public ::testing::TestWithParam<AnalyticKind> {};

TEST_P(SplineAnalyticPairs, CurvesLieOnBothAndRunAlongTheNormalsCross) {
  const AnalyticKind kind = GetParam();
  std::mt19937 rng(4049u + static_cast<unsigned>(kind));
  std::uniform_real_distribution<double> bump(-0.15, 0.15);
  const int cases = std::max(2, sanitized_sample_count(8));
  for (int c = 0; c < cases; ++c) {
    SCOPED_TRACE(std::string(kind_names[kind]) + " case " + std::to_string(c));
    double heights[5][5];
    for (auto &row : heights)
      for (double &h : row) h = bump(rng);
    SplineSurfaceDef patch(square_patch(1.5, 2, [&](int i, int j) { return heights[i][j]; }));
    std::unique_ptr<SurfaceDef> other = crossing_surface(kind, rng);
    for (const bool spline_first : {true, false}) {
      SCOPED_TRACE(spline_first ? "spline first" : "spline second");
      SurfaceDef *a = spline_first ? static_cast<SurfaceDef *>(&patch) : other.get();
      SurfaceDef *b = spline_first ? other.get() : static_cast<SurfaceDef *>(&patch);
      // A box of interest as a face's caller gives: the unbounded surfaces are searched within it.
      Box3 box(Interval(-1.5, 1.5), Interval(-1.5, 1.5), Interval(-1.5, 1.5));
      SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, &box);
      EXPECT_NE(list, nullptr);
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next)
        if (r->curve != nullptr) spline_pair_fixture::expect_curve_on_both(r, *a, *b, 1e-5);
      lib_free_surface_intersections(&list);
    }
  }
}

// The points of the records' curves, sampled densely.
std::vector<Point3> curve_samples(const SurfaceIntersection *list, int per_curve) {
  std::vector<Point3> out;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Interval range;
    r->curve->param_range(&range, nullptr);
    for (int k = 0; k <= per_curve; ++k) {
      Point3 p;
      r->curve->point_at(&p, range.low + (range.high - range.low) * k / per_curve, 0, 0);
      out.push_back(p);
    }
  }
  return out;
}

// The same pairs on the marching road (the one-spline option off): its curves lie on both surfaces
// along nA x nB, and they cover what the default road finds (every sample of a default curve lies
// near a marched one, and the reverse, within the spacing of the samples).
TEST_P(SplineAnalyticPairs, MarchingRoadFindsTheSameCurvesOnBoth) {
  const AnalyticKind kind = GetParam();
  std::mt19937 rng(4049u + static_cast<unsigned>(kind));
  std::uniform_real_distribution<double> bump(-0.15, 0.15);
  const int cases = std::max(2, sanitized_sample_count(8));
  // Evaluating curves is cheap, and the comparison's spacing must stay below its bound in every build.
  const int dense = 400;
  for (int c = 0; c < cases; ++c) {
    SCOPED_TRACE(std::string(kind_names[kind]) + " case " + std::to_string(c));
    double heights[5][5];
    for (auto &row : heights)
      for (double &h : row) h = bump(rng);
    SplineSurfaceDef patch(square_patch(1.5, 2, [&](int i, int j) { return heights[i][j]; }));
    std::unique_ptr<SurfaceDef> other = crossing_surface(kind, rng);
    for (const bool spline_first : {true, false}) {
      SCOPED_TRACE(spline_first ? "spline first" : "spline second");
      SurfaceDef *a = spline_first ? static_cast<SurfaceDef *>(&patch) : other.get();
      SurfaceDef *b = spline_first ? other.get() : static_cast<SurfaceDef *>(&patch);
      Box3 box(Interval(-1.5, 1.5), Interval(-1.5, 1.5), Interval(-1.5, 1.5));
      SurfaceIntersection *second = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, &box);
      SurfaceIntersection *marched = nullptr;
      {
        struct Off {
          Off() { opt_ssi_analytic_second.set_int(0); }
          ~Off() { opt_ssi_analytic_second.set_int(1); }
        } off;
        marched = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, &box);
      }
      EXPECT_NE(marched, nullptr);
      for (const SurfaceIntersection *r = marched; r != nullptr; r = r->next)
        if (r->curve != nullptr) spline_pair_fixture::expect_curve_on_both(r, *a, *b, 1e-5);
      const std::vector<Point3> from_second = curve_samples(second, dense);
      const std::vector<Point3> from_march = curve_samples(marched, dense);
      const auto nearest = [](const Point3 &p, const std::vector<Point3> &set) {
        double d = 1e300;
        for (const Point3 &q : set) d = std::min(d, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
        return d;
      };
      for (size_t k = 0; k < from_second.size(); k += 8) EXPECT_LT(nearest(from_second[k], from_march), 0.03) << k;
      for (size_t k = 0; k < from_march.size(); k += 8) EXPECT_LT(nearest(from_march[k], from_second), 0.03) << k;
      lib_free_surface_intersections(&second);
      lib_free_surface_intersections(&marched);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachAnalyticKind, SplineAnalyticPairs,
                         ::testing::Values(PLANE, SPHERE, CYLINDER, CONE, TORUS),
                         [](const auto &info) { return std::string(kind_names[info.param]); });

}  // namespace

namespace {

// The second intersector's refusal of a supported surface against its own support comes out of
// the dispatcher with its code, in either order and on either kind of pair.
TEST(SsiSplinePairs, ASupportedSurfaceAgainstItsSupportRaises38001) {
  const Point3 o(0, 0, 0);
  const Vector3 z(0, 0, 1), y(0, 1, 0);
  PlaneDef floor(&o, &z);
  PlaneDef wall(&o, &y);
  const SplineCurveDef axis(csi_fixture::spline_line(Point3(0, 0, 0), Point3(1, 0, 0)), 1e-6, &floor, &wall,
                            nullptr, nullptr);
  SplineSurfaceDef supported(new supported_fixture::SupportedSurfaceImpl(csi_fixture::plane_patch(), axis));
  for (SurfaceDef *own : {static_cast<SurfaceDef *>(&floor), static_cast<SurfaceDef *>(&wall)}) {
    EXPECT_EQ(raised_code([&] { ssi_intersect(&supported, nullptr, nullptr, own, nullptr, nullptr, nullptr); }),
              MSG_SECOND_SSI_PAIR_REFUSED);
    EXPECT_EQ(raised_code([&] { ssi_intersect(own, nullptr, nullptr, &supported, nullptr, nullptr, nullptr); }),
              MSG_SECOND_SSI_PAIR_REFUSED);
  }
}

}  // namespace

namespace {

// The cylinder's hint ruling crosses the flat patch's box where it has no thickness; the pair
// still gives its circle.
TEST(SsiSplinePairs, AnUprightCylinderCutsAFlatPatchInACircle) {
  SplineSurfaceDef patch(square_patch(1.5, 1, [](int, int) { return 0.5; }));
  const Point3 centre(0.1, -0.2, 0.0);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 major(0.6, 0, 0);
  ConeDef cylinder(&centre, &axis, &major, 1.0, 1.0, 0.0, 1.0);
  Box3 box(Interval(-1.5, 1.5), Interval(-1.5, 1.5), Interval(-1.5, 1.5));
  SurfaceIntersection *list = ssi_intersect(&cylinder, nullptr, nullptr, &patch, nullptr, nullptr, &box);
  ASSERT_NE(list, nullptr);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    ASSERT_NE(r->curve, nullptr);
    spline_pair_fixture::expect_curve_on_both(r, cylinder, patch, 1e-5);
    Interval range;
    r->curve->param_range(&range, nullptr);
    for (int k = 0; k <= 16; ++k) {
      Point3 p;
      r->curve->point_at(&p, range.low + (range.high - range.low) * k / 16.0, 0, 0);
      EXPECT_NEAR(std::hypot(p.x - 0.1, p.y + 0.2), 0.6, 1e-5);
      EXPECT_NEAR(p.z, 0.5, 1e-5);
    }
  }
  lib_free_surface_intersections(&list);
}

}  // namespace
