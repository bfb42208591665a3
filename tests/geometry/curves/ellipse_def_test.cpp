/*
 * Checks the ellipse definition against answers worked out without it: a closed form, finite
 * differences, dense sampling and known formulas for curvature and circumference. Many tests walk
 * the table k_ellipses, build each definition with make and evaluate it at k_samples. Parameters
 * are angles in radians: 0 is the end of the major axis, pi / 2 the end of the minor axis, and a
 * full turn is 2 pi. The last tests cover wrapping, non-finite parameters and ellipses without a
 * radius. The tests share only constant tables.
 */
#include "geometry/curves/ellipse_def.h"

#include <algorithm>
#include <vector>

#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "tests/geometry/curves/curve_test_support.h"

namespace {

constexpr double PI = std::numbers::pi;

// Plain input values, kept apart from EllipseDef so that closed_form can work from them without
// calling the code under test.
struct EllipseCase {
  const char *name;
  Point3 centre;
  UnitVector3 normal;
  Vector3 major_axis;  // perpendicular to the normal
  // Minor radius over major radius. The major radius is the length of major_axis, so the tilted
  // ellipse has radii 3 and 1.5.
  double ratio;
};

const EllipseCase k_ellipses[] = {
    {"circle", Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(2, 0, 0), 1.0},
    {"tilted ellipse", Point3(1, 2, 3), UnitVector3(0, 1, 1), Vector3(3, 0, 0), 0.5},
    {"flat ellipse", Point3(-1, 0, 4), UnitVector3(1, 1, 1), Vector3(1, -1, 0), 0.1},
};

EllipseDef make(const EllipseCase &c) {
  return EllipseDef(&c.centre, &c.normal, &c.major_axis, c.ratio);
}

// The closed form, computed independently of the definition.
Point3 closed_form(const EllipseCase &c, double t) {
  // The minor axis is normal x major axis, scaled by the ratio. For the tilted ellipse that is (0,
  // 2.121, -2.121) * 0.5 = (0, 1.061, -1.061), of length 1.5. The order of the cross product fixes
  // the turning sense.
  Vector3 m;
  vec3_cross(m, c.normal, c.major_axis);
  vec3_scale_in_place(m, c.ratio);
  return Point3(c.centre.x + std::cos(t) * c.major_axis.x + std::sin(t) * m.x,
                c.centre.y + std::cos(t) * c.major_axis.y + std::sin(t) * m.y,
                c.centre.z + std::cos(t) * c.major_axis.z + std::sin(t) * m.z);
}

// Every sample lies in [-pi, pi), the range of a parameter found without a guess. Pi itself would
// come back as -pi and break the inversion test.
const double k_samples[] = {-3.0, -PI / 2, -0.4, 0.0, 0.3, 1.0, PI / 2, 2.5, 3.1};

}  // namespace

TEST(EllipseDef, PositionsAndDerivativesMatchTheClosedForm) {
  // The step balances two errors. Rounding of about 1e-15 in a position becomes about 1e-5 when
  // divided by h * h = 1e-10, so the second derivative gets a tolerance of 1e-4 and the first,
  // divided only by 2 * h, one of 1e-8.
  const double h = 1e-5;
  for (const EllipseCase &c : k_ellipses) {
    const EllipseDef e = make(c);
    for (double t : k_samples) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << t);
      Point3 p;
      Vector3 d1, d2;
      e.evaluate(t, &p, &d1, &d2, 0, 0);
      EXPECT_NEAR3(p, closed_form(c, t), 1e-13);
      // Central differences of the closed form.
      Vector3 fd1, fd2;
      point3_diff(fd1, closed_form(c, t + h), closed_form(c, t - h));
      vec3_div_in_place(fd1, 2 * h);
      Vector3 forward, backward;
      point3_diff(forward, closed_form(c, t + h), closed_form(c, t));
      point3_diff(backward, closed_form(c, t), closed_form(c, t - h));
      // vec3_sub returns its first argument, so the division works on fd2 itself: (forward -
      // backward) / h^2.
      vec3_div_in_place(vec3_sub(fd2, forward, backward), h * h);
      EXPECT_NEAR3(d1, fd1, 1e-8);
      EXPECT_NEAR3(d2, fd2, 1e-4);
    }
  }
}

