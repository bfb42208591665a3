// Any curve as a spline, and the tangent cone and extreme parameters of splines: checked against
// the curves themselves by dense sampling.

#include <memory>

#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"
#include "spline/curves/spl_host.h"
#include "splinelib/spline_library.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"

namespace {

// Converts ellipses, lines and spline pieces to splines and measures them against the source
// curves, then checks the tangent cone and the extreme parameters of spline definitions against
// dense samples, forward and reversed. Raw splines have a single owner: SplineOwner frees the one
// it holds, and its pointer is cleared once a SplineCurveDef has taken the spline over, so that it
// is not freed twice. The ellipse deviation uses the implicit equation and so ignores how the
// spline is parametrised; other checks compare points at equal parameters.
struct SplineOwner {
  explicit SplineOwner(SplineCurveData *d) : data(d) {}
  ~SplineOwner() { spl_host_curve_holder_destroy(&data); }
  SplineCurveData *data;
};

// Largest distance from the spline's samples to the ellipse (x/a)^2 + (y/b)^2 = 1 in z = 0,
// measured along the gradient: exact to first order, which is ample at these distances.
double ellipse_deviation(const SplineCurveData *spline, double a, double b) {
  Interval r;
  SplineCurveData::param_range(r, spline);
  double worst = 0.0;
  for (int i = 0; i <= 1000; ++i) {
    Point3 p;
    SplineCurveData::point_at(p, r.low + (r.high - r.low) * i / 1000.0, spline);
    // f is 0 on the ellipse and g is the length of its gradient, so |f| / g approximates the
    // distance. With a = 2 and b = 1, the point (2.02, 0) gives 0.0201 / 1.01, about 0.0199 for a
    // true distance of 0.02.
    const double f = p.x * p.x / (a * a) + p.y * p.y / (b * b) - 1.0;
    const double g = 2.0 * std::hypot(p.x / (a * a), p.y / (b * b));
    // The equation does not see z, so leaving the plane is measured separately and the larger
    // value counts.
    worst = std::max({worst, std::fabs(f) / g, std::fabs(p.z)});
  }
  return worst;
}

TEST(CurveDefApproximate, EllipseArcsAreExactRationalQuadratics) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef ellipse(&centre, &normal, &major, 0.5);
  const double pi = std::numbers::pi;
  // A very short arc, one within a quadrant, the full turn, an exact quarter turn that starts off
  // the axes, and an arc of 3.5 that is longer than a half-turn and runs past pi.
  const Interval ranges[] = {{0.0, 1e-3}, {0.3, 1.2}, {-pi, pi}, {-1.0, 0.5 * pi - 1.0}, {2.0, 5.5}};
  for (const Interval &range : ranges) {
    SCOPED_TRACE(testing::Message() << range.low << " " << range.high);
    // Starts at a value no error can have, so an output left unwritten fails the check for 0.
    double error = -1.0;
    SplineOwner spline(curve_def_approximate(&ellipse, range, 0.0, &error));
    ASSERT_NE(spline.data, nullptr);
    EXPECT_EQ(error, 0.0);
    Interval r;
    SplineCurveData::param_range(r, spline.data);
    EXPECT_EQ(r.low, range.low);
    EXPECT_EQ(r.high, range.high);
    Point3 start, end, e0, e1;
    SplineCurveData::point_at(start, range.low, spline.data);
    SplineCurveData::point_at(end, range.high, spline.data);
    EXPECT_NEAR3(start, *ellipse.point_at(&e0, range.low, 0, 0), 1e-15);
    EXPECT_NEAR3(end, *ellipse.point_at(&e1, range.high, 0, 0), 1e-15);
    // The semi-axes are the major vector's length 2 and 2 * 0.5 = 1.
    EXPECT_LE(ellipse_deviation(spline.data, 2.0, 1.0), 1e-12);
    // Runs in the ellipse's sense.
    Vector3 d, e;
    // Over the full turn start and end coincide, so the end points cannot tell a spline that runs
    // backwards; the tangent at the start can.
    SplineCurveData::derivative_at(d, range.low, spline.data);
    ellipse.derivative_at(&e, range.low, 0, 0);
    EXPECT_GT(vec3_dot(d, e), 0.0);
  }
}

