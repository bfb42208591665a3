// Loops of two cones that reach far out where the cones run nearly tangent: the fitted curve
// declares the tolerance asked for and its stored spline meets it against both cones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/cone_shapes.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/ssi_pair_fixtures.h"

namespace {

using cone_shapes::ConeShape;
using cone_shapes::make_cone;
using cone_shapes::PI;

double gap(const SurfaceDef &s, const Point3 &p) {
  Point3 foot;
  s.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  return std::hypot(p.x - foot.x, p.y - foot.y, p.z - foot.z);
}

// B tilted just past where the cones of ruling directions touch: the loops reach 4e3 to 8e6 out.
TEST(ConeConeFarFit, FarLoopsDeclareTheToleranceAskedAndMeetIt) {
  struct Row {
    Point3 apex;
    double half_angle_deg, tilt_deg, radius;
  };
  const Row rows[] = {
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-2, 0.0}, {{0.3, 0, 2}, 20.0, 50.0 + 1e-4, 0.0},
      {{0.3, 0, 2}, 20.0, 50.0 + 1e-5, 0.0}, {{2, 0, 0.5}, 10.0, 20.0 - 1e-3, 0.0},
      {{2, 0, 0.5}, 10.0, 20.0 - 1e-5, 0.0}, {{0.3, 0, 2}, 0.0, 30.0 + 1e-3, 0.2},
  };
  const ConeDef a = make_cone({{0, 0, 0}, {0, 0, 1}, 30.0, 0.0});
  const int samples = sanitized_sample_count(20000);
  for (const Row &row : rows) {
    const double tilt = row.tilt_deg * PI / 180.0;
    const ConeDef b = make_cone({row.apex, {std::sin(tilt), 0, std::cos(tilt)}, row.half_angle_deg, row.radius});
    SCOPED_TRACE(testing::Message() << "tilt " << row.tilt_deg << ", half angle " << row.half_angle_deg);
    SurfaceIntersection *list = ssi_cone_cone(&a, &b, nullptr);
    ASSERT_NE(list, nullptr);
    for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
      if (r->curve == nullptr || r->curve->kind() != CURVE_SPLINE) continue;
      const double declared = r->curve->fit_tolerance();
      EXPECT_LE(declared, g_fit_tolerance);
      const Interval range = ssi_test::record_range(r);
      double met = 0.0;
      for (int k = 0; k <= samples; ++k) {
        Point3 p;
        r->curve->point_at(&p, range.low + (range.high - range.low) * k / samples, 0, 1);
        met = std::max({met, gap(a, p), gap(b, p)});
      }
      EXPECT_LE(met, declared);
    }
    lib_free_surface_intersections(&list);
  }
}

}  // namespace
