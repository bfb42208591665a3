/*
 * Checks the unbounded line, stored as a root, a unit direction and a scale, so that the point at
 * t is root + t * scale * direction. The tests compare evaluation, projection, reversal and
 * transforms with results worked out by hand. They also cover questions about extent, which need a
 * range or a limiting box to give a non-empty answer. The last test sets the scale to zero, where
 * dividing by it would not give a finite parameter.
 */
#include "geometry/curves/line_def.h"

#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "tests/geometry/curves/curve_test_support.h"

namespace {

// The velocity is split into length and unit direction: (0, 3, 4) gives scale 5 and direction (0,
// 0.6, 0.8).
LineDef make_line(Point3 root, Vector3 velocity) {
  LineDef line;
  line.set_from_velocity(root, velocity);
  return line;
}

}  // namespace

TEST(LineDef, EvaluationIsTheClosedForm) {
  const LineDef line = make_line(Point3(1, 2, 3), Vector3(0, 3, 4));
  EXPECT_DOUBLE_EQ(line.scale, 5.0);
  for (double t : {-2.5, 0.0, 0.4, 7.0}) {
    SCOPED_TRACE(t);
    Point3 p;
    Vector3 d1, d2;
    line.evaluate(t, &p, &d1, &d2, 0, 0);
    EXPECT_NEAR3(p, Point3(1, 2 + 3 * t, 3 + 4 * t), 1e-12);
    EXPECT_NEAR3(d1, Vector3(0, 3, 4), 1e-12);
    EXPECT_NEAR3(d2, g_zero_vector, 0.0);
    EXPECT_DOUBLE_EQ(line.speed_at(t, 0, 0), 5.0);
    // The inverse has to divide the distance along the line by the scale: t = 0.4 lies 2 units
    // from the root, and 2 / 5 gives 0.4 again.
    EXPECT_DOUBLE_EQ(line.param_of_point(&p, nullptr), t);
  }
}

