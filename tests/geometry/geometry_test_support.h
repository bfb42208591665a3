#pragma once
// What every geometry test file needs: the code a call raises and the distance between two points
// or vectors.

#include <gtest/gtest.h>

#include "tests/support/point_distance.h"
#include "tests/support/raised_code.h"
