/*
 * Checks that BodyIntersectRunScope leaves the lists in g_bi_run empty, both when a run ends
 * normally and when an error unwinds it. The scope lives inside the lambda given to raised_code,
 * so the checks after the call see the state once it is gone.
 */
#include "operations/boolean/body_intersect/bi_run.h"

#include <gtest/gtest.h>

#include "model/topology/face.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"

namespace {

using BiRunTest = RolledBackStepTest;

TEST_F(BiRunTest, TheRunsListsAreEmptiedWhenTheRunEndsOrAnErrorUnwindsIt) {
  Face *a = new Face(), *b = new Face();
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "an error unwinds the run" : "the run ends");
    const int code = raised_code([&] {
      BodyIntersectRunScope run;
      // On the second pass this also shows that nothing is left from the first.
      EXPECT_EQ(g_bi_run.face_pairs, nullptr);
      EXPECT_EQ(g_bi_run.point_pairs, nullptr);
      bi_face_pair_push(a, b, BI_COINCIDENT_SAME);
      bi_face_pair_push(b, a, BI_COINCIDENT_OPPOSITE);
      // Null hits are enough, since only the list heads are checked.
      g_bi_run.point_pairs = bi_point_pair_node(g_bi_run.point_pairs, nullptr, nullptr);
      g_bi_run.point_pairs_2 = bi_point_pair_node(g_bi_run.point_pairs_2, nullptr, nullptr);
      ASSERT_NE(g_bi_run.face_pairs, nullptr);
      // Newest first.
      EXPECT_EQ(g_bi_run.face_pairs->face_a, b);
      EXPECT_EQ(g_bi_run.face_pairs->mode, BI_COINCIDENT_OPPOSITE);
      EXPECT_EQ(g_bi_run.face_pairs->next->face_a, a);
      EXPECT_EQ(g_bi_run.face_pairs->next->mode, BI_COINCIDENT_SAME);
      // Raised while all three lists hold nodes, so the unwinding has something to empty.
      if (fails) raise_error(MSG_BOOL_HIT_STATE_CONFLICT);
    });
    EXPECT_EQ(code, fails ? MSG_BOOL_HIT_STATE_CONFLICT : 0);
    EXPECT_EQ(g_bi_run.face_pairs, nullptr);
    EXPECT_EQ(g_bi_run.point_pairs, nullptr);
    EXPECT_EQ(g_bi_run.point_pairs_2, nullptr);
    EXPECT_EQ(g_bi_run.result_body, nullptr);
  }
}

}  // namespace
