// Spline surface pairs through ssi_intersect beside OpenCASCADE's GeomAPI_IntSS on the same
// surfaces: bumped bicubic patches against planes, spheres, cylinders, cones and tori placed at
// random across them, and against a second, tilted patch. Both answers have the same number of
// branches (the peer's arcs joined end to end), our samples lie on both surfaces, and the two
// answers' curves lie within reach of each other both ways. Built in only where OpenCASCADE is
// installed; skipped otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "surfint/records/ssi_intersect.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/spline_pair_fixtures.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/spline_surface_occt.h"
#include "tests/support/ssi_peer_agreement.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

using spline_pair_fixture::square_patch;

// The peer's tolerance, our samples' allowance off both surfaces, and how far the two answers'
// curves may lie from each other (the peer fits its curves to about its tolerance, ours to
// g_fit_tolerance).
constexpr double PEER_TOLERANCE = 1e-7;
constexpr double ON_BOTH = 1e-5;
constexpr double REACH = 1e-6;
constexpr int SAMPLES = 48;
constexpr double HALF_SIDE = 1.5;

struct Surfaces {
  std::unique_ptr<SurfaceDef> ours;
  Handle(Geom_Surface) peer;
};

gp_Ax3 frame(const Point3 &p, const Vector3 &axis, const Vector3 &x) {
  return gp_Ax3(gp_Pnt(p.x, p.y, p.z), gp_Dir(axis.x, axis.y, axis.z), gp_Dir(x.x, x.y, x.z));
}

enum AnalyticKind { PLANE, SPHERE, CYLINDER, CONE, TORUS };
const char *const kind_names[] = {"plane", "sphere", "cylinder", "cone", "torus"};

// An analytic surface of the kind that crosses a gently bumped patch about z = 0, ours and the
// peer's from the same values.
Surfaces crossing_surface(AnalyticKind kind, std::mt19937 &rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double turn = std::numbers::pi * unit(rng);
  const Point3 c(0.3 * unit(rng), 0.3 * unit(rng), 0.1 * unit(rng));
  const Vector3 along(std::cos(turn), std::sin(turn), 0.0);
  switch (kind) {
    case PLANE: {
      const double tilt = 1.0 * std::fabs(unit(rng)) + 0.2;
      const Vector3 n(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
      return {std::make_unique<PlaneDef>(&c, &n), new Geom_Plane(gp_Pnt(c.x, c.y, c.z), gp_Dir(n.x, n.y, n.z))};
    }
    case SPHERE: {
      const double r = 0.6 + 0.3 * std::fabs(unit(rng));
      return {std::make_unique<SphereDef>(&c, r), new Geom_SphericalSurface(frame(c, Vector3(0, 0, 1), Vector3(1, 0, 0)), r)};
    }
    case CYLINDER: {
      // A horizontal axis: two lines across the patch.
      const UnitVector3 axis(along.x, along.y, 0.0);
      const double r = 0.5 + 0.2 * std::fabs(unit(rng));
      const Vector3 major(0, 0, r);
      const Point3 centre(c.x, c.y, 0.2 * unit(rng));
      return {std::make_unique<ConeDef>(&centre, &axis, &major, 1.0, 1.0, 0.0, 1.0),
              new Geom_CylindricalSurface(frame(centre, axis, major), r)};
    }
    case CONE: {
      // A vertical axis, the apex above the patch: one closed curve round the axis.
      const double half_angle = 0.4 + 0.4 * std::fabs(unit(rng));
      const UnitVector3 axis(0, 0, 1);
      const Vector3 major(0.5 * along.x, 0.5 * along.y, 0.0);
      return {std::make_unique<ConeDef>(&c, &axis, &major, 1.0, 1.0, std::sin(half_angle), std::cos(half_angle)),
              new Geom_ConicalSurface(frame(c, axis, major), half_angle, 0.5)};
    }
    case TORUS: {
      const Vector3 lean(0.2 * unit(rng), 0.2 * unit(rng), 1.0);
      Vector3 axis;
      vec3_scale(axis, 1.0 / vec3_length(lean), lean);
      const double tube = 0.25 + 0.1 * std::fabs(unit(rng));
      Vector3 x;
      vec3_cross(x, axis, Vector3(0, 1, 0));
      return {std::make_unique<TorusDef>(&c, &axis, 0.8, tube), new Geom_ToroidalSurface(frame(c, axis, x), 0.8, tube)};
    }
  }
  return {};
}

int curve_count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) n += list->curve != nullptr ? 1 : 0;
  return n;
}

