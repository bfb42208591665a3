/*
 * Checks a curve that is known only by position, unit tangent and curvature at its two ends, which
 * sit at parameters 0 and 1. Questions between the ends are expected to raise
 * MSG_CURVE_END_DATA_ONLY, apart from the speed. Most tests start from the same two-unit sample
 * and then reverse, transform or project it. The last one builds a curve whose ends coincide.
 */
#include "geometry/curves/end_data_curve_def.h"

#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "tests/geometry/curves/curve_test_support.h"

namespace {

// The tangents agree and the curvatures are opposite, so a reversal that forgets to swap the ends
// or to negate the tangents shows up in the results.
EndDataCurveDef make_sample() {
  const Point3 start(0, 0, 0), end(2, 0, 0);
  const UnitVector3 start_tangent(1, 0, 0), end_tangent(1, 0, 0);
  const Vector3 start_curvature(0, 1, 0), end_curvature(0, -1, 0);
  return EndDataCurveDef(&start, &start_tangent, &start_curvature, &end, &end_tangent,
                         &end_curvature);
}

}  // namespace

TEST(EndDataCurveDef, AnswersOnlyAtItsEnds) {
  const EndDataCurveDef c = make_sample();
  Point3 p;
  Vector3 d1, d2;
  c.evaluate(0.0, &p, &d1, &d2, 0, 0);
  EXPECT_NEAR3(p, Point3(0, 0, 0), 0.0);
  EXPECT_NEAR3(d1, Vector3(1, 0, 0), 0.0);
  EXPECT_NEAR3(d2, Vector3(0, 1, 0), 0.0);
  c.evaluate(1.0, &p, &d1, &d2, 0, 0);
  EXPECT_NEAR3(p, Point3(2, 0, 0), 0.0);
  EXPECT_NEAR3(d2, Vector3(0, -1, 0), 0.0);
  EXPECT_EQ(raised_code([&] { c.evaluate(0.5, &p, nullptr, nullptr, 0, 0); }),
            MSG_CURVE_END_DATA_ONLY);
  EXPECT_EQ(raised_code([&] { c.point_at(&p, 0.5, 0, 0); }), MSG_CURVE_END_DATA_ONLY);
  Vector3 k;
  EXPECT_EQ(raised_code([&] { c.curvature_at(&k, 0.25, 0, 0); }), MSG_CURVE_END_DATA_ONLY);
  // -3.0 lies outside [0, 1], so the speed is not range-checked either.
  for (const double t : {0.0, 0.5, 1.0, -3.0}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(c.speed_at(t, 0, 0), 1.0) << "the speed is the one question answered in between";
  }
  // The middle point lies on the chord, one unit from each end, yet it gets no interpolated
  // parameter.
  const Point3 end(2, 0, 0), middle(1, 0, 0);
  EXPECT_EQ(c.param_of_point(&end, nullptr), 1.0);
  EXPECT_EQ(raised_code([&] { c.param_of_point(&middle, nullptr); }), MSG_CURVE_END_DATA_ONLY);
  UnitVector3 u;
  EXPECT_EQ(raised_code([&] { c.tangent_at_point(&u, &middle, nullptr); }),
            MSG_CURVE_END_DATA_ONLY);
  EXPECT_EQ(c.equals(&c), 0) << "end-data curves never compare equal";
  EXPECT_EQ(c.has_param_curve(1), 0);
  EXPECT_EQ(c.param_curve(1), nullptr);
}

TEST(EndDataCurveDef, ReversalSwapsTheEnds) {
  // Running the curve backwards negates a first derivative but not a second one, so the curvatures
  // change places and keep their signs.
  const EndDataCurveDef c = make_sample();
  EndDataCurveDef r;
  c.reversed_copy(&r);
  EXPECT_NEAR3(r.start_point, Point3(2, 0, 0), 0.0);
  EXPECT_NEAR3(r.start_tangent, Vector3(-1, 0, 0), 0.0);
  EXPECT_NEAR3(r.start_curvature, Vector3(0, -1, 0), 0.0);
  EXPECT_NEAR3(r.end_point, Point3(0, 0, 0), 0.0);
  EXPECT_NEAR3(r.end_tangent, Vector3(-1, 0, 0), 0.0);
  EXPECT_NEAR3(r.end_curvature, Vector3(0, 1, 0), 0.0);
  r.reverse();
  EXPECT_NEAR3(r.start_tangent, c.start_tangent, 0.0);
  EXPECT_NEAR3(r.end_curvature, c.end_curvature, 0.0);
}