TEST(EllipseDef, AxisEndsAndTurningSense) {
  for (const EllipseCase &c : k_ellipses) {
    SCOPED_TRACE(c.name);
    const EllipseDef e = make(c);
    Point3 p0, p1;
    e.point_at(&p0, 0.0, 0, 0);
    e.point_at(&p1, PI / 2, 0, 0);
    Point3 expected;
    // point3_add_vec fills expected and returns it, so one variable serves both comparisons.
    EXPECT_NEAR3(p0, point3_add_vec(expected, c.centre, c.major_axis), 1e-14);
    EXPECT_NEAR3(p1, point3_add_vec(expected, c.centre, e.minor_axis()), 1e-14);
    // Anticlockwise about the normal: (P(0) - c) x P'(0) along N.
    Vector3 d1, turn;
    e.derivative_at(&d1, 0.0, 0, 0);
    EXPECT_GT(vec3_dot(vec3_cross(turn, c.major_axis, d1), c.normal), 0.0);
  }
}

TEST(EllipseDef, CurvatureAtTheAxisEnds) {
  for (const EllipseCase &c : k_ellipses) {
    SCOPED_TRACE(c.name);
    const EllipseDef e = make(c);
    // For the tilted ellipse a = 3 and b = 1.5. The curvature at the major end is then 3 / 2.25 =
    // 4/3, a radius of 0.75, and at the minor end 1.5 / 9 = 1/6, a radius of 6.
    const double a = vec3_length(c.major_axis), b = a * c.ratio;
    Vector3 k0, k1, expected;
    e.curvature_at(&k0, 0.0, 0, 0);
    e.curvature_at(&k1, PI / 2, 0, 0);
    // At the end of the major axis the radius of curvature is b^2 / a, at the minor end a^2 / b;
    // both point back to the centre.
    EXPECT_NEAR3(k0, vec3_scale(expected, -1.0 / (b * b), c.major_axis), 1e-12);
    const Vector3 m = e.minor_axis();
    EXPECT_NEAR3(k1, vec3_scale(expected, -1.0 / (a * a), m), 1e-12);
    // The same from a point on the curve.
    Point3 p;
    e.point_at(&p, 0.0, 0, 0);
    Vector3 at_point;
    e.curvature_at_point(&at_point, &p, nullptr);
    EXPECT_NEAR3(at_point, k0, 1e-12);
  }
  const EllipseDef circle = make(k_ellipses[0]);
  Vector3 k;
  circle.curvature_at(&k, 1.0, 0, 0);
  EXPECT_NEAR(vec3_length(k), 0.5, 1e-14) << "a circle of radius 2";
}

TEST(EllipseDef, ParameterOfAPointInvertsEvaluation) {
  for (const EllipseCase &c : k_ellipses) {
    const EllipseDef e = make(c);
    for (double t : k_samples) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << t);
      Point3 p;
      e.point_at(&p, t, 0, 0);
      // Without a guess the answer lies in [-pi, pi), upper end excluded.
      const double found = e.param_of_point(&p, nullptr);
      EXPECT_GE(found, -PI);
      EXPECT_LT(found, PI);
      EXPECT_NEAR(found, t, 1e-12);
      // Three turns and a little more: the answer must move to the turn of the guess, t + 6 pi,
      // and not take over the extra 0.2.
      const double guess = t + 6 * PI + 0.2;
      EXPECT_NEAR(e.param_of_point(&p, &guess), t + 6 * PI, 1e-11) << "within half a period of the guess";
      // The variants that take a point must agree with those that take the parameter of that
      // point.
      UnitVector3 at_point, at_param;
      e.tangent_at_point(&at_point, &p, nullptr);
      e.unit_tangent_at(&at_param, t);
      EXPECT_NEAR3(at_point, at_param, 1e-12);
      Vector3 k_point, k_param;
      e.curvature_at_point(&k_point, &p, nullptr);
      e.curvature_at(&k_param, t, 0, 0);
      EXPECT_NEAR3(k_point, k_param, 1e-10);
      double projected = 0;
      Point3 foot;
      e.project_point(&p, &foot, nullptr, nullptr, nullptr, &projected);
      EXPECT_NEAR(projected, t, 1e-9);
      EXPECT_NEAR3(foot, p, 1e-9);
    }
  }
}

