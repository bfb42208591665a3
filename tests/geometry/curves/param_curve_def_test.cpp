// Parameter-space curve handles: sense and offset per handle over a shared implementation, ranges,
// splits of open and periodic curves in either sense, the spline-curve kind, copy on write, boxes
// and the type name.

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/curves/param_curve_def.h"
#include "geometry/curves/spline_param_curve_impl.h"
#include "geometry/spline/handle_param_curve_impl.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/runtime/output_capture.h"

namespace {

constexpr double PI = std::numbers::pi;
// A cylinder of radius 1 about the z axis: u is the height and v the angle, so (0.5, 0.2) is the
// point (cos 0.2, sin 0.2, 0.5).
const ConeDef k_cylinder =
    spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));

double uv_distance(const Param2 &a, const Param2 &b) { return std::hypot(a.u - b.u, a.v - b.v); }

// The returned pointer is dereferenced at once, so this is only for handles that have an
// implementation or for calls expected to raise before returning.
Param2 at(const ParamCurveDef &def, double s) {
  Param2 uv;
  return *def.uv_at(&uv, s);
}

TEST(ParamCurveDef, SharedHandlesKeepTheirOwnSenseAndOffset) {
  // Sense and offset live in the handle, so reversing or shifting makes a new handle on the same
  // implementation and copies no curve data. That is why the count below is 3, one for each
  // handle.
  const ParamCurveDef plain(param_curve_fixture::open_cubic(), 1e-3, &k_cylinder);
  ParamCurveDef reversed;
  plain.reversed_copy(&reversed);
  const ParamVec2 d(0.25, -2.0);
  ParamCurveDef moved;
  plain.shifted(&moved, &d);
  ASSERT_EQ(plain.implementation(), reversed.implementation());
  ASSERT_EQ(plain.implementation(), moved.implementation());
  EXPECT_EQ(plain.implementation()->reference_count, 3);
  for (double s : {0.0, 0.2, 0.5, 0.93, 1.0}) {
    SCOPED_TRACE(s);
    EXPECT_LT(uv_distance(at(reversed, -s), at(plain, s)), 1e-15);
    const Param2 p = at(plain, s), q = at(moved, s);
    EXPECT_NEAR(q.u - p.u, d.du, 1e-15);
    EXPECT_NEAR(q.v - p.v, d.dv, 1e-15);
    ParamVec2 dp, dq, dr, d2p, d2r;
    plain.evaluate(s, nullptr, &dp, &d2p);
    moved.derivative_at(&dq, s);
    reversed.evaluate(-s, nullptr, &dr, &d2r);
    // A constant offset vanishes on differentiation and a reversal only flips the sign of the
    // first derivative, so these comparisons can be exact, while the shifted points need a small
    // tolerance.
    EXPECT_EQ(dq.du, dp.du);
    EXPECT_EQ(dq.dv, dp.dv);
    EXPECT_EQ(dr.du, -dp.du);
    EXPECT_EQ(dr.dv, -dp.dv);
    EXPECT_EQ(d2r.du, d2p.du);
    EXPECT_EQ(d2r.dv, d2p.dv);
  }
  ParamCurveDef back;
  moved.shifted_back(&back, &d);
  EXPECT_LT(uv_distance(at(back, 0.3), at(plain, 0.3)), 1e-15);
}

TEST(ParamCurveDef, RangeAndPeriodFollowTheSense) {
  // Reversal maps s to -s, so the range [1, 3] becomes [-3, -1]: the ends are negated and also
  // change places to keep low below high.
  ParamCurveDef def(param_curve_fixture::segment(0, 0, 1, 1, 1.0, 3.0), 0.0, nullptr);
  def.reverse();
  Interval range;
  def.param_range(&range);
  EXPECT_EQ(range.low, -3.0);
  EXPECT_EQ(range.high, -1.0);
  EXPECT_EQ(def.period(), PARAM_CURVE_NO_PERIOD);
  const ParamCurveDef ring(param_curve_fixture::seam_line(0.5), 0.0, nullptr);
  EXPECT_NEAR(ring.period(), 2.0 * PI, 1e-15);
}

