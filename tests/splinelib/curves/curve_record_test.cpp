/*
 * Checks curve records derived from other objects and the links between them. One test copies a
 * curve's knots into a new record with another dimension, form and closure, merging close knots;
 * one destroys part of a ring of curves; one takes the knots of a surface direction as a curve.
 * Curves sit in circular next/prev lists, so a curve on its own points to itself. Each test
 * destroys what it made before it expects zero blocks left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

class CurveRecordCreation : public spltest::RecordingAllocator {};

// Multiplicity of every stored knot, in node order.
std::vector<int> multiplicities(const SplCurve *c) {
  std::vector<int> out;
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next)
    out.push_back(spl_knot_multiplicity(n));
  return out;
}

}  // namespace

TEST_F(CurveRecordCreation, CreateLikeRepeatsTheKnotsWithinTheTolerance) {
  // An unclamped cubic of four spans whose knots 1 and 1.0001 lie close together.
  SplCurve *source = make_curve(1, 3, {0, 1, 2, 3, 4, 5, 6},
                                {-2, -1, 0, 1, 1.0001, 2, 3, 4, 5}, 0, false);
  // Kept to show at the end that neither merging nor linking alters the source.
  const std::vector<double> knots = spltest::stored_knots(source);
  struct Case {
    double tolerance;
    std::vector<double> knots;
    std::vector<int> multiplicities;
  };
  const std::vector<Case> cases = {
      {1e-6, knots, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {1e-3, {-2, -1, 0, 1, 1, 2, 3, 4, 5}, {1, 1, 1, 2, 2, 1, 1, 1, 1}},
      // A run is measured from its first value: 1 joins 0, 1.0001 starts the next run and 2
      // joins it.
      {1.0, {-2, -2, 0, 0, 1.0001, 1.0001, 3, 3, 5}, {2, 2, 2, 2, 2, 2, 2, 2, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tolerance);
    for (int rational : {0, 1}) {
      // The form is stored as passed and not derived from the knots: this four-span curve still
      // reports SPL_FORM_BEZIER.
      SplCurve *like = spl_curve_create_like(source, 2, nullptr, nullptr, SPL_FORM_BEZIER,
                                             rational, SPL_CLOSED, c.tolerance);
      ASSERT_NE(like, nullptr);
      EXPECT_EQ(like->dimension, 2);
      EXPECT_EQ(like->degree, 3);
      EXPECT_EQ(like->span_count, 4);
      EXPECT_EQ(like->form, SPL_FORM_BEZIER);
      EXPECT_EQ(like->rational, rational);
      EXPECT_EQ(like->closure, SPL_CLOSED);
      EXPECT_EQ(like->box, nullptr);
      EXPECT_EQ(like->cursor, like->first_node);
      EXPECT_EQ(like->next, like);
      EXPECT_EQ(spltest::stored_knots(like), c.knots);
      EXPECT_EQ(multiplicities(like), c.multiplicities);
      // Every control node has a point of the new width to fill.
      int points = 0;
      // first_node is the first control node, past the phantoms, so this walk meets 3 + 4 = 7
      // nodes while the knot lists above hold 9 entries. A rational point has one more value, its
      // weight.
      for (SplCurveNode *n = like->first_node; n != nullptr; n = n->next, ++points)
        for (int i = 0; i < 2 + rational; ++i) n->point[i] = 1.0;
      EXPECT_EQ(points, 7);
      spl_curve_destroy(&like);
    }
  }
  // Linked into a ring before the given curve; the source is not changed.
  SplCurve *like = spl_curve_create_like(source, 1, source, nullptr, 0, 0, 0, 0.0);
  EXPECT_EQ(like->next, source);
  EXPECT_EQ(source->prev, like);
  EXPECT_EQ(spltest::stored_knots(source), knots);
  // Destroying a member closes the ring around it, which leaves the source alone and pointing to
  // itself.
  spl_curve_destroy(&like);
  EXPECT_EQ(source->next, source);
  EXPECT_EQ(spl_curve_create_like(nullptr, 1, nullptr, nullptr, 0, 0, 0, 0.0), nullptr);
  spl_curve_destroy(&source);
  EXPECT_EQ(blocks_left(), 0u);
}

// A count of 0 still takes the handle, and a count above the ring's size stops once the ring is
// gone. Count 3 destroys the handle and the two curves after it, leaving two of five.
TEST_F(CurveRecordCreation, RingDestroyTakesTheCurvesAfterTheHandleThenTheHandle) {
  struct Case {
    int count;
    int left;  // curves of the ring of five still alive
  };
  for (const Case &c : {Case{0, 4}, Case{1, 4}, Case{3, 2}, Case{5, 0}, Case{9, 0}}) {
    SCOPED_TRACE(c.count);
    std::vector<SplCurve *> ring = {make_curve(1, 1, {0, 1}, {0.0, 1.0})};
    // Each copy goes in after the last one, so ring order equals vector order and ring[5 - c.left]
    // is the first survivor.
    for (int i = 1; i < 5; ++i) ring.push_back(spl_curve_copy(ring[0], nullptr, ring.back()));
    SplCurve *head = ring[0];
    EXPECT_EQ(spl_curve_ring_destroy_n(&head, c.count), 0);
    EXPECT_EQ(head, nullptr);
    // The curves that follow the destroyed ones still form a ring of their own.
    if (c.left > 0) {
      SplCurve *first = ring[5 - c.left];
      SplCurve *m = first;
      // The walk must be back at its start after c.left steps, with the prev links matching on the
      // way.
      for (int i = 0; i < c.left; ++i, m = m->next) EXPECT_EQ(m->next->prev, m);
      EXPECT_EQ(m, first);
      spl_curve_ring_destroy(&first);
    }
    EXPECT_EQ(blocks_left(), 0u);
  }
  SplCurve *none = nullptr;
  EXPECT_EQ(spl_curve_ring_destroy_n(&none, 3), 0);
  EXPECT_EQ(spl_curve_ring_destroy_n(nullptr, 3), 0);
}

TEST_F(CurveRecordCreation, KnotCurvesOfASurfaceDirection) {
  // A biquadratic-by-cubic surface: u boundaries 0, 1, 3; v boundaries 0, 0.5, 0.5, 2 (a double
  // knot, an empty span).
  const int du = 2, dv = 3, nu = 2, nv = 3;
  const std::vector<double> uk = {0, 1, 3}, vk = {0, 0.5, 0.5, 2};
  std::vector<double> points;
  for (int i = 0; i < du + nu; ++i)
    for (int j = 0; j < dv + nv; ++j) {
      points.push_back(i);
      points.push_back(j);
      points.push_back(i * j);
    }
  SplSurface *s = spl_surf_from_arrays(3, 0, du, dv, nu, nv, 1, 1, 0, 0, points.data(), uk.data(),
                                       vk.data());
  ASSERT_NE(s, nullptr);
  // Only v is marked closed, so the closure of a knot curve shows which direction it was read
  // from.
  s->closure_v = SPL_CLOSED;
  struct Case {
    const char *name;
    bool along_u;
    int degree, spans, closure;
    std::vector<double> knots;
    std::vector<int> multiplicities;
  };
  // End boundaries are repeated up to the degree: u stores 2 + 1 + 2 = 5 knots, v stores 3 + 2 + 3
  // = 8. The empty span at 0.5 still counts as one of the three v spans.
  const std::vector<Case> cases = {
      {"u", true, du, nu, SPL_OPEN, {0, 0, 1, 3, 3}, {2, 2, 1, 2, 2}},
      {"v", false, dv, nv, SPL_CLOSED, {0, 0, 0, 0.5, 0.5, 2, 2, 2}, {3, 3, 3, 2, 2, 3, 3, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int dimension : {0, 2}) {
      SplCurve *k = c.along_u ? spl_surf_u_knot_curve(s, dimension)
                              : spl_surf_v_knot_curve(s, dimension);
      ASSERT_NE(k, nullptr);
      // Dimension 0 selects the surface's own, 3 here; a negative one is refused below.
      EXPECT_EQ(k->dimension, dimension == 0 ? 3 : dimension);
      EXPECT_EQ(k->degree, c.degree);
      EXPECT_EQ(k->span_count, c.spans);
      EXPECT_EQ(k->rational, 0);
      EXPECT_EQ(k->closure, c.closure);
      EXPECT_EQ(k->form, SPL_FORM_GENERAL);
      EXPECT_EQ(spltest::stored_knots(k), c.knots);
      EXPECT_EQ(multiplicities(k), c.multiplicities);
      spl_curve_destroy(&k);
    }
    EXPECT_EQ(c.along_u ? spl_surf_u_knot_curve(s, -1) : spl_surf_v_knot_curve(s, -1), nullptr);
    EXPECT_EQ(c.along_u ? spl_surf_u_knot_curve(nullptr, 0) : spl_surf_v_knot_curve(nullptr, 0),
              nullptr);
  }
  spl_surf_destroy(&s);
  EXPECT_EQ(blocks_left(), 0u);
}
