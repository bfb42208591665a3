// Curves against spline surfaces through csi_intersect: seeded cubic curves against bicubic
// patches checked against dense sampling of the curve's height above the patch and, where
// OpenCASCADE is installed, against GeomAPI_IntCS; lines and circles against a height patch in
// closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/spline_surface_impl.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/support/curve_surface_pairs.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_CSI) && __has_include(<GeomAPI_IntCS.hxx>)
#define CSI_PAIRS_WITH_OCCT 1
#include "tests/support/curve_surface_pairs_occt.h"
#endif

namespace {

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// 40 pairs (a tenth under the sanitizer): the records are the crossings that sampling finds, at
// their parameters within 1e-8, each a crossing between inside and outside, and every point the
// peer finds is one of them within 1e-8.
TEST(CsiSplineSpline, SeededCubicsAgainstBicubicPatches) {
  const int pairs = sanitized_sample_count(40);
  int compared = 0;
  for (unsigned index = 0; compared < pairs && index < 4u * pairs; ++index) {
    const csi_pairs::PairNet net = csi_pairs::make_pair_net(index);
    const SplineCurveDef curve(csi_pairs::make_curve(net), 0.0, nullptr, nullptr, nullptr, nullptr);
    const SplineSurfaceDef surface(csi_pairs::make_surface(net));
    const csi_pairs::Crossings truth = csi_pairs::dense_crossings(
        csi_pairs::HeightGap(const_cast<SplineCurveData *>(curve.spline()),
                             surface.implementation()->spline),
        4000);
    if (truth.nearest_miss < 1e-6) continue;  // a near touch decides nothing
    SCOPED_TRACE(::testing::Message() << "pair " << index);
    ++compared;
    CurveBounds bounds(&curve, nullptr, nullptr);
    IntersectionPoint *found = csi_intersect(&curve, &surface, &bounds, nullptr);
    std::vector<const IntersectionPoint *> records;
    for (const IntersectionPoint *r = found; r != nullptr; r = r->next) records.push_back(r);
    ASSERT_EQ(records.size(), truth.t.size());
    for (size_t k = 0; k < records.size(); ++k) {
      EXPECT_NEAR(records[k]->parameter, truth.t[k], 1e-8);
      const bool crossing = (records[k]->relation_before == CS_INSIDE && records[k]->relation_after == CS_OUTSIDE) ||
                            (records[k]->relation_before == CS_OUTSIDE && records[k]->relation_after == CS_INSIDE);
      EXPECT_TRUE(crossing) << "record " << k;
    }
#ifdef CSI_PAIRS_WITH_OCCT
    for (const Point3 &p : csi_pairs::occt_points(csi_pairs::make_occt_pair(net))) {
      double nearest = 1e300;
      for (const IntersectionPoint *r : records) nearest = std::fmin(nearest, distance(p, r->position));
      EXPECT_LT(nearest, 1e-8) << "peer point (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
#endif
    lib_free_intersection_points(found);
  }
  EXPECT_EQ(compared, pairs);
}

// The height patch z = 0.2 (x - 1/2)^2 over [0, 1]^2 (a bicubic with exact coefficients):
// lines and circles cross it where closed forms put them.
TEST(CsiSplineSurface, LinesAndCirclesCrossAHeightPatchInClosedForm) {
  static constexpr double square[4] = {0.25, -1.0 / 12.0, -1.0 / 12.0, 0.25};
  const SplineSurfaceDef surface(csi_fixture::height_patch(1, 1, [](int i, int) { return 0.2 * square[i]; }));
  // The vertical line x = 0.8, y = 0.3 meets it at z = 0.2 * 0.09 = 0.018.
  const Point3 root(0.8, 0.3, -1.0);
  const UnitVector3 up(0.0, 0.0, 1.0);
  const LineDef line(&root, &up, 1.0);
  CurveBounds line_bounds(&line, nullptr, nullptr);
  IntersectionPoint *hits = csi_intersect(&line, &surface, &line_bounds, nullptr);
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(hits->next, nullptr);
  EXPECT_NEAR(hits->position.z, 0.018, 1e-9);
  EXPECT_NEAR(hits->parameter, 1.018, 1e-9);
  lib_free_intersection_points(hits);
  // The circle of radius 0.3 about (0.5, 0.5, 0.01) in the plane y = 0.5: x = 0.5 + 0.3 cos a,
  // z = 0.01 + 0.3 sin a meets z = 0.2 (x - 1/2)^2 where 0.01 + 0.3 s = 0.018 c^2 (s = sin a,
  // c = cos a), at the two angles of one sine.
  const Point3 centre(0.5, 0.5, 0.01);
  const UnitVector3 normal(0.0, -1.0, 0.0);
  const Vector3 major(0.3, 0.0, 0.0);
  const EllipseDef circle(&centre, &normal, &major, 1.0, 1.0);
  CurveBounds circle_bounds(&circle, nullptr, nullptr);
  IntersectionPoint *meets = csi_intersect(&circle, &surface, &circle_bounds, nullptr);
  // 0.018 s^2 + 0.3 s - 0.008 = 0 has one root in [-1, 1].
  const double s = (-0.3 + std::sqrt(0.09 + 4.0 * 0.018 * 0.008)) / (2.0 * 0.018);
  const double c = std::sqrt(1.0 - s * s);
  std::vector<Point3> expected = {Point3(0.5 + 0.3 * c, 0.5, 0.01 + 0.3 * s), Point3(0.5 - 0.3 * c, 0.5, 0.01 + 0.3 * s)};
  int count = 0;
  for (const IntersectionPoint *r = meets; r != nullptr; r = r->next, ++count) {
    double nearest = 1e300;
    for (const Point3 &e : expected) nearest = std::fmin(nearest, distance(e, r->position));
    EXPECT_LT(nearest, 1e-9);
  }
  EXPECT_EQ(count, 2);
  lib_free_intersection_points(meets);
}

}  // namespace
