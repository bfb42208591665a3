// Intersection curves fitted from point lists: the plane z = 0 with the cylinder x^2 + y^2 = 1
// (exact points on both surfaces, tangents and curvatures from the normals, the spline and the
// parameter curves within the tolerance), pieces clipped to a box, two cylinders of one radius
// that cross at two singular points, and lists that fit nothing.

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/spline/intersection_curve_fitter.h"
#include "geometry/spline/intersection_curve_impl.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"

namespace {

constexpr double k_pi = std::numbers::pi;

// Samples of a curve p(a) with its tangent, a over [a0, a1]; the last equals the first for a
// whole turn.
struct Samples {
  std::vector<Point3> points;
  std::vector<Vector3> directions;
};

template <class Position, class Tangent>
Samples sample(int count, double a0, double a1, Position position, Tangent tangent) {
  Samples s;
  for (int i = 0; i < count; ++i) {
    const double a = a0 + (a1 - a0) * i / (count - 1);
    s.points.push_back(position(a));
    s.directions.push_back(tangent(a));
  }
  return s;
}

Samples circle_samples(int count, double a0, double a1) {
  return sample(
      count, a0, a1, [](double a) { return Point3(std::cos(a), std::sin(a), 0.0); },
      [](double a) { return Vector3(-std::sin(a), std::cos(a), 0.0); });
}

struct FitCase {
  const char *name;
  int count;
  double a0, a1;
  bool ring;
  double tolerance;
};

TEST(IntersectionCurveFitter, PlaneAndCylinderFitWithinTheTolerance) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  const FitCase cases[] = {
      {"ring across the seam at 1e-3", 12, 0.3, 0.3 + 2 * k_pi, true, 1e-3},
      {"open arc at 1e-3", 5, -2.5, 2.5, false, 1e-3},
      {"open arc at 1e-6", 5, -2.5, 2.5, false, 1e-6},
  };
  for (const FitCase &c : cases) {
    SCOPED_TRACE(c.name);
    Samples s = circle_samples(c.count, c.a0, c.a1);
    IntersectionCurveFitter fitter(&plane, &cylinder, c.ring ? -c.count : c.count,
                                   s.points.data(), s.directions.data(), c.tolerance, nullptr,
                                   nullptr);
    SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
    ASSERT_NE(def.implementation(), nullptr);
    EXPECT_STREQ(def.implementation()->class_name(), INTERSECTION_CURVE_CLASS_NAME);
    EXPECT_EQ(def.fit_tolerance(), c.tolerance);
    EXPECT_EQ(def.is_periodic(), c.ring ? 1 : 0);
    Interval r;
    def.param_range(&r, nullptr);
    ASSERT_NE(fitter.piece_interval(0), nullptr);
    EXPECT_EQ(fitter.piece_interval(0)->low, r.low);
    EXPECT_EQ(fitter.piece_interval(0)->high, r.high);
    EXPECT_EQ(fitter.piece_interval(1), nullptr);
    const ParamCurveData *uv_curve = def.param_spline2();
    ASSERT_NE(uv_curve, nullptr);
    Param2 previous_uv(0.0, 0.0);
    for (int i = 0; i <= 1000; ++i) {
      const double t = r.low + (r.high - r.low) * i / 1000.0;
      SCOPED_TRACE(t);
      Point3 p, q;
      Vector3 d1;
      def.evaluate(t, &p, &d1, nullptr, 0, 0);
      def.evaluate(t, &q, nullptr, nullptr, 0, 1);
      EXPECT_LE(std::fabs(std::hypot(q.x, q.y) - 1.0), c.tolerance);
      // The parameter curve's image follows the curve within the tolerance, without a jump at
      // the seam.
      Param2 uv;
      ParamCurveData::point_at(uv, t, uv_curve);
      Point3 image;
      cylinder.point_at_param(&image, &uv);
      EXPECT_NEAR3(image, p, c.tolerance);
      if (i > 0) {
        EXPECT_LT(std::fabs(uv.u - previous_uv.u), 0.1);
      }
      previous_uv = uv;
      // The ends are the spline's, and exact points too.
      if (i == 0 || i == 1000) {
        EXPECT_NEAR3(p, q, 0.0);
      }
      EXPECT_LE(std::fabs(p.z), g_resolution);
      EXPECT_LE(std::fabs(std::hypot(p.x, p.y) - 1.0), g_resolution);
      if (i == 0 || i == 1000) continue;
      UnitVector3 n1, n2, tangent, expected, along;
      plane.normal_at_point(&n1, &p, nullptr);
      cylinder.normal_at_point(&n2, &p, nullptr);
      Vector3 cross;
      vec3_normalise(expected, vec3_cross(cross, n1, n2));
      def.tangent_at_point(&tangent, &p, &t);
      EXPECT_NEAR3(tangent, expected, 1e-9);
      EXPECT_NEAR3(vec3_normalise(along, d1), expected, 1e-6);
      if (i % 50 == 0) {
        Vector3 k;
        def.curvature_at_point(&k, &p, &t);
        UnitVector3 across1, across2;
        vec3_normalise(across1, vec3_cross(cross, n1, expected));
        vec3_normalise(across2, vec3_cross(cross, n2, expected));
        EXPECT_NEAR(vec3_dot(k, n1), -plane.curvature_across_at_point(&p, &across1, nullptr), 1e-9);
        EXPECT_NEAR(vec3_dot(k, n2), -cylinder.curvature_across_at_point(&p, &across2, nullptr),
                    1e-9);
      }
    }
  }
}

