// The intersector on seeded random pairs of spline curves and bicubic patches, against dense
// sampling of the curve's height above the patch and, where OpenCASCADE is installed, against
// GeomAPI_IntCS.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "tests/support/curve_surface_pairs.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_INTCS) && __has_include(<GeomAPI_IntCS.hxx>)
#define CSI_TEST_WITH_OCCT 1
#include "tests/support/curve_surface_pairs_occt.h"
#endif

namespace {

// The intersector's solutions of one pair.
struct KernelAnswer {
  std::vector<double> t;
  std::vector<Point3> points;
  int pieces = 0;
  int incomplete = 0;
};

KernelAnswer intersect(const SplineCurveDef &curve, const SplineSurfaceDef &surface,
                       double tolerance) {
  CurveAdaptor curve_adaptor(&curve, 0.0, 1.0);
  std::unique_ptr<SurfaceAdaptor> surface_adaptor(make_surface_adaptor(&surface, nullptr));
  CurveSurfaceIntersector intersector(&curve_adaptor, surface_adaptor.get(), tolerance, 0.0, 1);
  KernelAnswer answer;
  EXPECT_EQ(intersector.intersect_splines(), 1);
  answer.incomplete = intersector.incomplete;
  for (RelationSolution *s = intersector.solutions; s != nullptr; s = s->next) {
    if (s->is_piece()) ++answer.pieces;
    const auto *r = static_cast<const CurveSurfacePointRecord *>(s->record);
    answer.t.push_back(r->t);
    CurvePoint cp = r->point;
    cp.evaluate(0);
    answer.points.push_back(cp.position);
  }
  return answer;
}

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}


// 100 pairs (a tenth under the sanitizer): the solutions are exactly the crossings that dense
// sampling finds, each at its parameter within 1e-8 (within 1e-6 at the coarser tolerance),
// and (with the peer) the peer's points.
TEST(CurveSurfaceRandomPairs, SolutionsAreTheSampledCrossings) {
  const int pairs = sanitized_sample_count(100);
  int compared = 0;
  int crossings = 0;
  int peer_missed = 0;
  for (unsigned index = 0; compared < pairs && index < 4u * pairs; ++index) {
    const csi_pairs::PairNet net = csi_pairs::make_pair_net(index);
    SplineCurveData *curve = csi_pairs::make_curve(net);
    SplineSurfaceData *surface = csi_pairs::make_surface(net);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(surface, nullptr);
    const csi_pairs::Crossings truth =
        csi_pairs::dense_crossings(csi_pairs::HeightGap(curve, surface), 4000);
    // A near touch is neither surely a pair of crossings nor surely none: the pair is skipped.
    if (truth.nearest_miss < 1e-6) {
      spl_host_curve_holder_destroy(&curve);
      SplineSurfaceData::destroy(&surface);
      continue;
    }
    SCOPED_TRACE(::testing::Message() << "pair " << index);
    ++compared;
    crossings += static_cast<int>(truth.t.size());
    const SplineCurveDef curve_def(curve, 0.0, nullptr, nullptr, nullptr, nullptr);
    const SplineSurfaceDef surface_def(surface);
    // A coarser tolerance widens the band, not the places of the crossings.
    const KernelAnswer coarse = intersect(curve_def, surface_def, 1e-6);
    ASSERT_EQ(coarse.t.size(), truth.t.size());
    for (size_t k = 0; k < truth.t.size(); ++k) EXPECT_NEAR(coarse.t[k], truth.t[k], 1e-6);
    const KernelAnswer answer = intersect(curve_def, surface_def, g_resolution);
    EXPECT_EQ(answer.incomplete, 0);
    EXPECT_EQ(answer.pieces, 0);
    ASSERT_EQ(answer.t.size(), truth.t.size());
    for (size_t k = 0; k < truth.t.size(); ++k) EXPECT_NEAR(answer.t[k], truth.t[k], 1e-8);
#ifdef CSI_TEST_WITH_OCCT
    // Every point the peer finds is one of ours; the peer misses a crossing now and then (all
    // of ours are confirmed by the sampling above), which is counted, not failed.
    const std::vector<Point3> peer = csi_pairs::occt_points(csi_pairs::make_occt_pair(net));
    EXPECT_LE(peer.size(), answer.points.size());
    peer_missed += static_cast<int>(answer.points.size()) - static_cast<int>(peer.size());
    for (const Point3 &p : peer) {
      double nearest = 1e300;
      for (const Point3 &q : answer.points) nearest = std::fmin(nearest, distance(p, q));
      EXPECT_LT(nearest, g_resolution) << "peer point (" << p.x << ", " << p.y << ", " << p.z
                                       << ")";
    }
#endif
  }
  EXPECT_EQ(compared, pairs);
  RecordProperty("crossings", crossings);
  RecordProperty("peer_missed", peer_missed);
  EXPECT_GT(crossings, pairs);  // the pairs do cross, most of them several times
}

}  // namespace
