// Foot points on translational and revolved surfaces: points at distances 0, 1e-3 and 1 along the
// normal from 10,000 surface points project to feet where D = P - foot is normal to the surface,
// D . Su = D . Sv = 0, unless the foot lies on the boundary.

#include <cmath>
#include <string>
#include <vector>

#include "tests/geometry/spline/swept_surface_fixtures.h"
#include "tests/support/sanitized_build.h"

namespace {

struct FootCase {
  const char *name;
  SplineSurfaceDef (*make)();
};

SplineSurfaceDef revolved_cubic() {
  return swept_fixture::revolved(swept_fixture::revolved_profile());
}

struct FootRun {
  FootCase surface;
  double distance_off;
};

// One run per surface and distance, so that the runs go side by side.
class SweptSurfaceFootPoint : public testing::TestWithParam<FootRun> {};

TEST_P(SweptSurfaceFootPoint, FeetAreNormalFeetUnlessOnTheBoundary) {
  constexpr int SAMPLES = sanitized_sample_count(10000);
  const FootCase &c = GetParam().surface;
  const double distance_off = GetParam().distance_off;
  const SplineSurfaceDef surface = c.make();
  Interval ur, vr;
  surface.u_range(&ur, nullptr);
  surface.v_range(&vr, nullptr);
  unsigned long long state = 77;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  int interior = 0, failures = 0;
  for (int i = 0; i < SAMPLES; ++i) {
    const Param2 at(ur.interpolate(next()), vr.interpolate(next()));
    Point3 on;
    UnitVector3 n;
    surface.point_at_param(&on, &at);
    surface.normal_at_param(&n, &at);
    const Point3 p(on.x + distance_off * n.x, on.y + distance_off * n.y, on.z + distance_off * n.z);
    Point3 foot;
    Param2 uv;
    surface.project_point(&p, &foot, nullptr, nullptr, nullptr, &uv);
    const bool boundary = (surface.is_periodic_u() == 0 &&
                           (std::fabs(uv.u - ur.low) < 1e-9 || std::fabs(uv.u - ur.high) < 1e-9)) ||
                          (surface.is_periodic_v() == 0 &&
                           (std::fabs(uv.v - vr.low) < 1e-9 || std::fabs(uv.v - vr.high) < 1e-9));
    if (boundary) continue;
    ++interior;
    Point3 q;
    Vector3 d1[2], d;
    surface.evaluate(&uv, &q, d1, nullptr);
    point3_diff(d, p, q);
    // Relative to the size of the offset, or to the model's unit length near the surface.
    const double scale = 1e-9 * std::max(1.0, vec3_length(d));
    const double along_u = std::fabs(vec3_dot(d, d1[0])) / vec3_length(d1[0]);
    const double along_v = std::fabs(vec3_dot(d, d1[1])) / vec3_length(d1[1]);
    if (!(along_u <= scale && along_v <= scale) && ++failures <= 5)
      ADD_FAILURE() << "sample " << i << " at (" << uv.u << ", " << uv.v << "): " << along_u << ", " << along_v;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(interior, SAMPLES / 4);
}

std::vector<FootRun> foot_runs() {
  const FootCase surfaces[] = {{"paraboloid", swept_fixture::paraboloid},
                               {"swept_circle", swept_fixture::swept_circle},
                               {"revolved_cubic", revolved_cubic}};
  std::vector<FootRun> runs;
  for (const FootCase &c : surfaces)
    for (double distance_off : {0.0, 1e-3, 1.0}) runs.push_back({c, distance_off});
  return runs;
}

std::string foot_run_name(const testing::TestParamInfo<FootRun> &info) {
  static const char *const distances[] = {"on", "near", "far"};
  return std::string(info.param.surface.name) + "_" + distances[info.index % 3];
}

INSTANTIATE_TEST_SUITE_P(Runs, SweptSurfaceFootPoint, testing::ValuesIn(foot_runs()), foot_run_name);

}  // namespace