TEST(IntersectionCurveFitter, SurfacesThatNoLongerMeetRaise18008) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  Samples s = circle_samples(5, -2.5, 2.5);
  IntersectionCurveFitter fitter(&plane, &cylinder, 5, s.points.data(), s.directions.data(), 1e-3,
                                 nullptr, nullptr);
  SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
  ASSERT_NE(def.implementation(), nullptr);
  // The second surface replaced by a plane parallel to the first: no point lies on both.
  const Point3 root(0, 0, 1);
  const Vector3 normal(0, 0, 1);
  const PlaneDef high(&root, &normal);
  SplineCurveImpl *impl = def.implementation();
  delete impl->surface2;
  impl->surface2 = high.clone();
  Point3 p;
  EXPECT_EQ(raised_code([&] { def.evaluate(0.5, &p, nullptr, nullptr, 0, 0); }),
            MSG_PROC_CURVE_NOT_CONVERGED);
}

// The unit circle clipped to the half x >= 0 is one half circle, whether it is sampled as a ring
// starting inside the box (its piece then runs through the ring's start), as a ring starting
// outside it, or as an open arc: the piece ends just past where the circle itself leaves the box,
// so that its crossings of x = 0 lie on it, and split off the curve as the callers do, it is the
// half circle.
TEST(IntersectionCurveFitter, PiecesAreClippedToTheBoxAndHoldTheCurvesCrossingsOfIt) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  struct ClipCase {
    const char *name;
    double a0, a1;
    bool ring;
  };
  const ClipCase cases[] = {{"ring starting inside the box", 0.0, 2 * k_pi, true},
                            {"ring starting outside the box", k_pi, 3 * k_pi, true},
                            {"open arc", -2.5, 2.5, false}};
  Box3 box;
  box.x = Interval(0.0, 2.0);
  box.y = Interval(-2.0, 2.0);
  box.z = Interval(-1.0, 1.0);
  for (const ClipCase &c : cases) {
    for (const double tolerance : {1e-4, 1e-6}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << tolerance);
      const int count = 16;
      Samples s = circle_samples(count, c.a0, c.a1);
      IntersectionCurveFitter fitter(&plane, &cylinder, c.ring ? -count : count, s.points.data(),
                                     s.directions.data(), tolerance, nullptr, nullptr);
      SplineCurveDef def = SplineCurveDef::from_source(&fitter, &box);
      ASSERT_NE(def.implementation(), nullptr);
      const Interval *piece = fitter.piece_interval(0);
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(fitter.piece_interval(1), nullptr);
      // The ends are points of the circle just outside the box: within a few times the fit's
      // deviation of it.
      for (double t : {piece->low, piece->high}) {
        Point3 p;
        def.point_at(&p, t, 0, 0);
        EXPECT_LT(p.x, 0.0);
        EXPECT_GT(p.x, -2 * tolerance - 4 * g_resolution);
      }
      delete def.split_at(piece->low, nullptr);
      std::unique_ptr<CurveDef> half(def.split_at(piece->high, nullptr));
      ASSERT_NE(half, nullptr);
      Interval r;
      half->param_range(&r, nullptr);
      Point3 middle;
      half->point_at(&middle, 0.5 * (r.low + r.high), 0, 1);
      EXPECT_NEAR(middle.x, 1.0, 2 * tolerance);
      EXPECT_NEAR(middle.y, 0.0, 0.01);
      EXPECT_NEAR(half->length_between(r.low, r.high), k_pi, 8 * tolerance);
    }
  }
}

