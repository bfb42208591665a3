// The surface marcher on curves of one surface's parameter plane whose line crossings are closed
// forms: which chains it traces, in which order their points come, how it joins them across
// seams, how it cuts its boxes, and the errors of boxes it cannot resolve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/curves/line_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "runtime/settings/tolerance.h"
#include "surfint/marching/march_constants.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/marching/march_fixtures.h"

namespace {

using namespace march_fixtures;

// The chain's points lie on the curve F = 0 within tol and, seen from centre, turn through one
// full circle in one sense.
void expect_full_turn(const Chain &chain, double cu, double cv, double r) {
  // A closed chain stores its number of points negated, so the sign tells closed from open and
  // -count is the length to loop over. A failing ASSERT here returns from this helper alone; the
  // calling test carries on.
  ASSERT_LT(chain.count, 0);
  const int n = -chain.count;
  ASSERT_GE(n, 4);
  double turned = 0;
  for (int i = 0; i < n; ++i) {
    const Param2 &p = chain.params[i];
    EXPECT_NEAR(std::hypot(p.u - cu, p.v - cv), r, 1e-12);
    if (i == 0) continue;
    const Param2 &q = chain.params[i - 1];
    // atan2 jumps by a full turn where the chain passes the angle pi, and wrap_angle takes that
    // jump out. Going from 3.0 to -3.0 the raw difference is -6.0, but the step the chain really
    // made is about +0.28.
    double step = std::atan2(p.v - cv, p.u - cu) - std::atan2(q.v - cv, q.u - cu);
    step = wrap_angle(step);
    EXPECT_GT(step, 0.0) << "point " << i << " runs back";
    turned += step;
  }
  // The first point is repeated as the last, so the n - 1 steps add up to exactly one turn. A
  // chain that lacked its closing point would fall short of 2 pi, and one traced twice would reach
  // 4 pi.
  EXPECT_NEAR(turned, 2 * PI, 1e-9);
}

// A loop wholly inside the square meets none of its four edges, so the start point is what leads
// the marcher to it. Each case gives one point of the circle, and the cuts through that point turn
// the loop into pieces that can be traced and joined.
TEST(SurfaceMarcher, CircleInsideTheSquareIsOneClosedChainThroughItsStartPoint) {
  struct Case {
    double cu, cv, r, start_angle;
  };
  // The last case starts close to the circle's leftmost point, where the cut through u nearly
  // touches the curve: at angle 3.0 the start has u = 0.102, and that line meets the circle at v =
  // 0.628 and again at v = 0.572.
  const Case cases[] = {{0.5, 0.5, 0.3, PI / 3}, {0.4, 0.55, 0.25, 2.0}, {0.5, 0.5, 0.01, -0.7}, {0.3, 0.6, 0.2, 3.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE("circle about (" + std::to_string(c.cu) + ", " + std::to_string(c.cv) + ")");
    TestSurface square(Sheet::SQUARE, 0, 0);
    CurveProblem problem(&square, circle(c.cu, c.cv, c.r));
    problem.set_start(Param2(c.cu + c.r * std::cos(c.start_angle), c.cv + c.r * std::sin(c.start_angle)));
    Results results;
    results.list = marcher_run(&problem, nullptr);
    ASSERT_EQ(problem.chains.size(), 1u);
    expect_full_turn(problem.chains[0], c.cu, c.cv, c.r);
    // The closed chain comes back to its first point.
    const Param2 &first = problem.chains[0].params.front(), &last = problem.chains[0].params.back();
    // The comparison is exact on purpose: the closing point has to carry the same parameters as
    // the first, not merely close ones.
    EXPECT_EQ(first.u, last.u);
    EXPECT_EQ(first.v, last.v);
    // The start point forced a cut through its u, then one through its v, and was destroyed.
    bool cut_u = false, cut_v = false;
    for (const Param2 &l : problem.lines) {
      // A recorded line keeps its direction code in u (0 for a cut at constant u, 1 for one at
      // constant v) and the cut's value in v. The value is compared exactly, so the cut must pass
      // through the start parameter unchanged.
      cut_u |= l.u == 0 && l.v == problem.start.u;
      cut_v |= l.u == 1 && l.v == problem.start.v;
    }
    EXPECT_TRUE(cut_u);
    EXPECT_TRUE(cut_v);
    EXPECT_TRUE(problem.start_freed);
  }
}

TEST(SurfaceMarcher, ManyCirclesEachGiveOneFullClosedChain) {
  // Circles of every size and place inside the square, started from anywhere on them.
  std::mt19937 random(48);
  // The seed is fixed, so a circle's index in a failure message names the same circle on the next
  // run. The draws are taken in a fixed order; an added or moved draw changes all circles after
  // it.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int count = sanitized_sample_count(300);
  for (int i = 0; i < count; ++i) {
    const double r = 0.001 + 0.45 * unit(random);
    // The centre stays at least r away from each side, which keeps the circle inside the square.
    // With the largest radius, 0.451, both coordinates are left with the range 0.451 to 0.549.
    const double cu = r + (1 - 2 * r) * unit(random), cv = r + (1 - 2 * r) * unit(random);
    const double start_angle = 2 * PI * unit(random);
    SCOPED_TRACE("circle " + std::to_string(i));
    TestSurface square(Sheet::SQUARE, 0, 0);
    CurveProblem problem(&square, circle(cu, cv, r));
    problem.set_start(Param2(cu + r * std::cos(start_angle), cv + r * std::sin(start_angle)));
    Results results;
    results.list = marcher_run(&problem, nullptr);
    ASSERT_EQ(problem.chains.size(), 1u);
    expect_full_turn(problem.chains[0], cu, cv, r);
    // One bad sample is enough to report; without the break, a general fault would print its
    // messages for hundreds of circles.
    if (HasFailure()) break;
  }
}

// The circle spans 0.2 to 0.8 in both parameters, so no edge of the square crosses it. The test
// fixes this as the expected behaviour: whoever calls the marcher has to supply a start point on
// such a loop, or gets an empty result without an error.
TEST(SurfaceMarcher, ClosedLoopTouchingNoLineIsMissedWithoutStartPoint) {
  TestSurface square(Sheet::SQUARE, 0, 0);
  CurveProblem problem(&square, circle(0.5, 0.5, 0.3));
  Results results;
  results.list = marcher_run(&problem, nullptr);
  EXPECT_TRUE(problem.chains.empty());
  EXPECT_EQ(results.list, nullptr);
}

TEST(SurfaceMarcher, CurveCrossingTheBoxIsOneOpenChainInItsOrder) {
  struct Case {
    const char *name;
    PlaneCurve curve;
    double u_first, u_last;  // where the chain enters and leaves the square
  };
  // The expected ends follow from the curves. The steep line v = 3u - 1 enters at v = 0, u = 1/3
  // and leaves at v = 1, u = 2/3. Circles run counter-clockwise, so the arc about the corner goes
  // from (0.7, 0) to (0, 0.7), and the last arc enters at (1, 0.95) and leaves at (1, 0.05), which
  // gives u = 1 at both ends.
  const Case cases[] = {
      {"diagonal", line(0.5, 0.2), 0.0, 1.0},
      {"steep diagonal", line(3.0, -1.0), 1.0 / 3.0, 2.0 / 3.0},
      {"arc about a corner", circle(0.0, 0.0, 0.7), 0.7, 0.0},
      {"arc through two sides", circle(1.0, 0.5, 0.45), 1.0, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface square(Sheet::SQUARE, 0, 0);
    CurveProblem problem(&square, c.curve);
    problem.fit = true;
    Results results;
    results.list = marcher_run(&problem, nullptr);
    ASSERT_EQ(problem.chains.size(), 1u);
    const Chain &chain = problem.chains[0];
    // The top-level box is cut at least once, so the chain has a point inside.
    ASSERT_GE(chain.count, 3);
    EXPECT_NEAR(chain.params.front().u, c.u_first, 1e-12);
    EXPECT_NEAR(chain.params.back().u, c.u_last, 1e-12);
    // Every point lies on the curve and the chain runs along its direction of travel.
    for (int i = 1; i < chain.count; ++i) {
      const Param2 &p = chain.params[i - 1], &q = chain.params[i];
      // The direction is taken at the earlier point, and the chord to the next one must make less
      // than a right angle with it. On a circle that chord turns by half the arc, so the check
      // holds as long as neighbouring points are less than half a turn apart.
      const ParamVec2 d = c.curve.direction(p);
      EXPECT_GT((q.u - p.u) * d.du + (q.v - p.v) * d.dv, 0.0) << "point " << i;
      // Either way of solving the curve may confirm the point, because each one loses accuracy
      // where the curve runs along the line it is solved on. At the leftmost point of the arc
      // through two sides, an error of 1e-16 in u moves v by about 1e-8, more than the tolerance,
      // while solving for u at the given v stays accurate there.
      bool on_curve = false;
      for (double v : c.curve.at_u(q.u)) on_curve |= std::fabs(v - q.v) < 1e-9;
      for (double u : c.curve.at_v(q.v)) on_curve |= std::fabs(u - q.u) < 1e-9;
      EXPECT_TRUE(on_curve) << "point " << i;
    }
    // The record's curve runs from the first point to the last.
    ASSERT_EQ(results.count(), 1);
    EXPECT_NE(results.list->curve, nullptr);
    // This chain starts on the square's outer edge and shares that place with no other chain, so
    // its record has no end point there. The test of the closed seam shows the opposite case.
    EXPECT_EQ(results.list->start, nullptr);
  }
}

TEST(SurfaceMarcher, CirclesCrossingTheSquareGiveOneOpenChainPerArc) {
  std::mt19937 random(4849);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int count = sanitized_sample_count(300);
  int tried = 0;
  for (int i = 0; i < count; ++i) {
    // Centres reach up to 0.3 outside the square and radii run from 0.05 to 0.8, so the samples
    // include circles that cut off a corner, pass through several sides, lie wholly inside or miss
    // the square.
    const double cu = -0.3 + 1.6 * unit(random), cv = -0.3 + 1.6 * unit(random), r = 0.05 + 0.75 * unit(random);
    const PlaneCurve curve = circle(cu, cv, r);
    // Where the circle crosses the square's edges: each arc inside runs from one to another.
    int crossings = 0;
    // Both ends of an edge count as on it, so a circle through an exact corner would be counted on
    // two edges. Each comparison adds 0 or 1. A circle about (0.5, 0.5) with radius 0.6 meets each
    // of the four edges twice: 8 crossings and 4 arcs.
    for (double edge : {0.0, 1.0}) {
      for (double v : curve.at_u(edge)) crossings += v >= 0 && v <= 1;
      for (double u : curve.at_v(edge)) crossings += u >= 0 && u <= 1;
    }
    // Without a crossing the circle is either outside the square or a closed loop within it. Such
    // a loop is not found without a start point, so these samples say nothing about arcs.
    if (crossings == 0) continue;
    ++tried;
    SCOPED_TRACE("circle " + std::to_string(i));
    TestSurface square(Sheet::SQUARE, 0, 0);
    CurveProblem problem(&square, curve);
    Results results;
    results.list = marcher_run(&problem, nullptr);
    // Each arc inside the square has one crossing where it enters and one where it leaves, hence
    // half as many chains as crossings.
    ASSERT_EQ(static_cast<int>(problem.chains.size()), crossings / 2);
    double turned = 0;
    for (const Chain &chain : problem.chains) {
      // Two points are enough here, unlike in the test of single curves: where several arcs share
      // the square, a cut may miss one of them and leave it with just its two boundary points.
      ASSERT_GE(chain.count, 2);
      for (int k = 0; k < chain.count; ++k) {
        const Param2 &p = chain.params[k];
        EXPECT_NEAR(std::hypot(p.u - cu, p.v - cv), r, 1e-12);
        EXPECT_TRUE(p.u >= 0 && p.u <= 1 && p.v >= 0 && p.v <= 1);
        if (k == 0) continue;
        const Param2 &q = chain.params[k - 1];
        const double step = wrap_angle(std::atan2(p.v - cv, p.u - cu) - std::atan2(q.v - cv, q.u - cu));
        EXPECT_GT(step, 0.0) << "point " << k << " runs back";
        turned += step;
      }
    }
    // Part of each circle tried here lies outside the square, so all arcs together turn through
    // less than a full circle. An arc traced twice can push the sum over that bound although each
    // chain looks right by itself.
    EXPECT_LT(turned, 2 * PI);
    if (HasFailure()) break;
  }
  // This guards against a test that passes because nearly all samples were skipped.
  EXPECT_GT(tried, count / 4);
}

TEST(SurfaceMarcher, PeriodicSeamJoinsTheChainsWithParametersRunningOn) {
  // Helices from v = 0 at angle w0 to v = 1 at angle w1, most of them across the seam at pi:
  // first the one from 0.2 to 4.2, then others of every start and turn.
  std::mt19937 random(480);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int count = sanitized_sample_count(200);
  for (int c = 0; c < count; ++c) {
    // A helix turns through 0.3 to 5.8, always less than a full turn, so it meets the seam at most
    // once. Along it v rises linearly from 0 to 1, with slope k = 1 / (w1 - w0); for the first one
    // k is 1/4.
    const double w0 = c == 0 ? 0.2 : -PI + 2 * PI * unit(random);
    const double w1 = c == 0 ? 4.2 : w0 + 0.3 + 5.5 * unit(random);
    const double k = 1 / (w1 - w0);
    SCOPED_TRACE("helix " + std::to_string(c));
    TestSurface cylinder(Sheet::CYLINDER, 1, 1);
    CurveProblem problem(&cylinder, helix(w0, w1));
    Results results;
    // raised_code gives 0 when nothing was raised. Running the marcher through it turns an error
    // on a random helix into a failure that shows its two angles.
    ASSERT_EQ(raised_code([&] { results.list = marcher_run(&problem, nullptr); }), 0) << w0 << " " << w1;
    ASSERT_EQ(problem.chains.size(), 1u);
    const Chain &chain = problem.chains[0];
    ASSERT_GE(chain.count, 3);
    EXPECT_NEAR(chain.params.front().u, w0, 1e-12);
    // The last u is w1 itself, not its value moved back into the box. The first helix passes the
    // seam at 3.14 and ends in the box at 4.2 - 2 pi = -2.08, yet the joined chain has to run on
    // to 4.2.
    EXPECT_NEAR(chain.params.back().u, w1, 1e-12);
    for (int i = 0; i < chain.count; ++i) {
      const Param2 &p = chain.params[i];
      EXPECT_NEAR(p.v, k * (p.u - w0), 1e-12) << "point " << i;
      if (i > 0) {
        // The strict comparison also rules out a seam point that appears twice, once as the end of
        // the first piece and once as the start of the next.
        EXPECT_GT(p.u, chain.params[i - 1].u) << "point " << i;
      }
    }
    if (HasFailure()) break;
  }
}

TEST(SurfaceMarcher, PeriodicSeamClosesTheRingAroundTheCylinder) {
  // Rings of every height, amplitude and phase, so that the seam meets them anywhere.
  std::mt19937 random(4848);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int count = sanitized_sample_count(200);
  for (int i = 0; i < count; ++i) {
    // The mean height m stays between h and 1 - h, so the ring, which swings by h about it, does
    // not leave the cylinder's height range 0 to 1 and closes around it.
    const double h = 0.01 + 0.4 * unit(random), m = h + (1 - 2 * h) * unit(random);
    const double phase = i == 0 ? 0.0 : 2 * PI * unit(random);
    SCOPED_TRACE("ring " + std::to_string(i));
    TestSurface cylinder(Sheet::CYLINDER, 1, 1);
    CurveProblem problem(&cylinder, ring(m, h, phase));
    Results results;
    results.list = marcher_run(&problem, nullptr);
    ASSERT_EQ(problem.chains.size(), 1u);
    const Chain &chain = problem.chains[0];
    ASSERT_LT(chain.count, -2);
    const int n = -chain.count;
    // The ring closes on the surface, but its parameter does not come back: the last point is the
    // first one a whole period further on. This differs from a loop inside the square, where first
    // and last parameters are equal.
    EXPECT_NEAR(chain.params[n - 1].u - chain.params[0].u, 2 * PI, 1e-12);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(chain.params[k].v, m + h * std::cos(chain.params[k].u - phase), 1e-12);
      if (k > 0) {
        EXPECT_GT(chain.params[k].u, chain.params[k - 1].u);
      }
    }
    if (HasFailure()) break;
  }
}

TEST(SurfaceMarcher, ClosedSeamThatIsNotPeriodicSharesOneEndPoint) {
  // Helices across the seam at pi: first the one from 0.2 to 4.2, then others of every start and
  // turn.
  std::mt19937 random(4800);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int count = sanitized_sample_count(100);
  for (int c = 0; c < count; ++c) {
    // Both ends keep a distance of at least 0.1 from the seam: w0 lies between 0.1 and pi - 0.1,
    // and w1 between pi + 0.1 and w0 + 2 pi - 0.2. Each helix therefore crosses the seam exactly
    // once and never makes a full turn.
    const double w0 = c == 0 ? 0.2 : 0.1 + (PI - 0.2) * unit(random);
    const double w1 = c == 0 ? 4.2 : PI + 0.1 + (w0 + 2 * PI - 0.2 - PI - 0.1) * unit(random);
    const double k = 1 / (w1 - w0);
    SCOPED_TRACE("helix " + std::to_string(c));
    TestSurface cylinder(Sheet::CYLINDER, 1, 0);
    // The problem lives on the heap so that the test can destroy it before the results and then
    // count the uses that remain on the shared end point.
    auto problem = std::make_unique<CurveProblem>(&cylinder, helix(w0, w1));
    problem->fit = true;
    Results results;
    results.list = marcher_run(problem.get(), nullptr);
    ASSERT_EQ(problem->chains.size(), 2u);
    // One chain ends at the seam at u = pi, the other starts there at u = -pi.
    const Chain *before = &problem->chains[0], *after = &problem->chains[1];
    // The order of the two chains is left open. The one before the seam starts at w0, which is
    // positive, and the other at -pi, so the sign of the first u tells them apart; the swap
    // exchanges the two pointers and leaves the chains in place.
    if (before->params.front().u < 0) std::swap(before, after);
    EXPECT_NEAR(before->params.front().u, w0, 1e-12);
    EXPECT_NEAR(before->params.back().u, PI, 1e-12);
    EXPECT_NEAR(after->params.front().u, -PI, 1e-12);
    EXPECT_NEAR(after->params.back().u, w1 - 2 * PI, 1e-12);
    ASSERT_EQ(results.count(), 2);
    const SurfaceIntersection *a = results.list, *b = results.list->next;
    // The record may run either way, so the seam may be its start or its end. The checks below
    // make sure that each of the two records has just one end point and that it is the same object
    // in both.
    IntersectionEndPoint *shared = a->end != nullptr ? a->end : a->start;
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared == b->start || shared == b->end);
    EXPECT_TRUE(a->start == nullptr || a->end == nullptr);
    EXPECT_TRUE(b->start == nullptr || b->end == nullptr);
    // At u = pi the unit cylinder has x = -1 and y = 0, and the height is the helix's v there. For
    // the first helix that is (pi - 0.2) / 4, about 0.735.
    EXPECT_NEAR(shared->position.x, -1.0, 1e-12);
    EXPECT_NEAR(shared->position.y, 0.0, 1e-12);
    EXPECT_NEAR(shared->position.z, k * (PI - w0), 1e-12);
    problem.reset();  // the marcher's points give back their uses
    // The two uses left belong to the two result records. The pointer is still valid after the
    // problem is gone because those records hold the end point.
    EXPECT_EQ(shared->use_count, 2);
    if (HasFailure()) break;
  }
}

// A box that refuses to resolve is cut again and again, so the depth limit is what ends the march.
// In raising mode its code comes out; in quiet mode the box at u = 0 is given up and the march
// goes on, which is why the remaining chains start at some u above 0.
TEST(SurfaceMarcher, NestingBeyondTheLimitRaisesOrLosesTheBox) {
  for (int quiet : {0, 1}) {
    SCOPED_TRACE(quiet ? "quiet" : "raising");
    TestSurface square(Sheet::SQUARE, 0, 0);
    CurveProblem problem(&square, line(0.5, 0.2));
    problem.refuse_at_u_low = true;  // the box at the curve's entry never resolves
    problem.quiet = quiet;
    Results results;
    const int code = raised_code([&] { results.list = marcher_run(&problem, nullptr); });
    // Boxes down to the limit are walked; the next level is refused.
    EXPECT_EQ(problem.deepest_walk, MARCH_MAX_DEPTH);
    if (quiet) {
      EXPECT_EQ(code, 0);
      // Only the part away from the lost box is traced.
      for (const Chain &chain : problem.chains) EXPECT_GT(chain.params.front().u, 0.0);
    } else {
      EXPECT_EQ(code, MSG_MARCH_TOO_DEEP);
    }
  }
}

TEST(SurfaceMarcher, TwoSidedProblemTracesTheCurveInBothParameterPlanes) {
  struct Case {
    const char *name;
    PlaneCurve curve;
    double u_first, u_last;
  };
  const Case cases[] = {
      {"diagonal", line(0.5, 0.2), 0.0, 1.0},
      {"arc through two sides", circle(1.0, 0.5, 0.45), 1.0, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface square(Sheet::SQUARE, 0, 0), turned(Sheet::TURNED_SQUARE, 0, 0);
    // The third argument gives the problem its second side: the same square described by other
    // parameters, so that each point has two parameter pairs which a closed form relates.
    CurveProblem problem(&square, c.curve, &turned);
    Results results;
    results.list = marcher_run(&problem, nullptr);
    ASSERT_EQ(problem.chains.size(), 1u);
    const Chain &chain = problem.chains[0];
    ASSERT_GE(chain.count, 3);
    // The two lists run in parallel, and the loop below indexes both with the same i, so a
    // difference in length has to stop the test here.
    ASSERT_EQ(chain.turned_params.size(), chain.params.size());
    EXPECT_NEAR(chain.params.front().u, c.u_first, 1e-12);
    EXPECT_NEAR(chain.params.back().u, c.u_last, 1e-12);
    for (int i = 0; i < chain.count; ++i) {
      const Param2 expected = turned_params(chain.params[i]);
      EXPECT_NEAR(chain.turned_params[i].u, expected.u, 1e-12) << "point " << i;
      EXPECT_NEAR(chain.turned_params[i].v, expected.v, 1e-12) << "point " << i;
      if (i > 0) {
        const ParamVec2 d = c.curve.direction(chain.params[i - 1]);
        EXPECT_GT((chain.params[i].u - chain.params[i - 1].u) * d.du + (chain.params[i].v - chain.params[i - 1].v) * d.dv,
                  0.0)
            << "point " << i;
      }
    }
    // The second side's edges and lines were walked too.
    bool second_side = false;
    // Direction codes 0 and 1 are the u and v of the first side, 2 and 3 those of the second, so a
    // code from 2 upwards shows a line of the second side.
    for (const Param2 &l : problem.lines) second_side |= l.u >= 2;
    EXPECT_TRUE(second_side);
  }
}

// --- records and cuts ------------------------------------------------------------------------

TEST(SurfaceMarcher, SplitKeepsTheHalvesAndMarksTheCutEdges) {
  struct Case {
    const char *name;
    int closed, direction;
    double value;
    bool child0, child1;
    Interval box0, box1;  // of the cut parameter
    int state0, state1;   // child 0's edge after the cut, child 1's edge before it
  };
  const Interval whole(0, 1);
  // A cut inside the box gives two children, and both edges along the cut get state 3. A cut at an
  // end of the box leaves one child with the whole range, whose edge at the cut gets state 2. In
  // the rows with a missing child, its empty interval and its state 0 are placeholders that are
  // not compared.
  const Case cases[] = {
      {"u inside", 0, 0, 0.25, true, true, Interval(0, 0.25), Interval(0.25, 1), 3, 3},
      {"u at the low end", 0, 0, 0.0, false, true, {}, whole, 0, 2},
      {"u at the high end", 0, 0, 1.0, true, false, whole, {}, 2, 0},
      {"v inside: the upper half first", 0, 1, 0.25, true, true, Interval(0.25, 1), Interval(0, 0.25), 3, 3},
      {"v at the low end", 0, 1, 0.0, true, false, whole, {}, 2, 0},
      {"v at the high end", 0, 1, 1.0, false, true, {}, whole, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface square(Sheet::SQUARE, c.closed, 0);
    CurveProblem problem(&square, line(1, 0));
    SurfaceMarcher &m = *problem.marcher;
    // Calling split directly tests the division of the box without any walk along its edges; the
    // problem's curve plays no part.
    m.split(c.direction, c.value);
    ASSERT_EQ(m.children[0] != nullptr, c.child0);
    ASSERT_EQ(m.children[1] != nullptr, c.child1);
    const bool u = c.direction == 0;
    // Child 0 lies below a u cut and above a v cut.
    const int edge0 = u ? MARCH_EDGE_U_HIGH : MARCH_EDGE_V_LOW, edge1 = u ? MARCH_EDGE_U_LOW : MARCH_EDGE_V_HIGH;
    if (c.child0) {
      const Interval &got = u ? m.children[0]->sides[0].box.u : m.children[0]->sides[0].box.v;
      EXPECT_EQ(got.low, c.box0.low);
      EXPECT_EQ(got.high, c.box0.high);
      EXPECT_EQ(m.children[0]->sides[0].edge_states[edge0], c.state0);
      // The child remembers the direction of the cut it came from.
      EXPECT_EQ(m.children[0]->split_code, c.direction);
    }
    if (c.child1) {
      const Interval &got = u ? m.children[1]->sides[0].box.u : m.children[1]->sides[0].box.v;
      EXPECT_EQ(got.low, c.box1.low);
      EXPECT_EQ(got.high, c.box1.high);
      EXPECT_EQ(m.children[1]->sides[0].edge_states[edge1], c.state1);
    }
  }
}

// On a closed side the lines at -pi and pi are one curve on the surface, so walking one of them
// has walked both edges of the box. The cut also opens the side: the kept box must no longer count
// as closed or periodic, or its ends would be joined across the line that has just been cut.
TEST(SurfaceMarcher, CutAtTheEndOfAClosedSideKeepsOneBoxWithBothEdgesWalked) {
  for (double end : {-PI, PI}) {
    SCOPED_TRACE(end);
    TestSurface cylinder(Sheet::CYLINDER, 1, 1);
    CurveProblem problem(&cylinder, ring(0.5, 0.2));
    SurfaceMarcher &m = *problem.marcher;
    m.split(0, end);
    // Which child survives depends on the end that was cut, and the test accepts either, as long
    // as there is only one.
    SurfaceMarcher *kept = m.children[0] != nullptr ? m.children[0] : m.children[1];
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(m.children[0] == nullptr || m.children[1] == nullptr);
    EXPECT_EQ(kept->sides[0].edge_states[MARCH_EDGE_U_LOW], MARCH_EDGE_INNER_WALKED);
    EXPECT_EQ(kept->sides[0].edge_states[MARCH_EDGE_U_HIGH], MARCH_EDGE_INNER_WALKED);
    EXPECT_EQ(kept->sides[0].closed_u, 0);
    EXPECT_EQ(kept->sides[0].periodic_u, 0);
  }
}

TEST(SurfaceMarcher, VerticalCutHandsTheBranchAboveItToTheFirstHalf) {
  struct Case {
    // The cut is made at v = 0.4, and the first half of a v cut is the upper one. The point at 0.8
    // therefore belongs to child 0 and the one at 0.2 to child 1, the reverse of the order of a u
    // cut.
    double v;
    int half;
  };
  for (const Case c : {Case{0.8, 0}, Case{0.2, 1}}) {
    SCOPED_TRACE(c.v);
    TestSurface square(Sheet::SQUARE, 0, 0);
    CurveProblem problem(&square, line(0.0, 5.0));  // no crossing inside the square
    SurfaceMarcher &m = *problem.marcher;
    const Param2 at(0.3, c.v);
    const Point3 p(at.u, at.v, 0);
    MarchCurvePoint *point = m.add_start_point(&p, &at, nullptr, MARCH_POINT_ORDINARY);
    // Branches sit in two separate lists: next_branch links the branches of one curve point, and
    // next links the points a marcher holds. Pushing a branch puts it on the marcher's list, from
    // which the walk hands it to the halves.
    MarchPoint *first = point->branches, *second = first->next_branch;
    m.push_point(first);
    m.push_point(second);
    m.walk_line(1, 0.4);
    ASSERT_NE(m.children[c.half], nullptr);
    EXPECT_EQ(m.children[c.half]->points->owner, point);
    EXPECT_EQ(m.children[1 - c.half]->points, nullptr);
  }
}

TEST(SurfaceMarcher, BranchOnACutGoesToTheHalfItRunsIntoOrToBoth) {
  struct Case {
    const char *name;
    Vector3 tangent;
    int code;
    int half0, half1;  // branches each half receives
    int line_state;
  };
  // An entering branch goes on from the point along its tangent, so it belongs to the half the
  // tangent points into; a leaving branch came from the other side and belongs to the half behind
  // it. A tangent along the cut decides for neither half, and a component of 1e-13 across it still
  // counts as along.
  const Case cases[] = {
      {"entering along across", Vector3(1, 0, 0), MARCH_BRANCH_ENTERING, 0, 1, MARCH_LINE_CROSSING},
      {"leaving along across", Vector3(1, 0, 0), MARCH_BRANCH_LEAVING, 1, 0, MARCH_LINE_CROSSING},
      {"entering against across", Vector3(-1, 0, 0), MARCH_BRANCH_ENTERING, 1, 0, MARCH_LINE_CROSSING},
      {"tangential", Vector3(0, 1, 0), MARCH_BRANCH_ENTERING, 1, 1, MARCH_LINE_TOUCHING},
      {"nearly tangential", Vector3(1e-13, 1, 0), MARCH_BRANCH_LEAVING, 1, 1, MARCH_LINE_TOUCHING},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface square(Sheet::SQUARE, 0, 0);
    CurveProblem problem(&square, line(1, 0));
    SurfaceMarcher &m = *problem.marcher;
    m.split(0, 0.5);
    const Param2 at(0.5, 0.5);
    const Point3 p(0.5, 0.5, 0);
    MarchCurvePoint *point = new MarchCurvePoint(&p, &at, nullptr, MARCH_POINT_ORDINARY);
    const UnitVector3 tangent(c.tangent);
    MarchPoint *branch = new MarchPoint(&tangent, nullptr, nullptr);
    branch->direction_code = c.code;
    point->add_branch(branch, nullptr);
    MarchPoint *other = new MarchPoint(&tangent, nullptr, nullptr);  // keeps the point alive
    point->add_branch(other, nullptr);
    m.push_point(other);
    // The vector across the cut points from child 0 to child 1, here towards larger u. Reversing
    // it would swap the halves.
    const Vector3 across(1, 0, 0);
    march_distribute_point(branch, m.children[0], m.children[1], &across, nullptr);
    int counts[2] = {0, 0};
    for (int h = 0; h < 2; ++h)
      for (MarchPoint *b = m.children[h]->points; b != nullptr; b = b->next) {
        // A branch given to both halves has to be two objects, since each names the marcher that
        // holds it, but both keep the same curve point as owner.
        ++counts[h];
        EXPECT_EQ(b->owner, point);
        EXPECT_EQ(b->marcher, m.children[h]);
        EXPECT_EQ(b->line_state, c.line_state);
      }
    EXPECT_EQ(counts[0], c.half0);
    EXPECT_EQ(counts[1], c.half1);
  }
}

TEST(SurfaceMarcher, StartPointsAreMovedIntoThePeriodsOfTheBox) {
  struct Case {
    double u, expected;
  };
  const double tol = g_direction_tolerance;
  // The first two values lie three periods above and five below 0.5 and are moved back to it. Half
  // a tolerance beyond the seam still counts as inside the box, so those values stay as they are
  // instead of jumping to the opposite end; 1e-6 beyond it is outside and moves by one period.
  const Case cases[] = {{0.5 + 6 * PI, 0.5}, {0.5 - 10 * PI, 0.5}, {PI + 0.5 * tol, PI + 0.5 * tol},
                        {-PI - 0.5 * tol, -PI - 0.5 * tol}, {PI + 1e-6, -PI + 1e-6}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.u);
    TestSurface cylinder(Sheet::CYLINDER, 1, 1);
    CurveProblem problem(&cylinder, ring(0.5, 0.2));
    const Param2 at(c.u, 0.5);
    const Point3 p(std::cos(c.u), std::sin(c.u), 0.5);
    MarchCurvePoint *point = problem.marcher->add_start_point(&p, &at, nullptr, MARCH_POINT_ORDINARY);
    EXPECT_NEAR(point->params[0].u, c.expected, 1e-12);
    EXPECT_EQ(point->params[0].v, 0.5);
    EXPECT_EQ(point->branches->marcher, problem.marcher);
    EXPECT_EQ(point->branches->next_branch->marcher, problem.marcher);
    // Deleting a branch unlinks it from its point, so point->branches then names the second one.
    // These branches were not pushed onto the marcher's list, so the test frees them itself.
    delete point->branches;
    delete point->branches;  // the last branch takes its point with it
  }
}

TEST(SurfaceMarcher, CopyOfACurvePointOutlivesItsSource) {
  const Point3 p(1, 2, 3);
  const Param2 a(0.1, 0.2);
  MarchCurvePoint *source = new MarchCurvePoint(&p, &a, nullptr, MARCH_POINT_JUNCTION);
  source->end_point = new IntersectionEndPoint(p);
  // This hold stands for the source's own use of the end point. The copy made next adds another,
  // which gives the count of 2, and the end of the source takes one away again.
  intersection_end_point_hold(source->end_point);
  MarchCurvePoint *copy = new MarchCurvePoint(*source);
  // Copies of a curve point form a ring through next_copy. With two members each names the other;
  // when the source goes, it must take itself out, so that the copy is left naming itself and not
  // freed memory.
  EXPECT_EQ(source->next_copy, copy);
  EXPECT_EQ(copy->next_copy, source);
  EXPECT_EQ(copy->end_point->use_count, 2);
  MarchPoint *branch = new MarchPoint(nullptr, nullptr, nullptr);
  source->add_branch(branch, nullptr);
  delete branch;  // the source goes with its last branch
  EXPECT_EQ(copy->next_copy, copy);
  EXPECT_EQ(copy->end_point->use_count, 1);
  EXPECT_EQ(copy->params[0].u, 0.1);
  // The copy has no branches that could take it along, so it is deleted directly.
  delete copy;
}

TEST(SurfaceMarcher, BaseJoinTakesOnlyOneSimpleArc) {
  struct Case {
    const char *name;
    Vector3 from_tangent, to_tangent;
    int joined;
  };
  // From (0, 0, 0) to (1, 0, 0).
  const Case cases[] = {
      {"straight", Vector3(1, 0, 0), Vector3(1, 0, 0), 1},
      {"arc through a right angle", Vector3(1, 1, 0), Vector3(1, -1, 0), 1},
      {"shallow arc out of the plane", Vector3(1, 0, 0.2), Vector3(1, 0, -0.2), 1},
      {"arc through more than a right angle", Vector3(1, 2, 0), Vector3(1, -2, 0), 0},
      {"S shape", Vector3(1, 1, 0), Vector3(1, 1, 0), 0},
      {"turning back", Vector3(1, 0, 0), Vector3(-1, 0, 0), 0},
      {"leaving against the chord", Vector3(-1, 0.1, 0), Vector3(-1, -0.1, 0), 0},
  };
  TestSurface square(Sheet::SQUARE, 0, 0);
  CurveProblem problem(&square, line(1, 0));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 a(0, 0, 0), b(1, 0, 0);
    // The points carry no parameters on either side, so the decision rests on their positions and
    // the branches' tangents.
    MarchCurvePoint *pa = new MarchCurvePoint(&a, nullptr, nullptr, 0), *pb = new MarchCurvePoint(&b, nullptr, nullptr, 0);
    const UnitVector3 ta(c.from_tangent), tb(c.to_tangent);
    MarchPoint *from = new MarchPoint(&ta, nullptr, nullptr), *to = new MarchPoint(&tb, nullptr, nullptr);
    pa->add_branch(from, nullptr);
    pb->add_branch(to, nullptr);
    // The qualified name calls the base class's version directly, past any override in the
    // fixture's problem class.
    EXPECT_EQ(problem.MarchProblem::can_join(from, to), c.joined);
    delete from;
    delete to;
  }
}

// A straight line whose derivative is half its true speed: a Newton step towards a point's foot
// on it goes twice as far as it should, so the steps jump back and forth about the foot forever.
class OvershootingLine final : public CurveDef {
 public:
  explicit OvershootingLine(const LineDef &line_) : line(line_) {}
  CurveDef *clone() const override { return new OvershootingLine(*this); }
  void transform(const Transform *t) override { line.transform(t); }
  void reverse() override { line.reverse(); }
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override {
    return line.box_within(out, limit, t);
  }
  Box3 *box_over(Box3 *out, const Interval *range, const Transform *t) const override {
    return line.box_over(out, range, t);
  }
  Box3 *box_between(Box3 *out, const Point3 *a, const Point3 *b, const Transform *t) const override {
    return line.box_between(out, a, b, t);
  }
  TangentCone *tangent_cone(TangentCone *out, const Interval *range, int tag, const Transform *t) const override {
    return line.tangent_cone(out, range, tag, t);
  }
  UnitVector3 *tangent_at_point(UnitVector3 *out, const Point3 *p, const double *guess) const override {
    return line.tangent_at_point(out, p, guess);
  }
  Vector3 *curvature_at_point(Vector3 *out, const Point3 *p, const double *guess) const override {
    return line.curvature_at_point(out, p, guess);
  }
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *tangent, Vector3 *curvature, const double *guess,
                     double *param) const override {
    line.project_point(p, foot, tangent, curvature, guess, param);
  }
  double param_of_point(const Point3 *p, const double *guess) const override { return line.param_of_point(p, guess); }
  void evaluate(double t, Point3 *position, Vector3 *d1, Vector3 *d2, int reserved, int approximate) const override {
    line.evaluate(t, position, d1, d2, reserved, approximate);
    // Only the first derivative is falsified, and only if the caller asked for it; the position
    // stays true. A Newton step divides the remaining distance by the speed, so half the speed
    // doubles the step: a parameter 0.01 too high moves down by 0.02 and ends up 0.01 too low, and
    // the next step undoes it.
    if (d1 != nullptr) vec3_scale_in_place(*d1, 0.5);
  }
  int is_periodic() const override { return 0; }
  int is_closed() const override { return 0; }
  double period() const override { return 0.0; }
  Interval *param_range(Interval *out, const Box3 *limit) const override { return line.param_range(out, limit); }
  double length_between(double t0, double t1) const override { return line.length_between(t0, t1); }
  double param_at_length(double t0, double length) const override { return line.param_at_length(t0, length); }
  ParamNode *extreme_params(const Vector3 *dir) const override { return line.extreme_params(dir); }
  int contains_point(const Point3 *p, double tol, const double *guess, double *param) const override {
    return line.contains_point(p, tol, guess, param);
  }
  CurveKind kind() const override { return line.kind(); }
  const char *kind_name() const override { return line.kind_name(); }
  void save() const override { line.save(); }
  TextWriter *journal_write(TextWriter *writer) const override { return line.journal_write(writer); }
  void debug_print(const char *label, FILE *stream) const override { line.debug_print(label, stream); }