TEST(EllipseDef, ProjectionFindsTheNearestPoint) {
  const Point3 probes[] = {Point3(4, 1, 0.5), Point3(-0.5, 0.2, 2), Point3(0.3, 3, -1), Point3(1.5, 2.5, 3)};
  for (const EllipseCase &c : k_ellipses) {
    const EllipseDef e = make(c);
    for (const Point3 &p : probes) {
      SCOPED_TRACE(testing::Message() << c.name << " from " << p.x << " " << p.y << " " << p.z);
      Point3 foot;
      UnitVector3 tangent;
      double t = 0;
      e.project_point(&p, &foot, &tangent, nullptr, nullptr, &t);
      // Brute force over a fine sampling.
      double best = 1e300;
      // Samples are 2 pi / 20000, about 3.1e-4, apart, so one lies within 1.6e-4 of the true foot.
      // Near the minimum the distance grows with the square of that offset, which keeps the
      // sampled minimum within 1e-6.
      for (int i = 0; i < 20000; ++i) {
        Point3 q;
        e.point_at(&q, -PI + 2 * PI * i / 20000, 0, 0);
        best = std::min(best, distance(p, q));
      }
      EXPECT_NEAR(distance(p, foot), best, 1e-6);
      Vector3 r;
      // The line from foot to point must be perpendicular to the tangent. This also holds at the
      // farthest point, so it is the comparison with the sampled minimum that rules that one out.
      EXPECT_NEAR(vec3_dot(point3_diff(r, p, foot), tangent), 0.0, 1e-9);
    }
  }
}

TEST(EllipseDef, PointsOnTheAxis) {
  const EllipseDef ellipse = make(k_ellipses[1]);
  const Point3 on_axis = k_ellipses[1].centre;
  double t = 0;
  ellipse.project_point(&on_axis, nullptr, nullptr, nullptr, nullptr, &t);
  // From the centre the nearest points are the ends of the minor axis, at distance 1.5 against 3;
  // of the two, the one at pi / 2 is answered.
  EXPECT_DOUBLE_EQ(t, PI / 2);
  // With a guess the choice follows the guess and not the distance: 2 pi is an end of the major
  // axis, the farther kind, but the axis end closest to 2 pi + 0.1.
  const double guess = 2 * PI + 0.1;
  ellipse.project_point(&on_axis, nullptr, nullptr, nullptr, &guess, &t);
  EXPECT_NEAR(t, 2 * PI, 1e-14) << "the axis end nearest the guess";
  const EllipseDef circle = make(k_ellipses[0]);
  const double circle_guess = 0.7;
  // Each point of the circle is equally far from a point on its axis, so the guess itself is the
  // answer.
  const Point3 circle_axis(0, 0, -3);
  circle.project_point(&circle_axis, nullptr, nullptr, nullptr, &circle_guess, &t);
  EXPECT_DOUBLE_EQ(t, 0.7);
}

TEST(EllipseDef, CircleProjectionWithAFarGuessAnswersTheFarFoot) {
  const EllipseDef circle = make(k_ellipses[0]);
  const Point3 p(5, 0, 0);
  // The line from the point through the centre meets the circle at 0, at distance 3, and at pi, at
  // distance 7. A guess near pi selects the second, so a caller who wants the nearest point must
  // not pass a guess from the far side.
  const double guess = PI - 0.1;
  Point3 foot;
  double t = 0;
  circle.project_point(&p, &foot, nullptr, nullptr, &guess, &t);
  EXPECT_NEAR(t, PI, 1e-14);
  EXPECT_NEAR3(foot, Point3(-2, 0, 0), 1e-14);
}

