/*
 * Tests arguments and raises a numbered error for the first rule broken; a check that passes just
 * returns. Object checks go through check_class, which gives one code for null and another for the
 * wrong class. Numeric checks compare against g_resolution or a tolerance from the caller, and
 * some choose their code by the argument name passed in.
 */
#include "model/argument_checks.h"

#include <cmath>
#include <cstring>

#include "model/class_type_codes.h"
#include "model/model_object.h"
#include "runtime/error.h"
#include "runtime/named_option.h"
#include "runtime/tolerance.h"

NamedOption opt_check_extra("opt_check_extra", 0);

// Names a caller passes to get a more specific code. The lookup compares the text, so an equal
// string stored elsewhere matches too.
const char *const CHECK_NAME_TOLERANCE = "tolerance";
const char *const CHECK_NAME_LENGTH = "length";
const char *const CHECK_NAME_RADIUS = "radius";
const char *const CHECK_NAME_DISTANCE = "distance";
const char *const CHECK_NAME_HEIGHT = "height";
const char *const CHECK_NAME_MAJOR_RADIUS = "major_radius";
const char *const CHECK_NAME_MINOR_RADIUS = "minor_radius";
const char *const CHECK_NAME_STEP = "step";

// The level at which the topology and entity classes are told apart; PlaneSurface sits one below.
constexpr int CHECK_CLASS_LEVEL = 1;
constexpr int CHECK_SURFACE_KIND_LEVEL = 2;

// One row of a name table. It holds the address of the name constant, so the text is reached
// through *row.name.
struct CheckNameCode {
  const char *const *name;
  int code;
};

// The code for name in table, else default_code. Names compare exactly, with case.
template <std::size_t N>
static int check_code_by_name(const CheckNameCode (&table)[N], const char *name, int default_code) {
  if (name == nullptr) return default_code;
  for (const CheckNameCode &row : table) {
    if (std::strcmp(*row.name, name) == 0) return row.code;
  }
  return default_code;
}

static void check_flag(int flag, int code) {
  if (flag == 0) raise_error(code);
}

void check_true(int flag) { check_flag(flag, 2024); }
void check_condition_2002(int flag) { check_flag(flag, 2002); }
void check_condition_2027(int flag) { check_flag(flag, 2027); }
void check_condition_2041(int flag) { check_flag(flag, 2041); }
void check_condition_2047(int flag) { check_flag(flag, 2047); }

void check_object_arg(const ModelObject *object) {
  if (object == nullptr) raise_error(2029);
}

void check_file_arg(FILE *file, const char *) {
  if (file == nullptr) raise_error(2048);
}

// Whether the object's class at level is the class of type_code. A class that never registered
// has no objects, and its cell must not match the -1 that levels below an object's class answer.
static bool check_is_class(const ModelObject *object, int level, int type_code) {
  return type_code != TYPE_CODE_UNREGISTERED && object->type_code(level) == type_code;
}

// The null code first; the class is asked only of an object.
static void check_class(const ModelObject *object, int null_code, int level, int type_code, int wrong_code) {
  // The next line calls the object, so this relies on raise_error not returning.
  if (object == nullptr) raise_error(null_code);
  if (!check_is_class(object, level, type_code)) raise_error(wrong_code);
}

void check_body_arg(const ModelObject *object) {
  check_class(object, 2025, CHECK_CLASS_LEVEL, g_type_code_body, 2018);
}
void check_face_arg(const ModelObject *object) {
  check_class(object, 2030, CHECK_CLASS_LEVEL, g_type_code_face, 2020);
}
void check_edge_arg(const ModelObject *object) {
  check_class(object, 2028, CHECK_CLASS_LEVEL, g_type_code_edge, 2019);
}
void check_half_edge_arg(const ModelObject *object) {
  check_class(object, 2026, CHECK_CLASS_LEVEL, g_type_code_half_edge, 2049);
}
void check_wire_arg(const ModelObject *object) {
  check_class(object, 2033, CHECK_CLASS_LEVEL, g_type_code_wire, 2052);
}
void check_vertex_arg(const ModelObject *object) {
  check_class(object, 2044, CHECK_CLASS_LEVEL, g_type_code_vertex, 2053);
}
void check_region_arg(const ModelObject *object) {
  check_class(object, 2045, CHECK_CLASS_LEVEL, g_type_code_region, 2054);
}
void check_shell_arg(const ModelObject *object) {
  check_class(object, 2046, CHECK_CLASS_LEVEL, g_type_code_shell, 2055);
}
// Asks one level deeper than the checks above, since PlaneSurface lies below the class they would
// compare.
void check_plane_surface_arg(const ModelObject *object) {
  check_class(object, 2031, CHECK_SURFACE_KIND_LEVEL, g_type_code_plane_surface, 2050);
}