 private:
  LineDef line;
};

// Lets the base class build each line as usual and then puts the overshooting version in its
// place, so the marcher walks its lines over a curve on which projection cannot converge.
class OvershootingLineProblem final : public CurveProblem {
 public:
  using CurveProblem::CurveProblem;
  void make_line_curve(MarchLine *march_line) override {
    MarchProblem::make_line_curve(march_line);
    // The unique_ptr takes over the line that was built and frees it at the end of the function,
    // after its value has been copied into the replacement. The cast relies on the lines of the
    // flat square being straight LineDef curves.
    std::unique_ptr<CurveDef> straight(march_line->curve);
    march_line->curve = new OvershootingLine(*static_cast<LineDef *>(straight.get()));
  }
};

TEST(SurfaceMarcher, ProjectionOntoALineThatNeverSettlesEndsOffTheLine) {
  TestSurface square(Sheet::SQUARE, 0, 0);
  OvershootingLineProblem problem(&square, line(0.0, 5.0));  // no crossing inside the square
  SurfaceMarcher &m = *problem.marcher;
  // On the line u = 0.5, its parameter a little off its position's foot.
  const Param2 at(0.5, 0.31);
  // The position has v = 0.3 while the parameter says 0.31. The mismatch is essential: a
  // projection that started on its foot would have a step of zero and settle at once, whatever the
  // derivative. From 0.31 it goes to 0.29, back to 0.31 and so on.
  const Point3 p(0.5, 0.3, 0);
  MarchCurvePoint *point = m.add_start_point(&p, &at, nullptr, MARCH_POINT_ORDINARY);
  m.push_point(point->branches);
  m.push_point(point->branches->next_branch);
  m.walk_line(0, 0.5);
  // Taken as off the line, both branches go to the half above u = 0.5 (its u is not below).
  ASSERT_NE(m.children[1], nullptr);
  // Both branches of the point are counted by their owner. A point accepted as lying on the line
  // would be treated by how its branches cross it; here the whole point must land in the upper
  // half.
  int in_upper = 0;
  for (MarchPoint *b = m.children[1]->points; b != nullptr; b = b->next) in_upper += b->owner == point;
  EXPECT_EQ(in_upper, 2);
  EXPECT_EQ(m.children[0]->points, nullptr);
}