TEST(IntersectionCurveFitter, CrossingCylindersBreakAtTheSingularPoints) {
  // x^2 + y^2 = 1 and y^2 + z^2 = 1 meet in two ellipses crossing at (0, +-1, 0), where the
  // normals are parallel; the samples run along the ellipse x = z, once with two of them on the
  // singular points, once with the singular points between samples.
  const ConeDef about_z =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  const ConeDef about_x =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(1, 0, 0), Vector3(0, 1, 0));
  const int count = 24;
  const Point3 singular[] = {{0, 1, 0}, {0, -1, 0}};
  const double spacing = 2 * k_pi / count;
  struct CrossingCase {
    const char *name;
    double start;
    int pieces;
  };
  const CrossingCase cases[] = {
      {"samples on the singular points", 0.0, 2},
      {"singular points between samples", 0.1, 3},
  };
  for (const CrossingCase &c : cases) {
    SCOPED_TRACE(c.name);
    Samples s = sample(
        count + 1, c.start, c.start + 2 * k_pi,
        [](double a) { return Point3(std::sin(a), std::cos(a), std::sin(a)); },
        [](double a) { return Vector3(std::cos(a), -std::sin(a), std::cos(a)); });
    IntersectionCurveFitter fitter(&about_z, &about_x, -(count + 1), s.points.data(),
                                   s.directions.data(), 1e-4, nullptr, nullptr);
    SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
    ASSERT_NE(def.implementation(), nullptr);
    Interval r;
    def.param_range(&r, nullptr);
    int pieces = 0;
    for (const Interval *piece = fitter.piece_interval(0); piece != nullptr;
         piece = fitter.piece_interval(++pieces)) {
      SCOPED_TRACE(pieces);
      for (int i = 0; i <= 200; ++i) {
        const double t = piece->interpolate(i / 200.0);
        Point3 p, q;
        def.point_at(&q, t, 0, 1);
        ASSERT_TRUE(std::isfinite(q.x + q.y + q.z));
        double nearest = 10.0;
        for (const Point3 &x : singular) nearest = std::min(nearest, distance(q, x));
        if ((i == 0 || i == 200) && t != r.low && t != r.high) {
          // A piece runs up to a singular point.
          EXPECT_LT(nearest, 1e-3);
          continue;
        }
        if (i == 0 || i == 200) continue;
        // Never through one, and away from them the exact points are on both surfaces.
        EXPECT_GT(nearest, 1e-5);
        if (nearest < 0.1 * spacing) continue;
        def.point_at(&p, t, 0, 0);
        EXPECT_LE(std::fabs(std::hypot(p.x, p.y) - 1.0), g_resolution);
        EXPECT_LE(std::fabs(std::hypot(p.y, p.z) - 1.0), g_resolution);
      }
    }
    EXPECT_EQ(pieces, c.pieces);
  }
}

