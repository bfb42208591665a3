// Point lists and parameter-value lists handed to the library's surface constructors.

#include <gtest/gtest.h>

#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

TEST(SplineSurfaceLists, PointListCopiesThePointsInOrder) {
  const Point3 points[3] = {Point3(1, 2, 3), Point3(-4, 5, 0.5), Point3(0, 0, -7)};
  SplPointList *list = point_list_from_points(3, points);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dimension, 3);
  ASSERT_EQ(list->count, 3);
  const SplPointNode *n = list->head;
  for (const Point3 &p : points) {
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->point[0], p.x);
    EXPECT_EQ(n->point[1], p.y);
    EXPECT_EQ(n->point[2], p.z);
    n = n->next;
  }
  EXPECT_EQ(list->tail->point[2], -7);
  spl_plist_destroy(&list);
  SplPointList *empty = point_list_from_points(0, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count, 0);
  spl_plist_destroy(&empty);
}

TEST(SplineSurfaceLists, ParamValuesAreEvenlySpacedAndLinked) {
  struct Case {
    double a, b;
    int count;
  };
  const Case cases[] = {{0.0, 1.0, 4}, {-2.0, 3.0, 5}, {1.5, 1.5, 2}, {7.0, 9.0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    auto *nodes = static_cast<SplListItem *>(spl_alloc(sizeof(SplListItem) * c.count));
    param_value_list_fill(nodes, c.a, c.b, c.count);
    const SplListItem *n = &nodes[0];
    EXPECT_EQ(n->link, nullptr);
    for (int k = 0; k < c.count; ++k) {
      ASSERT_NE(n, nullptr);
      const double expected = c.count > 1 ? c.a + k * (c.b - c.a) / (c.count - 1) : c.a;
      EXPECT_DOUBLE_EQ(*static_cast<const double *>(n->data), expected);
      if (k > 0) {
        EXPECT_EQ(n->link, &nodes[k - 1]);
      }
      n = n->next;
    }
    EXPECT_EQ(n, nullptr);
    EXPECT_DOUBLE_EQ(*static_cast<const double *>(nodes[c.count - 1].data),
                     c.count > 1 ? c.b : c.a);
    param_value_list_free(nodes, c.count);
  }
  param_value_list_free(nullptr, 3);
}

}  // namespace
