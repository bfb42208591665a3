/*
 * Runs the argument checks on values at and beyond their limits and compares the code each one
 * raises. A test builds a table of CheckCase rows, and run_cases calls each row's lambda through
 * raised_code, where 0 means the argument passed. Some codes are shared, such as 2040 and 2042, so
 * a code alone does not tell which check raised it. The object tests make their arguments inside
 * an open change step and close it after the table has run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "model/objects/argument_checks.h"
#include "model/objects/change_step.h"
#include "model/objects/class_type_codes.h"
#include "platform/structured_exception.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/test_widget.h"
#include "tests/support/raised_code.h"

namespace {

struct CheckCase {
  const char *name;
  std::function<void()> check;
  int expected;  // 0: passes
};

// EXPECT lets the remaining rows run after a failure, and the trace adds the row's name, without
// which the message would not show which row failed.
void run_cases(const std::vector<CheckCase> &cases) {
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raised_code(c.check), c.expected);
  }
}

// Zero raises the function's own code. The row with 5 shows that a flag need not be exactly 1 to
// pass.
TEST(ArgumentChecks, Flags) {
  run_cases({
      {"check_true 0", [] { check_true(0); }, 2024},
      {"check_true 1", [] { check_true(1); }, 0},
      {"2002", [] { check_condition_2002(0); }, 2002},
      {"2027", [] { check_condition_2027(0); }, 2027},
      {"2041", [] { check_condition_2041(0); }, 2041},
      {"2047", [] { check_condition_2047(0); }, 2047},
      {"2047 passes", [] { check_condition_2047(5); }, 0},
  });
}

// The limits differ between checks. check_range has no slack: 1 passes and the next double above
// it raises. check_not_negative lets -res pass and raises at -2 * res. check_positive_length goes
// by size, so -res passes while 0 raises. check_magnitude also drops the sign: -0.05 is too small
// for 0.1, but -0.5 is not. check_not_greater raises for 1 against 2 and passes for 2 against 2,
// so it refuses a value below its third argument.
TEST(ArgumentChecks, NumbersAgainstTolerancesAndRanges) {
  // Rows near the tolerance use multiples of the current setting, so they stay on the same side of
  // the limit if it changes.
  const double res = g_resolution;
  // Comparisons such as < and > are false for NaN, so a range check that raised just on "below" or
  // "above" would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The name passed in can pick the code: a zero length gives 2037 for "x", 2036 for
  // CHECK_NAME_DIRECTION and 2038 for CHECK_NAME_AXIS. "Axis" falls back to 2037, so letter case
  // counts.
  run_cases({
      {"range top", [] { check_range(0, 1, 1); }, 0},
      {"range above", [] { check_range(0, 1, std::nextafter(1.0, 2.0)); }, 2039},
      {"range NaN", [=] { check_range(0, 1, nan); }, 2039},
      {"int range", [] { check_int_range(1, 3, 4); }, 2039},
      {"int range inside", [] { check_int_range(1, 3, 1); }, 0},
      {"not negative at -res", [=] { check_not_negative(-res, "x"); }, 0},
      {"not negative below", [=] { check_not_negative(-2 * res, "x"); }, 2008},
      {"not negative by name", [=] { check_not_negative(-2 * res, CHECK_NAME_DISTANCE); }, 2009},
      {"length at -res", [=] { check_positive_length(-res, "x"); }, 0},
      {"length zero", [] { check_positive_length(0, "x"); }, 2037},
      {"length zero radius", [] { check_positive_length(0, CHECK_NAME_DIRECTION); }, 2036},
      {"length zero distance", [] { check_positive_length(0, CHECK_NAME_AXIS); }, 2038},
      {"length name with other case", [] { check_positive_length(0, "Axis"); }, 2037},
      {"positive at res", [=] { check_positive(res, "x"); }, 0},
      {"positive negative", [] { check_positive(-1, "x"); }, 2012},
      {"positive radius", [] { check_positive(0, CHECK_NAME_RADIUS); }, 2016},
      {"positive height", [] { check_positive(0, CHECK_NAME_HEIGHT); }, 2010},
      {"positive major", [] { check_positive(0, CHECK_NAME_WIDTH); }, 2011},
      {"positive minor", [] { check_positive(0, CHECK_NAME_DEPTH); }, 2013},
      {"positive step", [] { check_positive(0, CHECK_NAME_TOLERANCE); }, 2014},
      {"above negative tolerance", [] { check_above_negative_tolerance(-0.2, "x", 0.1); }, 2040},
      {"above negative tolerance passes", [] { check_above_negative_tolerance(-0.05, "x", 0.1); }, 0},
      {"magnitude small", [] { check_magnitude(0.05, "x", 0.1); }, 2041},
      {"magnitude small negative", [] { check_magnitude(-0.05, "x", 0.1); }, 2041},
      {"magnitude large", [] { check_magnitude(-0.5, "x", 0.1); }, 0},
      {"not greater", [] { check_not_greater(1, "x", 2); }, 2042},
      {"not greater equal", [] { check_not_greater(2, "x", 2); }, 0},
      {"int not negative", [] { check_not_negative_int(-1); }, 2040},
      {"int positive", [] { check_positive_int(0); }, 2042},
      {"at least three", [] { check_at_least_three(2); }, 2035},
      {"three", [] { check_at_least_three(3); }, 0},
  });
}

TEST(ArgumentChecks, Perpendicular) {
  // Directions at an angle whose cosine is the given multiple of the tolerance.
  auto at_cosine = [](double factor) {
    // The vectors have lengths 2 and 3, so the check has to allow for length. With factor 0.5 the
    // raw dot product is 2 * 3 * 0.5 = 3 tolerances, which would fail, while the cosine is half a
    // tolerance and passes. Factor 2 gives a cosine of two tolerances and raises 2043.
    const double angle = std::acos(factor * g_direction_tolerance);
    return Vector3(3.0 * std::cos(angle), 3.0 * std::sin(angle), 0.0);
  };
  const Vector3 x_axis(2.0, 0.0, 0.0);
  // A zero vector is let through, so a caller that needs a real direction must check the length
  // separately.
  run_cases({
      {"exactly perpendicular", [=] { check_perpendicular(x_axis, Vector3(0, 0, 5)); }, 0},
      {"within the tolerance", [=] { check_perpendicular(x_axis, at_cosine(0.5)); }, 0},
      {"within, on the other side", [=] { check_perpendicular(x_axis, at_cosine(-0.5)); }, 0},
      {"beyond the tolerance", [=] { check_perpendicular(x_axis, at_cosine(2.0)); }, 2043},
      {"beyond, on the other side", [=] { check_perpendicular(x_axis, at_cosine(-2.0)); }, 2043},
      {"parallel", [=] { check_perpendicular(x_axis, Vector3(-1, 0, 0)); }, 2043},
      {"zero vector has no direction", [=] { check_perpendicular(x_axis, Vector3(0, 0, 0)); }, 0},
  });
}

using ObjectArgumentChecks = ModelTest;

// A topology check has one code for null and another for the wrong class: a null body gives 2025
// and a widget 2018. The transform is optional, so null passes there, but an object of another
// class still raises 2051.
TEST_F(ObjectArgumentChecks, NullCodesComeFirstThenTheClass) {
  change_step_begin(0);
  TestWidget *widget = new TestWidget(1);
  // No topology class is registered here: every object is of the wrong class.
  run_cases({
      {"object null", [] { check_object_arg(nullptr); }, 2029},
      {"object", [=] { check_object_arg(widget); }, 0},
      {"file null", [] { check_file_arg(nullptr, "f"); }, 2048},
      {"file", [] { check_file_arg(stdout, "f"); }, 0},
      {"body null", [] { check_body_arg(nullptr); }, 2025},
      {"body wrong", [=] { check_body_arg(widget); }, 2018},
      {"face", [=] { check_face_arg(nullptr); }, 2030},
      {"face wrong", [=] { check_face_arg(widget); }, 2020},
      {"edge", [=] { check_edge_arg(nullptr); }, 2028},
      {"edge wrong", [=] { check_edge_arg(widget); }, 2019},
      {"half edge", [=] { check_half_edge_arg(nullptr); }, 2026},
      {"half edge wrong", [=] { check_half_edge_arg(widget); }, 2049},
      {"wire", [=] { check_wire_arg(nullptr); }, 2033},
      {"wire wrong", [=] { check_wire_arg(widget); }, 2052},
      {"vertex", [=] { check_vertex_arg(nullptr); }, 2044},
      {"vertex wrong", [=] { check_vertex_arg(widget); }, 2053},
      {"region", [=] { check_region_arg(nullptr); }, 2045},
      {"region wrong", [=] { check_region_arg(widget); }, 2054},
      {"shell", [=] { check_shell_arg(nullptr); }, 2046},
      {"shell wrong", [=] { check_shell_arg(widget); }, 2055},
      {"plane", [=] { check_plane_surface_arg(nullptr); }, 2031},
      {"plane wrong", [=] { check_plane_surface_arg(widget); }, 2050},
      {"transform null passes", [] { check_optional_transform_arg(nullptr); }, 0},
      {"transform wrong", [=] { check_optional_transform_arg(widget); }, 2051},
  });
  change_step_end(1, 0);
}

TEST_F(ObjectArgumentChecks, ClassByLevelAndByList) {
  change_step_begin(0);
  // The gadget answers to one class code per level: the widget's at level 1 and its own at level
  // 2.
  TestGadget *gadget = new TestGadget();
  const int widget_code = g_type_code_test_widget;
  const int gadget_code = g_type_code_test_gadget;
  // Levels and codes are read in pairs, and one matching pair is enough. wrong_codes asks for the
  // gadget at level 1 and the widget at level 2, and both miss. right_codes misses at level 1 but
  // matches at level 2, so it passes. With a count of 0 nothing can match, and the check raises.
  const int levels[] = {1, 2};
  const int wrong_codes[] = {gadget_code, widget_code};
  const int right_codes[] = {gadget_code, gadget_code};
  run_cases({
      {"level null", [] { check_type_at_level(nullptr, 1, 0); }, 2029},
      {"level 1", [=] { check_type_at_level(gadget, 1, widget_code); }, 0},
      {"level 2", [=] { check_type_at_level(gadget, 2, gadget_code); }, 0},
      {"level 2 wrong", [=] { check_type_at_level(gadget, 2, widget_code); }, 2056},
      {"list null", [=] { check_type_in_list(nullptr, 2, levels, right_codes); }, 2029},
      {"list none", [=] { check_type_in_list(gadget, 2, levels, wrong_codes); }, 2056},
      {"list second", [=] { check_type_in_list(gadget, 2, levels, right_codes); }, 0},
      {"list empty", [=] { check_type_in_list(gadget, 0, levels, right_codes); }, 2056},
  });
  change_step_end(1, 0);
}

}  // namespace
