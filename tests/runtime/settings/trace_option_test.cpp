/*
 * Tests trace options, records that register themselves on construction in a shared list sorted by
 * name and unlink on destruction. Lookup ignores case but needs the whole name. Each option
 * carries a level that at() compares with a threshold, and levels translate to and from names. The
 * tests walk the list through the next pointers to check order and duplicates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/messages/error.h"
#include "runtime/settings/trace_option.h"

namespace {

// Position of each option in the registry walk, -1 when absent.
int position_of(const TraceOption *wanted) {
  int index = 0;
  for (const TraceOption *option = trace_option_first(); option != nullptr;
       option = option->next, ++index) {
    if (option == wanted) return index;
  }
  return -1;
}

// Walks the whole list instead of stopping at the first hit, so a record linked twice is counted
// twice.
int entries_of(const TraceOption *wanted) {
  int count = 0;
  for (const TraceOption *option = trace_option_first(); option != nullptr; option = option->next) {
    if (option == wanted) ++count;
  }
  return count;
}

}  // namespace

// Letters fold to lower case, which decides where the characters between 'Z' and 'a' sort. Bytes
// compare unsigned, so 0xe9 is 233 and lies above 'z'; named options compare it as negative.
TEST(TraceOption, NamesCompareWithoutCase) {
  struct Case {
    const char *a;
    const char *b;
    int expected;
  };
  const Case cases[] = {
      {"Sweep", "SWEEP", 0}, {"sweep", "sweepx", -1}, {"SWEEPX", "sweep", 1},
      {"area", "Sweep", -1}, {"b", "A", 1},           {"", "", 0},
      {"", "a", -1},         {"[", "a", -1},  // '[' is above 'A'..'Z' but below 'a'
      {"\xe9", "z", 1},      // bytes compare unsigned
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(name_compare_nocase(c.a, c.b), c.expected);
  }
}

// The options are constructed out of order, so their positions show that registration sorts them.
// "zq_swee" finds nothing because abbreviations are not accepted, and the name keeps the spelling
// it was given.
TEST(TraceOption, RegistryIsSortedAndFoundWithoutCase) {
  TraceOption sweep("Zq_Sweep");
  TraceOption area("zq_area");
  TraceOption sweepx("ZQ_SWEEPX");
  EXPECT_LT(position_of(&area), position_of(&sweep));
  EXPECT_LT(position_of(&sweep), position_of(&sweepx));

  struct Case {
    const char *name;
    const TraceOption *expected;
  };
  const Case cases[] = {
      {"ZQ_SWEEP", &sweep}, {"zq_sweep", &sweep},  {"zq_swee", nullptr},
      {"zq_sweepx", &sweepx}, {"ZQ_AREA", &area}, {"zq_areas", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trace_option_find(c.name), c.expected);
  }
  EXPECT_EQ(sweep.level, 0);
  EXPECT_STREQ(sweep.name, "Zq_Sweep");
}

TEST(TraceOption, RegisteringTheSameRecordTwiceLeavesOneEntry) {
  TraceOption option("zq_twice");
  option.level = 30;
  trace_option_register(&option, "zq_twice");
  EXPECT_EQ(entries_of(&option), 1);
  EXPECT_EQ(option.level, 30);  // the second registration changes nothing
  EXPECT_EQ(trace_option_find("zq_twice"), &option);
}

TEST(TraceOption, DestructionUnlinks) {
  {
    TraceOption option("zq_gone");
    EXPECT_EQ(trace_option_find("zq_gone"), &option);
  }
  EXPECT_EQ(trace_option_find("zq_gone"), nullptr);
}

// A new option goes after those with an equal name, so the oldest is found; for named options the
// newest is.
TEST(TraceOption, EqualNamesKeepRegistrationOrder) {
  TraceOption first("zq_same");
  TraceOption second("ZQ_SAME");
  EXPECT_LT(position_of(&first), position_of(&second));
  EXPECT_EQ(trace_option_find("zq_same"), &first);
}

// The level is converted to unsigned first: -1 becomes 4294967295 and passes every threshold in
// use, which makes a negative level the most verbose.
TEST(TraceOption, ThresholdComparesUnsigned) {
  TraceOption option("zq_threshold");
  struct Case {
    int level;
    unsigned threshold;
    bool expected;
  };
  const Case cases[] = {{0, 10, false}, {19, 20, false}, {20, 20, true}, {-1, 40, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    option.level = c.level;
    EXPECT_EQ(option.at(c.threshold), c.expected);
  }
}

// The names are listed from the lowest level upwards, and each must translate to a level and back
// to itself.
TEST(TraceOption, LevelNames) {
  const char *const *names = trace_level_names();
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(trace_level_by_name(names[0]), 0);  // the lowest named level is 0
  for (int i = 1; i < TRACE_LEVEL_NAME_COUNT; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_LT(trace_level_by_name(names[i - 1]), trace_level_by_name(names[i]));
    EXPECT_STREQ(trace_level_name(trace_level_by_name(names[i])), names[i]);
  }

  struct Case {
    int level;
    const char *expected;
  };
  // A level between two named ones takes the lower name plus the distance: 35 is detail at 30 plus
  // 5. For -1, 4294967295 - 40 gives 4294967255.
  const Case cases[] = {
      {0, "none"},         {10, "summary"},      {20, "events"},     {23, "events+3"},
      {35, "detail+5"},    {40, "full"},         {43, "full+3"},     {9, "none+9"},
      {1000, "full+960"},  {-1, "full+4294967255"},  // negative levels lie above every value
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(trace_level_name(c.level), c.expected);
  }
  EXPECT_EQ(trace_level_by_name("EVENTS"), 20);
  // An unknown or null name gives -1. A caller must test for that before storing the result,
  // because as a level -1 would pass the thresholds.
  EXPECT_EQ(trace_level_by_name("event"), -1);
  EXPECT_EQ(trace_level_by_name(nullptr), -1);
}

TEST(TraceOption, RuntimeOptionsAreRegisteredAtLoad) {
  EXPECT_EQ(trace_option_find("ERRORS"), &trace_errors);
  EXPECT_EQ(trace_errors.level, 0);
}
