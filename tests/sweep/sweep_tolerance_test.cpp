/*
 * Checks that the sweep tolerance is found by name among the options and holds the same value as
 * g_resolution.
 */
#include "sweep/sweep_tolerance.h"

#include <gtest/gtest.h>

#include "runtime/settings/tolerance.h"

namespace {

TEST(SweepTolerance, IsRegisteredAtLoadAsADoubleHoldingTheResolution) {
  NamedOption *option = option_find(SWEEP_TOLERANCE_OPTION_NAME);
  ASSERT_EQ(option, &opt_sweep_tolerance);
  EXPECT_EQ(option->kind, OPTION_DOUBLE);
  EXPECT_EQ(option->double_value, g_resolution);
}

}  // namespace