// --- boxes that cannot be resolved -------------------------------------------------------------

struct BranchPlan {
  int line_state;
  int code;
};

// Resolves a box holding the given singles and at most one curve point with two branches.
// The code raised, with *answer the resolution's answer.
int resolve(const std::vector<BranchPlan> &singles, const std::vector<BranchPlan> &pair, int quiet, int *answer) {
  TestSurface square(Sheet::SQUARE, 0, 0);
  CurveProblem problem(&square, line(1, 0));
  problem.quiet = quiet;
  SurfaceMarcher &m = *problem.marcher;
  std::vector<MarchPoint *> single_branches, pair_branches;
  // Makes one branch with the planned state and direction, attaches it to its curve point and puts
  // it on the marcher's list, so that the box is in the state a walk along its edges would leave
  // behind.
  auto branch = [&](const BranchPlan &plan, MarchCurvePoint *point, const UnitVector3 &t) {
    MarchPoint *b = new MarchPoint(&t, nullptr, nullptr);
    b->line_state = plan.line_state;
    b->direction_code = plan.code;
    point->add_branch(b, nullptr);
    m.push_point(b);
    return b;
  };
  for (size_t i = 0; i < singles.size(); ++i) {
    // The singles stand apart on the edge u = 0, at v = 0.2, 0.4 and 0.6, each with a curve point
    // of its own.
    const Param2 at(0.0, 0.2 + 0.2 * i);
    const Point3 p(at.u, at.v, 0);
    single_branches.push_back(branch(singles[i], new MarchCurvePoint(&p, &at, nullptr, 0), g_x_axis));
  }
  if (!pair.empty()) {
    // At a corner: a touching double point anywhere else on the boundary is cut through.
    const Param2 at(1.0, 1.0);
    const Point3 p(1.0, 1.0, 0);
    MarchCurvePoint *point = new MarchCurvePoint(&p, &at, nullptr, 0);
    // Both branches of the pair share one curve point, which is what makes it a double point.
    for (const BranchPlan &plan : pair) pair_branches.push_back(branch(plan, point, g_x_axis));
  }
  *answer = -1;
  // If the call raises, the assignment does not take place and the answer keeps its -1. The counts
  // must match the arrays: with no singles or no pair the array is empty and must not be read.
  const int code = raised_code([&] {
    *answer = m.resolve_box(static_cast<int>(singles.size()), pair.empty() ? 0 : 1, single_branches.data(),
                           pair_branches.data());
  });
  return code;
}