TEST(IntersectionCurveFitter, ListsThatFitNothingGiveNoCurve) {
  const PlaneDef low = spline_fixture::plane_z0();
  const Point3 root(0, 0, 1);
  const Vector3 normal(0, 0, 1);
  const PlaneDef high(&root, &normal);
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  Samples s = circle_samples(5, -2.5, 2.5);
  struct NothingCase {
    const char *name;
    const SurfaceDef *second;
    int n;
  };
  const NothingCase cases[] = {
      {"one point", &cylinder, 1},
      {"no points", &cylinder, 0},
      {"a ring of one", &cylinder, -1},
      {"surfaces that do not meet", &high, 5},
  };
  for (const NothingCase &c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionCurveFitter fitter(&low, c.second, c.n, s.points.data(), s.directions.data(),
                                   1e-3, nullptr, nullptr);
    SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
    EXPECT_EQ(def.implementation(), nullptr);
    EXPECT_EQ(fitter.piece_interval(0), nullptr);
    EXPECT_EQ(fitter.fitted_spline(), nullptr);
  }
}

TEST(IntersectionCurveFitter, GivenParametersAndStartingPairsAreUsed) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  Samples s = circle_samples(7, -1.5, 1.5);
  std::vector<double> params;
  std::vector<Param2> start;
  for (int i = 0; i < 7; ++i) {
    params.push_back(10.0 + i);
    Param2 uv;
    cylinder.param_of_point(&uv, &s.points[i], nullptr);
    start.push_back(uv);
  }
  IntersectionCurveFitter fitter(&plane, &cylinder, 7, nullptr, nullptr, 1e-5, nullptr,
                                 start.data());
  fitter.set_samples(params.data(), s.points.data(), s.directions.data());
  SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
  ASSERT_NE(def.implementation(), nullptr);
  Interval r;
  def.param_range(&r, nullptr);
  EXPECT_EQ(r.low, 10.0);
  EXPECT_EQ(r.high, 16.0);
  // The given samples are on the curve, so they stay where they are at their parameters.
  for (int i = 0; i < 7; ++i) {
    Point3 p;
    def.point_at(&p, params[i], 0, 1);
    EXPECT_NEAR3(p, s.points[i], 1e-9);
  }
}

}  // namespace

TEST(IntersectionCurveFitter, OpenListsReachEndsWhereTheSurfacesTouch) {
  // Half of the ellipse x = z of the crossing cylinders, from one singular point to the other:
  // the end samples cannot settle where the normals are parallel, yet the curve reaches them.
  const ConeDef about_z =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  const ConeDef about_x =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(1, 0, 0), Vector3(0, 1, 0));
  for (const double tolerance : {1e-3, 1e-6}) {
    SCOPED_TRACE(tolerance);
    Samples s = sample(
        9, 0.0, k_pi, [](double a) { return Point3(std::sin(a), std::cos(a), std::sin(a)); },
        [](double a) { return Vector3(std::cos(a), -std::sin(a), std::cos(a)); });
    IntersectionCurveFitter fitter(&about_z, &about_x, 9, s.points.data(), s.directions.data(), tolerance, nullptr,
                                   nullptr);
    SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
    ASSERT_NE(def.implementation(), nullptr);
    ASSERT_NE(fitter.piece_interval(0), nullptr);
    EXPECT_EQ(fitter.piece_interval(1), nullptr);
    Interval r;
    def.param_range(&r, nullptr);
    Point3 first, last;
    def.point_at(&first, r.low, 0, 0);
    def.point_at(&last, r.high, 0, 0);
    EXPECT_LT(distance(first, Point3(0, 1, 0)), 1e-12);
    EXPECT_LT(distance(last, Point3(0, -1, 0)), 1e-12);
    for (int i = 1; i < 100; ++i) {
      Point3 p;
      def.point_at(&p, r.interpolate(i / 100.0), 0, 1);
      EXPECT_LE(std::fabs(std::hypot(p.x, p.y) - 1.0), 2 * tolerance);
      EXPECT_LE(std::fabs(std::hypot(p.y, p.z) - 1.0), 2 * tolerance);
    }
  }
}

