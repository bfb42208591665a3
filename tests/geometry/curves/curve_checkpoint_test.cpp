/*
 * Drives a line through repeated evaluations with a short checkpoint interval and counts how often
 * the installed callback runs.
 */
#include "geometry/curves/line_def.h"
#include "runtime/messages/messages.h"
#include "tests/geometry/curves/curve_test_support.h"

namespace {

int g_checkpoint_calls = 0;
int count_checkpoint() {
  ++g_checkpoint_calls;
  return 0;
}

}  // namespace

TEST(CurveCheckpoint, CalledOnceEveryIntervalOfCountedEvaluations) {
  const CheckpointCallback previous = set_checkpoint_callback(&count_checkpoint);
  const int saved_interval = g_curve_checkpoint_interval;
  g_curve_checkpoint_interval = 10;
  g_curve_checkpoint_count = 0;
  g_checkpoint_calls = 0;
  LineDef line;
  line.set_from_velocity(Point3(0, 0, 0), Vector3(1, 0, 0));
  Point3 p;
  // Eleven evaluations from a zeroed counter stay silent; the twelfth calls back and leaves the
  // counter at 1.
  for (int i = 0; i < 11; ++i) line.point_at(&p, i, 0, 0);
  EXPECT_EQ(g_checkpoint_calls, 0);
  line.point_at(&p, 0.0, 0, 0);
  EXPECT_EQ(g_checkpoint_calls, 1) << "the call after interval + 1 evaluations";
  EXPECT_EQ(g_curve_checkpoint_count, 1);
  // Interval and callback are global, so later tests need both put back.
  g_curve_checkpoint_interval = saved_interval;
  set_checkpoint_callback(previous);
}