TEST(ParamCurveDef, WithoutImplementation) {
  // Without an implementation the plain queries answer null or a default, and only evaluation
  // raises.
  ParamCurveDef empty;
  EXPECT_EQ(empty.spline(), nullptr);
  EXPECT_EQ(empty.surface(), nullptr);
  EXPECT_EQ(empty.fit_tolerance(), PARAM_CURVE_DEFAULT_TOLERANCE);
  EXPECT_EQ(empty.split_at(0.5, nullptr), nullptr);
  EXPECT_EQ(empty.offset().du, PARAM_CURVE_DEFAULT_OFFSET);
  EXPECT_EQ(raised_code([&] { at(empty, 0.0); }), MSG_PCURVE_EVALUATION_FAILED);
}

// Splitting an open curve: the piece holds the part before s, the handle the part after, each
// running over its share of the range through the same points.
TEST(ParamCurveDef, SplitOfAnOpenCurveInEitherSense) {
  for (int reversed : {0, 1}) {
    SCOPED_TRACE(reversed);
    ParamCurveDef original(param_curve_fixture::open_cubic(), 1e-3, &k_cylinder);
    const ParamVec2 d(3.0, -1.0);
    // Source and target are the same handle here, so the shift must also work in place.
    original.shifted(&original, &d);
    if (reversed != 0) original.reverse();
    // The split changes the handle it is called on, so it is done on a copy while the original
    // stays whole as the reference for the points.
    ParamCurveDef def(original);
    Interval range;
    def.param_range(&range);
    // The forward range [0, 1] is split at 0.3; the reversed range [-1, 0] is split at -0.7, where
    // the piece takes [-1, -0.7] and the handle keeps [-0.7, 0].
    const double s = range.low + 0.3 * (range.high - range.low);
    // The caller owns the returned piece, hence the unique_ptr.
    std::unique_ptr<ParamCurveDef> piece(def.split_at(s, nullptr));
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->implementation(), nullptr);
    ASSERT_NE(def.implementation(), nullptr);
    // The original shares the implementation, so the split has to move to a private one before
    // cutting anything.
    EXPECT_NE(def.implementation(), original.implementation());
    Interval before, after;
    piece->param_range(&before);
    def.param_range(&after);
    EXPECT_NEAR(before.low, range.low, 1e-12);
    EXPECT_NEAR(before.high, s, 1e-12);
    EXPECT_NEAR(after.low, s, 1e-12);
    EXPECT_NEAR(after.high, range.high, 1e-12);
    for (double f : {0.0, 0.4, 1.0}) {
      const double sb = before.low + f * (before.high - before.low);
      const double sa = after.low + f * (after.high - after.low);
      // Points are compared at equal parameters, not at equal fractions, so a split that
      // reparameterized either part would fail. The fractions 0 and 1 include the cut itself.
      EXPECT_LT(uv_distance(at(*piece, sb), at(original, sb)), 1e-12);
      EXPECT_LT(uv_distance(at(def, sa), at(original, sa)), 1e-12);
    }
  }
}

// A periodic curve is opened at s into one period from s: the piece is empty, and every point
// is the point the periodic curve had there (a reversed handle's offset takes the displacement
// of one period).
TEST(ParamCurveDef, SplitOfAPeriodicCurveOpensOnePeriod) {
  for (int reversed : {0, 1}) {
    // The three places are inside the stored range [-pi, pi], on its lower end, and beyond it.
    for (double s : {1.0, -PI, 2.5 * PI}) {
      SCOPED_TRACE(::testing::Message() << "reversed " << reversed << " at " << s);
      ParamCurveDef original(param_curve_fixture::seam_line(0.5), 0.0, &k_cylinder);
      if (reversed != 0) original.reverse();
      ParamCurveDef def(original);
      std::unique_ptr<ParamCurveDef> piece(def.split_at(s, nullptr));
      ASSERT_NE(piece, nullptr);
      // Opening a closed loop at one place cuts nothing off, so the piece comes back as a handle
      // with no implementation, not as a null pointer.
      EXPECT_EQ(piece->implementation(), nullptr);
      ASSERT_NE(def.implementation(), nullptr);
      Interval range;
      def.param_range(&range);
      EXPECT_NEAR(range.low, s, 1e-12);
      EXPECT_NEAR(range.high, s + 2.0 * PI, 1e-12);
      for (double f : {0.0, 0.3, 0.999}) {
        const double x = range.low + f * (range.high - range.low);
        // The expected v follows x without being wrapped into [-pi, pi]: opened at 2.5 pi, the
        // forward curve starts at v = 2.5 pi and not at 0.5 pi.
        EXPECT_LT(uv_distance(at(def, x), Param2(0.5, reversed != 0 ? -x : x)), 1e-12) << x;
      }
      if (reversed != 0 && s == 1.0) {
        // Reversed and opened at 1, the handle must run from v = -1 to -1 - 2 pi. With an offset
        // of -2 pi, the implementation itself supplies -1 + 2 pi down to -1.
        EXPECT_NEAR(def.offset().dv, -2.0 * PI, 1e-12);
      }
    }
  }
}

