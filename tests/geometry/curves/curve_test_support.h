#pragma once
// Helpers of the curve tests: raised codes, vector comparisons and a small set of curves.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "tests/geometry/geometry_test_support.h"

#define EXPECT_NEAR3(a, b, tol) EXPECT_LE(distance((a), (b)), (tol)) << "between " #a " and " #b
