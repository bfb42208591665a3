/*
 * Checks curve_pair_dispatch by comparing its records with crossings counted by sampling or known
 * in closed form. One builder supplies a line, an ellipse, a spline, an end-data curve and a curve
 * of an unknown kind. The tests pass pairs of these, or splines of their own, in and walk the
 * returned linked list. Count and position are checked separately: one helper counts the records,
 * another evaluates both curves at each record's parameters. Lists that come back are released
 * with intersection_list_free, and the one test that changes the global trace state puts it back
 * before it checks anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "curveint/curve_pair_dispatch.h"
#include "curveint/curve_pair_lists.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "tests/curveint/edge_pair_fixtures.h"
#include "tests/support/raised_code.h"

// Global trace switch of the spline code, defined elsewhere. The box test raises its level for two
// calls to see whether any trace is written, so it has to restore the old level.
extern TraceOption trace_spline_curve_data;

namespace {

using namespace edge_pairs;

// A curve of a kind the dispatcher does not know; never evaluated.
class OtherKindCurve final : public CurveDef {
 public:
  CurveDef *clone() const override { return new OtherKindCurve(*this); }
  void transform(const Transform *) override {}
  void reverse() override {}
  Box3 *box_within(Box3 *out, const Box3 *, const Transform *) const override { return out; }
  Box3 *box_over(Box3 *out, const Interval *, const Transform *) const override { return out; }
  Box3 *box_between(Box3 *out, const Point3 *, const Point3 *, const Transform *) const override { return out; }
  TangentCone *tangent_cone(TangentCone *out, const Interval *, int, const Transform *) const override { return out; }
  UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *, const double *) const override { return out; }
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *, const double *) const override { return out; }
  void project_point(const Point3 *, Point3 *, UnitVector3 *, Vector3 *, const double *, double *) const override {}
  double param_of_point(const Point3 *, const double *) const override { return 0.0; }
  void evaluate(double, Point3 *, Vector3 *, Vector3 *, int, int) const override {}
  int is_periodic() const override { return 0; }
  int is_closed() const override { return 0; }
  double period() const override { return 0.0; }
  Interval *param_range(Interval *out, const Box3 *) const override { return out; }
  double length_between(double, double) const override { return 0.0; }
  double param_at_length(double, double) const override { return 0.0; }
  ParamNode *extreme_params(const Vector3 *) const override { return nullptr; }
  int contains_point(const Point3 *, double, const double *, double *) const override { return 0; }
  // The value 7 is cast in, not named. The null-result checks hold only while the dispatcher
  // handles no kind with this value.
  CurveKind kind() const override { return static_cast<CurveKind>(7); }
  const char *kind_name() const override { return "other"; }
  void save() const override {}
  TextWriter *journal_write(TextWriter *writer) const override { return writer; }
  void debug_print(const char *, FILE *) const override {}
};

// Holds the curves by value, so pointers such as &c.line stay valid only as long as the Curves
// object they were taken from.
struct Curves {
  LineDef line;
  EllipseDef ellipse;
  SplineCurveDef spline;
  EndDataCurveDef ends;
  OtherKindCurve other;
};

// A planar cubic over [0, 2] that waves about y = 0 between x = 0 and x = 4.
SplineCurveDef wave() {
  // Five points at degree 3 give two cubic spans, joined at parameter 1.
  // TwoSplinesMeetWhereBothPass samples over this [0, 2] range with a literal 2.0, so another
  // number of points here would need a change there.
  return spline_def({{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 2, 0}, {4, 0, 0}}, 3);
}

// The line is y = 0.3 and the ellipse has half axes 1.5 and 1.5 * 0.5 = 0.75 about (2, 0, 0). The
// analytic test repeats these numbers in its own formulas, so both places must change together.
Curves make_curves() {
  const Point3 origin(0, 0.3, 0), centre(2, 0, 0), start(0, 0, 0);
  const UnitVector3 x_axis(1, 0, 0), z_axis(0, 0, 1), tangent(1, 0, 0);
  const Vector3 major(1.5, 0, 0), zero(0, 0, 0);
  const Point3 end(1, 0, 0);
  return Curves{LineDef(&origin, &x_axis, 1.0), EllipseDef(&centre, &z_axis, &major, 0.5), wave(),
                EndDataCurveDef(&start, &tangent, &zero, &end, &tangent, &zero), OtherKindCurve()};
}

// Every record lies on both curves at its parameters.
void expect_on_both(const CurvePairPoint *list, const CurveDef &a, const CurveDef &b) {
  // An empty list passes without a single check, which is why callers also compare the number of
  // records.
  for (const CurvePairPoint *r = list; r != nullptr; r = r->next) {
    EXPECT_LT(gap(point_on(&a, r->param_a), r->position), 1e-7);
    EXPECT_LT(gap(point_on(&b, r->param_b), r->position), 1e-7);
  }
}

int count(const CurvePairPoint *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// Sign changes of f over dense samples of the inside of the spline's range.
template <typename F>
int sign_changes(const SplineCurveDef &spline, F f) {
  // Steps through the open range: over [0, 2] the samples run from 0.0005 to 1.9995, so a zero
  // exactly at an end is not counted. A value of zero counts as positive, so a curve that only
  // grazes f = 0 from above adds nothing, and two zeros within one step cancel out.
  Interval r;
  spline.param_range(&r, nullptr);
  constexpr int SAMPLES = 4000;
  int changes = 0;
  double previous = f(point_on(&spline, r.low + (r.high - r.low) / SAMPLES));
  for (int i = 2; i < SAMPLES; ++i) {
    const double value = f(point_on(&spline, r.low + (r.high - r.low) * i / SAMPLES));
    if ((value < 0) != (previous < 0)) ++changes;
    previous = value;
  }
  return changes;
}

TEST(CurvePairDispatchTest, PairsWithoutASplineRaise17001AndUnknownKindsGiveNull) {
  Curves c = make_curves();
  const CurveDef *kinds[] = {&c.line, &c.ellipse, &c.spline, &c.ends};
  for (const CurveDef *a : kinds)
    for (const CurveDef *b : kinds) {
      SCOPED_TRACE(testing::Message() << a->kind() << " against " << b->kind());
      // Having a spline in the pair is not enough, since an end-data curve on either side still
      // raises. Of the 16 ordered pairs 5 are solved: line and ellipse with the spline in both
      // orders, and the spline with itself.
      const bool solved = (a->kind() == CURVE_SPLINE || b->kind() == CURVE_SPLINE) && a->kind() != CURVE_END_DATA &&
                          b->kind() != CURVE_END_DATA;
      // Stays null when the call raises, because the assignment is then not reached; the free
      // below therefore also runs on an empty list.
      CurvePairPoint *list = nullptr;
      const int code = raised_code([&] { list = curve_pair_dispatch(a, b, nullptr, g_resolution); });
      EXPECT_EQ(code, solved ? 0 : static_cast<int>(MSG_CURVE_PAIR_UNSUPPORTED));
      intersection_list_free(&list);
    }
  for (const CurveDef *a : kinds) {
    SCOPED_TRACE(a->kind());
    // A stack record makes the pointer non-null before the first call, so the null seen afterwards
    // must have been returned. It must not reach intersection_list_free.
    CurvePairPoint sentinel(nullptr, Point3(0, 0, 0), 0, 0);
    CurvePairPoint *list = &sentinel;
    EXPECT_EQ(raised_code([&] { list = curve_pair_dispatch(a, &c.other, nullptr, g_resolution); }), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(raised_code([&] { list = curve_pair_dispatch(&c.other, a, nullptr, g_resolution); }), 0);
    EXPECT_EQ(list, nullptr);
  }
}

TEST(CurvePairDispatchTest, AnalyticCurvesAgainstASplineInEitherOrderAndSense) {
  Curves c = make_curves();
  const int line_crossings = sign_changes(c.spline, [](const Point3 &p) { return p.y - 0.3; });
  // Negative inside the ellipse and positive outside, so each change of sign is one passage
  // through it.
  const int ellipse_crossings = sign_changes(c.spline, [](const Point3 &p) {
    const double u = (p.x - 2) / 1.5, v = p.y / 0.75;
    return u * u + v * v - 1;
  });
  // Guards against an empty comparison: with no crossings, a dispatcher that found nothing would
  // pass.
  ASSERT_GT(line_crossings, 1);
  ASSERT_GT(ellipse_crossings, 1);
  // Reversal changes the parameters but not the points, so the counts sampled on the forward
  // spline serve for both. The position check then shows whether the parameters returned belong to
  // the reversed curve.
  SplineCurveDef reversed;
  c.spline.reversed_copy(&reversed);
  struct Case {
    const char *name;
    const CurveDef *analytic;
    int crossings;
  };
  const Case cases[] = {{"line", &c.line, line_crossings}, {"ellipse", &c.ellipse, ellipse_crossings}};
  const SplineCurveDef *splines[] = {&c.spline, &reversed};
  for (const Case &k : cases)
    for (const SplineCurveDef *spline : splines) {
      SCOPED_TRACE(testing::Message() << k.name << (spline == &reversed ? " reversed spline" : ""));
      CurvePairPoint *first = curve_pair_dispatch(k.analytic, spline, nullptr, g_resolution);
      EXPECT_EQ(count(first), k.crossings);
      expect_on_both(first, *k.analytic, *spline);
      // With the arguments swapped, param_a must belong to the spline, so the curves are handed to
      // expect_on_both in the swapped order too.
      CurvePairPoint *second = curve_pair_dispatch(spline, k.analytic, nullptr, g_resolution);
      EXPECT_EQ(count(second), k.crossings);
      expect_on_both(second, *spline, *k.analytic);
      intersection_list_free(&first);
      intersection_list_free(&second);
    }
}

TEST(CurvePairDispatchTest, TwoSplinesMeetWhereBothPass) {
  Curves c = make_curves();
  // The same x at every parameter as the wave: the two meet where their y agree at one parameter.
  const SplineCurveDef other = spline_def({{0, 0, 0}, {1, -2, 0}, {2, 2, 0}, {3, -1, 0}, {4, 0, 0}}, 3);
  constexpr int SAMPLES = 4000;
  // Comparing equal parameters is enough because x is the same function on both curves and
  // increases along them, so a common point has one parameter. The differences of the control y
  // values are 0, 4, -4, 3, 0, which gives two sign changes.
  int crossings = 0;
  double previous = 0.0;
  for (int i = 1; i < SAMPLES; ++i) {
    const double t = 2.0 * i / SAMPLES;
    const double difference = point_on(&c.spline, t).y - point_on(&other, t).y;
    if (i > 1 && (difference < 0) != (previous < 0)) ++crossings;
    previous = difference;
  }
  ASSERT_GT(crossings, 0);
  for (int reversed_second : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "reversed second " << reversed_second);
    SplineCurveDef second = other;
    if (reversed_second != 0) second.reverse();
    CurvePairPoint *list = curve_pair_dispatch(&c.spline, &second, nullptr, g_resolution);
    // The curves also share (0, 0, 0) and (4, 0, 0). The sampling leaves both ends out, hence the
    // 2 added: two inner crossings make four records.
    EXPECT_EQ(count(list), crossings + 2) << "the crossings inside and both shared ends";
    expect_on_both(list, c.spline, second);
    intersection_list_free(&list);
  }
}

TEST(CurvePairDispatchTest, NoSplineSearchWhenTheBoxesMiss) {
  Curves c = make_curves();
  // The spline's control points stay within x 0 to 4 and y -2 to 2, so the curve cannot reach this
  // box.
  const Box3 far_away(Point3(10, 10, 10), Point3(11, 11, 11));
  char *text = nullptr;
  size_t size = 0;
  // Collects trace output in memory. The buffer and its size are dependable only after a flush or
  // close, and the buffer must be released with free after the close.
  FILE *trace = open_memstream(&text, &size);
  FILE *old_debug = g_debug_file;
  const int old_level = trace_spline_curve_data.level;
  g_debug_file = trace;
  trace_spline_curve_data.level = 30;
  CurvePairPoint *lists[] = {curve_pair_dispatch(&c.line, &c.spline, &far_away, g_resolution),
                             curve_pair_dispatch(&c.spline, &c.ellipse, &far_away, g_resolution)};
  // The globals are restored before the stream is closed, otherwise g_debug_file would be left
  // pointing at a closed stream for later tests.
  trace_spline_curve_data.level = old_level;
  g_debug_file = old_debug;
  std::fclose(trace);
  EXPECT_EQ(size, 0u) << "the spline intersector was not called: " << text;
  std::free(text);
  for (CurvePairPoint *list : lists) EXPECT_EQ(list, nullptr);
  // The same pair inside a box that holds the meetings finds them.
  const Box3 around(Point3(-1, -3, -1), Point3(5, 3, 1));
  // The control case: the same line and spline do meet, so the null above came from the box and
  // not from the pair.
  CurvePairPoint *inside = curve_pair_dispatch(&c.line, &c.spline, &around, g_resolution);
  EXPECT_NE(inside, nullptr);
  intersection_list_free(&inside);
}

// The search's isolated points come back as crossings or touches by the angle of the tangents: a
// parabola y = x^2 - h against the x axis and against the circle of radius 1 about (0, 1), which
// it touches at the origin for h = 0, bending the same way twice as fast.
TEST(CurvePairDispatchTest, IsolatedPointsAreCrossingsOrTouches) {
  const Point3 origin(0, 0, 0), above(0, 1, 0);
  const UnitVector3 x(1, 0, 0), z(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const LineDef axis(&origin, &x, 1.0);
  const EllipseDef circle(&above, &z, &major, 1.0);
  // The middle control point puts the curve at y = -h for x = 0. With h = 0.1 it crosses the axis
  // at x = ±0.316, inside the ±0.5 range. With h = 0, putting y = x^2 into the circle gives x^4 -
  // x^2 = 0: a double root at 0 and the roots ±1, which lie beyond the ends.
  struct Case {
    const char *name;
    const CurveDef *other;
    double h;
    size_t count;
    int relation;
  } cases[] = {{"line, crossing twice", &axis, 0.1, 2, PAIR_CROSSING},
               {"line, touching", &axis, 0.0, 1, PAIR_TOUCHING},
               {"circle, touching", &circle, 0.0, 1, PAIR_TOUCHING}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The parabola from x = -0.5 to 0.5 (short of where it meets the circle again) as a quadratic
    // Bezier curve.
    const SplineCurveDef parabola =
        spline_def({{-0.5, 0.25 - c.h, 0}, {0, -0.25 - c.h, 0}, {0.5, 0.25 - c.h, 0}}, 2);
    CurvePairPoint *list = curve_pair_dispatch(&parabola, c.other, nullptr, 0.0);
    size_t count = 0;
    for (const CurvePairPoint *r = list; r != nullptr; r = r->next, ++count) {
      // An isolated point carries the same relation on both sides, unlike the ends of a coincident
      // piece, where the test below looks only at the side facing the piece.
      EXPECT_EQ(r->relation_before, c.relation);
      EXPECT_EQ(r->relation_after, c.relation);
    }
    EXPECT_EQ(count, c.count);
    intersection_list_free(&list);
  }
}

}  // namespace

namespace {

// The x axis against a spline lying along it over part of its length, the box cutting the line's
// copy short or not: in either order the common part is one coincident piece with both its ends.
TEST(CurvePairDispatchTest, ALineAlongPartOfASplineGivesACoincidentPiece) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const LineDef axis(&origin, &x, 1.0);
  const SplineCurveDef straight = spline_def({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 2);
  // The first span lies on the axis up to the point at parameter 1, the second bends away from
  // it, the gap growing with the cube of the distance.
  const SplineCurveDef curved = spline_def({{-1, 0, 0}, {-0.5, 0, 0}, {0, 0, 0}, {0.5, 0, 0}, {1, 1, 0}}, 3);
  // The control x values are symmetric about 0 and parameter 1 is the middle of the range, so this
  // is x = 0. Past it y is the cube of the parameter step: 0.01 further along x the gap is only
  // about 2e-6, hence the loose 1e-2 tolerance below. That tolerance is picked by the exact test
  // c.x1 == bend, so the table must use this variable and not a literal.
  const double bend = point_on(&curved, 1.0).x;
  // Cuts only the low end, as both splines end at x = 1, well short of 3.
  const Box3 cut_low(Point3(-0.5, -2, -1), Point3(3, 2, 1));
  // Its upper side, 0.3, cuts the straight spline but lies past the bend at 0, so the curved piece
  // must end at the bend and not at the box.
  const Box3 cut_inside(Point3(-0.6, -2, -1), Point3(0.3, 2, 1));
  const Box3 inside_straight_span(Point3(-0.8, -2, -1), Point3(bend - 0.2, 2, 1));
  struct Case {
    const char *name;
    const SplineCurveDef *spline;
    const Box3 *box;
    double x0, x1;  // the common part
  } cases[] = {
      {"straight, no box", &straight, nullptr, -1.0, 1.0},
      {"straight, box cutting one end", &straight, &cut_low, -0.5, 1.0},
      {"straight, box inside", &straight, &cut_inside, -0.6, 0.3},
      {"curved, no box", &curved, nullptr, -1.0, bend},
      {"curved, box cutting one end", &curved, &cut_low, -0.5, bend},
      {"curved, box across the bend", &curved, &cut_inside, -0.6, bend},
      {"curved, box inside the straight span", &curved, &inside_straight_span, -0.8, bend - 0.2},
  };
  for (const Case &c : cases)
    for (bool line_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (line_first ? ", line first" : ", spline first"));
      const CurveDef *a = line_first ? static_cast<const CurveDef *>(&axis) : c.spline;
      const CurveDef *b = line_first ? static_cast<const CurveDef *>(c.spline) : &axis;
      CurvePairPoint *list = curve_pair_dispatch(a, b, c.box, g_resolution);
      // Must be an ASSERT, since the lines below dereference both the first and the second record.
      ASSERT_EQ(count(list), 2);
      EXPECT_EQ(list->relation_after, PAIR_COINCIDENT);
      EXPECT_EQ(list->next->relation_before, PAIR_COINCIDENT);
      expect_on_both(list, *a, *b);
      // Sorts the two ends by x, so the check does not depend on which end the list gives first.
      const double lo = std::fmin(list->position.x, list->next->position.x);
      const double hi = std::fmax(list->position.x, list->next->position.x);
      EXPECT_NEAR(lo, c.x0, 1e-6);
      // Where the curved spline leaves the axis its gap grows with the cube: the end is placed
      // as well as the resolution allows.
      EXPECT_NEAR(hi, c.x1, c.spline == &curved && c.x1 == bend ? 1e-2 : 1e-6);
      intersection_list_free(&list);
    }
}

}  // namespace