TEST(EllipseDef, TransformsCommuteWithEvaluation) {
  Transform rotation, translation, scaling, reflection, combined;
  transform_make_rotation(rotation, 1.1, UnitVector3(0.2, -1, 0.5));
  transform_make_translation(translation, Vector3(-2, 5, 1));
  transform_make_scaling(scaling, 0.25);
  // A reflection reverses the sense of a cross product. For the same parameter to reach the image
  // point, the moved ellipse needs the negated image of the normal; the combined case needs this
  // as well.
  transform_make_reflection(reflection, Vector3(0.3, 0, 1));
  transform_compose(combined, &reflection, &rotation);
  const Transform *cases[] = {&rotation, &translation, &scaling, &reflection, &combined};
  for (const EllipseCase &c : k_ellipses) {
    const EllipseDef e = make(c);
    for (const Transform *t : cases) {
      EllipseDef moved;
      ellipse_def_transformed(&moved, &e, t);
      for (double s : k_samples) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << s);
        Point3 p, image, q;
        e.point_at(&p, s, 0, 0);
        point3_transform(image, p, t);
        moved.point_at(&q, s, 0, 0);
        EXPECT_NEAR3(q, image, 1e-12);
      }
    }
  }
}

TEST(EllipseDef, AShearIsRefusedAndChangesNothing) {
  Transform shear;
  // Unequal factors along the three axes do not in general keep the axes of an ellipse
  // perpendicular, so there may be no major axis and ratio to store.
  transform_make_scaling_xyz(shear, 1, 2, 3);
  const EllipseDef original = make(k_ellipses[1]);
  EllipseDef e = original;
  EXPECT_EQ(raised_code([&] { e.transform(&shear); }), MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
  // The refusal must come before any field is written, so the ellipse is compared with a copy
  // taken beforehand.
  EXPECT_EQ(e.equals(&original), 1);
  EXPECT_NEAR3(e.centre, original.centre, 0.0);
  EXPECT_NEAR3(e.major_axis, original.major_axis, 0.0);
}

TEST(EllipseDef, ReversalRunsBackwards) {
  const EllipseDef e = make(k_ellipses[2]);
  EllipseDef reversed;
  e.reversed(&reversed);
  for (double t : k_samples) {
    Point3 a, b;
    e.point_at(&a, t, 0, 0);
    // The reversed curve reaches at -t the point the original has at t, so both start from the
    // same point at parameter 0.
    reversed.point_at(&b, -t, 0, 0);
    EXPECT_NEAR3(a, b, 1e-14);
  }
}

TEST(EllipseDef, WholeBoxIsExactAndQuarterBoxHoldsTheArc) {
  for (const EllipseCase &c : k_ellipses) {
    SCOPED_TRACE(c.name);
    const EllipseDef e = make(c);
    Box3 box, sampled;
    e.box_over(&box, nullptr, nullptr);
    for (int i = 0; i < 20000; ++i) {
      Point3 q;
      // point_at returns the point it filled, which lets the call stand inside the Box3
      // constructor. The sampled box can fall slightly short of the true extremes but not pass
      // them beyond rounding.
      sampled.unite(Box3(*e.point_at(&q, -PI + 2 * PI * i / 20000, 0, 0)));
    }
    EXPECT_NEAR(box.x.low, sampled.x.low, 1e-6);
    EXPECT_NEAR(box.x.high, sampled.x.high, 1e-6);
    EXPECT_NEAR(box.y.low, sampled.y.low, 1e-6);
    EXPECT_NEAR(box.z.high, sampled.z.high, 1e-6);
    EXPECT_EQ(box.contains_box(sampled), 1);
  }
  const EllipseDef circle = make(k_ellipses[0]);
  // On the circle of radius 2 this arc runs from (2, 0) to (0, 2), so both coordinates span 0 to
  // 2.
  const Interval quarter(0, PI / 2);
  Box3 box;
  circle.box_over(&box, &quarter, nullptr);
  EXPECT_NEAR(box.x.low, 0.0, 1e-15);
  EXPECT_NEAR(box.x.high, 2.0, 1e-15);
  EXPECT_NEAR(box.y.low, 0.0, 1e-15);
  EXPECT_NEAR(box.y.high, 2.0, 1e-15);
  // Between two points: the arc from (0, 2) anticlockwise to (2, 0) passes (-2, 0) and (0, -2).
  const Point3 a(0, 2, 0), b(2, 0, 0);
  // The order of the points matters. The arc starts at pi / 2 and runs forward to 2 pi, three
  // quarters of the circle; with the points swapped it would be the quarter tested above.
  circle.box_between(&box, &a, &b, nullptr);
  EXPECT_NEAR(box.x.low, -2.0, 1e-14);
  EXPECT_NEAR(box.y.low, -2.0, 1e-14);
}

TEST(EllipseDef, ExtremeParametersAreWhereTheComponentIsStationary) {
  const EllipseDef e = make(k_ellipses[1]);
  // Along the normal the component is the same at every point of the ellipse, so there is no
  // extreme and the answer is null instead of a list.
  const Vector3 along_normal = k_ellipses[1].normal;
  EXPECT_EQ(e.extreme_params(&along_normal), nullptr);
  const Vector3 directions[] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.3, -0.5, 0.8)};
  for (const Vector3 &dir : directions) {
    ParamNode *nodes = e.extreme_params(&dir);
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(nodes->next, nullptr);
    // The list holds the two extremes in rising order, half a turn apart. For direction (1, 0, 0)
    // the component is 1 + 3 cos t, greatest at 0 and least at pi or -pi, which is why both ends
    // of the range are allowed below.
    EXPECT_NEAR(nodes->next->parameter - nodes->parameter, PI, 1e-14);
    Point3 first, second;
    e.point_at(&first, nodes->parameter, 0, 0);
    e.point_at(&second, nodes->next->parameter, 0, 0);
    const bool first_greatest = nodes->extreme_kind == PARAM_NODE_GREATEST;
    EXPECT_EQ(point3_dot_vec(first, dir) > point3_dot_vec(second, dir), first_greatest);
    EXPECT_NE(nodes->extreme_kind, nodes->next->extreme_kind);
    for (ParamNode *node = nodes; node != nullptr; node = node->next) {
      Vector3 d1;
      e.derivative_at(&d1, node->parameter, 0, 0);
      EXPECT_NEAR(vec3_dot(d1, dir), 0.0, 1e-12);
      EXPECT_GE(node->parameter, -PI);
      EXPECT_LE(node->parameter, PI);
    }
    // The caller owns the returned list and frees it.
    param_node_list_free(nodes);
  }
}

