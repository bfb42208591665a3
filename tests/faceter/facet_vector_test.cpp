/*
 * Checks that fct_normalise_at_least scales a vector in place only if its length is above zero and
 * reaches the bound, and otherwise returns false and leaves the components alone.
 */
#include "faceter/facet_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FacetVector, NormalisesOnlyVectorsLongEnough) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    double v[3];
    double min_length;
    bool normalised;
  };
  const Case cases[] = {
      {"long", {3, 0, 4}, 1e-12, true},
      {"at the bound", {0, 1e-12, 0}, 1e-12, true},
      {"short", {1e-13, 0, 0}, 1e-12, false},
      {"zero", {0, 0, 0}, 0.0, false},
      {"not a number", {nan, 1, 0}, 1e-12, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double v[3] = {c.v[0], c.v[1], c.v[2]};
    EXPECT_EQ(fct_normalise_at_least(v, c.min_length), c.normalised);
    // Taken from the case because v may already be scaled: {3, 0, 4} has length 5 and becomes
    // {0.6, 0, 0.8}.
    const double length = std::hypot(c.v[0], c.v[1], c.v[2]);
    for (int k = 0; k < 3; ++k) {
      if (c.normalised) {
        EXPECT_NEAR(v[k], c.v[k] / length, 1e-15);
      } else if (std::isnan(c.v[k])) {
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on an untouched component.
        EXPECT_TRUE(std::isnan(v[k]));
      } else {
        EXPECT_EQ(v[k], c.v[k]) << "a vector too short is left as it is";
      }
    }
  }
}
