#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

namespace {

bool same_bits(const Interval &a, const Interval &b) {
  return std::memcmp(&a.low, &b.low, sizeof(double)) == 0 && std::memcmp(&a.high, &b.high, sizeof(double)) == 0;
}

// An interval with its bounds as given, unordered.
Interval raw(double low, double high) {
  Interval i;
  i.low = low;
  i.high = high;
  return i;
}

TEST(Interval, ConstructionOrdersTheEnds) {
  const Interval a(5, 2);
  EXPECT_EQ(a.low, 2);
  EXPECT_EQ(a.high, 5);
  const Interval b(2, 2);
  EXPECT_EQ(b.low, 2);
  EXPECT_EQ(b.high, 2);
  EXPECT_TRUE(Interval().is_empty());
}

TEST(Interval, EmptinessAllowsTheResolution) {
  const double g = g_resolution;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *name;
    Interval i;
    bool empty;
  } cases[] = {
      {"ordered", Interval(0, 1), false},
      {"reversed by half a resolution", raw(1, 1 - g / 2), false},
      {"reversed by two resolutions", raw(1, 1 - 2 * g), true},
      {"default", Interval(), true},
      {"not a number", raw(nan, 1), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.i.is_empty(), c.empty);
  }
}

// Every producing operation with an empty operand hands that operand through, bit for bit.
TEST(Interval, EmptyOperandsPassThroughEveryOperation) {
  const Interval empty = raw(1, 1 - 2 * g_resolution);
  const Interval full(0, 1);
  Interval out;
  EXPECT_TRUE(same_bits(interval_neg(out, empty), empty));
  EXPECT_TRUE(same_bits(interval_add(out, empty, full), empty));
  EXPECT_TRUE(same_bits(interval_add(out, full, empty), empty));
  EXPECT_TRUE(same_bits(interval_sub(out, empty, full), empty));
  EXPECT_TRUE(same_bits(interval_sub(out, full, empty), empty));
  EXPECT_TRUE(same_bits(interval_scale(out, empty, -3), empty));
  EXPECT_TRUE(same_bits(interval_scale(out, 2, empty), empty));
  EXPECT_TRUE(same_bits(interval_div(out, empty, 4), empty));
  EXPECT_TRUE(same_bits(interval_intersect(out, empty, full), empty));
  EXPECT_TRUE(same_bits(interval_intersect(out, full, empty), empty));
  EXPECT_TRUE(same_bits(interval_union(out, empty, full), full));
  EXPECT_TRUE(same_bits(interval_union(out, full, empty), full));

  Interval in_place = empty;
  EXPECT_TRUE(same_bits(in_place.add_in_place(full), empty));
  EXPECT_TRUE(same_bits(in_place.sub_in_place(full), empty));
  EXPECT_TRUE(same_bits(in_place.scale_in_place(-2), empty));
  EXPECT_TRUE(same_bits(in_place.div_in_place(2), empty));
  EXPECT_TRUE(same_bits(in_place.intersect_in_place(full), empty));
  EXPECT_TRUE(same_bits(in_place.unite(full), full));
  Interval other = full;
  EXPECT_TRUE(same_bits(other.add_in_place(empty), empty));
  other = full;
  EXPECT_TRUE(same_bits(other.sub_in_place(empty), empty));
  other = full;
  EXPECT_TRUE(same_bits(other.intersect_in_place(empty), empty));
  other = full;
  EXPECT_TRUE(same_bits(other.unite(empty), full));
}

TEST(Interval, Arithmetic) {
  const struct {
    const char *name;
    Interval got;
    Interval expected;
  } cases[] = {
      {"neg", [] { Interval r; return interval_neg(r, Interval(1, 3)); }(), Interval(-3, -1)},
      {"add", [] { Interval r; return interval_add(r, Interval(1, 3), Interval(-1, 2)); }(), Interval(0, 5)},
      {"sub", [] { Interval r; return interval_sub(r, Interval(1, 3), Interval(-1, 2)); }(), Interval(-1, 4)},
      {"scale negative", [] { Interval r; return interval_scale(r, Interval(1, 2), -1); }(), Interval(-2, -1)},
      {"scale in place negative", [] { Interval r(1, 2); return r.scale_in_place(-1); }(), Interval(-2, -1)},
      {"scale by zero", [] { Interval r(1, 2); return r.scale_in_place(0); }(), Interval(0, 0)},
      {"div negative", [] { Interval r; return interval_div(r, Interval(2, 4), -2); }(), Interval(-2, -1)},
      {"div in place", [] { Interval r(2, 4); return r.div_in_place(-2); }(), Interval(-2, -1)},
      {"union apart", [] { Interval r; return interval_union(r, Interval(0, 1), Interval(3, 4)); }(), Interval(0, 4)},
      {"unite", [] { Interval r(0, 1); return r.unite(Interval(-1, 0.5)); }(), Interval(-1, 1)},
      {"intersect", [] { Interval r(0, 3); return r.intersect_in_place(Interval(1, 5)); }(), Interval(1, 3)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.low, c.expected.low);
    EXPECT_EQ(c.got.high, c.expected.high);
  }
  Interval r;
  interval_intersect(r, Interval(0, 1), Interval(2, 3));
  EXPECT_EQ(r.low, 2);
  EXPECT_EQ(r.high, 1);
  EXPECT_TRUE(r.is_empty());
  const Interval i(2, 6);
  EXPECT_EQ(i.mid(), 4);
  EXPECT_EQ(i.interpolate(0.25), 3);
  EXPECT_EQ(i.interpolate(2), 10);
  EXPECT_EQ(i.length(), 4);
  EXPECT_LT(Interval().length(), 0);
}

TEST(Interval, OverlapAndContainmentAllowTheResolution) {
  const double g = g_resolution;
  Interval empty;
  EXPECT_EQ(interval_overlap(Interval(0, 1), Interval(1 + g / 2, 2)), 1);
  EXPECT_EQ(interval_overlap(Interval(1 + g / 2, 2), Interval(0, 1)), 1);
  EXPECT_EQ(interval_overlap(Interval(0, 1), Interval(1 + 2 * g, 2)), 0);
  EXPECT_EQ(interval_overlap(Interval(0, 1), Interval(1, 2)), 1);
  EXPECT_EQ(interval_overlap(Interval(0, 1), empty), 0);
  EXPECT_EQ(interval_overlap(empty, Interval(0, 1)), 0);

  const Interval unit(0, 1);
  EXPECT_EQ(Interval::contains_value(nullptr, 1e300), 1);
  EXPECT_EQ(unit.contains_value(1 + g), 1);
  EXPECT_EQ(unit.contains_value(1 + 2 * g), 0);
  EXPECT_EQ(unit.contains_value(-g), 1);

  EXPECT_EQ(Interval::contains(nullptr, nullptr), 1);
  EXPECT_EQ(Interval::contains(&unit, nullptr), 0);
  EXPECT_EQ(Interval::contains(&empty, &empty), 1);
  EXPECT_EQ(empty.contains(unit), 0);
  EXPECT_EQ(unit.contains(Interval(g / 2 - g, 1 + g / 2)), 1);
  EXPECT_EQ(unit.contains(Interval(0.5, 1 + 2 * g)), 0);
}

TEST(Interval, DebugPrint) {
  CapturedStream out;
  Interval(0.5, 2).debug_print(out.file());
  Interval::debug_print(nullptr, out.file());
  EXPECT_EQ(out.text(), "0.5 : 2(null interval)");
}

}  // namespace