TEST(ParamCurveDef, MapRangeIsPrivateAndFollowsTheSense) {
  ParamCurveDef def(param_curve_fixture::open_cubic(), 0.0, nullptr);
  def.reverse();
  const ParamCurveDef other(def);
  // The end points are read before the mapping, since the parameters -1 and 0 belong to the old
  // range. Afterwards the same points must appear at 2 and 6, in the same order.
  const Param2 start = at(def, -1.0), end = at(def, 0.0);
  def.map_range(2.0, 6.0);
  EXPECT_NE(def.implementation(), other.implementation());
  Interval range;
  def.param_range(&range);
  EXPECT_NEAR(range.low, 2.0, 1e-14);
  EXPECT_NEAR(range.high, 6.0, 1e-14);
  EXPECT_LT(uv_distance(at(def, 2.0), start), 1e-14);
  EXPECT_LT(uv_distance(at(def, 6.0), end), 1e-14);
  // The other handle still has its reversed range [-1, 0], so the mapping was made on a private
  // copy.
  other.param_range(&range);
  EXPECT_EQ(range.low, -1.0);
}

TEST(ParamCurveDef, TransformGoesThroughTheSharedCache) {
  ParamCurveDef a(param_curve_fixture::open_cubic(), 1e-3, &k_cylinder);
  ParamCurveDef b(a);
  // This handle keeps the first implementation alive after a and b have both left it; without it
  // the raw pointer taken below could dangle.
  const ParamCurveDef untouched(a);
  const ParamCurveImpl *shared = untouched.implementation();
  Transform scale;
  transform_make_scaling(scale, 2.0);
  a.transform(&scale);
  b.transform(&scale);
  EXPECT_NE(a.implementation(), shared);
  // Two handles that shared an implementation and undergo the same transform must share the result
  // too, instead of each getting its own copy.
  EXPECT_EQ(a.implementation(), b.implementation());
  // The tolerance is a length in space, so it grows with the scaling, from 1e-3 to 2e-3.
  EXPECT_EQ(a.fit_tolerance(), 2e-3);
  EXPECT_EQ(shared->fit_tolerance(), 1e-3);
  // The plane curve stays: only the surface and the tolerance move.
  EXPECT_LT(uv_distance(at(a, 0.4), at(untouched, 0.4)), 1e-15);
}

TEST(ParamCurveDef, BoxHoldsTheCurveWithItsTolerance) {
  const ParamVec2 d(1.0, 2.0);
  ParamCurveDef def(param_curve_fixture::open_cubic(), 1e-2, &k_cylinder);
  // The offset belongs to the handle, so a box taken from the implementation alone would miss the
  // curve by (1, 2).
  def.shifted(&def, &d);
  ParamBox box;
  def.box(&box);
  for (int i = 0; i <= 100; ++i) {
    const Param2 uv = at(def, i / 100.0);
    // The cylinder has unit speed in both directions: the margin is at least the tolerance.
    EXPECT_LE(box.u.low, uv.u - 1e-2);
    EXPECT_GE(box.u.high, uv.u + 1e-2);
    EXPECT_LE(box.v.low, uv.v - 1e-2);
    EXPECT_GE(box.v.high, uv.v + 1e-2);
  }
}

