#pragma once
// What the tests of the surface kinds share: an owner of a test surface, surfaces of revolution
// built in code, and the agreement of the projection with the subdivision search off the surface.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "splinelib/surfaces/spl_surface_kind.h"
#include "tests/splinelib/surfaces/surface_test_util.h"

namespace spltest {

// Destroys the surface with the test.
struct Owned {
  SplSurface *s = nullptr;
  explicit Owned(SplSurface *x) : s(x) {}
  ~Owned() { spl_surf_destroy(&s); }
};

// Profile points (radius, height, weight) of degree dp over the stored knots U, revolved by
// `quarters` quarter turns about z: u runs along the profile, v around the circle.
inline SplSurface *revolve(const std::vector<std::array<double, 3>> &profile, int dp,
                           const std::vector<double> &U, int quarters) {
  const double h = std::sqrt(0.5);
  std::vector<std::array<double, 3>> ring;  // (x, y, weight) at unit radius
  for (int q = 0; q < quarters; ++q) {
    const double a0 = q * M_PI / 2, a1 = a0 + M_PI / 2;
    if (q == 0) ring.push_back({std::cos(a0), std::sin(a0), 1.0});
    ring.push_back({std::cos(a0) + std::cos(a1), std::sin(a0) + std::sin(a1), h});
    ring.push_back({std::cos(a1), std::sin(a1), 1.0});
  }
  std::vector<double> pts;
  for (const auto &p : profile)
    for (const auto &r : ring) pts.insert(pts.end(), {p[0] * r[0], p[0] * r[1], p[1], p[2] * r[2]});
  std::vector<double> V(2, 0.0);
  for (int q = 1; q < quarters; ++q) V.push_back(q), V.push_back(q);
  V.push_back(quarters), V.push_back(quarters);
  const int nu = static_cast<int>(U.size()) - 2 * dp + 1, nv = static_cast<int>(V.size()) - 3;
  return spl_surf_from_arrays(3, 0, dp, 2, nu, nv, 0, 0, 1, 1, pts.data(), U.data(), V.data());
}

// Points offset from x on the surface by a fixed direction, by half and three times tol and by
// `far`: the projection's nearest point is as near as the search's, and it answers 1 exactly when
// the search's distance is within tol.
inline void expect_off_surface_agrees_with_search(SplSurface *s, const std::vector<double> &x, double tol,
                                                  double far) {
  for (double off : {0.5 * tol, 3.0 * tol, far}) {
    std::vector<double> q = {x[0] + off * 0.3, x[1] - off * 0.5, x[2] + off * 0.8};
    double su, sv, uv[2];
    const int r = spl_surf_project_point(s, q.data(), &su, &sv, tol, nullptr);
    ASSERT_EQ(spl_surf_project_point_search(s, q.data(), uv, nullptr), 1);
    const double d = dist(point(s, su, sv), q), ds = dist(point(s, uv[0], uv[1]), q);
    EXPECT_NEAR(d, ds, 1e-9) << off;
    EXPECT_EQ(r, ds <= tol ? 1 : 0) << off << " " << ds;
  }
}

}  // namespace spltest