TEST(EllipseDef, TangentCone) {
  const EllipseDef circle = make(k_ellipses[0]);
  TangentCone cone;
  const Interval whole(-PI, PI);
  circle.tangent_cone(&cone, &whole, 3, nullptr);
  // Over a full turn the tangent takes every direction in the plane, so the half angle is pi and
  // the cone excludes nothing.
  EXPECT_EQ(cone.half_angle, PI);
  EXPECT_NEAR3(cone.axis, Vector3(1, 0, 0), 0.0);
  const Interval quarter(0, PI / 2);
  circle.tangent_cone(&cone, &quarter, 3, nullptr);
  // The tangent turns from (0, 1, 0) to (-1, 0, 0). The axis lies midway between them, 45 degrees
  // from either.
  EXPECT_NEAR(cone.half_angle, PI / 4, 1e-14);
  EXPECT_NEAR3(cone.axis, Vector3(-std::sqrt(0.5), std::sqrt(0.5), 0), 1e-14);
  EXPECT_EQ(cone.tag, 0);
}

TEST(EllipseDef, ArcLength) {
  const EllipseDef circle = make(k_ellipses[0]);
  EXPECT_NEAR(circle.length_between(0, PI), 2 * PI, 1e-14);
  // On radius 2 a length of 2 pi is an angle of pi, added to the start at 0.5.
  EXPECT_NEAR(circle.param_at_length(0.5, 2 * PI), 0.5 + PI, 1e-14);
  for (const EllipseCase &c : {k_ellipses[1], k_ellipses[2]}) {
    SCOPED_TRACE(c.name);
    const EllipseDef e = make(c);
    const double a = vec3_length(c.major_axis), b = a * c.ratio;
    // Ramanujan's second approximation is far closer than the chord table.
    const double hh = (a - b) * (a - b) / ((a + b) * (a + b));
    // For radii 3 and 1.5, hh is (1.5 / 4.5)^2 = 1/9 and the circumference comes to about 14.53.
    const double circumference = PI * (a + b) * (1 + 3 * hh / (10 + std::sqrt(4 - 3 * hh)));
    // 500 chords per quarter: a relative error of some 1e-5 on a flat ellipse.
    EXPECT_NEAR(e.length_between(-PI, PI), circumference, 1e-4 * circumference);
    for (double t0 : {-2.0, 0.0, 0.7}) {
      // A negative length runs backwards. The flat ellipse measures about 5.75 around, so 12.0
      // goes more than twice round it and tests lengths beyond one period.
      for (double length : {-5.0, 0.3, 4.0, 12.0}) {
        SCOPED_TRACE(testing::Message() << t0 << " + " << length);
        const double t1 = e.param_at_length(t0, length);
        EXPECT_NEAR(e.length_between(t0, t1), length, 1e-4);
      }
    }
  }
}