TEST(CurveDefApproximate, LinesExactSplinePiecesExactEndDataNone) {
  LineDef line;
  line.set_from_velocity(Point3(1, 2, 3), Vector3(0, 2, 0));
  double error = -1.0;
  SplineOwner segment(curve_def_approximate(&line, Interval(-1.0, 2.0), 0.0, &error));
  ASSERT_NE(segment.data, nullptr);
  EXPECT_EQ(error, 0.0);
  for (double t : {-1.0, 0.0, 1.3, 2.0}) {
    Point3 p, q;
    EXPECT_NEAR3(SplineCurveData::point_at(p, t, segment.data), *line.point_at(&q, t, 0, 0), 1e-14);
  }
  for (int reversed : {0, 1}) {
    SCOPED_TRACE(reversed);
    // The 1e-4 given to the definition is its own tolerance. The approximation reports it back as
    // the error, although the piece follows the definition to 1e-12, since cutting adds no error.
    SplineCurveDef def(spline_fixture::open_cubic(), 1e-4, nullptr, nullptr, nullptr, nullptr);
    if (reversed != 0) def.reverse();
    // Reversing negates the parameter, so 0.3 to 0.8 becomes -0.8 to -0.3 and both passes cut the
    // same stretch.
    const Interval range = reversed != 0 ? Interval(-0.8, -0.3) : Interval(0.3, 0.8);
    SplineOwner piece(curve_def_approximate(&def, range, 0.0, &error));
    ASSERT_NE(piece.data, nullptr);
    EXPECT_EQ(error, 1e-4);
    for (int i = 0; i <= 50; ++i) {
      const double s = range.low + (range.high - range.low) * i / 50.0;
      Point3 p, q;
      def.evaluate(s, &q, nullptr, nullptr, 0, 1);
      EXPECT_NEAR3(SplineCurveData::point_at(p, s, piece.data), q, 1e-12);
    }
  }
  const Point3 a(0, 0, 0), b(1, 0, 0);
  const UnitVector3 t(1, 0, 0);
  const Vector3 k(0, 0, 0);
  const EndDataCurveDef ends(&a, &t, &k, &b, &t, &k);
  // A curve known only by its end data has nothing between the ends to approximate, so the result
  // is null even with a tolerance allowed, and no owner is needed.
  EXPECT_EQ(curve_def_approximate(&ends, Interval(0.0, 1.0), 1e-3, &error), nullptr);
}

// Splines of several kinds: plain cubic, rational circle arcs, a straight line.
std::vector<SplineCurveData *> sample_splines() {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0.6, 0.8);
  const Vector3 major(1.5, 0, 0);
  const EllipseDef tilted(&centre, &normal, &major, 0.4);
  LineDef line;
  line.set_from_velocity(Point3(0, 0, 0), Vector3(1, 1, 1));
  // Each caller must take over every pointer in the list. The order matters too, because the
  // tangent cone test keeps its limits in the same order.
  return {spline_fixture::open_cubic(),
          curve_def_approximate(&tilted, Interval(0.2, 1.4), 0.0, nullptr),
          curve_def_approximate(&tilted, Interval(-2.0, 2.5), 0.0, nullptr),
          curve_def_approximate(&line, Interval(0.0, 2.0), 0.0, nullptr)};
}

