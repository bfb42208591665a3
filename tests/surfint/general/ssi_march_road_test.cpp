// Spline surface pairs through ssi_intersect on the marching road (the general intersector's
// options off): the spline marcher over the surface-pair problem, from the analytic surface's
// hints or, for two splines, from the boundaries and the normal cones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"
#include "runtime/settings/tolerance.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/records/ssi_intersect.h"
#include "geometry/surfaces/plane_def.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/support/point_distance.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

using spline_pair_fixture::expect_curve_on_both;
using spline_pair_fixture::signed_distance;
using spline_pair_fixture::square_patch;

// Both marching options off, and a fit tolerance, for one test.
class MarchingRoad {
 public:
  explicit MarchingRoad(double tolerance) : fit_(g_fit_tolerance) {
    opt_ssi_analytic_second.set_int(0);
    opt_ssi_spline_second.set_int(0);
    g_fit_tolerance = tolerance;
  }
  ~MarchingRoad() {
    opt_ssi_analytic_second.set_int(1);
    opt_ssi_spline_second.set_int(1);
    g_fit_tolerance = fit_;
  }

 private:
  double fit_;
};

int count_records(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// Every record of list on both surfaces within 10 tolerance; and the curves, read at a density of
// their own (evaluation is cheap, whatever the build), on the circle of radius about the z axis
// (at height z where one is given) and together round all of it, in 10-degree bins.
void expect_marched_circle(const SurfaceIntersection *list, const SurfaceDef &a, const SurfaceDef &b,
                           double tolerance, int samples, double radius, std::optional<double> height) {
  std::vector<bool> covered(36, false);
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    expect_curve_on_both(r, a, b, 10 * tolerance, samples);
    Interval range;
    r->curve->param_range(&range, nullptr);
    const int coverage_points = 4 * 64;
    for (int k = 0; k <= coverage_points; ++k) {
      Point3 p;
      r->curve->point_at(&p, range.low + (range.high - range.low) * k / coverage_points, 0, 0);
      if (height) {
        EXPECT_NEAR(p.z, *height, 10 * tolerance);
      }
      EXPECT_NEAR(std::hypot(p.x, p.y), radius, 10 * tolerance);
      const double angle = std::atan2(p.y, p.x) + std::numbers::pi;
      covered[std::min(35, static_cast<int>(angle / (2 * std::numbers::pi) * 36))] = true;
    }
  }
  for (int bin = 0; bin < 36; ++bin) EXPECT_TRUE(covered[bin]) << "10-degree bin " << bin;
}

// The unit sphere against the plane z = 0.5 as a flat bicubic, either order, at several fit
// tolerances: the marched curves lie on both surfaces (on the circle of radius sqrt(3)/2 at z = 0.5)
// within the tolerance, run along nA x nB, and together go all the way round.
TEST(SsiMarchRoad, SphereAgainstAFlatPatchMarchesTheCircle) {
  const Point3 origin(0, 0, 0);
  SphereDef sphere(&origin, 1.0);
  SplineSurfaceDef patch(square_patch(1.5, 1, [](int, int) { return 0.5; }));
  const int samples = sanitized_sample_count(64);
  for (const double tolerance : {1e-3, 1e-5, 1e-6}) {
    for (const bool sphere_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << (sphere_first ? ", sphere first" : ", spline first"));
      MarchingRoad road(tolerance);
      SurfaceDef *a = sphere_first ? static_cast<SurfaceDef *>(&sphere) : &patch;
      SurfaceDef *b = sphere_first ? static_cast<SurfaceDef *>(&patch) : &sphere;
      SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
      ASSERT_NE(list, nullptr);
      expect_marched_circle(list, *a, *b, tolerance, samples, std::sqrt(0.75), 0.5);
      lib_free_surface_intersections(&list);
    }
  }
}

