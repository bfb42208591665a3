// Seeded random pairs of bicubic height fields beside OpenCASCADE's GeomAPI_IntSS on the same
// B-splines: every curve of the peer along one of ours, and ours along the peer's except small
// features the peer passes over, which must lie on both fields. Built in only where OpenCASCADE is installed; skipped otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

constexpr int SPANS = 2;
const int PAIRS = sanitized_sample_count(30);
constexpr int SAMPLES = 64;
constexpr double OUR_TOLERANCE = 1e-4;
constexpr double PEER_TOLERANCE = 1e-4;

// The control heights of a random field over the unit square.
std::vector<double> random_heights(std::mt19937 &random, double offset) {
  std::uniform_real_distribution<double> height(-0.2, 0.2);
  std::vector<double> h((SPANS + 3) * (SPANS + 3));
  for (double &z : h) z = offset + height(random);
  return h;
}

Handle(Geom_BSplineSurface) peer_field(const std::vector<double> &heights) {
  const std::vector<double> g = csi_fixture::greville(3, SPANS);
  const int n = SPANS + 3;
  TColgp_Array2OfPnt poles(1, n, 1, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) poles.SetValue(i + 1, j + 1, gp_Pnt(g[i], g[j], heights[i * n + j]));
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int k = 0; k <= SPANS; ++k) {
    knots.SetValue(k + 1, static_cast<double>(k) / SPANS);
    mults.SetValue(k + 1, k == 0 || k == SPANS ? 4 : 1);
  }
  return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

TEST(IntersectSurfacePairPeer, RandomBicubicPairsAgreeWithGeomApiIntSS) {
  std::mt19937 random(20261227);
  const int n = SPANS + 3;
  for (int k = 0; k < PAIRS; ++k) {
    SCOPED_TRACE(k);
    const std::vector<double> ha = random_heights(random, 0.0), hb = random_heights(random, 0.0);
    SplineSurfaceData *field_a = csi_fixture::height_patch(SPANS, SPANS, [&](int i, int j) { return ha[i * n + j]; });
    SplineSurfaceData *field_b = csi_fixture::height_patch(SPANS, SPANS, [&](int i, int j) { return hb[i * n + j]; });
    const surface_pair_fixture::Surface a = surface_pair_fixture::spline(field_a);
    const surface_pair_fixture::Surface b = surface_pair_fixture::spline(field_b);
    SurfacePairProblem problem(a.get(), b.get(), Box3(Point3(-5, -5, -5), Point3(5, 5, 5)), OUR_TOLERANCE);
    SurfaceIntersection *ours = intersect_surface_pair(&problem);
    problem.results = nullptr;
    GeomAPI_IntSS peer(peer_field(ha), peer_field(hb), PEER_TOLERANCE);
    ASSERT_TRUE(peer.IsDone());
    // Every curve of the peer lies along ours.
    for (int c = 1; c <= peer.NbLines(); ++c) {
      const Handle(Geom_Curve) curve = peer.Line(c);
      for (int q = 0; q <= SAMPLES; ++q) {
        const gp_Pnt p = curve->Value(curve->FirstParameter() +
                                      (curve->LastParameter() - curve->FirstParameter()) * q / SAMPLES);
        EXPECT_LT(ssi_peer::kernel_distance(ours, Point3(p.X(), p.Y(), p.Z())), OUR_TOLERANCE + PEER_TOLERANCE);
      }
    }
    // Each of ours lies along one of the peer's, or is a small feature the peer passes over: a
    // corner clip or an island where the fields come within the tolerances of each other; such a
    // curve must still lie on both fields (whose parameters are x and y).
    int matched = 0;
    for (const SurfaceIntersection *r = ours; r != nullptr; r = r->next) {
      if (r->curve == nullptr) continue;
      Interval range;
      r->curve->param_range(&range, nullptr);
      double to_peer = 0.0, off_fields = 0.0;
      for (int q = 0; q <= SAMPLES; ++q) {
        Point3 x, on_a, on_b;
        r->curve->point_at(&x, range.low + (range.high - range.low) * q / SAMPLES, 0, 0);
        to_peer = std::fmax(to_peer, ssi_peer::peer_distance(peer, x));
        SplineSurfaceData::point_at(on_a, Param2(x.x, x.y), field_a);
        SplineSurfaceData::point_at(on_b, Param2(x.x, x.y), field_b);
        off_fields = std::fmax(off_fields, std::fmax(std::fabs(on_a.z - x.z), std::fabs(on_b.z - x.z)));
      }
      if (to_peer < OUR_TOLERANCE + PEER_TOLERANCE) {
        ++matched;
      } else {
        EXPECT_LT(off_fields, OUR_TOLERANCE);
      }
    }
    EXPECT_EQ(matched, ssi_peer::joined_curve_count(peer, OUR_TOLERANCE + PEER_TOLERANCE));
    lib_free_surface_intersections(&ours);
  }
}

#else

TEST(IntersectSurfacePairPeer, SkippedWithoutOpenCascade) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