TEST(EllipseDef, ContainsPoint) {
  const EllipseDef e = make(k_ellipses[1]);
  Point3 p;
  e.point_at(&p, 1.2, 0, 0);
  double t = 0;
  EXPECT_EQ(e.contains_point(&p, 0.0, nullptr, &t), 1);
  EXPECT_NEAR(t, 1.2, 1e-12);
  Point3 off;
  // The offset points outward along the minor axis and is about 0.014 long: too far for tolerance
  // 0, well within 0.1.
  point3_add_vec(off, p, Vector3(0, 0.01, -0.01));
  EXPECT_EQ(e.contains_point(&off, 0.0, nullptr, nullptr), 0);
  EXPECT_EQ(e.contains_point(&off, 0.1, nullptr, nullptr), 1);
}

TEST(EllipseDef, EqualityNeedsExactlyEqualRatios) {
  const EllipseDef e = make(k_ellipses[1]);
  EllipseDef other = e;
  EXPECT_EQ(e.equals(&other), 1);
  // The next double above the ratio, the smallest change there is, must already make the two
  // unequal.
  other.ratio = std::nextafter(e.ratio, 1.0);
  EXPECT_EQ(e.equals(&other), 0);
}

TEST(EllipseDef, PeriodicWrapIsOneStepAndRefusesNonFiniteParameters) {
  struct WrapCase {
    double t;
    double expected;
  };
  // The range is half open, so pi becomes -pi while -pi stays. 3 pi + 0.5 drops two turns to -pi +
  // 0.5. At 1e300 neighbouring doubles lie much more than 2 pi apart, so taking off one period at
  // a time would never change the value; the remainder has to be taken in one step.
  const WrapCase cases[] = {{0.5, 0.5}, {PI, -PI}, {-PI, -PI}, {3 * PI + 0.5, -PI + 0.5},
                            {-7.0, -7.0 + 2 * PI}, {1e300, std::fmod(1e300 + PI, 2 * PI) - PI}};
  for (const WrapCase &c : cases) {
    SCOPED_TRACE(c.t);
    const double wrapped = ellipse_wrap_param(c.t);
    EXPECT_GE(wrapped, -PI);
    EXPECT_LT(wrapped, PI);
    EXPECT_NEAR(wrapped, c.expected, 1e-12);
  }
  const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  for (double t : bad) {
    EXPECT_EQ(raised_code([&] { ellipse_wrap_param(t); }), MSG_CURVE_PARAM_OUT_OF_RANGE);
    // A non-finite value is refused both as the start value and as the value to come near.
    EXPECT_EQ(raised_code([&] { ellipse_param_near(t, 2 * PI, 0.0); }), MSG_CURVE_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(raised_code([&] { ellipse_param_near(0.0, 2 * PI, t); }), MSG_CURVE_PARAM_OUT_OF_RANGE);
  }
  const EllipseDef e = make(k_ellipses[0]);
  const Point3 p(1, 1, 0);
  const double huge_guess = 1e300;
  EXPECT_TRUE(std::isfinite(e.param_of_point(&p, &huge_guess)));
}

TEST(EllipseDef, ParameterNearAValue) {
  struct NearCase {
    double a, step, c, expected;
  };
  // The answer is the first value plus the whole multiple of the second that lands nearest the
  // third: 4 pi = 12.57 for 13. On a tie the candidate closer to the first value wins: from 5 in
  // steps of 1 towards 0.5 it is 1, from 0 it is 0.
  const NearCase cases[] = {{0.0, 2 * PI, 13.0, 4 * PI}, {0.0, 2 * PI, -13.0, -4 * PI},
                            {1.0, PI, 1.0, 1.0},        {0.0, PI / 2, 2.0, PI / 2},
                            {5.0, 1.0, 0.5, 1.0},       {0.0, 1.0, 0.5, 0.0}};
  for (const NearCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.step << " " << c.c);
    EXPECT_NEAR(ellipse_param_near(c.a, c.step, c.c), c.expected, 1e-13);
  }
}

