/*
 * Drives curve and composite operations with the recording hooks installed and judges them by the
 * ledger of live blocks. One test runs a broad workload, one makes a construction fail at each
 * allocation in turn, and one repeats an edit that replaces shared knot values. A block is held by
 * the ledger from the moment the hook hands it out, so a test must destroy what it made, and
 * return pooled records, before it expects the ledger to be empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "platform/structured_exception.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;
using spltest::make_curve;
using spltest::RecordingAllocator;

namespace {

// Exercises the creators and editors that allocate and free.
void workload() {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(6, 1, rng);
  SplCurve *plain = spltest::random_cubic(4, 0, rng);
  double a = spltest::start_of(c);
  double b = spltest::end_of(c);
  spl_curve_insert_knot(a + 0.3 * (b - a), 2, c, g_spl_tol_param);
  spltest::eval(c, a + 0.5 * (b - a), 3);
  // The removal acts on the knot under the cursor, so the cursor is placed two nodes past the
  // start first.
  c->cursor = c->first_node->next->next;
  spl_curve_remove_knot(c, 1e-9, 1);
  SplCurve *front = spl_curve_split(c, a + 0.6 * (b - a));
  SplCurve *raised = spl_curve_raise_order(plain);
  spl_curve_raise_to_degree(raised, 6);
  SplCurve *piece = spl_curve_piece(a + 0.1, a + 0.2, c);
  spl_curve_to_bezier_spans(plain);
  spl_curve_add_coordinate(plain, 2.0);
  spl_curve_make_rational(plain);
  SplCurve *line = make_curve(1, 1, {0, 1}, {0.0, 1.0});
  SplCurve *cubic = make_curve(1, 3, {0, 1, 3, 2}, {0.0, 2.0});
  spl_curve_make_compatible(line, cubic);
  SplCurve *pooled = spl_curve_pool_get(3, 1, SPL_FORM_BEZIER, 3);
  spl_curve_pool_put(&pooled);
  SplComposite *x = spl_ccurve_create(1);
  // The segments run from 0 to 1, 1 to 2 and 2 to 3, so each begins where the one before it ends.
  for (int i = 0; i < 3; ++i) spl_ccurve_append(x, make_curve(1, 1, {1.0 * i, 1.0 * i + 1}, {0.0, 1.0}));
  SplComposite *part = spl_ccurve_split(x, 1.5);
  spl_ccurve_merge(0.0, part);
  SplCurve *joined = spl_ccurve_to_curve(x);
  spl_curve_ring_destroy(&joined);
  spl_ccurve_destroy(&part);
  spl_ccurve_destroy(&x);
  spl_curve_destroy(&line);
  spl_curve_destroy(&cubic);
  spl_curve_destroy(&piece);
  spl_curve_destroy(&raised);
  spl_curve_destroy(&plain);
  // c has no destroy call of its own: the split leaves it in the ring of front, and this call has
  // to release both for the ledger to end empty.
  spl_curve_ring_destroy(&front);
}

}  // namespace

TEST_F(RecordingAllocator, EveryFreeReceivesItsAllocationSize) {
  workload();
  // Records put back in the pool are still allocated; without the flush they would count as blocks
  // left.
  spl_curve_pool_flush();
  // Guards against an empty pass: with the hooks bypassed, the two checks below would hold with
  // nothing recorded.
  EXPECT_GT(recorder_.frees, 100);
  EXPECT_EQ(recorder_.mismatches, 0);
  EXPECT_TRUE(recorder_.live.empty()) << recorder_.live.size() << " blocks left, first of " << (recorder_.live.empty() ? 0 : recorder_.live.begin()->second) << " bytes";
}

TEST_F(RecordingAllocator, AFailedAllocationStrandsNothing) {
  // Fail each allocation of a curve construction in turn: the call unwinds with the library's
  // allocation code and whatever it had made so far goes back.
  for (long k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    // The hook compares this running index with fail_after, so it restarts at 0 each round; k = 0
    // fails the very first allocation.
    recorder_.allocations = 0;
    recorder_.fail_after = k;
    bool failed = false;
    try {
      SplCurve *c = make_curve(3, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1},
                               {0.0, 1.0, 2.0});
      spl_curve_destroy(&c);
    } catch (const PlatformException &e) {
      failed = true;
      EXPECT_EQ(e.code(), 100007);
    }
    recorder_.fail_after = -1;
    EXPECT_TRUE(recorder_.live.empty()) << recorder_.live.size() << " blocks left, first of " << (recorder_.live.empty() ? 0 : recorder_.live.begin()->second) << " bytes";
    // No failure means k has reached the number of allocations made, and a larger k would only
    // repeat the success. A construction with 20 allocations would fail for k = 0 to 19 and stop
    // the loop at 20.
    if (!failed) break;
  }
  EXPECT_EQ(recorder_.mismatches, 0);
}

TEST_F(RecordingAllocator, ContinuingPeriodicKnotsAgainLosesNoValue) {
  // The outer knots are values of their own already: continuing them again must reuse or
  // release them, not drop them.
  SplCurve *c = make_curve(1, 3, {0, 1, 2, 3, 4, 5}, {-2, -1, 0, 1, 2, 3, 4, 5}, 0, false);
  ASSERT_EQ(spl_curve_periodic_knots(c), 1);
  ASSERT_EQ(spl_curve_periodic_knots(c), 1);
  spl_curve_destroy(&c);
  EXPECT_EQ(recorder_.mismatches, 0);
  EXPECT_TRUE(recorder_.live.empty()) << recorder_.live.size() << " blocks left";
}