// The parameter curves a spline curve carries: copies of its own (SplineCurveDef::param_curve)
// and handles on them.
TEST(ParamCurveDef, OfASplineCurve) {
  SplineCurveDef curve(spline_fixture::open_cubic(), 1e-3, &k_cylinder, nullptr,
                       param_curve_fixture::open_cubic(), nullptr);
  // Reversing the carrying curve makes its own sense differ from that of the stored parameter
  // curve, which the sense checks below depend on.
  curve.reverse();
  // Only the first surface has a parameter curve: 2 finds an empty place, and 3 is no valid
  // number. Both answer null and do not raise.
  EXPECT_EQ(curve.param_curve(2), nullptr);
  EXPECT_EQ(curve.param_curve(3), nullptr);
  // The sign of n selects the sense: 1 runs along the spline curve, -1 against it.
  for (int n : {1, -1}) {
    SCOPED_TRACE(n);
    std::unique_ptr<ParamCurveDef> copy(curve.param_curve(n));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->implementation()->class_name(), SPLINE_PARAM_CURVE_CLASS_NAME);
    // The copy has spline data of its own, so it does not depend on the curve's, unlike the handle
    // made below.
    EXPECT_NE(copy->spline(), curve.param_spline1());
    EXPECT_EQ(copy->fit_tolerance(), 1e-3);
    EXPECT_EQ(copy->surface()->equals(&k_cylinder), 1);
    // Along the curve's own sense for n = 1.
    EXPECT_EQ(copy->is_reversed(), n == 1);
    // This kind refers to the curve's own spline and surface, as the equal pointers show. Its flag
    // reflects only the sign of n, so for n = 1 the copy above is reversed and this handle is not,
    // because the curve was reversed.
    const ParamCurveDef handle(&curve, n);
    EXPECT_STREQ(handle.implementation()->class_name(), HANDLE_PARAM_CURVE_CLASS_NAME);
    EXPECT_EQ(handle.spline(), curve.param_spline1());
    EXPECT_EQ(handle.surface(), curve.surface1());
    EXPECT_EQ(handle.is_reversed(), n < 0);
  }
}

TEST(ParamCurveDef, HandleKindIgnoresShiftAndAppend) {
  SplineCurveDef curve(spline_fixture::open_cubic(), 1e-3, &k_cylinder, nullptr,
                       param_curve_fixture::open_cubic(), nullptr);
  ParamCurveDef handle(&curve, 1);
  const Param2 before = at(handle, 0.5);
  // Had the shift taken effect, the range checked at the end would be [0.25, 1.25] instead of [0,
  // 1].
  handle.implementation()->shift_params(0.25);
  SplineParamCurveImpl other(param_curve_fixture::open_cubic(), 0.0, nullptr);
  handle.implementation()->append(&other);
  const Param2 after = at(handle, 0.5);
  EXPECT_EQ(after.u, before.u);
  EXPECT_EQ(after.v, before.v);
  Interval range;
  handle.param_range(&range);
  EXPECT_EQ(range.low, 0.0);
  EXPECT_EQ(range.high, 1.0);
  // The spline of the other implementation was not taken over, so an ignored append leaves its
  // argument intact.
  EXPECT_NE(other.spline(), nullptr);
}

TEST(ParamCurveDef, HandleKindSplitsThroughTheSplineCurve) {
  SplineCurveDef curve(spline_fixture::open_cubic(), 1e-3, &k_cylinder, nullptr,
                       param_curve_fixture::open_cubic(), nullptr);
  // Handle and original start on one implementation; the original must still answer at 0.2 and 0.7
  // after the split, each of which lies on a different side of the cut.
  const ParamCurveDef original(&curve, 1);
  ParamCurveDef handle(original);
  std::unique_ptr<ParamCurveDef> piece(handle.split_at(0.4, nullptr));
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(piece->implementation(), nullptr);
  EXPECT_STREQ(piece->implementation()->class_name(), HANDLE_PARAM_CURVE_CLASS_NAME);
  Interval before, after;
  piece->param_range(&before);
  handle.param_range(&after);
  EXPECT_NEAR(before.high, 0.4, 1e-12);
  EXPECT_NEAR(after.low, 0.4, 1e-12);
  // Points are held to 1e-9 here, looser than the 1e-12 used for the range ends and for the spline
  // kind's split.
  EXPECT_LT(uv_distance(at(*piece, 0.2), at(original, 0.2)), 1e-9);
  EXPECT_LT(uv_distance(at(handle, 0.7), at(original, 0.7)), 1e-9);
}

// A spline kind under another class name, for the type-name buffer.
class NamedParamCurveImpl final : public SplineParamCurveImpl {
 public:
  explicit NamedParamCurveImpl(std::string name_)
      : SplineParamCurveImpl(param_curve_fixture::open_cubic(), 0.0, nullptr), name(std::move(name_)) {}
  // The pointer refers to the member string, so it is valid only while this object lives and the
  // name is unchanged.
  const char *class_name() const override { return name.c_str(); }
  std::string name;
};