TEST(SurfaceMarcher, UnresolvableBoxesRaiseTheirCodes) {
  constexpr int T = MARCH_LINE_TOUCHING, C = MARCH_LINE_CROSSING, E = MARCH_LINE_KEPT_AT_END;
  constexpr int IN = MARCH_BRANCH_ENTERING, OUT = MARCH_BRANCH_LEAVING, NONE = MARCH_BRANCH_UNDIRECTED;
  struct Case {
    const char *name;
    std::vector<BranchPlan> singles, pair;
    int code;
  };
  // A box of plain crossings resolves when one branch enters and one leaves. Two entering leave
  // one without a partner, and two leaving offer nothing to start from. With further singles or a
  // double point, some branches have to be touching ones, and the rows vary which of them are.
  const Case cases[] = {
      {"lone crossing single", {{C, IN}}, {}, MSG_MARCH_LONE_SINGLE},
      {"two entering", {{C, IN}, {C, IN}}, {}, MSG_MARCH_ENTERING_UNMATCHED},
      {"two leaving", {{C, OUT}, {C, OUT}}, {}, MSG_MARCH_NO_ENTERING_BRANCH},
      {"leaving and undirected", {{C, OUT}, {C, NONE}}, {}, MSG_MARCH_NO_ENTERING_BRANCH},
      {"three crossing singles", {{C, IN}, {C, OUT}, {C, IN}}, {}, MSG_MARCH_NO_TANGENTIAL_SINGLE},
      {"crossing double point alone", {}, {{C, IN}, {T, OUT}}, MSG_MARCH_PAIR_NOT_TANGENTIAL},
      {"touching single at a crossing double point", {{T, IN}}, {{C, IN}, {C, OUT}}, MSG_MARCH_PAIR_NOT_TANGENTIAL},
      {"crossing single at a crossing double point", {{C, IN}}, {{C, IN}, {C, OUT}}, MSG_MARCH_NO_TANGENTIAL_SINGLE},
      {"touching double point on the boundary", {{C, IN}, {C, OUT}}, {{T, IN}, {T, OUT}}, MSG_MARCH_NO_CUT_DIRECTION},
      {"double point with two leaving", {{C, OUT}, {C, OUT}}, {{C, OUT}, {T, IN}}, MSG_MARCH_NO_ENTERING_BRANCH},
      {"double point with two entering", {{C, IN}, {C, IN}}, {{C, IN}, {T, OUT}}, MSG_MARCH_ENTERING_UNMATCHED},
      // Resolved boxes raise nothing.
      {"one entering, one leaving", {{C, IN}, {C, OUT}}, {}, 0},
      {"two touching of one sense", {{T, IN}, {T, IN}}, {}, 0},
      {"touching double point with a kept single", {{E, IN}, {C, OUT}}, {{T, IN}, {T, OUT}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int answer = 0;
    EXPECT_EQ(resolve(c.singles, c.pair, 0, &answer), c.code);
    // The same box is built anew in quiet mode, where no code may come out. This call overwrites
    // the answer, so the check below concerns the quiet run.
    EXPECT_EQ(resolve(c.singles, c.pair, 1, &answer), 0);
    if (c.code != 0) {
      EXPECT_EQ(answer, 1) << "a quiet error abandons the box";
    }
  }
}

TEST(SurfaceMarcher, MarchRaisesWhenItFindsNoCut) {
  struct Case {
    const char *name;
    int kind;
    int count;  // points placed at (0.5, 0.5)
    int code;
  };
  // The first row fails because a start point of side 1 may be cut through in that side's
  // parameters alone, and this problem has just side 0. In the second row the two singles
  // coincide, so there is no gap between them to put a cut in.
  const Case cases[] = {
      {"start point of the absent side", MARCH_POINT_START_1, 1, MSG_MARCH_NO_CUT_DIRECTION},
      {"two singles at one place", MARCH_POINT_ORDINARY, 2, MSG_MARCH_NO_SPREAD},
  };
  for (const Case &c : cases) {
    for (int quiet : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (quiet ? ", quiet" : ""));
      TestSurface square(Sheet::SQUARE, 0, 0);
      CurveProblem problem(&square, line(0.0, 5.0));
      problem.quiet = quiet;
      for (int i = 0; i < c.count; ++i) {
        const Param2 at(0.5, 0.5);
        const Point3 p(0.5, 0.5, 0);
        MarchCurvePoint *point = problem.marcher->add_start_point(&p, &at, nullptr, c.kind);
        // add_start_point makes a point with two branches; removing the second leaves a single.
        if (point->branch_count() > 1) delete point->branches->next_branch;
        problem.marcher->push_point(point->branches);
      }
      Results results;
      EXPECT_EQ(raised_code([&] { results.list = marcher_run(&problem, nullptr); }), quiet ? 0 : c.code);
      // Neither mode returns a curve, so a quiet failure looks to the caller like a problem
      // without intersections.
      EXPECT_EQ(results.list, nullptr);
    }
  }
}

TEST(SurfaceMarcher, CutsCycleThroughTheDirectionsOfThePresentSides) {
  struct Case {
    bool side0, side1;
    int next[6];  // after the direction codes 0 to 3 and the split codes 4 and 5
  };
  // Codes 0 and 1 belong to side 0, 2 and 3 to side 1. Whether a side is present matters when the
  // step would pass on to the other side: with side 1 absent, 1 leads back to 0, and with side 0
  // absent, 3 leads back to 2. Within a side the step is taken regardless, so 0 leads to 1 even
  // without side 0.
  const Case cases[] = {
      {true, true, {1, 2, 3, 0, 0, 0}},
      {true, false, {1, 0, 3, 0, 0, 0}},
      {false, true, {1, 2, 3, 2, 2, 2}},
  };
  TestSurface square(Sheet::SQUARE, 0, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.side0) + std::to_string(c.side1));
    CurveProblem problem(&square, line(1, 0));
    problem.sides[0].sense = c.side0 ? MARCH_SENSE_ALONG : MARCH_SENSE_ABSENT;
    problem.sides[1].sense = c.side1 ? MARCH_SENSE_ALONG : MARCH_SENSE_ABSENT;
    for (int d = 0; d < 6; ++d) EXPECT_EQ(march_next_direction(d, &problem), c.next[d]) << d;
  }
  // Start points of one side are cut through in that side's parameters only.
  const int kinds[] = {MARCH_POINT_ORDINARY, MARCH_POINT_JUNCTION, MARCH_POINT_CUT_ONCE_0, MARCH_POINT_CUT_ONCE_1,
                       MARCH_POINT_START_0, MARCH_POINT_START_1};
  // Both tables run parallel to kinds. The first two kinds allow cuts in either side; after that,
  // the kinds ending in 0 and 1 take turns, each allowing its own side.
  const bool on_side1[] = {true, true, false, true, false, true};
  const bool on_side0[] = {true, true, true, false, true, false};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(march_kind_allows_side(kinds[i], 0), on_side0[i]) << kinds[i];
    EXPECT_EQ(march_kind_allows_side(kinds[i], 1), on_side1[i]) << kinds[i];
  }
}

