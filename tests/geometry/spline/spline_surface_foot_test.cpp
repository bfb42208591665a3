// Foot points on exact spline surfaces by dense sampling: 10,000 points at each of the distances
// 0, 1e-3 and 1 along the normal from a saddle and a sphere come back to a foot where p - foot
// is normal to the surface, unless the foot lies on a boundary of an open direction.

#include <cmath>

#include "geometry/spline/spline_surface_def.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"

namespace {

using spline_surface_fixture::tangential_miss;
using surface_test::at;

struct FootCase {
  const char *name;
  SplineSurfaceDef (*make)();
  double size;  // the surface's extent: the misses are relative to it
};

const FootCase k_cases[] = {
    {"saddle", [] { return spline_surface_fixture::saddle(); }, 2.0},
    {"sphere", [] { return spline_surface_fixture::sphere(); }, 2.0 * spline_surface_fixture::SPHERE_RADIUS},
};

constexpr int GRID = 100;

TEST(SplineSurfaceFoot, DenseSamplesAtThreeDistancesFindNormalFeet) {
  for (const FootCase &c : k_cases) {
    const SplineSurfaceDef s = c.make();
    Interval ru, rv;
    s.u_range(&ru, nullptr);
    s.v_range(&rv, nullptr);
    for (double distance : {0.0, 1e-3, 1.0}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << distance);
      int checked = 0, failures = 0;
      for (int i = 0; i < GRID; ++i) {
        for (int j = 0; j < GRID; ++j) {
          // Cell centres: no sample sits on a pole, where no foot iteration truly converges.
          const Param2 uv(ru.low + ru.length() * (i + 0.5) / GRID,
                          rv.low + rv.length() * (j + 0.5) / GRID);
          UnitVector3 n;
          s.normal_at_param(&n, &uv);
          Point3 p;
          point3_add_vec(p, at(s, uv.u, uv.v),
                         Vector3(n.x * distance, n.y * distance, n.z * distance));
          Point3 foot;
          Param2 found;
          s.project_point(&p, &foot, nullptr, nullptr, nullptr, &found);
          const bool on_boundary =
              (s.is_periodic_u() == 0 && (found.u <= ru.low || found.u >= ru.high)) ||
              (s.is_periodic_v() == 0 && (found.v <= rv.low || found.v >= rv.high));
          if (on_boundary) continue;
          ++checked;
          const double miss = tangential_miss(s, p, found);
          if (!(miss <= 1e-9 * c.size) && ++failures <= 5)
            ADD_FAILURE() << "at (" << uv.u << ", " << uv.v << "): tangential miss " << miss;
        }
      }
      EXPECT_EQ(failures, 0);
      EXPECT_GT(checked, GRID * GRID / 2);
    }
  }
}

}  // namespace
