/*
 * Constructs a shape from a type code alone and checks the state it starts in, with no surface
 * involved.
 */
#include "operations/faces/surface_local_shape.h"

#include <gtest/gtest.h>

namespace {

TEST(SurfaceLocalShapeTest, ConstructorSetsTheSideCodesOfTheType) {
  struct Case {
    int type, first_side, second_side;
  };
  // Finite and outer swap the codes 1 and 2; the other types, even the bare 7, leave both 0.
  const Case cases[] = {
      {SHAPE_UNCLASSIFIED, 0, 0}, {SHAPE_FINITE, 1, 2}, {SHAPE_OUTER, 2, 1},
      {SHAPE_AROUND, 0, 0},       {7, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    const SurfaceLocalShape shape(c.type);
    EXPECT_EQ(shape.type, c.type);
    EXPECT_EQ(shape.first_side, c.first_side);
    EXPECT_EQ(shape.second_side, c.second_side);
    // No box is computed yet: the flag is 0 and both intervals are empty.
    EXPECT_EQ(shape.box_valid, 0);
    EXPECT_TRUE(shape.box.u.is_empty());
    EXPECT_TRUE(shape.box.v.is_empty());
    // The copied shape values describe a cylinder: cosine 1, sine 0.
    EXPECT_EQ(shape.cylinder_shape[0], 1.0);
    EXPECT_EQ(shape.cylinder_shape[1], 0.0);
  }
}

}  // namespace