TEST(EllipseDef, DegenerateEllipsesAnswerFinitely) {
  const EllipseCase degenerate[] = {
      {"zero major axis", Point3(1, 1, 1), UnitVector3(0, 0, 1), Vector3(0, 0, 0), 1.0},
      {"zero major axis, not a circle", Point3(1, 1, 1), UnitVector3(0, 0, 1), Vector3(0, 0, 0), 0.5},
      {"ratio 0", Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(2, 0, 0), 0.0},
  };
  const Point3 probes[] = {Point3(3, 1, 0), Point3(0.5, 0, 0), Point3(1, 1, 1), Point3(0, 0, 0)};
  // Generic, so that one check serves points, vectors and unit vectors.
  auto finite3 = [](const auto &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  for (const EllipseCase &c : degenerate) {
    const EllipseDef e = make(c);
    for (const Point3 &p : probes) {
      SCOPED_TRACE(testing::Message() << c.name << " from " << p.x << " " << p.y << " " << p.z);
      EXPECT_TRUE(std::isfinite(e.param_of_point(&p, nullptr)));
      UnitVector3 u;
      EXPECT_TRUE(finite3(*e.tangent_at_point(&u, &p, nullptr)));
      Vector3 k;
      EXPECT_TRUE(finite3(*e.curvature_at_point(&k, &p, nullptr)));
      // Either answer is accepted here; the call only has to return.
      e.contains_point(&p, 0.0, nullptr, nullptr);
      Point3 foot(0, 0, 0);
      UnitVector3 tangent;
      Vector3 curvature(0, 0, 0);
      double t = 0;
      // Projection may give up on such an ellipse, but only with the not-converged code. If it
      // returns normally, all its results must be finite.
      const int code = raised_code([&] { e.project_point(&p, &foot, &tangent, &curvature, nullptr, &t); });
      if (code == 0) {
        EXPECT_TRUE(finite3(foot) && finite3(tangent) && finite3(curvature) && std::isfinite(t));
      } else {
        EXPECT_EQ(code, MSG_PROC_CURVE_NOT_CONVERGED);
      }
    }
    EXPECT_TRUE(std::isfinite(e.length_between(-1.0, 2.0)));
    EXPECT_TRUE(std::isfinite(e.param_at_length(0.5, 1.0)));
    Box3 box;
    e.box_over(&box, nullptr, nullptr);
    EXPECT_TRUE(std::isfinite(box.x.low) && std::isfinite(box.x.high));
    const Vector3 dir(1, 0, 0);
    param_node_list_free(e.extreme_params(&dir));
  }
}