TEST(LineDef, ParameterOfAPointIsTheSignedFootDistanceForUnitScale) {
  const Point3 root(0, 0, 0);
  const UnitVector3 direction(1, 0, 0);
  const LineDef line(&root, &direction, 1.0);
  // Only the component along x counts; the 4 and 5 are the offset from the line and drop out.
  const Point3 p(-3, 4, 5);
  EXPECT_DOUBLE_EQ(line.param_of_point(&p, nullptr), -3.0);
  Point3 foot;
  UnitVector3 tangent;
  Vector3 curvature;
  double t = 0;
  line.project_point(&p, &foot, &tangent, &curvature, nullptr, &t);
  EXPECT_NEAR3(foot, Point3(-3, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(t, -3.0);
  EXPECT_NEAR3(curvature, g_zero_vector, 0.0);
}

TEST(LineDef, ReversalNegatesTheParameter) {
  const LineDef line = make_line(Point3(1, 1, 0), Vector3(2, 0, 0));
  LineDef reversed;
  line.reversed(&reversed);
  Point3 a, b;
  // Both parameters name the point (4, 1, 0): the root stays at parameter 0 and the velocity
  // changes sign.
  line.point_at(&a, 1.5, 0, 0);
  reversed.point_at(&b, -1.5, 0, 0);
  EXPECT_NEAR3(a, b, 1e-15);
  EXPECT_DOUBLE_EQ(reversed.param_of_point(&a, nullptr), -1.5);
}

TEST(LineDef, TransformsCommuteWithEvaluation) {
  Transform rotation, translation, scaling, reflection;
  transform_make_rotation(rotation, 0.7, UnitVector3(1, 2, 3));
  transform_make_translation(translation, Vector3(3, -1, 2));
  transform_make_scaling(scaling, 2.5);
  transform_make_reflection(reflection, Vector3(1, 1, 0));
  const Transform *cases[] = {&rotation, &translation, &scaling, &reflection};
  const LineDef line = make_line(Point3(1, 2, 3), Vector3(0.3, -1, 2));
  for (const Transform *t : cases) {
    LineDef moved;
    line_def_transformed(&moved, &line, t);
    // The direction must remain a unit vector, so a uniform scaling has to go into the scale;
    // otherwise the same s would no longer give the image of the same point.
    EXPECT_NEAR(vec3_length(moved.direction), 1.0, 1e-14);
    for (double s : {-1.0, 0.0, 2.0}) {
      Point3 p, image, q;
      line.point_at(&p, s, 0, 0);
      point3_transform(image, p, t);
      moved.point_at(&q, s, 0, 0);
      EXPECT_NEAR3(q, image, 1e-12);
    }
  }
  LineDef scaled;
  line_def_transformed(&scaled, &line, &scaling);
  EXPECT_NEAR(scaled.scale, 2.5 * line.scale, 1e-13);
}

TEST(LineDef, EqualityUsesPlainDistances) {
  const LineDef line = make_line(Point3(0, 0, 0), Vector3(1, 0, 0));
  LineDef near_root = line;
  near_root.root.x += 0.9 * g_resolution;  // within the resolution, not its square
  EXPECT_EQ(line.equals(&near_root), 1);
  // The next two lines cover the same points as the first one, but a different speed or root gives
  // those points other parameters, so they are not equal.
  LineDef other_scale = make_line(Point3(0, 0, 0), Vector3(2, 0, 0));
  EXPECT_EQ(line.equals(&other_scale), 0);
  LineDef other_root = make_line(Point3(1, 0, 0), Vector3(1, 0, 0));
  EXPECT_EQ(line.equals(&other_root), 0);
}

TEST(LineDef, ContainsPointWritesTheParameterWhateverTheAnswer) {
  const LineDef line = make_line(Point3(0, 0, 0), Vector3(1, 0, 0));
  // The first point is 1 away from the line with its foot at t = 2; the second is half the
  // resolution away.
  const Point3 off(2, 1, 0), on(3, 0.5 * g_resolution, 0);
  double t = 0;
  EXPECT_EQ(line.contains_point(&off, 0.0, nullptr, &t), 0);
  EXPECT_DOUBLE_EQ(t, 2.0);
  EXPECT_EQ(line.contains_point(&on, 0.0, nullptr, &t), 1) << "a tolerance below the resolution";
  EXPECT_EQ(line.contains_point(&off, 1.5, nullptr, nullptr), 1);
}

TEST(LineDef, BoxesAndRanges) {
  const LineDef line = make_line(Point3(0, 0, 0), Vector3(1, 1, 0));
  Box3 box;
  line.box_over(&box, nullptr, nullptr);
  EXPECT_TRUE(box.x.is_empty());
  const Interval range(-1, 2);
  line.box_over(&box, &range, nullptr);
  EXPECT_DOUBLE_EQ(box.x.low, -1.0);
  EXPECT_DOUBLE_EQ(box.y.high, 2.0);
  const Point3 a(0, 0, 0);
  // One end is missing, so the box must be made empty, overwriting the range box left from above.
  line.box_between(&box, &a, nullptr, nullptr);
  EXPECT_TRUE(box.x.is_empty());

  const Box3 limit(Point3(-1, -5, -1), Point3(3, 5, 1));
  line.box_within(&box, &limit, nullptr);
  // The segment spans the limit's range along the line, (-3, -3) to (4, 4), cut by the limit.
  EXPECT_NEAR(box.x.low, -1.0, 1e-12);
  EXPECT_NEAR(box.x.high, 3.0, 1e-12);
  // The y bounds are looser than the line's true extent inside the limit, which is -1 to 3: the
  // segment's box is intersected with the limit, not the segment itself.
  EXPECT_NEAR(box.y.low, -3.0, 1e-12);
  EXPECT_NEAR(box.y.high, 4.0, 1e-12);

  Interval whole;
  line.param_range(&whole, nullptr);
  EXPECT_TRUE(whole.is_empty()) << "an unbounded line has no range of its own";
  line.param_range(&whole, &limit);
  // A corner (x, y) of the limit projects to t = (x + y) / 2, so (-1, -5) gives -3 and (3, 5)
  // gives 4.
  EXPECT_NEAR(whole.low, -3.0, 1e-12);
  EXPECT_NEAR(whole.high, 4.0, 1e-12);
}

TEST(LineDef, TangentConeHasNoSpreadAndRefusesAShear) {
  const LineDef line = make_line(Point3(0, 0, 0), Vector3(0, 0, 2));
  TangentCone cone;
  const Interval range(0, 1);
  line.tangent_cone(&cone, &range, 7, nullptr);
  // A line has a single tangent, so the cone is just its axis, the unit direction and not the
  // velocity (0, 0, 2).
  EXPECT_EQ(cone.half_angle, 0.0);
  EXPECT_EQ(cone.tag, 0);
  EXPECT_NEAR3(cone.axis, Vector3(0, 0, 1), 0.0);
  Transform shear;
  transform_make_scaling_xyz(shear, 1, 2, 3);
  EXPECT_EQ(raised_code([&] { line.tangent_cone(&cone, &range, 0, &shear); }),
            MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
}

TEST(LineDef, AZeroScaleLineAnswersFinitely) {
  const Point3 root(1, 2, 3);
  const UnitVector3 direction(1, 0, 0);
  const LineDef point_line(&root, &direction, 0.0);
  const Point3 p(5, 0, 0);
  // The foot lies 4 units along the direction, and 4 / 0 would be infinite; the answer is 0
  // instead, and the length query below returns its starting parameter.
  EXPECT_EQ(point_line.param_of_point(&p, nullptr), 0.0);
  EXPECT_EQ(point_line.param_at_length(2.0, 3.0), 2.0);
  const Box3 limit(Point3(-10, -10, -10), Point3(10, 10, 10));
  Interval range;
  point_line.param_range(&range, &limit);
  EXPECT_TRUE(std::isfinite(range.low) && std::isfinite(range.high));
}