// Null passes here, unlike in the other object checks, because the argument may be left out.
void check_optional_transform_arg(const ModelObject *object) {
  if (object != nullptr && !check_is_class(object, CHECK_CLASS_LEVEL, g_type_code_transform_entity)) {
    raise_error(2051);
  }
}

// A class that never registered is refused for every object, as in the named checks.
void check_type_at_level(const ModelObject *object, int level, int code) {
  check_class(object, 2029, level, code, 2056);
}

// levels[i] and codes[i] form a pair, and one matching pair is enough. With count 0 every object
// is refused with 2056.
void check_type_in_list(const ModelObject *object, int count, const int levels[], const int codes[]) {
  if (object == nullptr) raise_error(2029);
  for (int i = 0; i < count; ++i) {
    if (check_is_class(object, levels[i], codes[i])) return;
  }
  raise_error(2056);
}

void check_range(double low, double high, double x) {
  // Written so that a NaN fails too.
  if (!(low <= x && x <= high)) raise_error(2039);
}

// Both ends are allowed: for low 1 and high 3, the values 1 and 3 pass while 0 and 4 raise.
void check_int_range(int low, int high, int n) {
  if (n < low || n > high) raise_error(2039);
}

// Values down to -g_resolution pass, so rounding just below zero is accepted. The name "tolerance"
// gives 2009, another name or null gives 2008.
void check_not_negative(double x, const char *name) {
  static const CheckNameCode codes[] = {{&CHECK_NAME_TOLERANCE, 2009}};
  if (x < -g_resolution) raise_error(check_code_by_name(codes, name, 2008));
}

// Tests the magnitude only: a negative x whose size is at least g_resolution passes, and values
// nearer to zero raise.
void check_positive_length(double x, const char *name) {
  static const CheckNameCode codes[] = {
      {&CHECK_NAME_LENGTH, 2037}, {&CHECK_NAME_RADIUS, 2036}, {&CHECK_NAME_DISTANCE, 2038}};
  if (std::fabs(x) < g_resolution) raise_error(check_code_by_name(codes, name, 2037));
}

// Here the sign counts, and x equal to g_resolution is the smallest value that passes. The name
// "height" gives 2010, while "distance" has no row in this table and falls back to 2012.
void check_positive(double x, const char *name) {
  static const CheckNameCode codes[] = {
      {&CHECK_NAME_LENGTH, 2012},       {&CHECK_NAME_RADIUS, 2016},       {&CHECK_NAME_HEIGHT, 2010},
      {&CHECK_NAME_MAJOR_RADIUS, 2011}, {&CHECK_NAME_MINOR_RADIUS, 2013}, {&CHECK_NAME_STEP, 2014}};
  if (x < g_resolution) raise_error(check_code_by_name(codes, name, 2012));
}

// x equal to -tolerance still passes.
void check_above_negative_tolerance(double x, const char *, double tolerance) {
  if (x < -tolerance) raise_error(2040);
}

void check_magnitude(double x, const char *, double tolerance) {
  if (std::fabs(x) < tolerance) raise_error(2041);
}

// It is b that must not exceed a: a = 5, b = 3 passes, a = 3, b = 5 raises, and equal values pass.
void check_not_greater(double a, const char *, double b) {
  if (b > a) raise_error(2042);
}

// Zero passes here but raises in check_positive_int.
void check_not_negative_int(int n) {
  if (n < 0) raise_error(2040);
}

void check_positive_int(int n) {
  if (n <= 0) raise_error(2042);
}

void check_at_least_three(int n) {
  if (n < 3) raise_error(2035);
}