TEST(ParamCurveDef, TypeNameFitsItsBuffer) {
  const std::string kind = PARAM_CURVE_DEF_CLASS_NAME;
  // Both names, the separator and the terminator fill the 40 bytes exactly at this length.
  const std::size_t fills = PARAM_CURVE_TYPE_NAME_BUFFER - 2 - kind.size();
  struct Case {
    std::size_t length;
    bool joined;
  };
  // One character past the exact fit, the second name is dropped whole instead of being cut. The
  // class name then stands alone and is itself cut to 39 characters, which leaves 39 as it is and
  // shortens 60.
  const Case cases[] = {{3, true}, {fills, true}, {fills + 1, false}, {39, false}, {60, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    const std::string name(c.length, 'N');
    // The handle takes over the new implementation; nothing in the test deletes it.
    const ParamCurveDef def(new NamedParamCurveImpl(name));
    const std::string got = def.type_name();
    EXPECT_LE(got.size(), 39u);
    if (c.joined)
      EXPECT_EQ(got, name + PARAM_CURVE_TYPE_NAME_SEPARATOR + kind);
    else
      EXPECT_EQ(got, name.substr(0, 39));
  }
  const ParamCurveDef spline_kind(param_curve_fixture::open_cubic(), 0.0, nullptr);
  EXPECT_EQ(std::string(spline_kind.type_name()),
            std::string(SPLINE_PARAM_CURVE_CLASS_NAME) + PARAM_CURVE_TYPE_NAME_SEPARATOR + kind);
}

TEST(ParamCurveDef, SurfaceParamOfPointStartsFromTheCurve) {
  // The segment has u = 0.5 and v = -1 + 2s, so at s = 0.6 it gives (0.5, 0.2), exactly the
  // parameters of the point below. The starting value is therefore already the answer.
  const ParamCurveDef def(param_curve_fixture::segment(0.5, -1.0, 0.5, 1.0, 0.0, 1.0), 0.0, &k_cylinder);
  const Point3 p(std::cos(0.2), std::sin(0.2), 0.5);
  Param2 uv;
  def.surface_param_of_point(&uv, &p, 0.6);
  EXPECT_LT(uv_distance(uv, Param2(0.5, 0.2)), 1e-12);
}

}  // namespace

namespace {

// The text must be read before the file is closed, because closing a tmpfile deletes it.
std::string debug_text(const ParamCurveDef &def) {
  FILE *file = std::tmpfile();
  param_curve_ref_debug_print(&def, "pc: ", file);
  std::string text = test_stream_contents(file);
  std::fclose(file);
  return text;
}

// The brief print names the surface; the full one prints it. The spline curve of the handle kind
// is printed either way.
TEST(ParamCurveDef, DebugPrintOfBothKinds) {
  ParamCurveDef spline_kind(param_curve_fixture::open_cubic(), 1e-3, &k_cylinder);
  spline_kind.reverse();
  SplineCurveDef curve(spline_fixture::open_cubic(), 1e-3, &k_cylinder, nullptr,
                       param_curve_fixture::open_cubic(), nullptr);
  const ParamCurveDef handle_kind(&curve, 1);
  for (int brief : {1, 0}) {
    SCOPED_TRACE(brief);
    // The option is global and applies to both prints below, so it is set again on each pass.
    opt_param_curve_brief_print.set_int(brief);
    const std::string text = debug_text(spline_kind);
    EXPECT_NE(text.find(SPLINE_PARAM_CURVE_CLASS_NAME), std::string::npos);
    EXPECT_NE(text.find("reversed"), std::string::npos);
    EXPECT_NE(text.find("fit tolerance 0.001"), std::string::npos);
    // The line with the bare surface name must appear in the brief print and be absent from the
    // full one, so both directions are tested by one comparison.
    EXPECT_EQ(text.find("pc: .cone\n") != std::string::npos, brief == 1);
    const std::string handle_text = debug_text(handle_kind);
    EXPECT_NE(handle_text.find(HANDLE_PARAM_CURVE_CLASS_NAME), std::string::npos);
    EXPECT_NE(handle_text.find("surface 1"), std::string::npos);
  }
  // The loop leaves the option at 0; it goes back to 1 here and keeps that value after the test.
  opt_param_curve_brief_print.set_int(1);
  EXPECT_NE(debug_text(ParamCurveDef()).find("no implementation"), std::string::npos);
}

}  // namespace