// Our answer inside the patch's box, in either order, against the peer's on the same surfaces.
void expect_agreement(SurfaceDef &patch, const Handle(Geom_Surface) & peer_patch, SurfaceDef &other,
                      const Handle(Geom_Surface) & peer_other) {
  GeomAPI_IntSS peer(peer_patch, peer_other, PEER_TOLERANCE);
  ASSERT_TRUE(peer.IsDone());
  const int peer_branches = ssi_peer::joined_curve_count(peer, 10 * ON_BOTH);
  for (const bool patch_first : {true, false}) {
    SCOPED_TRACE(patch_first ? "patch first" : "patch second");
    SurfaceDef *a = patch_first ? &patch : &other;
    SurfaceDef *b = patch_first ? &other : &patch;
    Box3 box(Interval(-HALF_SIDE, HALF_SIDE), Interval(-HALF_SIDE, HALF_SIDE), Interval(-HALF_SIDE, HALF_SIDE));
    SurfaceIntersection *ours = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, &box);
    EXPECT_EQ(curve_count(ours), peer_branches);
    for (const SurfaceIntersection *r = ours; r != nullptr; r = r->next)
      if (r->curve != nullptr) spline_pair_fixture::expect_curve_on_both(r, *a, *b, ON_BOTH);
    EXPECT_LT(ssi_peer::hausdorff_distance(ours, peer, SAMPLES), REACH);
    lib_free_surface_intersections(&ours);
  }
}

// The patch z = bumps over [-1.5, 1.5]^2, two spans each way, and its peer.
struct BumpedPatch {
  explicit BumpedPatch(std::mt19937 &rng, double slope = 0.0) {
    std::uniform_real_distribution<double> bump(-0.15, 0.15);
    double heights[5][5];
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) heights[i][j] = bump(rng) + slope * (i - 2) / 2.0;
    ours = std::make_unique<SplineSurfaceDef>(square_patch(HALF_SIDE, 2, [&](int i, int j) { return heights[i][j]; }));
    peer = occt_spline::peer_surface(ours->spline());
  }
  std::unique_ptr<SplineSurfaceDef> ours;
  Handle(Geom_Surface) peer;
};

class SplineAnalyticPeer : public ::testing::TestWithParam<AnalyticKind> {};

TEST_P(SplineAnalyticPeer, BranchesAndCurvesAgreeWithThePeer) {
  const AnalyticKind kind = GetParam();
  std::mt19937 rng(7049u + static_cast<unsigned>(kind));
  const int cases = std::max(1, sanitized_sample_count(4));
  for (int c = 0; c < cases; ++c) {
    SCOPED_TRACE(std::string(kind_names[kind]) + " case " + std::to_string(c));
    BumpedPatch patch(rng);
    Surfaces other = crossing_surface(kind, rng);
    expect_agreement(*patch.ours, patch.peer, *other.ours, other.peer);
  }
}

INSTANTIATE_TEST_SUITE_P(EachAnalyticKind, SplineAnalyticPeer, ::testing::Values(PLANE, SPHERE, CYLINDER, CONE, TORUS),
                         [](const auto &info) { return std::string(kind_names[info.param]); });

// Two bumped patches, the second tilted across the first so that they cross in one or more
// branches.
TEST(SplineSplinePeer, BranchesAndCurvesAgreeWithThePeer) {
  std::mt19937 rng(9049u);
  const int cases = std::max(1, sanitized_sample_count(4));
  for (int c = 0; c < cases; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    BumpedPatch first(rng);
    BumpedPatch second(rng, 0.6);
    expect_agreement(*first.ours, first.peer, *second.ours, second.peer);
  }
}

#else

TEST(SplineAnalyticPeer, BranchesAndCurvesAgreeWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SplineSplinePeer, BranchesAndCurvesAgreeWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