// The first start item the marching makes is the hint's (the foot of the sphere's centre on the
// patch): a seed on the spline's side, kind 5 when the spline is A and 6 when it is B, as the
// problem's trace tells.
TEST(SsiMarchRoad, TheSpherePairStartsFromItsHintAsASeedOnTheSplinesSide) {
  const Point3 origin(0, 0, 0);
  SphereDef sphere(&origin, 1.0);
  SplineSurfaceDef patch(square_patch(1.5, 1, [](int, int) { return 0.5; }));
  for (const bool sphere_first : {true, false}) {
    SCOPED_TRACE(sphere_first ? "sphere first" : "spline first");
    MarchingRoad road(1e-6);
    SurfaceDef *a = sphere_first ? static_cast<SurfaceDef *>(&sphere) : &patch;
    SurfaceDef *b = sphere_first ? static_cast<SurfaceDef *>(&patch) : &sphere;
    char *text = nullptr;
    size_t size = 0;
    FILE *saved = g_debug_file;
    const int level = trace_surface_intersection.level;
    g_debug_file = open_memstream(&text, &size);
    trace_surface_intersection.level = 35;
    SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
    trace_surface_intersection.level = level;
    std::fclose(g_debug_file);
    g_debug_file = saved;
    const std::string trace(text != nullptr ? text : "");
    std::free(text);
    EXPECT_NE(list, nullptr);
    lib_free_surface_intersections(&list);
    const std::string first = "pair start item of kind ";
    const size_t at = trace.find(first);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(trace.substr(at + first.size(), 1), sphere_first ? "6" : "5");
  }
}

// Two bicubic fields z = 0.1 + 0.3 x and z = 0.5 y^2 over [-1, 1]^2, both sides active: they
// cross along x = (0.5 y^2 - 0.1) / 0.3, which enters and leaves through the side x = 1.
TEST(SsiMarchRoad, TwoCrossingBicubicFieldsMarchWithBothSidesActive) {
  SplineSurfaceDef tilted(square_patch(1.0, 1, [](int i, int) { return 0.1 + 0.3 * (-1.0 + 2.0 * i / 3.0); }));
  constexpr double kSquare[4] = {1.0, -1.0 / 3.0, -1.0 / 3.0, 1.0};
  SplineSurfaceDef trough(square_patch(1.0, 1, [&](int, int j) { return 0.5 * kSquare[j]; }));
  const int samples = sanitized_sample_count(48);
  for (const double tolerance : {1e-4, 1e-6}) {
    for (const bool tilted_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << (tilted_first ? ", tilted first" : ", trough first"));
      MarchingRoad road(tolerance);
      SurfaceDef *a = tilted_first ? &tilted : &trough;
      SurfaceDef *b = tilted_first ? &trough : &tilted;
      SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
      ASSERT_EQ(count_records(list), 1);
      expect_curve_on_both(list, *a, *b, 10 * tolerance, samples);
      Interval range;
      list->curve->param_range(&range, nullptr);
      Point3 ends[2];
      list->curve->point_at(&ends[0], range.low, 0, 0);
      list->curve->point_at(&ends[1], range.high, 0, 0);
      for (const Point3 &e : ends) {
        EXPECT_NEAR(e.x, 1.0, 10 * tolerance);
        EXPECT_NEAR(std::fabs(e.y), std::sqrt(0.8), 1e-3);
      }
      // Its middle is where the curve turns, at y = 0.
      Point3 p;
      bool turned = false;
      for (int k = 0; k <= samples; ++k) {
        list->curve->point_at(&p, range.low + (range.high - range.low) * k / samples, 0, 0);
        EXPECT_NEAR(p.x, (0.5 * p.y * p.y - 0.1) / 0.3, 20 * tolerance);
        if (p.x < -0.3) turned = true;
      }
      EXPECT_TRUE(turned);
      lib_free_surface_intersections(&list);
    }
  }
}

// A dome z = -(x^2 + y^2) over [-1, 1]^2 against the flat patch z = -0.25: their circle of radius
// 0.5 crosses no boundary of either patch, so only the dome's start points (it turns far more than
// the start angle; the flat patch gets none) find it. Either order, two fit tolerances.
TEST(SsiMarchRoad, ALoopInsideBothSplinesIsFoundFromTheCurvedOnesStart) {
  constexpr double kSquare[4] = {1.0, -1.0 / 3.0, -1.0 / 3.0, 1.0};
  SplineSurfaceDef dome(square_patch(1.0, 1, [&](int i, int j) { return -(kSquare[i] + kSquare[j]); }));
  SplineSurfaceDef flat(square_patch(1.0, 1, [](int, int) { return -0.25; }));
  const int samples = sanitized_sample_count(48);
  for (const double tolerance : {1e-4, 1e-6}) {
    for (const bool dome_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << (dome_first ? ", dome first" : ", flat first"));
      MarchingRoad road(tolerance);
      SurfaceDef *a = dome_first ? &dome : &flat;
      SurfaceDef *b = dome_first ? &flat : &dome;
      SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
      ASSERT_NE(list, nullptr);
      expect_marched_circle(list, *a, *b, tolerance, samples, 0.5, std::nullopt);
      lib_free_surface_intersections(&list);
    }
  }
}

