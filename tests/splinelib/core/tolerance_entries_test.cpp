// The two entries through which the kernel hands its tolerances to the spline library.

#include <gtest/gtest.h>

#include <vector>

#include "spline/curves/spl_host.h"
#include "splinelib/spline_library.h"

namespace {

std::vector<double> tolerance_set() {
  return {g_spl_tol_point,    g_spl_tol_point_sq,   g_spl_tol_point_scaled,   g_spl_tol_angle,
          g_spl_tol_angle_sq, g_spl_tol_cos,        g_spl_tol_param,          g_spl_tol_param_sq,
          g_spl_tol_numeric,  g_spl_tol_numeric_sq, g_spl_tol_numeric_scaled, g_spl_tol_fit,
          g_spl_tol_param_alt};
}

using Entry = void (*)(double, double, double, double);

}  // namespace

TEST(ToleranceEntries, BothEntriesSetTheSameTolerances) {
  struct Case {
    const char *name;
    Entry entry;
  };
  const Case cases[] = {{"set_tolerances", spl_set_tolerances},
                        {"set_tolerances_alt", spl_set_tolerances_alt}};
  std::vector<std::vector<double>> results;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    spl_init_tables();
    const double cos_start = g_spl_tol_cos, numeric_sq_start = g_spl_tol_numeric_sq;
    const double point_scaled_factor = g_spl_tol_point_scaled / g_spl_tol_point;
    c.entry(2e-6, 3e-9, 4e-14, 5e-5);
    EXPECT_EQ(g_spl_tol_point, 2e-6);
    EXPECT_EQ(g_spl_tol_point_sq, 2e-6 * 2e-6);
    EXPECT_DOUBLE_EQ(g_spl_tol_point_scaled, 2e-6 * point_scaled_factor);
    // The angle and parameter tolerances always agree once the kernel has handed them over.
    EXPECT_EQ(g_spl_tol_angle, 3e-9);
    EXPECT_EQ(g_spl_tol_param, 3e-9);
    EXPECT_EQ(g_spl_tol_param_alt, 3e-9);
    EXPECT_EQ(g_spl_tol_angle_sq, 3e-9 * 3e-9);
    EXPECT_EQ(g_spl_tol_param_sq, 3e-9 * 3e-9);
    EXPECT_EQ(g_spl_tol_numeric, 4e-14);
    // The numeric threshold is scaled by the factor of the point tolerance.
    EXPECT_DOUBLE_EQ(g_spl_tol_numeric_scaled, 4e-14 * point_scaled_factor);
    EXPECT_EQ(g_spl_tol_fit, 5e-5);
    // Computed once at start-up and kept.
    EXPECT_EQ(g_spl_tol_cos, cos_start);
    EXPECT_EQ(g_spl_tol_numeric_sq, numeric_sq_start);
    results.push_back(tolerance_set());
  }
  EXPECT_EQ(results[0], results[1]);
  // Back to the kernel's own tolerances for the tests that follow.
  spl_host_startup();
}
