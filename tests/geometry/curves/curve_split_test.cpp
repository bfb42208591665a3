#include <memory>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"
#include "tests/geometry/curves/curve_test_support.h"

// The line, the ellipse and the end-data curve do not split: each answers null, with or without
// the point at the split, and keeps the whole curve.
TEST(CurveDefSplit, KindsThatDoNotSplitAnswerNullAndStayWhole) {
  const Point3 origin(0, 0, 0), far_end(2, 0, 0);
  const UnitVector3 x_axis(1, 0, 0), z_axis(0, 0, 1);
  const Vector3 major(3, 0, 0), bend(0, 1, 0), no_bend(0, 0, 0);
  struct Case {
    const char *name;
    std::unique_ptr<CurveDef> curve;
    double split_param;  // also where the curve is evaluated before and after
  };
  Case cases[] = {
      {"line", std::make_unique<LineDef>(&origin, &x_axis, 1.0), 0.5},
      {"ellipse", std::make_unique<EllipseDef>(&origin, &z_axis, &major, 0.5), 1.0},
      // The end-data curve knows no parameter inside: split at its end.
      {"end data",
       std::make_unique<EndDataCurveDef>(&origin, &x_axis, &bend, &far_end, &x_axis, &no_bend), 1.0},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 at_split, start_before;
    c.curve->point_at(&at_split, c.split_param, 0, 0);
    c.curve->point_at(&start_before, 0.0, 0, 0);
    Interval range_before;
    c.curve->param_range(&range_before, nullptr);
    EXPECT_EQ(c.curve->split_at(c.split_param, nullptr), nullptr);
    EXPECT_EQ(c.curve->split_at(c.split_param, &at_split), nullptr);
    Point3 at_split_after, start_after;
    c.curve->point_at(&at_split_after, c.split_param, 0, 0);
    c.curve->point_at(&start_after, 0.0, 0, 0);
    EXPECT_NEAR3(at_split_after, at_split, 0.0);
    EXPECT_NEAR3(start_after, start_before, 0.0);
    Interval range_after;
    c.curve->param_range(&range_after, nullptr);
    EXPECT_EQ(range_after.low, range_before.low);
    EXPECT_EQ(range_after.high, range_before.high);
  }
}