TEST(SurfaceMarcher, TraceWritesEveryLevelAndNeedsNoOpenStream) {
  FILE *saved = g_debug_file;
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "stream" : "no stream");
    char *text = nullptr;
    size_t size = 0;
    // open_memstream grows its buffer as the trace is written; text and size are dependable only
    // after a flush or close. In the first pass the stream is null although tracing is on, and the
    // run must cope with that.
    g_debug_file = open ? open_memstream(&text, &size) : nullptr;
    trace_marching.level = 35;
    {
      // The inner block destroys the results and the problem while tracing is still on and the
      // stream is open, so whatever their clean-up writes has a valid target.
      TestSurface square(Sheet::SQUARE, 0, 0);
      CurveProblem problem(&square, circle(0.5, 0.5, 0.3));
      problem.set_start(Param2(0.8, 0.5));
      Results results;
      results.list = marcher_run(&problem, nullptr);
      EXPECT_EQ(problem.chains.size(), 1u);
    }
    trace_marching.level = 0;
    if (!open) continue;
    // Closing completes text and size but leaves the buffer to the caller, who copies it into a
    // string and then frees it.
    std::fclose(g_debug_file);
    const std::string trace(text, size);
    std::free(text);
    for (const char *expected : {"marcher_run", "marched curve", "walk line", "box points", "projection onto line"})
      EXPECT_NE(trace.find(expected), std::string::npos) << expected;
  }
  // Restores the stream shared with other tests. Until here the global may name the stream that
  // was just closed, so an ASSERT inside the loop, which would return early, must not be used.
  g_debug_file = saved;
}

}  // namespace