TEST(EndDataCurveDef, UniformScaleHalvesCurvature) {
  // Curvature is one over a length: doubling the lengths moves the end from x = 2 to 4 and turns
  // curvature 1 into 0.5.
  Transform scaling;
  transform_make_scaling(scaling, 2.0);
  const EndDataCurveDef source = make_sample();
  EndDataCurveDef c;
  EndDataCurveDef::transformed_copy(&c, &source, &scaling);
  EXPECT_NEAR3(c.end_point, Point3(4, 0, 0), 1e-15);
  EXPECT_NEAR3(c.start_curvature, Vector3(0, 0.5, 0), 1e-15);
  EXPECT_NEAR(vec3_length(c.start_tangent), 1.0, 1e-15);
}

TEST(EndDataCurveDef, AShearIsRefusedAndChangesNothing) {
  Transform shear;
  transform_make_scaling_xyz(shear, 1, 2, 3);
  EndDataCurveDef c = make_sample();
  // The x factor is 1, so the sample's tangents along x would keep their length; the refusal
  // depends on the transform, not on these tangents.
  EXPECT_EQ(raised_code([&] { c.transform(&shear); }), MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
  EXPECT_NEAR3(c.start_point, Point3(0, 0, 0), 0.0);
  EXPECT_NEAR3(c.end_point, Point3(2, 0, 0), 0.0);
  EXPECT_NEAR3(c.start_curvature, Vector3(0, 1, 0), 0.0);
}

TEST(EndDataCurveDef, ProjectionAndContainment) {
  const EndDataCurveDef c = make_sample();
  const Point3 far(10, 5, 0);
  Point3 foot;
  // The outputs start with values no correct answer has, so a result left unwritten is noticed.
  UnitVector3 tangent(1, 1, 1);
  Vector3 curvature(1, 1, 1);
  double t = -1;
  c.project_point(&far, &foot, &tangent, &curvature, nullptr, &t);
  EXPECT_NEAR3(foot, Point3(2, 0, 0), 0.0);
  // The offset from the end to the far point is (8, 5, 0), not perpendicular to the tangent, so
  // the end is nearest without being a true foot.
  EXPECT_TRUE(tangent.is_null());
  EXPECT_NEAR3(curvature, g_zero_vector, 0.0);
  EXPECT_EQ(t, 1.0);
  const Point3 in_start_plane(0, 7, 0);
  c.project_point(&in_start_plane, &foot, &tangent, nullptr, nullptr, &t);
  EXPECT_EQ(t, 0.0);
  EXPECT_NEAR3(tangent, Vector3(1, 0, 0), 0.0);
  const Point3 start(0, 0, 0);
  EXPECT_EQ(c.contains_point(&start, 0.0, nullptr, nullptr), 0) << "tolerance 0 is used as it is";
  EXPECT_EQ(c.contains_point(&start, 1e-3, nullptr, &t), 1);
  EXPECT_EQ(t, 0.0);
  EXPECT_DOUBLE_EQ(c.length_between(0, 1), 2.0);
  EXPECT_EQ(c.is_closed(), 0);
}

TEST(EndDataCurveDef, CoincidentEndsAnswerTheStart) {
  // Both ends share one point but differ in tangent, so the tangent returned tells which end
  // answered.
  const Point3 p(1, 1, 1);
  const UnitVector3 a(1, 0, 0), b(0, 1, 0);
  const Vector3 ka(0, 1, 0), kb(1, 0, 0);
  const EndDataCurveDef closed(&p, &a, &ka, &p, &b, &kb);
  EXPECT_EQ(closed.is_closed(), 1);
  EXPECT_EQ(closed.param_of_point(&p, nullptr), 0.0);
  UnitVector3 u;
  closed.tangent_at_point(&u, &p, nullptr);
  EXPECT_NEAR3(u, Vector3(1, 0, 0), 0.0);
  EXPECT_EQ(closed.param_at_length(0.25, 3.0), 0.25) << "no chord to divide by";
}