TEST(IntersectionCurveFitter, ARingNearASpherePoleFitsInOnePiece) {
  // Planes x = offset cut the unit sphere in circles through or close by its parametric poles,
  // where the parameter curve on the sphere turns sharply or jumps: spans there stop halving at
  // the resolution instead of shrinking to nothing.
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 1.0);
  const Vector3 x(1, 0, 0);
  for (const double offset : {0.0, 1e-2, 1e-4}) {
    const Point3 root(offset, 0, 0);
    const PlaneDef plane(&root, &x);
    const double radius = std::sqrt(1.0 - offset * offset);
    for (const double tolerance : {1e-3, 1e-5, 1e-7}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " tolerance " << tolerance);
      Samples s = sample(
          13, 0.0, 2 * k_pi, [&](double a) { return Point3(offset, radius * std::sin(a), radius * std::cos(a)); },
          [](double a) { return Vector3(0, std::cos(a), -std::sin(a)); });
      IntersectionCurveFitter fitter(&sphere, &plane, -13, s.points.data(), s.directions.data(), tolerance, nullptr,
                                     nullptr);
      SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
      ASSERT_NE(def.implementation(), nullptr);
      ASSERT_NE(fitter.piece_interval(0), nullptr);
      EXPECT_EQ(fitter.piece_interval(1), nullptr);
      Interval r;
      def.param_range(&r, nullptr);
      for (int i = 0; i <= 200; ++i) {
        Point3 p;
        Vector3 d;
        def.point_at(&p, r.interpolate(i / 200.0), 0, 1);
        def.derivative_at(&d, r.interpolate(i / 200.0), 0, 1);
        EXPECT_LE(std::fabs(std::hypot(std::hypot(p.x, p.y), p.z) - 1.0), 2 * tolerance);
        EXPECT_LE(std::fabs(p.x - offset), 2 * tolerance);
        // The curve keeps the samples' sense all round.
        EXPECT_GT(d.y * p.z - d.z * p.y, 0.0);
      }
    }
  }
}

TEST(IntersectionCurveFitter, ShallowCrossingsFarOutFitInOnePiece) {
  // The plane x = R cos a cuts the cylinder of radius R about z in the line y = R sin a, where the
  // two meet at the angle a. Far from the origin, and at an angle of a few microradians, the
  // corrected point can settle only to the coordinates' rounding over the angle; the fit still
  // follows the whole line, on both surfaces.
  struct Case {
    double radius, angle;
  };
  const Case cases[] = {{1e5, 1e-4}, {1e3, 1e-5}, {1.0, 1e-6}, {1e4, 3e-6}};
  for (const Case &c : cases) {
    for (const double tolerance : {1e-4, 1e-6}) {
      SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", angle " << c.angle << ", tolerance " << tolerance);
      const ConeDef cylinder =
          spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(c.radius, 0, 0));
      const double x = c.radius * std::cos(c.angle), y = c.radius * std::sin(c.angle);
      const Point3 root(x, 0, 0);
      const Vector3 normal(1, 0, 0);
      const PlaneDef plane(&root, &normal);
      Samples s = sample(
          6, -2.0, 2.0, [&](double z) { return Point3(x, y, z); }, [](double) { return Vector3(0, 0, 1); });
      IntersectionCurveFitter fitter(&plane, &cylinder, 6, s.points.data(), s.directions.data(), tolerance, nullptr,
                                     nullptr);
      SplineCurveDef def = SplineCurveDef::from_source(&fitter, nullptr);
      ASSERT_NE(def.implementation(), nullptr);
      ASSERT_NE(fitter.piece_interval(0), nullptr);
      EXPECT_EQ(fitter.piece_interval(1), nullptr);
      Interval r;
      def.param_range(&r, nullptr);
      for (int i = 0; i <= 100; ++i) {
        Point3 p;
        def.point_at(&p, r.interpolate(i / 100.0), 0, 1);
        EXPECT_LE(std::fabs(p.x - x), tolerance);
        EXPECT_LE(std::fabs(std::hypot(p.x, p.y) - c.radius), tolerance);
        EXPECT_NEAR(p.z, -2.0 + 4.0 * i / 100.0, 1e-3);
      }
    }
  }
}
