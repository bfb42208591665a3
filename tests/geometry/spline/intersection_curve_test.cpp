// The intersection curve of the plane z = 0 and the cylinder x^2 + y^2 = 1, from a spline that
// strays from it by up to 1e-3: exact points on both surfaces, tangents along N1 x N2, and
// curvature vectors against both surfaces' normal curvatures.

#include <memory>

#include "geometry/spline/intersection_curve_impl.h"
#include "runtime/settings/tolerance.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"

namespace {

// An open arc of the circle of radius 1 + bulge, lifted by lift: near the true curve, not on it.
SplineCurveData *stray_arc(double bulge, double lift) {
  // The length of the major axis is the radius, so a bulge of 7e-4 gives 1.0007. The interval
  // spans 5 radians, less than a full turn of about 6.283, which keeps the arc open.
  const Point3 centre(0, 0, lift);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1 + bulge, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  return curve_def_approximate(&circle, Interval(-2.5, 2.5), 0.0, nullptr);
}

TEST(IntersectionCurve, ExactPointsLieOnBothSurfaces) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  // A bulge of 7e-4 and a lift of 5e-4 put the spline about 8.6e-4 from the true circle, inside
  // the 1e-3 declared here as its fit tolerance.
  SplineCurveDef def(stray_arc(7e-4, 5e-4), 1e-3, &plane, &cylinder, nullptr, nullptr);
  ASSERT_STREQ(def.implementation()->class_name(), INTERSECTION_CURVE_CLASS_NAME);
  Interval r;
  def.param_range(&r, nullptr);
  for (int i = 0; i <= 1000; ++i) {
    const double t = r.low + (r.high - r.low) * i / 1000.0;
    SCOPED_TRACE(t);
    Point3 p;
    Vector3 d1;
    def.evaluate(t, &p, &d1, nullptr, 0, 0);
    // At the ends the exact point still carries the stray of 5e-4 in z, so the surface checks
    // below would fail there; hence the continue.
    if (i == 0 || i == 1000) {
      // The ends are the spline's.
      Point3 q;
      def.evaluate(t, &q, nullptr, nullptr, 0, 1);
      EXPECT_NEAR3(p, q, 0.0);
      continue;
    }
    EXPECT_LE(std::fabs(p.z), g_resolution);
    EXPECT_LE(std::fabs(std::hypot(p.x, p.y) - 1.0), g_resolution);
    UnitVector3 n1, n2, tangent;
    plane.normal_at_point(&n1, &p, nullptr);
    cylinder.normal_at_point(&n2, &p, nullptr);
    Vector3 cross;
    UnitVector3 expected;
    // With normals (0, 0, 1) and (1, 0, 0) at the point (1, 0, 0), the cross product is (0, 1, 0),
    // the way the arc runs there. Swapping the two would flip the expected sign.
    vec3_normalise(expected, vec3_cross(cross, n1, n2));
    def.tangent_at_point(&tangent, &p, &t);
    EXPECT_NEAR3(tangent, expected, 1e-9);
    UnitVector3 along;
    // The length of d1 depends on the parametrisation, so only its direction is compared.
    EXPECT_NEAR3(vec3_normalise(along, d1), expected, 1e-6);
    // The ends have already been skipped, so this runs at i = 100, 200 and so on up to 900.
    if (i % 100 == 0) {
      Vector3 k;
      def.curvature_at_point(&k, &p, &t);
      UnitVector3 across1, across2;
      Vector3 c;
      // Normal cross tangent lies in the surface's tangent plane, at right angles to the curve.
      vec3_normalise(across1, vec3_cross(c, n1, expected));
      vec3_normalise(across2, vec3_cross(c, n2, expected));
      EXPECT_NEAR(vec3_dot(k, n1), -plane.curvature_across_at_point(&p, &across1, nullptr), 1e-9);
      // The curvature vector of the unit circle has length 1 and points at the axis. Against an
      // outward normal its dot product is -1, which is why the surface's curvature is negated.
      EXPECT_NEAR(vec3_dot(k, n2), -cylinder.curvature_across_at_point(&p, &across2, nullptr), 1e-9);
    }
  }
}

TEST(IntersectionCurve, ApproximateFlagAnswersTheSpline) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  SplineCurveData *arc = stray_arc(7e-4, 5e-4);
  const SplineCurveData *spline = arc;
  SplineCurveDef def(arc, 1e-3, &plane, &cylinder, nullptr, nullptr);
  Point3 p, q;
  Vector3 d, e;
  def.evaluate(0.3, &p, &d, nullptr, 0, 1);
  // The test reads the spline it handed to def, so def must keep that object alive and unaltered.
  SplineCurveData::evaluate(0.3, spline, &q, &e, nullptr);
  EXPECT_NEAR3(p, q, 0.0);
  EXPECT_NEAR3(d, e, 0.0);
}

TEST(IntersectionCurve, SurfacesThatDoNotMeetRaise18008) {
  // Parallel planes: no point lies on both, so the iteration cannot settle.
  const PlaneDef low = spline_fixture::plane_z0();
  const Point3 root(0, 0, 1);
  const Vector3 normal(0, 0, 1);
  const PlaneDef high(&root, &normal);
  // The arc lies at z = 0.5, halfway between the planes z = 0 and z = 1.
  SplineCurveDef def(stray_arc(0.0, 0.5), 1e-3, &low, &high, nullptr, nullptr);
  Point3 p;
  EXPECT_EQ(raised_code([&] { def.evaluate(0.4, &p, nullptr, nullptr, 0, 0); }),
            MSG_PROC_CURVE_NOT_CONVERGED);
}

TEST(IntersectionCurve, ReflectionKeepsTheTangentAlongTheMirroredCurve) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  SplineCurveDef def(stray_arc(7e-4, 5e-4), 1e-3, &plane, &cylinder, nullptr, nullptr);
  Point3 p;
  // The point and its tangent have to be taken first, because transform changes def in place.
  def.evaluate(0.5, &p, nullptr, nullptr, 0, 0);
  UnitVector3 before;
  def.tangent_at_point(&before, &p, nullptr);
  Transform mirror;
  transform_make_reflection(mirror, Vector3(1, 0, 0));
  def.transform(&mirror);
  Point3 image;
  point3_transform(image, p, &mirror);
  UnitVector3 after, expected;
  def.tangent_at_point(&after, &image, nullptr);
  // Mirroring reverses a cross product: normals (0, 0, 1) and (1, 0, 0) become (0, 0, 1) and (-1,
  // 0, 0), whose product is (0, -1, 0), while the mirrored tangent stays (0, 1, 0). The curve has
  // to make up for that sign.
  unit3_transform(expected, before, &mirror);
  EXPECT_NEAR3(after, expected, 1e-9);
}

}  // namespace
