// The result list of the general surface-pair intersector handed over to the caller: it must stay
// whole after the problem that made it is destroyed, run after run on rebuilt surfaces and with
// the surfaces in either order. Two 10 x 10-span bicubic height fields cross in two branches.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"
#include "tests/support/sanitized_build.h"

namespace {

namespace fx = surface_pair_fixture;

constexpr int SPANS = 10;

// A trough z = 0.4 (x - 1/2)^2 + 0.03 sin(3 y) and a waved sheet z = 0.05 + 0.02 cos(4 y), taken
// at the control points; as splines both are graphs over the unit square (x = u, y = v), and the
// trough lies below the sheet along x = 1/2 and above it at x = 0 and x = 1.
SplineSurfaceData *field(bool trough) {
  const std::vector<double> g = csi_fixture::greville(3, SPANS);
  return csi_fixture::height_patch(SPANS, SPANS, [&](int i, int j) {
    return trough ? 0.4 * (g[i] - 0.5) * (g[i] - 0.5) + 0.03 * std::sin(3 * g[j]) : 0.05 + 0.02 * std::cos(4 * g[j]);
  });
}

// The larger distance along z of p from the two fields: at least their true distance.
double off_fields(const Point3 &p, SplineSurfaceData *a, SplineSurfaceData *b) {
  Point3 qa, qb;
  SplineSurfaceData::point_at(qa, Param2(p.x, p.y), a);
  SplineSurfaceData::point_at(qb, Param2(p.x, p.y), b);
  return std::fmax(std::fabs(qa.z - p.z), std::fabs(qb.z - p.z));
}

}  // namespace

// Each round builds the fields afresh, destroys the problem before the list is read and frees
// the list itself; the list must hold one branch on either side of x = 1/2, each running across
// the square in y and lying on both fields.
TEST(SurfacePairResultList, OutlivesItsProblemRunAfterRun) {
  const double tol = 1e-5;
  const int rounds = sanitized_sample_count(20);
  for (int round = 0; round < rounds; ++round) {
    for (const bool trough_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (trough_first ? " trough first" : " sheet first"));
      SplineSurfaceData *trough_data = field(true), *sheet_data = field(false);
      const fx::Surface trough = fx::spline(trough_data), sheet = fx::spline(sheet_data);
      SurfaceIntersection *list = nullptr;
      {
        SurfacePairProblem problem(trough_first ? trough.get() : sheet.get(),
                                   trough_first ? sheet.get() : trough.get(),
                                   Box3(Point3(-1, -1, -1), Point3(2, 2, 2)), tol);
        list = intersect_surface_pair(&problem);
        problem.results = nullptr;
      }
      int left = 0, right = 0;
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
        ASSERT_NE(r->curve, nullptr);
        const auto *curve = dynamic_cast<const SplineCurveDef *>(r->curve);
        ASSERT_NE(curve, nullptr);
        Interval range;
        r->curve->param_range(&range, nullptr);
        double worst = 0.0, x_low = 1.0, x_high = 0.0, y_low = 1.0, y_high = 0.0;
        const int samples = 100;
        for (int k = 0; k <= samples; ++k) {
          Point3 p;
          SplineCurveData::point_at(p, range.low + (range.high - range.low) * k / samples, curve->spline());
          worst = std::fmax(worst, off_fields(p, trough_data, sheet_data));
          x_low = std::fmin(x_low, p.x), x_high = std::fmax(x_high, p.x);
          y_low = std::fmin(y_low, p.y), y_high = std::fmax(y_high, p.y);
        }
        EXPECT_LT(worst, tol);
        EXPECT_LT(y_low, 1e-6);
        EXPECT_GT(y_high, 1.0 - 1e-6);
        if (x_high < 0.5) ++left;
        if (x_low > 0.5) ++right;
      }
      EXPECT_EQ(left, 1);
      EXPECT_EQ(right, 1);
      lib_free_surface_intersections(&list);
      EXPECT_EQ(list, nullptr);
    }
  }
}
