/*
 * Checks the search for zeros of a scalar function of one parameter against functions whose roots
 * are known in advance. The helper search samples the function at the given cuts, runs
 * search_interval on each neighbouring pair and then finish_solutions once. Its linked list of
 * solutions is copied into Found values, which expect_found compares in order. Other tests call
 * the single steps of the search directly: the walk along a zero stretch, the one-step root and
 * extremum models, and the march away from a root. Solutions and the abort code live in the
 * relation, so an independent run needs a fresh one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "pointeval/evaluation/point_relation.h"
#include "pointeval/relations/relation_constants.h"
#include "tests/pointeval/evaluation/relation_test_support.h"

using relation_fixture::FunctionRelation;
using relation_fixture::polynomial_with_roots;

namespace {

struct Found {
  double t;
  double end;  // g_unset_double for a point solution
  // Sign of the function on either side of the solution; equal values mean it touches zero without
  // crossing.
  int before, after;
};

std::vector<Found> solutions_of(const PointRelation &relation) {
  std::vector<Found> out;
  for (const RelationSolution *s = relation.solutions; s != nullptr; s = s->next)
    out.push_back(Found{s->record->t, s->end != nullptr ? s->end->t : g_unset_double,
                        s->kind_before, s->kind_after});
  return out;
}

// Searches [low, high] cut at the given inner samples, then finishes.
std::vector<Found> search(FunctionRelation &relation, std::vector<double> cuts) {
  std::vector<PointRecord *> samples;
  for (const double t : cuts) samples.push_back(relation.sample(t));
  // Neighbouring intervals share a sample, so a root lying on a cut is met from both sides and
  // must still come out once.
  for (size_t i = 0; i + 1 < samples.size(); ++i) relation.search_interval(samples[i], samples[i + 1]);
  relation.finish_solutions();
  // The samples are gone before the solutions are read, so no solution may refer to them.
  for (PointRecord *r : samples) delete r;
  return solutions_of(relation);
}

// A failed size check returns from this helper only, which keeps the indexing below within both
// vectors; the calling test carries on.
void expect_found(const std::vector<Found> &found, const std::vector<Found> &expected) {
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(found[i].t, expected[i].t, 1e-6);
    if (expected[i].end == g_unset_double) {
      EXPECT_EQ(found[i].end, g_unset_double);
    } else {
      EXPECT_NEAR(found[i].end, expected[i].end, 1e-6);
    }
    EXPECT_EQ(found[i].before, expected[i].before);
    EXPECT_EQ(found[i].after, expected[i].after);
  }
}

constexpr int P = SIDE_POSITIVE;
constexpr int N = SIDE_NOT_POSITIVE;
// Stands both for the missing end of a point solution and for a derivative or step that is not
// supplied.
constexpr double U = g_unset_double;

TEST(RelationSearch, RootsOfPolynomials) {
  struct Case {
    const char *name;
    FunctionRelation::Function f;
    std::vector<double> cuts;
    std::vector<Found> expected;
  };
  // The expected sides follow from the factors. For roots 0.2, 0.5, 0.5, 0.9 the product is
  // positive at 0, turns negative at 0.2, stays negative through the double root and is positive
  // again after 0.9. Cutting at 0.5 puts a sample exactly on the double root. A side is
  // undetermined where the range ends at the solution.
  const Case cases[] = {
      {"a straight crossing", polynomial_with_roots({0.5}, -2.0), {0.0, 1.0}, {{0.5, U, P, N}}},
      {"a touching root", polynomial_with_roots({0.4, 0.4}), {0.0, 1.0}, {{0.4, U, P, P}}},
      {"a touching root from below", polynomial_with_roots({0.7, 0.7}, -3.0), {0.0, 1.0},
       {{0.7, U, N, N}}},
      {"a root at the start", polynomial_with_roots({0.0}), {0.0, 1.0},
       {{0.0, U, SIDE_UNDETERMINED, P}}},
      {"two roots hidden between samples", polynomial_with_roots({0.3, 0.6}), {0.0, 1.0},
       {{0.3, U, P, N}, {0.6, U, N, P}}},
      {"a simple, a double and a simple root", polynomial_with_roots({0.2, 0.5, 0.5, 0.9}),
       {0.0, 1.0}, {{0.2, U, P, N}, {0.5, U, N, N}, {0.9, U, N, P}}},
      {"the same cut into pieces", polynomial_with_roots({0.2, 0.5, 0.5, 0.9}),
       {0.0, 0.35, 0.5, 0.77, 1.0}, {{0.2, U, P, N}, {0.5, U, N, N}, {0.9, U, N, P}}},
      {"a function that vanishes", [](double, double *v, double *d1,
                                       double *d2) { *v = *d1 = *d2 = 0.0; },
       {0.0, 1.0}, {{0.0, 1.0, SIDE_UNDETERMINED, SIDE_UNDETERMINED}}},
      {"no root", polynomial_with_roots({1.5, 1.7}), {0.0, 1.0}, {}},
  };
  // The widest band is the hard one for double roots: (t - 0.4)^2 stays below 1e-6 for 1e-3 on
  // either side of 0.4, yet the result must be a single point within 1e-6 of the root.
  for (const double tolerance : {g_resolution, 1e-11, 1e-6}) {
    SCOPED_TRACE(tolerance);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      FunctionRelation relation(c.f);
      relation.tolerance = tolerance;
      expect_found(search(relation, c.cuts), c.expected);
      EXPECT_EQ(relation.abort_code, RELATION_ABORT_NONE);
    }
  }
}

TEST(RelationSearch, ARootAtBothEndsOfThePeriodIsListedOnce) {
  const double period = 2 * std::numbers::pi;
  // The roots are at shift, pi + shift and 2 pi + shift. A nonzero shift pushes one end root just
  // outside the range and the other just inside, so the two copies no longer sit exactly on the
  // ends.
  for (const double shift : {0.0, 1e-9, -1e-9}) {
    SCOPED_TRACE(shift);
    FunctionRelation relation(
        [shift](double t, double *v, double *d1, double *d2) {
          *v = std::sin(t - shift);
          *d1 = std::cos(t - shift);
          *d2 = -std::sin(t - shift);
        },
        period);
    const std::vector<Found> found = search(relation, {0.0, 2.0, 4.0, period});
    // One of the two copies of the root at the period's ends stays, whichever the closure keeps.
    ASSERT_EQ(found.size(), 2u);
    int at_pi = 0, at_ends = 0;
    for (const Found &f : found) {
      if (std::fabs(f.t - (std::numbers::pi + shift)) < 1e-9) ++at_pi;
      // The remainder takes off whole periods, so a copy near 0 and one near 2 pi both count here.
      if (std::fabs(std::remainder(f.t - shift, period)) < 1e-8) ++at_ends;
    }
    EXPECT_EQ(at_pi, 1);
    EXPECT_EQ(at_ends, 1);
  }
}

TEST(RelationSearch, BandStepWithoutDerivatives) {
  // The step limit is a global, restored on the last line. The checks between are all EXPECT,
  // since a fatal one would return early and leave the changed limit to later tests.
  const double saved = g_relation_max_step;
  g_relation_max_step = 0.25;
  EXPECT_DOUBLE_EQ(relation_band_step(1.0, U, U, 1e-6, U), RELATION_BAND_STEP_SCALE * 0.25);
  EXPECT_DOUBLE_EQ(relation_band_step(1.0, U, U, 1e-6, 0.1),
                   std::fmin(RELATION_BAND_STEP_SCALE * 0.1, 0.25));
  // With the limit at a tenth of g_resolution, the lower bound on the step wins over the limit.
  g_relation_max_step = 0.1 * g_resolution;
  EXPECT_DOUBLE_EQ(relation_band_step(1.0, U, U, 1e-6, U), g_resolution);
  // Along a slope the step is where the line leaves the band, scaled.
  g_relation_max_step = 10.0;
  // From value 0 with slope 2, a band of 1e-3 is left after 1e-3 / 2 = 0.5e-3.
  EXPECT_NEAR(relation_band_step(0.0, 2.0, U, 1e-3, U), RELATION_BAND_STEP_SCALE * 0.5e-3, 1e-15);
  g_relation_max_step = saved;
}

TEST(RelationSearch, WalkAlongAPieceAndMergeIntoIt) {
  // Zero on [0.3, 0.6], cubic on either side.
  auto f = [](double t, double *v, double *d1, double *d2) {
    const double x = t < 0.3 ? t - 0.3 : t > 0.6 ? t - 0.6 : 0.0;
    *v = x * x * x;
    *d1 = 3 * x * x;
    *d2 = 6 * x;
  };
  FunctionRelation relation(f);
  PointRecord *a = relation.sample(0.3);
  PointRecord *b = relation.sample(0.6);
  // Null with no abort means the walk reached b without leaving the band.
  EXPECT_EQ(relation.walk_root(a, b), nullptr);
  EXPECT_EQ(relation.abort_code, RELATION_ABORT_NONE);
  PointRecord *beyond = relation.sample(0.9);
  PointRecord *left = relation.walk_root(a, beyond);
  ASSERT_NE(left, nullptr);
  // The cubic is so flat next to 0.6 that it leaves the band only some way beyond it, so no exact
  // exit is expected.
  EXPECT_GT(left->t, 0.6);
  EXPECT_FALSE(left->in_band(relation.tolerance));
  // Two point solutions on the same piece become the piece.
  PointRecord *middle = relation.sample(0.45);
  relation.search_interval(a, middle);
  relation.search_interval(middle, b);
  relation.finish_solutions();
  const std::vector<Found> found = solutions_of(relation);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].t, 0.3, 1e-9);
  EXPECT_NEAR(found[0].end, 0.6, 1e-9);
  delete a;
  delete b;
  delete beyond;
  delete middle;
}

TEST(RelationSubsearch, OneStepModels) {
  {
    FunctionRelation line(polynomial_with_roots({0.37}, 2.0));
    PointRecord *a = line.sample(0.0);
    PointRecord *b = line.sample(1.0);
    // Taking the two samples has already counted as evaluations.
    line.evaluations = 0;
    const PointRecord *r = line.find_bracketed_root(a, b);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->t, 0.37, 1e-15);
    EXPECT_EQ(r->flag, RECORD_BRACKETED_ROOT);
    EXPECT_EQ(line.evaluations, 1);
    delete a;
    delete b;
  }
  {
    FunctionRelation bowl([](double t, double *v, double *d1, double *d2) {
      *v = (t - 0.3) * (t - 0.3) + 1.0;
      *d1 = 2 * (t - 0.3);
      *d2 = 2.0;
    });
    PointRecord *a = bowl.sample(0.0);
    PointRecord *b = bowl.sample(1.0);
    bowl.evaluations = 0;
    // The slopes -0.6 at 0 and 1.4 at 1 put the minimum at 0.3. Its value is 1, so an extremum is
    // returned even when it is no root.
    const PointRecord *r = bowl.find_extremum(a, b);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->t, 0.3, 1e-12);
    EXPECT_EQ(r->flag, RECORD_TANGENTIAL);
    EXPECT_LE(bowl.evaluations, 2);
    delete a;
    delete b;
  }
  {
    // Same sign at both ends: the touching point of a double root, none for a monotone run.
    FunctionRelation touching(polynomial_with_roots({0.5, 0.5}));
    PointRecord *a = touching.sample(0.46);
    PointRecord *b = touching.sample(1.0);
    // The function falls at 0.46 and rises at 1.0, so a minimum lies between; from 0.6 on it only
    // rises.
    const PointRecord *r = touching.find_one_sided(a, b);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->t, 0.5, 1e-9);
    PointRecord *c = touching.sample(0.6);
    EXPECT_EQ(touching.find_one_sided(c, b), nullptr);
    delete a;
    delete b;
    delete c;
  }
}

// An evaluation that gives up: every search stops at once and reports it.
TEST(RelationSearch, AnAbortStopsTheSearch) {
  int calls = 0;
  FunctionRelation relation(polynomial_with_roots({0.2, 0.5, 0.5, 0.9}));
  PointRecord *a = relation.sample(0.0);
  PointRecord *b = relation.sample(1.0);
  // This relation cannot produce records, so the interval's ends are sampled from another one.
  struct Stopping final : PointRelation {
    explicit Stopping(int *calls_) : calls(calls_) {}
    PointRecord *evaluate(double) override {
      ++*calls;
      abort_code = RELATION_ABORT_STOP;
      return nullptr;
    }
    int *calls;
  } stopping(&calls);
  stopping.search_interval(a, b);
  EXPECT_EQ(stopping.abort_code, RELATION_ABORT_STOP);
  // A second call would mean that the null record had not ended the search.
  EXPECT_LE(calls, 1);
  EXPECT_EQ(stopping.solutions, nullptr);
  delete a;
  delete b;
}

}  // namespace

namespace {

TEST(RelationSearch, WalksToATargetAndMarchesAway) {
  auto f = [](double t, double *v, double *d1, double *d2) {
    const double x = t < 0.3 ? t - 0.3 : t > 0.6 ? t - 0.6 : 0.0;
    *v = x * x * x;
    *d1 = 3 * x * x;
    *d2 = 6 * x;
  };
  FunctionRelation piece(f);
  PointRecord *r = piece.sample(0.4);
  struct Case {
    double target;
    double low, high;  // where the answer lies
    bool at_target;
  };
  // Starting from 0.4 on the zero stretch [0.3, 0.6], the targets 0.9 and 0.0 lie beyond its ends,
  // so the walk stops outside the band on the way; 0.5 is reached exactly.
  const Case cases[] = {{0.9, 0.6, 0.9, false}, {0.0, 0.0, 0.3, false}, {0.5, 0.5, 0.5, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    const PointRecord *out = piece.walk_root_to(r, c.target);
    ASSERT_NE(out, nullptr);
    EXPECT_GE(out->t, c.low);
    EXPECT_LE(out->t, c.high);
    EXPECT_EQ(out->in_band(piece.tolerance), c.at_target);
    if (!c.at_target) {
      // The exit must lie close to the band's edge, not a full step beyond it.
      EXPECT_LE(std::fabs(out->value), RELATION_EXIT_BAND_FACTOR * piece.tolerance);
    }
  }
  // The result can be the starting record itself, so deleting both would free it twice.
  EXPECT_EQ(piece.walk_root_to(r, 0.4), r);
  delete r;

  // Away from a while |f| grows: up to the level, or to where it stops growing.
  FunctionRelation rising(polynomial_with_roots({0.0}));
  PointRecord *a = rising.sample(0.0);
  PointRecord *b = rising.sample(0.1);
  const PointRecord *x = rising.march_while_growing(a, b, 1.0, U);
  ASSERT_NE(x, nullptr);
  EXPECT_GE(x->value, 1.0);
  FunctionRelation turning(polynomial_with_roots({0.3, 0.3}, -1.0));
  PointRecord *c = turning.sample(0.0);
  PointRecord *d = turning.sample(0.1);
  // |f| drops from 0.09 at 0 to 0.04 at 0.1, so it is not growing even at the start. The march
  // must stop there instead of passing the root at 0.3 and climbing towards the level 10.
  const PointRecord *y = turning.march_while_growing(c, d, 10.0, U);
  ASSERT_NE(y, nullptr);
  EXPECT_LE(std::fabs(y->value), std::fabs(d->value));
  for (PointRecord *s : {a, b, c, d}) delete s;
}

}  // namespace