TEST(SplineTangentCone, HoldsEverySampledTangent) {
  // The long ellipse arc turns through more than a half-turn: its cone is the whole sphere.
  const double widest[] = {std::numbers::pi / 2, std::numbers::pi / 2, std::numbers::pi, 1e-7};
  int which = 0;
  for (SplineCurveData *data : sample_splines()) {
    const double limit = widest[which++];
    SplineOwner owner(data);
    SplineCurveDef def(data, 0.0, nullptr, nullptr, nullptr, nullptr);
    owner.data = nullptr;  // the definition took it
    for (int reversed : {0, 1}) {
      // The same definition serves both passes and is reversed once, on the second.
      if (reversed != 0) def.reverse();
      TangentCone cone;
      def.tangent_cone(&cone, nullptr, 7, nullptr);
      EXPECT_EQ(cone.tag, 7);
      EXPECT_LE(cone.half_angle, limit);
      // Read again in each pass, since reversing changes the parameter range.
      const Interval r = [&] { Interval i; def.param_range(&i, nullptr); return i; }();
      for (int i = 0; i <= 400; ++i) {
        Vector3 d;
        def.evaluate(r.low + (r.high - r.low) * i / 400.0, nullptr, &d, nullptr, 0, 0);
        UnitVector3 u;
        vec3_normalise(u, d);
        // Rounding can lift the product of two unit vectors just above 1, where acos gives NaN and
        // the comparison below would fail.
        const double c = std::min(1.0, vec3_dot(Vector3(u.x, u.y, u.z), Vector3(cone.axis.x, cone.axis.y, cone.axis.z)));
        EXPECT_LE(std::acos(c), cone.half_angle + 1e-12);
      }
    }
  }
}

TEST(SplineExtremeParams, MatchSampledSignChangesOfTheRate) {
  const Vector3 directions[] = {{1, 0, 0}, {0, 1, 0}, {0.3, -0.5, 0.8}, {0, 0, 1}};
  for (SplineCurveData *data : sample_splines()) {
    SplineCurveDef def(data, 0.0, nullptr, nullptr, nullptr, nullptr);
    for (int reversed : {0, 1}) {
      if (reversed != 0) def.reverse();
      Interval r;
      def.param_range(&r, nullptr);
      for (const Vector3 &dir : directions) {
        SCOPED_TRACE(testing::Message() << "reversed " << reversed << " dir " << dir.x << " " << dir.y << " " << dir.z);
        // Sign changes of f' between samples, each with its kind.
        std::vector<std::pair<double, int>> expected;
        const int n = 2000;
        double previous = 0.0;
        for (int i = 0; i <= n; ++i) {
          const double s = r.low + (r.high - r.low) * i / n;
          Vector3 d;
          def.evaluate(s, nullptr, &d, nullptr, 0, 0);
          const double rate = vec3_dot(d, dir);
          // Near-zero rates are skipped without touching previous, so a sample that falls right on
          // an extreme does not hide the sign change between its neighbours.
          if (std::fabs(rate) < 1e-12) continue;
          // The value stored is the first sample past the change, which is why the match below
          // allows one sample step. A rate going from negative to positive means the curve stops
          // falling along dir and starts rising, which is a least value.
          if (i > 0 && previous != 0.0 && (rate > 0) != (previous > 0))
            expected.push_back({s, rate > 0 ? PARAM_NODE_LEAST : PARAM_NODE_GREATEST});
          previous = rate;
        }
        ParamNode *head = def.extreme_params(&dir);
        int count = 0;
        // Lies below any parameter, so the first node passes the check for strictly rising order.
        double last = -1e300;
        for (ParamNode *node = head; node != nullptr; node = node->next, ++count) {
          EXPECT_GT(node->parameter, last);
          last = node->parameter;
          // Surplus nodes must not index past the expected list; a wrong number of nodes is
          // reported by the count check after the loop.
          if (count < static_cast<int>(expected.size())) {
            EXPECT_NEAR(node->parameter, expected[count].first, (r.high - r.low) / n);
            EXPECT_EQ(node->extreme_kind, expected[count].second);
          }
        }
        EXPECT_EQ(count, static_cast<int>(expected.size()));
        param_node_list_free(head);
      }
    }
  }
}

}  // namespace
