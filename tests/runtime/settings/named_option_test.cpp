/*
 * Tests named options, records that link themselves into a shared list when constructed and leave
 * it when destroyed. Lookup walks that list with a comparison that ignores case and accepts
 * abbreviations marked by '#' in the name. An option's kind is chosen by its constructor and
 * decides which setters have an effect and how the value prints. Because the list is shared by the
 * whole program, options also defined outside the tests are in it, and a local option can be found
 * only during its scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/settings/named_option.h"

namespace {

// Goes through a real stream because print_value writes to a FILE pointer and returns no text.
std::string printed_value(const NamedOption &option) {
  CapturedStream stream;
  option.print_value(stream.file());
  return stream.text();
}

}  // namespace

// A '#' marks the end of the shortest accepted abbreviation and is not itself a character to
// match. For "jour#nal" the given "jou" is too short, "jour" and "journ" match, and "journals"
// runs past the full name.
TEST(NamedOption, AbbreviationCompare) {
  struct Case {
    const char *stored;
    const char *given;
    int expected;
  };
  const Case cases[] = {
      {"jour#nal", "jour", 0},       {"jour#nal", "journ", 0},     {"jour#nal", "JOURNAL", 0},
      {"jour#nal", "jou", -1},       {"jour#nal", "journals", 1},  {"jour#nal", "journalx", 1},
      {"jour#nal", "journey", -1},   // what the given name has must match
      {"jour", "jour#nal", 0},       {"journal", "jour#nalx", 0},  // '#' on the given side
      {"journal", "jour#", -1},
      {"jour#nal", "jour#", -1},     {"jour#nal", "jour#nal", 0},  // '#' at one point cancel
      {"abc", "ab", -1},             {"ab", "abc", 1},             // a name's end sorts last
      {"Abc", "abd", -1},            {"abd", "ABC", 1},            {"", "", 0},
      {"\xe9", "a", -1},             // characters compare as signed bytes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " vs " + c.given);
    // The exact results -1, 0 and 1 are checked, not just the sign. In the byte case 0xe9 is -23
    // as a signed char, below 'a' at 97, hence -1.
    EXPECT_EQ(option_name_compare(c.stored, c.given), c.expected);
  }
}

TEST(NamedOption, FindAcceptsAbbreviations) {
  NamedOption option("zq_jour#nal", 1);
  struct Case {
    const char *given;
    bool found;
  };
  const Case cases[] = {
      {"zq_jour", true},      {"zq_journ", true},       {"ZQ_JOURNAL", true},
      {"zq_jou", false},      {"zq_journals", false},   {"zq_journalx", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(option_find(c.given), c.found ? &option : nullptr);
  }
  // A null name is a valid query that finds nothing.
  EXPECT_EQ(option_find(nullptr), nullptr);
}

// A newer option hides an older one of the same name without removing it. When the inner scope
// ends, the newer one unlinks itself and the older is found again.
TEST(NamedOption, NewestOfEqualNamesIsFound) {
  NamedOption older("zq_same", 1);
  {
    NamedOption newer("zq_same", 0);
    EXPECT_EQ(option_find("zq_same"), &newer);
  }
  EXPECT_EQ(option_find("zq_same"), &older);
}

// The constructor has already registered the option. The list runs through each record's own next
// pointer, so linking it a second time could make a walk meet it twice or never end.
TEST(NamedOption, RegisteringTheSameRecordTwiceLeavesOneEntry) {
  NamedOption option("zq_twice", 7);
  option_register(&option, "zq_twice");
  int entries = 0;
  for (NamedOption *o = option_first(); o != nullptr; o = o->next) entries += o == &option;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(option.int_value, 7);
}

// An int argument of 0 or 1 makes a boolean, while other integers such as 7 or -1 make an integer
// option. is_on() is true just for a boolean holding 1, so the integer 7 does not count as on. A
// null string still makes a string option.
TEST(NamedOption, ConstructorsChooseTheKind) {
  NamedOption off("zq_kind_a", 0);
  NamedOption on("zq_kind_b", 1);
  NamedOption integer("zq_kind_c", 7);
  NamedOption negative("zq_kind_d", -1);
  NamedOption real("zq_kind_e", 0.5);
  NamedOption text("zq_kind_f", "abc");
  NamedOption none("zq_kind_g", static_cast<const char *>(nullptr));
  struct Case {
    const NamedOption *option;
    int kind;
    bool on;
  };
  const Case cases[] = {
      {&off, OPTION_BOOLEAN, false}, {&on, OPTION_BOOLEAN, true},
      {&integer, OPTION_INTEGER, false}, {&negative, OPTION_INTEGER, false},
      {&real, OPTION_DOUBLE, false}, {&text, OPTION_STRING, false},
      {&none, OPTION_STRING, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option->name);
    EXPECT_EQ(c.option->kind, c.kind);
    EXPECT_EQ(c.option->is_on(), c.on);
  }
  EXPECT_NE(text.string_value, nullptr);
  EXPECT_EQ(none.string_value, nullptr);
}

// set_int returns the value stored. Storing 2 in a boolean changes its kind, and a later 1 does
// not change it back: the value is then 1 but is_on() stays false.
TEST(NamedOption, BooleanSetToTwoBecomesAnIntegerForGood) {
  NamedOption option("zq_switch", 1);
  EXPECT_TRUE(option.is_on());
  EXPECT_EQ(option.set_int(0), 0);
  EXPECT_EQ(option.kind, OPTION_BOOLEAN);
  EXPECT_EQ(option.set_int(2), 2);
  EXPECT_EQ(option.kind, OPTION_INTEGER);
  EXPECT_FALSE(option.is_on());
  EXPECT_EQ(option.set_int(1), 1);
  EXPECT_EQ(option.kind, OPTION_INTEGER);
  EXPECT_EQ(option.int_value, 1);
  EXPECT_FALSE(option.is_on());
}

TEST(NamedOption, SettersOfAnotherKindChangeNothing) {
  NamedOption integer("zq_set_a", 5);
  NamedOption boolean("zq_set_b", 1);
  NamedOption real("zq_set_c", 0.25);
  NamedOption text("zq_set_d", "abc");

  integer.set_double(3.5);
  EXPECT_EQ(integer.kind, OPTION_INTEGER);
  EXPECT_EQ(integer.int_value, 5);
  EXPECT_EQ(integer.double_value, 0.0);

  // set_string returns 0 when it refuses and 1 when it stores.
  EXPECT_EQ(boolean.set_string("x"), 0);
  EXPECT_EQ(boolean.kind, OPTION_BOOLEAN);
  EXPECT_EQ(boolean.string_value, nullptr);
  EXPECT_TRUE(boolean.is_on());

  // A refused set_int returns the option's kind, not the value it holds, so its result needs care
  // when the kind is not known.
  EXPECT_EQ(real.set_int(9), OPTION_DOUBLE);
  EXPECT_EQ(real.int_value, 0);
  EXPECT_EQ(text.set_int(9), OPTION_STRING);
  EXPECT_EQ(text.int_value, 0);

  real.set_double(-1.5);
  EXPECT_EQ(real.double_value, -1.5);
  EXPECT_EQ(text.set_string("def"), 1);
  EXPECT_STREQ(text.string_value, "def");
  // Null is accepted by a string option: it clears the text and still counts as stored.
  EXPECT_EQ(text.set_string(nullptr), 1);
  EXPECT_EQ(text.string_value, nullptr);
}

// The kind selects the format: booleans print as words, and 1/3 prints shortened rather than with
// all the digits a double carries.
TEST(NamedOption, PrintValue) {
  NamedOption on("zq_print_a", 1);
  NamedOption off("zq_print_b", 0);
  NamedOption integer("zq_print_c", -42);
  NamedOption real("zq_print_d", 1.0 / 3.0);
  NamedOption text("zq_print_e", "a text");
  NamedOption none("zq_print_f", static_cast<const char *>(nullptr));
  struct Case {
    const NamedOption *option;
    const char *expected;
  };
  const Case cases[] = {
      {&on, "on"}, {&off, "off"}, {&integer, "-42"}, {&real, "0.33333333333333"},
      {&text, "a text"}, {&none, "(null)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option->name);
    EXPECT_EQ(printed_value(*c.option), c.expected);
  }
  on.print_value(nullptr);  // a null stream prints nothing
}

// These options are global objects, registered before any test runs. The check that they are off
// also depends on no earlier test in the same process leaving one switched on.
TEST(NamedOption, RuntimeOptionsAreRegisteredOffAtLoad) {
  struct Case {
    const char *name;
    const NamedOption *expected;
  };
  const Case cases[] = {
      {"errors_fatal", &opt_errors_fatal},         {"errors_f", &opt_errors_fatal},
      {"debug_raw_pointers", &opt_debug_raw_pointers}, {"debug_raw", &opt_debug_raw_pointers},
      {"pool_debug", &opt_pool_debug},             {"POOL_DEB", &opt_pool_debug},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const NamedOption *found = option_find(c.name);
    EXPECT_EQ(found, c.expected);
    // Ends the test on a failed lookup, since the next lines dereference the result.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, OPTION_BOOLEAN);
    EXPECT_FALSE(found->is_on());
  }
}
