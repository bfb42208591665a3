// The spline curve handle: the choice of implementation, reversal, linear extension, splits near
// the ends and of periodic curves, clipping, the type name and the transformed-copy cache.

#include <cstring>
#include <memory>

#include "geometry/spline/exact_spline_curve_impl.h"
#include "geometry/spline/intersection_curve_impl.h"
#include "geometry/spline/surface_curve_impl.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/support/raised_code.h"

namespace {

using spline_fixture::open_cubic;
using spline_fixture::periodic_circle;

// The range is in the sense of the handle: a reversed handle over [0, 1] answers [-1, 0].
Interval range_of(const CurveDef &c) {
  Interval r;
  c.param_range(&r, nullptr);
  return r;
}

Point3 at(const CurveDef &c, double s) {
  Point3 p;
  c.evaluate(s, &p, nullptr, nullptr, 0, 0);
  return p;
}

TEST(SplineCurveDefChoice, ToleranceAndSurfacesChooseTheKind) {
  const PlaneDef plane = spline_fixture::plane_z0();
  const ConeDef cyl = spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  // Only a tolerance of exactly zero gives the exact kind, even with both surfaces present. Any
  // positive value, even 1e-300, gives an intersection curve when there are two surfaces and a
  // surface curve when there are fewer, including none.
  struct Case {
    const char *name;
    double tolerance;
    const SurfaceDef *s1;
    const SurfaceDef *s2;
    const char *class_name;
  } cases[] = {
      {"zero with two surfaces", 0.0, &plane, &cyl, EXACT_SPLINE_CURVE_CLASS_NAME},
      {"tiny with two surfaces", 1e-300, &plane, &cyl, INTERSECTION_CURVE_CLASS_NAME},
      {"first surface only", 1e-3, &plane, nullptr, SURFACE_CURVE_CLASS_NAME},
      {"second surface only", 1e-3, nullptr, &cyl, SURFACE_CURVE_CLASS_NAME},
      {"no surface", 1e-3, nullptr, nullptr, SURFACE_CURVE_CLASS_NAME},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineCurveDef def(open_cubic(), c.tolerance, c.s1, c.s2, nullptr, nullptr);
    ASSERT_NE(def.implementation(), nullptr);
    EXPECT_STREQ(def.implementation()->class_name(), c.class_name);
    // The new handle is the only user of its implementation.
    EXPECT_EQ(def.implementation()->reference_count, 1);
  }
  // A lone second surface lands in the first slots with side 1.
  SplineCurveDef lone(open_cubic(), 1e-3, nullptr, &cyl, nullptr, nullptr);
  auto *impl = static_cast<SurfaceCurveImpl *>(lone.implementation());
  // The side records that the surface came in as the second one, which its slot no longer shows.
  EXPECT_EQ(impl->side, 1);
  ASSERT_NE(impl->surface1, nullptr);
  EXPECT_EQ(impl->surface1->equals(&cyl), 1);
  EXPECT_EQ(impl->surface2, nullptr);
}

TEST(SplineCurveDefReversal, ReversedHandleRunsTheOtherWay) {
  SplineCurveDef forward(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  SplineCurveDef backward;
  forward.reversed_copy(&backward);
  // Reversal belongs to the handle, so both handles use one implementation. They still compare as
  // unequal because their senses differ.
  EXPECT_EQ(backward.implementation(), forward.implementation());
  EXPECT_EQ(forward.equals(&backward), 0);
  const Interval r = range_of(backward);
  EXPECT_EQ(r.low, -1.0);
  EXPECT_EQ(r.high, 0.0);
  for (double s : {0.0, 0.2, 0.55, 1.0}) {
    SCOPED_TRACE(s);
    Point3 p, q;
    Vector3 d, e, k, l;
    forward.evaluate(s, &p, &d, &k, 0, 0);
    // Parameter s of the forward curve is -s of the reversed one, for example 0.2 and -0.2. By the
    // chain rule the first derivative changes sign and the second does not.
    backward.evaluate(-s, &q, &e, &l, 0, 0);
    EXPECT_NEAR3(p, q, 0.0);
    Vector3 negated;
    EXPECT_NEAR3(d, vec3_neg(negated, e), 1e-15);
    EXPECT_NEAR3(k, l, 1e-15);
    EXPECT_NEAR(backward.param_of_point(&p, nullptr), -s, 1e-9);
  }
  // The length stays positive in both senses, since the interval is passed in increasing order
  // each time.
  EXPECT_NEAR(backward.length_between(-1.0, 0.0), forward.length_between(0.0, 1.0), 1e-9);
}

TEST(SplineCurveDefReversal, ReversedClosedCurveAnswersItsLowerEndForItsStart) {
  SplineCurveDef circle(periodic_circle(), 0.0, nullptr, nullptr, nullptr, nullptr);
  circle.reverse();
  const Interval r = range_of(circle);
  const Point3 start = at(circle, r.low);
  // Both ends of the range are the same point, so two answers would fit. Merely negating the lower
  // end of the forward curve would give the upper end of the reversed one, so this pins the
  // choice.
  EXPECT_EQ(circle.param_of_point(&start, nullptr), r.low);
}

TEST(SplineCurveDefExtension, OpenCurveExtendsAlongItsEndTangent) {
  SplineCurveDef def(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  Point3 end;
  Vector3 d1, d2;
  def.evaluate(1.0, &end, &d1, &d2, 0, 0);
  // Dividing by the speed turns a distance into a parameter step, so this one moves the point by
  // half the resolution. With a speed of 3 it would be a sixth of the resolution.
  const double near = 0.5 * g_resolution / vec3_length(d1);
  for (double beyond : {near, 0.25}) {
    SCOPED_TRACE(beyond);
    Point3 p;
    Vector3 e1, e2, step;
    def.evaluate(1.0 + beyond, &p, &e1, &e2, 0, 0);
    Point3 expected;
    point3_add_vec(expected, end, vec3_scale(step, beyond, d1));
    EXPECT_NEAR3(p, expected, 1e-14);
    EXPECT_NEAR3(e1, d1, 0.0);
    // Within the resolution the parameter counts as the end itself and keeps the curve's second
    // derivative. Further out the extension is a straight line, so the second derivative is zero.
    EXPECT_NEAR3(e2, beyond == near ? d2 : g_zero_vector, 0.0);
  }
  Point3 before, start;
  Vector3 s1;
  def.evaluate(0.0, &start, &s1, nullptr, 0, 0);
  def.evaluate(-0.5, &before, nullptr, nullptr, 0, 0);
  Vector3 step;
  Point3 expected;
  // Before the start the step is negative, so the line runs backwards along the start tangent.
  EXPECT_NEAR3(before, point3_add_vec(expected, start, vec3_scale(step, -0.5, s1)), 1e-14);
}

// A curve without spline data has an empty range (low above high): evaluating it raises its code
// rather than clamping to one end and then the other without end.
TEST(SplineCurveDefExtension, ACurveWithoutDataRaisesInsteadOfClampingForEver) {
  SplineCurveDef def(nullptr, 0.0, nullptr, nullptr, nullptr, nullptr);
  Point3 p;
  Vector3 d1, d2;
  EXPECT_EQ(raised_code([&] { def.evaluate(0.5, &p, &d1, &d2, 0, 0); }), MSG_SPLINE_CURVE_EVALUATION_FAILED);
  // Asking for the position alone has to raise as well, not only the request with derivatives.
  EXPECT_EQ(raised_code([&] { def.evaluate(0.5, &p, nullptr, nullptr, 0, 0); }), MSG_SPLINE_CURVE_EVALUATION_FAILED);
}

TEST(SplineCurveDefSplit, NearTheEndsOfAnOpenCurve) {
  SplineCurveDef def(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  SplineCurveImpl *impl = def.implementation();
  // Half the tolerance is close enough for the split to be taken at the end itself, so no sliver
  // is cut off.
  const double near = 0.5 * g_direction_tolerance;
  std::unique_ptr<CurveDef> piece(def.split_at(near, nullptr));
  // Nothing lies before the start, so the returned handle is empty and the curve stays where it
  // was. The second split relies on this, as it needs the whole curve still in place.
  EXPECT_EQ(static_cast<SplineCurveDef *>(piece.get())->implementation(), nullptr);
  EXPECT_EQ(def.implementation(), impl);
  piece.reset(def.split_at(1.0 - near, nullptr));
  // At the far end everything lies before the split, so the implementation moves to the returned
  // handle unchanged and the original handle is left empty.
  EXPECT_EQ(static_cast<SplineCurveDef *>(piece.get())->implementation(), impl);
  EXPECT_EQ(def.implementation(), nullptr);
}

TEST(SplineCurveDefSplit, InteriorSplitKeepsThePartAfterInEitherSense) {
  for (int reversed : {0, 1}) {
    SCOPED_TRACE(reversed);
    SplineCurveDef def(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
    if (reversed != 0) def.reverse();
    SplineCurveDef original(def);  // shares: the split must copy on write
    // Before and after follow the sense of the handle. Reversed, -0.4 is 0.4 on the
    // implementation: the handle keeps [-0.4, 0], which is the implementation's [0, 0.4], and
    // returns [-1, -0.4], which is its [0.4, 1].
    const double s = reversed != 0 ? -0.4 : 0.4;
    std::unique_ptr<CurveDef> piece(def.split_at(s, nullptr));
    const Interval kept = range_of(def), before = range_of(*piece);
    EXPECT_NEAR(kept.low, s, 1e-12);
    EXPECT_NEAR(before.high, s, 1e-12);
    EXPECT_NEAR(before.low, range_of(original).low, 0.0);
    for (double f : {0.1, 0.5, 0.9}) {
      const double a = before.low + f * (before.high - before.low);
      const double b = kept.low + f * (kept.high - kept.low);
      // Splitting does not renumber the pieces, so the same parameter must give the same point on
      // the piece and on the original.
      EXPECT_NEAR3(at(*piece, a), at(original, a), 1e-12);
      EXPECT_NEAR3(at(def, b), at(original, b), 1e-12);
    }
  }
}

TEST(SplineCurveDefSplit, PeriodicCurveOpensIntoOnePeriodStartingThere) {
  const double pi = std::numbers::pi;
  for (int reversed : {0, 1}) {
    // The values pi and -pi name the same point one period apart, yet the opened curve must start
    // at the value asked for: [pi, 3 pi] for the first and [-pi, pi] for the second.
    for (double s : {0.7, -2.0, pi, -pi}) {
      SCOPED_TRACE(testing::Message() << "reversed " << reversed << " at " << s);
      SplineCurveDef def(periodic_circle(), 0.0, nullptr, nullptr, nullptr, nullptr);
      if (reversed != 0) def.reverse();
      // The point is taken before the split, because the split changes the handle.
      const Point3 split_point = at(def, s);
      std::unique_ptr<CurveDef> piece(def.split_at(s, nullptr));
      // One cut opens a closed curve without dividing it, so there is no part before the split and
      // the returned handle is empty.
      EXPECT_EQ(static_cast<SplineCurveDef *>(piece.get())->implementation(), nullptr);
      ASSERT_NE(def.implementation(), nullptr);
      EXPECT_EQ(def.is_periodic(), 0);
      const Interval r = range_of(def);
      EXPECT_NEAR(r.low, s, 1e-12);
      EXPECT_NEAR(r.high - r.low, 2 * pi, 1e-12);
      EXPECT_NEAR3(at(def, r.low), split_point, 1e-12);
      EXPECT_NEAR3(at(def, r.high), split_point, 1e-12);
      // Still the unit circle, and in the same sense.
      for (double f : {0.2, 0.5, 0.8}) {
        const Point3 p = at(def, r.low + f * (r.high - r.low));
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
      }
      Vector3 d;
      def.derivative_at(&d, r.low, 0, 0);
      Vector3 z;
      vec3_cross(z, Vector3(split_point.x, split_point.y, 0), d);
      // The z component of position cross tangent is positive for a counterclockwise run. The
      // forward circle runs that way and the reversed one must give a negative value.
      EXPECT_EQ(z.z > 0, reversed == 0);
    }
  }
}

TEST(SplineCurveDefClip, PeriodicLongIntervalIsWholeAndDisjointOpenIsNull) {
  SplineCurveDef circle(periodic_circle(), 0.0, nullptr, nullptr, nullptr, nullptr);
  // The interval falls short of a full period by half the tolerance. That still counts as the
  // whole curve, so the result remains periodic instead of being opened.
  const Interval long_one(0.0, 2 * std::numbers::pi - 0.5 * g_direction_tolerance);
  std::unique_ptr<CurveDef> whole(curve_def_clip_to_interval(&circle, &long_one));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->is_periodic(), 1);
  SplineCurveDef open(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  const Interval disjoint(2.0, 3.0);
  // Evaluation extends an open curve past its ends, but clipping does not: [2, 3] has nothing in
  // common with [0, 1], so there is no result.
  EXPECT_EQ(curve_def_clip_to_interval(&open, &disjoint), nullptr);
  const Interval inner(0.25, 0.75);
  std::unique_ptr<CurveDef> part(curve_def_clip_to_interval(&open, &inner));
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(range_of(*part).low, 0.25, 1e-12);
  EXPECT_NEAR(range_of(*part).high, 0.75, 1e-12);
}

// An exact curve under a class name of a chosen length, for the type-name buffer.
class NamedImpl final : public SplineCurveImpl {
 public:
  // The pointer is kept without copying the text, so the string must outlive the object and its
  // clones. The strings in the test below are declared before the handles and so are destroyed
  // after them.
  explicit NamedImpl(const char *name) : name_(name) {}
  const char *class_name() const override { return name_; }
  void save() const override {}
  NamedImpl *clone() const override { return new NamedImpl(name_); }
  // The overrides from here on do nothing, as the type name needs only the class name. The
  // evaluation leaves its outputs unset, so this class must not be used where points are read.
  void split(double, const Point3 *, SplineCurveImplPair *) override {}
  void evaluate(double, Point3 *, Vector3 *, Vector3 *, int) const override {}
  TextWriter *journal_write(TextWriter *writer) const override { return writer; }
  const char *name_;
};

TEST(SplineCurveDefTypeName, JoinedWhileItFitsElseCutTo39) {
  const std::string kind = SPLINE_CURVE_DEF_KIND_NAME;
  // The two names and the separator make 39 characters, which with the terminator fill 40. For a
  // kind name of 6 letters this class name would have 31.
  const std::string fits(40 - 3 - kind.size(), 'a');   // lengths + 2 = 39
  const std::string reaches(40 - 2 - kind.size(), 'b');  // lengths + 2 = 40
  const std::string long_name(45, 'c');
  SplineCurveDef a(new NamedImpl(fits.c_str()));
  EXPECT_EQ(std::string(a.kind_name()), fits + SPLINE_CURVE_TYPE_NAME_SEPARATOR + kind);
  SplineCurveDef b(new NamedImpl(reaches.c_str()));
  // One letter more and the joined name no longer fits. The separator and kind are then dropped
  // completely, leaving the class name alone rather than a cut joined text.
  EXPECT_EQ(std::string(b.kind_name()), reaches);
  SplineCurveDef c(new NamedImpl(long_name.c_str()));
  // A class name too long even by itself is cut to its first 39 characters.
  EXPECT_EQ(std::string(c.kind_name()), long_name.substr(0, 39));
}

TEST(SplineCurveDefTransform, HandlesTransformedAlikeShareOneCachedCopy) {
  SplineCurveDef owner(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  // Three handles use one implementation here, so a transform of one may not change it in place.
  SplineCurveDef a(owner), b(owner);
  Transform t;
  transform_make_translation(t, Vector3(0, 0, 2));
  a.transform(&t);
  b.transform(&t);
  EXPECT_EQ(a.implementation(), b.implementation());
  EXPECT_NE(a.implementation(), owner.implementation());
  EXPECT_NE(owner.implementation()->cache, nullptr);
  // The second handle found the copy made for the first, so the list has a single entry.
  EXPECT_EQ(owner.implementation()->cache->next, nullptr);
  // These points are taken now because the owner is emptied below, while its old position is still
  // needed for the last check.
  Point3 p = at(owner, 0.5), q = at(a, 0.5);
  EXPECT_NEAR(q.z - p.z, 2.0, 1e-14);
  // The owner going first leaves the copies valid.
  owner = SplineCurveDef();
  SplineCurveDef dummy;
  a = dummy;
  // After a lets go, b is the only holder of the copy. Its link back was cleared when the original
  // went, so it does not point at a destroyed object.
  EXPECT_EQ(b.implementation()->owner, nullptr);
  EXPECT_NEAR(at(b, 0.5).z - p.z, 2.0, 1e-14);
}

TEST(SplineCurveDefPointTest, PointsOnAndOffTheCurve) {
  SplineCurveDef def(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  def.reverse();
  const Point3 p = at(def, -0.3);
  double param = 0.0;
  EXPECT_EQ(def.contains_point(&p, 0.0, nullptr, &param), 1);
  // The parameter comes back in the sense of the reversed handle, hence negative.
  EXPECT_NEAR(param, -0.3, 1e-8);
  const Point3 off(p.x, p.y, p.z + 1e-3);
  EXPECT_EQ(def.contains_point(&off, 1e-6, nullptr, nullptr), 0);
  // The point was moved by 1e-3, so its distance from the curve is at most that. A tolerance of
  // 2e-3 must therefore accept it, while 1e-6 is too tight.
  EXPECT_EQ(def.contains_point(&off, 2e-3, nullptr, nullptr), 1);
}

}  // namespace