// A spline sphere of radius 1.5, periodic round its axis and with a pole at each end of u, against
// tilted planes at several heights, either order: one closed curve on both surfaces. The boxes
// are cut across the period and towards the poles on the way.
TEST(SsiMarchRoad, APeriodicSplineWithPolesMarchesItsPlaneSections) {
  struct Case {
    double height;
    bool poles_flagged;
    bool plane_first;
  };
  const Case cases[] = {{0.0, false, false}, {0.7, true, false}, {-1.2, false, true}, {1.3, true, true}};
  const int samples = sanitized_sample_count(48);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << (c.poles_flagged ? ", poles flagged" : "")
                                    << (c.plane_first ? ", plane first" : ""));
    MarchingRoad road(1e-6);
    SplineSurfaceDef ring = spline_surface_fixture::sphere(c.poles_flagged);
    const Point3 at(0.1, 0.05, c.height);
    const Vector3 n(0.1, 0.2, 1.0);
    PlaneDef plane(&at, &n);
    SurfaceDef *a = c.plane_first ? static_cast<SurfaceDef *>(&plane) : &ring;
    SurfaceDef *b = c.plane_first ? static_cast<SurfaceDef *>(&ring) : &plane;
    SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
    ASSERT_EQ(count_records(list), 1);
    expect_curve_on_both(list, *a, *b, 1e-5, samples);
    EXPECT_NE(list->curve->period(), 0.0);
    lib_free_surface_intersections(&list);
  }
}

// Surfaces apart give nothing on the marching road.
TEST(SsiMarchRoad, PairsThatMissGiveNothing) {
  const Point3 far(0, 0, 5);
  SphereDef sphere(&far, 1.0);
  SplineSurfaceDef patch(square_patch(1.5, 1, [](int, int) { return 0.5; }));
  SplineSurfaceDef above(square_patch(1.5, 1, [](int i, int) { return 1.0 + 0.1 * i; }));
  MarchingRoad road(1e-6);
  EXPECT_EQ(ssi_intersect(&sphere, nullptr, nullptr, &patch, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(ssi_intersect(&patch, nullptr, nullptr, &above, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace

namespace {

// The marched records carry parameter curves on both surfaces, as the second road's do: each,
// read at the curve's parameters, gives a point of its surface at the curve's point there, and
// that point lies on the other surface too.
TEST(SsiMarchRoad, MarchedRecordsCarryTheirParameterCurvesOnBothSurfaces) {
  const Point3 origin(0, 0, 0);
  SphereDef sphere(&origin, 1.0);
  SplineSurfaceDef patch(square_patch(1.5, 1, [](int, int) { return 0.5; }));
  // The crossing bicubic fields of the test above.
  SplineSurfaceDef tilted(square_patch(1.0, 1, [](int i, int) { return 0.1 + 0.3 * (-1.0 + 2.0 * i / 3.0); }));
  constexpr double kSquare[4] = {1.0, -1.0 / 3.0, -1.0 / 3.0, 1.0};
  SplineSurfaceDef trough(square_patch(1.0, 1, [&](int, int j) { return 0.5 * kSquare[j]; }));
  struct Case {
    const char *name;
    SurfaceDef *a;
    SurfaceDef *b;
  } cases[] = {{"sphere and patch", &sphere, &patch}, {"patch and sphere", &patch, &sphere},
               {"two patches", &tilted, &trough}};
  const double tolerance = 1e-5;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MarchingRoad road(tolerance);
    SurfaceIntersection *list = ssi_intersect(c.a, nullptr, nullptr, c.b, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    int curves = 0;
    for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
      if (r->curve == nullptr) continue;  // a point record
      ++curves;
      ASSERT_NE(r->param_curve_a, nullptr);
      ASSERT_NE(r->param_curve_b, nullptr);
      Interval range;
      r->curve->param_range(&range, nullptr);
      for (int k = 0; k <= 64; ++k) {
        const double t = range.low + (range.high - range.low) * k / 64;
        Point3 on_curve;
        r->curve->point_at(&on_curve, t, 0, 0);
        for (const auto &[image, own, across] :
             {std::tuple{r->param_curve_a, c.a, c.b}, std::tuple{r->param_curve_b, c.b, c.a}}) {
          Param2 uv;
          image->uv_at(&uv, t);
          Point3 on_surface;
          own->point_at_param(&on_surface, &uv);
          EXPECT_LT(distance(on_surface, on_curve), 10 * tolerance) << "t = " << t;
          EXPECT_LT(std::fabs(signed_distance(*across, on_surface)), 10 * tolerance) << "t = " << t;
        }
      }
    }
    EXPECT_GT(curves, 0);
    lib_free_surface_intersections(&list);
  }
}

}  // namespace
